// The sample game's content as the build makes it (build/demo): every resource its resource
// script declares loads through the real resource manager, loaders, audio library and video
// kit, drawn for real (OpenGL offscreen), so a broken generator or a misspelt declaration shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "GlTestFixture.h"
#include "core/gfx/Animation.h"
#include "core/gfx/Font.h"
#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringTable.h"
#include "media/AudioManager.h"
#include "platform/theora/TheoraVideoKit.h"

namespace OstrinEngine {
namespace {

// The content name the resource manager loads, relative to the game folder and written with a
// backslash.
constexpr char kResourceScript[] = "Data\\Resources.res";

class DemoAssetsTest : public testing::GlFixture {
protected:
    void SetUp() override {
        // Fails at once with the targets to build when the generated content is missing, instead
        // of failing on each resource below.
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(OSTRIN_DEMO_DIR) / "Data" / "Resources.res"))
            << "build the demo_pictures, demo_sounds, demo_video and demo_data targets first";
        // The core resolves content names against the folder it starts in: the game folder.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(OSTRIN_DEMO_DIR);
        // The current folder is switched before the fixture starts the core, so the core starts in
        // the game folder.
        GlFixture::SetUp();
        // An ASSERT failure inside the base SetUp only returns from it, so this SetUp checks and
        // stops as well.
        if (HasFatalFailure()) return;
        resources = std::make_unique<ostResourceManager>();
        // Every test below reads the declarations this script makes.
        ASSERT_TRUE(resources->LoadScript(kResourceScript));
    }
    void TearDown() override {
        resources.reset();
        audio.reset();
        GlFixture::TearDown();
        // The current folder goes back last, after the fixture's own teardown, as it was set
        // before that fixture's SetUp.
        cwd.reset();
    }

    std::set<std::string> Declared(int kind) const {
        std::set<std::string> names;
        // The manager keeps each kind's declarations as a linked list. Each name goes into the set
        // once, so the set holds what the script declared whatever its order.
        for (ResDesc* desc = resources->GetList(kind); desc; desc = desc->next) names.insert(desc->name);
        return names;
    }
    std::string Log() const { return testing::ReadFile(temp / "Log.txt"); }
    // Alpha of a texel of the texture's picture.
    int Alpha(ostTexture texture, int x, int y) {
        const uint32_t* texels = core->Texture_Lock(texture, true);
        // -1 marks a failed lock, outside the 0 to 255 range of an alpha.
        if (!texels) return -1;
        // Alpha is the top byte of the 32-bit texel, and rows lie Texture_GetWidth(texture) texels
        // apart.
        const int alpha = static_cast<int>(texels[y * core->Texture_GetWidth(texture) + x] >> 24);
        core->Texture_Unlock(texture);
        return alpha;
    }

    // Owned pointers, so each part can be reset in the order TearDown chooses.
    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    std::unique_ptr<ostResourceManager> resources;
    std::unique_ptr<CAudioManager> audio;
};

TEST_F(DemoAssetsTest, EveryDeclaredResourceLoads) {
    // What the game's scripts are written against: a name missing or split by the script's
    // tokenizer fails here.
    EXPECT_EQ(Declared(RES_SPRITE),
              (std::set<std::string>{"MenuBackground", "LevelBackground", "ButtonUp", "ButtonOver", "ButtonDown",
                                     "CheckOff", "CheckOn", "SliderTrack", "SliderFill", "SliderKnob", "ListBox",
                                     "Inventory", "Key", "Lamp", "Book", "Door"}));
    EXPECT_EQ(Declared(RES_ANIMATION), (std::set<std::string>{"ListSelection", "Sparkle"}));
    // The font is declared twice: once under its name and once under its file path.
    EXPECT_EQ(Declared(RES_FONT), (std::set<std::string>{"Main", "Data\\Fonts\\Main.fnt"}));
    EXPECT_EQ(Declared(RES_EFFECT), (std::set<std::string>{"Click", "PickUp"}));
    EXPECT_EQ(Declared(RES_STREAM), (std::set<std::string>{"Theme", "Hello"}));

    for (const std::string& name : Declared(RES_SPRITE)) {
        SCOPED_TRACE(name);
        ostSprite* sprite = resources->GetSprite(name);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->GetTexture(), nullptr) << "its picture did not load";
        // The texture, as read with the second argument true, must be at least as large as the
        // sprite's rectangle.
        EXPECT_GE(core->Texture_GetWidth(sprite->GetTexture(), true), sprite->GetWidth());
        EXPECT_GE(core->Texture_GetHeight(sprite->GetTexture(), true), sprite->GetHeight());
    }
    ostAnimation* sparkle = resources->GetAnimation("Sparkle");
    ASSERT_NE(sparkle, nullptr);
    ASSERT_NE(sparkle->GetTexture(), nullptr);
    // The frames lie side by side, 32 pixels each, so a 4-frame sparkle needs a texture 128 wide.
    EXPECT_EQ(core->Texture_GetWidth(sparkle->GetTexture(), true), 32 * sparkle->GetFrames());

    for (const std::string& name : Declared(RES_FONT)) {
        SCOPED_TRACE(name);
        ostFont* font = resources->GetFont(name);
        ASSERT_NE(font, nullptr);
        // Printable ASCII runs from 32 to 126, which is 95 characters.
        EXPECT_EQ(font->GetGlyphCount(), 95u) << "printable ASCII";
        EXPECT_NE(font->GetTexture(0), nullptr);
    }

    // Sounds exist once the audio manager's device is open; each decodes through the real library.
    audio = std::make_unique<CAudioManager>();
    // Effects and streams are only created once the device is open, so Init comes before the
    // lookups below.
    ASSERT_TRUE(audio->Init());
    for (const std::string& name : Declared(RES_EFFECT)) EXPECT_NE(resources->GetEffect(name), 0u) << name;
    for (const std::string& name : Declared(RES_STREAM)) EXPECT_NE(resources->GetStream(name), 0u) << name;

    ostStringTable* strings = resources->GetStringTable("Data\\Strings.txt");
    ASSERT_NE(strings, nullptr);
    for (const char* key : {"GAMETITLE", "MENU_NEWGAME", "MENU_OPTIONS", "MENU_QUIT", "OPTIONS_MUSIC", "LEVEL_FOUND_KEY"})
        EXPECT_NE(strings->GetString(key), nullptr) << key;

    platform::TheoraVideoKit kit{testing::kGenerousWait};
    auto video = kit.OpenMemorySource("Data/Videos/Intro.ogv");
    ASSERT_NE(video, nullptr);
    // The clip is decoded and its frames counted; the demo's intro must have exactly 48.
    EXPECT_EQ(kit.FrameCount(kit.CreateClip(std::move(video), platform::VideoOutputMode::Bgrx, 4)), 48);

    // A resource that failed quietly still leaves this text in the log, so the log is checked
    // after all the loads.
    EXPECT_EQ(Log().find("Can't load"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("damaged"), std::string::npos) << Log();
}

TEST_F(DemoAssetsTest, ObjectsArePickedByTheirOpaquePixelsOnly) {
    for (const char* name : {"Key", "Lamp", "Book", "Door"}) {
        SCOPED_TRACE(name);
        ostSprite* sprite = resources->GetSprite(name);
        ASSERT_NE(sprite, nullptr);
        const ostTexture texture = sprite->GetTexture();
        ASSERT_NE(texture, nullptr);
        const int w = static_cast<int>(sprite->GetWidth()), h = static_cast<int>(sprite->GetHeight());
        // A transparent corner shows the object is shaped by its alpha, not drawn as a box.
        EXPECT_EQ(Alpha(texture, 0, 0), 0) << "top left corner";
        EXPECT_EQ(Alpha(texture, w - 1, 0), 0) << "top right corner";
        int opaque = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) opaque += Alpha(texture, x, y) == 255;
        // More than one twentieth of the rectangle must be opaque: for 64 x 64, more than 204
        // pixels.
        EXPECT_GT(opaque, w * h / 20) << "something to pick";
        EXPECT_LT(opaque, w * h) << "not a full box";
    }
    // The key's bow has a hole: a click through it reaches what lies behind.
    EXPECT_EQ(Alpha(resources->GetSprite("Key")->GetTexture(), 22, 24), 0);
    // A sparkle is a soft star: clear round it, bright in its middle.
    const ostTexture sparkle = resources->GetAnimation("Sparkle")->GetTexture();
    // The corners of the 32 x 32 frame are clear and its centre is nearly opaque.
    EXPECT_EQ(Alpha(sparkle, 0, 0), 0);
    EXPECT_EQ(Alpha(sparkle, 31, 31), 0);
    EXPECT_GT(Alpha(sparkle, 16, 16), 200);
}

TEST_F(DemoAssetsTest, TheFontDrawsEveryGlyphOfALine) {
    ostFont* font = resources->GetFont("Main");
    ASSERT_NE(font, nullptr);
    const std::string text = "Ostrin 1.0!";
    // Every glyph of this line is expected to advance 18 pixels, and the line is drawn with its
    // top left at (10, 100).
    const int advance = 18, left = 10, top = 100;
    // 11 characters of 18 pixels each give a width of 198.
    EXPECT_FLOAT_EQ(font->GetStringWidthUtf8(text), static_cast<float>(advance * text.size()));

    BeginCleared();
    font->RenderUtf8(static_cast<float>(left), static_cast<float>(top), OSTTEXT_LEFT, text);
    EndAndReadBack();

    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(std::string(1, text[i]));
        int lit = 0;
        // Each character's cell is 18 pixels wide and 27 tall, and it is checked on its own.
        for (int y = top; y < top + 27; ++y)
            for (int x = left + static_cast<int>(i) * advance; x < left + static_cast<int>(i + 1) * advance; ++x)
                lit += Pixel(x, y) == kWhite;
        if (text[i] == ' ')
            EXPECT_EQ(lit, 0);
        else
            EXPECT_GE(lit, 9) << "at least one dot of the glyph";
    }
    // Nothing outside the line.
    for (int x = 0; x < 320; ++x) {
        // The rows just above and just below the line's 27 rows stay black across 320 columns.
        EXPECT_EQ(Pixel(x, top - 1), kBlack) << x;
        EXPECT_EQ(Pixel(x, top + 27), kBlack) << x;
    }
    // The column just past the last glyph, x = 10 + 198 = 208, stays black.
    for (int y = top; y < top + 27; ++y) EXPECT_EQ(Pixel(left + advance * static_cast<int>(text.size()), y), kBlack);
}

}  // namespace
}  // namespace OstrinEngine

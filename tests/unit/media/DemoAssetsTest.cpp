// The sample game's content as the build makes it (build/demo): every resource its resource
// script declares loads through the real resource manager, loaders, audio library and video
// kit, drawn for real (OpenGL offscreen), so a broken generator or a misspelt declaration shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "GlTestFixture.h"
#include "core/gfx/Animation.h"
#include "core/gfx/Font.h"
#include "core/gfx/Sprite.h"
#include "core/res/BuiltInResources.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringTable.h"
#include "media/AudioManager.h"
#include "platform/theora/TheoraVideoKit.h"

namespace OstrinEngine {
namespace {

// Loads the built sample game's content from the demo folder through the real resource manager,
// and judges it by what it decodes and draws. The checks cover the declared names of each kind,
// textures large enough for their sprites, 95-glyph fonts, audio effects and streams once an audio
// manager is open, and a log free of load warnings. The remaining tests read texels or rendered
// pixels back to check the transparency of pickable objects, glyph placement and descenders, the
// cursors' tips against their hot spots, and the doorway video against its still picture. The last
// test matches the string table's keys against the quoted keys in the demo's Lua scripts.
// kResourceScript gives the script path with backslashes, relative to the demo folder that SetUp
// makes current.
constexpr char kResourceScript[] = "Data\\Resources.res";

class DemoAssetsTest : public testing::GlFixture {
protected:
    void SetUp() override {
        // Checked first, so a missing build fails with this hint instead of a later load failure.
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(OSTRIN_DEMO_DIR) / "Data" / "Resources.res"))
            << "build the demo_pictures, demo_sounds, demo_video and demo_data targets first";
        // The core resolves content names against the folder it starts in: the game folder.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(OSTRIN_DEMO_DIR);
        // The GL fixture starts only after the folder change.
        GlFixture::SetUp();
        // Stops here if the GL fixture failed, so nothing loads without a context.
        if (HasFatalFailure()) return;
        resources = std::make_unique<ostResourceManager>();
        ASSERT_TRUE(resources->LoadScript(kResourceScript));
    }
    void TearDown() override {
        // Teardown runs in reverse order: resources and audio go before the GL context, and the
        // folder is restored last.
        resources.reset();
        audio.reset();
        GlFixture::TearDown();
        cwd.reset();
    }

    std::set<std::string> Declared(int kind) const {
        std::set<std::string> names;
        // Walks the kind's linked list of descriptors. The set makes order and duplicates
        // irrelevant.
        for (ResDesc* desc = resources->GetList(kind); desc; desc = desc->next) names.insert(desc->name);
        return names;
    }
    std::string Log() const { return testing::ReadFile(temp / "Log.txt"); }
    // The texture's texels (0xAARRGGBB), rows of Texture_GetWidth.
    std::vector<uint32_t> Texels(ostTexture texture) {
        const uint32_t* texels = core->Texture_Lock(texture, true);
        // An empty vector means the lock failed.
        if (!texels) return {};
        // Width × height texels are copied before unlocking, so the copy outlives the lock.
        std::vector<uint32_t> copy(texels, texels + static_cast<size_t>(core->Texture_GetWidth(texture)) *
                                                        core->Texture_GetHeight(texture));
        core->Texture_Unlock(texture);
        return copy;
    }
    // Alpha of a texel of the texture's picture.
    int Alpha(ostTexture texture, int x, int y) {
        const std::vector<uint32_t> texels = Texels(texture);
        // Returns -1 when nothing could be read, which none of the expected alpha values match.
        if (texels.empty()) return -1;
        // Rows step by the texture width; alpha is the top byte of each texel.
        return static_cast<int>(texels[static_cast<size_t>(y) * core->Texture_GetWidth(texture) + x] >> 24);
    }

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
                                     "Inventory", "Key", "Lamp", "Book", "Door", "Doorway"}));
    EXPECT_EQ(Declared(RES_ANIMATION), (std::set<std::string>{"ListSelection", "Sparkle"}));
    // The font is declared under two names, its own and its file's path.
    EXPECT_EQ(Declared(RES_FONT), (std::set<std::string>{"Main", "Data\\Fonts\\Main.fnt"}));
    EXPECT_EQ(Declared(RES_EFFECT), (std::set<std::string>{"Click", "PickUp"}));
    EXPECT_EQ(Declared(RES_STREAM), (std::set<std::string>{"Theme", "Hello"}));

    for (const std::string& name : Declared(RES_SPRITE)) {
        SCOPED_TRACE(name);
        ostSprite* sprite = resources->GetSprite(name);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->GetTexture(), nullptr) << "its picture did not load";
        // The texture must be at least as large as the sprite cut from it.
        EXPECT_GE(core->Texture_GetWidth(sprite->GetTexture(), true), sprite->GetWidth());
        EXPECT_GE(core->Texture_GetHeight(sprite->GetTexture(), true), sprite->GetHeight());
    }
    ostAnimation* sparkle = resources->GetAnimation("Sparkle");
    ASSERT_NE(sparkle, nullptr);
    ASSERT_NE(sparkle->GetTexture(), nullptr);
    // The sparkle's frames sit side by side, each 32 texels wide.
    EXPECT_EQ(core->Texture_GetWidth(sparkle->GetTexture(), true), 32 * sparkle->GetFrames());

    for (const std::string& name : Declared(RES_FONT)) {
        SCOPED_TRACE(name);
        ostFont* font = resources->GetFont(name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetGlyphCount(), 95u) << "printable ASCII";
        EXPECT_NE(font->GetTexture(0), nullptr);
    }

    // Sounds exist once the audio manager's device is open; each decodes through the real library.
    audio = std::make_unique<CAudioManager>();
    ASSERT_TRUE(audio->Init());
    for (const std::string& name : Declared(RES_EFFECT)) EXPECT_NE(resources->GetEffect(name), 0u) << name;
    for (const std::string& name : Declared(RES_STREAM)) EXPECT_NE(resources->GetStream(name), 0u) << name;

    ostStringTable* strings = resources->GetStringTable("Data\\Strings.txt");
    ASSERT_NE(strings, nullptr);
    for (const char* key : {"GAMETITLE", "MENU_NEWGAME", "MENU_QUIT", "OPTIONS_MUSIC", "LEVEL_FOUND_KEY", "VOICE_HELLO"})
        EXPECT_NE(strings->GetString(key), nullptr) << key;

    // Read after every load above, so any quiet failure leaves its warning here.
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
        EXPECT_EQ(Alpha(texture, 0, 0), 0) << "top left corner";
        EXPECT_EQ(Alpha(texture, w - 1, 0), 0) << "top right corner";
        // Read back once: a read a pixel costs the whole texture each time.
        const std::vector<uint32_t> texels = Texels(texture);
        // The texture can be wider than the sprite, so rows step by the texture's width, not by w.
        const int pitch = static_cast<int>(core->Texture_GetWidth(texture));
        ASSERT_GE(texels.size(), static_cast<size_t>(pitch) * h);
        int opaque = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) opaque += (texels[static_cast<size_t>(y) * pitch + x] >> 24) == 255;
        // More than a twentieth of the sprite's box must be opaque.
        EXPECT_GT(opaque, w * h / 20) << "something to pick";
        EXPECT_LT(opaque, w * h) << "not a full box";
    }
    // The key's bow has a hole: a click through it reaches what lies behind.
    EXPECT_EQ(Alpha(resources->GetSprite("Key")->GetTexture(), 22, 24), 0);
    // A sparkle is a soft star: clear round it, bright in its middle.
    const ostTexture sparkle = resources->GetAnimation("Sparkle")->GetTexture();
    // Opposite corners of the 32×32 frame are clear, and the middle is nearly opaque.
    EXPECT_EQ(Alpha(sparkle, 0, 0), 0);
    EXPECT_EQ(Alpha(sparkle, 31, 31), 0);
    EXPECT_GT(Alpha(sparkle, 16, 16), 200);
}

TEST_F(DemoAssetsTest, TheFontDrawsEveryGlyphOfALine) {
    ostFont* font = resources->GetFont("Main");
    ASSERT_NE(font, nullptr);
    const std::string text = "Ostrin 1.0!";
    const int advance = 18, left = 10, top = 100;
    // Eleven characters at 18 each give a width of 198.
    EXPECT_FLOAT_EQ(font->GetStringWidthUtf8(text), static_cast<float>(advance * text.size()));

    BeginCleared();
    font->RenderUtf8(static_cast<float>(left), static_cast<float>(top), OSTTEXT_LEFT, text);
    EndAndReadBack();

    // Each character owns an 18-wide cell across the 27 rows from top, and every glyph but the
    // space lights at least 9 pixels in its cell.
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(std::string(1, text[i]));
        int lit = 0;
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
        EXPECT_EQ(Pixel(x, top - 1), kBlack) << x;
        EXPECT_EQ(Pixel(x, top + 27), kBlack) << x;
    }
    // The column just past the last cell, at x = 10 + 198 = 208, stays black.
    for (int y = top; y < top + 27; ++y) EXPECT_EQ(Pixel(left + advance * static_cast<int>(text.size()), y), kBlack);
}

TEST_F(DemoAssetsTest, DescendersHangBelowTheBaseLine) {
    ostFont* font = resources->GetFont("Main");
    ASSERT_NE(font, nullptr);
    // Rows from base (top + 24) to bottom + 2 are searched for pixels below the base line; the row
    // at bottom must stay black everywhere.
    const int advance = 18, left = 10, top = 100, base = top + 24, bottom = top + 30;
    const std::string text = "gjpqy aceoA";
    BeginCleared();
    font->RenderUtf8(static_cast<float>(left), static_cast<float>(top), OSTTEXT_LEFT, text);
    EndAndReadBack();
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(std::string(1, text[i]));
        int below = 0;
        for (int y = base; y < bottom + 3; ++y)
            for (int x = left + static_cast<int>(i) * advance; x < left + static_cast<int>(i + 1) * advance; ++x)
                below += Pixel(x, y) == kWhite;
        // The first five characters, g, j, p, q and y, hang down; index 5 is the space, and the
        // rest stand on the line.
        if (i < 5)
            EXPECT_GE(below, 9) << "at least a dot below the base line";
        else
            EXPECT_EQ(below, 0) << "standing on the base line";
    }
    for (int x = 0; x < 320; ++x) EXPECT_EQ(Pixel(x, bottom), kBlack) << "nothing below the line's height, " << x;
}

TEST_F(DemoAssetsTest, CursorsPointWithTheirTipAtTheirHotSpot) {
    // The built-in resource script gives the cursors' hot spots; the click lands there, so the
    // arrow's and the finger's tips are drawn on it and nothing is drawn beyond them.
    ASSERT_TRUE(resources->LoadScript(GetBuiltInResourceScript(), GetBuiltInResourceScriptLength()));
    struct Case {
        const char* name;
        bool clearLeft;  // the arrow points up and left, the finger up
    };
    for (const Case& c : {Case{"CursorDefault", true}, Case{"CursorActive", false}}) {
        SCOPED_TRACE(c.name);
        ostAnimation* cursor = resources->GetAnimation(c.name);
        ASSERT_NE(cursor, nullptr);
        ASSERT_NE(cursor->GetTexture(), nullptr);
        const std::vector<uint32_t> texels = Texels(cursor->GetTexture());
        const int pitch = core->Texture_GetWidth(cursor->GetTexture());
        ASSERT_FALSE(texels.empty());
        float hotX = 0, hotY = 0;
        // The hot spot is in frame coordinates, as its use through the alpha lambda shows.
        cursor->GetHotSpot(&hotX, &hotY);
        for (int frame = 0; frame < cursor->GetFrames(); ++frame) {
            cursor->SetFrame(frame);
            float fx = 0, fy = 0, fw = 0, fh = 0;
            // The frame's origin and size inside the shared texture.
            cursor->GetTextureRect(&fx, &fy, &fw, &fh);
            const auto alpha = [&](int x, int y) {
                // Frame-local x and y are offset by the frame's origin, and rows step by the
                // texture's width.
                return static_cast<int>(texels[static_cast<size_t>(fy + y) * pitch + static_cast<size_t>(fx + x)] >> 24);
            };
            // The texel at the hot spot is nearly opaque: the tip is drawn there.
            EXPECT_GE(alpha(static_cast<int>(hotX), static_cast<int>(hotY)), 200) << "frame " << frame;
            int beyond = 0, drawn = 0;
            for (int y = 0; y < static_cast<int>(fh); ++y) {
                for (int x = 0; x < static_cast<int>(fw); ++x) {
                    if (alpha(x, y) == 0) continue;
                    ++drawn;
                    // Any drawn texel more than 2 rows above the hot spot counts as beyond it, and
                    // for the arrow so does one more than 2 columns to its left; with a hot spot
                    // at (3, 3), only row 0 and column 0 are out of bounds.
                    beyond += y < hotY - 2 || (c.clearLeft && x < hotX - 2);
                }
            }
            EXPECT_EQ(beyond, 0) << "frame " << frame << ": drawn beyond the tip";
            // More than 150 drawn texels, so an empty or near-empty frame fails.
            EXPECT_GT(drawn, 150) << "frame " << frame;
        }
    }
}

TEST_F(DemoAssetsTest, TheDoorwaysVideoIsItsPictureInMotionCutToItsOpening) {
    // The cutscene plays the video over the doorway's picture, at its place and size: the still
    // view comes alive and comes to rest again without a jump, inside the door's frame.
    ostSprite* doorway = resources->GetSprite("Doorway");
    ASSERT_NE(doorway, nullptr);
    ASSERT_NE(doorway->GetTexture(), nullptr);
    // The still picture is read back once and compared with every frame.
    const std::vector<uint32_t> picture = Texels(doorway->GetTexture());
    const int pitch = core->Texture_GetWidth(doorway->GetTexture());

    platform::TheoraVideoKit kit{testing::kGenerousWait};
    const platform::VideoClip clip =
        kit.CreateClip(kit.OpenMemorySource("Data/Videos/Doorway.ogv"), platform::VideoOutputMode::BgraAlpha, 4);
    ASSERT_TRUE(clip);
    const int width = kit.Width(clip), height = kit.Height(clip);
    // The video matches the sprite's size, so pixels compare one to one.
    ASSERT_EQ(width, static_cast<int>(doorway->GetWidth()));
    ASSERT_EQ(height, static_cast<int>(doorway->GetHeight()));
    const int frames = kit.FrameCount(clip);
    EXPECT_EQ(frames, 48);

    std::vector<double> meanDifference;
    std::vector<int> changed;  // pixels far from the picture's
    for (int number = 0; number < frames; ++number) {
        const platform::VideoFrame* frame = kit.WaitForNextFrame(clip, testing::kGenerousWait);
        ASSERT_NE(frame, nullptr) << number;
        double sum = 0;
        int opaque = 0, far = 0, clearOverView = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Frame pixels are packed at width × 4 bytes a row, while picture rows step by the
                // texture's width.
                const uint8_t* pixel = &frame->pixels[(static_cast<size_t>(y) * width + x) * 4];
                const uint32_t texel = picture[static_cast<size_t>(y) * pitch + x];
                if (pixel[3] == 0) {
                    // Round the opening the picture shows: the door's frame, or nothing.
                    clearOverView += (texel >> 24) != 0 && texel != 0xFF3A2618;
                    continue;
                }
                // Partly transparent pixels are neither compared nor counted as opaque.
                if (pixel[3] < 255) continue;  // the opening's soft edge
                ++opaque;
                int difference = 0;
                // In a BGRA frame, byte c lines up with byte c of a 0xAARRGGBB texel: blue with
                // the low byte, then green and red.
                for (int c = 0; c < 3; ++c) difference += std::abs(pixel[c] - static_cast<int>(texel >> (8 * c) & 0xFF));
                sum += difference / 3.0;
                // A pixel is far when its three differences sum past 144, an average of 48 per
                // channel.
                far += difference > 3 * 48;
            }
        }
        // More than half the frame is fully opaque.
        EXPECT_GT(opaque, width * height / 2) << number;
        // Fewer than width + height clear pixels lie over picture content other than the door's
        // frame.
        EXPECT_LT(clearOverView, width + height) << number << ": the opening is the door's";
        // The max keeps a fully clear frame from dividing by zero.
        meanDifference.push_back(sum / std::max(opaque, 1));
        changed.push_back(far);
        // Popped after reading, so the next wait returns the following frame.
        kit.PopFrame(clip);
    }
    ASSERT_EQ(meanDifference.size(), static_cast<size_t>(frames));
    EXPECT_LT(meanDifference.front(), 3.0) << "the first frame is the picture";
    EXPECT_LT(meanDifference.back(), 5.0) << "the last frame comes back to it";
    EXPECT_LT(changed.front(), 10);
    EXPECT_LT(changed.back(), 80);
    // At least one frame in between has over 120 far pixels.
    EXPECT_GT(*std::max_element(changed.begin(), changed.end()), 120) << "between them, the view moves";
}

TEST_F(DemoAssetsTest, EveryStringOfTheTableIsShownAndEveryStringShownIsThere) {
    // The keys of the game's string table against the keys its scripts name (quoted capitals
    // with underscores, or the title the engine also reads).
    std::set<std::string> table;
    {
        // The relative path resolves against the demo folder made current in SetUp.
        std::ifstream file("Data/Strings.txt");
        // Takes a capitalised key at the start of a line, before its equals sign.
        const std::regex line(R"(^\s*([A-Z][A-Z0-9_]*)\s*=)");
        for (std::string text; std::getline(file, text);)
            if (std::smatch match; std::regex_search(text, match, line)) table.insert(match[1]);
    }
    ASSERT_FALSE(table.empty());
    std::set<std::string> named;
    // Matches quoted capitals with at least one underscore part, such as "MENU_QUIT", or exactly
    // "GAMETITLE"; a quoted "OK" does not match.
    const std::regex quoted(R"re("([A-Z][A-Z0-9]*(_[A-Z0-9]+)+|GAMETITLE)")re");
    // The scripts are read from the source tree, not from the built demo folder.
    const std::filesystem::path scripts = std::filesystem::path(OSTRIN_TEST_SOURCE_DIR) / "../demo/Scripts";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scripts)) {
        if (entry.path().extension() != ".lua") continue;
        const std::string text = testing::ReadFile(entry.path().string());
        // Group 1 is the key without its quotes.
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) named.insert((*it)[1]);
    }
    // Both directions are checked: every table key is named by a script, and every named key is in
    // the table.
    for (const std::string& key : table) EXPECT_TRUE(named.count(key)) << key << " is never shown";
    for (const std::string& key : named) EXPECT_TRUE(table.count(key)) << key << " is not in the table";
}

}  // namespace
}  // namespace OstrinEngine

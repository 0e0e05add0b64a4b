// Scene animations drawn for real (OpenGL offscreen) over textures from the texture cache, and
// their Lua names run by real Lua: textures live exactly as long as some animation holds them,
// colour texts, scrolling, masks, checked vertex indices, clones and the scripts' own animations.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "GlTestFixture.h"
#include "PictureFiles.h"
#include "app/ScriptBindings.h"
#include "core/gfx/Font.h"
#include "scene/AssetFunctions.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

class SceneAnimationTest : public testing::GlFixture {
protected:
    void SetUp() override {
        // The game folder is the working folder when the core starts, as when the program runs.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        testing::GlFixture::SetUp();
        // If the base SetUp fails, L and cache stay null, and TearDown checks for that.
        if (HasFatalFailure()) return;
        // The cache is a single object shared across tests. TearDown purges it so that texture
        // counts start from zero each time.
        cache = &CResourceManager::Instance();
        // A 4 x 1 strip red, green, blue, white; a white 8 x 4 picture; an 8 x 4 mask whose left
        // half is transparent; a 256 x 64 strip.
        ASSERT_TRUE(testing::WritePicture(temp / "Data/strip.png", 4, 1, {kRed, kGreen, kBlue, kWhite}));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/white.png", 8, 4, kWhite));
        std::vector<uint32_t> mask(32, 0xFFFFFFFF);
        // The left four columns of each row get alpha 0, and the right half stays opaque.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) mask[static_cast<size_t>(y * 8 + x)] = 0x00FFFFFF;
        ASSERT_TRUE(testing::WritePicture(temp / "Data/mask.png", 8, 4, mask));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/wide.png", 256, 64, kGreen));

        L = luaL_newstate();
        luaL_openlibs(L);
        // luabind must be opened on the state before the two registrations bind into it.
        luabind::open(L);
        RegisterSceneAnimationLua(L);
        RegisterAssetFunctionsLua(L);
        // Pictures by full path: the core takes its game folder once per process.
        luabind::globals(L)["D"] = temp / "Data/";
    }
    std::string F(const std::string& name) const { return temp / ("Data/" + name); }
    void TearDown() override {
        // The Lua state is closed before Purge, so animations the scripts still hold let go of
        // their textures first. The working folder is restored before the base teardown.
        if (L) lua_close(L);
        if (cache) cache->Purge();
        cwd.reset();
        testing::GlFixture::TearDown();
    }
    // Runs the chunk; its error text, empty on success.
    std::string Run(const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) == 0) return "";
        // On failure, luaL_dostring leaves the message on top of the stack. Popping it keeps the
        // stack balanced across calls.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    size_t LogCount(const std::string& line) const {
        const std::string log = testing::ReadFile(temp / "Log.txt");
        size_t count = 0;
        // Each search starts one character past the last hit, so overlapping occurrences are
        // counted too.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }
    std::vector<uint32_t> Texels(ostTexture texture) {
        const int w = core->Texture_GetWidth(texture), h = core->Texture_GetHeight(texture);
        // A failed lock returns an empty vector. Otherwise w x h texels are copied row by row
        // before unlocking.
        const uint32_t* p = core->Texture_Lock(texture, true);
        if (!p) return {};
        std::vector<uint32_t> result(p, p + w * h);
        core->Texture_Unlock(texture);
        return result;
    }

    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    CResourceManager* cache = nullptr;
    lua_State* L = nullptr;
};

TEST_F(SceneAnimationTest, TexturesStayLoadedExactlyWhileSomeAnimationHoldsThem) {
    auto* original = CreateAnimationByTextureName(F("white.png"));
    original->SetMask(F("mask.png"));
    original->SetColor(kBlue);
    // Two textures are loaded: the picture and its mask.
    EXPECT_EQ(cache->GetTextureCount(), 2u);
    auto* copy = new CAnimation(*original);
    auto* clone = CloneAnimation(*original);
    delete original;
    EXPECT_EQ(cache->GetTextureCount(), 2u) << "the copy holds picture and mask";

    // The copy still draws its picture through its mask: the left half hidden.
    BeginCleared(kRed);
    // With the hot spot at (4, 2), the picture covers x 20 to 27 and y 20 to 23. Row 21 shows the
    // masked left half as the red background.
    copy->Render(24, 22);  // hot spot at the centre (4, 2)
    EndAndReadBack();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(20 + x, 21), x < 4 ? kRed : kBlue) << x;

    delete copy;
    // The clone is left holding only the picture, because cloning did not take the mask.
    EXPECT_EQ(cache->GetTextureCount(), 1u) << "the mask went with its last holder";
    delete clone;
    EXPECT_EQ(cache->GetTextureCount(), 0u);

    // A new mask lets go of the old one.
    std::unique_ptr<CAnimation> picture(CreateAnimationByTextureName(F("white.png")));
    picture->SetMask(F("mask.png"), 0, 0, 4, 4);
    picture->SetMask(F("strip.png"));
    // The counted textures are white and strip. mask.png was released when the second mask
    // replaced it.
    EXPECT_EQ(cache->GetTextureCount(), 2u);
    EXPECT_EQ(picture->GetMask(), picture->GetMaskHandle().Get());
}

TEST_F(SceneAnimationTest, PicturesOfAWholeImageAndClonesCarryNothingElseOver) {
    std::unique_ptr<CAnimation> strip(CreateScriptAnimation(F("wide.png"), 0, 0, 64, 64, 4, 10));
    strip->SetColor(0x80FFFFFF);
    strip->SetHotSpot(3, 3);
    strip->Play();
    strip->SetFrame(2);
    // A clone covers the whole 256 x 64 texture with its hot spot at the centre (128, 32). It is
    // one still frame in opaque white. Only the texture is shared with the original.
    std::unique_ptr<CAnimation> clone(CloneAnimation(*strip));
    EXPECT_FALSE(clone->IsPlaying());
    EXPECT_EQ(clone->GetFrames(), 1);
    EXPECT_EQ(clone->GetFrame(), 0);
    EXPECT_EQ(clone->GetSpeed(), 0.0f);
    EXPECT_EQ(clone->GetWidth(), 256.0f);
    EXPECT_EQ(clone->GetHeight(), 64.0f);
    EXPECT_EQ(clone->GetHotX(), 128.0f);
    EXPECT_EQ(clone->GetHotY(), 32.0f);
    EXPECT_EQ(clone->GetColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(clone->GetTexture(), strip->GetTexture());

    // A file that does not load: a picture over no texture, of no size.
    std::unique_ptr<CAnimation> missing(CreateAnimationByTextureName(F("missing.png")));
    EXPECT_EQ(missing->GetTexture(), nullptr);
    EXPECT_EQ(missing->GetWidth(), 0.0f);
    // A file that fails to load still gives a valid handle that holds no texture.
    EXPECT_TRUE(missing->GetTextureHandle().IsValid());
}

TEST_F(SceneAnimationTest, AScriptsAnimationOfAPngThatDoesNotLoadTakesTheDdsOfThatName) {
    ASSERT_TRUE(testing::WriteDdsPicture(F("packed.dds"), 4, 2, std::vector<uint32_t>(8, kBlue)));
    std::unique_ptr<CAnimation> fallback(CreateScriptAnimation(F("packed.png"), 0, 0, 2, 2, 2, 10));
    ASSERT_NE(fallback->GetTexture(), nullptr);
    // packed.png does not exist, so the DDS with the same base name is loaded in its place.
    EXPECT_EQ(fallback->GetTexture(), CResourceManager::Instance().GetTexture(F("packed.dds")).Get());
    EXPECT_EQ(fallback->GetFrames(), 2);
    // Only a ".png" falls back; a name that loads keeps its own texture.
    std::unique_ptr<CAnimation> other(CreateScriptAnimation(F("packed.bmp"), 0, 0, 2, 2, 2, 10));
    EXPECT_EQ(other->GetTexture(), nullptr);
    std::unique_ptr<CAnimation> own(CreateScriptAnimation(F("strip.png"), 0, 0, 1, 1, 4, 10));
    EXPECT_EQ(own->GetTexture(), CResourceManager::Instance().GetTexture(F("strip.png")).Get());

    BeginCleared();
    fallback->Render(10, 10);
    EndAndReadBack();
    EXPECT_EQ(Pixel(11, 11), kBlue);
}

TEST_F(SceneAnimationTest, ColourTextsReadHexadecimalAfterThePrefixAndDecimalOtherwise) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0xFF00FF00", 0xFF00FF00}, {"0xff00ff00", 0xFF00FF00}, {"0xFF", 0x000000FF},
        {"255", 0x000000FF},        {"0x123456789", 0x23456789}, {"-1", 0xFFFFFFFF},
        {"0x", 0},                  {"green", 0},                {"4294967295", 0xFFFFFFFF},
    };
    // Hex text keeps its low 32 bits: 0x123456789 becomes 0x23456789. -1 wraps to all ones. "0x"
    // and "green" read as 0.
    for (const auto& c : cases) EXPECT_EQ(ParseColorString(c.text), c.value) << c.text;

    // GetColorStr writes eight upper-case hex digits, which SetColor reads back unchanged. "255"
    // is read as decimal.
    ASSERT_EQ(Run(R"(
        local a = CreateAnimationByTextureName(D .. "white.png")
        a:SetColor("0x80ff0010")
        assert(a:GetColorStr() == "0x80FF0010", a:GetColorStr())
        for i = 0, 3 do assert(a:GetColor(i) == 0x80FF0010) end
        a:SetColor(a:GetColorStr())
        assert(a:GetColor(3) == 0x80FF0010)
        SetSpriteColor(a, "255")
        assert(GetSpriteColorStr(a) == "0x000000FF")
    )"), "");
}

TEST_F(SceneAnimationTest, VertexIndicesOutsideTheQuadAreScriptErrors) {
    ASSERT_EQ(Run("a = CreateAnimationByTextureName(D .. 'white.png') a:SetColor('0x11223344')"), "");
    for (const char* call : {"return a:GetColor(4)", "return a:GetColor(-1)", "return a:GetColor(100000)"})
        EXPECT_NE(Run(call).find("outside 0..3"), std::string::npos) << call;
    EXPECT_EQ(Run("assert(a:GetColor(0) == 0x11223344 and a:GetColor(3) == 0x11223344)"), "");
}

TEST_F(SceneAnimationTest, ScrollingWrapsTheRectangleIntoTheImage) {
    const struct {
        float x, y, dx, dy, expectX, expectY;
    } cases[] = {
        {0, 0, -10, 0, 246, 0}, {0, 0, 300, 0, 44, 0}, {200, 10, 56, 0, 0, 10},
        {0, 0, 0, -70, 0, 58},  {0, 32, 0, 32, 0, 0},  {10, 10, -522, 0, 0, 10},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CAnimation> a(CreateAnimationByTextureName(F("wide.png")));
        // The qualified call sets the rectangle through the ostSprite version directly.
        a->ostSprite::SetTextureRect(c.x, c.y, 16, 16);
        ChangeTextureRect(*a, c.dx, c.dy);
        float x, y, w, h;
        a->GetTextureRect(&x, &y, &w, &h);
        EXPECT_EQ(x, c.expectX) << c.x << " + " << c.dx;
        EXPECT_EQ(y, c.expectY) << c.y << " + " << c.dy;
        EXPECT_EQ(w, 16.0f);
    }

    // Without an image the rectangle stays where it is, finite.
    std::unique_ptr<CAnimation> empty(CreateAnimationByTextureName(F("missing.png")));
    empty->ostSprite::SetTextureRect(3, 4, 1, 1);
    // Without a texture there is no size to wrap by, so the rectangle does not move.
    ChangeTextureRect(*empty, -10, 5);
    float x, y, w, h;
    empty->GetTextureRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);

    // Drawn: one texel of the strip, scrolled left off the first texel onto the last (white),
    // then right round past the end onto green.
    ASSERT_EQ(Run(R"(
        s = CreateAnimationByTextureName(D .. "strip.png")
        s:SetTextureRect(0, 0, 1, 1)
        s:SetHotSpot(0, 0)
        s:ChangeTextureRect(-1, 0)
        t = CreateAnimationByTextureName(D .. "strip.png")
        t:SetTextureRect(0, 0, 1, 1)
        t:SetHotSpot(0, 0)
        t:ChangeTextureRect(5, 0)
    )"), "");
    BeginCleared();
    // object_cast fetches the C++ animations behind the script's globals so they can be drawn
    // here.
    luabind::object_cast<CAnimation*>(luabind::globals(L)["s"])->Render(10, 10);
    luabind::object_cast<CAnimation*>(luabind::globals(L)["t"])->Render(12, 10);
    EndAndReadBack();
    EXPECT_EQ(Pixel(10, 10), kWhite);
    EXPECT_EQ(Pixel(12, 10), kGreen);
    EXPECT_EQ(Pixel(11, 10), kBlack);
}

TEST_F(SceneAnimationTest, AnAlphaMapSetsAlphaFromTheMasksRedWhereBothHavePixels) {
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/half.png", 2, 2, 0xFF80FFFF));
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/full.png", 8, 4, 0xFF8000FF));
    std::unique_ptr<CAnimation> target(CreateScriptAnimation(F("strip.png"), 0, 0, 4, 1, 1, 0));
    std::unique_ptr<CAnimation> fullMask(CreateScriptAnimation(F("full.png"), 0, 0, 8, 4, 1, 0));
    // The mask's red of 0x80 becomes every texel's alpha, while the target's colours stay.
    ApplyAlphaMap(target.get(), fullMask.get());
    EXPECT_EQ(Texels(target->GetTexture()),
              (std::vector<uint32_t>{0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF}));

    // A smaller mask: only the pixels it covers change. Nil on either side changes nothing.
    std::unique_ptr<CAnimation> white(CreateScriptAnimation(F("white.png"), 0, 0, 8, 4, 1, 0));
    std::unique_ptr<CAnimation> half(CreateScriptAnimation(F("half.png"), 0, 0, 2, 2, 1, 0));
    // The 2 x 2 mask changes only the top-left 2 x 2 texels. The calls with nullptr change
    // nothing.
    ApplyAlphaMap(white.get(), half.get());
    ApplyAlphaMap(white.get(), nullptr);
    ApplyAlphaMap(nullptr, half.get());
    const std::vector<uint32_t> texels = Texels(white->GetTexture());
    ASSERT_EQ(texels.size(), 32u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(texels[static_cast<size_t>(y * 8 + x)], x < 2 && y < 2 ? 0x80FFFFFFu : kWhite) << x << "," << y;

    // A picture as its own mask; a picture without texture.
    std::unique_ptr<CAnimation> self(CreateScriptAnimation(F("strip.png"), 0, 0, 4, 1, 1, 0));
    // Each texel takes alpha from its own red. Red and white keep 0xFF, while green and blue drop
    // to 0.
    ApplyAlphaMap(self.get(), self.get());
    EXPECT_EQ(Texels(self->GetTexture()),
              (std::vector<uint32_t>{0xFFFF0000, 0x0000FF00, 0x000000FF, 0xFFFFFFFF}));
    std::unique_ptr<CAnimation> none(CreateScriptAnimation(F("none.png"), 0, 0, 4, 1, 1, 0));
    ApplyAlphaMap(none.get(), half.get());
    ApplyAlphaMap(half.get(), none.get());
    // Nil on both sides is accepted from Lua without an error.
    EXPECT_EQ(Run("ApplyAlphaMap(nil, nil)"), "");
}

TEST_F(SceneAnimationTest, DeleteAnimationReleasesOnlyTheScriptsOwnAnimationsOnce) {
    ASSERT_EQ(Run(R"(
        a = CreateAnimation(D .. "strip.png", 0, 0, 1, 1, 4, 10)
        assert(a:GetFrames() == 4 and a:GetWidth() == 1)
        b = CreateAnimationByTextureName(D .. "white.png")
        c = CloneAnimation(a)
    )"), "");
    // The two textures are strip, held by a and its clone c, and white, held by b.
    EXPECT_EQ(cache->GetTextureCount(), 2u);
    ASSERT_EQ(Run("DeleteAnimation(c) DeleteAnimation(b) DeleteAnimation(nil)"), "");
    // Two log lines are expected for three calls: DeleteAnimation(nil) does not write this
    // message.
    EXPECT_EQ(LogCount("DeleteAnimation: the animation was not made by CreateAnimation"), 2u);
    EXPECT_EQ(cache->GetTextureCount(), 2u) << "a clone and a picture by name are not the script's to delete";

    // Once c is collected and a is deleted, only b's white remains.
    ASSERT_EQ(Run("c = nil DeleteAnimation(a) collectgarbage()"), "");
    EXPECT_EQ(cache->GetTextureCount(), 1u) << "the strip went with the deleted animation";
    // A second delete of a is logged rather than raised as a script error.
    EXPECT_EQ(Run("DeleteAnimation(a)"), "");
    EXPECT_EQ(LogCount("DeleteAnimation: the animation was deleted already"), 1u);
    // The script's value still names a live object that draws nothing.
    EXPECT_EQ(Run("assert(a:GetTexture() == 0 and a:GetFrames() == 4) a:Play() a:SetColor('0xFF00FF00')"), "");

    // Pictures the script let go of are collected with their textures.
    ASSERT_EQ(Run("a = nil b = nil collectgarbage()"), "");
    EXPECT_EQ(cache->GetTextureCount(), 0u);
}

// The core counts a picture's rectangle in whole texels: CreateAnimation takes what is not a
// number as 0 and stops what lies beyond any texture at a bound that every count holds.
TEST_F(SceneAnimationTest, CreateAnimationKeepsItsRectangleWithinWhatTheCoreCounts) {
    // 2^31 and 2^100 are stopped at 2^24, -2^31 at -2^24, and NaN becomes 0, while 3 is kept. The
    // loop calls SetFrame(3) before each width is checked.
    ASSERT_EQ(Run(R"(
        local bound = 2^24
        for _, case in ipairs({{2^31, bound}, {-2^31, -bound}, {0/0, 0}, {2^100, bound}, {3, 3}}) do
            local a = CreateAnimation(D .. "strip.png", case[1], case[1], case[1], case[1], 4, 10)
            a:SetFrame(3)
            assert(a:GetWidth() == case[2] and a:GetHeight() == case[2], tostring(case[1]) .. ": " .. a:GetWidth())
            DeleteAnimation(a)
        end
    )"), "");
}

TEST_F(SceneAnimationTest, TextureNumbersNameTheirTexturesAndNothingElse) {
    // Numbers that name no texture, such as 0, -1, 0.5 and 1e300, leave the animation without a
    // texture, reading back as 0.
    ASSERT_EQ(Run(R"(
        a = CreateAnimationByTextureName(D .. "white.png")
        s = CreateAnimationByTextureName(D .. "strip.png")
        local white = a:GetTexture()
        assert(white > 0)
        a:SetTexture(s:GetTexture())
        assert(a:GetTexture() == s:GetTexture())
        a:SetTexture(white)
        assert(a:GetTexture() == white)
        for _, n in ipairs({0, -1, 0.5, 1e300}) do
            a:SetTexture(n)
            assert(a:GetTexture() == 0, n)
        end
    )"), "");
}

TEST_F(SceneAnimationTest, AssetFunctionsFromLua) {
    // fix_angle cannot change the script's local, since Lua numbers are passed by value.
    // PreCacheTexture returns true even for a missing file.
    ASSERT_EQ(Run(R"(
        local angle = -1
        fix_angle(angle)
        assert(angle == -1)
        assert(PreCacheTexture(D .. "white.png") == true)
        assert(PreCacheTexture(D .. "nothing.png") == true)
    )"), "");
    // Two textures are counted: white.png and the entry for nothing.png.
    EXPECT_EQ(cache->GetTextureCount(), 2u) << "pre-cached textures stay without a holder";
    EXPECT_EQ(Run("PreCacheDirectory(D)"), "");
    // The count is 5: white and nothing from before, plus strip, mask and wide from the folder.
    EXPECT_EQ(cache->GetTextureCount(), 5u) << "every file of the folder, white.png once";
    EXPECT_NE(Run("PreCacheDirectory('NoSuchFolder')"), "") << "a folder that cannot be listed";

    testing::WriteFile(temp / "Data/Fonts/Main.fnt", "info face=\"Main\" size=16\ncommon lineHeight=16 pages=0\n");
    ASSERT_EQ(Run(R"(
        PreCacheFont(D .. "Fonts/Main.fnt")
        SetFontSettings(D .. "Fonts/Main.fnt", 2, 3, "0xFF00FF00")
        SetFontSettings(D .. "Fonts/Missing.fnt", 2, 3)
    )"), "");
    CResourceManager::FontHandle font = cache->GetFont(F("Fonts/Main.fnt"));
    ASSERT_NE(font.Get(), nullptr);
    EXPECT_EQ(font.Get()->GetTracking(), 2.0f);
    EXPECT_EQ(font.Get()->GetSpacing(), 3.0f);
    EXPECT_EQ(font.Get()->GetColor(), 0xFF00FF00u);
    EXPECT_EQ(font.Get()->GetBaseColor(), 0xFF00FF00u);
    // "255" is decimal, giving 0x000000FF. Leaving out the colour resets the colour to opaque
    // white.
    ASSERT_EQ(Run("SetFontSettings(D .. 'Fonts/Main.fnt', 0, 0, '255')"), "");
    EXPECT_EQ(font.Get()->GetBaseColor(), 0x000000FFu);
    ASSERT_EQ(Run("SetFontSettings(D .. 'Fonts/Main.fnt', 0, 0)"), "");
    EXPECT_EQ(font.Get()->GetColor(), 0xFFFFFFFFu);

    ASSERT_EQ(Run("SetLogTextureLoading(true)"), "");
    EXPECT_TRUE(cache->GetLogTextureLoading());
    // The flag is set back because the cache outlives the test.
    cache->SetLogTextureLoading(false);
}

TEST(ToolsDirectoryTest, ToolsAreFoundBySuffixAndAFolderIsListedOnce) {
    testing::TempFolder temp;
    testing::ScopedCurrentFolder cwd(temp.Path());
    // Only names ending in InvIcon or WndIcon count, and the subfolder Deeper is not searched.
    // Sword has both icons, Key only the inventory one.
    for (const char* name : {"SwordInvIcon.png", "SwordWndIcon.png", "Notes.txt", "KeyInvIcon.png"})
        testing::WriteFile(temp / (std::string("Tools/") + name), "x");
    testing::WriteFile(temp / "Tools/Deeper/RopeInvIcon.png", "x");
    const ToolInfoList& tools = ParseToolsDirectory("Tools");
    ASSERT_EQ(tools.size(), 2u);
    for (const SToolInfo& tool : tools) {
        const std::string name = tool.toolName;
        ASSERT_TRUE(name == "Sword" || name == "Key") << name;
        EXPECT_EQ(tool.toolInvPath, "Tools/" + name + "InvIcon.png");
        EXPECT_EQ(tool.toolWindowPath, name == "Sword" ? "Tools/SwordWndIcon.png" : "");
    }

    // Another spelling of the suffix counts, the name is compared exactly; own suffixes work.
    testing::WriteFile(temp / "Tools2/SwordInvIcon.png", "x");
    // The suffix matches in any case, but the names "SWORD" and "Sword" differ exactly, giving two
    // tools.
    testing::WriteFile(temp / "Tools2/SWORDwndicon.png", "x");
    testing::WriteFile(temp / "Tools2/Shield_big.png", "x");
    const ToolInfoList& second = ParseToolsDirectory("Tools2");
    EXPECT_EQ(second.size(), 2u);
    // A different folder text is listed anew. Shield_big matches _BIG, and with no _small file its
    // inventory path is empty.
    const ToolInfoList& own = ParseToolsDirectory("./Tools2", "_small", "_BIG");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].toolName, "Shield");
    EXPECT_EQ(own[0].toolInvPath, "");

    // Listed once per folder text, whatever is added later or asked with other suffixes.
    testing::WriteFile(temp / "Tools/BowInvIcon.png", "x");
    // The same folder text returns the very same cached list, without Bow and whatever suffixes
    // are passed.
    EXPECT_EQ(&ParseToolsDirectory("Tools", "Bow", "x"), &tools);
    EXPECT_EQ(tools.size(), 2u);
    EXPECT_TRUE(ParseToolsDirectory("NoSuchFolder").empty());
}

TEST(FixAngleTest, AnglesLandInOneTurnAndNonFiniteOnesAreLeft) {
    const float kTwoPi = 6.2831855f;
    // Every result lies in [0, 2π). For angles under 1000 it must also differ from the input by
    // whole turns only.
    for (float angle : {0.0f, 1.0f, -1.0f, 7.0f, -7.0f, 100.0f, 1e30f, -1e30f, kTwoPi, -kTwoPi}) {
        float fixed = angle;
        FixAngle(fixed);
        EXPECT_GE(fixed, 0.0f) << angle;
        EXPECT_LT(fixed, kTwoPi) << angle;
        if (std::fabs(angle) < 1000.0f) {
            EXPECT_NEAR(std::remainder(fixed - angle, kTwoPi), 0.0f, 1e-4f) << angle;
        }
    }
    // Infinite and NaN angles are left as they are.
    float infinite = INFINITY, undefined = NAN;
    FixAngle(infinite);
    FixAngle(undefined);
    EXPECT_TRUE(std::isinf(infinite));
    EXPECT_TRUE(std::isnan(undefined));
}

}  // namespace
}  // namespace OstrinEngine

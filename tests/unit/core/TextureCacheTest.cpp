// The texture and font cache and its counted handles, on the recording device: texture loads and
// frees are counted exactly through the device's live textures. Pictures are real files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreTestFixture.h"
#include "PictureFiles.h"
#include "core/gfx/Font.h"
#include "core/res/CResourceManager.h"

namespace OstrinEngine {
namespace {

using TextureHandle = CResourceManager::TextureHandle;
using FontHandle = CResourceManager::FontHandle;

void WritePicture(const std::string& path, int width, int height, uint32_t argb) {
    ASSERT_TRUE(testing::WriteSolidPicture(path, width, height, argb));
}

class TextureCacheTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // The game folder is the working folder, as when the program runs.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        WritePicture(temp / "Data/textures/arrow.png", 2, 2, 0xFFFF0000);
        cache = &CResourceManager::Instance();
        baseTextures = fakes.gfx->LiveTextures();
    }
    void TearDown() override {
        // The cache outlives every test: it must not keep textures of this test's device.
        cache->Purge();
        cache->SetLogTextureLoading(false);
        cwd.reset();
        CoreFixture::TearDown();
    }

    int Textures() const { return fakes.gfx->LiveTextures() - baseTextures; }

    CResourceManager* cache = nullptr;
    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    int baseTextures = 0;
};

const char kArrow[] = "Data\\Textures\\Arrow.png";

TEST_F(TextureCacheTest, EverySpellingOfAFileSharesOneTexture) {
    cache->SetLogTextureLoading(true);
    TextureHandle first = cache->GetTexture(kArrow);
    TextureHandle second = cache->GetTexture("data/textures/ARROW.PNG");
    TextureHandle third = cache->GetTexture("Data/Textures\\arrow.png");
    ASSERT_TRUE(first.IsValid());
    ASSERT_NE(first.Get(), nullptr) << "found through the case-insensitive path resolver";
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(third.Get(), first.Get());
    EXPECT_EQ(Textures(), 1);
    EXPECT_EQ(cache->GetTextureCount(), 1u);
    EXPECT_EQ(LogCount("Info: Loading data\\textures\\arrow.png"), 1u) << LogText();
    EXPECT_EQ(Pixels(first.Get()), std::vector<uint32_t>(4, 0xFFFF0000));
    EXPECT_EQ(cache->GetTexturePixelCount(), 4);
}

TEST_F(TextureCacheTest, LastReleaseFreesTheTextureUnlessItWasPreCached) {
    cache->SetLogTextureLoading(true);
    {
        TextureHandle first = cache->GetTexture(kArrow);
        {
            TextureHandle second = cache->GetTexture(kArrow);
            TextureHandle copy = second;
            EXPECT_EQ(copy.Get(), first.Get());
        }
        EXPECT_EQ(Textures(), 1);
        EXPECT_FALSE(Logged("Free "));
    }
    EXPECT_EQ(Textures(), 0);
    EXPECT_EQ(cache->GetTextureCount(), 0u);
    EXPECT_EQ(LogCount("Info: Free data\\textures\\arrow.png"), 1u) << LogText();

    // Pre-cached: stays with no handle at all, until its own reference is dropped by name.
    cache->GetTexture(kArrow, true);
    EXPECT_EQ(Textures(), 1);
    { TextureHandle again = cache->GetTexture("data\\textures\\arrow.png"); }
    EXPECT_EQ(Textures(), 1);
    EXPECT_EQ(LogCount("Loading "), 2u) << "still cached: not loaded again";
    EXPECT_EQ(cache->ReleaseTexture(kArrow), 0);
    EXPECT_EQ(Textures(), 0);

    // Pre-caching a texture that is loaded already adds no reference: it goes with its last
    // handle.
    {
        TextureHandle held = cache->GetTexture(kArrow);
        cache->GetTexture(kArrow, true);
    }
    EXPECT_EQ(Textures(), 0);
    cache->GetTexture(kArrow, true);
    cache->GetTexture(kArrow, true);  // kept once, however often asked
    EXPECT_EQ(Textures(), 1);
    {
        // Dropping by name takes only the cache's reference, never a live handle's.
        TextureHandle held = cache->GetTexture(kArrow);
        EXPECT_EQ(cache->ReleaseTexture(kArrow), 1);
        EXPECT_EQ(cache->ReleaseTexture(kArrow), 1);
        EXPECT_NE(held.Get(), nullptr);
        EXPECT_EQ(Textures(), 1);
    }
    EXPECT_EQ(Textures(), 0);
    EXPECT_EQ(cache->ReleaseTexture("Data\\Never.png"), 0);
}

TEST_F(TextureCacheTest, HandlesCountTheirOwnReferenceWhateverIsDoneToThem) {
    TextureHandle handle = cache->GetTexture(kArrow);
    const ostTexture texture = handle.Get();
    ASSERT_NE(texture, nullptr);

    // The last handle assigned to itself keeps its texture.
    TextureHandle& alias = handle;
    handle = alias;
    EXPECT_EQ(handle.Get(), texture);
    EXPECT_EQ(Textures(), 1);

    // Assigning a handle on the same texture, moving, and releasing twice.
    TextureHandle other = cache->GetTexture(kArrow);
    handle = other;
    EXPECT_EQ(Textures(), 1);
    TextureHandle moved = std::move(other);
    EXPECT_FALSE(other.IsValid());
    other.Release();
    moved.Release();
    moved.Release();
    EXPECT_FALSE(moved.IsValid());
    EXPECT_EQ(moved.Get(), nullptr);
    EXPECT_EQ(handle.Get(), texture) << "releases of other handles took nothing from this one";
    EXPECT_EQ(Textures(), 1);

    // A handle on another texture assigned over the last one frees the old texture only; the
    // handle assigned from keeps its own reference.
    WritePicture(temp / "Data/textures/other.png", 1, 1, 0xFF00FF00);
    TextureHandle second = cache->GetTexture("Data\\Textures\\Other.png");
    handle = second;
    EXPECT_EQ(Textures(), 1);
    EXPECT_EQ(handle.Get(), second.Get());
    second.Release();
    EXPECT_EQ(Textures(), 1);

    // An empty handle assigned over the last one releases the texture.
    handle = TextureHandle();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(Textures(), 0);
}

TEST_F(TextureCacheTest, MissingFilesGiveAValidEmptyHandleAndBareNamesAreNotTriedOffDisk) {
    TextureHandle missing = cache->GetTexture("Data\\Textures\\Missing.png");
    EXPECT_TRUE(missing.IsValid());
    EXPECT_EQ(missing.Get(), nullptr);
    TextureHandle again = cache->GetTexture("Data\\Textures\\Missing.png");
    EXPECT_EQ(LogCount("Can't load resource: data\\textures\\missing.png"), 1u)
        << "not tried again while it is cached\n" << LogText();

    TextureHandle bare = cache->GetTexture("Nowhere.png");
    EXPECT_TRUE(bare.IsValid());
    EXPECT_EQ(bare.Get(), nullptr);
    EXPECT_FALSE(Logged("nowhere.png")) << "a bare name not on disk is not loaded";

    WritePicture(temp / "Top.png", 1, 1, 0xFF00FF00);
    TextureHandle top = cache->GetTexture("top.PNG");
    EXPECT_NE(top.Get(), nullptr) << "a bare name on disk is loaded";
    EXPECT_EQ(Textures(), 1);
}

TEST_F(TextureCacheTest, FontsStayCachedByTheirExactName) {
    testing::WriteFile(temp / "Data/Fonts/Main.fnt", "info face=\"Main\" size=16\ncommon lineHeight=16 pages=0\n");
    ostFont* font = nullptr;
    {
        FontHandle first = cache->GetFont("Data\\Fonts\\Main.fnt");
        ASSERT_TRUE(first.IsValid());
        font = first.Get();
        ASSERT_NE(font, nullptr);
        FontHandle second = cache->GetFont("Data\\Fonts\\Main.fnt");
        EXPECT_EQ(second.Get(), font);
    }
    EXPECT_EQ(cache->GetFontCount(), 1u);
    {
        FontHandle later = cache->GetFont("Data\\Fonts\\Main.fnt");
        EXPECT_EQ(later.Get(), font) << "the same font after every handle was gone";
        FontHandle otherCase = cache->GetFont("data\\fonts\\main.fnt");
        ASSERT_TRUE(otherCase.IsValid());
        EXPECT_NE(otherCase.Get(), font) << "font names are kept as requested";
    }
    EXPECT_EQ(cache->GetFontCount(), 2u);

    FontHandle missing = cache->GetFont("Data\\Fonts\\Later.fnt");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.Get(), nullptr);
    EXPECT_EQ(cache->GetFontCount(), 2u) << "nothing cached for a missing file";
    testing::WriteFile(temp / "Data/Fonts/Later.fnt", "info face=\"Later\" size=8\n");
    EXPECT_TRUE(cache->GetFont("Data\\Fonts\\Later.fnt").IsValid()) << "tried again";

    // A purge with a handle still alive: the handle stays safe and answers null.
    FontHandle held = cache->GetFont("Data\\Fonts\\Main.fnt");
    cache->Purge();
    EXPECT_EQ(cache->GetFontCount(), 0u);
    EXPECT_EQ(held.Get(), nullptr);
}

TEST_F(TextureCacheTest, ReloadReplacesThePixelsInPlace) {
    TextureHandle handle = cache->GetTexture(kArrow);
    const ostTexture texture = handle.Get();
    ASSERT_NE(texture, nullptr);
    TextureHandle late = cache->GetTexture("Data\\Textures\\Late.png");
    EXPECT_EQ(late.Get(), nullptr);

    WritePicture(temp / "Data/textures/arrow.png", 2, 2, 0xFF0000FF);
    WritePicture(temp / "Data/textures/Late.png", 1, 1, 0xFF00FF00);
    cache->ReloadTextures();
    EXPECT_EQ(handle.Get(), texture) << "the same texture";
    EXPECT_EQ(Pixels(texture), std::vector<uint32_t>(4, 0xFF0000FF));
    ASSERT_NE(late.Get(), nullptr) << "a file that appeared since is loaded";
    EXPECT_EQ(Pixels(late.Get()), std::vector<uint32_t>(1, 0xFF00FF00));
    EXPECT_EQ(Textures(), 2) << "the fresh copies are freed";

    // A file that changed its size fills what both sizes share and nothing beyond.
    WritePicture(temp / "Data/textures/arrow.png", 3, 1, 0xFFFFFFFF);
    cache->ReloadTextures();
    EXPECT_EQ(Pixels(texture), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF}));
    EXPECT_EQ(Textures(), 2);

    // A purge leaves live handles safe, answering null.
    cache->Purge();
    EXPECT_EQ(Textures(), 0);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Get(), nullptr);
    TextureHandle fresh = cache->GetTexture(kArrow);
    EXPECT_NE(fresh.Get(), nullptr);
    handle.Release();
    EXPECT_EQ(Textures(), 1) << "the old handle's release touches the new entry not";
}

TEST_F(TextureCacheTest, NothingIsLoggedWithLoadLoggingOff) {
    { TextureHandle handle = cache->GetTexture(kArrow); }
    EXPECT_EQ(Textures(), 0);
    EXPECT_FALSE(Logged("Loading "));
    EXPECT_FALSE(Logged("Free "));
}

}  // namespace
}  // namespace OstrinEngine

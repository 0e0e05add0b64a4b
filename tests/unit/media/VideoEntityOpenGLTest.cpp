// The video entity drawing for real (OpenGL offscreen): frames reach the texture at their times
// (colours read back), low frame rates, pause and resume, seeking, the end with and without a
// post duration and loop, the sound and voice children kept in step, soft edges and masks, alpha
// videos decoded by the Theora kit, and files that give no clip.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "GlTestFixture.h"
#include "TestVideoWriter.h"
#include "media/AudioManager.h"
#include "media/SoundEntity.h"
#include "media/VideoEntity.h"
#include "media/VoiceEntity.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAudioLibrary.h"
#include "platform/fake/FakeVideoKit.h"
#include "platform/theora/PictureConversion.h"
#include "platform/theora/TheoraVideoKit.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

using platform::FakeAudioLibrary;
using platform::FakeVideo;
using platform::FakeVideoKit;

// The colour channels of two ARGB pixels within a tolerance (the read-back alpha of a blended
// pixel depends on the blend, not on the picture).
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// The fake kit's frame n: blue n, green 0x40, red 0x80, opaque.
uint32_t FakeFrameColour(int n) { return 0xFF804000u | static_cast<uint32_t>(n); }

ostTexture g_maskTexture;
ostTexture FindMask(const std::string& name) { return name == "mask" ? g_maskTexture : ostTexture(); }

// The real graphics device on a 320 x 240 logical screen; the recording audio library; the fake
// video kit, or the real one.
class VideoEntityTest : public testing::GlFixture {
protected:
    void InstallServices() override {
        std::unique_ptr<platform::Services> services = platform::CreateRealServices();
        audio = new FakeAudioLibrary();
        services->audio.reset(audio);
        if (UseFakeKit()) {
            kit = new FakeVideoKit();
            services->video.reset(kit);
        } else {
            services->video = std::make_unique<platform::TheoraVideoKit>(testing::kGenerousWait);
        }
        platform::Install(std::move(services));
    }
    void SetUp() override {
        GlFixture::SetUp();
        audioManager = std::make_unique<CAudioManager>();
        ASSERT_TRUE(audioManager->Init());
        entities = std::make_unique<CEntityManager>(core);
        CVideoEntity::SetTextureFinder(&FindMask);
    }
    void TearDown() override {
        CVideoEntity::SetTextureFinder(nullptr);
        entities.reset();
        audioManager.reset();
        if (g_maskTexture) core->Texture_Free(g_maskTexture);
        g_maskTexture = {};
        GlFixture::TearDown();
    }
    virtual bool UseFakeKit() const { return true; }

    std::unique_ptr<CVideoEntity> Make(const std::string& file, const std::string& sound = "",
                                       const std::string& voice = "", bool alpha = false) {
        auto video = std::make_unique<CVideoEntity>(file, sound, voice, alpha);
        video->SetXY(160, 120);
        return video;
    }
    // One frame drawn over `clear`; the pixels read back.
    void Draw(CVideoEntity& video, uint32_t clear = kBlack) {
        BeginCleared(clear);
        video.Render();
        EndAndReadBack();
    }
    // Updates the way the entity manager would; the core reports no frame rate here (below 24),
    // so the clip moves every second update with both steps.
    void Step(CVideoEntity& video, float seconds) {
        video.Update(seconds * 0.5f);
        video.Update(seconds * 0.5f);
    }
    std::string LogText() const { return testing::ReadFile(temp / "Log.txt"); }

    FakeAudioLibrary* audio = nullptr;
    FakeVideoKit* kit = nullptr;
    std::unique_ptr<CAudioManager> audioManager;
    std::unique_ptr<CEntityManager> entities;
};

TEST_F(VideoEntityTest, FramesReachTheScreenAtTheirTimes) {
    kit->AddVideo("clip.ogv", FakeVideo{});  // 64 x 64, 10 frames a second, 6 frames
    auto video = Make("clip.ogv");
    ASSERT_TRUE(video->HasClip());
    EXPECT_EQ(video->GetWidth(), 64);
    EXPECT_EQ(video->GetHight(), 64);
    EXPECT_NEAR(video->GetDuration(), 0.6f, 1e-5);
    EXPECT_TRUE(video->IsVideoPaused());
    EXPECT_FALSE(video->IsPlaying());

    // Never played: nothing drawn, and updates do nothing.
    Step(*video, 0.2f);
    Draw(*video);
    EXPECT_EQ(Pixel(160, 120), 0xFF000000u);
    EXPECT_FLOAT_EQ(video->GetTimePosition(), 0.0f);

    video->PlayVideo();
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(0)));
    // Centred on the entity: 64 pixels from x 128 and y 88.
    EXPECT_TRUE(Near(Pixel(128, 88), FakeFrameColour(0)));
    EXPECT_EQ(Pixel(127, 120), 0xFF000000u);
    EXPECT_EQ(Pixel(192, 120), 0xFF000000u);

    // Below 24 frames a second the first update only carries its step.
    video->Update(0.05f);
    EXPECT_FLOAT_EQ(video->GetTimePosition(), 0.0f);
    video->Update(0.05f);
    EXPECT_NEAR(video->GetTimePosition(), 0.1f, 1e-5);
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(1)));

    Step(*video, 0.2f);  // frame 2 is passed over: the latest due frame shows
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(3)));

    // Paused, time holds; played again, it goes on from there.
    video->PauseVideo();
    EXPECT_TRUE(video->IsVideoPaused());
    Step(*video, 0.2f);
    EXPECT_NEAR(video->GetTimePosition(), 0.3f, 1e-5);
    video->PlayVideo();
    Step(*video, 0.1f);
    EXPECT_NEAR(video->GetTimePosition(), 0.4f, 1e-5);
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(4)));

    video->Seek(0.5f);
    Step(*video, 0.0f);
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(5)));

    // The end: with hide on stop (the default) it hides and lets everything go.
    Step(*video, 0.1f);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(video->IsHidden());
    EXPECT_FALSE(video->HasClip());
    EXPECT_TRUE(video->IsDone());
    EXPECT_FLOAT_EQ(video->GetDuration(), 0.0f);
    EXPECT_EQ(kit->LiveClipCount(), 0);
    Draw(*video);
    EXPECT_EQ(Pixel(160, 120), 0xFF000000u);
}

TEST_F(VideoEntityTest, ThePostDurationDelaysTheFinishAndAPauseHoldsIt) {
    kit->AddVideo("clip.ogv", FakeVideo{});
    auto waiting = Make("clip.ogv");
    auto held = Make("clip.ogv");
    for (CVideoEntity* video : {waiting.get(), held.get()}) {
        video->SetPostDuration(2.0f);
        video->PlayVideo();
        Step(*video, 0.6f);
        EXPECT_FALSE(video->IsPlaying());
        EXPECT_TRUE(video->HasClip());
    }
    held->PauseVideo();
    for (int i = 0; i < 7; ++i) {
        waiting->Update(0.25f);
        held->Update(0.25f);
    }
    EXPECT_TRUE(waiting->HasClip());
    EXPECT_FALSE(waiting->IsHidden());
    waiting->Update(0.25f);
    EXPECT_FALSE(waiting->HasClip());
    EXPECT_TRUE(waiting->IsHidden());
    for (int i = 0; i < 30; ++i) held->Update(0.1f);
    EXPECT_TRUE(held->HasClip());

    // Without hide on stop the picture stays, on its last frame.
    auto kept = Make("clip.ogv");
    kept->SetHideOnStop(false);
    kept->PlayVideo();
    Step(*kept, 0.6f);
    EXPECT_TRUE(kept->HasClip());
    EXPECT_FALSE(kept->IsHidden());
    Draw(*kept);
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(5)));
}

TEST_F(VideoEntityTest, SoundAndVoiceChildrenFollowThePicture) {
    kit->AddVideo("clip.ogv", FakeVideo{});
    audio->AddFile("intro.wav", 5.0);
    audio->AddFile("intro-voice.wav", 5.0);
    auto video = Make("clip.ogv", "intro.wav", "intro-voice.wav");
    CSoundEntity* sound = video->GetSoundChild();
    CVoiceEntity* voice = video->GetVoiceChild();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(sound->GetTrack(), nullptr);
    ASSERT_NE(voice->GetTrack(), nullptr);
    EXPECT_EQ(sound->GetParent(), video.get());
    EXPECT_EQ(voice->GetParent(), video.get());
    EXPECT_FALSE(sound->IsPlaying());

    video->PlayVideo();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(voice->IsPlaying());
    Step(*video, 0.2f);
    audio->Advance(1.0);  // the sound has run ahead of the picture

    // The entity's pause holds the picture and the sound; Go brings the sound to the picture.
    video->Stop();
    EXPECT_TRUE(video->IsPaused());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(voice->IsPlaying());
    video->Go();
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_NEAR(sound->GetPosition(), 0.2f, 1e-3);
    EXPECT_NEAR(voice->GetPosition(), 0.2f, 1e-3);

    video->PauseVideo();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->IsStopped());
    video->PlayVideo();
    EXPECT_TRUE(sound->IsPlaying());

    // With loop on, the end restarts the picture and the children from the start.
    video->SetLoop(true);
    EXPECT_TRUE(sound->IsCyclic());
    audio->Advance(1.0);
    Step(*video, 0.4f);
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_TRUE(video->HasClip());
    EXPECT_NEAR(video->GetTimePosition(), 0.0f, 1e-5);
    EXPECT_NEAR(sound->GetPosition(), 0.0f, 1e-3);
    EXPECT_TRUE(sound->IsPlaying());

    // The end without loop stops the children and, hiding, deletes them: their auto-released
    // tracks go with them.
    video->SetLoop(false);
    Step(*video, 0.6f);
    EXPECT_FALSE(video->HasClip());
    EXPECT_EQ(video->GetSoundChild(), nullptr);
    EXPECT_EQ(video->GetVoiceChild(), nullptr);
    EXPECT_FALSE(audioManager->HasSound("intro.wav"));
    EXPECT_FALSE(audioManager->HasVoice("intro-voice.wav"));
    video->DestroyAll();  // twice frees nothing twice
    video.reset();
}

TEST_F(VideoEntityTest, SoftEdgesFollowTheirTableAndStayBounded) {
    kit->AddVideo("clip.ogv", FakeVideo{});
    auto video = Make("clip.ogv");
    video->SetSoftEdges(true);
    const std::vector<uint8_t>& mask = video->GetMask();
    ASSERT_EQ(mask.size(), 64u * 64u);
    const auto at = [&mask](int x, int y) { return static_cast<int>(mask[static_cast<size_t>(y) * 64 + x]); };
    const struct {
        int x, y, expected;
    } cases[] = {
        {0, 32, 0},     {10, 32, 127}, {20, 32, 255}, {32, 32, 255}, {63, 32, 12},  {32, 0, 0},
        {32, 10, 127},  {32, 63, 12},  {10, 10, 63},  {0, 0, 0},     {20, 20, 255}, {54, 10, 63},
        {60, 60, 10},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << ", " << c.y;

    // Sizes below 1 count as 1: only the first row and column fade.
    video->SetSoftSizeXY(0, -3);
    EXPECT_EQ(at(0, 32), 0);
    EXPECT_EQ(at(1, 32), 255);
    EXPECT_EQ(at(32, 0), 0);
    EXPECT_EQ(at(63, 32), 255);
    // Ramps far wider than the picture neither overflow nor leave the byte range.
    video->SetSoftSizeXY(INT_MAX, INT_MAX);
    EXPECT_TRUE(video->IsMaskOn());
    EXPECT_EQ(at(32, 32), 0);
    video->SetSoftSizeXY(100000, 3);
    EXPECT_EQ(at(32, 1), 0);
    EXPECT_EQ(at(63, 32), 0);

    // Drawn: the mask is the picture's alpha over the ground.
    video->SetSoftSizeXY(20, 20);
    video->PlayVideo();
    Draw(*video);
    EXPECT_EQ(Pixel(128, 120), 0xFF000000u);  // column 0
    EXPECT_TRUE(Near(Pixel(138, 120), 0xFF402000u, 2));  // column 10: half of 0x80 and 0x40
    EXPECT_TRUE(Near(Pixel(160, 120), FakeFrameColour(0)));

    video->SetSoftEdges(false);
    Step(*video, 0.1f);
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(128, 120), FakeFrameColour(1)));
}

TEST_F(VideoEntityTest, AMaskTextureCutsThePictureAndASmallOneIsNotReadPastItsEnd) {
    kit->AddVideo("clip.ogv", FakeVideo{});
    auto video = Make("clip.ogv");
    video->SetMask("no such texture");
    EXPECT_FALSE(video->IsMaskOn());

    // A 4 x 2 mask: transparent texels on its top row, opaque below; the rest of the picture
    // is beyond it and stays opaque.
    g_maskTexture = core->Texture_Create(4, 2);
    ASSERT_TRUE(g_maskTexture);
    uint32_t* texels = core->Texture_Lock(g_maskTexture, false);
    ASSERT_NE(texels, nullptr);
    const int pitch = core->Texture_GetWidth(g_maskTexture);
    for (int x = 0; x < 4; ++x) {
        texels[x] = 0x00FFFFFFu;
        texels[pitch + x] = 0x80FFFFFFu;
    }
    core->Texture_Unlock(g_maskTexture);
    video->SetMask("mask");
    ASSERT_TRUE(video->IsMaskOn());
    const std::vector<uint8_t>& mask = video->GetMask();
    ASSERT_EQ(mask.size(), 64u * 64u);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[3], 0);
    EXPECT_EQ(mask[4], 255);
    EXPECT_EQ(mask[64], 0x80);
    EXPECT_EQ(mask[2 * 64], 255);

    video->PlayVideo();
    Draw(*video);
    EXPECT_EQ(Pixel(128, 88), 0xFF000000u);
    EXPECT_TRUE(Near(Pixel(129, 89), 0xFF402000u, 2));
    EXPECT_TRUE(Near(Pixel(132, 88), FakeFrameColour(0)));

    // A name not found later leaves the mask as it was.
    video->SetMask("no such texture");
    EXPECT_EQ(video->GetMask()[0], 0);
}

TEST_F(VideoEntityTest, FilesThatGiveNoClipMakeAnEntityThatAnswersItsDefaults) {
    kit->AddUndecodableFile("damaged.ogv");
    audio->AddFile("intro.wav", 5.0);
    // A name that finds no file, and a file that is no video: each says which it is.
    const struct {
        const char* file;
        std::string warning;
    } cases[] = {{"missing.ogv", "Wrong video file name is specified: \"missing.ogv\""},
                 {"damaged.ogv", "The video \"damaged.ogv\" cannot be decoded (damaged, or not a video)"}};
    for (const auto& [file, warning] : cases) {
        SCOPED_TRACE(file);
        auto video = Make(file, "intro.wav");
        EXPECT_FALSE(video->HasClip());
        video->PlayVideo();
        video->Update(0.1f);
        video->Update(0.1f);
        video->SetSoftEdges(true);
        video->SetSoftSizeXY(4, 4);
        video->SetMask("mask");
        video->Seek(1.0f);
        video->SetOnFirstFrame();
        video->SetOnLastFrame();
        video->StopVideo();
        video->RestartVideo();
        video->Stop();
        video->Go();
        EXPECT_FLOAT_EQ(video->UpdateToNextFrame(), 0.0f);
        EXPECT_TRUE(video->IsDone());
        EXPECT_FLOAT_EQ(video->GetDuration(), 0.0f);
        EXPECT_FLOAT_EQ(video->GetTimePosition(), 0.0f);
        EXPECT_EQ(video->GetWidth(), 0);
        EXPECT_EQ(video->GetHight(), 0);
        EXPECT_FALSE(video->IsPlaying());
        EXPECT_TRUE(video->IsVideoPaused());
        EXPECT_TRUE(video->GetMask().empty());
        // The sound child is still made; nothing plays it.
        ASSERT_NE(video->GetSoundChild(), nullptr);
        EXPECT_FALSE(video->GetSoundChild()->IsPlaying());
        Draw(*video);
        EXPECT_EQ(Pixel(160, 120), 0xFF000000u);
        EXPECT_NE(LogText().find(warning), std::string::npos) << LogText();
    }
    EXPECT_EQ(kit->LiveClipCount(), 0);
}

// The Theora kit on videos the generator writes.
class TheoraVideoEntityTest : public VideoEntityTest {
protected:
    bool UseFakeKit() const override { return false; }
    std::string Write(bool alpha, int frames) {
        const std::string path = temp / (alpha ? "alpha.ogv" : "opaque.ogv");
        std::string error;
        EXPECT_TRUE(videogen::WriteTestVideo(videogen::StandardTestVideo(alpha, frames), path, &error)) << error;
        return path;
    }
    // The picture is 128 x 128 at (96, 56): the top square's middle, the bottom square's and
    // the grey ground beside them.
    static constexpr int kTopY = 64, kBottomY = 176, kMiddleX = 160, kGroundX = 112;
    static uint32_t Argb(videogen::Colour colour) {
        return 0xFF000000u | (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
    }
    static constexpr int kCoding = 10;  // lossy coding moves flat colours by a few levels
};

TEST_F(TheoraVideoEntityTest, DecodedFramesShowTheirColoursFromFirstToLast) {
    const auto& palette = videogen::TestPalette();
    const std::string path = Write(false, 6);
    auto video = Make(path);
    ASSERT_TRUE(video->HasClip());
    EXPECT_EQ(video->GetWidth(), 128);
    EXPECT_NEAR(video->GetDuration(), 0.6f, 1e-4);

    video->PlayVideo();
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(kMiddleX, kTopY), Argb(palette[0]), kCoding));
    EXPECT_TRUE(Near(Pixel(kMiddleX, kBottomY), Argb(palette[1 % palette.size()]), kCoding));
    EXPECT_TRUE(Near(Pixel(kGroundX, kTopY), 0xFF808080u, kCoding));

    video->PauseVideo();
    EXPECT_NEAR(video->UpdateToNextFrame(), 0.1f, 1e-4);
    video->SetOnFirstFrame();
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(kMiddleX, kTopY), Argb(palette[1 % palette.size()]), kCoding));

    video->SetOnLastFrame();
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(kMiddleX, kTopY), Argb(palette[5 % palette.size()]), kCoding));

    // Stopped: rewound to the first frame, paused and hidden.
    video->StopVideo();
    EXPECT_TRUE(video->IsVideoPaused());
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(video->IsHidden());
    EXPECT_LT(video->GetTimePosition(), 0.11f);
    video->Show();
    Draw(*video);
    EXPECT_TRUE(Near(Pixel(kMiddleX, kTopY), Argb(palette[0]), kCoding));
}

TEST_F(TheoraVideoEntityTest, AnAlphaVideoBringsItsOwnAlphaToTheScreen) {
    const auto& palette = videogen::TestPalette();
    auto video = Make(Write(true, 4), "", "", true);
    ASSERT_TRUE(video->HasClip());
    EXPECT_EQ(video->GetWidth(), 128);  // one half of the decoded picture
    video->PlayVideo();
    Draw(*video, kWhite);
    // The top square is opaque; the bottom one of frame 0 is transparent (luma 8): the white
    // ground shows through.
    EXPECT_TRUE(Near(Pixel(kMiddleX, kTopY), Argb(palette[0]), kCoding));
    EXPECT_TRUE(Near(Pixel(kMiddleX, kBottomY), 0xFFFFFFFFu, kCoding));
    // Frame 1's bottom square is half transparent (luma 126) over white.
    video->PauseVideo();
    video->UpdateToNextFrame();
    video->SetOnFirstFrame();
    Draw(*video, kWhite);
    const int alpha = platform::AlphaFromLuma(126);
    const videogen::Colour c = palette[2 % palette.size()];
    const auto over = [alpha](int channel) { return static_cast<uint32_t>((channel * alpha + 255 * (255 - alpha)) / 255); };
    const uint32_t expected = 0xFF000000u | over(c.red) << 16 | over(c.green) << 8 | over(c.blue);
    EXPECT_TRUE(Near(Pixel(kMiddleX, kBottomY), expected, kCoding + 4));
}

TEST_F(TheoraVideoEntityTest, ADamagedFileGivesNoClip) {
    const std::string path = temp / "damaged.ogv";
    const char damaged[] = "OggS\0\0\0 not a video at all";
    testing::WriteFile(path, std::string(damaged, sizeof damaged - 1));
    auto video = Make(path);
    EXPECT_FALSE(video->HasClip());
    EXPECT_TRUE(video->IsDone());
    video->PlayVideo();
    video->SetOnLastFrame();
    EXPECT_FLOAT_EQ(video->GetDuration(), 0.0f);
}

}  // namespace
}  // namespace OstrinEngine

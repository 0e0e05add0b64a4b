// "Sound", "Music" and "Stream" resources of resource scripts, made for real by the audio
// manager's loader once its device is open, mixed through the loopback device.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AudioTestSupport.h"
#include "CoreTestFixture.h"
#include "core/res/ResourceManager.h"
#include "media/AudioManager.h"
#include "platform/openal/AlAudioLibrary.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Checks that Sound, Music and Stream declarations in a resource script become real audio handles
// only once a CAudioManager has opened its device, using the OpenAL library in loopback so that
// mixed output can be measured. SetUp puts the loopback library into the platform services, writes
// the files into a temporary folder made current, and loads a script naming them. LevelOf plays a
// channel, renders a tenth of a second of stereo output, stops the channel and returns an RMS
// level. Purging the resources frees their handles, and destroying the manager removes the loader.
class AudioResourceLoaderTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        auto library = std::make_unique<AlAudioLibrary>(AlAudioLibrary::Output::Loopback);
        // The raw pointer is taken before ownership moves into the services, so the test can still
        // call the library.
        audio = library.get();
        Get().audio = std::move(library);
        std::filesystem::create_directories(temp / "Data/Sounds");
        WriteSound(temp / "Data/Sounds/Click.wav", kWav, {0.8, 0.8, 1.0});
        WriteSound(temp / "Data/Sounds/Voice.ogg", kOgg, {0.8, 0.8, 1.0});
        testing::WriteFile(temp / "Data/Sounds/Tune.mod", MakeModule(2));
        resources = std::make_unique<ostResourceManager>();
        const std::string script =
            "Sound Click { filename = \"data\\sounds\\click.wav\" }\n"
            "Music Tune { filename = \"Data\\Sounds\\Tune.mod\" }\n"
            "Stream Voice { filename = \"Data\\Sounds\\Voice.ogg\" }\n";
        ASSERT_TRUE(resources->LoadScript(script.c_str(), static_cast<uint32_t>(script.size())));
    }
    void TearDown() override {
        resources.reset();
        manager.reset();
        cwd.reset();
        CoreFixture::TearDown();
    }
    double LevelOf(AudioHandle channel) {
        EXPECT_TRUE(audio->ChannelPlay(channel, true));
        // Two floats per frame, for kRate / 10 frames.
        std::vector<float> mixed(size_t(kRate / 10) * 2);
        EXPECT_TRUE(audio->RenderLoopback(mixed.data(), kRate / 10));
        audio->ChannelStop(channel);
        return Rms(mixed, 0, kRate / 50);
    }

    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    AlAudioLibrary* audio = nullptr;
    std::unique_ptr<ostResourceManager> resources;
    std::unique_ptr<CAudioManager> manager;
};

TEST_F(AudioResourceLoaderTest, DeclaredSoundsMusicAndStreamsPlayOnceTheDeviceIsOpen) {
    // Before Init, GetEffect returns 0 for a declared sound.
    EXPECT_EQ(resources->GetEffect("Click"), 0u) << "no device, no loader";
    manager = std::make_unique<CAudioManager>();
    ASSERT_TRUE(manager->Init());
    const auto click = static_cast<AudioHandle>(resources->GetEffect("Click"));
    const auto tune = static_cast<AudioHandle>(resources->GetMusic("Tune"));
    const auto voice = static_cast<AudioHandle>(resources->GetStream("Voice"));
    ASSERT_NE(click, 0u);
    ASSERT_NE(tune, 0u);
    ASSERT_NE(voice, 0u);
    // The written module has two orders, and the loaded music reports both.
    EXPECT_EQ(audio->ModuleOrderCount(tune), 2);
    EXPECT_NEAR(LevelOf(audio->SampleGetChannel(click, false)), 0.8 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(LevelOf(voice), 0.8 / std::sqrt(2.0), 0.04);
    EXPECT_GT(LevelOf(tune), 0.01);
    // A file name that was never declared gives 0.
    EXPECT_EQ(resources->GetEffect("Data\\Sounds\\Missing.wav"), 0u);

    resources->Purge();
    // SampleFree fails because the purge had already freed the handle.
    EXPECT_FALSE(audio->SampleFree(click)) << "freed with its resource";
    EXPECT_FALSE(audio->StreamFree(voice));

    // The manager closing the device takes the loader with it; later resources stay unmade.
    manager.reset();
    EXPECT_EQ(ostResourceManager::GetAudioLoader(), nullptr);
    EXPECT_EQ(resources->GetEffect("Click"), 0u);
}

}  // namespace
}  // namespace OstrinEngine

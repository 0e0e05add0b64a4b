// The core's own sound slots: exactly what they ask of the recording audio library, and, through
// OpenAL Soft's loopback device, what is heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "CoreTestFixture.h"
#include "platform/openal/AlAudioLibrary.h"

namespace OstrinEngine {
namespace {

using platform::ChannelAttribute;
using platform::ChannelGroup;
using platform::ChannelState;
using platform::FakeAudioLibrary;

// Extends testing::CoreFixture with helpers that every sound test uses: switching the sound state
// before start, reaching the fake audio library in fakes.audio, looking up the library's objects
// by the handles the core returns, and placing sound files in the game folder that the fake can
// decode.
class CoreSoundTest : public testing::CoreFixture {
protected:
    // OST_USESOUND is set before Start so that the state alone decides whether the output is
    // opened as the window comes up; the two Start arguments are passed unchanged to every test.
    bool StartWithSound(bool on) {
        core->System_SetStateBool(OST_USESOUND, on);
        return Start(true, false);
    }
    FakeAudioLibrary& Audio() { return *fakes.audio; }
    // A missing handle fails the current test through EXPECT_NE but still returns an object, so
    // the assertions after it compare against a default-constructed Object and never dereference
    // null.
    const FakeAudioLibrary::Object& Object(uint32_t handle) {
        const FakeAudioLibrary::Object* object = Audio().Find(handle);
        EXPECT_NE(object, nullptr) << handle;
        // The function-local static lives for the whole run, so the returned reference stays valid
        // after this call returns.
        static const FakeAudioLibrary::Object none;
        return object ? *object : none;
    }
    // A file in the game folder that the fake library knows by its bytes.
    void AddSoundFile(const std::string& name, double seconds, int rate = 22050) {
        // The name, folder included, is part of the bytes, so "Data/boom.wav" and "boom.wav"
        // register as two different sounds with the fake library.
        const std::string bytes = "sound bytes of " + name;
        const std::filesystem::path path = temp / name;
        // Nested names such as "Data/boom.wav" need their folder created before the file can be
        // written.
        std::filesystem::create_directories(path.parent_path());
        testing::WriteFile(path, bytes);
        // Registers the same bytes with the fake as a stereo sound of the given length and rate,
        // so a core load of the file can be answered with these properties.
        Audio().AddMemoryFile(bytes, seconds, rate, 2);
    }
};

// With sound off, every slot answers its default (0 for handles, -1 for queries, false for states)
// and none of them reaches the fake library, not even at shutdown.
TEST_F(CoreSoundTest, OffTheSlotsAnswerTheirDefaultsAndNeverReachTheLibrary) {
    AddSoundFile("boom.wav", 1.0);
    ASSERT_TRUE(StartWithSound(false));
    // Both outputs are preset to 7 so the test can show that a failed Music_GetPos leaves them
    // untouched.
    int order = 7, row = 7;
    EXPECT_EQ(core->Effect_Load("boom.wav"), 0u);
    EXPECT_EQ(core->Music_Load("boom.wav"), 0u);
    EXPECT_EQ(core->Stream_Load("boom.wav"), 0u);
    EXPECT_EQ(core->Effect_Play(1), 0u);
    EXPECT_EQ(core->Effect_PlayEx(1, 50, 10, 1.5f, true), 0u);
    EXPECT_EQ(core->Music_Play(1, true), 0u);
    EXPECT_EQ(core->Stream_Play(1, true), 0u);
    EXPECT_EQ(core->Music_GetAmplification(1), -1);
    EXPECT_EQ(core->Music_GetLength(1), -1);
    EXPECT_EQ(core->Music_GetInstrVolume(1, 0), -1);
    EXPECT_EQ(core->Music_GetChannelVolume(1, 0), -1);
    EXPECT_FALSE(core->Music_GetPos(1, &order, &row));
    EXPECT_EQ(order, 7);
    EXPECT_FLOAT_EQ(core->Channel_GetLength(1), -1.0f);
    EXPECT_FLOAT_EQ(core->Channel_GetPos(1), -1.0f);
    EXPECT_FALSE(core->Channel_IsPlaying(1));
    EXPECT_FALSE(core->Channel_IsSliding(1));
    core->Channel_SetVolume(1, 50);
    core->Channel_SlideTo(1, 1.0f, 0);
    core->Channel_PauseAll();
    core->Channel_StopAll();
    core->System_SetStateInt(OST_FXVOLUME, 20);
    core->System_Shutdown();
    // The message after << is built only when the expectation fails, which is only when calls is
    // non-empty, so front() is valid there and names the first operation the core reached.
    EXPECT_TRUE(Audio().calls.empty()) << Audio().calls.front().operation;
    EXPECT_FALSE(Logged("Sound Device"));
}

// States set before the window exists are kept and applied when Start opens the output: Init gets
// 22050, and each volume maps from 0..100 to 0..1, so 40 gives 0.4, 60 gives 0.6 and 130 is
// clamped to 1.0.
TEST_F(CoreSoundTest, StartOpensTheOutputWithTheStatesAndTheStateSwitchesItWhileTheWindowLives) {
    core->System_SetStateInt(OST_SAMPLERATE, 22050);
    core->System_SetStateInt(OST_FXVOLUME, 40);
    core->System_SetStateInt(OST_MUSVOLUME, 60);
    core->System_SetStateInt(OST_STREAMVOLUME, 130);
    EXPECT_TRUE(Audio().calls.empty()) << "nothing before the window";
    ASSERT_TRUE(StartWithSound(true));
    ASSERT_TRUE(Audio().IsOpen());
    // The first call the core makes is Init, and its value field carries the sample rate from the
    // state.
    EXPECT_EQ(Audio().calls.front().operation, "Init");
    EXPECT_EQ(Audio().calls.front().value, 22050);
    EXPECT_TRUE(Logged("Sound Device: Fake audio output"));
    EXPECT_TRUE(Logged("Sample rate: 22050"));
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(ChannelGroup::Samples), 0.4f);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(ChannelGroup::Modules), 0.6f);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(ChannelGroup::Streams), 1.0f) << "clamped";

    // While the output is open, a volume change reaches its channel group right away, without
    // reopening.
    core->System_SetStateInt(OST_FXVOLUME, 10);
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(ChannelGroup::Samples), 0.1f) << "applied at once";
    // The sample rate is the output's while it is open: a new one is not even stored.
    core->System_SetStateInt(OST_SAMPLERATE, 48000);
    EXPECT_EQ(core->System_GetStateInt(OST_SAMPLERATE), 22050);

    // Switching the state off stops and then frees the output once; after that, a load from memory
    // answers 0.
    core->System_SetStateBool(OST_USESOUND, false);
    EXPECT_FALSE(Audio().IsOpen());
    EXPECT_EQ(Audio().CallCount("Stop"), 1);
    EXPECT_EQ(Audio().CallCount("Free"), 1);
    EXPECT_EQ(core->Effect_Load("x", 1), 0u);
    core->System_SetStateInt(OST_SAMPLERATE, 48000);  // closed: stored again
    // Reopening uses the rate stored while closed, so the second Init gets 48000, and the kept
    // effects volume of 10 is applied again as 0.1.
    core->System_SetStateBool(OST_USESOUND, true);
    EXPECT_TRUE(Audio().IsOpen());
    std::vector<int> rates;
    for (const auto& call : Audio().calls)
        if (call.operation == "Init") rates.push_back(static_cast<int>(call.value));
    EXPECT_EQ(rates, (std::vector<int>{22050, 48000}));
    EXPECT_FLOAT_EQ(Audio().GetGroupVolume(ChannelGroup::Samples), 0.1f);
    // Setting the state to true while the output is already open does not call Init again.
    core->System_SetStateBool(OST_USESOUND, true);
    EXPECT_EQ(Audio().CallCount("Init"), 2) << "on twice opens once";

    // Shutdown frees the reopened output, which brings the Free count to two.
    core->System_Shutdown();
    EXPECT_FALSE(Audio().IsOpen());
    EXPECT_EQ(Audio().CallCount("Free"), 2);
}

// The sound card opens, cannot be opened, or is already held by the audio manager: what the core
// logs, which outputs it asks for, what each load answers and what it closes.
TEST_F(CoreSoundTest, WithoutASoundCardTheCoreIsSilentOnTheOutputIntoNothing) {
    AddSoundFile("boom.wav", 1.0);
    AddSoundFile("tune.mod", 3.0);
    ASSERT_TRUE(StartWithSound(false));
    // Each row gives whether Init fails and whether the manager already holds the output, then the
    // expected log line, the devices passed to Init in order, whether effects and streams go
    // silent, and whether music still loads.
    struct Case {
        const char* what;
        bool cardFails, managerHolds;
        const char* logged;
        std::vector<int> devices;  // asked for, in order
        bool silent;               // effects and streams answer 1 without loading
        bool musicLoads;
    };
    // With a working card Init is asked once, for device -1. When the card fails or the output is
    // held, the first Init fails and the core tries again with device 0, giving the list {-1, 0}
    // and the no-sound log line.
    for (const Case& c : {Case{"a sound card", false, false, "Sound Device: Fake audio output", {-1}, false, true},
                          Case{"no sound card", true, false, "BASS Init failed, using no sound", {-1, 0}, true, true},
                          Case{"the output held by the audio manager", false, true, "BASS Init failed, using no sound",
                               {-1, 0}, true, false}}) {
        SCOPED_TRACE(c.what);
        Audio().initFails = c.cardFails;
        if (c.managerHolds) {
            // The test opens the output itself before the core, standing in for the audio manager
            // that already holds it.
            ASSERT_TRUE(Audio().Init(platform::kDefaultAudioDevice, 44100, 0, nullptr));
        }
        // The call list and the log counts are reset or snapshotted here, so only what this one
        // state switch causes is counted.
        Audio().calls.clear();
        const size_t lines = LogCount(c.logged), musicErrors = LogCount("Can't load music");
        core->System_SetStateBool(OST_USESOUND, true);
        EXPECT_EQ(LogCount(c.logged), lines + 1);
        std::vector<int> devices;
        for (const auto& call : Audio().calls)
            if (call.operation == "Init") devices.push_back(call.attribute);
        EXPECT_EQ(devices, c.devices);

        const ostEffect effect = core->Effect_Load("boom.wav");
        const ostStream stream = core->Stream_Load("boom.wav");
        // In silent mode, effect and stream loads answer the placeholder handle 1 without calling
        // SampleLoad or StreamCreate, and playing that handle answers 0.
        if (c.silent) {
            EXPECT_EQ(effect, 1u);
            EXPECT_EQ(stream, 1u);
            EXPECT_EQ(Audio().CallCount("SampleLoad") + Audio().CallCount("StreamCreate"), 0);
            EXPECT_EQ(core->Effect_Play(effect), 0u);
        } else {
            EXPECT_NE(Audio().Find(effect), nullptr);
            EXPECT_NE(Audio().Find(stream), nullptr);
        }
        const ostMusic music = core->Music_Load("tune.mod");
        // Music still loads and plays when the card fails, but not when the output is held; in
        // that case the core logs "Can't load music" and calls no ModuleLoad.
        if (c.musicLoads) {
            ASSERT_NE(music, 0u);
            EXPECT_EQ(core->Music_Play(music, false, 100), music);
            EXPECT_TRUE(core->Channel_IsPlaying(music));
        } else {
            EXPECT_EQ(music, 0u);
            EXPECT_EQ(LogCount("Can't load music"), musicErrors + 1);
            EXPECT_EQ(Audio().CallCount("ModuleLoad"), 0) << "nothing of the core's in the manager's output";
        }

        // Switching off closes only an output the core opened itself. The manager's output is
        // freed by the test so the next row starts closed.
        core->System_SetStateBool(OST_USESOUND, false);
        EXPECT_EQ(Audio().IsOpen(), c.managerHolds) << "the core closes its own output only";
        if (c.managerHolds) Audio().Free();
    }
}

// The audio manager opens the one output before the window exists; the core's own sound then
// finds it taken, stays silent, and neither its stop nor its slots touch what it does not own.
TEST_F(CoreSoundTest, TheCoreNeverClosesOrPausesTheOutputTheAudioManagerOpened) {
    // The manager's output is open before Start, so the core's own Init fails and it falls back to
    // no sound.
    ASSERT_TRUE(Audio().Init(platform::kDefaultAudioDevice, 44100, 0, nullptr));
    ASSERT_TRUE(StartWithSound(true));
    EXPECT_TRUE(Logged("BASS Init failed, using no sound"));
    core->Channel_PauseAll();
    core->Channel_StopAll();
    core->Channel_ResumeAll();
    core->System_SetStateBool(OST_USESOUND, false);
    EXPECT_TRUE(Audio().IsOpen()) << "the state switched off";
    core->System_SetStateBool(OST_USESOUND, true);
    core->System_Shutdown();
    EXPECT_TRUE(Audio().IsOpen()) << "the shutdown";
    // Pause, stop, resume, both state switches and shutdown together produce none of these four
    // library operations on the output the core does not own.
    for (const char* operation : {"Stop", "Free", "Pause", "Start"})
        EXPECT_EQ(Audio().CallCount(operation), 0) << operation;
}

// Effects load with four playbacks and override-quietest, and each play maps volume and pan to
// their clamped ranges and pitch to a multiple of the file's rate.
TEST_F(CoreSoundTest, EffectsPlayWithClampedVolumePanPitchAndLoop) {
    AddSoundFile("Data/boom.wav", 2.0, 22050);
    ASSERT_TRUE(StartWithSound(true));
    // A backslash path finds the file written under "Data/", while a missing file answers 0.
    EXPECT_EQ(core->Effect_Load("Data\\missing.wav"), 0u);
    const ostEffect effect = core->Effect_Load("Data\\boom.wav");
    ASSERT_NE(effect, 0u);
    EXPECT_EQ(Object(effect).maxPlaybacks, 4u);
    EXPECT_EQ(Object(effect).flags, platform::kSampleOverrideQuietest);

    struct Case {
        int volume, pan;
        float pitch;
        bool loop;
        float expectVolume, expectPan, expectFrequency;
    };
    // Worked rows: volume 50 gives 0.5, pan -30 gives -0.3, and pitch 1.5 × 22050 gives 33075.
    // Volume 150 and pan 250 clamp to 1.0. Volume -5 clamps to 0, pan -101 clamps to -1.0, and
    // pitch 0.5 × 22050 gives 11025.
    for (const Case& c : {Case{50, -30, 1.5f, true, 0.5f, -0.3f, 33075.0f}, Case{150, 250, 1.0f, false, 1.0f, 1.0f, 22050.0f},
                          Case{-5, -101, 0.5f, false, 0.0f, -1.0f, 11025.0f}}) {
        const ostChannel channel = core->Effect_PlayEx(effect, c.volume, c.pan, c.pitch, c.loop);
        ASSERT_NE(channel, 0u);
        const FakeAudioLibrary::Object& played = Object(channel);
        EXPECT_FLOAT_EQ(played.volume, c.expectVolume) << c.volume;
        EXPECT_FLOAT_EQ(played.pan, c.expectPan) << c.pan;
        EXPECT_FLOAT_EQ(played.frequency, c.expectFrequency) << c.pitch;
        EXPECT_EQ((played.flags & platform::kChannelLoop) != 0, c.loop);
        // Each play ends with ChannelPlay, and a value of 1.0 there means the effect restarts from
        // its beginning.
        EXPECT_EQ(Audio().calls.back().operation, "ChannelPlay");
        EXPECT_EQ(Audio().calls.back().value, 1.0) << "from the start";
        EXPECT_TRUE(core->Channel_IsPlaying(channel));
    }
    // Effect_Play with no extra arguments plays at full volume, which is 1.0.
    const ostChannel plain = core->Effect_Play(effect);
    EXPECT_NE(plain, 0u);
    EXPECT_FLOAT_EQ(Object(plain).volume, 1.0f);

    // Freeing removes the sample from the library, and any later play of the old handle answers 0.
    core->Effect_Free(effect);
    EXPECT_EQ(Audio().Find(effect), nullptr);
    EXPECT_EQ(core->Effect_Play(effect), 0u) << "a freed effect is refused";
}

// The stream is loaded from memory; its handle is also its channel, and every channel slot works
// in library units or in seconds.
TEST_F(CoreSoundTest, ChannelSlotsSetPauseStopAndMoveInSeconds) {
    ASSERT_TRUE(StartWithSound(true));
    const std::string bytes = "stream bytes";
    Audio().AddMemoryFile(bytes, 4.0, 22050, 2);
    // The memory form passes a pointer and a size. The fake matches these bytes to the 4 s, 22050
    // Hz sound it registered.
    const ostStream stream = core->Stream_Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(stream, 0u);
    const ostChannel channel = core->Stream_Play(stream, false, 70);
    ASSERT_EQ(channel, stream) << "a stream is its own channel";
    // Stream_Play's volume 70 becomes 0.7, and pan starts centred at 0.
    EXPECT_FLOAT_EQ(Object(channel).volume, 0.7f);
    EXPECT_FLOAT_EQ(Object(channel).pan, 0.0f);

    core->Channel_SetVolume(channel, 120);
    core->Channel_SetPanning(channel, -40);
    // Pitch 2.0 set twice still gives 44100, not 88200, because each call multiplies the file's
    // own 22050 Hz rather than the channel's current frequency.
    core->Channel_SetPitch(channel, 2.0f);
    core->Channel_SetPitch(channel, 2.0f);
    EXPECT_FLOAT_EQ(Object(channel).volume, 1.0f);
    EXPECT_FLOAT_EQ(Object(channel).pan, -0.4f);
    EXPECT_FLOAT_EQ(Object(channel).frequency, 44100.0f) << "pitch is of the file's own rate";

    // The length comes from the registered 4 s, and a position set in seconds is read back
    // unchanged.
    EXPECT_FLOAT_EQ(core->Channel_GetLength(channel), 4.0f);
    core->Channel_SetPos(channel, 1.5f);
    EXPECT_FLOAT_EQ(core->Channel_GetPos(channel), 1.5f);

    core->Channel_Pause(channel);
    EXPECT_FALSE(core->Channel_IsPlaying(channel));
    core->Channel_Resume(channel);
    EXPECT_TRUE(core->Channel_IsPlaying(channel));
    EXPECT_FLOAT_EQ(core->Channel_GetPos(channel), 1.5f) << "resumed where it was";

    // PauseAll and ResumeAll toggle the channel between Paused and Playing. StopAll after a
    // PauseAll leaves it stopped, and a later ResumeAll does not start it again.
    core->Channel_PauseAll();
    EXPECT_EQ(Object(channel).state, ChannelState::Paused);
    core->Channel_ResumeAll();
    EXPECT_EQ(Object(channel).state, ChannelState::Playing);
    core->Channel_PauseAll();
    core->Channel_StopAll();
    EXPECT_FALSE(core->Channel_IsPlaying(channel)) << "held by the pause, yet stopped";
    core->Channel_ResumeAll();
    EXPECT_FALSE(core->Channel_IsPlaying(channel)) << "stopped channels stay stopped";

    core->Stream_Play(stream, true, 100);
    core->Channel_Stop(channel);
    EXPECT_FALSE(core->Channel_IsPlaying(channel));
    // Once the stream is freed, its length query answers -1, and a volume set on the old handle
    // leaves the library's error at Handle.
    core->Stream_Free(stream);
    EXPECT_FLOAT_EQ(core->Channel_GetLength(channel), -1.0f) << "a freed stream is refused";
    core->Channel_SetVolume(channel, 10);
    EXPECT_EQ(Audio().ErrorCode(), platform::AudioError::Handle);
}

// The slide's arguments are seconds, volume, pan and pitch; a value left at its default is not
// slid.
TEST_F(CoreSoundTest, SlidesMoveVolumePanAndPitchOverTimeAndKeepWhatTheyAreNotGiven) {
    ASSERT_TRUE(StartWithSound(true));
    // A rate of 20000 makes the pitch targets easy to trace: 2.0 gives 40000 Hz.
    Audio().AddMemoryFile("e", 10.0, 20000, 2);
    const ostEffect effect = core->Effect_Load("e", 1);
    const ostChannel channel = core->Effect_PlayEx(effect, 100, 0, 1.0f, true);
    // Over 2 s, volume goes from 1 to 0, pan from 0 to 1, and frequency from 20000 to 40000. At 1
    // s the midpoints are 0.5, 0.5 and 30000; after 2.5 s in total, all three are at their targets
    // and the slide is over.
    core->Channel_SlideTo(channel, 2.0f, 0, 100, 2.0f);
    EXPECT_TRUE(core->Channel_IsSliding(channel));
    Audio().Advance(1.0);
    EXPECT_FLOAT_EQ(Object(channel).volume, 0.5f);
    EXPECT_FLOAT_EQ(Object(channel).pan, 0.5f);
    EXPECT_FLOAT_EQ(Object(channel).frequency, 30000.0f);
    EXPECT_TRUE(core->Channel_IsSliding(channel));
    Audio().Advance(1.5);
    EXPECT_FALSE(core->Channel_IsSliding(channel));
    EXPECT_FLOAT_EQ(Object(channel).volume, 0.0f);
    EXPECT_FLOAT_EQ(Object(channel).pan, 1.0f);
    EXPECT_FLOAT_EQ(Object(channel).frequency, 40000.0f);

    Audio().calls.clear();
    // Only volume is given. Volume 250 is clamped to 1.0, while the default pan and pitch are
    // kept, so just one ChannelSlideAttribute is issued.
    core->Channel_SlideTo(channel, 0.5f, 250);
    ASSERT_EQ(Audio().CallCount("ChannelSlideAttribute"), 1) << "pan -101 and pitch -1 are kept";
    EXPECT_EQ(Audio().calls.back().attribute, int(ChannelAttribute::Volume));
    EXPECT_EQ(Audio().calls.back().value, 1.0) << "clamped";
    // Volume -1 leaves volume as it is, while pan -100 slides to -1.0. After 0.5 s, the frequency
    // is still the 40000 set by the earlier slide.
    core->Channel_SlideTo(channel, 0.5f, -1, -100);
    EXPECT_EQ(Audio().calls.back().attribute, int(ChannelAttribute::Pan)) << "volume -1 is kept";
    Audio().Advance(0.5);
    EXPECT_FLOAT_EQ(Object(channel).volume, 1.0f);
    EXPECT_FLOAT_EQ(Object(channel).pan, -1.0f);
    EXPECT_FLOAT_EQ(Object(channel).frequency, 40000.0f);
}

// Music plays on from its current position rather than restarting, and amplification and
// per-channel and per-instrument volumes are clamped and stored.
TEST_F(CoreSoundTest, MusicPlaysFromAnOrderAndRowAndCarriesItsVolumes) {
    AddSoundFile("tune.mod", 3.0, 44100);
    ASSERT_TRUE(StartWithSound(true));
    EXPECT_EQ(core->Music_Load("nothing.mod"), 0u);
    const ostMusic music = core->Music_Load("tune.mod");
    ASSERT_NE(music, 0u);
    // The length is 1 even though the file lasts 3 s, so Music_GetLength does not count in
    // seconds.
    EXPECT_EQ(core->Music_GetLength(music), 1);

    Audio().calls.clear();
    // Music_Play reads and then sets the module position and reads the channel info. It then sets
    // three attributes, sets the flags, and plays with value 0, which keeps the position.
    EXPECT_EQ(core->Music_Play(music, true, 80), music);
    std::vector<std::string> operations;
    for (const auto& call : Audio().calls) operations.push_back(call.operation);
    EXPECT_EQ(operations, (std::vector<std::string>{"ModuleGetPosition", "ModuleSetPosition", "ChannelGetInfo",
                                                    "ChannelSetAttribute", "ChannelSetAttribute", "ChannelSetAttribute",
                                                    "ChannelSetFlags", "ChannelPlay"}));
    EXPECT_EQ(Audio().calls.back().value, 0.0) << "played on, not restarted";
    // Volume 80 becomes 0.8, and the loop argument sets the loop flag.
    EXPECT_FLOAT_EQ(Object(music).volume, 0.8f);
    EXPECT_TRUE(Object(music).flags & platform::kChannelLoop);

    int order = -1, row = -1;
    EXPECT_TRUE(core->Music_GetPos(music, &order, &row));
    EXPECT_EQ(order, 0);
    EXPECT_EQ(row, 0);

    // Amplification starts at 50 and is clamped to 100 when set to 300. Channel volumes start at
    // 100, an instrument volume of -20 is clamped to 0, and channel 2 keeps its default.
    EXPECT_EQ(core->Music_GetAmplification(music), 50);
    core->Music_SetAmplification(music, 80);
    EXPECT_EQ(core->Music_GetAmplification(music), 80);
    core->Music_SetAmplification(music, 300);
    EXPECT_EQ(core->Music_GetAmplification(music), 100);
    EXPECT_EQ(core->Music_GetChannelVolume(music, 3), 100);
    core->Music_SetChannelVolume(music, 3, 25);
    core->Music_SetInstrVolume(music, 1, -20);
    EXPECT_EQ(core->Music_GetChannelVolume(music, 3), 25);
    EXPECT_EQ(core->Music_GetInstrVolume(music, 1), 0);
    EXPECT_EQ(core->Music_GetChannelVolume(music, 2), 100);

    // After the music is freed, its length query answers -1 and its position query fails.
    core->Music_Free(music);
    EXPECT_EQ(core->Music_GetLength(music), -1);
    EXPECT_FALSE(core->Music_GetPos(music, &order, &row));
}

TEST_F(CoreSoundTest, LoadFailuresAreLoggedAndBecomeTheLastError) {
    AddSoundFile("ok.ogg", 1.0);
    // These bytes were never registered with the fake, so any load of bad.ogg fails to decode.
    testing::WriteFile(temp / "bad.ogg", "not a sound");
    ASSERT_TRUE(StartWithSound(true));
    EXPECT_EQ(core->Stream_Load("bad.ogg"), 0u);
    EXPECT_TRUE(Logged("Can't load stream"));
    // The error message is exactly the text that was logged, and each failing load replaces it.
    EXPECT_EQ(std::string(core->System_GetErrorMessage()), "Can't load stream");
    EXPECT_EQ(core->Music_Load("bad.ogg"), 0u);
    EXPECT_EQ(std::string(core->System_GetErrorMessage()), "Can't load music");
    EXPECT_EQ(core->Effect_Load("bad.ogg"), 0u) << "an undecodable effect is 0 without a message";
    // A failed load does not stop a later, valid load from succeeding.
    EXPECT_NE(core->Stream_Load("ok.ogg"), 0u);
}

// --- Heard through the loopback device ------------------------------------------------------

class CoreSoundLoopbackTest : public CoreSoundTest {
protected:
    // The platform's audio library is replaced with an OpenAL loopback one, which the platform now
    // owns; a raw pointer is kept for rendering. The rate is set to kRate so the rendered frames
    // match the test signals.
    void SetUp() override {
        CoreSoundTest::SetUp();
        auto loopback = std::make_unique<platform::AlAudioLibrary>(platform::AlAudioLibrary::Output::Loopback);
        audio = loopback.get();
        platform::Get().audio = std::move(loopback);
        core->System_SetStateInt(OST_SAMPLERATE, platform::kRate);
        ASSERT_TRUE(StartWithSound(true));
        // The whole log is printed if no device line appears, to show why the output did not open.
        ASSERT_TRUE(Logged("Sound Device: ")) << LogText();
    }
    // The core is shut down before the base fixture's teardown runs.
    void TearDown() override {
        core->System_Shutdown();
        CoreSoundTest::TearDown();
    }

    // The sound is written into the game folder, and only the bare name is returned, so the core
    // loads it relative to that folder.
    std::string Sound(const std::string& name, int format, const platform::Signal& signal) {
        platform::WriteSound(temp / name, format, signal);
        return name;
    }
    // The buffer holds interleaved stereo, two floats per frame, and RenderLoopback takes a frame
    // count, which is why the size is halved.
    std::vector<float> Render(double seconds) {
        std::vector<float> out(size_t(seconds * platform::kRate) * 2);
        EXPECT_TRUE(audio->RenderLoopback(out.data(), int(out.size() / 2)));
        return out;
    }
    // A sine wave of amplitude A has an RMS of A/√2; for example, 0.8 gives about 0.566.
    static double ToneRms(double amplitude) { return amplitude / std::sqrt(2.0); }

    platform::AlAudioLibrary* audio = nullptr;
};

TEST_F(CoreSoundLoopbackTest, EffectAtAPanAndVolumeMixesAtTheExpectedLevelsAndTheEffectsVolumeScalesIt) {
    // The tone is written with amplitude 0.8, which is the factor every expected level below
    // scales.
    const ostEffect effect = core->Effect_Load(Sound("tone.wav", platform::kWav, {0.8, 0.8, 2.0}).c_str());
    ASSERT_NE(effect, 0u);
    struct Case {
        int volume, pan;
        double left, right;  // gains heard
    };
    // Pan lowers only the opposite side, and does so linearly. Volume 100 at pan -50 gives left
    // 1.0 and right 0.5. Volume 80 at pan 75 gives left 0.8 × 0.25 = 0.2 and right 0.8.
    for (const Case& c : {Case{50, 0, 0.5, 0.5}, Case{100, -50, 1.0, 0.5}, Case{80, 75, 0.2, 0.8}, Case{100, 100, 0.0, 1.0}}) {
        const ostChannel channel = core->Effect_PlayEx(effect, c.volume, c.pan);
        ASSERT_NE(channel, 0u);
        const std::vector<float> mixed = Render(0.5);
        // The tolerance is 2% of the tone's amplitude.
        EXPECT_NEAR(platform::Rms(mixed, 0), ToneRms(0.8 * c.left), 0.02 * 0.8) << c.volume << " " << c.pan;
        EXPECT_NEAR(platform::Rms(mixed, 1), ToneRms(0.8 * c.right), 0.02 * 0.8) << c.volume << " " << c.pan;
        core->Channel_Stop(channel);
    }

    const ostChannel channel = core->Effect_PlayEx(effect, 100, -50);
    // An effects volume of 50 halves the mix: left becomes 0.8 × 1.0 × 0.5 = 0.4 and right becomes
    // 0.8 × 0.5 × 0.5 = 0.2.
    core->System_SetStateInt(OST_FXVOLUME, 50);
    const std::vector<float> scaled = Render(0.5);
    EXPECT_NEAR(platform::Rms(scaled, 0), ToneRms(0.4), 0.02 * 0.8);
    EXPECT_NEAR(platform::Rms(scaled, 1), ToneRms(0.2), 0.02 * 0.8);
    // Muting the streams group leaves the effect's left side at 0.4.
    core->System_SetStateInt(OST_STREAMVOLUME, 0);
    EXPECT_NEAR(platform::Rms(Render(0.2), 0), ToneRms(0.4), 0.02 * 0.8) << "other groups leave effects be";
    core->Channel_Stop(channel);
}

TEST_F(CoreSoundLoopbackTest, StreamPlaysPannedAtItsVolumeAndEnds) {
    const ostStream stream = core->Stream_Load(Sound("tune.ogg", platform::kOgg, {0.6, 0.6, 1.0}).c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_NEAR(core->Channel_GetLength(stream), 1.0f, 0.01f);
    // Volume 50 with pan 50 gives left 0.6 × 0.5 × 0.5 = 0.15 and right 0.6 × 0.5 = 0.3, checked
    // within 5%.
    const ostChannel channel = core->Stream_Play(stream, false, 50);
    core->Channel_SetPanning(channel, 50);
    ASSERT_TRUE(core->Channel_IsPlaying(channel));
    // Less than the stream's queue holds, so the mix cannot outrun the decoding.
    const std::vector<float> mixed = Render(0.3);
    EXPECT_NEAR(platform::Rms(mixed, 0), ToneRms(0.15), 0.05 * 0.15);
    EXPECT_NEAR(platform::Rms(mixed, 1), ToneRms(0.3), 0.05 * 0.3);
    // Each poll sleeps so decoding can go on, then renders a little more mix so playback advances,
    // until the non-looping stream reports it has stopped.
    EXPECT_TRUE(testing::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Render(0.02);
        return !core->Channel_IsPlaying(channel);
    })) << "a stream without loop ends";
}

TEST_F(CoreSoundLoopbackTest, TrackerMusicPlaysAtItsAmplificationAndChannelVolumes) {
    // The module built with 2 has a length of 2 orders, which the next check reads back.
    const std::string module = platform::MakeModule(2);
    const ostMusic music = core->Music_Load(module.data(), static_cast<uint32_t>(module.size()));
    ASSERT_NE(music, 0u);
    EXPECT_EQ(core->Music_GetLength(music), 2);
    // The level of the first order, played from its start at the amplification given.
    auto level = [&](int amplification, int channelVolume) {
        core->Channel_Stop(music);
        core->Music_SetAmplification(music, amplification);
        core->Music_SetChannelVolume(music, 0, channelVolume);
        EXPECT_EQ(core->Music_Play(music, true, 100, 0, 0), music);
        const std::vector<float> mixed = Render(0.3);
        return platform::Rms(mixed, 0, size_t(0.05 * platform::kRate)) + platform::Rms(mixed, 1, size_t(0.05 * platform::kRate));
    };
    const double own = level(50, 100);
    ASSERT_GT(own, 0.01) << "the module is heard";
    // Amplification scales the level linearly: 25 is half of 50's level and 100 is double it.
    EXPECT_NEAR(level(25, 100) / own, 0.5, 0.05);
    EXPECT_NEAR(level(100, 100) / own, 2.0, 0.1);
    // Setting channel 0 to volume 0 drops the level below 1% of its own level, and the value reads
    // back as 0.
    EXPECT_LT(level(50, 0), own * 0.01) << "its one note is on channel 0";
    EXPECT_EQ(core->Music_GetChannelVolume(music, 0), 0);
    EXPECT_EQ(core->Music_GetInstrVolume(music, 0), -1) << "the decoder has no volume per instrument";

    int order = -1, row = -1;
    // Setting order 1 is read back through Music_GetPos.
    core->Music_SetPos(music, 1, 0);
    ASSERT_TRUE(core->Music_GetPos(music, &order, &row));
    EXPECT_EQ(order, 1);
    // A music volume of 0 silences the module's group, bringing it below 0.001 RMS.
    core->System_SetStateInt(OST_MUSVOLUME, 0);
    EXPECT_LT(platform::Rms(Render(0.3), 0), 0.001) << "the music volume silences it";
}

}  // namespace
}  // namespace OstrinEngine

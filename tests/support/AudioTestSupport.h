#pragma once
// Sound files written by the tests, the level of a mix, and a stand-in sound card that mixes the
// loopback device in real time.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ModuleFiles.h"
#include "UtilTestSupport.h"
#include "platform/openal/AlAudioLibrary.h"

namespace OstrinEngine::platform {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// One tone per channel (amplitude 0 for silence), for `seconds`; with toneSeconds set the tone
// stops there and silence follows.
struct Signal {
    double leftAmplitude = 0.5, rightAmplitude = 0.5;
    double seconds = 1.0;
    int channels = 2;
    double toneSeconds = -1.0;
};

inline void WriteSound(const std::string& path, int format, const Signal& signal) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = signal.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(signal.seconds * kRate);
    std::vector<float> pcm(static_cast<size_t>(frames) * signal.channels);
    for (sf_count_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double wave = t < signal.toneSeconds || signal.toneSeconds < 0 ? std::sin(2 * kPi * 441.0 * t) : 0.0;
        for (int c = 0; c < signal.channels; ++c) {
            pcm[size_t(i) * signal.channels + c] = float(wave * (c == 1 ? signal.rightAmplitude : signal.leftAmplitude));
        }
    }
    EXPECT_EQ(sf_writef_float(file, pcm.data(), frames), frames);
    sf_close(file);
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

inline double Rms(const std::vector<float>& stereo, int channel, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
    toFrame = std::min(toFrame, stereo.size() / 2);
    double sum = 0.0;
    for (size_t i = fromFrame; i < toFrame; ++i) sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return toFrame > fromFrame ? std::sqrt(sum / double(toFrame - fromFrame)) : 0.0;
}

// Mixes as a sound card would, in 10 ms periods at the pace of the clock, on a thread of its
// own; the main thread is free to sleep meanwhile. A mixer that fell behind (a loaded machine)
// does not catch up in a burst, and each period waits until the stream thread has refilled what
// the last one played: the tests hear what the engine feeds, never how busy the machine was.
class RealTimeMixer {
public:
    explicit RealTimeMixer(AlAudioLibrary& audio) : thread_([this, &audio] {
        constexpr int kPeriod = kRate / 100;
        constexpr auto kPeriodTime = std::chrono::milliseconds(10);
        auto next = std::chrono::steady_clock::now();
        std::vector<float> block(kPeriod * 2);
        while (!stop_) {
            testing::WaitUntil([&] { return stop_ || audio.StreamsFedAhead(); });
            audio.RenderLoopback(block.data(), kPeriod);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                mixed_.insert(mixed_.end(), block.begin(), block.end());
            }
            next = std::max(next + kPeriodTime, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(next);
        }
    }) {}
    ~RealTimeMixer() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<float> Mixed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mixed_;
    }
    // Frames mixed so far.
    size_t MixedFrames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mixed_.size() / 2;
    }
    // Waits, with a generous bound, until `frames` more frames than now have been mixed.
    bool MixFurther(size_t frames) {
        const size_t target = MixedFrames() + frames;
        return testing::WaitUntil([&] { return MixedFrames() >= target; });
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<float> mixed_;
    std::thread thread_;
};

// The quietest 50 ms window of a channel from `fromFrame` on.
inline double QuietestWindow(const std::vector<float>& mixed, int channel, size_t fromFrame, size_t toFrame) {
    const size_t window = kRate / 20;
    double quietest = 1e9;
    for (size_t at = fromFrame; at + window <= std::min(toFrame, mixed.size() / 2); at += window) {
        quietest = std::min(quietest, Rms(mixed, channel, at, at + window));
    }
    return quietest;
}

}  // namespace OstrinEngine::platform

#pragma once
// Decoders for the OpenAL audio library: sound files through libsndfile, tracker modules through
// libopenmpt. Every decoder hands out interleaved 16-bit stereo, mono being doubled, so each
// channel mixes at full level on both speakers.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/AudioLibrary.h"

namespace OstrinEngine::platform {

class AudioDecoder {
public:
    // Frames() of a file whose header does not say how long it is.
    static constexpr int64_t kUnknownFrames = std::numeric_limits<int64_t>::max();

    virtual ~AudioDecoder() = default;

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }  // of the file
    int64_t Frames() const { return frames_; }  // as the file declares

    // Up to `frames` frames into out (2 x frames values); 0 at the end.
    virtual size_t ReadStereo(int16_t* out, size_t frames) = 0;
    virtual bool Seek(int64_t frame) = 0;

    // Modules only.
    virtual int OrderCount() const { return -1; }
    virtual bool CurrentOrderRow(int* order, int* row) const { return false; }
    // Moves to the order and row; answers the frame reached, or -1.
    virtual int64_t SeekOrderRow(int order, int row) { return -1; }
    // Take effect from the next block decoded. Amplification 0..100 (50: the module's own level);
    // channel volumes 0..1 by the module's channel number from 0, false for one it lacks.
    virtual void SetAmplification(float amplify) {}
    virtual bool SetChannelVolume(int channel, float volume) { return false; }
    virtual bool GetChannelVolume(int channel, float* volume) const { return false; }

protected:
    int rate_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
};

// The most frames a sound decoded whole may have: over six minutes at 44.1 kHz, 64 MiB of 16-bit
// stereo. A small compressed file can declare, or hold, far more.
constexpr int64_t kMaxWholeSoundFrames = int64_t{1} << 24;

// Decodes the whole sound into pcm as ReadStereo gives it. A length beyond maxFrames is refused
// before anything is kept: the declared one before decoding, else the one a first pass counts,
// which stops at the bound (AudioError::Memory). A sound without frames, or one that cannot go
// back to its start after counting, is AudioError::FileForm.
bool DecodeWhole(AudioDecoder& decoder, int64_t maxFrames, std::vector<int16_t>& pcm, AudioError* error);

// A time the module library answers, as frames at `rate`; -1 where it is no time the engine can
// count in frames (the library answers +inf for a module that never ends, and a damaged one may
// give NaN or a count beyond any real song).
constexpr double kMostModuleSeconds = 1e9;  // over thirty years of sound
int64_t ModuleFramesAt(double seconds, int rate);

// The processor time a module's load may take, and the wall-clock time it may take on a machine
// too busy to give it that, beyond which the module is refused (AudioError::FileForm).
constexpr int kModuleLoadCpuSeconds = 2;
constexpr int kModuleLoadWallSeconds = 60;

// Whether OpenModule loads a module in the probe program first (the default). A fuzz target of the
// decoder turns it off: a module then loads here, without a bound on its time.
void ProbeModules(bool probe);

// Null with *error set when the source cannot be opened or decoded.
std::unique_ptr<AudioDecoder> OpenSoundFile(const AudioSource& source, AudioError* error);
std::unique_ptr<AudioDecoder> OpenModule(const AudioSource& source, int rate, AudioError* error);

}  // namespace OstrinEngine::platform

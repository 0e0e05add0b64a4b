#pragma once
// Decoders for the OpenAL audio library: sound files through libsndfile, tracker modules through
// libopenmpt. Every decoder hands out interleaved 16-bit stereo, mono being doubled, so each
// channel mixes at full level on both speakers.
#include <cstdint>
#include <memory>

#include "platform/AudioLibrary.h"

namespace OstrinEngine::platform {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }  // of the file
    int64_t Frames() const { return frames_; }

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

// Null with *error set when the source cannot be opened or decoded.
std::unique_ptr<AudioDecoder> OpenSoundFile(const AudioSource& source, AudioError* error);
std::unique_ptr<AudioDecoder> OpenModule(const AudioSource& source, int rate, AudioError* error);

}  // namespace OstrinEngine::platform

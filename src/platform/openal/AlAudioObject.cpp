/*
 * Drives a pair of OpenAL sources as one object, reading state from the first. It tears down
 * sources before buffers. The free functions fill a buffer pair from interleaved 16-bit stereo
 * PCM, one side per buffer.
 */
#include "platform/openal/AlAudioObject.h"

namespace OstrinEngine::platform {

ALint AlAudioObject::SourceState() const {
    ALint state = AL_INITIAL;
    // Only the first source is queried; if the query fails, AL_INITIAL is returned.
    alGetSourcei(sources[0], AL_SOURCE_STATE, &state);
    return state;
}

void AlAudioObject::SetBoth(ALenum parameter, ALint value) const {
    for (ALuint source : sources) alSourcei(source, parameter, value);
}

void AlAudioObject::Play() const { alSourcePlayv(2, sources.data()); }

void AlAudioObject::DeleteAlObjects() {
    if (sources[0]) {
        alSourceStopv(2, sources.data());
        // Buffers are detached first, because OpenAL refuses to delete a buffer still attached to
        // a source.
        SetBoth(AL_BUFFER, 0);
        alDeleteSources(2, sources.data());
    }
    for (AlPair& pair : allBuffers) alDeleteBuffers(2, pair.data());
    // A mono sample leaves buffers[1] zero, so only one buffer is deleted.
    if (buffers[0]) alDeleteBuffers(buffers[1] ? 2 : 1, buffers.data());
}

bool MakeSampleBuffers(AlPair& buffers, const int16_t* pcm, size_t frames, int rate, bool mono) {
    const ALsizei count = mono ? 1 : 2;
    // Clears any pending error, so the next check reports alGenBuffers alone.
    alGetError();
    alGenBuffers(count, buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        buffers = {};
        return false;
    }
    std::vector<int16_t> side(frames);
    for (ALsizei which = 0; which < count; ++which) {
        // The input stays interleaved stereo even when mono; then only the left side (which = 0)
        // is copied.
        for (size_t i = 0; i < frames; ++i) side[i] = pcm[2 * i + static_cast<size_t>(which)];
        alBufferData(buffers[static_cast<size_t>(which)], AL_FORMAT_MONO16, side.data(),
                     static_cast<ALsizei>(frames * 2), rate);
    }
    if (alGetError() == AL_NO_ERROR) return true;
    alDeleteBuffers(count, buffers.data());
    buffers = {};
    return false;
}

bool SplitInto(const AlPair& buffers, const int16_t* pcm, size_t frames, int rate) {
    std::vector<int16_t> side(frames * 2);
    for (size_t which = 0; which < 2; ++which) {
        for (size_t i = 0; i < frames; ++i) {
            side[2 * i + which] = pcm[2 * i + which];
            // Each buffer is stereo with the other side silenced: buffer 0 holds left, buffer 1
            // holds right.
            side[2 * i + 1 - which] = 0;
        }
        alBufferData(buffers[which], AL_FORMAT_STEREO16, side.data(), static_cast<ALsizei>(frames * 4), rate);
    }
    return alGetError() == AL_NO_ERROR;
}

}  // namespace OstrinEngine::platform

// Sound files in memory (WAV, AIFF, FLAC, Ogg Vorbis with its pages' checksums made right, MP3,
// ...), through our decoder and the OpenAL library over it: decoded in blocks and moved about,
// then loaded as a sample and as a stream, played and mixed.
#include <vector>

#include "FuzzOgg.h"
#include "FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    using namespace OstrinEngine::fuzz;
    std::vector<uint8_t> bytes(data, data + size);
    RepairOggChecksums(bytes);
    const platform::AudioSource source = platform::AudioSource::Memory(bytes.data(), bytes.size());
    platform::AudioError error = platform::AudioError::Ok;
    if (std::unique_ptr<AudioDecoder> decoder = platform::OpenSoundFile(source, &error)) {
        Decode(*decoder, kMostFrames);
        decoder->Seek(decoder->Frames() / 2);
        Decode(*decoder, kBlock);
        decoder->Seek(0);
        Decode(*decoder, kBlock);
    }
    AlAudioLibrary& audio = Audio();
    if (const AudioHandle sample = audio.SampleLoad(source, 2, platform::kSampleOverrideQuietest)) {
        if (const AudioHandle channel = audio.SampleGetChannel(sample, false)) Mix(channel);
        audio.SampleFree(sample);
    }
    if (const AudioHandle stream = audio.StreamCreate(source, 0)) {
        Mix(stream);
        audio.StreamFree(stream);
    }
    return 0;
}

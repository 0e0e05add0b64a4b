// Tracker modules in memory (MOD, S3M, XM, IT, ...), through our decoder and the OpenAL library
// over it: decoded, moved by order and row and by time, volumes set, then loaded as music,
// played and mixed. The decoder itself, in this process: the probe program that bounds a load's
// time in the game would cost a process an input.
#include "FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    using namespace OstrinEngine::fuzz;
    platform::ProbeModules(false);
    const platform::AudioSource source = platform::AudioSource::Memory(data, size);
    platform::AudioError error = platform::AudioError::Ok;
    if (std::unique_ptr<AudioDecoder> module = platform::OpenModule(source, kRate, &error)) {
        Decode(*module, 4 * kBlock);
        int order = 0, row = 0;
        module->CurrentOrderRow(&order, &row);
        module->SetAmplification(75.0f);
        module->SetChannelVolume(0, 0.5f);
        float volume = 0.0f;
        module->GetChannelVolume(0, &volume);
        module->SeekOrderRow(module->OrderCount() - 1, 0);
        Decode(*module, kBlock);
        module->Seek(kRate / 2);
        Decode(*module, kBlock);
    }
    AlAudioLibrary& audio = Audio();
    if (const AudioHandle music = audio.ModuleLoad(source, 0)) {
        audio.ModuleSetPosition(music, 0, 0);
        audio.ChannelSetAttribute(music, ChannelAttribute::ModuleChannelVolume, 0.5f, 1);
        Mix(music);
        int order = 0, row = 0;
        audio.ModuleGetPosition(music, &order, &row);
        audio.StreamFree(music);
    }
    return 0;
}

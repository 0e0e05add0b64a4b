/*
 * Implements the core's audio loading calls on the platform audio library: effects become samples,
 * music becomes modules, and streams become streams, each handle cast between ostAudioHandle and
 * the library's type. Files are read whole through ReadResourceFile and opened from memory. The
 * exception is a music module that exists on disk, which opens by its path. Each Free call hands
 * its handle back to the library.
 */
#include "media/AudioResourceLoader.h"

#include <cstdio>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/ResourceFile.h"
#include "platform/Platform.h"

namespace OstrinEngine {
namespace {

// Each effect sample allows 4 playbacks at once, where the manager's own samples allow 1.
constexpr uint32_t kEffectPlaybacks = 4;

// Answers 0 when the file cannot be read; otherwise whatever `open` makes of the memory source,
// named by the file name.
template <class Open>
ostAudioHandle LoadWith(const std::string& fileName, Open open) {
    std::string data;
    if (!ReadResourceFile(fileName, data)) return 0;
    return open(platform::AudioSource::Memory(data.data(), data.size(), fileName));
}

platform::AudioHandle ToLibrary(ostAudioHandle handle) { return static_cast<platform::AudioHandle>(handle); }

}  // namespace

ostAudioHandle AudioResourceLoader::Effect_Load(const std::string& fileName) {
    return LoadWith(fileName, [](const platform::AudioSource& source) {
        return platform::Audio().SampleLoad(source, kEffectPlaybacks, platform::kSampleOverrideQuietest);
    });
}

void AudioResourceLoader::Effect_Free(ostAudioHandle effect) { platform::Audio().SampleFree(ToLibrary(effect)); }

ostAudioHandle AudioResourceLoader::Music_Load(const std::string& fileName) {
    const auto load = [](const platform::AudioSource& source) { return platform::Audio().ModuleLoad(source, 0); };
    // A module on disk (the core's rule: disk first, then the packs) goes by its path, so that one
    // larger than any module loads is refused by its size, unread.
    const CoreReference core;
    const std::string path = platform::Os().ResolvePath(core->Resource_MakePath(fileName.c_str()));
    // The file is opened only to see that it exists as a regular file and is closed at once. The
    // source keeps fileName as its name, the same name a pack-loaded module gets.
    if (std::FILE* file = platform::Os().OpenRegularFile(path)) {
        std::fclose(file);
        platform::AudioSource source = platform::AudioSource::File(path);
        source.name = fileName;
        return load(source);
    }
    return LoadWith(fileName, load);
}

void AudioResourceLoader::Music_SetAmplification(ostAudioHandle music, int amplify) {
    // The integer amplification goes to the library as a float channel attribute.
    platform::Audio().ChannelSetAttribute(ToLibrary(music), platform::ChannelAttribute::ModuleAmplify,
                                          static_cast<float>(amplify));
}

// A module handle is freed with the same library call as a stream.
void AudioResourceLoader::Music_Free(ostAudioHandle music) { platform::Audio().StreamFree(ToLibrary(music)); }

ostAudioHandle AudioResourceLoader::Stream_Load(const std::string& fileName) {
    return LoadWith(fileName,
                    [](const platform::AudioSource& source) { return platform::Audio().StreamCreate(source, 0); });
}

void AudioResourceLoader::Stream_Free(ostAudioHandle stream) { platform::Audio().StreamFree(ToLibrary(stream)); }

}  // namespace OstrinEngine

#pragma once
// How declared sounds, music and streams get made. The audio library belongs to the audio
// manager, not to the core, so the resource-script manager reaches it through this interface:
// the audio manager registers itself (ostResourceManager::SetAudioLoader) once its device is
// open and unregisters before it closes. Without a loader, Sound, Music and Stream resources
// keep their parameters and Get answers 0.
#include <cstdint>
#include <string>

namespace OstrinEngine {

// A sample, music or stream of the audio library; 0 is none.
using ostAudioHandle = uintptr_t;

class ResAudioLoader {
public:
    virtual ~ResAudioLoader() = default;

    // File names are content names ("Data\\Sounds\\Click.ogg"): the loader resolves them.
    virtual ostAudioHandle Effect_Load(const std::string& fileName) = 0;
    virtual void Effect_Free(ostAudioHandle effect) = 0;
    virtual ostAudioHandle Music_Load(const std::string& fileName) = 0;
    virtual void Music_SetAmplification(ostAudioHandle music, int amplify) = 0;
    virtual void Music_Free(ostAudioHandle music) = 0;
    virtual ostAudioHandle Stream_Load(const std::string& fileName) = 0;
    virtual void Stream_Free(ostAudioHandle stream) = 0;
};

}  // namespace OstrinEngine

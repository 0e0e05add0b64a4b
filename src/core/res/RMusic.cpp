#include "core/res/RMusic.h"

#include "core/res/ResAudioLoader.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

RMusic::~RMusic() { Free(); }

uintptr_t RMusic::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (!handle && loader) {
        handle = loader->Music_Load(fileName);
        if (handle) loader->Music_SetAmplification(handle, amplify);
    }
    return handle;
}

void RMusic::Free() {
    // Without a loader the library that made the handle is gone, and the handle with it.
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (handle && loader) loader->Music_Free(handle);
    handle = 0;
}

}  // namespace OstrinEngine

#include "core/res/REffect.h"

#include "core/res/ResAudioLoader.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

REffect::~REffect() { Free(); }

uintptr_t REffect::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (!handle && loader) {
        handle = loader->Effect_Load(fileName);
    }
    return handle;
}

void REffect::Free() {
    // Without a loader the library that made the handle is gone, and the handle with it.
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (handle && loader) loader->Effect_Free(handle);
    handle = 0;
}

}  // namespace OstrinEngine

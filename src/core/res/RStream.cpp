#include "core/res/RStream.h"

#include "core/res/ResAudioLoader.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

RStream::~RStream() { Free(); }

uintptr_t RStream::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (!handle && loader) {
        handle = loader->Stream_Load(fileName);
    }
    return handle;
}

void RStream::Free() {
    // Without a loader the library that made the handle is gone, and the handle with it.
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (handle && loader) loader->Stream_Free(handle);
    handle = 0;
}

}  // namespace OstrinEngine

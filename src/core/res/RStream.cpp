/*
 * Opens the stream through the registered audio loader on first Get, and frees it through that
 * loader.
 */
#include "core/res/RStream.h"

#include "core/res/ResourceManager.h"

namespace OstrinEngine {

bool RStream::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    // With no loader, or a failed open, Get answers false.
    if (!handle_ && loader) handle_.Reset(loader->Stream_Load(fileName));
    return IsCreated();
}

void RStream::Release::operator()(ostAudioHandle handle) const {
    if (ResAudioLoader* loader = ostResourceManager::GetAudioLoader()) loader->Stream_Free(handle);
}

}  // namespace OstrinEngine

/*
 * Loads the sound sample through the registered audio loader on first Get, and frees it through
 * that same loader.
 */
#include "core/res/REffect.h"

#include "core/res/ResourceManager.h"

namespace OstrinEngine {

bool REffect::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    // With no loader, or a failed load, nothing is made and Get answers false.
    if (!handle_ && loader) handle_.Reset(loader->Effect_Load(fileName));
    return IsCreated();
}

void REffect::Release::operator()(ostAudioHandle handle) const {
    if (ResAudioLoader* loader = ostResourceManager::GetAudioLoader()) loader->Effect_Free(handle);
}

}  // namespace OstrinEngine

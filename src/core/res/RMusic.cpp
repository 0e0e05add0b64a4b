/*
 * Loads the music module through the registered audio loader on first Get, sets its amplification,
 * and frees it through that loader.
 */
#include "core/res/RMusic.h"

#include "core/res/ResourceManager.h"

namespace OstrinEngine {

bool RMusic::Get(ostResourceManager*) {
    ResAudioLoader* loader = ostResourceManager::GetAudioLoader();
    if (!handle_ && loader) {
        handle_.Reset(loader->Music_Load(fileName));
        // Amplification goes only to a handle that loaded; a failed load leaves Get answering
        // false.
        if (handle_) loader->Music_SetAmplification(handle_.Get(), amplify);
    }
    return IsCreated();
}

void RMusic::Release::operator()(ostAudioHandle handle) const {
    if (ResAudioLoader* loader = ostResourceManager::GetAudioLoader()) loader->Music_Free(handle);
}

}  // namespace OstrinEngine

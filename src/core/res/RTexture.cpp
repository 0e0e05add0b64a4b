/*
 * Loads the picture once through the core, with the declared mipmap flag.
 */
#include "core/res/RTexture.h"

namespace OstrinEngine {

bool RTexture::Get(ostResourceManager*) {
    if (!texture_) texture_.Reset(core_->Texture_Load(fileName.c_str(), 0, mipmap));
    return IsCreated();
}

}  // namespace OstrinEngine

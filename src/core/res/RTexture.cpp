#include "core/res/RTexture.h"

#include "core/OST.h"

namespace OstrinEngine {

RTexture::~RTexture() { Free(); }

uintptr_t RTexture::Get(ostResourceManager*) {
    if (!handle) handle = reinterpret_cast<uintptr_t>(core_->Texture_Load(fileName.c_str(), 0, mipmap));
    return handle;
}

void RTexture::Free() {
    if (handle) core_->Texture_Free(reinterpret_cast<ostTexture>(handle));
    handle = 0;
}

}  // namespace OstrinEngine

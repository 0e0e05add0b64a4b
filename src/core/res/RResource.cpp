#include "core/res/RResource.h"

#include "core/OST.h"

namespace OstrinEngine {

RResource::~RResource() { Free(); }

uintptr_t RResource::Get(ostResourceManager*) {
    if (!handle) handle = reinterpret_cast<uintptr_t>(core_->Resource_Load(fileName.c_str(), &size));
    return handle;
}

void RResource::Free() {
    if (handle) core_->Resource_Free(reinterpret_cast<void*>(handle));
    handle = 0;
    size = 0;
}

}  // namespace OstrinEngine

#include "core/res/RTarget.h"

#include "core/OST.h"

namespace OstrinEngine {

RTarget::~RTarget() { Free(); }

uintptr_t RTarget::Get(ostResourceManager*) {
    if (!handle) handle = reinterpret_cast<uintptr_t>(core_->Target_Create(width, height, zbuffer));
    return handle;
}

void RTarget::Free() {
    if (handle) core_->Target_Free(reinterpret_cast<ostTarget>(handle));
    handle = 0;
}

}  // namespace OstrinEngine

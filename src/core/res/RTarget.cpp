#include "core/res/RTarget.h"

namespace OstrinEngine {

bool RTarget::Get(ostResourceManager*) {
    if (!target_) target_.Reset(core_->Target_Create(width, height, zbuffer));
    return IsCreated();
}

}  // namespace OstrinEngine

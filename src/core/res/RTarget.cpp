#include "core/res/RTarget.h"

namespace OstrinEngine {

bool RTarget::Get(ostResourceManager*) {
    if (target_) return true;
    target_.Reset(core_->Target_Create(width, height, zbuffer));
    if (target_) return true;
    // The core says why; this says which declaration it was.
    const std::string where = declaredAt.empty() ? std::string() : declaredAt + ": ";
    core_->System_Log("%sTarget '%s' of %d x %d was not created", where.c_str(), name.c_str(), width, height);
    return false;
}

}  // namespace OstrinEngine

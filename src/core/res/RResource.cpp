/*
 * Reads the whole file once through the core and keeps it until Free.
 */
#include "core/res/RResource.h"

namespace OstrinEngine {

bool RResource::Get(ostResourceManager*) {
    if (!data_) data_.Reset(core_->Resource_Load(fileName.c_str(), &size));
    return IsCreated();
}

void RResource::Free() {
    data_.Reset();
    // So size does not outlive the data.
    size = 0;
}

}  // namespace OstrinEngine

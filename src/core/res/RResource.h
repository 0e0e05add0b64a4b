#pragma once
// A raw file, read whole (disk first, then the attached packs).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RResource : public ResDesc {
public:
    RResource() : ResDesc(RES_RESOURCE) {}
    ~RResource() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RResource(*this); }

    std::string fileName;
    uint32_t size = 0;  // of the data read, once read

private:
    RResource(const RResource&) = default;
};

}  // namespace OstrinEngine

#pragma once
// A raw file, read whole (disk first, then the attached packs).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RResource : public ResDesc {
public:
    RResource() : ResDesc(RES_RESOURCE) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override;
    bool IsCreated() const override { return static_cast<bool>(data_); }
    ResDesc* Clone() const override { return new RResource(*this); }
    void* Data() const { return data_.Get(); }

    std::string fileName;
    uint32_t size = 0;  // of the data read, once read

private:
    RResource(const RResource&) = default;

    ResOwned<void*, ResFreeFile> data_;
};

}  // namespace OstrinEngine

#pragma once
// A texture loaded from a picture file.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RTexture : public ResDesc {
public:
    RTexture() : ResDesc(RES_TEXTURE) {}
    ~RTexture() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RTexture(*this); }

    std::string fileName;
    bool mipmap = false;

private:
    RTexture(const RTexture&) = default;
};

}  // namespace OstrinEngine

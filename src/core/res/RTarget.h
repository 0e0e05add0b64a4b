#pragma once
// A render target of a fixed size, with or without a depth buffer.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RTarget : public ResDesc {
public:
    RTarget() : ResDesc(RES_TARGET) {}
    ~RTarget() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RTarget(*this); }

    int width = 256;
    int height = 256;
    bool zbuffer = false;

private:
    RTarget(const RTarget&) = default;
};

}  // namespace OstrinEngine

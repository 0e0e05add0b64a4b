#pragma once
// A render target of a fixed size, with or without a depth buffer.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RTarget : public ResDesc {
public:
    RTarget() : ResDesc(RES_TARGET) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { target_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(target_); }
    ResDesc* Clone() const override { return new RTarget(*this); }
    ostTarget Target() const { return target_.Get(); }

    int width = 256;
    int height = 256;
    bool zbuffer = false;

private:
    RTarget(const RTarget&) = default;

    ResOwned<ostTarget, ResFreeTarget> target_;
};

}  // namespace OstrinEngine

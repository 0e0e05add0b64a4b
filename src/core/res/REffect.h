#pragma once
// A sound sample of the audio library ("Sound" in resource scripts).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class REffect : public ResDesc {
public:
    REffect() : ResDesc(RES_EFFECT) {}
    ~REffect() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new REffect(*this); }

    std::string fileName;

private:
    REffect(const REffect&) = default;
};

}  // namespace OstrinEngine

#pragma once
// A music module of the audio library, with its amplification.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RMusic : public ResDesc {
public:
    RMusic() : ResDesc(RES_MUSIC) {}
    ~RMusic() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RMusic(*this); }

    std::string fileName;
    int amplify = 50;

private:
    RMusic(const RMusic&) = default;
};

}  // namespace OstrinEngine

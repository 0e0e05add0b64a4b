#pragma once
// An animation: a sprite whose frames follow the first one in its texture. Created showing its
// first frame (the last when reversed), not playing.
#include "core/res/RSprite.h"

namespace OstrinEngine {

class RAnimation : public RSprite {
public:
    RAnimation() : RSprite(RES_ANIMATION) {}
    ~RAnimation() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RAnimation(*this); }

    int frames = 1;
    float fps = 12.0f;
    int mode = 4;

private:
    RAnimation(const RAnimation&) = default;
};

}  // namespace OstrinEngine

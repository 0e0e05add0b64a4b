#pragma once
// An animation: a sprite whose frames follow the first one in its texture. Created showing its
// first frame (the last when reversed), not playing.
#include "core/res/RSprite.h"

namespace OstrinEngine {

class ostAnimation;

class RAnimation : public RSprite {
public:
    RAnimation() : RSprite(RES_ANIMATION) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { animation_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(animation_); }
    ResDesc* Clone() const override { return new RAnimation(*this); }
    ostAnimation* Animation() const { return animation_.Get(); }

    int frames = 1;
    float fps = 12.0f;
    int mode = 4;

private:
    RAnimation(const RAnimation&) = default;

    // Deleted as what it is: the sprite's destructor is not virtual.
    struct Release {
        void operator()(ostAnimation* animation) const;
    };
    ResOwned<ostAnimation*, Release> animation_;
};

}  // namespace OstrinEngine

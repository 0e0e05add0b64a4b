/*
 * Builds the animation on first Get, from the sprite's texture lookup and settings, then keeps it
 * until Free.
 */
#include "core/res/RAnimation.h"

#include "core/gfx/Animation.h"

namespace OstrinEngine {

bool RAnimation::Get(ostResourceManager* manager) {
    if (!animation_) {
        // Get always answers true: a missing texture still gives an animation, built with a null
        // texture.
        auto* animation = new ostAnimation(LoadTexture(manager), frames, fps, x, y, w, h);
        Apply(*animation);
        animation->SetMode(mode);
        animation_.Reset(animation);
    }
    return true;
}

void RAnimation::Release::operator()(ostAnimation* animation) const { delete animation; }

}  // namespace OstrinEngine

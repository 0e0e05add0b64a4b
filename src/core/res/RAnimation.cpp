#include "core/res/RAnimation.h"

#include "core/gfx/Animation.h"

namespace OstrinEngine {

RAnimation::~RAnimation() { Free(); }

uintptr_t RAnimation::Get(ostResourceManager* manager) {
    if (!handle) {
        auto* animation =
            new ostAnimation(reinterpret_cast<ostTexture>(LoadTexture(manager)), frames, fps, x, y, w, h);
        Apply(*animation);
        animation->SetMode(mode);
        handle = reinterpret_cast<uintptr_t>(animation);
    }
    return handle;
}

void RAnimation::Free() {
    // Deleted as what it is: the sprite's destructor is not virtual.
    delete reinterpret_cast<ostAnimation*>(handle);
    handle = 0;
}

}  // namespace OstrinEngine

#include "core/res/RSprite.h"

#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

RSprite::~RSprite() { Free(); }

uintptr_t RSprite::LoadTexture(ostResourceManager* manager) const {
    // No name, no file: not worth a failed load and its log line.
    if (textureName.empty() || !manager) return 0;
    return reinterpret_cast<uintptr_t>(manager->GetTexture(textureName, resgroup));
}

void RSprite::Apply(ostSprite& sprite) const {
    sprite.SetColor(color);
    sprite.SetZ(z);
    sprite.SetBlendMode(blend);
    sprite.SetHotSpot(hotX, hotY);
    sprite.SetFlip(flipX, flipY, false);
}

uintptr_t RSprite::Get(ostResourceManager* manager) {
    if (!handle) {
        auto* sprite = new ostSprite(reinterpret_cast<ostTexture>(LoadTexture(manager)), x, y, w, h);
        Apply(*sprite);
        handle = reinterpret_cast<uintptr_t>(sprite);
    }
    return handle;
}

void RSprite::Free() {
    delete reinterpret_cast<ostSprite*>(handle);
    handle = 0;
}

}  // namespace OstrinEngine

/*
 * Builds the sprite on first Get from the named texture and the declaration's settings; RAnimation
 * reuses LoadTexture and Apply.
 */
#include "core/res/RSprite.h"

#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

ostTexture RSprite::LoadTexture(ostResourceManager* manager) const {
    // No name, no file: not worth a failed load and its log line.
    if (textureName.empty() || !manager) return nullptr;
    // resgroup is passed along with the name to the manager's lookup.
    return manager->GetTexture(textureName, resgroup);
}

void RSprite::Apply(ostSprite& sprite) const {
    sprite.SetColor(color);
    sprite.SetZ(z);
    sprite.SetBlendMode(blend);
    sprite.SetHotSpot(hotX, hotY);
    sprite.SetFlip(flipX, flipY, false);
}

bool RSprite::Get(ostResourceManager* manager) {
    if (!sprite_) {
        // Get answers true even when no texture was found.
        auto* sprite = new ostSprite(LoadTexture(manager), x, y, w, h);
        Apply(*sprite);
        sprite_.Reset(sprite);
    }
    return true;
}

void RSprite::Release::operator()(ostSprite* sprite) const { delete sprite; }

}  // namespace OstrinEngine

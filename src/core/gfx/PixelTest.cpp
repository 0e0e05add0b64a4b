#include "core/gfx/PixelTest.h"

#include <cmath>

#include "core/CoreReference.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {

bool IsSpritePixelOpaque(const ostSprite& sprite, float x, float y) {
    const float localX = sprite.GetHotX() + x, localY = sprite.GetHotY() + y;
    if (!(localX >= 0.0f && localX < sprite.GetWidth() && localY >= 0.0f && localY < sprite.GetHeight())) return false;
    const ostTexture texture = sprite.GetTexture();
    if (!texture) return false;
    float srcX = 0.0f, srcY = 0.0f;
    sprite.GetTextureRect(&srcX, &srcY, nullptr, nullptr);
    const int texelX = static_cast<int>(srcX + localX), texelY = static_cast<int>(srcY + localY);
    const CoreReference core;
    bool opaque = false;
    // A texel outside the texture cannot be locked: it is no hit either.
    if (texelX >= 0 && texelY >= 0 && texelX < core->Texture_GetWidth(texture) &&
        texelY < core->Texture_GetHeight(texture)) {
        if (const uint32_t* texel = core->Texture_Lock(texture, true, texelX, texelY, 1, 1)) {
            opaque = *texel >= 0x01000000u;
            core->Texture_Unlock(texture);
        }
    }
    return opaque;
}

}  // namespace OstrinEngine

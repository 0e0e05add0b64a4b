#pragma once
// Per-pixel hit tests against a texture's alpha.
namespace OstrinEngine {

class ostSprite;

// (x, y) relative to the sprite's hot spot: true where the sprite's texel there is not fully
// transparent. Outside the sprite, without a texture or when the texture cannot be locked: false.
bool IsSpritePixelOpaque(const ostSprite& sprite, float x, float y);

}  // namespace OstrinEngine

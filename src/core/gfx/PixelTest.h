#pragma once
// Per-pixel hit tests against a texture's alpha.
#include <cstdint>
#include <vector>

#include "core/OST.h"

namespace OstrinEngine {

class ostSprite;

// (x, y) relative to the sprite's hot spot: true where the sprite's texel there is not fully
// transparent. Outside the sprite, without a texture or when the texture cannot be locked: false.
bool IsSpritePixelOpaque(const ostSprite& sprite, float x, float y);

// The same answer from the sprite's texels as they were when first asked: the texture is read
// once per texture and region, so that a test every frame needs no trip to the graphics device.
class CSpriteAlphaMask {
public:
    bool IsOpaque(const ostSprite& sprite, float x, float y);

private:
    // The texels of the sprite's region that lie in the texture.
    void Read(const ostSprite& sprite);

    bool read_ = false;
    ostTexture texture_;
    float srcX_ = 0.0f, srcY_ = 0.0f, width_ = 0.0f, height_ = 0.0f;
    int left_ = 0, top_ = 0, columns_ = 0, rows_ = 0;
    std::vector<bool> opaque_;
};

}  // namespace OstrinEngine

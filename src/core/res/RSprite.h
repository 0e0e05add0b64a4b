#pragma once
// A sprite cut from a texture: the texture is a Texture resource of that name, else the picture
// file of that name (both owned by the manager, not by the sprite).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostSprite;

class RSprite : public ResDesc {
public:
    RSprite() : RSprite(RES_SPRITE) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { sprite_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(sprite_); }
    ResDesc* Clone() const override { return new RSprite(*this); }
    ostSprite* Sprite() const { return sprite_.Get(); }

    std::string textureName;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float hotX = 0.0f, hotY = 0.0f;
    int blend = 2;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;
    bool flipX = false, flipY = false;
    // Kept with the declaration: nothing draws sprites rotated by it.
    float rotation = 0.0f;

protected:
    explicit RSprite(ResKind kind) : ResDesc(kind) {}
    RSprite(const RSprite&) = default;

    // The texture named by the declaration, or null (a sprite without a texture still draws).
    ostTexture LoadTexture(ostResourceManager* manager) const;
    // Colour, depth, blend, hot spot and flip of the declaration.
    void Apply(ostSprite& sprite) const;

private:
    struct Release {
        void operator()(ostSprite* sprite) const;
    };
    ResOwned<ostSprite*, Release> sprite_;
};

}  // namespace OstrinEngine

#pragma once
// A textured quad cut from a rectangle of its texture: hot spot, flip, per-vertex colour and
// depth, blend mode and an optional mask texture. Everything on screen is drawn through sprites
// or a quad record of its own.
//
// A sprite holds one reference on the core for its whole life (copies take their own). It does
// not own its textures: whoever loaded them frees them.
#include <cstdint>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/gfx/Rect.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

// A measure of a picture's rectangle in texels as it enters from a script: the core counts them
// in whole numbers, so not a number is 0 and what lies beyond any texture stops at a bound that
// every pixel count holds (2^24).
float TexelMeasure(float value);

// Scripts reach a sprite that an entity owns through a weak handle.
class ostSprite : public CWeakTarget {
public:
    // The source rectangle (x, y, w, h) in texels of the texture; without a texture the
    // texture size is 1 x 1, so the coordinates are the rectangle itself.
    ostSprite(ostTexture texture, float x, float y, float w, float h);
    ostSprite(const ostSprite& other) = default;
    ostSprite& operator=(const ostSprite& other) = default;

    // Draw with the hot spot at (x, y).
    void Render(float x, float y);
    // Rotated (radians) about the hot spot and scaled; both scales are used as given.
    void RenderEx(float x, float y, float rotation, float hscale, float vscale);
    // Stretched onto the rectangle (x1, y1)-(x2, y2); the hot spot plays no part.
    void RenderStretch(float x1, float y1, float x2, float y2);
    // The four corners given: top-left, top-right, bottom-right, bottom-left.
    void Render4V(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

    // A texture of another size keeps the same texel rectangle selected.
    void SetTexture(ostTexture texture);
    ostTexture GetTexture() const { return quad_.tex; }
    // Resizes the sprite; flips stay applied and the hot spot stays where it was.
    void SetTextureRect(float x, float y, float w, float h);
    void GetTextureRect(float* x, float* y, float* w, float* h) const;
    // The mask: its rectangle (x, y, w, h) in texels of the mask texture, mapped onto the
    // sprite. Resets the mask position; null removes the mask.
    void SetMask(ostTexture mask, float x, float y, float w, float h);
    ostTexture GetMask() const { return quad_.maskTex; }
    // Moves the mask under the sprite, in pixels.
    void SetMaskPosition(float x, float y);
    void GetMaskPosition(float* x, float* y) const;
    // Scale of the mask coordinates (the quad's own, which SetMask leaves alone).
    void SetMaskScale(float x, float y);

    // With hotSpotFollows the hot spot is mirrored with the picture.
    void SetFlip(bool horizontal, bool vertical, bool hotSpotFollows = false);
    void GetFlip(bool* horizontal, bool* vertical) const;

    // All four vertices, or one (0..3: top-left, top-right, bottom-right, bottom-left).
    void SetColor(uint32_t color, int vertex = -1);
    uint32_t GetColor(int vertex = 0) const;
    void SetZ(float z, int vertex = -1);
    float GetZ(int vertex = 0) const;
    void SetBlendMode(int blend) { quad_.blend = blend; }
    int GetBlendMode() const { return quad_.blend; }

    void SetHotSpot(float x, float y) {
        hotX_ = x;
        hotY_ = y;
    }
    void GetHotSpot(float* x, float* y) const;
    float GetHotX() const { return hotX_; }
    float GetHotY() const { return hotY_; }

    // The source rectangle's size.
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    // The texture's surface size the coordinates are divided by (1 x 1 without texture).
    float GetTextureWidth() const { return texWidth_; }
    float GetTextureHeight() const { return texHeight_; }

    // The axis-aligned box of the sprite as RenderEx (or Render) would place it.
    ostRect* GetBoundingBoxEx(float x, float y, float rotation, float hscale, float vscale, ostRect* rect) const;
    ostRect* GetBoundingBox(float x, float y, ostRect* rect) const;

    // The quad as last placed: vertices, textures and states.
    const ostMaskedQuad& GetQuad() const { return quad_; }

protected:
    // Sets the image coordinates of the unflipped rectangle (x, y, w, h) on the current
    // texture size, then re-applies the current flips without moving the hot spot.
    void SetImageCoords(float x, float y, float w, float h);
    // The texture's surface size, 1 x 1 without texture.
    void TextureSize(ostTexture texture, float* width, float* height) const;
    OST* Core() const { return core_.Get(); }

    ostMaskedQuad quad_;
    float srcX_ = 0.0f, srcY_ = 0.0f, width_ = 0.0f, height_ = 0.0f;
    float texWidth_ = 1.0f, texHeight_ = 1.0f;
    float hotX_ = 0.0f, hotY_ = 0.0f;
    bool flipX_ = false, flipY_ = false, hotSpotFlip_ = false;
    float maskX_ = 0.0f, maskY_ = 0.0f;

private:
    void Corners(float x, float y, float rotation, float hscale, float vscale, float out[8]) const;
    void Draw();

    CoreReference core_;
};

}  // namespace OstrinEngine

/*
 * Keeps a sprite's source rectangle in texels and a quad whose texture coordinates are that
 * rectangle divided by the texture's size. SetImageCoords, SetTexture and SetMask rewrite the
 * coordinates through SetCornerCoords, and SetFlip swaps them between corners, so flips live in
 * the vertex order itself. The Render methods write the vertex positions from the hot spot or the
 * given corners, turn the mask position into a fraction of the mask texture, and hand the quad to
 * the core in Draw. Corners is shared by RenderEx and the bounding boxes, so both place the sprite
 * the same way.
 */
#include "core/gfx/Sprite.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace OstrinEngine {
namespace {

// Lays the rectangle left, top to right, bottom on the quad's corners, clockwise from the top
// left, in the coordinate pair `u`, `v` (the picture's or the mask's).
void SetCornerCoords(ostVertex* corners, float ostVertex::*u, float ostVertex::*v, float left, float top, float right,
                     float bottom) {
    corners[0].*u = left;
    corners[0].*v = top;
    corners[1].*u = right;
    corners[1].*v = top;
    corners[2].*u = right;
    corners[2].*v = bottom;
    corners[3].*u = left;
    corners[3].*v = bottom;
}

}  // namespace

float TexelMeasure(float value) {
    constexpr float kFarthest = 16777216.0f;
    // NaN is caught first because std::clamp compares with less-than, which is false for NaN, so
    // NaN would pass through unchanged; 1e30 comes back as 16777216 and -1e30 as -16777216.
    return std::isnan(value) ? 0.0f : std::clamp(value, -kFarthest, kFarthest);
}

ostSprite::ostSprite(ostTexture texture, float x, float y, float w, float h) {
    quad_.tex = texture;
    quad_.blend = BLEND_DEFAULT;
    // The size must be known before SetImageCoords, which divides by it: on a 256 x 128 texture
    // the rectangle (64, 32, 32, 32) becomes u 0.25 to 0.375 and v 0.25 to 0.5.
    TextureSize(texture, &texWidth_, &texHeight_);
    srcX_ = x;
    srcY_ = y;
    width_ = w;
    height_ = h;
    for (ostVertex& v : quad_.v) {
        v.z = 0.5f;
        v.col = 0xFFFFFFFF;
    }
    SetImageCoords(x, y, w, h);
}

void ostSprite::TextureSize(ostTexture texture, float* width, float* height) const {
    *width = *height = 1.0f;
    if (!texture) return;
    const int w = core_->Texture_GetWidth(texture);
    const int h = core_->Texture_GetHeight(texture);
    // A handle the core does not know has no size; dividing by it would give infinities.
    if (w > 0) *width = static_cast<float>(w);
    if (h > 0) *height = static_cast<float>(h);
}

void ostSprite::SetImageCoords(float x, float y, float w, float h) {
    // The coordinates are written unflipped and the flags cleared to match them; SetFlip then
    // swaps the corners back for the saved flips. Because the flags are cleared first, SetFlip
    // sees no flip to undo or mirror, so hotX_ and hotY_ keep their values even when the size
    // changed.
    const bool flipX = flipX_, flipY = flipY_;
    SetCornerCoords(quad_.v, &ostVertex::tx, &ostVertex::ty, x / texWidth_, y / texHeight_, (x + w) / texWidth_,
                    (y + h) / texHeight_);
    flipX_ = flipY_ = false;
    SetFlip(flipX, flipY, hotSpotFlip_);
}

void ostSprite::SetTextureRect(float x, float y, float w, float h) {
    srcX_ = x;
    srcY_ = y;
    width_ = w;
    height_ = h;
    SetImageCoords(x, y, w, h);
}

void ostSprite::GetTextureRect(float* x, float* y, float* w, float* h) const {
    if (x) *x = srcX_;
    if (y) *y = srcY_;
    if (w) *w = width_;
    if (h) *h = height_;
}

void ostSprite::SetTexture(ostTexture texture) {
    quad_.tex = texture;
    float width = 1.0f, height = 1.0f;
    TextureSize(texture, &width, &height);
    // Only a change of size moves the normalized coordinates; another handle of the same size
    // keeps them as they are.
    if (width == texWidth_ && height == texHeight_) return;
    // The same texels stay selected on a texture of another size.
    const float tx1 = quad_.v[0].tx * texWidth_, ty1 = quad_.v[0].ty * texHeight_;
    const float tx2 = quad_.v[2].tx * texWidth_, ty2 = quad_.v[2].ty * texHeight_;
    texWidth_ = width;
    texHeight_ = height;
    SetCornerCoords(quad_.v, &ostVertex::tx, &ostVertex::ty, tx1 / width, ty1 / height, tx2 / width, ty2 / height);
}

void ostSprite::SetMask(ostTexture mask, float x, float y, float w, float h) {
    quad_.maskTex = mask;
    float mw = 1.0f, mh = 1.0f;
    TextureSize(mask, &mw, &mh);
    // Without a mask texture the size is 1 x 1 and the rectangle goes through as given; the mask
    // is laid unflipped whatever the picture's flips.
    SetCornerCoords(quad_.v, &ostVertex::tx2, &ostVertex::ty2, x / mw, y / mh, (x + w) / mw, (y + h) / mh);
    maskX_ = maskY_ = 0.0f;
}

void ostSprite::SetMaskPosition(float x, float y) {
    maskX_ = x;
    maskY_ = y;
}

void ostSprite::GetMaskPosition(float* x, float* y) const {
    if (x) *x = maskX_;
    if (y) *y = maskY_;
}

void ostSprite::SetMaskScale(float x, float y) {
    quad_.maskScaleX = x;
    quad_.maskScaleY = y;
}

void ostSprite::SetFlip(bool horizontal, bool vertical, bool hotSpotFollows) {
    // The hot spot is taken back to the unflipped picture, then mirrored again when it follows
    // the flip; both steps use the flips as they were, so keeping the flag keeps the hot spot.
    if (hotSpotFlip_) {
        // With the picture flipped horizontally, width 32 and hotX 4, turning hotSpotFollows on
        // mirrors the hot spot to 28, and turning it off again gives 4 back; calls that keep the
        // flag leave it where it is.
        if (flipX_) hotX_ = width_ - hotX_;
        if (flipY_) hotY_ = height_ - hotY_;
    }
    hotSpotFlip_ = hotSpotFollows;
    if (hotSpotFlip_) {
        if (flipX_) hotX_ = width_ - hotX_;
        if (flipY_) hotY_ = height_ - hotY_;
    }
    ostVertex* v = quad_.v;
    // Only a change from the current state swaps, so asking for the same flip twice does not undo
    // it; a horizontal flip exchanges left and right corners in both rows.
    if (horizontal != flipX_) {
        flipX_ = !flipX_;
        std::swap(v[0].tx, v[1].tx);
        std::swap(v[0].ty, v[1].ty);
        std::swap(v[3].tx, v[2].tx);
        std::swap(v[3].ty, v[2].ty);
    }
    if (vertical != flipY_) {
        flipY_ = !flipY_;
        std::swap(v[0].tx, v[3].tx);
        std::swap(v[0].ty, v[3].ty);
        std::swap(v[1].tx, v[2].tx);
        std::swap(v[1].ty, v[2].ty);
    }
}

void ostSprite::GetFlip(bool* horizontal, bool* vertical) const {
    if (horizontal) *horizontal = flipX_;
    if (vertical) *vertical = flipY_;
}

void ostSprite::SetColor(uint32_t color, int vertex) {
    // A negative vertex sets all four, 0 to 3 sets one, and any larger index is ignored; the
    // getters answer zero for indices outside 0 to 3.
    if (vertex < 0) {
        for (ostVertex& v : quad_.v) v.col = color;
    } else if (vertex < 4) {
        quad_.v[vertex].col = color;
    }
}

uint32_t ostSprite::GetColor(int vertex) const { return vertex >= 0 && vertex < 4 ? quad_.v[vertex].col : 0; }

void ostSprite::SetZ(float z, int vertex) {
    if (vertex < 0) {
        for (ostVertex& v : quad_.v) v.z = z;
    } else if (vertex < 4) {
        quad_.v[vertex].z = z;
    }
}

float ostSprite::GetZ(int vertex) const { return vertex >= 0 && vertex < 4 ? quad_.v[vertex].z : 0.0f; }

void ostSprite::GetHotSpot(float* x, float* y) const {
    if (x) *x = hotX_;
    if (y) *y = hotY_;
}

void ostSprite::Corners(float x, float y, float rotation, float hscale, float vscale, float out[8]) const {
    // Offsets of the left, top, right and bottom edges from the hot spot, scaled: width 32, height
    // 16, hot spot (16, 8), scale 2 at (100, 100) gives corners (68, 84), (132, 84), (132, 116)
    // and (68, 116).
    const float a1 = -hotX_ * hscale, b1 = -hotY_ * vscale;
    const float a2 = (width_ - hotX_) * hscale, b2 = (height_ - hotY_) * vscale;
    // Without rotation the trigonometry is skipped and the offsets are added as they are.
    if (rotation == 0.0f) {
        const float corners[8] = {x + a1, y + b1, x + a2, y + b1, x + a2, y + b2, x + a1, y + b2};
        std::copy(corners, corners + 8, out);
        return;
    }
    const float c = std::cos(rotation), s = std::sin(rotation);
    // Each offset is rotated about (x, y), corners in the order top-left, top-right, bottom-right,
    // bottom-left, which is the quad's vertex order.
    const float corners[8] = {a1 * c - b1 * s + x, a1 * s + b1 * c + y, a2 * c - b1 * s + x, a2 * s + b1 * c + y,
                              a2 * c - b2 * s + x, a2 * s + b2 * c + y, a1 * c - b2 * s + x, a1 * s + b2 * c + y};
    std::copy(corners, corners + 8, out);
}

void ostSprite::Draw() { core_->Gfx_RenderQuad(&quad_); }

void ostSprite::Render(float x, float y) {
    const float left = x - hotX_, top = y - hotY_;
    const float right = x + width_ - hotX_, bottom = y + height_ - hotY_;
    quad_.v[0].x = left;
    quad_.v[0].y = top;
    quad_.v[1].x = right;
    quad_.v[1].y = top;
    quad_.v[2].x = right;
    quad_.v[2].y = bottom;
    quad_.v[3].x = left;
    quad_.v[3].y = bottom;
    if (quad_.maskTex) {
        const float mw = static_cast<float>(core_->Texture_GetWidth(quad_.maskTex));
        const float mh = static_cast<float>(core_->Texture_GetHeight(quad_.maskTex));
        // The mask position in pixels, divided by the mask scale and the mask texture's size,
        // becomes an offset in mask coordinates: 16 pixels on a 64-wide mask at scale 1 gives
        // 0.25.
        quad_.maskOffsetX = maskX_ / quad_.maskScaleX / mw;
        quad_.maskOffsetY = maskY_ / quad_.maskScaleY / mh;
    }
    Draw();
}

void ostSprite::RenderEx(float x, float y, float rotation, float hscale, float vscale) {
    float corners[8];
    Corners(x, y, rotation, hscale, vscale, corners);
    for (int i = 0; i < 4; ++i) {
        quad_.v[i].x = corners[2 * i];
        quad_.v[i].y = corners[2 * i + 1];
    }
    if (quad_.maskTex) {
        const float mw = static_cast<float>(core_->Texture_GetWidth(quad_.maskTex));
        const float mh = static_cast<float>(core_->Texture_GetHeight(quad_.maskTex));
        float ox = maskX_ / quad_.maskScaleX / mw, oy = maskY_ / quad_.maskScaleY / mh;
        // The offset turns by the sprite's angle, so the mask keeps its place under a rotated
        // sprite.
        if (rotation != 0.0f) {
            const float c = std::cos(rotation), s = std::sin(rotation);
            const float rx = ox * c - oy * s, ry = oy * c + ox * s;
            ox = rx;
            oy = ry;
        }
        quad_.maskOffsetX = ox;
        quad_.maskOffsetY = oy;
    }
    Draw();
}

void ostSprite::RenderStretch(float x1, float y1, float x2, float y2) {
    quad_.v[0].x = x1;
    quad_.v[0].y = y1;
    quad_.v[1].x = x2;
    quad_.v[1].y = y1;
    quad_.v[2].x = x2;
    quad_.v[2].y = y2;
    quad_.v[3].x = x1;
    quad_.v[3].y = y2;
    if (quad_.maskTex) {
        const float mw = static_cast<float>(core_->Texture_GetWidth(quad_.maskTex));
        const float mh = static_cast<float>(core_->Texture_GetHeight(quad_.maskTex));
        // Source texels per screen pixel across the stretched width, negative when the picture is
        // flipped: 32 texels stretched over 64 pixels gives 0.5, so a mask position of 16 on a
        // 64-wide mask gives 0.125.
        const float rx = texWidth_ * (quad_.v[1].tx - quad_.v[0].tx) / (x2 - x1);
        const float ry = texHeight_ * (quad_.v[2].ty - quad_.v[1].ty) / (y2 - y1);
        quad_.maskOffsetX = rx * maskX_ / mw;
        quad_.maskOffsetY = ry * maskY_ / mh;
    }
    Draw();
}

void ostSprite::Render4V(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    quad_.v[0].x = x0;
    quad_.v[0].y = y0;
    quad_.v[1].x = x1;
    quad_.v[1].y = y1;
    quad_.v[2].x = x2;
    quad_.v[2].y = y2;
    quad_.v[3].x = x3;
    quad_.v[3].y = y3;
    if (quad_.maskTex) {
        // Here the mask scale plays no part; the offset is the position over the mask texture's
        // size alone.
        quad_.maskOffsetX = maskX_ / static_cast<float>(core_->Texture_GetWidth(quad_.maskTex));
        quad_.maskOffsetY = maskY_ / static_cast<float>(core_->Texture_GetHeight(quad_.maskTex));
    }
    Draw();
}

ostRect* ostSprite::GetBoundingBoxEx(float x, float y, float rotation, float hscale, float vscale,
                                     ostRect* rect) const {
    float corners[8];
    Corners(x, y, rotation, hscale, vscale, corners);
    // Clearing first makes the first corner set the box, so nothing of the rectangle's old
    // contents remains.
    rect->Clear();
    for (int i = 0; i < 4; ++i) rect->IncludePoint(corners[2 * i], corners[2 * i + 1]);
    return rect;
}

ostRect* ostSprite::GetBoundingBox(float x, float y, ostRect* rect) const {
    return GetBoundingBoxEx(x, y, 0.0f, 1.0f, 1.0f, rect);
}

}  // namespace OstrinEngine

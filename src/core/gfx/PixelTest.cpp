/*
 * Answers whether a point, given relative to a sprite's hot spot, lands on a texel whose top byte
 * is non-zero. PointOnSprite turns the point into a position inside the sprite's rectangle and
 * finds the texture and the rectangle's texel corner. IsSpritePixelOpaque then locks that one
 * texel on each call. CSpriteAlphaMask instead reads the whole reachable region once into a bit
 * grid and answers later tests from it, reading again only when the texture or rectangle changes.
 */
#include "core/gfx/PixelTest.h"

#include <algorithm>
#include <cmath>

#include "core/CoreReference.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {

namespace {

// Where a point, from the sprite's hot spot, falls on the sprite and in its texture.
struct SpritePoint {
    ostTexture texture{};
    float srcX = 0.0f, srcY = 0.0f;      // the sprite's corner in its texture
    float localX = 0.0f, localY = 0.0f;  // the point from that corner
};

// False outside the sprite or where it has no texture.
bool PointOnSprite(const ostSprite& sprite, float x, float y, SpritePoint* point) {
    // The hot spot sits hotX texels from the sprite's left edge, so adding it turns an offset from
    // the hot spot into one from the corner: with hot spot (8, 8) on a 16 x 16 sprite, x = -8
    // gives 0 (on) and x = 8 gives 16 (off).
    point->localX = sprite.GetHotX() + x;
    point->localY = sprite.GetHotY() + y;
    // Written as a negated conjunction so that a NaN coordinate, which fails every comparison,
    // counts as off the sprite.
    if (!(point->localX >= 0.0f && point->localX < sprite.GetWidth() && point->localY >= 0.0f &&
          point->localY < sprite.GetHeight()))
        return false;
    point->texture = sprite.GetTexture();
    if (!point->texture) return false;
    sprite.GetTextureRect(&point->srcX, &point->srcY, nullptr, nullptr);
    return true;
}

}  // namespace

bool IsSpritePixelOpaque(const ostSprite& sprite, float x, float y) {
    SpritePoint point;
    if (!PointOnSprite(sprite, x, y, &point)) return false;
    const ostTexture texture = point.texture;
    // The cast truncates toward zero, so texel (10.5 + 3.7) becomes 14.
    const int texelX = static_cast<int>(point.srcX + point.localX), texelY = static_cast<int>(point.srcY + point.localY);
    const CoreReference core;
    bool opaque = false;
    // A texel outside the texture cannot be locked: it is no hit either.
    if (texelX >= 0 && texelY >= 0 && texelX < core->Texture_GetWidth(texture) &&
        texelY < core->Texture_GetHeight(texture)) {
        if (const uint32_t* texel = core->Texture_Lock(texture, true, texelX, texelY, 1, 1)) {
            // A 32-bit value is at least 0x01000000 exactly when its top byte is non-zero, so only
            // a top byte of zero reads as no hit.
            opaque = *texel >= 0x01000000u;
            core->Texture_Unlock(texture);
        }
    }
    return opaque;
}

bool CSpriteAlphaMask::IsOpaque(const ostSprite& sprite, float x, float y) {
    SpritePoint point;
    if (!PointOnSprite(sprite, x, y, &point)) return false;
    // The cache is keyed only on the texture handle, the rectangle's corner and the sprite's size;
    // changes to the texels themselves go unseen until one of these differs.
    if (!read_ || point.texture != texture_ || point.srcX != srcX_ || point.srcY != srcY_ ||
        sprite.GetWidth() != width_ || sprite.GetHeight() != height_)
        Read(sprite);
    const int column = static_cast<int>(point.srcX + point.localX) - left_,
              row = static_cast<int>(point.srcY + point.localY) - top_;
    // Reached for texels the span left out because they lie outside the texture, or when Read
    // found nothing to read.
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    return opaque_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

void CSpriteAlphaMask::Read(const ostSprite& sprite) {
    read_ = true;
    texture_ = sprite.GetTexture();
    sprite.GetTextureRect(&srcX_, &srcY_, nullptr, nullptr);
    width_ = sprite.GetWidth();
    height_ = sprite.GetHeight();
    columns_ = rows_ = 0;
    opaque_.clear();
    const CoreReference core;
    const int textureWidth = core->Texture_GetWidth(texture_), textureHeight = core->Texture_GetHeight(texture_);
    // The texels IsSpritePixelOpaque can reach, within the texture.
    const auto span = [](float from, float length, int limit, int* first, int* count) {
        // Covers every whole texel that truncating srcX plus a local offset in [0, width) can
        // give, clipped to the texture: from 10.5 with width 4 the texels are 10 to 14 (start 10,
        // end 15, five columns); from -3 with width 5 on a 64-wide texture they are 0 to 2.
        const double start = std::max(0.0, std::floor(static_cast<double>(from)));
        const double end = std::min(static_cast<double>(limit), std::floor(static_cast<double>(from) + length) + 1.0);
        *first = static_cast<int>(start);
        *count = end > start ? static_cast<int>(end - start) : 0;
    };
    span(srcX_, width_, textureWidth, &left_, &columns_);
    span(srcY_, height_, textureHeight, &top_, &rows_);
    if (columns_ == 0 || rows_ == 0) return;
    const uint32_t* pixels = core->Texture_Lock(texture_, true);
    // With no lock the grid stays empty, so every test answers false; read_ stays true, so no new
    // read is tried until the key changes.
    if (!pixels) {
        columns_ = rows_ = 0;
        return;
    }
    opaque_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
    for (int row = 0; row < rows_; ++row) {
        // Rows of the locked texture are stepped textureWidth texels apart, and each row is read
        // from column left_.
        const uint32_t* line = pixels + static_cast<size_t>(top_ + row) * static_cast<size_t>(textureWidth);
        for (int column = 0; column < columns_; ++column)
            opaque_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)] =
                line[left_ + column] >= 0x01000000u;
    }
    core->Texture_Unlock(texture_);
}

}  // namespace OstrinEngine

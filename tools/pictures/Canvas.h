#pragma once
// A picture being drawn: RGBA texels, transparent to start with, and the few shapes the
// generators need. Colours are 0xAARRGGBB; shapes outside the picture are cut.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Png.h"

namespace OstrinEngine::pictures {

inline uint32_t Mix(uint32_t a, uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 0) {}

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Put(int x, int y, uint32_t color) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* texel = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
        texel[0] = static_cast<uint8_t>(color >> 16);
        texel[1] = static_cast<uint8_t>(color >> 8);
        texel[2] = static_cast<uint8_t>(color);
        texel[3] = static_cast<uint8_t>(color >> 24);
    }
    // Source over: the colour's alpha says how much of it covers the texel.
    void Blend(int x, int y, uint32_t color) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* texel = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
        const float a = static_cast<float>(color >> 24) / 255.0f, under = texel[3] / 255.0f * (1.0f - a);
        const float out = a + under;
        if (out <= 0.0f) return;
        for (int c = 0; c < 3; ++c) {
            const float source = static_cast<float>((color >> (16 - 8 * c)) & 0xFF);
            texel[c] = static_cast<uint8_t>(std::lround((source * a + texel[c] * under) / out));
        }
        texel[3] = static_cast<uint8_t>(std::lround(out * 255.0f));
    }
    // A smooth-edged shape: `inside(x, y)`, asked at 4 x 4 points of each texel of the rectangle
    // (picture coordinates), decides how much of the texel the colour `shade(x, y)` covers.
    template <class Inside, class Shade>
    void Fill(float left, float top, float width, float height, Inside inside, Shade shade) {
        for (int y = static_cast<int>(std::floor(top)); y < static_cast<int>(std::ceil(top + height)); ++y) {
            for (int x = static_cast<int>(std::floor(left)); x < static_cast<int>(std::ceil(left + width)); ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                if (hits == 0) continue;
                const uint32_t color = shade(x, y);
                const auto alpha = static_cast<uint32_t>(std::lround((color >> 24) * hits / 16.0f));
                Blend(x, y, (alpha << 24) | (color & 0xFFFFFF));
            }
        }
    }
    template <class Inside>
    void Fill(float left, float top, float width, float height, Inside inside, uint32_t color) {
        Fill(left, top, width, height, inside, [color](int, int) { return color; });
    }
    // Every texel of the rectangle that the test accepts gets the colour it gives.
    template <class Shade>
    void Paint(int left, int top, int width, int height, Shade shade) {
        for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y)
            for (int x = std::max(left, 0); x < std::min(left + width, width_); ++x)
                if (const uint32_t color = shade(x - left, y - top); color != kSkip) Put(x, y, color);
    }
    void Rect(int left, int top, int width, int height, uint32_t color) {
        Paint(left, top, width, height, [color](int, int) { return color; });
    }
    // Top colour to bottom colour.
    void VerticalGradient(int left, int top, int width, int height, uint32_t from, uint32_t to) {
        Paint(left, top, width, height, [&](int, int y) { return Mix(from, to, static_cast<float>(y) / height); });
    }
    void Ellipse(float cx, float cy, float rx, float ry, uint32_t color) {
        Paint(static_cast<int>(cx - rx), static_cast<int>(cy - ry), static_cast<int>(2 * rx + 2),
              static_cast<int>(2 * ry + 2), [&](int x, int y) {
                  const float dx = (static_cast<int>(cx - rx) + x + 0.5f - cx) / rx;
                  const float dy = (static_cast<int>(cy - ry) + y + 0.5f - cy) / ry;
                  return dx * dx + dy * dy <= 1.0f ? color : kSkip;
              });
    }
    // A rectangle with rounded corners: a border of the given width around the fill gradient.
    void Panel(int left, int top, int width, int height, int radius, int border, uint32_t borderColor,
               uint32_t fillTop, uint32_t fillBottom) {
        Paint(left, top, width, height, [&](int x, int y) {
            const float inside = RoundedInside(x + 0.5f, y + 0.5f, width, height, static_cast<float>(radius));
            if (inside < 0.0f) return kSkip;
            if (inside < static_cast<float>(border)) return borderColor;
            return Mix(fillTop, fillBottom, static_cast<float>(y) / height);
        });
    }

    bool Write(const std::filesystem::path& path) const { return WritePng(path, width_, height_, rgba_); }

    static constexpr uint32_t kSkip = 0x00FFFFFF;  // never drawn: shapes use it for "not here"

private:
    // How far inside the rounded rectangle the point is (negative: outside).
    static float RoundedInside(float x, float y, int width, int height, float radius) {
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float edge = std::min(std::min(x, w - x), std::min(y, h - y));
        const float cx = std::clamp(x, radius, w - radius), cy = std::clamp(y, radius, h - radius);
        const float corner = radius - std::hypot(x - cx, y - cy);
        return (x < radius || x > w - radius) && (y < radius || y > h - radius) ? std::min(corner, edge) : edge;
    }

    int width_, height_;
    std::vector<uint8_t> rgba_;
};

}  // namespace OstrinEngine::pictures

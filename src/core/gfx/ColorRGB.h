#pragma once
// A colour as four floats, nominally 0..1, and its packed 0xAARRGGBB form.
#include <cstdint>

namespace OstrinEngine {

class ostColorRGB {
public:
    ostColorRGB() = default;
    ostColorRGB(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
    explicit ostColorRGB(uint32_t packed) { SetHWColor(packed); }

    void SetHWColor(uint32_t packed);
    // Channels times 255, truncated; not clamped.
    uint32_t GetHWColor() const;

    ostColorRGB operator+(const ostColorRGB& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    ostColorRGB& operator+=(const ostColorRGB& c) {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ostColorRGB operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    ostColorRGB& operator*=(float s) {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }

    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

}  // namespace OstrinEngine

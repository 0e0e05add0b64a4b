#include "core/gfx/ColorRGB.h"

namespace OstrinEngine {

void ostColorRGB::SetHWColor(uint32_t packed) {
    a = static_cast<float>(packed >> 24) / 255.0f;
    r = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
    g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>(packed & 0xFF) / 255.0f;
}

uint32_t ostColorRGB::GetHWColor() const {
    // Out-of-range channels are not clamped; they spill into their neighbours as the packed
    // sum of the truncated products.
    const auto channel = [](float value) {
        const float scaled = value * 255.0f;
        // Beyond 64 bits (or not a number) the conversion itself would be undefined.
        if (!(scaled > -9.0e18f && scaled < 9.0e18f)) return 0u;
        return static_cast<uint32_t>(static_cast<int64_t>(scaled));
    };
    return (channel(a) << 24) + (channel(r) << 16) + (channel(g) << 8) + channel(b);
}

}  // namespace OstrinEngine

#pragma once
// What only the OpenGL device answers, asked on its render thread once the frames recorded
// before have run.
#include <cstdint>
#include <vector>

#include "platform/opengl/GlDevice.h"

namespace OstrinEngine::bench {

inline int DrawCallCount() {
    int calls = 0;
    platform::WithGlDevice([&](platform::GlDevice& device) { calls = device.DrawCallCount(); });
    return calls;
}

// Waits until every frame before has been drawn: a clock stopped after it counts whole frames.
inline void ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    platform::WithGlDevice([&](platform::GlDevice& device) { device.ReadBackBuffer(pixels, width, height); });
}

}  // namespace OstrinEngine::bench

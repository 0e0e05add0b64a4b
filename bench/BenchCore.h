#pragma once
// The core as the benchmarks that draw through it start it, and how they count frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QuadScene.h"
#include "core/OST_Impl.h"
#include "platform/opengl/GlDevice.h"
#include "util/Log.h"

namespace OstrinBench {

// A 1024 x 768 window (offscreen unless a video driver is chosen) without a frame-rate limit or
// vertical sync, the engine's log in `logPath`, not in the user's save folder. Null, said on
// stderr, when the graphics do not start.
inline OstrinEngine::OST_Impl* StartCore(const std::string& logPath) {
    using namespace OstrinEngine;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    CLog::Instance().SetPath(logPath);
    auto* core = static_cast<OST_Impl*>(ostCreate());
    core->System_SetStateInt(OST_SCREENWIDTH, kScreenWidth);
    core->System_SetStateInt(OST_SCREENHEIGHT, kScreenHeight);
    core->System_SetStateInt(OST_FPS, 0);
    core->System_SetStateBool(OST_WINDOWED, true);
    if (core->System_Initiate()) return core;
    std::fprintf(stderr, "graphics start-up failed: %s\n", core->System_GetErrorMessage());
    core->Release();
    return nullptr;
}

// Frames per second of `timed` frames after `warmUp` others, counted once the device has
// finished drawing.
template <typename Frame>
double MeasureFps(Frame&& frame, int warmUp, int timed) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    for (int i = 0; i < warmUp; ++i) frame();
    OstrinEngine::platform::ReadGlBackBuffer(pixels, width, height);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < timed; ++i) frame();
    OstrinEngine::platform::ReadGlBackBuffer(pixels, width, height);
    benchmark::DoNotOptimize(pixels.data());
    return timed / Seconds(start);
}

}  // namespace OstrinBench

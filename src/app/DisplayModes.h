#pragma once
// The display-mode test of the application's resolution checks (app/ScreenModePolicy.cpp).

namespace OstrinEngine {

// Whether the primary display lists a mode of exactly this size (any depth and refresh rate).
bool IsDisplayModeAvailable(int width, int height);

}  // namespace OstrinEngine

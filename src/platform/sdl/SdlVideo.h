#pragma once
// SDL video starts once, at the first display query or window.
#include <string>

namespace OstrinEngine::platform::sdl {
// Starts SDL video on the display the environment names (WAYLAND_DISPLAY, DISPLAY), or with the
// driver SDL_VIDEODRIVER asks for. SDL's own fallback to a driver without a screen is refused:
// drawing headless must be asked for. A failure is kept, with its reason, and not retried.
bool EnsureVideo();
// Why EnsureVideo failed; empty while it has not.
const std::string& VideoError();
// True when nothing is shown to a person (offscreen or dummy driver).
bool IsHeadless();
// Ends SDL: the last step of the platform's shutdown.
void Quit();
}  // namespace OstrinEngine::platform::sdl

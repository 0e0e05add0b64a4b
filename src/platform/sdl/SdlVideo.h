#pragma once
// SDL video starts once, at the first display query or window.
namespace OstrinEngine::platform::sdl {
bool EnsureVideo();
// True when nothing is shown to a person (offscreen or dummy driver).
bool IsHeadless();
}  // namespace OstrinEngine::platform::sdl

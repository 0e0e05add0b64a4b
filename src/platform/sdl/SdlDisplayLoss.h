#pragma once
// A window on an X server that goes away (a logout, a crash of the server): the game is asked to
// quit as SIGTERM asks and the display is reported lost, instead of Xlib ending the process from
// whichever thread met the loss. A script that never returns makes no call that would meet it,
// so a thread watches the connection too.
struct SDL_Window;

namespace OstrinEngine::platform::sdl {

// Watches the X connection `window` is on; nothing for other window systems.
void WatchDisplayLoss(SDL_Window* window);
// Before the window goes: its connection's end is no loss.
void StopWatchingDisplayLoss();

}  // namespace OstrinEngine::platform::sdl

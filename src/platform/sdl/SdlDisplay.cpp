/*
 * Answers screen questions from SDL's first display, starting video on demand through
 * sdl::EnsureVideo. When video or the desktop mode is unavailable, the desktop counts as 1024x768.
 * Once the display is reported lost, the work area and the mode list no longer ask SDL and fall
 * back as well.
 */
#include "platform/sdl/SdlDisplay.h"

#include <SDL.h>

#include "platform/QuitSignals.h"
#include "platform/sdl/SdlVideo.h"

namespace OstrinEngine::platform {
namespace {
SDL_DisplayMode Desktop() {
    SDL_DisplayMode mode{};
    if (!sdl::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        mode.w = 1024;
        mode.h = 768;
    }
    return mode;
}
}  // namespace

// reason must point to a string, since it is written whenever video cannot start.
bool SdlDisplay::Available(std::string* reason) {
    if (sdl::EnsureVideo()) return true;
    *reason = sdl::VideoError();
    return false;
}

int SdlDisplay::ScreenWidth() { return Desktop().w; }
int SdlDisplay::ScreenHeight() { return Desktop().h; }

int SdlDisplay::FullScreenClientWidth() {
    auto work = WorkArea();
    return work ? work->Width() : ScreenWidth();
}

int SdlDisplay::FullScreenClientHeight() {
    auto work = WorkArea();
    // The work area's height less the frame's caption height, leaving room for a window's caption
    // bar.
    return work ? work->Height() - kFrame.captionHeight : ScreenHeight();
}

std::optional<Rect> SdlDisplay::WorkArea() {
    SDL_Rect usable;
    if (DisplayLost() || !sdl::EnsureVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::nullopt;
    // Turned from SDL's x, y, width and height into edges: bounds at 0, 0 of 1920 by 1040 give the
    // rectangle 0, 0, 1920, 1040.
    return Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

std::vector<DisplayMode> SdlDisplay::Modes() {
    std::vector<DisplayMode> modes;
    // Only a failed video start returns an empty list.
    if (!sdl::EnsureVideo()) return modes;
    const int count = DisplayLost() ? 0 : SDL_GetNumDisplayModes(0);
    // SDL lists the largest first; mode numbers count up from the smallest, as the system does.
    for (int i = count - 1; i >= 0; --i) {
        SDL_DisplayMode mode;
        // Some drivers (offscreen) list a mode without a size: the desktop's mode stands for it.
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        modes.push_back({mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate});
    }
    // With no usable mode, the desktop's size stands as the single mode at 32 bits.
    if (modes.empty()) {
        SDL_DisplayMode desktop = Desktop();
        modes.push_back({desktop.w, desktop.h, 32, desktop.refresh_rate});
    }
    return modes;
}

}  // namespace OstrinEngine::platform

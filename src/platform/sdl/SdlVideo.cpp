#include "platform/sdl/SdlVideo.h"

#include <SDL.h>

#include <cstring>

#include "platform/posix/QuitSignals.h"

namespace OstrinEngine::platform::sdl {
namespace {

std::string& Failure() {
    static std::string failure;
    return failure;
}

std::string Variable(const char* name) {
    const char* value = SDL_getenv(name);
    return value ? value : "";
}

bool IsScreenless(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    std::string& failure = Failure();
    if (!failure.empty()) return false;
    // A refused close keeps the window: the engine decides, not SDL.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Alt+F4 reaches the engine as a key, which the window procedure turns into the close command.
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGTERM and SIGINT are ours: SDL's handlers only queue an event, which a script that never
    // returns keeps anyone from reading.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    const std::string asked = Variable("SDL_VIDEODRIVER");
    const std::string wayland = Variable("WAYLAND_DISPLAY"), x11 = Variable("DISPLAY");
    std::string where;
    if (asked.empty()) {
        // Only the desktops the environment names: SDL would otherwise end up drawing nowhere.
        std::string drivers;
        if (!wayland.empty()) {
            drivers = "wayland";
            where = "WAYLAND_DISPLAY=" + wayland;
        }
        if (!x11.empty()) {
            drivers += drivers.empty() ? "x11" : ",x11";
            where += (where.empty() ? "DISPLAY=" : ", DISPLAY=") + x11;
        }
        if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string reason = SDL_GetError();
        if (!asked.empty())
            failure = "the video driver SDL_VIDEODRIVER=" + asked + " cannot be started (" + reason + ")";
        else if (!where.empty())
            failure = "no window can be opened on the display " + where + " (" + reason + ")";
        else
            failure = "there is no display (" + reason + "); SDL_VIDEODRIVER=offscreen runs without one";
        return false;
    }
    if (asked.empty() && IsScreenless(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        failure = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set); SDL_VIDEODRIVER=offscreen "
                  "runs without one";
        return false;
    }
    posix::InstallQuitSignals();
    return true;
}

const std::string& VideoError() { return Failure(); }

bool IsHeadless() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (IsScreenless(driver)) return true;
    return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
}

void Quit() {
    posix::RemoveQuitSignals();
    SDL_Quit();
    Failure().clear();
}

}  // namespace OstrinEngine::platform::sdl

// Decision: a lost X display is a quit request, as SIGTERM is. Xlib's own answer, exit() from
// whichever thread met the loss (the render thread, as often as not) with the connection's lock
// held, deadlocks the static destructors against the main thread. So the connection's exit
// handler (libX11 1.7 and later) returns, and a thread watches the connection for its end, since
// a script that never returns makes no call that would meet it. From then on nothing reaches the
// display: the window forgets its calls, the render thread runs nothing more (the call it is in
// comes back from Xlib with the error and is waited for: it may hold its caller's references),
// and after the engine's own teardown (the exit save included) the process ends in the
// platform's place. Built alone, outside the unity build: Xlib's macros (None, Bool, ...) stay here.
#include "platform/sdl/SdlDisplayLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/posix/QuitSignals.h"

namespace OstrinEngine::platform::sdl {
namespace {

std::atomic<bool> g_lossTold{false};
std::atomic<XErrorHandler> g_errorHandlerBefore{nullptr};

// Xlib calls this, then the connection's exit handler, on the thread that met the loss; the exit
// handler tells it.
int OnDisplayIoError(Display*) { return 0; }

void Lost(const char* display) {
    ReportDisplayLost();
    if (!g_lossTold.exchange(true))
        std::fprintf(stderr, "The display %s went away: the game ends as when it is closed, and saves.\n", display);
    posix::RequestQuitFromAnyThread();
}

// Returning leaves the connection failing every later call (Xlib's own answer would end the
// process from this thread).
void OnDisplayGone(Display* display, void*) { Lost(DisplayString(display)); }

// Once the server is gone, the graphics library still hears of failed requests (a swap of
// buffers that no longer exist); the handler before (SDL's, ending in Xlib's) would end the process
// from that thread.
int OnDisplayError(Display* display, XErrorEvent* error) {
    if (DisplayLost()) return 0;
    const XErrorHandler before = g_errorHandlerBefore.load();
    return before ? before(display, error) : 0;
}

// Waits on the connection for its end alone (the events stay Xlib's to read), or for the stop.
class ConnectionWatch {
public:
    ConnectionWatch(int connection, std::string display) : display_(std::move(display)) {
        if (pipe2(stop_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this, connection] { Watch(connection); });
    }
    ~ConnectionWatch() {
        if (!thread_.joinable()) return;
        const char byte = 0;
        while (write(stop_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

private:
    void Watch(int connection) {
        pollfd fds[] = {{connection, POLLRDHUP, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
                Lost(display_.c_str());
                return;
            }
        }
    }

    std::string display_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

ConnectionWatch* g_watch = nullptr;

}  // namespace

void StopWatchingDisplayLoss() {
    delete g_watch;
    g_watch = nullptr;
}

void WatchDisplayLoss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // From the library SDL loaded: the program is not linked with it itself. The exit handler
    // came with libX11 1.7; before it, Xlib's own end stays.
    using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetIoErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    const auto setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    const auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
    const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    if (!setHandler || !setExitHandler || !setErrorHandler) return;
    setHandler(&OnDisplayIoError);
    const XErrorHandler before = setErrorHandler(&OnDisplayError);
    if (before != &OnDisplayError) g_errorHandlerBefore = before;
    setExitHandler(info.info.x11.display, &OnDisplayGone, nullptr);
    StopWatchingDisplayLoss();
    g_watch = new ConnectionWatch(ConnectionNumber(info.info.x11.display), DisplayString(info.info.x11.display));
}

}  // namespace OstrinEngine::platform::sdl

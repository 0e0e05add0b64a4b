#pragma once
// A private X server for one test (Xvfb on a display number it chooses itself), the X tools a
// person's hands stand in for, and what a window manager or a camera would do on it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace OstrinEngine::test {

// True when `program` is an executable on the PATH.
inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

class XServer {
public:
    // Starts Xvfb with one screen ("1280x1024x24" unless given) and a black root; it names the
    // free display it took.
    explicit XServer(const std::string& screen = "1280x1024x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end is closed first: it may be the very descriptor the write end goes to.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-br", "-nolisten",
                                         "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The server dies at once, as in a crash or a logout that takes it down; its clients are cut off.
    void Crash() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    bool Running() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

    // Runs an X tool on this display (`command` is written by the test, never from outside);
    // its standard output, or nothing when it failed.
    std::string Tool(const std::string& command) const {
        const std::string line = "DISPLAY=" + display_ + " timeout 60 " + command + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof(buffer), pipe)) out += buffer;
            if (pclose(pipe) != 0) out.clear();
        }
        return out;
    }
    // The "KEY=value" lines of a tool's --shell output.
    std::map<std::string, long> ShellValues(const std::string& command) const {
        std::map<std::string, long> values;
        std::istringstream lines(Tool(command));
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = std::strtol(line.c_str() + equals + 1, nullptr, 10);
        }
        return values;
    }

    // What a window manager sends when a person clicks a window's close button, sent only when the
    // window says it takes it; false when it does not.
    bool AskToClose(unsigned long window) const {
        ::Display* x = XOpenDisplay(display_.c_str());
        if (!x) return false;
        const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
        Atom* taken = nullptr;
        int count = 0;
        bool takesIt = false;
        if (XGetWMProtocols(x, window, &taken, &count)) {
            for (int i = 0; i < count; ++i) takesIt = takesIt || taken[i] == deleteWindow;
            XFree(taken);
        }
        if (takesIt) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(x, window, False, NoEventMask, &event);
            XSync(x, False);
        }
        XCloseDisplay(x);
        return takesIt;
    }

    // A window of another program shown and given the keyboard focus, as a person switching to
    // another program does; the window stays while `client` is open. False when it did not take it.
    bool FocusAnotherClient(::Display*& client) const {
        client = XOpenDisplay(display_.c_str());
        if (!client) return false;
        const Window other = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 200, 200, 0, 0, 0);
        XSelectInput(client, other, StructureNotifyMask | FocusChangeMask);
        XMapWindow(client, other);
        for (XEvent event;;) {  // focus can only go to a window once it is viewable
            XNextEvent(client, &event);
            if (event.type == MapNotify) break;
        }
        XSetInputFocus(client, other, RevertToParent, CurrentTime);
        XSync(client, False);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(client, &focused, &revert);
        return focused == other;
    }

    // The whole screen as a person sees it, 0xRRGGBB per pixel, rows top first; empty on failure.
    std::vector<uint32_t> Screenshot(int& width, int& height) const {
        std::vector<uint32_t> pixels;
        ::Display* x = XOpenDisplay(display_.c_str());
        if (!x) return pixels;
        const Window root = DefaultRootWindow(x);
        XWindowAttributes attributes;
        XGetWindowAttributes(x, root, &attributes);
        width = attributes.width;
        height = attributes.height;
        if (XImage* image = XGetImage(x, root, 0, 0, width, height, AllPlanes, ZPixmap)) {
            const auto channel = [](unsigned long pixel, unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                return static_cast<uint32_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
            };
            pixels.reserve(static_cast<size_t>(width) * height);
            for (int py = 0; py < height; ++py) {
                for (int px = 0; px < width; ++px) {
                    const unsigned long pixel = XGetPixel(image, px, py);
                    pixels.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                                     channel(pixel, image->blue_mask));
                }
            }
            XDestroyImage(image);
        }
        XCloseDisplay(x);
        return pixels;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Every place and size one window takes on the screen from the watch's start, as the server
// tells them, transient ones included: a window that was too big for a moment was too big.
class WindowWatch {
public:
    struct Geometry {
        int x, y, width, height;
    };
    WindowWatch(const std::string& display, Window window) : x_(XOpenDisplay(display.c_str())), window_(window) {
        if (!x_) return;
        XSelectInput(x_, window_, StructureNotifyMask);
        XSync(x_, False);
    }
    ~WindowWatch() {
        if (x_) XCloseDisplay(x_);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool Open() const { return x_ != nullptr; }
    // The geometries told so far, and last the window's geometry now, in screen coordinates.
    std::vector<Geometry> Seen() {
        if (!x_) return seen_;
        XSync(x_, False);
        while (XPending(x_) > 0) {
            XEvent event;
            XNextEvent(x_, &event);
            if (event.type != ConfigureNotify) continue;
            // Told relative to the parent, which is the root: no desktop frames the window here.
            const XConfigureEvent& c = event.xconfigure;
            seen_.push_back({c.x, c.y, c.width, c.height});
        }
        std::vector<Geometry> all = seen_;
        XWindowAttributes now;
        Window child = 0;
        int sx = 0, sy = 0;
        if (XGetWindowAttributes(x_, window_, &now) &&
            XTranslateCoordinates(x_, window_, DefaultRootWindow(x_), 0, 0, &sx, &sy, &child))
            all.push_back({sx, sy, now.width, now.height});
        return all;
    }

private:
    ::Display* x_;
    Window window_;
    std::vector<Geometry> seen_;
};

}  // namespace OstrinEngine::test

// ostrin-box: shows a message box and ends when it is closed: status 0, or 1 where none could be
// shown. Arguments after the game's number: the kind (info, warning, error), the caption, the
// text. The box's library may show it from a process of its own; whatever ends this program
// (the game's end included) ends its whole process group, so nothing of the box outlives it.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "HelperStart.h"

namespace {

void EndTheGroup(int) { kill(0, SIGKILL); }

// The box's library breaks lines only where the text does: a long line (a save folder's path
// within a sentence) would run off the screen. Lines are broken at spaces, a word too long for
// a line after a '/' where it has one.
std::string Wrapped(const char* text) {
    constexpr size_t kWidth = 72;
    std::string out, line;
    const auto flush = [&] {
        while (line.size() > kWidth) {
            size_t cut = line.rfind(' ', kWidth);
            size_t next = cut + 1;
            if (cut == std::string::npos || cut == 0) {
                cut = line.rfind('/', kWidth - 1);
                cut = cut == std::string::npos || cut == 0 ? kWidth : cut + 1;
                next = cut;
            }
            out.append(line, 0, cut).push_back('\n');
            line.erase(0, next);
        }
        out += line;
        line.clear();
    };
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            flush();
            out.push_back('\n');
        } else {
            line.push_back(*c);
        }
    }
    flush();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The group it ends is its own, however it was started.
    setpgid(0, 0);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction action {};
        action.sa_handler = EndTheGroup;
        sigaction(signal, &action, nullptr);
    }
    if (!OstrinEngine::helpers::TieToGame(argc, argv, SIGTERM) || argc < 5) return 1;
    const Uint32 flags = std::strcmp(argv[2], "error") == 0     ? SDL_MESSAGEBOX_ERROR
                         : std::strcmp(argv[2], "warning") == 0 ? SDL_MESSAGEBOX_WARNING
                                                                : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, argv[3], Wrapped(argv[4]).c_str(), nullptr) == 0 ? 0 : 1;
}

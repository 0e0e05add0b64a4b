// ostrin-box: shows a message box and ends when it is closed: status 0, or 1 where none could be
// shown. Arguments after the game's number: the kind (info, warning, error), the caption, the
// text. The box's library may show it from a process of its own; whatever ends this program
// (the game's end included) ends its whole process group, so nothing of the box outlives it.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "HelperStart.h"

namespace {

void EndTheGroup(int) { kill(0, SIGKILL); }

}  // namespace

int main(int argc, char** argv) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction action {};
        action.sa_handler = EndTheGroup;
        sigaction(signal, &action, nullptr);
    }
    if (!OstrinEngine::helpers::TieToGame(argc, argv, SIGTERM) || argc < 5) return 1;
    const Uint32 flags = std::strcmp(argv[2], "error") == 0     ? SDL_MESSAGEBOX_ERROR
                         : std::strcmp(argv[2], "warning") == 0 ? SDL_MESSAGEBOX_WARNING
                                                                : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, argv[3], argv[4], nullptr) == 0 ? 0 : 1;
}

#pragma once
// What every helper program does first: it ends with the game's thread that started it (the
// kernel sends `deathSignal` then), it dumps no core, and it ends at once where the game had
// already gone before it could ask for that. argv[1] is the number of the game's process.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace OstrinEngine::helpers {

inline bool TieToGame(int argc, char** argv, int deathSignal) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc < 2 || prctl(PR_SET_PDEATHSIG, deathSignal) != 0) return false;
    return getppid() == static_cast<pid_t>(std::atol(argv[1]));
}

}  // namespace OstrinEngine::helpers

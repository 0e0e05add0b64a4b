// ostrin-probe: loads the module on its standard input as the engine would and writes what it
// found (ModuleProbeAnswer) to its standard output. The engine refuses a module whose probe runs
// out of processor time (the first argument after the game's number, in seconds): nothing stops
// a library call once started but the end of its process.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <vector>

#include "HelperStart.h"
#include "platform/openal/ModuleProbe.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine;
    if (!helpers::TieToGame(argc, argv, SIGKILL) || argc < 3) return 2;
    const rlim_t seconds = static_cast<rlim_t>(std::atol(argv[2]));
    const rlimit cpu{seconds, seconds + 1};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0) return 2;
    std::vector<char> bytes;
    char block[65536];
    for (ssize_t n; (n = read(STDIN_FILENO, block, sizeof block)) != 0;) {
        if (n < 0) return 2;
        bytes.insert(bytes.end(), block, block + n);
    }
    platform::ModuleProbeAnswer answer;
    try {
        std::ostringstream log;
        openmpt::module module(bytes, log, platform::ModuleControls());
        answer.seconds = module.get_duration_seconds();
        answer.loaded = 1;
    } catch (...) {
    }
    return write(STDOUT_FILENO, &answer, sizeof answer) == ssize_t(sizeof answer) ? 0 : 1;
}

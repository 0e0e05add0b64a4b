// ostrin-probe: loads modules as the engine would, one a request on its standard input (a
// ModuleProbeRequest, then the module's bytes), and answers each with what it found (a
// ModuleProbeAnswer) on its standard output, until its input ends. Each load has its share of
// processor time (the first argument after the game's number, in seconds), past which the kernel
// ends the program: nothing stops a library call once started but the end of its process.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <vector>

#include "HelperStart.h"
#include "platform/openal/ModuleProbe.h"

namespace {

bool ReadAll(void* into, size_t size) {
    char* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = read(STDIN_FILENO, at, size);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

double CpuSecondsUsed() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace OstrinEngine;
    if (!helpers::TieToGame(argc, argv, SIGKILL) || argc < 3) return 2;
    const double share = std::atof(argv[2]);
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    std::vector<char> bytes;
    for (platform::ModuleProbeRequest request; ReadAll(&request, sizeof request);) {
        if (request.size > platform::kMostProbedModuleBytes) return 2;
        bytes.resize(request.size);
        if (!ReadAll(bytes.data(), bytes.size())) return 2;
        // SIGXCPU, at its default, ends the program once this load has had its share.
        cpu.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(std::ceil(CpuSecondsUsed() + share)), cpu.rlim_max);
        if (setrlimit(RLIMIT_CPU, &cpu) != 0) return 2;
        platform::ModuleProbeAnswer answer;
        try {
            std::ostringstream log;
            openmpt::module module(bytes, log, platform::ModuleControls());
            answer.seconds = module.get_duration_seconds();
            answer.loaded = 1;
        } catch (...) {
        }
        if (write(STDOUT_FILENO, &answer, sizeof answer) != ssize_t(sizeof answer)) return 1;
    }
    return 0;
}

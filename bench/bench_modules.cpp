// bench_modules [SMALL LARGE [MEMORY]]: what loading small modules costs, at two counts side by
// side (10 and 30 modules of three orders by default), in a process that holds MEMORY MiB written
// (300 by default, standing for a game's memory):
//   unbounded    the module library's load alone, in this process: no bound on its time
//   fork probe   each module first loaded in a fork of this process with a CPU limit, as the
//                engine did before
//   exec probe   each module first loaded by the probe program (ostrin-probe), started once with
//                exec and kept, as the engine does
// Each prints the processor time of this process and its children, and the wall-clock time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ModuleFiles.h"
#include "ProcessTable.h"
#include "platform/AudioLibrary.h"
#include "platform/openal/AudioDecoder.h"
#include "platform/openal/ModuleProbe.h"

using namespace OstrinEngine;

namespace {

// The processor time of this process, of its children that ended and of those still running (the
// probe program, kept between loads).
double CpuSeconds() {
    double seconds = 0;
    for (const test::ProcessEntry& process : test::Processes())
        if (process.parent == getpid()) seconds += test::CpuSeconds(process.pid);
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// The engine's load before: a fork that loads the module under a CPU limit and answers on a pipe.
bool ForkProbe(const std::string& bytes) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const rlimit cpu{platform::kModuleLoadCpuSeconds, platform::kModuleLoadCpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        platform::ModuleProbeAnswer answer;
        try {
            std::ostringstream log;
            openmpt::module module(bytes.data(), bytes.size(), log, platform::ModuleControls());
            answer.seconds = module.get_duration_seconds();
            answer.loaded = 1;
        } catch (...) {
        }
        _exit(write(pipeEnds[1], &answer, sizeof answer) == ssize_t(sizeof answer) ? 0 : 1);
    }
    close(pipeEnds[1]);
    platform::ModuleProbeAnswer answer;
    const bool read = ::read(pipeEnds[0], &answer, sizeof answer) == ssize_t(sizeof answer);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return read && answer.loaded;
}

void Measure(const char* name, int count, const std::string& module, const std::function<bool(const std::string&)>& load) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    int loaded = 0;
    for (int i = 0; i < count; ++i) loaded += load(module) ? 1 : 0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-12s %3d modules (%d loaded): %7.1f ms CPU, %7.1f ms wall, %6.2f ms CPU a module\n", name, count,
                loaded, (CpuSeconds() - cpu) * 1e3, wall * 1e3, (CpuSeconds() - cpu) * 1e3 / count);
}

bool Decoder(const std::string& bytes) {
    platform::AudioError error = platform::AudioError::Ok;
    return platform::OpenModule(platform::AudioSource::Memory(bytes.data(), bytes.size()), 44100, &error) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The probe program is in the build folder, not beside this one.
    ::setenv("OSTRIN_HELPER_DIR", OSTRIN_HELPER_DIR, 0);
    const int counts[] = {argc > 2 ? std::atoi(argv[1]) : 10, argc > 2 ? std::atoi(argv[2]) : 30};
    const size_t memory = size_t(argc > 3 ? std::atoi(argv[3]) : 300) << 20;
    std::unique_ptr<char[]> held(new char[memory]);
    std::memset(held.get(), 1, memory);
    const std::string module = platform::MakeModule(3);
    for (const int count : counts) {
        std::printf("%d modules, %zu MiB held:\n", count, memory >> 20);
        platform::ProbeModules(false);
        Measure("unbounded", count, module, Decoder);
        Measure("fork probe", count, module, [](const std::string& bytes) { return ForkProbe(bytes) && Decoder(bytes); });
        platform::ProbeModules(true);
        // From a thread of its own, so that each count pays for a start of the probe.
        std::thread([&] { Measure("exec probe", count, module, Decoder); }).join();
    }
    return 0;
}

// bench_coroutines [SMALL LARGE]: what scripts pay for the watch that lets a quit request reach a
// loop in any thread, with no request standing. The same arithmetic loop runs on the main thread,
// inside one coroutine that yields between rounds, and in a fresh coroutine each round, at two
// sizes (rounds of 100 additions) side by side; the last column is the time against the main
// thread's (processor time of the
// best of nine runs). Without arguments: 20000 and 80000 rounds.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ThreadClock.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

using namespace OstrinEngine;
using OstrinBench::ThreadMs;

namespace {

const char* const kSetUp = R"(
    function Work()
        local s = 0
        for i = 1, 100 do s = s + i % 7 end
        return s
    end
    function OnMain(rounds)
        local total = 0
        for r = 1, rounds do total = total + Work() end
        return total
    end
    function InOneCoroutine(rounds)
        local co = coroutine.wrap(function()
            while true do coroutine.yield(Work()) end
        end)
        local total = 0
        for r = 1, rounds do total = total + co() end
        return total
    end
    function FreshCoroutines(rounds)
        local total = 0
        for r = 1, rounds do
            local _, value = coroutine.resume(coroutine.create(Work))
            total = total + value
        end
        return total
    end
)";

// Milliseconds of the best of several runs of `function`(rounds).
double Best(const char* function, int rounds) {
    double best = 1e30;
    for (int run = 0; run < 9; ++run) {
        const double start = ThreadMs();
        CScriptManager::Instance().DoString(std::string(function) + "(" + std::to_string(rounds) + ")", "=bench");
        best = std::min(best, ThreadMs() - start);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: %s [SMALL LARGE]\n", argv[0]);
        return 2;
    }
    const std::string run = std::string(P_tmpdir) + "/bench_coroutines-" + std::to_string(getpid());
    std::filesystem::create_directories(run);
    CLog::Instance().SetPath(run + "/Log.txt");
    const int sizes[2] = {argc == 3 ? std::atoi(argv[1]) : 20000, argc == 3 ? std::atoi(argv[2]) : 80000};
    CScriptManager::Instance().DoString(kSetUp, "=setup");

    std::printf("%-36s %10s %14s %12s\n", "rounds of 100 additions", "ms", "us per round", "x main");
    for (const int rounds : sizes) {
        const double main = Best("OnMain", rounds);
        for (const char* function : {"OnMain", "InOneCoroutine", "FreshCoroutines"}) {
            const double ms = function == std::string("OnMain") ? main : Best(function, rounds);
            std::printf("  %7d %-26s %10.1f %14.3f %12.3f\n", rounds, function, ms, 1000.0 * ms / rounds, ms / main);
        }
    }
    CScriptManager::Shutdown();
    CLog::Instance().SetPath("");
    std::filesystem::remove_all(run);
    return 0;
}

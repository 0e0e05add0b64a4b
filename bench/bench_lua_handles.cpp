// bench_lua_handles [SMALL LARGE]: what a script pays each time it is given an engine object as a
// weak handle (an entity's GetParent), and each time it calls a base class's getter through one
// (a rendered entity's GetScaleX: the handle's cast), at two sizes side by side: processor time
// of the best of nine runs and the process's malloc calls per call (every allocator user counted:
// the binding library's own storage included). Without arguments: 100000 and 400000.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/ScriptBindings.h"
#include "ThreadClock.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

extern "C" void* __libc_malloc(size_t size);

namespace {
std::atomic<unsigned long long> g_mallocs{0};
}  // namespace

// Every malloc of the process, the libraries' included, is counted.
extern "C" void* malloc(size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

using namespace OstrinEngine;
using OstrinBench::ThreadMs;

namespace {

const char* const kSetUp = R"(
    parent = CreateRenderedEntity()
    child = CreateRenderedEntity()
    child:AttachTo(parent)
    function Given(count)
        local found = 0
        for i = 1, count do
            if child:GetParent() ~= nil then found = found + 1 end
        end
        return found
    end
    function Asked(count)
        local sum = 0
        for i = 1, count do sum = sum + child:GetScaleX() end
        return sum
    end
)";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: %s [SMALL LARGE]\n", argv[0]);
        return 2;
    }
    const std::string run = std::string(P_tmpdir) + "/bench_lua_handles-" + std::to_string(getpid());
    std::filesystem::create_directories(run);
    CLog::Instance().SetPath(run + "/Log.txt");
    const int sizes[2] = {argc == 3 ? std::atoi(argv[1]) : 100000, argc == 3 ? std::atoi(argv[2]) : 400000};
    CScriptManager::SetBindings(&QueueScriptBindings);
    CScriptManager& scripts = CScriptManager::Instance();
    if (!scripts.DoString(kSetUp, "=setup")) {
        std::fprintf(stderr, "the set-up script failed (see %s/Log.txt)\n", run.c_str());
        return 1;
    }

    std::printf("%-28s %10s %14s %16s\n", "calls", "ms", "ns per call", "mallocs each");
    for (const char* function : {"Given", "Asked"}) {
        for (const int count : sizes) {
            double best = 1e30, mallocs = 0;
            for (int attempt = 0; attempt < 9; ++attempt) {
                const unsigned long long before = g_mallocs.load();
                const double start = ThreadMs();
                scripts.DoString(std::string(function) + "(" + std::to_string(count) + ")", "=bench");
                best = std::min(best, ThreadMs() - start);
                mallocs = static_cast<double>(g_mallocs.load() - before) / count;
            }
            std::printf("  %9d %-16s %10.1f %14.1f %16.3f\n", count,
                        function == std::string("Given") ? "GetParent" : "GetScaleX", best, 1e6 * best / count, mallocs);
        }
    }
    CScriptManager::Shutdown();
    CLog::Instance().SetPath("");
    std::filesystem::remove_all(run);
    return 0;
}

// bench_saves [SMALL LARGE [FOLDER]]: what one save of all players costs, at two player counts
// side by side (200 and 1000 by default), in FOLDER (the temporary folder by default; put it on
// the disk the players' saves live on):
//   one by one   every profile written as a lone file is (a temporary file, a flush, a rename,
//                a flush of the folder), then the list: what a save of all players cost before
//   SavePlayers  the players' save as it is: all profiles written and flushed, renamed, one
//                flush of the folder, then the list
// Each prints the flushes one save asked for and its time, the best of five saves.
// Then what reading one file costs, at 256 KiB and 1 MiB (processor time, the best of three):
//   ordinary     a profile of that size, as the engine writes it
//   "<?a>"       a file of "<?a>" alone, which the reader once searched to its end from each
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "ThreadClock.h"
#include "app/ScriptBindings.h"
#include "profile/PlayerProfilesManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace {

long g_flushes = 0;

}  // namespace

// The engine's flushes, counted on their way to the C library.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    ++g_flushes;
    return real(fd);
}

using namespace OstrinEngine;

namespace {

struct Cost {
    long flushes = 0;
    double ms = 0;
};

Cost Measure(const std::function<void()>& save) {
    Cost best{0, 1e30};
    for (int round = 0; round < 5; ++round) {
        g_flushes = 0;
        const auto start = std::chrono::steady_clock::now();
        save();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = {g_flushes, std::min(best.ms, ms)};
    }
    return best;
}

void Run(int players, const std::string& folder) {
    std::filesystem::remove_all(folder + "/Saves");
    PlayerProfilesManager::Destroy();
    PlayerProfilesManager& manager = PlayerProfilesManager::Instance();
    manager.SetVersionText("1.0");
    manager.SetPlayersFile(folder + "/", PlayerProfilesManager::kPlayersFile);
    for (int i = 0; i < players; ++i) {
        const std::string name = "Player" + std::to_string(i);
        manager.AddPlayer(name);
        CGameState& state = manager.GetPlayer(name)->gameState;
        for (int k = 0; k < 20; ++k) state.AddState("state" + std::to_string(k), std::to_string(i * k));
    }
    manager.SavePlayers();
    XMLDocument list("ProfilesMain");
    const Cost oneByOne = Measure([&] {
        for (PlayerProfile* player : manager.GetPlayers()) player->gameState.Save(player->gameState.GetPath());
        list.Save(folder + "/Saves/List.xml");
    });
    const Cost together = Measure([&] { manager.SavePlayers(); });
    std::printf("  %5d players  one by one: %5ld flushes %9.1f ms   SavePlayers: %5ld flushes %9.1f ms\n", players,
                oneByOne.flushes, oneByOne.ms, together.flushes, together.ms);
}

// Processor milliseconds of one read of the file, the best of three; a read that takes seconds
// is not repeated.
double ReadMs(const std::string& path) {
    double best = 1e30;
    for (int round = 0; round < 3 && (round == 0 || best < 2000); ++round) {
        XMLDocument document("");
        const double start = OstrinBench::ThreadMs();
        document.Load(path);
        best = std::min(best, OstrinBench::ThreadMs() - start);
    }
    return best;
}

void RunReads(const std::string& folder) {
    std::printf("reading one file, processor time, best of three\n");
    for (const size_t size : {size_t{256} * 1024, size_t{1024} * 1024}) {
        std::string ordinary = "<PlayerProfile>\r\n    <Name>Anna</Name>\r\n    <Data>\r\n        <GameStates Key=\"Main\">\r\n";
        for (int i = 0; ordinary.size() < size - 64; ++i)
            ordinary += "            <GameState Key=\"state" + std::to_string(i) + "\" Value=\"" + std::to_string(i * 7) + "\"/>\r\n";
        ordinary += "        </GameStates>\r\n    </Data>\r\n</PlayerProfile>";
        std::string instructions;
        while (instructions.size() < size) instructions += "<?a>";
        const std::string path = folder + "/read.xml";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(ordinary.data(), 1, ordinary.size(), file);
        std::fclose(file);
        const double ordinaryMs = ReadMs(path);
        file = std::fopen(path.c_str(), "wb");
        std::fwrite(instructions.data(), 1, instructions.size(), file);
        std::fclose(file);
        const double instructionsMs = ReadMs(path);
        std::printf("  %5zu KiB  ordinary: %9.1f ms   \"<?a>\": %9.1f ms\n", size / 1024, ordinaryMs, instructionsMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s [SMALL LARGE [FOLDER]]\n", argv[0]);
        return 2;
    }
    const int sizes[2] = {argc > 1 ? std::atoi(argv[1]) : 200, argc > 1 ? std::atoi(argv[2]) : 1000};
    const std::string folder = (argc == 4 ? std::string(argv[3]) : std::string(P_tmpdir)) + "/bench_saves-" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder);
    CLog::Instance().SetPath(folder + "/Log.txt");
    CScriptManager::SetBindings(&QueueScriptBindings);
    std::printf("one save of all players, best of five\n");
    for (int players : sizes) Run(players, folder);
    RunReads(folder);
    PlayerProfilesManager::Destroy();
    CScriptManager::Shutdown();
    CLog::Instance().SetPath("");
    std::filesystem::remove_all(folder);
    return 0;
}

#pragma once
// The fixture game "savefailure", packed, with what its runs leave: the progress its scripts
// mark, the program's standard error and the path of the player's profile.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine::testing {

class SaveFailureGame : public EngineRunFixture {
protected:
    void SetUp() override { Pack("", "savefailure"); }

    std::string Progress() const { return ReadFile(game / "progress.txt"); }
    std::string Errors() const { return ReadFile(game / "stderr.txt"); }
    std::string Profile() const { return home / "data/Harwick/Duskvane_Thornquell/Saves/Anna_profile.xml"; }

    // The program in `environment`, started with files limited to 64 KiB, so that its first save
    // fails: a write past that fails (EFBIG) instead of raising the signal.
    std::unique_ptr<test::ProgramRun> StartWithSmallFiles(const std::map<std::string, std::string>& environment,
                                                          const std::string& program = OSTRIN_PROGRAM) {
        rlimit kept{};
        getrlimit(RLIMIT_FSIZE, &kept);
        rlimit limited = kept;
        limited.rlim_cur = std::min<rlim_t>(64 * 1024, kept.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limited);
        const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
        auto run = std::make_unique<test::ProgramRun>(program, game.Path(), environment, game / "stderr.txt");
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, keptSignal);
        return run;
    }
    // The program in `environment` on a disk whose every flush of a folder fails (EIO), so that
    // every save fails once its files are renamed.
    std::unique_ptr<test::ProgramRun> StartWithFailingFolderFlush(std::map<std::string, std::string> environment) {
        const char* preloaded = std::getenv("LD_PRELOAD");
        environment["LD_PRELOAD"] = (preloaded && *preloaded ? std::string(preloaded) + ":" : std::string()) +
                                    OSTRIN_FAILING_FOLDER_FLUSH;
        return std::make_unique<test::ProgramRun>(OSTRIN_PROGRAM, game.Path(), environment, game / "stderr.txt");
    }
};

}  // namespace OstrinEngine::testing

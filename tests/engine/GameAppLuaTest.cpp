// The built program on a fixture game that calls every method of the application's Lua class
// ("GameApp", APP) and writes the answers; documents and addresses reach the desktop's opener,
// here a stand-in first on the PATH that records what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GameAppLuaTest : public testing::EngineRunFixture {
protected:
    void SetUp() override {
        const std::string tools = std::filesystem::path(OSTRIN_PACK_TOOL).parent_path().string();
        const std::string pack = std::string(OSTRIN_PACK_TOOL) + " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/gameapp " +
                                 game / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        ASSERT_EQ(std::system((tools + "/ostrin-pictures " + game.Path()).c_str()), 0);
        testing::WriteFile(game / "Link.txt", "https://example.org/docs\n");
        testing::WriteFile(game / "Data/Docs/Manual.pdf", "%PDF");
        testing::WriteFile(home / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$OPENED_LIST\"\n");
        std::filesystem::permissions(home / "bin/xdg-open", std::filesystem::perms::owner_all);
    }
    // The opener runs on its own: waits until it has recorded `count` targets.
    std::vector<std::string> Opened(size_t count) const {
        std::vector<std::string> lines;
        testing::WaitUntil([&] {
            lines = Lines(testing::ReadFile(home / "opened.txt"));
            return lines.size() >= count;
        });
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(GameAppLuaTest, ScriptsReachTheApplicationThroughItsLuaClass) {
    auto environment = Environment();
    environment["PATH"] = home / "bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    environment["OPENED_LIST"] = home / "opened.txt";
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), environment);
    // "Exit" ends the game by itself; a run that never gets there is stopped.
    if (!run.WaitFor([&] { return Log().find("Graphic engine is shutdown.") != std::string::npos; })) run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::string log = Log();
    // The modes the window got, as the log tells them.
    const size_t modes = log.find("Graphic engine init complete in windowed = ");
    ASSERT_NE(modes, std::string::npos) << log;
    const std::string modeLine = log.substr(modes, log.find('\n', modes) - modes);
    bool windowed = modeLine.find("windowed = 1") != std::string::npos;
    bool widescreen = modeLine.find("widescreen = 1") != std::string::npos;
    // Start-up applies the current player's modes (the defaults when there is none) after the
    // window exists; the last change the core logs is the one scripts see.
    const auto lastChange = [&](const std::string& on, const std::string& off, bool& value) {
        const size_t at = log.rfind(on), offAt = log.rfind(off);
        if (at != std::string::npos && (offAt == std::string::npos || at > offAt) && at > modes) value = true;
        if (offAt != std::string::npos && (at == std::string::npos || offAt > at) && offAt > modes) value = false;
    };
    lastChange("Change to widescreen mode.", "Change to non-widescreen mode.", widescreen);
    lastChange("Change to windowed mode.", "Change to fullscreen mode.", windowed);
    const std::vector<std::string> expected = {
        "before start-up=nil",
        "same object=true",
        "type=userdata",
        "mode at start=1",
        "mode 7=7",
        "mode 3=3",
        std::string("full screen=") + (windowed ? "false" : "true"),
        std::string("widescreen=") + (widescreen ? "true" : "false"),
        "time=number",
        "time increased=true",
        "PerformExit=called",
        "PerformExit=called",
        // Teardown runs the screens' scripts after the application is gone: a kept "APP" is
        // refused, never used.
        "kept APP at teardown=false GameApp:SetCustomCursor: the object was destroyed",
    };
    EXPECT_EQ(Lines(testing::ReadFile(game / "results.txt")), expected) << log;
    EXPECT_NE(log.find("Error: Cursor \"NoSuchCursor\" does not exist!"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;

    // Game paths in any case name the game's own file; the first word of the link file is the
    // address; a missing link file opens nothing.
    const std::string manual = (std::filesystem::path(game.Path()) / "Data/Docs/Manual.pdf").string();
    EXPECT_EQ(Opened(3), (std::vector<std::string>{manual, manual, "https://example.org/docs"}));
}

}  // namespace
}  // namespace OstrinEngine

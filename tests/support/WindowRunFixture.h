#pragma once
// The built program in a real window on a private X server of its own, driven through the
// server's input. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "EngineRunFixture.h"
#include "XServer.h"

namespace OstrinEngine::testing {

class WindowRunFixture : public EngineRunFixture {
protected:
    // Starts the server with one screen of the given size ("1280x1024x24" form).
    void StartServer(const std::string& screen) {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!test::OnPath(tool)) GTEST_SKIP() << tool << " is not installed (tools/bootstrap installs it)";
        }
        x = std::make_unique<test::XServer>(screen);
        ASSERT_TRUE(x->Running()) << "Xvfb did not start";
    }
    void TearDown() override {
        run.reset();  // the game goes before its display
        x.reset();
    }

    // The game in a window on the private display (SDL picks its own driver); `window` is its
    // window once it shows.
    void StartGame() {
        auto environment = Environment();
        environment["SDL_VIDEODRIVER"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["DISPLAY"] = x->Display();
        run = std::make_unique<test::ProgramRun>(OSTRIN_PROGRAM, game.Path(), environment);
        ASSERT_TRUE(run->Started());
        // Asked again while the game runs: under a heavy load one search can fail before the
        // window is mapped rather than wait for it.
        run->WaitFor([&] {
            std::istringstream found(x->Tool("xdotool search --sync --onlyvisible --pid " + std::to_string(run->Pid())));
            std::string first;
            std::getline(found, first);
            window = std::strtoul(first.c_str(), nullptr, 10);
            return window != 0 || run->HasExited();
        });
        ASSERT_NE(window, 0u) << "no window of the game appeared\n" << Log();
    }
    std::string Xdo(const std::string& arguments) const { return x->Tool("xdotool " + arguments); }
    std::string W() const { return std::to_string(window); }

    std::unique_ptr<test::XServer> x;
    std::unique_ptr<test::ProgramRun> run;
    unsigned long window = 0;
};

}  // namespace OstrinEngine::testing

// The built program in a real window on a private X server, played as a person would: the
// pointer moved and clicked and keys pressed through the X server's input, the screen looked at,
// the game ended with Alt+F4 or by closing its window. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WindowRunFixture.h"

namespace OstrinEngine {
namespace {

struct Point {
    int x = 0, y = 0;
};

class WindowTest : public testing::WindowRunFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServer("1280x1024x24"));
        if (IsSkipped()) return;
        const std::string pack = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/window " + game / "Scripts.pak" +
                                 " > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        ASSERT_EQ(std::system((OSTRIN_PICTURES_TOOL " " + game.Path()).c_str()), 0);
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_TRUE(WaitForTrace("started\n")) << Log();
    }

    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }
    bool WaitForTrace(const std::string& text) {
        return run->WaitFor([&] { return Trace().find(text) != std::string::npos; });
    }
    // The mouse positions the scripts saw, in order.
    std::vector<Point> MouseSeen() const {
        std::vector<Point> seen;
        std::istringstream lines(Trace());
        for (std::string line; std::getline(lines, line);) {
            Point p;
            if (std::sscanf(line.c_str(), "mouse %d,%d", &p.x, &p.y) == 2) seen.push_back(p);
        }
        return seen;
    }
    // The scripts' count of looks at the mouse and the position they saw last.
    long Looks(Point* seen = nullptr) const {
        long looks = 0;
        Point p;
        if (std::sscanf(testing::ReadFile(game / "watch.txt").c_str(), "%ld %d,%d", &looks, &p.x, &p.y) != 3) return 0;
        if (seen) *seen = p;
        return looks;
    }
    // Waits until the scripts have looked a few times more (each look comes after the frames that
    // took in what the server had sent) and answers what they saw.
    Point LookedAgain() {
        const long after = Looks() + 3;
        Point seen;
        EXPECT_TRUE(run->WaitFor([&] { return Looks(&seen) >= after; })) << "the scripts stopped looking\n" << Trace();
        return seen;
    }
    // Moves the pointer to a point of the window; once the server has it there and the game has
    // taken the moves, what the scripts saw.
    Point MoveTo(int wx, int wy) {
        Xdo("mousemove --sync --window " + W() + " " + std::to_string(wx) + " " + std::to_string(wy));
        return LookedAgain();
    }
    std::string Saves(const std::string& name) const { return home / ("data/Harwick/Duskvane_Thornquell/Saves/" + name); }

    // The game ended by itself, cleanly, with its exit function run and the players saved.
    void ExpectEndedWithProgressSaved() {
        EXPECT_EQ(run->Wait(), 0) << Log();
        const std::string trace = Trace();
        const size_t exit = trace.find("PerformExit\n");
        EXPECT_NE(exit, std::string::npos) << trace;
        EXPECT_EQ(trace.find("PerformExit\n", exit + 1), std::string::npos) << "the exit function ran twice\n" << trace;
        EXPECT_TRUE(std::filesystem::exists(Saves("Players.xml"))) << Log();
        EXPECT_NE(testing::ReadFile(Saves("Players.xml")).find("Walker"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(Saves("Walker_profile.xml")));
        const std::string log = Log();
        EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
        const size_t finishing = log.find("\tInfo: Finishing complete.");
        EXPECT_NE(finishing, std::string::npos) << log;
        EXPECT_NE(log.find("\tInfo: Graphic engine is shutdown.", finishing), std::string::npos) << log;
    }
};

// Pixels that are not black in the screen's box [left, right) x [top, bottom), and outside it.
struct Lit {
    int inside = 0, outside = 0;
};
Lit LitPixels(const std::vector<uint32_t>& screen, int width, int left, int top, int right, int bottom) {
    Lit lit;
    for (size_t i = 0; i < screen.size(); ++i) {
        if ((screen[i] & 0xF0F0F0) == 0) continue;
        const int px = static_cast<int>(i % width), py = static_cast<int>(i / width);
        (px >= left && px < right && py >= top && py < bottom ? lit.inside : lit.outside)++;
    }
    return lit;
}

TEST_F(WindowTest, APersonPlaysInTheWindowAndAltF4EndsTheGame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string log = Log();
    for (const char* line : {"\tInfo: Audiosystem is initialised.", "\tInfo: Start init graphic engine.",
                             "\tInfo: Graphic engine init complete in windowed = 0", "\tInfo: Resolution selected: 1280 x 1024",
                             "\tInfo: Initialization completed."})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    auto geometry = x->ShellValues("xdotool getwindowgeometry --shell " + W());
    EXPECT_EQ(geometry["WIDTH"], 1280);
    EXPECT_EQ(geometry["HEIGHT"], 1024);

    // The desktop gives the window the keyboard, as a window manager would on a click.
    Xdo("windowfocus --sync " + W());
    // Alt held while Enter is pressed: the game goes to a window and its scripts are told.
    Xdo("keydown alt key Return");
    const bool told = WaitForTrace("full screen false\n");
    Xdo("keyup alt");
    ASSERT_TRUE(told) << Trace() << Log();
    // The window takes its size and then its place, centred on the screen; the pointer is moved
    // only once it stands there, so that the window does not move under it.
    ASSERT_TRUE(run->WaitFor([&] {
        geometry = x->ShellValues("xdotool getwindowgeometry --shell " + W());
        return geometry["WIDTH"] != 1280 && geometry["HEIGHT"] < 1024 && geometry["X"] == (1280 - geometry["WIDTH"]) / 2 &&
               geometry["Y"] >= (1024 - geometry["HEIGHT"]) / 2;
    })) << "the window kept the whole screen or did not take its place: " << geometry["WIDTH"] << "x"
        << geometry["HEIGHT"] << " at " << geometry["X"] << "," << geometry["Y"];
    EXPECT_NE(Log().find("\tInfo: Change to windowed mode."), std::string::npos);

    // A windowed game is not scaled: the scripts see the pointer move as far as the hand did.
    const Point a = MoveTo(500, 300);
    const Point b = MoveTo(900, 500);
    EXPECT_EQ(b.x - a.x, 400) << Trace();
    EXPECT_EQ(b.y - a.y, 200) << Trace();

    // The game draws its own cursor where the pointer is, and nothing anywhere else.
    const auto pointer = x->ShellValues("xdotool getmouselocation --shell");
    ASSERT_EQ(pointer.at("WINDOW"), static_cast<long>(window));
    const int px = static_cast<int>(pointer.at("X")), py = static_cast<int>(pointer.at("Y"));
    Lit lit;
    const bool drawn = run->WaitFor([&] {
        int width = 0, height = 0;
        const std::vector<uint32_t> screen = x->Screenshot(width, height);
        if (screen.empty()) return false;
        lit = LitPixels(screen, width, px - 16, py - 16, px + 80, py + 80);
        return lit.inside >= 100 && lit.outside == 0;
    });
    EXPECT_TRUE(drawn) << "lit pixels near the pointer " << lit.inside << ", elsewhere " << lit.outside;

    // A click leaves the game's mouse where the person clicked, once the game has taken it.
    Xdo("click 1");
    LookedAgain();
    const auto after = x->ShellValues("xdotool getmouselocation --shell");
    EXPECT_EQ(after.at("X"), px);
    EXPECT_EQ(after.at("Y"), py);

    Xdo("key alt+F4");
    ExpectEndedWithProgressSaved();
    const std::vector<Point> seen = MouseSeen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().x, b.x) << Trace();
    EXPECT_EQ(seen.back().y, b.y) << Trace();
    // What the player chose is in the player's saved state.
    EXPECT_NE(testing::ReadFile(Saves("Walker_profile.xml")).find("Key=\"chosen full screen\" Value=\"false\""),
              std::string::npos);
}

// Without a window manager the test sends what one sends when its close button is clicked
// (WM_DELETE_WINDOW); destroying the window or killing the connection would model a crash of
// the desktop, not a person closing the game.
TEST_F(WindowTest, ClosingTheWindowEndsTheGameWithItsProgressSaved) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(x->AskToClose(window)) << "the window does not take the close request";
    ExpectEndedWithProgressSaved();
}

// A session's logout sends SIGTERM to a game that may well not have the focus: it ends at once,
// as it does with the focus, its progress saved.
TEST_F(WindowTest, SigtermEndsTheGameAlsoWithoutTheFocus) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Xdo("windowfocus --sync " + W());
    ::Display* other = nullptr;
    ASSERT_TRUE(x->FocusAnotherClient(other));
    ASSERT_TRUE(WaitForTrace("at rest without the focus\n")) << Trace() << Log();
    run->Signal(SIGTERM);
    // Waited for with a bound: the loop that slept until the focus came back would wait forever.
    EXPECT_TRUE(run->WaitFor([&] { return run->HasExited(); })) << "the game kept running without the focus\n" << Log();
    ExpectEndedWithProgressSaved();
    XCloseDisplay(other);
}

}  // namespace
}  // namespace OstrinEngine

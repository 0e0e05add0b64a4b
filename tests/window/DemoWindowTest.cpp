// The sample game in a real window on a private X server, played as a person plays it: the
// pointer moved and clicked and the name typed through the server's input, the screen looked
// at, the game ended with Alt+F4 during its cutscene and, on its next start, once the room is
// solved, by closing its window. The screen is the game's own size, so the game fills it at a
// scale of one. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WindowRunFixture.h"

namespace OstrinEngine {
namespace {

struct Rgb {
    int r, g, b;
};

class DemoWindowTest : public testing::WindowRunFixture {
protected:
    virtual std::string Screen() const { return "1024x768x24"; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServer(Screen()));
        if (IsSkipped()) return;
        std::filesystem::copy(OSTRIN_DEMO_DIR, game.Path(), std::filesystem::copy_options::recursive);
    }

    void Start() {
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_TRUE(Said("menu shown"));
        // The desktop gives the window the keyboard, as a window manager would on a click.
        Xdo("windowfocus --sync " + W());
    }
    // A press and, a moment later, a release, where a person would click.
    void Click(int px, int py) {
        Xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py) + " sleep 0.1 mousedown 1 sleep 0.1 mouseup 1");
    }
    // A click on a button or an object of the room once the game can take it: the game says the
    // pointer is on it, and the pointer is still there. The game puts the pointer back where it
    // last saw it when it takes a release, so a release it takes late (a loaded machine) moves
    // the pointer away from where it was sent since, before or after the game saw it there; a
    // person moves it again.
    bool ClickOn(int px, int py, const std::string& name) {
        const std::string line = "Sample game: pointer on " + name;
        const auto there = [&] {
            const auto pointer = x->ShellValues("xdotool getmouselocation --shell");
            return pointer.at("X") == px && pointer.at("Y") == py;
        };
        bool ready = false;
        for (int tries = 0; tries < 5 && !ready; ++tries) {
            const size_t from = Log().size();
            Xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py));
            run->WaitFor([&] { return Log().find(line, from) != std::string::npos || !there(); });
            ready = Log().find(line, from) != std::string::npos && there();
        }
        EXPECT_TRUE(ready) << "the game never said \"pointer on " << name << "\" with the pointer still there\n" << Log();
        if (ready) Xdo("mousedown 1 sleep 0.1 mouseup 1");
        return ready;
    }
    // Waits until the game's log has the sample game's line, after `from` bytes.
    bool Said(const std::string& text, size_t from = 0) {
        const bool said = run->WaitFor([&] { return Log().find("Sample game: " + text, from) != std::string::npos; });
        EXPECT_TRUE(said) << "the game never said \"" << text << "\"\n" << Log();
        return said;
    }
    // The colour a person sees at a point of the screen, once the game has drawn a frame or two.
    Rgb At(int px, int py) const {
        int width = 0, height = 0;
        const std::vector<uint32_t> screen = x->Screenshot(width, height);
        if (screen.empty() || px >= width || py >= height) return {-1, -1, -1};
        const uint32_t p = screen[static_cast<size_t>(py) * width + px];
        return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // Types the name into the field as a fast typist would, a millisecond between keys, so that
    // a frame takes several presses: the field keeps every letter. Return takes the name.
    void TypeName(const std::string& name) {
        Xdo("type --delay 1 " + name);
        Xdo("key Return");
    }
    // Where the cursor is drawn when the pointer comes to a point from 300 pixels above it: the box
    // of the pixels round the point that differ from the screen before (empty: left > right).
    struct Box {
        int left = 1, top = 1, right = 0, bottom = 0;
    };
    Box CursorDrawnAt(int px, int py) {
        Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py - 300));
        int width = 0, height = 0;
        const std::vector<uint32_t> before = x->Screenshot(width, height);
        Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        Box box;
        run->WaitFor([&] {
            const std::vector<uint32_t> after = x->Screenshot(width, height);
            if (before.empty() || after.size() != before.size()) return false;
            box = Box{};
            for (int cy = py - 40; cy < std::min(py + 80, height); ++cy) {
                for (int cx = px - 40; cx < std::min(px + 80, width); ++cx) {
                    const size_t at = static_cast<size_t>(cy) * width + cx;
                    if (after[at] == before[at]) continue;
                    box = box.left > box.right ? Box{cx, cy, cx, cy}
                                               : Box{std::min(box.left, cx), std::min(box.top, cy),
                                                     std::max(box.right, cx), std::max(box.bottom, cy)};
                }
            }
            return box.right - box.left > 10 && box.bottom - box.top > 20;
        });
        return box;
    }
    // The menu: its dusk sky at a point of the screen.
    bool MenuOnScreen(int px, int py) {
        const bool shown = run->WaitFor([&] {
            const Rgb sky = At(px, py);
            return sky.b > sky.g + 10 && sky.r > sky.g + 10;
        });
        EXPECT_TRUE(shown) << "the menu is not on the screen";
        return shown;
    }
    // The room: its wooden door and the night sky through its window.
    bool RoomOnScreen() {
        const bool shown = run->WaitFor([&] {
            const Rgb door = At(200, 420), glass = At(700, 200);
            return door.r > door.b + 30 && glass.b > glass.r + 30;
        });
        EXPECT_TRUE(shown) << "the room is not on the screen";
        return shown;
    }
    std::string Profile() const { return testing::ReadFile(home / "data/Harwick/Duskvane_Thornquell/Saves/Anna_profile.xml"); }
    void ExpectEndedCleanly() {
        EXPECT_EQ(run->Wait(), 0) << Log();
        const std::string log = Log();
        EXPECT_NE(log.find("Sample game: goodbye"), std::string::npos) << log;
        EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
        EXPECT_NE(log.find("\tInfo: Finishing complete."), std::string::npos) << log;
    }
};

TEST_F(DemoWindowTest, APersonPlaysTheMenuAndTheRoomAndTheProgressOutlivesAltF4AndTheCloseButton) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_NE(Log().find("\tInfo: Resolution selected: 1024 x 768"), std::string::npos) << Log();
    // The menu's dusk sky at the top left; the name field, typed into, and Return.
    EXPECT_TRUE(MenuOnScreen(20, 200));
    // The arrow's tip is where the pointer is: the cursor is drawn right of and below it. (The
    // hills at the bottom right hold still.)
    const Box arrow = CursorDrawnAt(900, 650);
    EXPECT_TRUE(arrow.left >= 897 && arrow.left <= 901 && arrow.top >= 647 && arrow.top <= 651)
        << "the cursor is drawn from " << arrow.left << "," << arrow.top << " for a pointer at 900,650";
    Click(280, 196);
    ASSERT_NO_FATAL_FAILURE(TypeName("Anna"));
    ASSERT_TRUE(Said("player Anna"));
    ASSERT_TRUE(ClickOn(744, 500, "play"));  // New game
    ASSERT_TRUE(Said("room entered by Anna"));
    ASSERT_TRUE(RoomOnScreen());
    ASSERT_TRUE(ClickOn(680, 600, "key"));
    ASSERT_TRUE(Said("took the key"));
    ASSERT_TRUE(ClickOn(200, 420, "door"));  // now it opens
    ASSERT_TRUE(Said("video started"));
    Xdo("key alt+F4");
    ExpectEndedCleanly();
    EXPECT_NE(Profile().find("<GameState Key=\"key\" Value=\"yes\"/>"), std::string::npos) << Profile();
    EXPECT_EQ(Profile().find("<GameState Key=\"solved\""), std::string::npos) << Profile();

    // The next start finds the key taken. The door opens again, and this time the cutscene plays
    // to its end: the doorway shows the night outside. The close button ends the game as Alt+F4 did.
    std::filesystem::rename(LogPath(), home / "first-log.txt");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(ClickOn(744, 500, "play"));  // Continue
    ASSERT_TRUE(Said("room entered by Anna"));
    EXPECT_TRUE(Said("inventory: key"));
    ASSERT_TRUE(RoomOnScreen());  // a click before the room is drawn would land on the menu
    ASSERT_TRUE(ClickOn(200, 420, "door"));
    ASSERT_TRUE(Said("room solved"));
    Xdo("mousemove 600 300");
    EXPECT_TRUE(run->WaitFor([&] {
        const Rgb night = At(200, 260), wall = At(40, 260);
        return night.b > night.r + 20 && night.r < 80 && wall.r > wall.b + 20;
    })) << "no night in the doorway";
    ASSERT_TRUE(x->AskToClose(window)) << "the window does not take the close request";
    ExpectEndedCleanly();
    EXPECT_NE(Profile().find("<GameState Key=\"solved\" Value=\"yes\"/>"), std::string::npos) << Profile();
}

// A desktop taller than the game is wide for: the game's screen drawn whole in full screen, and in
// a window that always fits the desktop.
class DemoDesktopTest : public DemoWindowTest {
protected:
    std::string Screen() const override { return "1280x1024x24"; }
};

TEST_F(DemoDesktopTest, UntickingFullScreenOpensAWindowWithinTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(Start());
    test::WindowWatch watch(x->Display(), window);
    ASSERT_TRUE(watch.Open());
    // The game's 1024 x 768 fills the width at a scale of 1.25, with 32 pixels above: the check
    // box, at 623,370 of the game, is at 779,494, once the menu is drawn so (its sky at 20,200
    // of the game).
    ASSERT_TRUE(MenuOnScreen(25, 282));
    Click(779, 494);
    ASSERT_TRUE(Said("full screen false"));
    std::vector<test::WindowWatch::Geometry> seen;
    ASSERT_TRUE(run->WaitFor([&] {
        seen = watch.Seen();
        return !seen.empty() && seen.back().width == 1024 && seen.back().height == 768;
    })) << "the window is " << (seen.empty() ? 0 : seen.back().width) << " wide\n" << Log();
    // The window the application leaves it in fits the desktop.
    const test::WindowWatch::Geometry& g = seen.back();
    EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= 1280 && g.y + g.height <= 1024)
        << g.width << "x" << g.height << " at " << g.x << "," << g.y;
    EXPECT_FALSE(run->HasExited());
    Xdo("key alt+F4");
    ExpectEndedCleanly();
}

}  // namespace
}  // namespace OstrinEngine

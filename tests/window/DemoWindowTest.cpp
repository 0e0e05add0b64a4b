// The sample game in a real window on a private X server, played as a person plays it: the
// pointer moved and clicked and the name typed through the server's input, the screen looked
// at, the game ended with Alt+F4 and, on its next start, by closing its window. The screen is
// the game's own size, so the game fills it at a scale of one. Skipped where Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>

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
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServer("1024x768x24"));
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
    // Waits until the game's log has the sample game's line.
    bool Said(const std::string& text) {
        const bool said = run->WaitFor([&] { return Log().find("Sample game: " + text) != std::string::npos; });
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
    // The leftmost column where the name field's white text is drawn (its centre when it shows
    // nothing). The text is centred and measured without the caret, so every letter the field
    // takes moves it left, whether the caret is showing or not.
    int NameTextLeft() const {
        int width = 0, height = 0;
        const std::vector<uint32_t> screen = x->Screenshot(width, height);
        constexpr int kCentre = 280, kLeft = 124, kTop = 180, kBottom = 212;
        if (screen.empty() || width < kCentre || height < kBottom) return kCentre + 1;
        for (int px = kLeft; px <= kCentre; ++px) {
            for (int py = kTop; py < kBottom; ++py) {
                const uint32_t p = screen[static_cast<size_t>(py) * width + px];
                if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200) return px;
            }
        }
        return kCentre + 1;
    }
    // Types into the name field a letter at a time, each once the field has shown the last: the
    // field takes one character a frame, and a loaded machine's frames can be long.
    void TypeName(const std::string& name) {
        for (const char letter : name) {
            const int before = NameTextLeft();
            Xdo(std::string("type ") + letter);
            ASSERT_TRUE(run->WaitFor([&] { return NameTextLeft() < before; })) << "the field never showed '" << letter << "'";
        }
        Xdo("key Return");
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
    EXPECT_TRUE(run->WaitFor([&] {
        const Rgb sky = At(20, 200);
        return sky.b > sky.g + 10 && sky.r > sky.g + 10;
    })) << "the menu is not on the screen";
    Click(280, 196);
    ASSERT_NO_FATAL_FAILURE(TypeName("Anna"));
    ASSERT_TRUE(Said("player Anna"));
    Click(744, 500);  // New game
    ASSERT_TRUE(Said("room entered by Anna"));
    // The room: its wooden door and the blue sky through its window.
    EXPECT_TRUE(run->WaitFor([&] {
        const Rgb door = At(200, 420), glass = At(700, 200);
        return door.r > door.b + 30 && glass.b > glass.r + 30;
    })) << "the room is not on the screen";
    Click(680, 600);  // the key
    ASSERT_TRUE(Said("took the key"));
    Click(200, 420);  // the door: now it opens
    ASSERT_TRUE(Said("cutscene started"));
    Xdo("key alt+F4");
    ExpectEndedCleanly();
    EXPECT_NE(Profile().find("<GameState Key=\"key\" Value=\"yes\"/>"), std::string::npos) << Profile();

    // The next start finds the key taken; the close button ends the game as Alt+F4 did.
    std::filesystem::rename(LogPath(), home / "first-log.txt");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(744, 500);  // Continue
    ASSERT_TRUE(Said("room entered by Anna"));
    EXPECT_TRUE(Said("inventory: key"));
    ASSERT_TRUE(x->AskToClose(window)) << "the window does not take the close request";
    ExpectEndedCleanly();
    EXPECT_NE(Profile().find("<GameState Key=\"key\" Value=\"yes\"/>"), std::string::npos) << Profile();
}

}  // namespace
}  // namespace OstrinEngine

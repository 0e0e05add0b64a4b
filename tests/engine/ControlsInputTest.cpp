// The game on the fake window, its scripts packed by the pack builder: clicks, drags and keys
// reach check boxes and sliders made by the scripts; every action is recorded with what its
// handler reads through the controls' Lua methods.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "platform/WindowMessages.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Runs of equal lines as one line with their count ("x3"), so that a drag that acts in every
// frame reads as one entry.
std::string Runs(const std::string& text) {
    std::istringstream in(text);
    std::string line, last, out;
    int count = 0;
    const auto flush = [&] {
        if (count == 0) return;
        out += last + (count > 1 ? " x" + std::to_string(count) : "") + "\n";
    };
    while (std::getline(in, line)) {
        if (count > 0 && line == last) {
            ++count;
            continue;
        }
        flush();
        last = line;
        count = 1;
    }
    flush();
    return out;
}

class ControlsInputTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        // A screen of the game's own size: window positions are logical ones.
        fakes.display->SetDesktop(1024, 768, {{1024, 768, 32, 60}});
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/controls " +
                                    temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/On.png", 40, 40, 0xFF00FF00));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Off.png", 40, 40, 0xFFFF0000));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Knob.png", 10, 20, 0xFFFFFFFF));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Digits.png", 80, 12, 0xFF0000FF));
    }
    static intptr_t At(int x, int y) { return static_cast<intptr_t>(x | (y << 16)); }
    // Each step is one frame's input; an idle frame follows it, so that the next step's press is
    // a new one.
    void Move(int x, int y) {
        steps.push_back([this, x, y] {
            mouseX = x;
            mouseY = y;
            fakes.window->Inject(WM_MOUSEMOVE, 0, At(x, y));
        });
    }
    void Button(bool down) {
        steps.push_back([this, down] {
            if (down)
                fakes.window->held.insert(VK_LBUTTON);
            else
                fakes.window->held.erase(VK_LBUTTON);
            fakes.window->Inject(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, At(mouseX, mouseY));
        });
    }
    void Key(int key) {
        steps.push_back([this, key] { fakes.window->Inject(WM_KEYDOWN, key); });
        steps.push_back([this, key] { fakes.window->Inject(WM_KEYUP, key, 0xC0000001); });
    }
    void Lua(const std::string& chunk) {
        steps.push_back([chunk] { CScriptManager::Instance().DoString(chunk); });
    }
    // A click at (x, y) with a frame of the button held in between.
    void Click(int x, int y) {
        Move(x, y);
        Button(true);
        Button(false);
    }
    std::string Run() {
        testing::CountingApp app(temp.Path() + "/");
        EXPECT_TRUE(app.Init()) << Log();
        app.onUpdate = [&](int n) {
            // The scripts' controls join the scene in the first frames.
            const int step = (n - 4) / 2;
            if (n < 4 || (n - 4) % 2 != 0) return;
            if (step < static_cast<int>(steps.size()))
                steps[step]();
            else
                fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        };
        app.Run();
        return Runs(testing::ReadFile(temp / "events.txt"));
    }

    std::vector<std::function<void()>> steps;
    int mouseX = 0, mouseY = 0;
};

TEST_F(ControlsInputTest, ACheckBoxFlipsOnAClickReleasedOverItBeforeItsActionRuns) {
    Click(100, 100);
    Click(119, 119);
    // Pressed, left, released outside.
    Move(100, 100);
    Button(true);
    Move(300, 100);
    Button(false);
    Lua("Record('after leaving', box:GetState())");
    // The key equivalent acts without a flip.
    Key(VK_RETURN);
    // Covered while pressed, uncovered, released over it: no click.
    Move(100, 100);
    Button(true);
    Lua("lid:SetVisible(true)");
    Lua("lid:SetVisible(false)");
    Button(false);
    Lua("Record('after cover', box:GetState(), box:IsEnabled())");
    // Set from the script: any non-zero state is on, and a click turns it off.
    Lua("box:SetState(5) Record('set', box:GetState())");
    Click(100, 100);
    // Disabled: still flips, runs nothing.
    Lua("box:SetEnabled(false)");
    Click(100, 100);
    Lua("Record('disabled', box:GetState())");
    EXPECT_EQ(Run(),
              "toggled box 1\n"
              "toggled box 0\n"
              "after leaving 0\n"
              "toggled box 0\n"
              "after cover 0 true\n"
              "set 5\n"
              "toggled box 0\n"
              "disabled 1\n")
        << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

TEST_F(ControlsInputTest, SliderValuesFollowTheMouseAlongTheTrack) {
    // Rectangle (100, 200, 205, 20), knob 5: the track runs from 102.5 to 302.5.
    const struct {
        int x;
        const char* value;
    } track[] = {{100, "0.0000"}, {102, "0.0000"}, {103, "0.0025"}, {202, "0.4975"},
                 {203, "0.5025"}, {302, "0.9975"}, {303, "1.0000"}, {305, "1.0000"}};
    std::string expected;
    for (const auto& row : track) {
        Click(row.x, 210);
        expected += std::string("moved slider ") + row.value + "\n";
    }
    // Dragged off either end of the track; the value stays until the release.
    Move(150, 210);
    Button(true);
    Move(20, 210);
    Lua("Record('dragging', slider:IsDragging(), slider:GetValue())");
    Button(false);
    Move(150, 210);
    Button(true);
    Move(900, 600);
    Button(false);
    expected += "dragging true 1\nmoved slider 0.0000\nmoved slider 1.0000\n";
    // A knob as wide as its track (400 to 440): the side of its centre the mouse is on.
    const struct {
        int x;
        const char* value;
    } wide[] = {{400, "0.0000"}, {419, "0.0000"}, {420, "1.0000"}, {421, "1.0000"}, {440, "1.0000"}};
    for (const auto& row : wide) {
        Click(row.x, 410);
        expected += std::string("moved wide ") + row.value + "\n";
    }
    // A continuous slider acts in every frame of the drag and once more at the release.
    Move(110, 310);
    Button(true);
    Move(202, 310);
    Button(false);
    expected += "moved live 0.0375\nmoved live 0.4975 x4\n";
    EXPECT_EQ(Run(), Runs(expected)) << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

// A picture that is not there is drawn without its texture; the control plays on.
TEST_F(ControlsInputTest, AControlWithAMissingPictureIsLoggedOnceAndStillTakesInput) {
    Click(600, 100);
    Click(602, 510);
    Lua("Record('broken', broken:GetState(), string.format('%.4f', brokenSlider:GetValue()), "
        "brokenSlider:IsDragging())");
    Click(100, 100);  // the rest of the page goes on
    EXPECT_EQ(Run(),
              "toggled broken 1\n"
              // Continuous, as a new slider is: in each frame of the drag and at the release.
              "moved brokenSlider 0.4975 x3\n"
              "broken 1 0.4975 false\n"
              "toggled box 1\n")
        << Log();
    const std::string log = Log();
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Check box \"broken\": the picture \"Data\\Pictures\\Missing.png\" could not be loaded"), 1u)
        << log;
    EXPECT_EQ(count("Slider \"brokenSlider\": the picture \"Data\\Pictures\\Gone.png\" could not be loaded"), 1u)
        << log;
    EXPECT_EQ(count("could not be loaded"), 2u) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

}  // namespace
}  // namespace OstrinEngine

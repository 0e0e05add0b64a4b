// The tutorial's finished game (examples/first-game, docs/FIRST-GAME.md), so that the tutorial
// cannot rot: played in-process on the fake window with a player's clicks (the picture's click
// plays the sound, the button leads to the second screen, the saved value is there on the next
// start), and run by tools/run-game with the built program, headless, as an author runs it. The
// room chapter's code that names its file is that file's code, so that the page typed as written
// runs as the room game does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "EngineRunFixture.h"
#include "GameAppFixture.h"
#include "PlayedSteps.h"
#include "platform/Platform.h"
#include "platform/WindowMessages.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Where the tutorial puts things on its 1024 x 768 screen.
struct Spot {
    int x, y;
};
constexpr Spot kLamp{512, 380}, kButton{512, 620};

class FirstGameTest : public testing::ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        std::filesystem::copy(OSTRIN_FIRST_GAME_DIR, temp.Path(), std::filesystem::copy_options::recursive);
        const std::string pack = OSTRIN_PACK_TOOL " " + temp / "Scripts" + " " + temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
    }

    void Click(Spot at) {
        Do([this, at] { fakes.window->Inject(WM_MOUSEMOVE, 0, At(at)); });
        Do([this, at] {
            fakes.window->held.insert(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONDOWN, 0, At(at));
        });
        Do([this, at] {
            fakes.window->held.erase(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONUP, 0, At(at));
        });
    }
    // Waits, frame after frame, until the game's log holds the line.
    void Await(const std::string& text) { steps.Await(text); }
    void Do(std::function<void()> action) { steps.Do(std::move(action)); }

    // Starts the game on fresh fakes and plays the steps; the game is closed as a window is once
    // they are done, or when a wait lasts too long. Answers how often the click sound started.
    int Play() {
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";
        fakes.display->SetDesktop(1280, 1024, {{1280, 1024, 32, 60}, {1024, 768, 32, 60}});
        fakes.clock->SetAutoAdvance(1);
        const std::string click = platform::Os().ResolvePath("Data\\Sounds\\Click.wav");
        fakes.audio->AddFile(click, 0.2);
        auto owned = std::make_unique<testing::ProgramResourcesApp>(temp.Path() + "/");
        testing::ProgramResourcesApp& app = *owned;
        EXPECT_TRUE(app.Init()) << Log();
        app.onUpdate = [&](int frame) {
            steps.OnFrame(frame, [&] { return Log(); }, [&] { fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE); });
        };
        app.Run();
        owned.reset();
        // The game's one sound is the click.
        const int clickSounds = fakes.audio->CallCount("ChannelPlay");
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        return clickSounds;
    }

    static intptr_t At(Spot at) { return static_cast<intptr_t>(at.x | (at.y << 16)); }

    testing::PlayedSteps steps{"First game: "};
};

TEST_F(FirstGameTest, APictureATextAClickWithASoundASecondScreenAndASavedValue) {
    Await("started, 0 clicks so far");
    Await("title shown");
    Click(kLamp);
    Await("clicked the lamp, 1 clicks");
    Click(kLamp);
    Await("clicked the lamp, 2 clicks");
    Click(kButton);
    Await("second screen shown, 2 clicks");
    Click(kButton);
    Await("title shown");
    EXPECT_EQ(Play(), 2) << "each click on the lamp plays the click sound once";
    const std::string first = Log();
    testing::ExpectInOrder(first, {"First game: title shown", "First game: clicked the lamp, 1 clicks",
                                   "First game: second screen shown, 2 clicks", "First game: title shown",
                                   "First game: goodbye"});
    EXPECT_EQ(first.find("Error:"), std::string::npos) << first;
    EXPECT_EQ(first.find("Warning:"), std::string::npos) << first;

    // The saved value is the player's: the next start finds it.
    Await("started, 2 clicks so far");
    Click(kButton);
    Await("second screen shown, 2 clicks");
    Play();
    EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

// What the tutorial tells an author to type: tools/run-game on the game's folder runs the built
// program headless, and the game ends cleanly on SIGTERM, leaving no temporary folder behind.
class RunGameTest : public testing::EngineRunFixture {
protected:
    // Runs the game folder with tools/run-game until the log holds `shown`, then ends it with
    // SIGTERM; answers the log.
    std::string RunUntil(const std::string& folder, const std::string& shown) {
        auto environment = Environment();
        environment["OSTRIN_BUILD"] = OSTRIN_BUILD_DIR;
        environment["TMPDIR"] = home / "tmp";
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        std::filesystem::create_directories(home / "tmp");
        const std::string errors = home / "stderr.txt";
        test::ProgramRun run(OSTRIN_TEST_SOURCE_DIR "/../tools/run-game", game.Path(), environment, errors, {folder});
        EXPECT_TRUE(run.Started());
        const bool reached =
            run.WaitFor([&] { return Log().find(shown) != std::string::npos; }, testing::kGenerousWait);
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << testing::ReadFile(errors);
        EXPECT_TRUE(reached) << Log() << testing::ReadFile(errors);
        EXPECT_TRUE(std::filesystem::is_empty(home / "tmp")) << "the temporary game folder is left";
        return Log();
    }
};

TEST_F(RunGameTest, RunsTheFirstGameFromItsFolderHeadless) {
    const std::string log = RunUntil(OSTRIN_FIRST_GAME_DIR, "First game: title shown");
    testing::ExpectInOrder(log, {"First game: started, 0 clicks so far", "First game: title shown",
                                 "First game: goodbye", "Graphic engine is shutdown."});
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
}

TEST_F(RunGameTest, RunsTheRoomGameFromItsFolderHeadless) {
    // Without a click it stays on its title, where the book's slide ends.
    const std::string log = RunUntil(OSTRIN_BUILD_DIR "/examples/room-game", "Room game: the book is in place");
    testing::ExpectInOrder(log, {"Room game: started, the door is locked", "Room game: title shown",
                                 "Room game: the book is in place", "Room game: goodbye",
                                 "Graphic engine is shutdown."});
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
}

// The lines of Lua code, each without its indentation and comment; blank lines are left out.
std::vector<std::string> CodeLines(const std::string& text) {
    static const std::regex comment(R"(^\s+|\s*--.*$|\s+$)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, comment, "");
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// A block whose first line names a file below examples/room-game is that file's code, with "..."
// where the page leaves lines out: a line dropped without one (the panel's SetLayer, say) fails.
TEST(FirstGamePageTest, TheRoomChaptersCodeIsTheRoomGamesWithLeftOutLinesMarked) {
    const std::string page = testing::ReadFile(OSTRIN_TEST_SOURCE_DIR "/../docs/FIRST-GAME.md");
    const size_t chapter = page.find("\n## 7. A room");
    ASSERT_NE(chapter, std::string::npos) << "docs/FIRST-GAME.md has no room chapter";
    const std::regex named("```lua\n-- (Scripts/\\S+\\.lua)\n([^`]*)```");
    int blocks = 0;
    for (auto it = std::sregex_iterator(page.begin() + static_cast<std::ptrdiff_t>(chapter), page.end(), named);
         it != std::sregex_iterator(); ++it, ++blocks) {
        const std::string path = (*it)[1].str();
        const std::string file = testing::ReadFile(OSTRIN_TEST_SOURCE_DIR "/../examples/room-game/" + path);
        ASSERT_FALSE(file.empty()) << path;
        const std::vector<std::string> example = CodeLines(file);
        std::vector<std::vector<std::string>> parts(1);
        for (const std::string& line : CodeLines((*it)[2].str())) {
            if (line == "...") parts.emplace_back();
            else parts.back().push_back(line);
        }
        for (const std::vector<std::string>& part : parts) {
            std::string shown;
            for (const std::string& line : part) shown += line + "\n";
            EXPECT_NE(std::search(example.begin(), example.end(), part.begin(), part.end()), example.end())
                << "the page's lines for " << path << " are not the example's, line for line:\n" << shown;
        }
    }
    EXPECT_GE(blocks, 3) << "the room chapter's named blocks were not found";
}

}  // namespace
}  // namespace OstrinEngine

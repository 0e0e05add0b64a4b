// The built program whose saves fail (no file may grow past 64 KiB, and the player's profile is
// bigger; or no folder can be flushed after its files are renamed): the player is told in a box,
// naming the file and the reason, once for the saves made while playing and once more for the
// save at exit, unless the desktop ended the game, which shows no box and says it on standard
// error alone. Headless, a box is written to standard error and never waits.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "SaveFailureGame.h"

namespace OstrinEngine {
namespace {

class SaveFailureRunTest : public testing::SaveFailureGame {
protected:

    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
};

TEST_F(SaveFailureRunTest, AFailedSaveIsToldInABoxOnceWhilePlayingAndAgainAtExit) {
    struct Case {
        const char* name;
        const char* ending;
        int signal;  // the desktop's, or 0 when the game closes itself
        int error;   // EFBIG: files are small; EIO: folders fail their flush
    };
    const Case cases[] = {
        {"the player closes the game", "close", 0, EFBIG},
        {"the desktop ends it", "wait", SIGTERM, EFBIG},
        {"the player closes the game, the saves folder failing its flush", "close", 0, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = Profile() + ": " + std::strerror(c.error) + ".\n";
        const std::string playing = "Message box [Error]: The players' progress could not be saved: " + why;
        const std::string atExit = "The players' progress could not be saved at exit: " + why;
        const std::string exitReport = c.signal ? atExit : "Message box [Error]: " + atExit;
        testing::WriteFile(game / "case.txt", c.ending);
        std::remove((game / "progress.txt").c_str());
        auto run = c.error == EFBIG ? StartWithSmallFiles(Environment()) : StartWithFailingFolderFlush(Environment());
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitFor([&] { return Progress().find("level 2\n") != std::string::npos; })) << Progress() << Log();
        if (c.signal) run->Signal(c.signal);
        EXPECT_EQ(run->Wait(std::chrono::seconds(120)), 1) << Errors() << Log();
        EXPECT_NE(Progress().find("PerformExit\n"), std::string::npos) << Progress();
        const std::string errors = Errors();
        EXPECT_EQ(Count(errors, playing), 1u) << "two levels built, one box\n" << errors;
        EXPECT_EQ(Count(errors, exitReport), 1u) << errors;
        if (!c.signal) continue;
        EXPECT_EQ(Count(errors, "Message box [Error]: " + atExit), 0u) << "no box while the desktop ends\n" << errors;
    }
}

}  // namespace
}  // namespace OstrinEngine

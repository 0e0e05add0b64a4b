// The built program on a script pack made by the pack builder: the order of the game's entry
// points, script errors, and packs that cannot be read (a failed start-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

// The names of the files below a folder, sorted.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class ScriptStartupTest : public testing::EngineRunFixture {
protected:
    // Script errors and unreadable packs are what these tests are about.
    ScriptStartupTest() { ExpectScriptErrors(); }
    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }

    // Runs the program until its start-up is complete, then ends it with SIGTERM.
    int RunAndStop() {
        const std::string errors = home / "stderr.txt";
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), errors);
        // Once the first frame is out the start-up scripts have all run: a SIGTERM earlier would
        // end the one running with a Lua error, as it should.
        const auto presented = [&] {
            return testing::ReadFile(errors).find("First frame presented.\n") != std::string::npos;
        };
        if (!run.WaitFor(presented)) return -2;
        run.Signal(SIGTERM);
        return run.Wait();
    }
};

TEST_F(ScriptStartupTest, EntryPointsRunInStartUpOrderAndErrorsDoNotStopTheGame) {
    Pack();
    EXPECT_EQ(RunAndStop(), 0);
    EXPECT_EQ(Trace(),
              "InitGame SCR_W=1024 SCR_H=768 GM=userdata\n"
              "Settings GILDED_EDITION=nil\n"
              "RegisterConsoleCommands\n"
              "InitResources\n"
              "StartApplication\n"
              "PerformExit\n");
    const std::string log = Log();
    const size_t error = log.find("Lua error: ");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:", error), std::string::npos) << log;
    EXPECT_LT(error, log.find("Info: Graphic engine is shutdown."));
}

TEST_F(ScriptStartupTest, PacksThatCannotBeReadFailTheStartUp) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    };
    const std::string otherKeys = home / "other-keys.txt";
    testing::WriteFile(otherKeys,
                       "entry_password = another password\nkey_secret = another secret\n"
                       "key_salt = 00112233445566778899aabbccddeeff\nkey_iv = ffeeddccbbaa99887766554433221100\n"
                       "string_pass_phrase = another phrase\n");
    const Case cases[] = {
        {"missing pack", [] {}, "the script pack Scripts.pak is missing."},
        {"truncated pack",
         [&] {
             Pack();
             const std::string bytes = testing::ReadFile(game / "Scripts.pak");
             testing::WriteFile(game / "Scripts.pak", bytes.substr(0, bytes.size() / 2));
         },
         "the script pack Scripts.pak cannot be opened (damaged, or not a pack)."},
        {"wrong key", [&] { Pack("OSTRIN_SCRIPT_KEYS=" + otherKeys); },
         "in Scripts.pak cannot be read (damaged, or packed with other keys)."},
        {"damaged pack",
         [&] {
             Pack();
             std::string bytes = testing::ReadFile(game / "Scripts.pak");
             for (size_t i = 100; i < bytes.size() && i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             testing::WriteFile(game / "Scripts.pak", bytes);
         },
         "in Scripts.pak cannot be read (damaged, or packed with other keys)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(game.Path());
        std::filesystem::create_directories(game.Path());
        std::filesystem::remove(LogPath());
        c.prepare();
        const auto before = Listing(game.Path());
        const std::string errors = home / "stderr.txt";
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), errors);
        EXPECT_EQ(run.Wait(), 1);

        // The reason is in the save folder's log, after the run's header and the held lines of
        // the first script; the program wrote nothing into the game folder and ran no script.
        const std::string log = Log();
        const size_t reason = log.find("\tError: The game cannot start: ");
        ASSERT_NE(reason, std::string::npos) << log;
        EXPECT_NE(log.find(c.reason, reason), std::string::npos) << log;
        EXPECT_LT(log.find("Log entry:"), reason);
        EXPECT_EQ(Listing(game.Path()), before);
        EXPECT_EQ(log.find("Initialization completed."), std::string::npos);
        // Headless, the message is on standard error.
        const std::string stderrText = testing::ReadFile(errors);
        EXPECT_NE(stderrText.find("Message box [Error]: The game cannot start: "), std::string::npos) << stderrText;
        EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
    }
}

}  // namespace
}  // namespace OstrinEngine

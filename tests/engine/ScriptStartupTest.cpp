// The built program on a script pack made by the pack builder: the order of the game's entry
// points, script errors, and packs that cannot be read.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

class ScriptStartupTest : public testing::EngineRunFixture {
protected:
    std::string EarlyLog() const { return testing::ReadFile(game / "Log.txt"); }
    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }

    void Pack(const std::string& env = "") {
        const std::string command = env + " " OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/startup " +
                                    game / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Runs the program until its start-up is complete, then ends it with SIGTERM.
    int RunAndStop() {
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        if (!run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; })) return -2;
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
              "InitResources\n"
              "StartApplication\n"
              "PerformExit\n");
    const std::string log = Log();
    const size_t error = log.find("Lua error: ");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:", error), std::string::npos) << log;
    EXPECT_LT(error, log.find("Info: Graphic engine is shutdown."));
}

TEST_F(ScriptStartupTest, PacksThatCannotBeReadAreLoggedAndTheProgramStillRuns) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const std::string otherKeys = home / "other-keys.txt";
    testing::WriteFile(otherKeys,
                       "entry_password = another password\nkey_secret = another secret\n"
                       "key_salt = 00112233445566778899aabbccddeeff\nkey_iv = ffeeddccbbaa99887766554433221100\n"
                       "string_pass_phrase = another phrase\n");
    const Case cases[] = {
        {"missing pack", [] {}},
        {"wrong key", [&] { Pack("OSTRIN_SCRIPT_KEYS=" + otherKeys); }},
        {"damaged pack", [&] {
             Pack();
             std::string bytes = testing::ReadFile(game / "Scripts.pak");
             for (size_t i = 100; i < bytes.size() && i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             testing::WriteFile(game / "Scripts.pak", bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((game / "Scripts.pak").c_str());
        std::remove((game / "Log.txt").c_str());
        std::remove(LogPath().c_str());
        std::remove((game / "trace.txt").c_str());
        c.prepare();
        EXPECT_EQ(RunAndStop(), 0);
        // The first script runs before the save folder is known: its errors are in the game folder.
        const std::string early = EarlyLog();
        EXPECT_NE(early.find("Error: "), std::string::npos) << early;
        EXPECT_NE(early.find("Data/Scripts/InitGame.lua"), std::string::npos) << early;
        EXPECT_EQ(Trace().find("InitGame"), std::string::npos);
    }
}

}  // namespace
}  // namespace OstrinEngine

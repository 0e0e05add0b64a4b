/*
 * Checks how script packs are written and read: the writer names and encrypts entries, the
 * `ostrin-pack` tool builds packs from a folder, and the engine's loader finds, reads and decrypts
 * them. Each test builds a pack with `BuildPack` or the tool in the fixture's folder, then reads
 * it back through `CScriptPack` or the loader helpers. Key settings come from
 * `CScriptPackKeys::Defaults()` unless the environment variable names a settings file, so the tool
 * and the engine must read the same one. Failures are expected on standard error, with nothing
 * logged and no key setting shown anywhere.
 */
#include "script/ScriptPack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptCrypto.h"
#include "script/ScriptLoader.h"
#include "script/ScriptPackWriter.h"

namespace OstrinEngine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds the checks shared by the pack tests to the common script fixture.
class ScriptPackTest : public testing::ScriptTest {
protected:
    // The log must never show a key setting.
    void ExpectNoSecretLogged(const CScriptPackKeys& keys) {
        // Reads the whole log once and searches it for each of the five key settings.
        const std::string log = LogText();
        for (const std::string& secret : {keys.entryPassword, keys.keySecret, keys.saltHex, keys.ivHex,
                                          keys.stringPassPhrase})
            EXPECT_EQ(log.find(secret), std::string::npos) << "a key setting reached the log";
    }

    // Flips bytes inside the stored data of the first entry called `entryName`.
    void DamageEntry(const std::string& pack, const std::string& entryName) {
        std::string bytes = testing::ReadFile(pack);
        size_t name = bytes.find(entryName);  // the local header's copy comes first
        ASSERT_NE(name, std::string::npos);
        // The four damaged bytes start a fixed distance past the end of the name; the assertion
        // below keeps all four inside the file.
        size_t data = name + entryName.size() + 12 + 3;
        ASSERT_LT(data + 4, bytes.size());
        // XOR with a nonzero value changes every byte it touches, so the entry's stored data is
        // certain to differ.
        for (size_t i = data; i < data + 4; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        testing::WriteFile(pack, bytes);
    }
};

TEST_F(ScriptPackTest, WriterStoresEncryptedEntriesUnderTheNamesTheEngineAsksFor) {
    // `.lua` in any letter case becomes `.asc` and slashes become backslashes; a name that does
    // not end in `.lua`, such as `x.lua.txt`, keeps its extension.
    EXPECT_EQ(CScriptPackWriter::EntryNameFor("Data/Scripts/InitGame.lua"), "Data\\Scripts\\InitGame.asc");
    EXPECT_EQ(CScriptPackWriter::EntryNameFor("Data/Scripts/Evaluate.LUA"), "Data\\Scripts\\Evaluate.asc");
    EXPECT_EQ(CScriptPackWriter::EntryNameFor("Data/luadata/x.lua.txt"), "Data\\luadata\\x.lua.txt");

    // Over 5000 bytes, so the round trip below must restore a long script exactly and not just a
    // short line.
    const std::string source = "init = 1\n-- " + std::string(5000, 'x') + "\n";
    BuildPack({{"Data/Scripts/InitGame.lua", source}, {"Data/Scripts/Levels/L1.lua", "l1 = 1"}});
    CScriptPack pack(Folder() / "Scripts.pak");
    ASSERT_TRUE(pack.IsOpen());
    EXPECT_THAT(pack.GetEntryNames(), ElementsAre("Data\\Scripts\\InitGame.asc", "Data\\Scripts\\Levels\\L1.asc"));

    const CScriptPackKeys keys = CScriptPackKeys::Defaults();
    // `ReadCurrentEntry` reads whatever `FindEntry` last found, so the find must succeed first.
    ASSERT_TRUE(pack.FindEntry("data/scripts/INITGAME.asc")) << "any case, either separator";
    std::string content, error;
    ASSERT_TRUE(pack.ReadCurrentEntry(keys.entryPassword, &content, &error)) << error;
    EXPECT_EQ(content.find("init = 1"), std::string::npos) << "stored encrypted";
    std::string plain;
    ASSERT_TRUE(CScriptCrypto::DecryptScript(content, keys, &plain));
    EXPECT_EQ(plain, source);
    // Only the `.asc` name is stored; asking for the source's `.lua` name finds nothing.
    EXPECT_FALSE(pack.FindEntry("Data/Scripts/InitGame.lua"));
}

TEST_F(ScriptPackTest, EntryNamesOfAnyLengthAreFoundWhole) {
    // The folder alone is 13 + 150 + 1 + 150 = 314 characters, so with `/Deep.asc` the name is 323
    // and its first 259 characters are a strict prefix.
    const std::string longFolder = "Data/Scripts/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    BuildPack({{longFolder + "/Deep.lua", "deep = 'found'"}, {"Data/Scripts/Short.lua", "short = 1"}});
    CScriptPack pack(Folder() / "Scripts.pak");
    ASSERT_TRUE(pack.IsOpen());
    EXPECT_THAT(pack.GetEntryNames(), ::testing::Contains(CScriptPackWriter::EntryNameFor(longFolder + "/Deep.lua")));
    EXPECT_TRUE(LoadScriptFromPack(longFolder + "/Deep.asc"));
    EXPECT_EQ(GlobalText("deep"), "found");
    // A name that only shares the first 259 characters is another name.
    EXPECT_FALSE(pack.FindEntry((longFolder + "/Deep.asc").substr(0, 259)));
}

TEST_F(ScriptPackTest, PackBuiltByTheToolIsReadByTheEngine) {
    // The tool's folder is set at build time; the test fails with a hint when the tool has not
    // been built.
    const std::string tool = std::string(OSTRIN_TOOLS_DIR) + "/ostrin-pack";
    ASSERT_TRUE(std::filesystem::exists(tool)) << "build the ostrin-pack target first: " << tool;
    const std::string source = std::string(OSTRIN_TEST_SOURCE_DIR) + "/fixtures/script/game";
    // Each path is quoted, and both output streams go to `tool.out` so its messages can be checked
    // and shown when the run fails.
    const std::string command = "\"" + tool + "\" \"" + source + "\" \"" + (Folder() / "Scripts.pak") + "\" > \"" +
                                (Folder() / "tool.out") + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadFile(Folder() / "tool.out");
    // The fixture's README is reported as skipped, and the entry list below holds only the three
    // scripts.
    EXPECT_THAT(testing::ReadFile(Folder() / "tool.out"), HasSubstr("skipped: Data/Scripts/README.txt"));

    CScriptPack pack(Folder() / "Scripts.pak");
    EXPECT_THAT(pack.GetEntryNames(), ElementsAre("Data\\Scripts\\InitGame.asc", "Data\\Scripts\\Levels\\Level1.asc",
                                                  "Data\\Scripts\\Local\\Settings.asc"));
    std::string settings;
    ASSERT_TRUE(ReadScriptFromPack("Data/Scripts/Local/Settings.asc", &settings));
    EXPECT_EQ(settings, testing::ReadFile(source + "/Data/Scripts/Local/Settings.lua"));

    // With a key setting of its own, the tool and the engine agree only when they share it.
    testing::WriteFile(Folder() / "keys.conf",
                       "entry_password = other entry pass\nkey_secret = other key secret\n"
                       "key_salt = 0F1E2D3C4B5A69788796A5B4C3D2E1F0\nkey_iv = 11112222333344445555666677778888\n"
                       "string_pass_phrase = other phrase\n");
    {
        // For this block the tool and the engine both read the other settings file, so a pack
        // written with those keys still reads back.
        testing::ScopedEnv keys(CScriptPackKeys::kEnvironmentVariable, Folder() / "keys.conf");
        ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadFile(Folder() / "tool.out");
        ASSERT_TRUE(ReadScriptFromPack("Data/Scripts/Local/Settings.asc", &settings));
        EXPECT_EQ(settings, testing::ReadFile(source + "/Data/Scripts/Local/Settings.lua"));
    }
    ::testing::internal::CaptureStderr();
    // Outside the block the engine is back on the defaults, so the pack written with the other
    // keys no longer reads.
    EXPECT_FALSE(ReadScriptFromPack("Data/Scripts/Local/Settings.asc", &settings));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Settings.asc in Scripts.pak cannot be read"));
    EXPECT_TRUE(LogEntries("Error").empty()) << "the reason is the author's, on standard error";

    // A settings file the tool cannot use stops it before it writes anything.
    testing::WriteFile(Folder() / "bad.conf", "entry_password = only this\n");
    testing::ScopedEnv bad(CScriptPackKeys::kEnvironmentVariable, Folder() / "bad.conf");
    // Removing the old pack first lets the check below prove that the tool wrote nothing.
    std::filesystem::remove(Folder() / "Scripts.pak");
    // The settings file gives only an entry password, and the tool rejects it.
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "Scripts.pak"));
    EXPECT_THAT(testing::ReadFile(Folder() / "tool.out"), HasSubstr("is missing"));
}

TEST_F(ScriptPackTest, TheToolRefusesAFolderWithoutTheFirstScript) {
    const std::string tool = std::string(OSTRIN_TOOLS_DIR) + "/ostrin-pack";
    // A game's folder given for its scripts' folder, and scripts without the one run first.
    testing::WriteFile(Folder() / "game/Scripts/Data/Scripts/InitGame.lua", "started = true");
    testing::WriteFile(Folder() / "partial/Data/Scripts/Menu.lua", "menu = true");
    // A game folder whose scripts sit one level deeper, a folder without `InitGame.lua`, and a
    // folder that does not exist: each must be refused the same way.
    for (const std::string& source : {Folder() / "game", Folder() / "partial", Folder() / "missing"}) {
        const std::string command = "\"" + tool + "\" \"" + source + "\" \"" + (Folder() / "Scripts.pak") + "\" > \"" +
                                    (Folder() / "tool.out") + "\" 2>&1";
        const int status = std::system(command.c_str());
        // `std::system` returns a wait status; the exit code is only meaningful after `WIFEXITED`
        // confirms a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << source;
        EXPECT_EQ(WEXITSTATUS(status), 1) << source;
        EXPECT_THAT(testing::ReadFile(Folder() / "tool.out"),
                    HasSubstr("ostrin-pack: " + source + " has no Data/Scripts/InitGame.lua"));
        EXPECT_FALSE(std::filesystem::exists(Folder() / "Scripts.pak")) << source;
    }
    // The engine finds the script whatever its letter case, and so does the tool.
    testing::WriteFile(Folder() / "cased/data/scripts/initgame.lua", "started = true");
    // Only lower-case names here; the tool must still find the first script.
    const std::string cased = "\"" + tool + "\" \"" + (Folder() / "cased") + "\" \"" + (Folder() / "Scripts.pak") +
                              "\" > /dev/null";
    EXPECT_EQ(std::system(cased.c_str()), 0);
}

TEST_F(ScriptPackTest, WrongKeysMissingPackAndDamagedEntriesAnswerFalseWithNothingLogged) {
    const CScriptPackKeys defaults = CScriptPackKeys::Defaults();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* told;  // on standard error
    };
    // Each case prepares the folder in its own way; `told` is the text expected after "Error: " on
    // standard error.
    const Case cases[] = {
        {"missing pack", [] {}, "Script pack Scripts.pak cannot be opened"},
        {"not a pack",
         [this] { testing::WriteFile(Folder() / "Scripts.pak", "PK\x03\x04 but nothing else"); },
         "Script pack Scripts.pak cannot be opened"},
        {"other entry password",
         [this] {
             CScriptPackKeys keys = CScriptPackKeys::Defaults();
             keys.entryPassword = "another entry password";
             // Written with another entry password, the entry cannot be read, which is a different
             // message from a key that fails to decrypt.
             BuildPack({{"Data/Scripts/InitGame.lua", "ran = true"}}, "Scripts.pak", keys);
         },
         "Script Data/Scripts/InitGame.asc in Scripts.pak cannot be read"},
        {"other script key",
         [this] {
             CScriptPackKeys keys = CScriptPackKeys::Defaults();
             keys.keySecret = "another key secret";
             BuildPack({{"Data/Scripts/InitGame.lua", "ran = true"}}, "Scripts.pak", keys);
         },
         "Script Data/Scripts/InitGame.asc in Scripts.pak does not decrypt"},
        {"damaged entry",
         [this] {
             BuildPack({{"Data/Scripts/InitGame.lua", "ran = true -- " + std::string(300, 'p')}});
             DamageEntry(Folder() / "Scripts.pak", "Data\\Scripts\\InitGame.asc");
         },
         "Script Data/Scripts/InitGame.asc in Scripts.pak cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the pack and the log makes each case start from nothing that an earlier case
        // left behind.
        std::filesystem::remove(Folder() / "Scripts.pak");
        std::filesystem::remove(Folder() / "Log.txt");
        CLog::Instance().SetPath("");
        c.prepare();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadScriptFromPack("Data/Scripts/InitGame.asc"));
        const std::string told = ::testing::internal::GetCapturedStderr();
        // The script never ran, so its global stays unset.
        EXPECT_FALSE(Host().IsGlobalTrue("ran"));
        // The loader answers false without any message in the log; the reason is the author's.
        EXPECT_TRUE(LogEntries().empty()) << LogText();
        EXPECT_THAT(told, HasSubstr("Error: " + std::string(c.told)));
        // Standard error, like the log, must not show the default entry password or key secret.
        EXPECT_EQ(told.find(defaults.entryPassword), std::string::npos);
        EXPECT_EQ(told.find(defaults.keySecret), std::string::npos);
        ExpectNoSecretLogged(defaults);
    }
    // A missing entry: false, and nothing anywhere; the caller's "error loading" says it.
    BuildPack({{"Data/Scripts/Other.lua", ""}});
    std::filesystem::remove(Folder() / "Log.txt");
    CLog::Instance().SetPath("");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadScriptFromPack("Data/Scripts/InitGame.asc"));
    // A missing entry is the one failure that prints nothing to standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(LogEntries().empty());
}

}  // namespace
}  // namespace OstrinEngine

#include "script/ScriptLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class ScriptLoaderTest : public testing::ScriptTest {
protected:
    // The engine's dofile, as the game manager installs it: a chunk named by its own text.
    void InstallDofile() { Host().DoString(GetDofileReplacementChunk()); }
    // Where the replacement raises its errors.
    static std::string At(int line) {
        return "[string \"local standardDofile = dofile...\"]:" + std::to_string(line) + ": ";
    }
};

TEST_F(ScriptLoaderTest, DofileRunsScriptsFromThePackByTheirScriptPath) {
    BuildPack({
        {"Data/Scripts/InitGame.lua", "runs = (runs or 0) + 1"},
        {"Data/Scripts/Evaluate.lua", "evaluate = true"},
        {"Data/Scripts/My Level.lua", "blank = true"},
        {"Data/Scripts/Levels/Nested.lua", "dofile('Data/Scripts/Levels/Inner.lua'); nested = inner"},
        {"Data/Scripts/Levels/Inner.lua", "inner = 'yes'"},
    });
    InstallDofile();
    // Any letter case before the extension, a blank inside the name, "lua" inside the name.
    for (const char* path : {"Data/Scripts/InitGame.lua", "data/scripts/initgame.lua", "DATA/SCRIPTS/INITGAME.lua"})
        Host().RunFile(path);
    Host().RunFile("Data/Scripts/Evaluate.lua");
    Host().RunFile("Data/Scripts/My Level.lua");
    Host().DoString("dofile('Data/Scripts/Levels/Nested.lua')");
    EXPECT_EQ(GlobalNumber("runs"), 3.0);
    EXPECT_TRUE(Host().IsGlobalTrue("evaluate"));
    EXPECT_TRUE(Host().IsGlobalTrue("blank"));
    EXPECT_EQ(GlobalText("nested"), "yes");
    EXPECT_TRUE(LogEntries("Error").empty());
}

// A name is a folder of letters and dots, a "/" and the rest; only ".lua" in lower case becomes
// ".asc". The replacement raises its errors itself, so they carry its position.
TEST_F(ScriptLoaderTest, DofileReportsBadNamesAndMissingScriptsAtItsOwnPosition) {
    BuildPack({{"Data/Scripts/InitGame.lua", ""}});
    InstallDofile();
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"InitGame.lua", At(5) + "load file invalid format, InitGame.lua"},
        {"Data\\Scripts\\InitGame.lua", At(5) + "load file invalid format, Data\\Scripts\\InitGame.lua"},
        {"Data/Scripts/Nope.lua", At(10) + "error loading Data/Scripts/Nope.lua"},
        {"Data/Scripts/InitGame.LUA", At(10) + "error loading Data/Scripts/InitGame.LUA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host().SetGlobal("name", std::string(c.name));
        Host().DoString("ok, message = pcall(dofile, name)");
        EXPECT_FALSE(Host().IsGlobalTrue("ok"));
        EXPECT_EQ(GlobalText("message"), c.message);
    }
    Host().RunFile("Data/Scripts/Nope.lua");
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("Lua error: " + At(10) + "error loading Data/Scripts/Nope.lua"));
}

// A name far longer than any path is refused before the pattern is tried (its backtracking
// grows with the square of the length); a name at the limit still runs.
TEST_F(ScriptLoaderTest, DofileRefusesNamesFarLongerThanAnyPath) {
    const std::string atLimit = "Data/Scripts/" + std::string(1024 - 17, 'n') + ".lua";
    ASSERT_EQ(atLimit.size(), 1024u);
    BuildPack({{atLimit, "longest = true"}, {"Data/Scripts/" + std::string(1024 - 16, 'n') + ".lua", "past = true"}});
    InstallDofile();
    Host().RunFile(atLimit);
    EXPECT_TRUE(Host().IsGlobalTrue("longest"));
    const std::string pastLimit = "Data/Scripts/" + std::string(1024 - 16, 'n') + ".lua";
    for (const std::string& name : {pastLimit, std::string(20000, 'x')}) {
        Host().SetGlobal("name", name);
        Host().DoString("ok, message = pcall(dofile, name)");
        EXPECT_FALSE(Host().IsGlobalTrue("ok"));
        EXPECT_EQ(GlobalText("message"), At(5) + "load file invalid format, " + name);
    }
    EXPECT_FALSE(Host().IsGlobalTrue("past"));
}

TEST_F(ScriptLoaderTest, PackedScriptWithAnErrorStillCountsAsLoadedAndNamesItself) {
    BuildPack({{"Data/Scripts/Bad.lua", "first = true\nlocal t = nil\nlocal x = t.y\nlast = true"}});
    InstallDofile();
    ::testing::internal::CaptureStderr();
    Host().DoString("loaded = LoadScriptFromPack('Data/Scripts/Bad.asc')");
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Host().IsGlobalTrue("loaded"));
    EXPECT_TRUE(Host().IsGlobalTrue("first"));
    EXPECT_FALSE(Host().IsGlobalTrue("last"));
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 1u);
    // The chunk is named by its own text, as Lua shortens it: its first line.
    EXPECT_THAT(errors[0], HasSubstr("[string \"first = true...\"]:3: attempt to index local 't' (a nil value)"));
    // Called from a script, the report's stack part starts with the name asked for.
    EXPECT_THAT(errors[0], HasSubstr("\nstack:\nData/Scripts/Bad.asc\nstack traceback:"));
    // The author reads the file instead; the calling chunk, run from text, keeps Lua's name.
    EXPECT_THAT(told, HasSubstr("Lua error: Data/Scripts/Bad.asc:3: attempt to index local 't' (a nil value)"));
    EXPECT_THAT(told, Not(HasSubstr("[string \"first = true")));
    EXPECT_THAT(told, HasSubstr("[string \"loaded = LoadScriptFromPack("));
}

// Two scripts that begin with the same line have the same chunk name in Lua's messages. Standard
// error names the file that failed, from the running frames (a function called by the engine),
// from the script being loaded (a chunk that does not compile or fails at its top level); a chunk
// run by engine code without either is named by every file it may be. Lua cuts a long first line
// shorter in a runtime error than in a syntax error; both name the file.
TEST_F(ScriptLoaderTest, StandardErrorNamesTheFileOfAChunkThatSharesItsFirstLine) {
    const std::string chunk = "[string \"-- one header for every script...\"]";
    const std::string header = "-- Scripts/Data/Rooms/Cellar: the cellar, its lamp, its door and the well below";
    BuildPack({{"Data/Scripts/A.lua", "-- one header for every script\nfunction A() error('in A') end\n"},
               {"Data/Scripts/B.lua", "-- one header for every script\n\nfunction B() error('in B') end\n"},
               {"Data/Scripts/C.lua", "-- one header for every script\nlocal = 1\n"},
               {"Data/Scripts/D.lua", "-- one header for every script\n\n\nerror('in D')\n"},
               {"Data/Scripts/Long.lua", header + "\nfunction Long() error('in Long') end\n"},
               {"Data/Scripts/LongBroken.lua", header + "\n\nlocal = 1\n"}});
    InstallDofile();
    Host().DoString("dofile('Data/Scripts/A.lua') dofile('Data/Scripts/B.lua') dofile('Data/Scripts/Long.lua')");
    const struct {
        std::function<void()> run;
        std::string logged, told;
    } cases[] = {
        {[&] { Host().DoString("B()"); }, chunk + ":3: in B", "Data/Scripts/A.asc or Data/Scripts/B.asc:3: in B"},
        {[&] { Host().CallFunction("B"); }, chunk + ":3: in B", "Data/Scripts/B.asc:3: in B"},
        {[&] { Host().CallFunction("A"); }, chunk + ":2: in A", "Data/Scripts/A.asc:2: in A"},
        {[&] { Host().DoString("dofile('Data/Scripts/C.lua')"); }, chunk + ":2:", "Data/Scripts/C.asc:2:"},
        {[&] { Host().DoString("dofile('Data/Scripts/D.lua')"); }, chunk + ":4: in D", "Data/Scripts/D.asc:4: in D"},
        {[&] { Host().CallFunction("Long"); }, "[string \"" + header.substr(0, 43) + "...\"]:2: in Long",
         "Data/Scripts/Long.asc:2: in Long"},
        {[&] { Host().DoString("dofile('Data/Scripts/LongBroken.lua')"); },
         "[string \"" + header.substr(0, 63) + "...\"]:3:", "Data/Scripts/LongBroken.asc:3:"},
    };
    for (const auto& c : cases) {
        const size_t before = LogEntries("Error").size();
        ::testing::internal::CaptureStderr();
        c.run();
        const std::string told = ::testing::internal::GetCapturedStderr();
        const auto errors = LogEntries("Error");
        ASSERT_GT(errors.size(), before) << c.told;
        EXPECT_THAT(errors.back(), HasSubstr(c.logged)) << c.told;
        EXPECT_THAT(told, HasSubstr(c.told)) << told;
    }
}

TEST_F(ScriptLoaderTest, IsFileExistsAsksThePackForLuaAndTheDiskForEverythingElse) {
    BuildPack({{"Data/Scripts/InitGame.lua", ""}});
    testing::WriteFile(Folder() / "Data/Scripts/OnlyOnDisk.lua", "");
    testing::WriteFile(Folder() / "Data/Strings.txt", "");
    struct Case {
        const char* path;
        bool exists;
    };
    // The pack stores "Data\\Scripts\\InitGame.asc": letter case is ignored, separators are not.
    for (const Case& c : {Case{"Data\\Scripts\\InitGame.lua", true}, Case{"data\\scripts\\initgame.lua", true},
                          Case{"Data/Scripts/InitGame.lua", false}, Case{"Data\\Scripts/InitGame.lua", false},
                          Case{"Data/Scripts/OnlyOnDisk.lua", false}, Case{"Data/Scripts/OnlyOnDisk.LUA", true},
                          Case{"Data/Scripts/InitGame.LUA", false}, Case{"Data\\Strings.txt", true},
                          Case{"data\\strings.TXT", true}, Case{"Data", true}, Case{"Data/Missing.txt", false}})
        EXPECT_EQ(IsFileExists(c.path), c.exists) << c.path;

    // A pack whose entry names use "/" answers the same query the other way round.
    CScriptPackWriter writer(CScriptPackKeys::Defaults());
    std::string error;
    ASSERT_TRUE(writer.Open(Folder() / "Scripts.pak", &error)) << error;
    ASSERT_TRUE(writer.AddScript("Data/Scripts/InitGame.asc", "", &error)) << error;
    ASSERT_TRUE(writer.Close(&error)) << error;
    EXPECT_TRUE(IsFileExists("Data/Scripts/InitGame.lua"));
    EXPECT_TRUE(IsFileExists("DATA/scripts/InitGame.lua"));
    EXPECT_FALSE(IsFileExists("Data\\Scripts\\InitGame.lua"));

    std::filesystem::remove(Folder() / "Scripts.pak");
    EXPECT_FALSE(IsFileExists("Data/Scripts/InitGame.lua"));
    EXPECT_FALSE(IsFileExists("Data\\Scripts\\InitGame.lua"));
}

TEST_F(ScriptLoaderTest, ParseDirectoryListsScriptFoldersFromThePack) {
    BuildPack({
        {"Data/Scripts/InitGame.lua", ""},
        {"Data/Scripts/Levels/L1.lua", ""},
        {"Data/Scripts/Levels/L2.lua", ""},
        {"Data/Scripts/Levels/Sub/S1.lua", ""},
        {"Data/Scripts/LevelsOld/X.lua", ""},
        {"Extras/Data/Scripts/Bonus.lua", ""},
    });
    EXPECT_THAT(ParseDirectory("Data\\Scripts\\Levels"),
                ElementsAre("DATA\\SCRIPTS\\LEVELS\\L1.LUA", "DATA\\SCRIPTS\\LEVELS\\L2.LUA"));
    EXPECT_EQ(ParseDirectory("data\\scripts\\levels\\"), ParseDirectory("Data\\Scripts\\Levels"));
    // The pack stores backslashes: the same folder written with slashes finds nothing.
    EXPECT_TRUE(ParseDirectory("data/scripts/levels/").empty());
    EXPECT_TRUE(ParseDirectory("Data/Scripts/Levels", true).empty());
    EXPECT_THAT(ParseDirectory("Data\\Scripts\\Levels", true),
                ElementsAre("DATA\\SCRIPTS\\LEVELS\\L1.LUA", "DATA\\SCRIPTS\\LEVELS\\L2.LUA",
                            "DATA\\SCRIPTS\\LEVELS\\SUB\\S1.LUA"));
    EXPECT_THAT(ParseDirectory("Extras\\Data\\Scripts"), ElementsAre("EXTRAS\\DATA\\SCRIPTS\\BONUS.LUA"));
    EXPECT_TRUE(ParseDirectory("Data\\Scripts\\Nothing").empty());

    // The list as scripts see it; a listed name has no "/", so dofile does not take it as it is.
    InstallDofile();
    Host().DoString(
        "local list = ParseDirectory('Data\\\\Scripts\\\\Levels', true)\n"
        "count = list:size(); first = list:get(0)\n"
        "ok = pcall(function() return list:get(count) end)\n"
        "ran, message = pcall(dofile, first)\n");
    EXPECT_EQ(GlobalNumber("count"), 3.0);
    EXPECT_EQ(GlobalText("first"), "DATA\\SCRIPTS\\LEVELS\\L1.LUA");
    EXPECT_FALSE(Host().IsGlobalTrue("ok")) << "an index past the end is a Lua error";
    EXPECT_FALSE(Host().IsGlobalTrue("ran"));
    EXPECT_EQ(GlobalText("message"), At(5) + "load file invalid format, DATA\\SCRIPTS\\LEVELS\\L1.LUA");
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(ScriptLoaderTest, ParseDirectoryListsOtherFoldersFromDisk) {
    testing::WriteFile(Folder() / "Saves/a.xml", "");
    testing::WriteFile(Folder() / "Saves/Sub/b.xml", "");
    std::filesystem::create_directories(Folder() / "Saves/Empty");
    EXPECT_THAT(ParseDirectory("Saves"), ElementsAre("Saves\\a.xml"));
    std::vector<std::string> all = ParseDirectory("saves\\", true);
    std::sort(all.begin(), all.end());
    EXPECT_THAT(all, ElementsAre("saves\\Sub\\b.xml", "saves\\a.xml"));
    EXPECT_TRUE(ParseDirectory("Missing").empty());
}

TEST_F(ScriptLoaderTest, PathFunctions) {
    struct Case {
        const char* path;
        const char* extension;
        const char* name;
        const char* folder;
    };
    for (const Case& c : {Case{"Data/Scripts/InitGame.lua", "lua", "InitGame", "Data/Scripts"},
                          Case{"Data\\Sounds\\door.open.ogg", "ogg", "door.open", "Data\\Sounds"},
                          Case{"Data/v1.2/README", "", "README", "Data/v1.2"}, Case{"plain", "", "plain", ""},
                          Case{"", "", "", ""}}) {
        EXPECT_EQ(ExtractFileExtention(c.path), c.extension) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(ToLowerPath("Data/Scripts\\InitGame.LUA"), "data\\scripts\\initgame.lua");
}

TEST_F(ScriptLoaderTest, PackStringFromScripts) {
    Host().DoString(
        "packed = PackString('Gold=120', true)\n"
        "unpacked = PackString(packed, false)\n"
        "ok, message = pcall(PackString, 'ABCDEF0123', false)\n"
        "after = true\n");
    EXPECT_NE(GlobalText("packed"), "Gold=120");
    EXPECT_EQ(GlobalText("unpacked"), "Gold=120");
    EXPECT_FALSE(Host().IsGlobalTrue("ok"));
    EXPECT_TRUE(Host().IsGlobalTrue("after"));
}

}  // namespace
}  // namespace OstrinEngine

// The examples of docs/CONTENT.md load as the text says: every code block whose first line names
// a file ("```text Data/Strings.txt") is written into a game folder as that file, with the
// pictures the examples name, and the game's scripts look at what the engine made of them.
#include <gtest/gtest.h>
#include <luabind/luabind.hpp>

#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

// The blocks of a Markdown text that name their file: path -> content.
std::map<std::string, std::string> NamedBlocks(const std::string& markdown) {
    std::map<std::string, std::string> blocks;
    const std::regex opening(R"(^```\S*\s+(\S+)\s*$)");
    std::istringstream lines(markdown);
    std::string line, path, content;
    bool inBlock = false;
    while (std::getline(lines, line)) {
        if (!inBlock) {
            std::smatch match;
            if (line.rfind("```", 0) == 0) {
                inBlock = true;
                path = std::regex_match(line, match, opening) ? match[1].str() : std::string();
                content.clear();
            }
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            if (!path.empty()) blocks[path] = content;
            inBlock = false;
            continue;
        }
        content += line + "\n";
    }
    return blocks;
}

class ContentExamplesTest : public testing::ScriptedGameTest {
protected:
    static std::string Lua(const std::string& expression) {
        CScriptManager& host = CScriptManager::Instance();
        host.DoString("probe = tostring(" + expression + ")");
        return luabind::object_cast<std::string>(host.GetGlobal("probe"));
    }
};

TEST_F(ContentExamplesTest, TheResourceScriptStringTableAndFontsOfTheTextLoad) {
    const auto blocks = NamedBlocks(testing::ReadFile(std::string(OSTRIN_TEST_SOURCE_DIR) + "/../docs/CONTENT.md"));
    for (const char* path : {"Data/Resources.res", "Data/Strings.txt", "Data/Fonts/Tiny.fnt", "Data/Fonts/TinyXml.fnt",
                             "Data/Fonts/TinyCore.fnt"})
        ASSERT_EQ(blocks.count(path), 1u) << "CONTENT.md has no example named " << path;
    for (const auto& [path, content] : blocks) testing::WriteFile(temp / path, content);
    // The pictures the examples name.
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Fonts/Tiny.png", 64, 16, 0xFFFFFFFF));
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Textures/Logo.png", 64, 32, 0xFF80C0F0));
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Textures/Spinner.png", 128, 16, 0xFFF0C080));
    WriteFirstScript(
        "function StartApplication() screen = CreateScreen() end\n"
        "for _, name in ipairs({'RegisterConsoleCommands', 'InitResources', 'PerformExit', 'AppFocusLost',\n"
        "                       'AppFocusGain', 'FullScreenChange', 'WideScreenChange', 'DisplayMessage'}) do\n"
        "    _G[name] = function() end\n"
        "end\n");

    testing::ProgramResourcesApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    // The resource script: an animation and a sprite by name.
    EXPECT_EQ(Lua("GetAnimation('Spinner'):GetFrames()"), "8");
    EXPECT_EQ(Lua("GetAnimation('Spinner'):GetWidth()"), "16");
    EXPECT_EQ(Lua("CreateButton('LogoSprite', 'LogoSprite', 'LogoSprite', 'logo', screen):GetSpriteUp():GetWidth()"), "64");
    // The string table, texts over lines and escapes included.
    EXPECT_EQ(Lua("GetString('GAMETITLE')"), "My first game");
    EXPECT_EQ(Lua("GetString('LONG_TEXT')"),
              "A text may run over several lines: each break and the blanks around it become one space.");
    EXPECT_EQ(Lua("GetString('TWO_LINES')"), "First line\nsecond line, with a \"quoted\" word");
    // Each font form draws "AB" with its glyphs; a font that did not load measures nothing.
    for (const char* font : {"Tiny", "TinyXml", "TinyCore"}) {
        const std::string width =
            Lua(std::string("CreateTextEntityWOLocalization('Data\\\\Fonts\\\\") + font + ".fnt', 'AB'):GetWidth()");
        EXPECT_GT(std::stod(width), 15.0) << font;
    }
    const std::string log = Log();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unsupported"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
}

}  // namespace
}  // namespace OstrinEngine

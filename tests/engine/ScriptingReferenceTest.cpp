// The scripting reference (docs/SCRIPTING.md) against the running engine: every global name and
// every class with its own members that the engine registers for Lua is documented, and the
// reference documents nothing else.
//
// How the reference is read: a heading "### Class `Name` ..." opens a class section, any other
// heading closes it; a heading "## Callbacks ..." opens a part whose rows name functions the game
// writes, not the engine, until the next "## " heading. Each code span in the first cell of a
// table row documents the name it begins with (up to "(", a blank or its end): a member of the
// open class, else a global. In a class section, a row named after the class documents its
// constructor.
#include <gtest/gtest.h>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "GameAppFixture.h"
#include "LuaChunks.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

using Names = std::set<std::string>;

struct Interface {
    Names globals;
    std::map<std::string, Names> classes;  // Lua class name -> its own members
};

std::string Difference(const Names& a, const Names& b) {
    std::string text;
    for (const std::string& name : a)
        if (!b.count(name)) text += (text.empty() ? "" : ", ") + name;
    return text;
}

Names GlobalNames(lua_State* L) {
    Names names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// The keys of a class's member table whose values its bases do not hold as they are: members
// declared or bound again by the class itself. A constructor is "__init".
Names OwnMembers(lua_State* L, const luabind::detail::class_rep* crep) {
    Names names;
    crep->get_table(L);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            bool inherited = false;
            for (const luabind::detail::class_rep* base : crep->bases()) {
                base->get_table(L);
                lua_pushvalue(L, -3);
                lua_rawget(L, -2);
                inherited = inherited || lua_rawequal(L, -1, -3);
                lua_pop(L, 2);
            }
            if (!inherited) names.insert(lua_tostring(L, -2));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// What the running engine registered: globals that a state with only Lua's libraries and the
// binding library lacks, and every bound class.
Interface Registered(lua_State* L) {
    lua_State* bare = testing::OpenLuaWithLuabind();
    const Names baseline = GlobalNames(bare);
    lua_close(bare);
    Interface found;
    for (const std::string& name : GlobalNames(L))
        if (!baseline.count(name)) found.globals.insert(name);
    for (const auto& [type, crep] : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        if (!crep->name() || !*crep->name()) continue;
        found.classes[crep->name()] = OwnMembers(L, crep);
    }
    return found;
}

Interface Documented(const std::string& text) {
    Interface documented;
    const std::regex classHeading(R"(^#{3,}\s+Class\s+`([A-Za-z_][A-Za-z0-9_]*)`)");
    const std::regex span(R"(`([A-Za-z_][A-Za-z0-9_]*)[^`]*`)");
    std::string openClass;
    bool callbacks = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind("#", 0) == 0) {
            if (line.rfind("## ", 0) == 0) callbacks = line.rfind("## Callbacks", 0) == 0;
            openClass = std::regex_search(line, match, classHeading) ? match[1].str() : std::string();
            if (!openClass.empty()) documented.classes[openClass];
            continue;
        }
        if (callbacks || line.rfind("| `", 0) != 0) continue;
        const std::string firstCell = line.substr(1, line.find('|', 1) - 1);
        for (auto it = std::sregex_iterator(firstCell.begin(), firstCell.end(), span); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1].str();
            if (openClass.empty())
                documented.globals.insert(name);
            else
                documented.classes[openClass].insert(name == openClass ? "__init" : name);
        }
    }
    return documented;
}

// A game whose scripts define only what the engine needs to start and to build a level, so that
// the level's globals ("play_field") exist too.
const std::set<std::string> kGameGlobals = {"StartApplication", "CLevel", "CInventory", "CPanel", "CCutscene"};

class ScriptingReferenceTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        const std::string overlay = "return setmetatable({}, { __index = function() return function() end end })";
        WritePack({{"Data\\Scripts\\InitGame.asc", "function StartApplication() end"},
                   {"Data\\Scripts\\Level.asc", "function CLevel() " + overlay + " end"},
                   {"Data\\Scripts\\Local\\Gui\\Inventory\\InventoryScr.asc", "function CInventory() " + overlay + " end"},
                   {"Data\\Scripts\\Local\\Gui\\PanelScr.asc", "function CPanel() " + overlay + " end"},
                   {"Data\\Scripts\\Local\\Gui\\CutsceneScr.asc", "function CCutscene() " + overlay + " end"}});
    }
};

TEST_F(ScriptingReferenceTest, DocumentsEveryRegisteredNameAndNoOther) {
    const std::string text = testing::ReadFile(std::string(OSTRIN_TEST_SOURCE_DIR) + "/../docs/SCRIPTING.md");
    ASSERT_FALSE(text.empty()) << "docs/SCRIPTING.md is missing";
    const Interface documented = Documented(text);

    testing::CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    CScriptManager& host = CScriptManager::Instance();
    ASSERT_TRUE(host.DoString("load_level('CLevel', 'Data/Scripts/Level.lua')")) << Log();
    Interface registered = Registered(host.GetState());
    for (const std::string& name : kGameGlobals) {
        ASSERT_TRUE(registered.globals.count(name)) << name << " (the test game's own)";
        registered.globals.erase(name);
    }
    ASSERT_TRUE(registered.globals.count("play_field")) << "the level was not built:\n" << Log();

    // A class is a global of its name too, unless a later global took the name (a row then
    // documents that global as well).
    Names registeredClasses, documentedClasses;
    for (const auto& entry : registered.classes) registeredClasses.insert(entry.first);
    for (const auto& entry : documented.classes) documentedClasses.insert(entry.first);
    Names documentedGlobals = documented.globals;
    documentedGlobals.insert(documentedClasses.begin(), documentedClasses.end());
    EXPECT_EQ(Difference(registered.globals, documentedGlobals), "") << "registered globals the reference lacks";
    EXPECT_EQ(Difference(documentedGlobals, registered.globals), "") << "documented globals the engine lacks";
    EXPECT_EQ(Difference(registeredClasses, documentedClasses), "") << "registered classes the reference lacks";
    EXPECT_EQ(Difference(documentedClasses, registeredClasses), "") << "documented classes the engine lacks";
    for (const auto& [name, members] : registered.classes) {
        const auto found = documented.classes.find(name);
        if (found == documented.classes.end()) continue;
        EXPECT_EQ(Difference(members, found->second), "") << "members of " << name << " the reference lacks";
        EXPECT_EQ(Difference(found->second, members), "") << "documented members of " << name << " the engine lacks";
    }
}

// The reader of the reference finds what it should: a class's rows, a global row outside any
// class, a constructor, and nothing from the callbacks.
TEST(ScriptingReferenceReader, ReadsClassesGlobalsConstructorsAndSkipsCallbacks) {
    const Interface documented = Documented(
        "## Scene\n"
        "| `CreateThing(name)` | thing |\n"
        "### Class `Thing` (base `CEntity`)\n"
        "| `Thing(name)` | constructor |\n"
        "| `Move(x, y)`, `Turn(angle)` | moves, turns: `Other(1)` in a later cell is no name |\n"
        "| `size` | property |\n"
        "#### Notes\n"
        "| `Loose()` | a global again |\n"
        "## Callbacks the engine calls\n"
        "| `StartApplication()` | written by the game |\n"
        "## Audio\n"
        "| `PlaySound(name)` | plays |\n");
    EXPECT_EQ(documented.globals, (Names{"CreateThing", "Loose", "PlaySound"}));
    ASSERT_EQ(documented.classes.count("Thing"), 1u);
    EXPECT_EQ(documented.classes.at("Thing"), (Names{"__init", "Move", "Turn", "size"}));
    EXPECT_EQ(documented.classes.size(), 1u);
}

}  // namespace
}  // namespace OstrinEngine

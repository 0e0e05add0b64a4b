// The scripting reference (docs/SCRIPTING.md) against the running engine: every global name and
// every class with its own members that the engine registers for Lua is documented, and the
// reference documents nothing else; every form of a function the reference writes is one the
// bindings accept, argument for argument, and every overload of the bindings is written.
//
// How the reference is read: a heading "### Class `Name` ..." opens a class section, any other
// heading closes it; the parts "## Conventions ..." and "## Callbacks ..." hold no names of the
// engine (the first has the table of argument names and their types, the second functions the
// game writes) until the next "## " heading. Each code span in the first cell of a table row
// documents the name it begins with (up to "(", a blank or its end): a member of the open class,
// else a global. In a class section, a row named after the class documents its constructor.
//
// A span with "(" is a form: its arguments, with "[...]" around the optional ones, each typed by
// the conventions' table (first cell: the names, second: the type) or in place ("key: int");
// "nil" stands for itself. Types are number, int, bool, text, table, any, nil or a class name,
// and "A or B" allows either (a form for each).
#include <gtest/gtest.h>

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/call.hpp>
#include <luabind/detail/class_rep.hpp>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// A function of the bindings: its class ("" for a global) and its name ("__init" for a
// constructor).
using Function = std::pair<std::string, std::string>;

// One way the reference writes to call a function: its arguments' names and their types.
struct Form {
    std::vector<std::string> names;
    std::vector<std::string> types;
};

struct Reference {
    Interface names;
    std::map<Function, std::vector<Form>> forms;
    std::vector<std::string> problems;  // what cannot be read as the header comment says
};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "text or `spr`" -> {"text", "spr"}.
std::vector<std::string> Alternatives(std::string type) {
    type.erase(std::remove(type.begin(), type.end(), '`'), type.end());
    std::vector<std::string> alternatives;
    for (size_t at = 0;;) {
        const size_t next = type.find(" or ", at);
        alternatives.push_back(Trim(type.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        if (next == std::string::npos) return alternatives;
        at = next + 4;
    }
}

// Every argument list an argument text allows, its optional parts "[, a [, b]]" left out or not.
// `at` ends after the "]" that closes the part being read.
std::vector<std::vector<std::string>> ArgumentLists(const std::string& text, size_t& at) {
    std::vector<std::vector<std::string>> lists{{}};
    std::string word;
    const auto flush = [&] {
        if (!Trim(word).empty())
            for (auto& list : lists) list.push_back(Trim(word));
        word.clear();
    };
    while (at < text.size()) {
        const char c = text[at++];
        if (c == ']') break;
        if (c == ',') {
            flush();
        } else if (c == '[') {
            flush();
            const auto optional = ArgumentLists(text, at);
            for (size_t i = 0, count = lists.size(); i < count; ++i)
                for (const auto& tail : optional) {
                    std::vector<std::string> longer = lists[i];
                    longer.insert(longer.end(), tail.begin(), tail.end());
                    lists.push_back(longer);
                }
        } else {
            word += c;
        }
    }
    flush();
    return lists;
}

// The forms of a span "Name(arguments)", one per argument list and choice of typed alternative.
void AddForms(const std::string& name, const std::string& arguments, const std::map<std::string, std::string>& argumentTypes,
              std::set<std::string>& typedNamesUsed, std::vector<Form>& forms, std::vector<std::string>& problems) {
    size_t at = 0;
    const auto lists = ArgumentLists(arguments, at);
    if (at != arguments.size() || std::count(arguments.begin(), arguments.end(), '[') != std::count(arguments.begin(), arguments.end(), ']'))
        problems.push_back("`" + name + "(" + arguments + ")`: unbalanced [ ]");
    for (const auto& list : lists) {
        std::vector<Form> expanded{{}};
        for (const std::string& argument : list) {
            const size_t colon = argument.find(':');
            const std::string argumentName = Trim(argument.substr(0, colon));
            std::vector<std::string> types;
            if (colon != std::string::npos) {
                types = Alternatives(argument.substr(colon + 1));
            } else if (argumentName == "nil") {
                types = {"nil"};
            } else if (const auto found = argumentTypes.find(argumentName); found != argumentTypes.end()) {
                types = Alternatives(found->second);
                typedNamesUsed.insert(argumentName);
            } else {
                const std::string problem = "`" + name + "(" + arguments + ")`: argument `" + argumentName +
                                            "` has no type (name it in the conventions' table or write `" + argumentName + ": type`)";
                if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
            }
            std::vector<Form> grown;
            for (const Form& form : expanded)
                for (const std::string& type : types) {
                    Form longer = form;
                    longer.names.push_back(argumentName);
                    longer.types.push_back(type);
                    grown.push_back(longer);
                }
            expanded = grown;
        }
        forms.insert(forms.end(), expanded.begin(), expanded.end());
    }
}

Reference Documented(const std::string& text) {
    Reference documented;
    std::map<std::string, std::string> argumentTypes;
    std::set<std::string> typedNamesUsed;
    const std::regex classHeading(R"(^#{3,}\s+Class\s+`([A-Za-z_][A-Za-z0-9_]*)`)");
    const std::regex span(R"(`([A-Za-z_][A-Za-z0-9_]*)(\(([^`]*)\))?[^`]*`)");
    std::string openClass;
    bool conventions = false, callbacks = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind("#", 0) == 0) {
            if (line.rfind("## ", 0) == 0) {
                conventions = line.rfind("## Conventions", 0) == 0;
                callbacks = line.rfind("## Callbacks", 0) == 0;
            }
            openClass = std::regex_search(line, match, classHeading) ? match[1].str() : std::string();
            if (!openClass.empty()) documented.names.classes[openClass];
            continue;
        }
        if (callbacks || line.rfind("| `", 0) != 0) continue;
        const size_t firstBar = line.find('|', 1);
        const std::string firstCell = line.substr(1, firstBar - 1);
        if (conventions) {
            const size_t secondBar = line.find('|', firstBar + 1);
            const std::string type = Trim(line.substr(firstBar + 1, secondBar - firstBar - 1));
            for (auto it = std::sregex_iterator(firstCell.begin(), firstCell.end(), span); it != std::sregex_iterator(); ++it)
                argumentTypes[(*it)[1].str()] = type;
            continue;
        }
        for (auto it = std::sregex_iterator(firstCell.begin(), firstCell.end(), span); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1].str();
            const std::string member = name == openClass ? "__init" : name;
            if (openClass.empty())
                documented.names.globals.insert(name);
            else
                documented.names.classes[openClass].insert(member);
            if ((*it)[2].matched)
                AddForms(name, (*it)[3].str(), argumentTypes, typedNamesUsed, documented.forms[{openClass, member}], documented.problems);
        }
    }
    for (const auto& entry : argumentTypes)
        if (!typedNamesUsed.count(entry.first)) documented.problems.push_back("the conventions' table types `" + entry.first + "`, which no form uses");
    return documented;
}

// The Lua type that a parameter of a bound C++ function takes, from its C++ type as the binding
// library writes it ("std::string const&", "custom [float]", "CEntity*"); "" for the state the
// library passes by itself; the C++ text for a type the library does not know.
std::string LuaType(const std::string& cpp) {
    std::string base = Trim(cpp);
    int pointers = 0;
    for (;;) {
        if (base.size() > 1 && base.back() == '&') {
            base.pop_back();
        } else if (base.size() > 1 && base.back() == '*') {
            base.pop_back();
            ++pointers;
        } else if (base.size() > 6 && base.compare(base.size() - 6, 6, " const") == 0) {
            base.resize(base.size() - 6);
        } else {
            break;
        }
        base = Trim(base);
    }
    static const std::map<std::string, std::string> plain = {
        {"custom [float]", "number"}, {"custom [double]", "number"}, {"float", "number"}, {"double", "number"},
        {"int", "int"}, {"unsigned int", "int"}, {"long", "int"}, {"unsigned long", "int"}, {"short", "int"},
        {"unsigned short", "int"}, {"long long", "int"}, {"unsigned long long", "int"}, {"char", "int"},
        {"unsigned char", "int"}, {"bool", "bool"}, {"std::string", "text"}, {"luabind::object", "any"},
        {"luabind::argument", "any"}, {"table", "table"}};
    if (base == "lua_State") return "";
    if (base == "char" && pointers == 1) return "text";
    const bool unknown = base.rfind("custom [", 0) == 0 || base.rfind("unnamed [", 0) == 0;
    const auto found = plain.find(base);
    // A pointer to a plain or unregistered type: the library converts nil to it, nothing else.
    if (pointers > 0 && (found != plain.end() || unknown)) return "nil";
    if (found != plain.end()) return found->second;
    return unknown ? Trim(cpp) : base;
}

// What the bindings accept: each overload of a bound function as its Lua parameter types, a
// member's object left out. Empty when the value is no bound function.
std::vector<std::vector<std::string>> Overloads(lua_State* L, int index, bool member) {
    std::vector<std::vector<std::string>> overloads;
    if (!lua_iscfunction(L, index) || !luabind::detail::is_luabind_function(L, index)) return overloads;
    lua_getupvalue(L, index, 1);
    const auto* first = *static_cast<luabind::detail::function_object* const*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    for (const luabind::detail::function_object* overload = first; overload; overload = overload->next) {
        overload->format_signature(L, "f");
        const std::string signature = lua_tostring(L, -1);
        lua_pop(L, 1);
        // "result f(A,B<C,D>,E)": the parameters are between the "(" after the name and the end.
        const std::string parameters = signature.substr(signature.find(" f(") + 3, std::string::npos);
        std::vector<std::string> types;
        std::string parameter;
        int depth = 0;
        bool self = member;
        for (const char c : parameters.substr(0, parameters.size() - 1) + ",") {
            depth += (c == '<' || c == '[' || c == '(') - (c == '>' || c == ']' || c == ')');
            if (c != ',' || depth > 0) {
                parameter += c;
                continue;
            }
            if (!Trim(parameter).empty()) {
                const std::string type = LuaType(parameter);
                if (!type.empty() && !std::exchange(self, false)) types.push_back(type);
            }
            parameter.clear();
        }
        overloads.push_back(types);
    }
    return overloads;
}

std::string Written(const std::string& name, const std::vector<std::string>& list) {
    std::string text = name + "(";
    for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + list[i];
    return text + ")";
}

// "SetXY(x: number, y: number)".
std::string Written(const std::string& name, const Form& form) {
    std::vector<std::string> typed;
    for (size_t i = 0; i < form.names.size(); ++i) typed.push_back(form.names[i] + ": " + form.types[i]);
    return Written(name, typed);
}

bool Accepts(const std::vector<std::string>& overload, const Form& form) {
    if (overload.size() != form.types.size()) return false;
    for (size_t i = 0; i < overload.size(); ++i)
        if (overload[i] != "any" && overload[i] != form.types[i]) return false;
    return true;
}

// Each documented form against the bindings, both ways: a message per form that no overload
// accepts and per overload that no form describes.
std::vector<std::string> CompareForms(lua_State* L, const std::map<Function, std::vector<Form>>& documented) {
    std::map<std::string, const luabind::detail::class_rep*> classes;
    for (const auto& [type, crep] : luabind::detail::class_registry::get_registry(L)->get_classes())
        if (crep->name() && *crep->name()) classes[crep->name()] = crep;
    static const std::set<std::string> kLuaTypes = {"number", "int", "bool", "text", "table", "any", "nil"};
    std::vector<std::string> mismatches;
    for (const auto& [function, forms] : documented) {
        const auto& [className, member] = function;
        const std::string shown = className.empty() ? member : member == "__init" ? className + " (constructor)" : className + ":" + member;
        const std::string name = member == "__init" ? className : member;
        if (className.empty()) {
            lua_getglobal(L, member.c_str());
        } else if (const auto found = classes.find(className); found != classes.end()) {
            found->second->get_table(L);
            lua_getfield(L, -1, member.c_str());
            lua_remove(L, -2);
        } else {
            continue;  // the names' comparison reports it
        }
        const auto overloads = Overloads(L, lua_gettop(L), !className.empty());
        lua_pop(L, 1);
        if (overloads.empty()) {
            mismatches.push_back(shown + ": documented with arguments, but the engine binds no function of that name");
            continue;
        }
        std::string bound, written;
        for (const auto& overload : overloads) bound += (bound.empty() ? "" : ", ") + Written(name, overload);
        for (const Form& form : forms) written += (written.empty() ? "" : ", ") + Written(name, form);
        for (const Form& form : forms) {
            for (const std::string& type : form.types)
                if (!kLuaTypes.count(type) && !classes.count(type))
                    mismatches.push_back(shown + ": " + Written(name, form.names) + " has the type \"" + type +
                                         "\", which is no Lua type and no class");
            if (std::none_of(overloads.begin(), overloads.end(), [&](const auto& overload) { return Accepts(overload, form); }))
                mismatches.push_back(shown + ": the documented form " + Written(name, form) + " is no overload of the bindings: " + bound);
        }
        for (const auto& overload : overloads)
            if (std::none_of(forms.begin(), forms.end(), [&](const Form& form) { return Accepts(overload, form); }))
                mismatches.push_back(shown + ": the bindings' overload " + Written(name, overload) +
                                     " is documented by no form; the reference has: " + (written.empty() ? "none" : written));
    }
    return mismatches;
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

TEST_F(ScriptingReferenceTest, DocumentsEveryRegisteredNameAndFormAndNoOther) {
    const std::string text = testing::ReadFile(std::string(OSTRIN_TEST_SOURCE_DIR) + "/../docs/SCRIPTING.md");
    ASSERT_FALSE(text.empty()) << "docs/SCRIPTING.md is missing";
    const Reference reference = Documented(text);
    const Interface& documented = reference.names;
    for (const std::string& problem : reference.problems) ADD_FAILURE() << problem;
    ASSERT_GT(reference.forms.size(), 300u) << "the reference's forms were not read";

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

    for (const std::string& mismatch : CompareForms(host.GetState(), reference.forms)) ADD_FAILURE() << mismatch;
}

// The reader of the reference finds what it should: a class's rows, a global row outside any
// class, a constructor, nothing from the conventions or the callbacks, and each form with its
// argument types: from the table, in place, "nil", optional parts and alternatives.
TEST(ScriptingReferenceReader, ReadsNamesAndFormsAndSkipsConventionsAndCallbacks) {
    const Reference reference = Documented(
        "## Conventions\n"
        "| `name`, `file` | text | |\n"
        "| `x`, `y` | number | |\n"
        "| `sprite` | text or `spr` | |\n"
        "| `unused` | int | |\n"
        "## Scene\n"
        "| `CreateThing(name)` | thing |\n"
        "| `Pick(sprite [, x, y [, file]])`, `Poke(nil, key: int)` | a choice, optional parts |\n"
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
        "| `PlaySound(name)` | plays |\n"
        "| `Odd(what, [x)` | no type, unbalanced |\n");
    const Interface& documented = reference.names;
    EXPECT_EQ(documented.globals, (Names{"CreateThing", "Loose", "Odd", "Pick", "PlaySound", "Poke"}));
    ASSERT_EQ(documented.classes.count("Thing"), 1u);
    EXPECT_EQ(documented.classes.at("Thing"), (Names{"__init", "Move", "Turn", "size"}));
    EXPECT_EQ(documented.classes.size(), 1u);

    const auto typesOf = [&](const Function& function) {
        std::set<std::string> written;
        for (const Form& form : reference.forms.at(function)) written.insert(Written(function.second, form.types));
        return written;
    };
    EXPECT_EQ(typesOf({"Thing", "__init"}), (std::set<std::string>{"__init(text)"}));
    EXPECT_EQ(typesOf({"Thing", "Move"}), (std::set<std::string>{"Move(number, number)"}));
    EXPECT_EQ(typesOf({"", "Pick"}), (std::set<std::string>{"Pick(text)", "Pick(spr)", "Pick(text, number, number)",
                                                             "Pick(spr, number, number)", "Pick(text, number, number, text)",
                                                             "Pick(spr, number, number, text)"}));
    EXPECT_EQ(typesOf({"", "Poke"}), (std::set<std::string>{"Poke(nil, int)"}));
    EXPECT_EQ(reference.forms.count({"", "StartApplication"}), 0u);
    ASSERT_EQ(reference.problems.size(), 4u);
    EXPECT_NE(reference.problems[0].find("`Turn(angle)`: argument `angle` has no type"), std::string::npos) << reference.problems[0];
    EXPECT_NE(reference.problems[1].find("`Odd(what, [x)`: unbalanced"), std::string::npos) << reference.problems[1];
    EXPECT_NE(reference.problems[2].find("argument `what` has no type"), std::string::npos) << reference.problems[2];
    EXPECT_NE(reference.problems[3].find("table types `unused`, which no form uses"), std::string::npos) << reference.problems[3];
}

// A bound C++ parameter as the Lua value it takes.
TEST(ScriptingReferenceReader, NamesTheLuaTypeOfEachBoundParameter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"custom [float]", "number"}, {"custom [double]", "number"}, {"int", "int"}, {"unsigned int", "int"},
        {"bool", "bool"}, {"std::string const&", "text"}, {"char const*", "text"}, {"luabind::object const&", "any"},
        {"luabind::argument const&", "any"}, {"CEntity*", "CEntity"}, {"spr const&", "spr"}, {"Vector const*", "Vector"},
        {"custom [float]*", "nil"}, {"lua_State*", ""}, {"custom [std::pair<int, int>]", "custom [std::pair<int, int>]"}};
    for (const auto& [cpp, lua] : cases) EXPECT_EQ(LuaType(cpp), lua) << cpp;
}

}  // namespace
}  // namespace OstrinEngine

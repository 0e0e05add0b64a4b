#pragma once
// The built program in a fresh game folder with a fresh home: headless, no sound card, its save
// folder and log below the temporary home. The game's scripts are packed on request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "UtilTestSupport.h"

namespace OstrinEngine::testing {

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// `lines` must appear in `text` in this order.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log ---\n" << text;
        at = found + line.size();
    }
}

// A line of `log` that says a script failed: a Lua error, a script pack or script that cannot be
// read, a start-up that failed. ("Script keys: ..." is not one: the built-in keys are used and
// the game goes on.)
inline bool HasScriptError(const std::string& log) {
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find("\tError: ");
        if (at == std::string::npos) continue;
        const std::string text = line.substr(at + 8);
        if (text.rfind("Lua ", 0) == 0 || text.rfind("Script pack ", 0) == 0 ||
            text.rfind("The game cannot start: ", 0) == 0 ||
            (text.rfind("Script ", 0) == 0 && text.find(" cannot be read") != std::string::npos))
            return true;
    }
    return false;
}

class EngineRunFixture : public ::testing::Test {
protected:
    // A wait on the program ends as soon as it logs a script error (a broken pack would make every
    // wait run out its bound); a test that provokes script errors says so with ExpectScriptErrors.
    EngineRunFixture() {
        test::ProgramRun::FailureCheck() = [this] { return watchScriptErrors_ && HasScriptError(Log()); };
    }
    ~EngineRunFixture() override { test::ProgramRun::FailureCheck() = nullptr; }
    void ExpectScriptErrors() { watchScriptErrors_ = false; }

    std::map<std::string, std::string> Environment() const {
        return {{"HOME", home.Path()},           {"XDG_DATA_HOME", home / "data"},
                {"XDG_STATE_HOME", home / "state"}, {"XDG_CONFIG_HOME", home / "config"},
                {"SDL_VIDEODRIVER", "offscreen"},  {"SDL_AUDIODRIVER", "dummy"},
                {"ALSOFT_DRIVERS", "null"}};
    }
    // Packs a fixture game's scripts (tests/fixtures/engine/<fixture>) into the game folder with
    // the pack builder; `env` is put in front of the command (other keys, for one).
    void Pack(const std::string& env = "", const std::string& fixture = "startup") {
        const std::string command = env + " " OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/" + fixture + " " +
                                    game / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string LogPath() const { return home / "data/Harwick/Duskvane_Thornquell/Log.txt"; }
    std::string Log() const { return ReadFile(LogPath()); }
    // What a fixture game wrote to a file of the game folder, one "key=value" line each.
    std::map<std::string, std::string> KeyValueLines(const std::string& fileName) const {
        std::map<std::string, std::string> values;
        std::istringstream lines(ReadFile(game / fileName));
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return values;
    }

    TempFolder game, home;

private:
    bool watchScriptErrors_ = true;
};

}  // namespace OstrinEngine::testing

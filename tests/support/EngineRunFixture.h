#pragma once
// The built program in a fresh game folder with a fresh home: headless, no sound card, its save
// folder and log below the temporary home.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ProgramRun.h"
#include "UtilTestSupport.h"

namespace OstrinEngine::testing {

class EngineRunFixture : public ::testing::Test {
protected:
    std::map<std::string, std::string> Environment() const {
        return {{"HOME", home.Path()},           {"XDG_DATA_HOME", home / "data"},
                {"XDG_STATE_HOME", home / "state"}, {"XDG_CONFIG_HOME", home / "config"},
                {"SDL_VIDEODRIVER", "offscreen"},  {"SDL_AUDIODRIVER", "dummy"},
                {"ALSOFT_DRIVERS", "null"}};
    }
    std::string LogPath() const { return home / "data/Harwick/Duskvane_Thornquell/Log.txt"; }
    std::string Log() const { return ReadFile(LogPath()); }

    TempFolder game, home;
};

}  // namespace OstrinEngine::testing

#pragma once
// The fixture game "savefailure", packed, with what its runs leave: the progress its scripts
// mark, the program's standard error and the path of the player's profile.
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine::testing {

class SaveFailureGame : public EngineRunFixture {
protected:
    void SetUp() override { Pack("", "savefailure"); }

    std::string Progress() const { return ReadFile(game / "progress.txt"); }
    std::string Errors() const { return ReadFile(game / "stderr.txt"); }
    std::string Profile() const { return home / "data/Harwick/Duskvane_Thornquell/Saves/Anna_profile.xml"; }
};

}  // namespace OstrinEngine::testing

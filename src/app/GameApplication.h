#pragma once
// The game's own leaf: icon, build date, cursor resources, settings script, save folder and
// window title by edition, and the built-in resource script.
#include "app/GameApp.h"

namespace OstrinEngine {

class GameApplication final : public GameApp {
public:
    GameApplication();
    ~GameApplication() override;

    bool Init() override;

    // The save-folder sub path for an edition (backslash form).
    static std::string SaveSubPath(bool gildedEdition);
    // A running copy of the game locks its save folder itself; where the folder cannot be opened
    // for that, this file in it.
    static constexpr const char* kSaveFolderLock = "Running.lock";

private:
    bool gildedEdition_ = false;
};

}  // namespace OstrinEngine

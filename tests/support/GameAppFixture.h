#pragma once
// The game's application object on the fake platform, in a fresh game folder that is the working
// folder, with a script pack the start-up can read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UtilTestSupport.h"
#include "app/GameApp.h"
#include "core/res/BuiltInResources.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptPackWriter.h"
#include "util/Log.h"

namespace OstrinEngine::testing {

// Counts its frames and runs a test's hook at the start of each.
class CountingApp final : public GameApp {
public:
    explicit CountingApp(const std::string& saveFolder) { saveFolder_ = saveFolder; }
    bool Update(float dt) override {
        ++updates;
        if (onUpdate) onUpdate(updates);
        return GameApp::Update(dt);
    }
    int updates = 0;
    std::function<void(int)> onUpdate;
};

// The game as the program makes it: the built-in resource script and the game's own
// "Data\\Resources.res", with a test's hook at the start of each frame.
class ProgramResourcesApp final : public GameApp {
public:
    explicit ProgramResourcesApp(const std::string& saveFolder) {
        saveFolder_ = saveFolder;
        builtInResourceScript_ = GetBuiltInResourceScript();
        builtInResourceScriptLength_ = static_cast<int>(GetBuiltInResourceScriptLength());
        gameResourceScript_ = "Data\\Resources.res";
    }
    bool Update(float dt) override {
        if (onUpdate) onUpdate(++frames);
        return GameApp::Update(dt);
    }
    int frames = 0;
    std::function<void(int)> onUpdate;
};

class GameAppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Scripts run before the save folder is known log into the working folder.
        cwd = std::make_unique<ScopedCurrentFolder>(temp.Path());
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";  // the game folder is the working folder
        fakes.clock->SetAutoAdvance(1);
        CLog::Instance().SetPath("");
        // The game's scripts: the start-up needs a pack it can read whole.
        WritePack({{"Data\\Scripts\\InitGame.asc", "initGameRan = true"}});
    }
    // Scripts as the engine reads them, and entries stored as they are (not encrypted).
    void WritePack(const std::vector<std::pair<std::string, std::string>>& scripts,
                   const std::vector<std::pair<std::string, std::string>>& rawEntries = {}) {
        CScriptPackWriter writer(CScriptPackKeys::Defaults());
        std::string error;
        ASSERT_TRUE(writer.Open(temp / "Scripts.pak", &error)) << error;
        for (const auto& [name, source] : scripts) ASSERT_TRUE(writer.AddScript(name, source, &error)) << error;
        for (const auto& [name, content] : rawEntries) ASSERT_TRUE(writer.AddEntry(name, content, &error)) << error;
        ASSERT_TRUE(writer.Close(&error)) << error;
    }
    void TearDown() override {
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        CLog::Instance().SetPath("");
        platform::Reset();
        cwd.reset();
    }
    std::string Log() const { return ReadFile(temp / "Log.txt"); }

    TempFolder temp;
    std::unique_ptr<ScopedCurrentFolder> cwd;
    platform::FakeServices fakes{};
};

}  // namespace OstrinEngine::testing

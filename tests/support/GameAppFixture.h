#pragma once
// The game's application object in a fresh game folder that is the working folder: the folder,
// the platform and the script pack a test starts from, and the game app as the program makes it.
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

// A fresh game folder that is the working folder, on the fake platform (a fixture may install
// another in InstallPlatform), with the game's log in it.
class GameFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Scripts run before the save folder is known log into the working folder.
        cwd = std::make_unique<ScopedCurrentFolder>(temp.Path());
        InstallPlatform();
        CLog::Instance().SetPath("");
    }
    void TearDown() override {
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        CLog::Instance().SetPath("");
        platform::Reset();
        cwd.reset();
    }
    virtual void InstallPlatform() {
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";  // the game folder is the working folder
        fakes.clock->SetAutoAdvance(1);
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
    std::string Log() const { return ReadFile(temp / "Log.txt"); }

    TempFolder temp;
    std::unique_ptr<ScopedCurrentFolder> cwd;
    platform::FakeServices fakes{};
};

// With a script pack the start-up can read.
class GameAppFixture : public GameFolderFixture {
protected:
    void SetUp() override {
        GameFolderFixture::SetUp();
        // The start-up needs a pack it can read whole.
        WritePack({{"Data\\Scripts\\InitGame.asc", "initGameRan = true"}});
    }
};

// A game whose first script a test writes; the folder holds the pack, the log and anything the
// game writes.
class ScriptedGameTest : public GameFolderFixture {
protected:
    // The script pack with "Data/Scripts/InitGame.lua" holding this source.
    void WriteFirstScript(const std::string& source) { WritePack({{"Data\\Scripts\\InitGame.asc", source}}); }
};

}  // namespace OstrinEngine::testing

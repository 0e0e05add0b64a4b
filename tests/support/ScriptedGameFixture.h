#pragma once
// A game on the fake platform whose first script a test writes: the working folder is a fresh
// temporary folder holding the script pack, the log and anything the game writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UtilTestSupport.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptPackWriter.h"
#include "util/Log.h"

namespace OstrinEngine::testing {

class ScriptedGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        cwd = std::make_unique<ScopedCurrentFolder>(temp.Path());
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";  // the game folder is the working folder
        fakes.clock->SetAutoAdvance(1);
        CLog::Instance().SetPath("");
    }
    void TearDown() override {
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        CLog::Instance().SetPath("");
        platform::Reset();
        cwd.reset();
    }
    // The script pack with "Data/Scripts/InitGame.lua" holding this source.
    void WriteFirstScript(const std::string& source) {
        CScriptPackWriter writer(CScriptPackKeys::Defaults());
        std::string error;
        ASSERT_TRUE(writer.Open(temp / "Scripts.pak", &error)) << error;
        ASSERT_TRUE(writer.AddScript("Data\\Scripts\\InitGame.asc", source, &error)) << error;
        ASSERT_TRUE(writer.Close(&error)) << error;
    }
    std::string Log() const { return ReadFile(temp / "Log.txt"); }

    TempFolder temp;
    std::unique_ptr<ScopedCurrentFolder> cwd;
    platform::FakeServices fakes{};
};

}  // namespace OstrinEngine::testing

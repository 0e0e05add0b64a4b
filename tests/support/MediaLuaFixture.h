#pragma once
// The audio manager on the recording audio library, driven by the real script host with the
// engine's own list of bindings, as the engine installs it; an entity manager for the tests whose
// scripts make entities.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <memory>
#include <string>

#include "app/ScriptBindings.h"
#include "media/AudioManager.h"
#include "platform/fake/FakeServices.h"
#include "scene/EntityManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine::testing {

class MediaLuaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath("");
        audio = std::make_unique<CAudioManager>();
        ASSERT_EQ(CAudioManager::Current(), audio.get()) << "the shortcuts reach this manager";
        CScriptManager::SetBindings(&QueueScriptBindings);
    }
    void TearDown() override {
        entities.reset();
        audio.reset();  // its callbacks hold script objects
        CScriptManager::Shutdown();
        platform::Reset();
    }
    static CScriptManager& Lua() { return CScriptManager::Instance(); }
    template <class T>
    static T Global(const std::string& name) {
        return luabind::object_cast<T>(Lua().GetGlobal(name));
    }
    // Quarter-second frames of the library, the entities (when there are) and the manager.
    void Frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.25) {
            fakes.audio->Advance(0.25);
            if (entities) entities->Update(0.25f);
            audio->Update(0.25f);
        }
    }

    platform::FakeServices fakes{};
    std::unique_ptr<CAudioManager> audio;
    std::unique_ptr<CEntityManager> entities;
};

}  // namespace OstrinEngine::testing

#pragma once
// The core on the fake platform, sized as the application sizes it: a logical screen of
// 1024 x 768, widescreen 1366 x 768, on a 1920 x 1080 desktop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UtilTestSupport.h"
#include "core/OST_Impl.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine::testing {

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fakes = platform::InstallFakes();
        fakes.clock->SetAutoAdvance(1);
        fakes.os->moduleFileName = temp / "ostrin";
        WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt");
        core = static_cast<OST_Impl*>(ostCreate());
    }
    void TearDown() override {
        core->Release();
        CLog::Instance().SetPath("");
        platform::Reset();
    }

    // States as the application sets them, then System_Initiate.
    bool Start(bool windowed, bool widescreen, int displayWidth = 1920, int displayHeight = 1080) {
        core->System_SetStateInt(OST_SCREENWIDTH, 1024);
        core->System_SetStateInt(OST_SCREENHEIGHT, 768);
        core->System_SetStateInt(OST_WIDEWIDTH, 1366);
        core->System_SetStateInt(OST_WIDEHEIGHT, 768);
        core->System_SetStateInt(OST_DISPLAYWIDTH, displayWidth);
        core->System_SetStateInt(OST_DISPLAYHEIGHT, displayHeight);
        core->System_SetStateInt(OST_FPS, 400);
        core->System_SetStateBool(OST_WINDOWED, windowed);
        core->System_SetStateBool(OST_WIDESCREEN, widescreen);
        return core->System_Initiate();
    }

    // Runs one frame per step; what a step injects is handled before the next frame.
    void RunFrames(std::vector<std::function<void()>> steps) {
        size_t frame = 0;
        StepOfFrame() = [&] {
            steps[frame]();
            return ++frame == steps.size();
        };
        core->System_SetStateFunc(OST_FRAMEFUNC, [] { return StepOfFrame()(); });
        core->System_Start();
        StepOfFrame() = nullptr;
    }

    std::string LogText() const { return ReadFile(temp / "Log.txt"); }
    size_t LogCount(const std::string& line) const {
        const std::string log = LogText();
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }
    bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }

    // The texels of a whole texture, read through a lock.
    std::vector<uint32_t> Pixels(ostTexture texture) {
        const int width = core->Texture_GetWidth(texture), height = core->Texture_GetHeight(texture);
        const uint32_t* p = core->Texture_Lock(texture, true);
        std::vector<uint32_t> result(p, p + width * height);
        core->Texture_Unlock(texture);
        return result;
    }

    // The draw calls of `draw` in one scene.
    const std::vector<platform::FakeGfxDevice::DrawCall>& RecordScene(const std::function<void()>& draw) {
        EXPECT_TRUE(core->Gfx_BeginScene());
        fakes.gfx->ForgetCalls();
        draw();
        core->Gfx_EndScene();
        return fakes.gfx->draws;
    }

    TempFolder temp;
    platform::FakeServices fakes{};
    OST_Impl* core = nullptr;

private:
    // The core calls a plain function each frame.
    static std::function<bool()>& StepOfFrame() {
        static std::function<bool()> step;
        return step;
    }
};

// A core started windowed, with a 64 x 32 texture to draw with.
class TexturedCoreFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        texture = core->Texture_Create(64, 32);
        ASSERT_NE(texture, nullptr);
    }

    ostTexture texture = nullptr;
};

// A quad of the default blend with the given corners and texture.
inline ostMaskedQuad MakeQuad(float x0, float y0, float x1, float y1, ostTexture texture = nullptr,
                              uint32_t color = 0xFFFFFFFF) {
    ostMaskedQuad quad;
    quad.v[0] = {x0, y0, 0.5f, color, 0.0f, 0.0f, 0.0f, 0.0f};
    quad.v[1] = {x1, y0, 0.5f, color, 1.0f, 0.0f, 1.0f, 0.0f};
    quad.v[2] = {x1, y1, 0.5f, color, 1.0f, 1.0f, 1.0f, 1.0f};
    quad.v[3] = {x0, y1, 0.5f, color, 0.0f, 1.0f, 0.0f, 1.0f};
    quad.tex = texture;
    return quad;
}

}  // namespace OstrinEngine::testing

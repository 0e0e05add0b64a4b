#pragma once
// The core on the real platform services, drawing for real with OpenGL (offscreen: EGL on Mesa
// without a display), for tests that check where pictures land by reading pixels back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "UtilTestSupport.h"
#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "util/Log.h"

namespace OstrinEngine::testing {

class GlFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                              kBlue = 0xFF0000FF;

    void SetUp() override {
        headless = std::make_unique<ScopedHeadlessHome>();
        platform::Reset();  // the real services, made on first use
        InstallServices();
        WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt");
        core = static_cast<OST_Impl*>(ostCreate());
        // A windowed logical screen of 320 x 240 shown 1:1, exact texels.
        core->System_SetStateInt(OST_SCREENWIDTH, 320);
        core->System_SetStateInt(OST_SCREENHEIGHT, 240);
        core->System_SetStateInt(OST_DISPLAYWIDTH, 1024);
        core->System_SetStateInt(OST_DISPLAYHEIGHT, 768);
        core->System_SetStateBool(OST_WINDOWED, true);
        core->System_SetStateBool(OST_TEXTUREFILTER, false);
        // As in the application: sound goes through the audio manager, not the core's output.
        core->System_SetStateBool(OST_USESOUND, false);
        ASSERT_TRUE(core->System_Initiate());
    }
    void TearDown() override {
        core->Release();
        CLog::Instance().SetPath("");
        platform::Reset();
        headless.reset();
    }

    // A fixture that swaps some real services for fakes installs them here, before the core.
    virtual void InstallServices() {}

    void BeginCleared(uint32_t color = kBlack) {
        ASSERT_TRUE(core->Gfx_BeginScene());
        core->Gfx_Clear(color);
    }
    void EndAndReadBack() {
        core->Gfx_EndScene();
        ASSERT_TRUE(platform::ReadGlBackBuffer(pixels, width, height));
        ASSERT_EQ(width, 320);
        ASSERT_EQ(height, 240);
    }
    uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEF;
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // A texture with the given texels, top row first.
    ostTexture MakeTexture(int w, int h, const std::vector<uint32_t>& texels) {
        const ostTexture texture = core->Texture_Create(w, h);
        EXPECT_NE(texture, nullptr);
        if (!texture) return nullptr;
        uint32_t* locked = core->Texture_Lock(texture, false);
        EXPECT_NE(locked, nullptr);
        if (!locked) return texture;
        const int pitch = core->Texture_GetWidth(texture);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) locked[y * pitch + x] = texels[static_cast<size_t>(y * w + x)];
        core->Texture_Unlock(texture);
        return texture;
    }

    TempFolder temp;
    std::unique_ptr<ScopedHeadlessHome> headless;
    OST_Impl* core = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

}  // namespace OstrinEngine::testing

// The core's graphics device: creation, scenes and the back-buffer capture.
#include <cstdio>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

bool OST_Impl::InitGraphics() {
    platform::PresentParams params;
    const bool wide = widescreen_ && wideWidth_ > 0 && wideHeight_ > 0;
    params.backBufferWidth = wide ? wideWidth_ : screenWidth_;
    params.backBufferHeight = wide ? wideHeight_ : screenHeight_;
    params.windowed = windowed_;
    params.verticalSync = frameRateLimit_ < 0;
    if (!platform::Gfx().Create(*window_, params)) {
        PostError("Can't create D3D device");
        return false;
    }
    return true;
}

void OST_Impl::ReleaseGraphics() { platform::Gfx().Release(); }

bool OST_Impl::Gfx_CheckDeviceLost() { return !platform::Gfx().Exists(); }

bool OST_Impl::Gfx_BeginScene(uint32_t target) {
    (void)target;
    if (sceneOpen_ || !platform::Gfx().BeginScene()) return false;
    sceneOpen_ = true;
    return true;
}

void OST_Impl::Gfx_EndScene() {
    if (!sceneOpen_) return;
    platform::Gfx().EndScene();
    platform::Gfx().Present();
    sceneOpen_ = false;
}

void OST_Impl::Gfx_Clear(uint32_t color) { platform::Gfx().Clear(color); }

void OST_Impl::System_Snapshot(const char* fileName) {
    std::string path;
    if (fileName) {
        path = fileName;
    } else {
        // The first free number: never overwrite an earlier shot.
        for (int number = 0; number < 1000 && path.empty(); ++number) {
            char name[16];
            std::snprintf(name, sizeof(name), "shot%03d.bmp", number);
            const std::string candidate = MakePath(name);
            std::FILE* existing = std::fopen(platform::Os().ResolvePath(candidate).c_str(), "rb");
            if (existing)
                std::fclose(existing);
            else
                path = candidate;
        }
        if (path.empty()) return;
    }
    if (platform::Gfx().Exists()) platform::Gfx().SaveBackBuffer(platform::Os().ResolvePath(path));
}

}  // namespace OstrinEngine

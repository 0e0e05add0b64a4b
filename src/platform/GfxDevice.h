#pragma once
// The graphics device. Real: OpenGL through SDL2. Fake: records what the engine asks of it.
#include <cstdint>
#include <string>

#include "platform/Window.h"

namespace OstrinEngine::platform {

struct AdapterInfo {
    std::string description;  // the renderer
    std::string driver;
    int version[4] = {0, 0, 0, 0};
    int maxTextureWidth = 0, maxTextureHeight = 0;
};

struct PresentParams {
    int backBufferWidth = 0, backBufferHeight = 0;
    bool windowed = true;
    bool verticalSync = false;
};

class IGfxDevice {
public:
    virtual ~IGfxDevice() = default;
    // Adapter 0 as the log header describes it; false without a usable device.
    virtual bool DescribeAdapter(AdapterInfo& out) = 0;

    virtual bool Create(IWindow& window, const PresentParams& params) = 0;
    virtual void Release() = 0;
    virtual bool Exists() const = 0;

    virtual bool BeginScene() = 0;  // false while the device is lost
    virtual void Clear(uint32_t argb) = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    // The back buffer as a 24-bit BMP file.
    virtual bool SaveBackBuffer(const std::string& path) = 0;
};

}  // namespace OstrinEngine::platform

#pragma once
#include "platform/GfxDevice.h"

namespace OstrinEngine::platform {

// The engine draws into a framebuffer of the presentation size, scaled onto the window at
// present, so the engine's own scale and margin geometry holds on any window.
class GlDevice final : public IGfxDevice {
public:
    ~GlDevice() override;

    bool DescribeAdapter(AdapterInfo& out) override;
    bool Create(IWindow& window, const PresentParams& params) override;
    void Release() override;
    bool Exists() const override { return context_ != nullptr; }

    bool BeginScene() override;
    void Clear(uint32_t argb) override;
    void EndScene() override;
    void Present() override;
    bool SaveBackBuffer(const std::string& path) override;

private:
    void* context_ = nullptr;       // SDL_GLContext
    void* sdlWindow_ = nullptr;     // SDL_Window*
    unsigned framebuffer_ = 0, colorTexture_ = 0, depthStencil_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace OstrinEngine::platform

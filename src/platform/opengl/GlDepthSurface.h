/*
 * Holds a depth surface's size, format and renderbuffer name. Name stays 0 until Create generates
 * it, and the destructor is private, so the surface ends only through Release.
 */
#pragma once
// A depth (and stencil) surface: a renderbuffer a render target's framebuffer can attach.
#include "platform/GfxDevice.h"
#include "platform/opengl/GlResource.h"

namespace OstrinEngine::platform {

class GlDepthSurface final : public IGfxSurface, public GlResource {
public:
    GlDepthSurface(GlDevice* device, int width, int height, PixelFormat format);
    bool Create();

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    void Release() override { delete this; }

    unsigned Name() const { return name_; }
    // Only D24S8 gets stencil; Create stores every other format as 16-bit depth.
    bool HasStencil() const { return format_ == PixelFormat::D24S8; }

private:
    ~GlDepthSurface() override;
    void DeleteGlObjects() override;

    int width_, height_;
    PixelFormat format_;
    unsigned name_ = 0;
};

}  // namespace OstrinEngine::platform

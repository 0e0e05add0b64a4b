#pragma once
// A texture of the OpenGL device. Its pixels live in the driver only: a lock reads the locked
// rectangle back into a buffer that lives until the unlock (A8R8G8B8, rows exactly 4 x width
// bytes apart, as if the whole texture were there), and the unlock uploads it unless the lock
// was read-only. Render targets cannot be locked; they draw through a framebuffer of their own.
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/opengl/GlResource.h"

namespace OstrinEngine::platform {

class GlTexture final : public IGfxTexture, public GlResource {
public:
    GlTexture(GlDevice* device, int width, int height, int levels, TextureUsage usage, PixelFormat format,
              ResourcePool pool);
    // False when OpenGL refused the texture.
    bool Create();

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    int LevelCount() const override { return levels_; }
    bool IsRenderTarget() const override { return usage_ == TextureUsage::RenderTarget; }
    uint32_t* Lock(const Rect* rect, bool readOnly) override;
    void Unlock() override;
    void Release() override { delete this; }

    unsigned Name() const { return name_; }
    // The render target's framebuffer with this depth surface (0 when incomplete).
    unsigned Framebuffer(unsigned depthRenderbuffer, bool depthHasStencil);

private:
    ~GlTexture() override;
    void DeleteGlObjects() override;

    int width_, height_, levels_;
    TextureUsage usage_;
    PixelFormat format_;
    unsigned name_ = 0;
    unsigned framebuffer_ = 0, attachedDepth_ = 0;
    // The locked rectangle from its top left texel to its bottom right one, rows width_ apart.
    std::vector<uint32_t> locked_;
    bool isLocked_ = false, lockReadOnly_ = false;
    // Nothing was written since the texture was cleared: a lock need not read it back.
    bool blank_ = false;
    Rect lockRect_;
};

}  // namespace OstrinEngine::platform

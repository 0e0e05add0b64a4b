/*
 * Creates OpenGL textures and moves pixels between them and system memory: Create allocates level
 * 0 and zero-fills textures that can be locked, Lock copies a rectangle of level 0 out, Unlock
 * writes it back and rebuilds the mipmaps, and Framebuffer wraps a render target for drawing.
 * Pixels always cross as BGRA bytes, which the driver converts to the internal format. The blank_
 * flag lets a lock of a texture never written return zeros without reading it back.
 */
#include "platform/opengl/GlTexture.h"

#include "platform/opengl/GlDevice.h"
#include "platform/opengl/GlHeaders.h"

namespace OstrinEngine::platform {
namespace {

// Counts levels down to one texel on the longer side: 256 x 64 gives 9, and 100 x 30 gives 7 (100,
// 50, 25, 12, 6, 3, 1).
int FullChainLevels(int width, int height) {
    int levels = 1;
    for (int size = width > height ? width : height; size > 1; size >>= 1) ++levels;
    return levels;
}

GLenum InternalFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::A8R8G8B8: return GL_RGBA8;
    case PixelFormat::R5G6B5: return GL_RGB565;
    case PixelFormat::X1R5G5B5: return GL_RGB5;
    case PixelFormat::A1R5G5B5: return GL_RGB5_A1;
    default: return GL_RGB8;  // X8R8G8B8: alpha reads as one
    }
}

}  // namespace

// A level count of 0 asks for the full chain.
GlTexture::GlTexture(GlDevice* device, int width, int height, int levels, TextureUsage usage, PixelFormat format,
                     ResourcePool pool)
    : GlResource(device, pool == ResourcePool::Default), width_(width), height_(height),
      levels_(levels == 0 ? FullChainLevels(width, height) : levels), usage_(usage), format_(format) {}

GlTexture::~GlTexture() {
    if (!device_) return;
    // The device is told before the objects go; DeleteGlObjects is called here because the base
    // destructor cannot reach the override.
    device_->TextureDying(this);
    DeleteGlObjects();
}

bool GlTexture::Create() {
    if (width_ <= 0 || height_ <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width_ > maxSize || height_ > maxSize) return false;

    glGenTextures(1, &name_);
    device_->BindForUpload(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Capping the levels at levels_ keeps a chain shorter than the full one complete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    // Earlier errors are drained so that the check below sees only glTexImage2D's.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Null data allocates level 0 without content; the lower levels come from glGenerateMipmap.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(format_)), width_, height_, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    if (glGetError() != GL_NO_ERROR) return false;
    if (usage_ != TextureUsage::RenderTarget) {
        // A new texture reads as zeros, which OpenGL leaves undefined.
        device_->ClearTexture(name_, width_, height_);
        // Binds the texture again so that the mipmap generation below acts on it.
        device_->BindForUpload(name_);
        blank_ = true;
    }
    if (levels_ > 1) glGenerateMipmap(GL_TEXTURE_2D);
    return glGetError() == GL_NO_ERROR;
}

uint32_t* GlTexture::Lock(const Rect* rect, bool readOnly) {
    // A second lock before the unlock, a render target, a detached texture or one without a name
    // gets null.
    if (isLocked_ || usage_ == TextureUsage::RenderTarget || !device_ || !name_) return nullptr;
    const Rect r = rect ? *rect : Rect{0, 0, width_, height_};
    // The rectangle must lie inside the texture and be non-empty, with right and bottom exclusive.
    if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left >= r.right || r.top >= r.bottom)
        return nullptr;
    // From the first texel of the top row to the last of the bottom row, rows width_ apart: a 2 x
    // 3 rectangle in a 10-wide texture takes 2 x 10 + 2 = 22 texels, and its row y starts y x
    // width_ texels in.
    const size_t span = static_cast<size_t>(r.Height() - 1) * width_ + r.Width();
    if (blank_) {
        locked_.assign(span, 0);
    } else {
        locked_.resize(span);
        device_->ReadTexture(name_, width_, height_, r, locked_.data());
    }
    isLocked_ = true;
    lockReadOnly_ = readOnly;
    lockRect_ = r;
    return locked_.data();
}

void GlTexture::Unlock() {
    if (!isLocked_) return;
    isLocked_ = false;
    // A read-only lock uploads nothing and leaves blank_ as it was.
    if (!lockReadOnly_ && device_ && name_) {
        device_->BindForUpload(name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The row length matches the buffer's width_ stride; setting it back to 0 afterwards
        // restores the default for other uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, lockRect_.left, lockRect_.top, lockRect_.Width(), lockRect_.Height(),
                        GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, locked_.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (levels_ > 1) glGenerateMipmap(GL_TEXTURE_2D);
        blank_ = false;
    }
    // Swapping with an empty vector frees the buffer's memory, not just its contents.
    std::vector<uint32_t>().swap(locked_);
}

// Makes the framebuffer on first use with the texture as colour attachment, and leaves it bound on
// return, complete or not.
unsigned GlTexture::Framebuffer(unsigned depthRenderbuffer, bool depthHasStencil) {
    if (!device_ || !name_ || usage_ != TextureUsage::RenderTarget) return 0;
    if (!framebuffer_) {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
        attachedDepth_ = 0;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    if (attachedDepth_ != depthRenderbuffer) {
        // Clearing the depth-stencil point drops any earlier depth and stencil before the new
        // surface goes on; attachedDepth_ keeps this from repeating for the same surface.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (depthRenderbuffer)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, depthRenderbuffer);
        attachedDepth_ = depthRenderbuffer;
    }
    // An incomplete framebuffer is kept and gives 0; the next call checks it again.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? framebuffer_ : 0;
}

void GlTexture::DeleteGlObjects() {
    // Both names are reset, so a later call deletes nothing twice.
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (name_) glDeleteTextures(1, &name_);
    framebuffer_ = 0;
    name_ = 0;
}

}  // namespace OstrinEngine::platform

// The OpenGL device's resources: creating textures, surfaces, buffers and shaders, the texture
// transfers they use, and what the device forgets when one dies.
#include "platform/opengl/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/opengl/GlDepthSurface.h"
#include "platform/opengl/GlHeaders.h"
#include "platform/opengl/GlIndexBuffer.h"
#include "platform/opengl/GlPixelShader.h"
#include "platform/opengl/GlTexture.h"
#include "platform/opengl/GlVertexBuffer.h"

#include <fstream>
#include <iterator>

namespace OstrinEngine::platform {
namespace {

// Uploads bind on this unit, which the per-stage cache glTextures_ does not cover, so what the
// drawing stages have bound stays as recorded and no rebinding is needed after an upload.
constexpr int kUploadUnit = 2;  // texture uploads never disturb the two drawing stages
// The failure code CreateTextureFromImage leaves in `result` on every path that makes no texture;
// only a finished copy overwrites it with 0.
constexpr int32_t kInvalidData = static_cast<int32_t>(0x88760B59u);

}  // namespace

IGfxTexture* GlDevice::CreateTexture(int width, int height, int levels, TextureUsage usage, PixelFormat format,
                                     ResourcePool pool) {
    // Empty or negative sizes and a missing context make nothing; the context is made current
    // before construction so that whatever Create does in OpenGL goes to this device.
    if (!context_ || width <= 0 || height <= 0) return nullptr;
    MakeCurrent();
    // Render targets live in the default pool whatever is asked.
    if (usage == TextureUsage::RenderTarget) pool = ResourcePool::Default;
    auto* texture = new GlTexture(this, width, height, levels, usage, format, pool);
    // A texture whose Create fails is given back through Release rather than deleted, and the
    // caller gets null.
    if (!texture->Create()) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

IGfxTexture* GlDevice::CreateTextureFromImage(const void* data, size_t size, bool mipmap, int* imageWidth,
                                              int* imageHeight, int32_t* result) {
    // The fallback decoder reads what SDL reads itself: BMP files.
    if (result) *result = kInvalidData;
    // Null or empty data fails here, with `result` still holding kInvalidData.
    if (!context_ || !data || size == 0) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The stream is handed to SDL_LoadBMP_RW with freesrc set, so SDL closes it whether or not
    // decoding succeeds; a null stream skips decoding.
    SDL_Surface* image = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!image) return nullptr;
    // Converting to ARGB8888 makes each pixel one 32-bit value in the order the A8R8G8B8 texture
    // stores, so rows can be copied without per-pixel work.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(image);
    if (!argb) return nullptr;
    IGfxTexture* texture = CreateTexture(argb->w, argb->h, mipmap ? 0 : 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                         ResourcePool::Managed);
    // A failed create and a failed lock both end in the else branch below, which releases any
    // texture made.
    uint32_t* pixels = texture ? texture->Lock(nullptr, false) : nullptr;
    if (pixels) {
        SDL_LockSurface(argb);
        // Rows are copied one at a time because the surface's pitch can exceed w*4 bytes, while
        // the locked texels are written packed w apart; for a 3-wide image with a pitch of 16,
        // each row copies 12 bytes and skips 4.
        for (int row = 0; row < argb->h; ++row)
            std::memcpy(pixels + static_cast<size_t>(row) * argb->w, static_cast<const uint8_t*>(argb->pixels) + row * argb->pitch,
                        static_cast<size_t>(argb->w) * 4);
        SDL_UnlockSurface(argb);
        texture->Unlock();
        // The image size and the 0 result are reported only once the pixels are in the texture.
        if (imageWidth) *imageWidth = argb->w;
        if (imageHeight) *imageHeight = argb->h;
        if (result) *result = 0;
    } else if (texture) {
        texture->Release();
        texture = nullptr;
    }
    // The converted surface is freed on both paths; the texture already holds its own copy of the
    // pixels.
    SDL_FreeSurface(argb);
    return texture;
}

IGfxSurface* GlDevice::CreateDepthStencilSurface(int width, int height, PixelFormat format) {
    if (!context_) return nullptr;
    MakeCurrent();
    auto* surface = new GlDepthSurface(this, width, height, format);
    // A surface whose Create fails is released and null is returned.
    if (!surface->Create()) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

IGfxVertexBuffer* GlDevice::CreateVertexBuffer(int vertexCount) {
    if (!context_ || vertexCount <= 0) return nullptr;
    MakeCurrent();
    // No Create step follows here: the buffer is returned as constructed, once the count is
    // positive and a context exists.
    return new GlVertexBuffer(this, vertexCount);
}

IGfxIndexBuffer* GlDevice::CreateIndexBuffer(int indexCount, bool index32) {
    if (!context_ || indexCount <= 0) return nullptr;
    MakeCurrent();
    return new GlIndexBuffer(this, indexCount, index32);
}

IGfxPixelShader* GlDevice::CreatePixelShaderFromFile(const std::string& path, std::string* errors) {
    if (!context_) return nullptr;
    // The file is read whole, in binary mode, before the context is made current; a path that
    // can't be opened fills `errors` and returns null.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors) *errors = "Can't open " + path;
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MakeCurrent();
    GlProgram program;
    const bool linked = programs_.LinkPixelShader(text, program, errors);
    // The cache of OpenGL's current program is set to unknown (0) whether or not the link worked,
    // so the next draw calls glUseProgram again.
    glProgram_ = 0;
    if (!linked) return nullptr;
    return new GlPixelShader(this, program);
}

void GlDevice::BindForUpload(unsigned texture) {
    glActiveTexture(GL_TEXTURE0 + kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Returns whether the texture could be attached (its format can be drawn into). The draws that
// follow bind their own framebuffer again.
bool GlDevice::AttachForTransfer(unsigned texture) {
    // The transfer framebuffer is made on first use and kept for later transfers.
    if (!transferFramebuffer_) glGenFramebuffers(1, &transferFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, transferFramebuffer_);
    // Recording the binding and marking the target dirty make the next draw bind its own
    // framebuffer again instead of drawing into this texture.
    glFramebuffer_ = transferFramebuffer_;
    targetDirty_ = true;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // An incomplete attachment is undone before returning false, so callers fall back to direct
    // texture calls.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    DetachTransfer();
    return false;
}

// An attachment would keep a deleted texture's storage alive.
void GlDevice::DetachTransfer() { glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0); }

void GlDevice::ClearTexture(unsigned texture, int width, int height) {
    if (AttachForTransfer(texture)) {
        // The scissor is kept at the viewport for draws, so it is turned off to clear the whole
        // level and back on afterwards; the color mask is opened so all four channels become zero.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        DetachTransfer();
        return;
    }
    // For formats that cannot be attached: one zero row of `width` texels is uploaded into each of
    // the `height` rows in turn, so no whole level of zeros is ever held.
    const std::vector<uint32_t> row(static_cast<size_t>(width), 0);
    BindForUpload(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int y = 0; y < height; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, row.data());
}

void GlDevice::ReadTexture(unsigned texture, int width, int height, const Rect& rect, uint32_t* out) {
    // Rows of `out` are `width` texels apart: GL_PACK_ROW_LENGTH gives glReadPixels that stride,
    // and it is reset to 0 afterwards so later reads pack tightly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (AttachForTransfer(texture)) {
        glPixelStorei(GL_PACK_ROW_LENGTH, width);
        glReadPixels(rect.left, rect.top, rect.Width(), rect.Height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        DetachTransfer();
        return;
    }
    // A format no framebuffer takes: the whole level, for the moment of the copy.
    std::vector<uint32_t> level(static_cast<size_t>(width) * height);
    BindForUpload(texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, level.data());
    // Only the rect's rows are copied, each `width` texels apart in `out`; for a rect at left 2,
    // top 1 on an 8-wide level, the first row starts at level[10] and goes to out[0].
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memcpy(out + static_cast<size_t>(y - rect.top) * width, &level[static_cast<size_t>(y) * width + rect.left],
                    static_cast<size_t>(rect.Width()) * 4);
}

void GlDevice::BindIndexBufferForUpload(unsigned buffer) {
    // The element buffer binding belongs to the bound vertex array, so vertexArray_ is bound first
    // and glElementBuffer_ then describes that vertex array's binding.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glElementBuffer_ = buffer;
}

void GlDevice::TextureDying(GlTexture* texture) {
    // Every stage holding the dying texture loses it and marks the program dirty, since having a
    // texture at all is part of the program; the bound-name cache is cleared so a later texture
    // given the same OpenGL name is bound again.
    for (int stage = 0; stage < kTextureStages; ++stage) {
        if (textures_[stage] == texture) {
            textures_[stage] = nullptr;
            programDirty_ = true;
        }
        if (glTextures_[stage] == texture->Name()) glTextures_[stage] = 0;
    }
    // A dying render target also drops its depth surface, which is kept only alongside a target,
    // and the next draw goes back to the back buffer.
    if (target_ == texture) {
        target_ = nullptr;
        depth_ = nullptr;
        targetDirty_ = true;
    }
}

void GlDevice::VertexBufferDying(GlVertexBuffer* buffer) {
    if (stream_ == buffer) stream_ = nullptr;
    // Clearing the cached name makes ApplyStreams set the attribute pointers again for any buffer
    // that later gets this name.
    if (glArrayBuffer_ == buffer->Name()) glArrayBuffer_ = 0;
}

void GlDevice::IndexBufferDying(GlIndexBuffer* buffer) {
    if (indices_ == buffer) indices_ = nullptr;
    if (glElementBuffer_ == buffer->Name()) glElementBuffer_ = 0;
}

void GlDevice::DepthSurfaceDying(GlDepthSurface* surface) {
    // Only the depth surface is dropped; the color target stays and is bound again without depth
    // at the next draw.
    if (depth_ == surface) {
        depth_ = nullptr;
        targetDirty_ = true;
    }
}

void GlDevice::PixelShaderDying(GlPixelShader* shader) {
    if (shader_ == shader) {
        shader_ = nullptr;
        programDirty_ = true;
    }
    // The program name is compared even when this shader is not the one set, since its program may
    // still be current in OpenGL.
    if (glProgram_ == shader->Program().program) glProgram_ = 0;
}

}  // namespace OstrinEngine::platform

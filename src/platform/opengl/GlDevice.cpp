#define GL_GLEXT_PROTOTYPES 1
#include "platform/opengl/GlDevice.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"

namespace OstrinEngine::platform {
namespace {

void ReadAdapter(AdapterInfo& out) {
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    out.description = text(GL_RENDERER);
    out.driver = text(GL_VENDOR) + " OpenGL " + text(GL_VERSION);
    // The first four numbers of the version text, e.g. "4.5 (Compatibility Profile) Mesa 22.3.6".
    const std::string version = text(GL_VERSION);
    int found = 0;
    for (size_t i = 0; i < version.size() && found < 4;) {
        if (std::isdigit(static_cast<unsigned char>(version[i]))) {
            size_t end = i;
            while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
            out.version[found++] = std::atoi(version.substr(i, end - i).c_str());
            i = end;
        } else {
            ++i;
        }
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    out.maxTextureWidth = out.maxTextureHeight = maxSize;
}

void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace

GlDevice::~GlDevice() { Release(); }

bool GlDevice::DescribeAdapter(AdapterInfo& out) {
    if (context_) {
        ReadAdapter(out);
        return true;
    }
    // Like creating a device object just to ask: a hidden window with a context of its own.
    if (!sdl::EnsureVideo()) return false;
    SetContextAttributes();
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    bool ok = context != nullptr;
    if (ok) {
        ReadAdapter(out);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return ok;
}

bool GlDevice::Create(IWindow& window, const PresentParams& params) {
    auto* sdlWindow = dynamic_cast<SdlWindow*>(&window);
    if (!sdlWindow || !sdlWindow->Handle() || context_) return false;
    SetContextAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow->Handle());
    if (!context) return false;
    context_ = context;
    sdlWindow_ = sdlWindow->Handle();
    SDL_GL_SetSwapInterval(params.verticalSync ? 1 : 0);

    width_ = params.backBufferWidth;
    height_ = params.backBufferHeight;
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    glViewport(0, 0, width_, height_);
    return true;
}

void GlDevice::Release() {
    if (!context_) return;
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), static_cast<SDL_GLContext>(context_));
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    framebuffer_ = depthStencil_ = colorTexture_ = 0;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    sdlWindow_ = nullptr;
}

bool GlDevice::BeginScene() {
    if (!context_) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    return true;
}

void GlDevice::Clear(uint32_t argb) {
    if (!context_) return;
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlDevice::EndScene() {}

void GlDevice::Present() {
    if (!context_) return;
    int windowW = 0, windowH = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdlWindow_), &windowW, &windowH);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The back buffer is upside down to the window: framebuffer rows start at the bottom.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowW, windowH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(sdlWindow_));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

bool GlDevice::SaveBackBuffer(const std::string& path) {
    if (!context_) return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const int rowSize = (width_ * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(rowSize) * height_;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int offset, uint32_t value) { std::memcpy(header + offset, &value, 4); };
    put32(2, 54 + imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width_));
    put32(22, static_cast<uint32_t>(height_));  // bottom-up rows, as GL reads them
    header[26] = 1;
    header[28] = 24;
    put32(34, imageSize);
    bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
    std::vector<unsigned char> row(rowSize, 0);
    for (int y = 0; y < height_ && ok; ++y) {
        for (int x = 0; x < width_; ++x) std::memcpy(&row[x * 3], &pixels[(static_cast<size_t>(y) * width_ + x) * 4], 3);
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

}  // namespace OstrinEngine::platform

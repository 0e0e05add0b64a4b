// The OpenGL device: its adapter, its life (context, back buffer, reset), the scene and present,
// and the capture. Its resources are in GlDeviceResources.cpp, its states in GlDeviceStates.cpp.
//
// Decision: a frame is drawn into a framebuffer of the device's own, rows from the top as the
// engine's surfaces have them, and copied onto the window at present, scaled to fit. Under Mesa's
// software rasterizer it draws straight into the window instead when the window can hold the back
// buffer (the same size, X8R8G8B8, no depth buffer asked for): that rasterizer finishes a frame
// before anything may read it, so the copy held the next frame back until the last was drawn, while
// drawn in place one frame is rasterized as the next is made. The window's rows count up, so the
// device turns y over in the transform, the viewport and the faces' winding. A GPU keeps the copy:
// there it costs nothing, and the copy swap effect and back-buffer reads need a window that keeps
// its frame. The framebuffer exists only while frames go through it. A texture's pixels live only
// in the driver: a lock reads the locked rectangle back (a new texture's zeros need no reading)
// into a buffer that lives until the unlock.
#include "platform/opengl/GlDevice.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/BitmapFile.h"
#include "platform/opengl/GlDepthSurface.h"
#include "platform/opengl/GlHeaders.h"
#include "platform/opengl/GlIndexBuffer.h"
#include "platform/opengl/GlPixelShader.h"
#include "platform/opengl/GlTexture.h"
#include "platform/opengl/GlVertexBuffer.h"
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
    // A compatibility context: Mesa then gives its highest version (4.5). The window's own
    // pixel format is left as SDL chose it when the window was made: a context of another
    // format could not be made current on it, and the engine draws into its own framebuffers.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

GLenum BackBufferFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::A8R8G8B8: return GL_RGBA8;
    case PixelFormat::R5G6B5: return GL_RGB565;
    case PixelFormat::X1R5G5B5: return GL_RGB5;
    case PixelFormat::A1R5G5B5: return GL_RGB5_A1;
    default: return GL_RGB8;
    }
}

// A software rasterizer allocates and frees buffers of a few hundred kilobytes for every draw
// call. By default glibc maps allocations that large from the kernel and returns them at once,
// or trims the heap after them, so every draw paid for fresh zeroed pages: about half of a
// frame of ten thousand small quads. Up to these bounds freed memory stays in the process. A
// trimmed heap also keeps the top pad: the device's thread frees some tens of megabytes at the
// end of a frame of 50000 quads, and its heap (a thread's own, which glibc trims by the same
// bound) gave them back and faulted them in again every frame. Set at the first present, not
// before, and the heap trimmed then: what start-up decoded, uploaded and compiled goes back to
// the system instead of staying in the heap for good.
void KeepDrawBuffersInTheHeap() {
    static const bool once = [] {
        malloc_trim(0);
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
        return true;
    }();
    (void)once;
}

}  // namespace

GlDevice::GlDevice() { RestoreDefaults(); }

GlDevice::~GlDevice() { Release(); }

void GlDevice::MakeCurrent() {
    if (context_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(sdlWindow_), static_cast<SDL_GLContext>(context_));
}

// --- Adapter -------------------------------------------------------------------------------

bool GlDevice::ProbeAdapter(AdapterInfo* adapter) {
    if (context_) {
        if (adapter) ReadAdapter(*adapter);
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        maxTextureUnits_ = units;
        return true;
    }
    // Like asking the system's graphics object before any device: a hidden window with a
    // context of its own.
    if (!sdl::EnsureVideo()) return false;
    SetContextAttributes();
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    const bool ok = context != nullptr;
    if (ok) {
        if (adapter) ReadAdapter(*adapter);
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        maxTextureUnits_ = units;
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return ok;
}

bool GlDevice::DescribeAdapter(AdapterInfo& out) { return ProbeAdapter(&out); }

DeviceCaps GlDevice::Capabilities() {
    if (!maxTextureUnits_) ProbeAdapter(nullptr);
    return DeviceCaps{maxTextureUnits_};
}

PixelFormat GlDevice::DesktopFormat() {
    SDL_DisplayMode mode{};
    if (!sdl::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return PixelFormat::Unknown;
    switch (mode.format) {
    case SDL_PIXELFORMAT_ARGB8888: return PixelFormat::A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return PixelFormat::R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return PixelFormat::X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return PixelFormat::A1R5G5B5;
    default: break;
    }
    // Any other true-colour desktop shows 32-bit back buffers.
    return SDL_BITSPERPIXEL(mode.format) >= 24 ? PixelFormat::X8R8G8B8 : PixelFormat::Unknown;
}

// --- Life ----------------------------------------------------------------------------------

bool GlDevice::Create(IWindow& window, const PresentParams& params) {
    auto* sdlWindow = dynamic_cast<SdlWindow*>(&window);
    if (!sdlWindow || !sdlWindow->Handle() || context_) return false;
    SetContextAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow->Handle());
    if (!context) return false;
    context_ = context;
    sdlWindow_ = sdlWindow->Handle();
    MakeCurrent();

    // Framebuffers, sampler objects, vertex arrays and BGRA colours need OpenGL 3.3.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    std::string errors;
    if (major * 10 + minor < 33 || !programs_.Create(&errors)) {
        Release();
        return false;
    }
    ProbeAdapter(nullptr);
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    for (int attribute = 0; attribute < 4; ++attribute) glEnableVertexAttribArray(attribute);
    glGenSamplers(kTextureStages, samplerObjects_.data());
    for (int stage = 0; stage < kTextureStages; ++stage) glBindSampler(stage, samplerObjects_[stage]);
    glFrontFace(GL_CCW);  // the system's clockwise front faces, with rows counting down
    rowsUp_ = false;
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_SCISSOR_TEST);

    if (!CreateBackBuffer(params)) {
        Release();
        return false;
    }
    params_ = params;
    SDL_GL_SetSwapInterval(params.presentInterval == PresentInterval::Immediate ? 0 : 1);
    state_ = DeviceState::Ok;
    RestoreDefaults();
    return true;
}

void GlDevice::Release() {
    if (!context_) return;
    MakeCurrent();
    // Resources the engine still holds stay valid objects without OpenGL names.
    const std::vector<GlResource*> resources(resources_.begin(), resources_.end());
    resources_.clear();
    for (GlResource* resource : resources) resource->Detach();
    programs_.Destroy();
    DeleteBackBuffer();
    if (transferFramebuffer_) glDeleteFramebuffers(1, &transferFramebuffer_);
    transferFramebuffer_ = 0;
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    vertexArray_ = 0;
    glDeleteSamplers(kTextureStages, samplerObjects_.data());
    samplerObjects_.fill(0);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    sdlWindow_ = nullptr;
    RestoreDefaults();
}

bool GlDevice::CreateBackBuffer(const PresentParams& params) {
    DeleteBackBuffer();
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) return false;
    backWidth_ = params.backBufferWidth;
    backHeight_ = params.backBufferHeight;
    backParams_ = params;
    windowFitsBackBuffer_ = WindowFitsBackBuffer(params);
    if (windowFitsBackBuffer_) {
        // A new back buffer starts black, in the window too.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }
    drawsToWindow_ = false;
    return ChooseFramebuffer();
}

bool GlDevice::AllocateOwnFramebuffer() {
    const PresentParams& params = backParams_;
    glGenRenderbuffers(1, &backColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, BackBufferFormat(params.backBufferFormat), backWidth_, backHeight_);
    if (params.autoDepthStencil) {
        glGenRenderbuffers(1, &backDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER,
                              params.autoDepthStencilFormat == PixelFormat::D16 ? GL_DEPTH_COMPONENT16
                                                                                : GL_DEPTH24_STENCIL8,
                              backWidth_, backHeight_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &backFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColor_);
    if (backDepth_)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  params.autoDepthStencilFormat == PixelFormat::D16 ? GL_DEPTH_ATTACHMENT
                                                                                    : GL_DEPTH_STENCIL_ATTACHMENT,
                                  GL_RENDERBUFFER, backDepth_);
    glFramebuffer_ = backFramebuffer_;
    targetDirty_ = true;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        FreeOwnFramebuffer();
        return false;
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    return true;
}

void GlDevice::FreeOwnFramebuffer() {
    // Called after every present while frames go straight to the window: nothing to free then.
    if (!backFramebuffer_ && !backColor_ && !backDepth_) return;
    if (backFramebuffer_ && glFramebuffer_ == backFramebuffer_) glFramebuffer_ = 0;
    if (backFramebuffer_) glDeleteFramebuffers(1, &backFramebuffer_);
    if (backColor_) glDeleteRenderbuffers(1, &backColor_);
    if (backDepth_) glDeleteRenderbuffers(1, &backDepth_);
    backFramebuffer_ = backColor_ = backDepth_ = 0;
    targetDirty_ = true;
}

// The window stands for the back buffer where its pixels are the back buffer's (8-bit red,
// green and blue, no alpha: X8R8G8B8), no depth buffer is asked for, and a frame stays in it
// after a swap, as the copy swap effect keeps a back buffer: Mesa's software rasterizers keep
// it, a GPU's window need not. The software rasterizer is also where it counts: it finishes a
// frame before anything may read it, so copying the frame to the window at present would
// hold the next frame's work back until the last one was drawn.
bool GlDevice::WindowFitsBackBuffer(const PresentParams& params) {
    if (params.autoDepthStencil || params.backBufferFormat != PixelFormat::X8R8G8B8) return false;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return false;
    const GLenum sizes[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    int bits[4] = {};
    for (int i = 0; i < 4; ++i) bits[i] = WindowBits(GL_BACK_LEFT, sizes[i]);
    return bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 0;
}

int GlDevice::WindowDepthBits() { return WindowBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE); }

int GlDevice::WindowBits(unsigned attachment, unsigned size) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFramebuffer_ = 0;
    targetDirty_ = true;
    GLint bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &bits);
    return bits;
}

void GlDevice::DeleteBackBuffer() {
    if (frameFence_) glDeleteSync(static_cast<GLsync>(frameFence_));
    frameFence_ = nullptr;
    FreeOwnFramebuffer();
    backWidth_ = backHeight_ = 0;
}

int GlDevice::LiveDefaultPoolResources() const {
    int count = 0;
    for (const GlResource* resource : resources_) count += resource->InDefaultPool() ? 1 : 0;
    return count;
}

void GlDevice::RestoreDefaults() {
    for (size_t i = 0; i < render_.size(); ++i)
        render_[i] = DefaultRenderState(static_cast<RenderState>(i), params_.autoDepthStencil);
    for (int stage = 0; stage < kTextureStages; ++stage) {
        for (size_t i = 0; i < stages_[stage].size(); ++i)
            stages_[stage][i] = DefaultTextureStageState(stage, static_cast<TextureStageState>(i));
        for (size_t i = 0; i < samplers_[stage].size(); ++i)
            samplers_[stage][i] = DefaultSamplerState(static_cast<SamplerState>(i));
        samplerDirty_[stage] = true;
    }
    textures_.fill(nullptr);
    transforms_.fill(Matrix::Identity());
    combined_ = Matrix::Identity();
    viewport_ = Viewport{0, 0, backWidth_, backHeight_, 0.0f, 1.0f};
    target_ = nullptr;
    depth_ = nullptr;
    shader_ = nullptr;
    stream_ = nullptr;
    indices_ = nullptr;
    program_ = nullptr;
    renderDirty_ = programDirty_ = targetDirty_ = viewportDirty_ = true;
    ++transformVersion_;
    ++textureMatrixVersion_;
    ++pixelOffsetVersion_;
    ++alphaVersion_;
    glProgram_ = glArrayBuffer_ = glElementBuffer_ = 0;
    glTextures_.fill(0);
}

bool GlDevice::Reset(const PresentParams& params) {
    if (!context_ || state_ == DeviceState::Lost) return false;
    MakeCurrent();
    // As the system's devices do: nothing of the default pool may be alive across a reset.
    if (LiveDefaultPoolResources() > 0 || failResets_ > 0) {
        if (failResets_ > 0) --failResets_;
        state_ = DeviceState::NeedsReset;
        return false;
    }
    if (!CreateBackBuffer(params)) {
        state_ = DeviceState::NeedsReset;
        return false;
    }
    params_ = params;
    SDL_GL_SetSwapInterval(params.presentInterval == PresentInterval::Immediate ? 0 : 1);
    state_ = DeviceState::Ok;
    RestoreDefaults();
    return true;
}

// --- Scene ---------------------------------------------------------------------------------

bool GlDevice::BeginScene() { return Ready(); }

GlDevice::PresentRect GlDevice::FitOnWindow(int windowWidth, int windowHeight) const {
    if (backWidth_ <= 0 || backHeight_ <= 0 || windowWidth <= 0 || windowHeight <= 0) return PresentRect{0, 0, 1};
    if (windowWidth == backWidth_ && windowHeight == backHeight_) return PresentRect{0, 0, 1};
    // Scaled to fit, the rest black: the picture keeps its proportions.
    const float scale = std::min(static_cast<float>(windowWidth) / backWidth_,
                                 static_cast<float>(windowHeight) / backHeight_);
    return PresentRect{(windowWidth - backWidth_ * scale) / 2.0f, (windowHeight - backHeight_ * scale) / 2.0f, scale};
}

bool GlDevice::Present() {
    if (!Ready()) return false;
    MakeCurrent();
    auto* window = static_cast<SDL_Window*>(sdlWindow_);
    KeepDrawBuffersInTheHeap();
    if (drawsToWindow_) {
        SDL_GL_SwapWindow(window);
        PaceFrames();
        ChooseFramebuffer();
        return true;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    const PresentRect fit = FitOnWindow(drawableWidth, drawableHeight);
    const int x0 = static_cast<int>(fit.x + 0.5f), y0 = static_cast<int>(fit.y + 0.5f);
    const int x1 = x0 + static_cast<int>(backWidth_ * fit.scale + 0.5f);
    const int y1 = y0 + static_cast<int>(backHeight_ * fit.scale + 0.5f);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Black around the picture only where the picture leaves some window uncovered.
    if (x0 > 0 || y0 > 0 || x1 < drawableWidth || y1 < drawableHeight) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The back buffer's first row is the picture's top: the window's rows count up.
    glBlitFramebuffer(0, 0, backWidth_, backHeight_, x0, drawableHeight - y0, x1, drawableHeight - y1,
                      GL_COLOR_BUFFER_BIT, fit.scale == 1.0f ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glEnable(GL_SCISSOR_TEST);
    targetDirty_ = viewportDirty_ = true;
    ChooseFramebuffer();
    return true;
}

void GlDevice::PaceFrames() {
    // One frame may still be drawing while the next is made, never more: frames queued
    // further ahead only take memory and show late.
    if (frameFence_) {
        glClientWaitSync(static_cast<GLsync>(frameFence_), GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(static_cast<GLsync>(frameFence_));
    }
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// The engine's own framebuffer exists only while frames go through it. Should it fail to be
// made, frames go into the window as it is.
bool GlDevice::ChooseFramebuffer() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdlWindow_), &width, &height);
    bool direct = windowFitsBackBuffer_ && width == backWidth_ && height == backHeight_;
    bool made = true;
    if (direct) {
        FreeOwnFramebuffer();
    } else if (!backFramebuffer_) {
        made = AllocateOwnFramebuffer();
        direct = !made;
    }
    if (direct != drawsToWindow_) {
        drawsToWindow_ = direct;
        targetDirty_ = viewportDirty_ = true;
    }
    return made;
}

void GlDevice::ClientToBackBuffer(float& x, float& y) {
    if (!sdlWindow_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow_), &width, &height);
    const PresentRect fit = FitOnWindow(width, height);
    x = (x - fit.x) / fit.scale;
    y = (y - fit.y) / fit.scale;
}

void GlDevice::BackBufferToClient(float& x, float& y) {
    if (!sdlWindow_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow_), &width, &height);
    const PresentRect fit = FitOnWindow(width, height);
    x = fit.x + x * fit.scale;
    y = fit.y + y * fit.scale;
}

void GlDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if (!Ready()) return;
    MakeCurrent();
    ApplyTarget();
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     ((argb >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
        renderDirty_ = true;
    }
    if (flags & kClearStencil) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

// --- Capture -------------------------------------------------------------------------------

bool GlDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!context_ || backWidth_ <= 0 || (!drawsToWindow_ && !backFramebuffer_)) return false;
    MakeCurrent();
    width = backWidth_;
    height = backHeight_;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    // Every draw into the back buffer must have landed before it is read. Mesa's threaded
    // llvmpipe does not guarantee that on its own once Present has used the back buffer as a
    // blit source: the read then maps memory that the rasterizer is still writing, and
    // returns the previous frame. Reads are rare (captures, tests), so waiting costs nothing.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawsToWindow_ ? 0 : backFramebuffer_);
    if (drawsToWindow_) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    if (drawsToWindow_) {
        // The window's rows count up.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(top) * width,
                             pixels.begin() + static_cast<ptrdiff_t>(top + 1) * width,
                             pixels.begin() + static_cast<ptrdiff_t>(bottom) * width);
    }
    targetDirty_ = true;
    return true;
}

bool GlDevice::SaveBackBuffer(const std::string& path) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!ReadBackBuffer(pixels, width, height)) return false;
    return WriteBitmapFile(path, pixels.data(), width, height, width);
}

}  // namespace OstrinEngine::platform

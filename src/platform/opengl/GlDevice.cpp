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

constexpr int kUploadUnit = 2;  // texture uploads never disturb the two drawing stages
constexpr int32_t kInvalidData = static_cast<int32_t>(0x88760B59u);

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

GLenum BlendFactorOf(uint32_t value) {
    switch (static_cast<BlendFactor>(value)) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum CompareOf(uint32_t value) {
    switch (static_cast<CompareFunc>(value)) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    case CompareFunc::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLenum StencilOpOf(uint32_t value) {
    switch (static_cast<StencilOp>(value)) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Increment: return GL_INCR_WRAP;
    case StencilOp::Decrement: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum AddressOf(uint32_t value) {
    switch (static_cast<TextureAddress>(value)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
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

size_t Index(RenderState state) { return static_cast<size_t>(state); }
size_t Index(TextureStageState state) { return static_cast<size_t>(state); }
size_t Index(SamplerState state) { return static_cast<size_t>(state); }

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

// --- Resources -----------------------------------------------------------------------------

IGfxTexture* GlDevice::CreateTexture(int width, int height, int levels, TextureUsage usage, PixelFormat format,
                                     ResourcePool pool) {
    if (!context_ || width <= 0 || height <= 0) return nullptr;
    MakeCurrent();
    // Render targets live in the default pool whatever is asked.
    if (usage == TextureUsage::RenderTarget) pool = ResourcePool::Default;
    auto* texture = new GlTexture(this, width, height, levels, usage, format, pool);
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
    if (!context_ || !data || size == 0) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* image = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    if (!image) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(image);
    if (!argb) return nullptr;
    IGfxTexture* texture = CreateTexture(argb->w, argb->h, mipmap ? 0 : 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                         ResourcePool::Managed);
    uint32_t* pixels = texture ? texture->Lock(nullptr, false) : nullptr;
    if (pixels) {
        SDL_LockSurface(argb);
        for (int row = 0; row < argb->h; ++row)
            std::memcpy(pixels + static_cast<size_t>(row) * argb->w, static_cast<const uint8_t*>(argb->pixels) + row * argb->pitch,
                        static_cast<size_t>(argb->w) * 4);
        SDL_UnlockSurface(argb);
        texture->Unlock();
        if (imageWidth) *imageWidth = argb->w;
        if (imageHeight) *imageHeight = argb->h;
        if (result) *result = 0;
    } else if (texture) {
        texture->Release();
        texture = nullptr;
    }
    SDL_FreeSurface(argb);
    return texture;
}

IGfxSurface* GlDevice::CreateDepthStencilSurface(int width, int height, PixelFormat format) {
    if (!context_) return nullptr;
    MakeCurrent();
    auto* surface = new GlDepthSurface(this, width, height, format);
    if (!surface->Create()) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

IGfxVertexBuffer* GlDevice::CreateVertexBuffer(int vertexCount) {
    if (!context_ || vertexCount <= 0) return nullptr;
    MakeCurrent();
    return new GlVertexBuffer(this, vertexCount);
}

IGfxIndexBuffer* GlDevice::CreateIndexBuffer(int indexCount, bool index32) {
    if (!context_ || indexCount <= 0) return nullptr;
    MakeCurrent();
    return new GlIndexBuffer(this, indexCount, index32);
}

IGfxPixelShader* GlDevice::CreatePixelShaderFromFile(const std::string& path, std::string* errors) {
    if (!context_) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors) *errors = "Can't open " + path;
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MakeCurrent();
    GlProgram program;
    const bool linked = programs_.LinkPixelShader(text, program, errors);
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
    if (!transferFramebuffer_) glGenFramebuffers(1, &transferFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, transferFramebuffer_);
    glFramebuffer_ = transferFramebuffer_;
    targetDirty_ = true;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    DetachTransfer();
    return false;
}

// An attachment would keep a deleted texture's storage alive.
void GlDevice::DetachTransfer() { glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0); }

void GlDevice::ClearTexture(unsigned texture, int width, int height) {
    if (AttachForTransfer(texture)) {
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        DetachTransfer();
        return;
    }
    const std::vector<uint32_t> row(static_cast<size_t>(width), 0);
    BindForUpload(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int y = 0; y < height; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, row.data());
}

void GlDevice::ReadTexture(unsigned texture, int width, int height, const Rect& rect, uint32_t* out) {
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
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memcpy(out + static_cast<size_t>(y - rect.top) * width, &level[static_cast<size_t>(y) * width + rect.left],
                    static_cast<size_t>(rect.Width()) * 4);
}

void GlDevice::BindIndexBufferForUpload(unsigned buffer) {
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glElementBuffer_ = buffer;
}

void GlDevice::TextureDying(GlTexture* texture) {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        if (textures_[stage] == texture) {
            textures_[stage] = nullptr;
            programDirty_ = true;
        }
        if (glTextures_[stage] == texture->Name()) glTextures_[stage] = 0;
    }
    if (target_ == texture) {
        target_ = nullptr;
        depth_ = nullptr;
        targetDirty_ = true;
    }
}

void GlDevice::VertexBufferDying(GlVertexBuffer* buffer) {
    if (stream_ == buffer) stream_ = nullptr;
    if (glArrayBuffer_ == buffer->Name()) glArrayBuffer_ = 0;
}

void GlDevice::IndexBufferDying(GlIndexBuffer* buffer) {
    if (indices_ == buffer) indices_ = nullptr;
    if (glElementBuffer_ == buffer->Name()) glElementBuffer_ = 0;
}

void GlDevice::DepthSurfaceDying(GlDepthSurface* surface) {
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
    if (glProgram_ == shader->Program().program) glProgram_ = 0;
}

// --- States --------------------------------------------------------------------------------

void GlDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t& current = render_[Index(state)];
    if (current == value) return;
    current = value;
    switch (state) {
    case RenderState::AlphaTestEnable:
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
        programDirty_ = true;
        ++alphaVersion_;
        break;
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::StencilEnable:
    case RenderState::StencilPass:
        // Whether the alpha test can be left out follows from these too.
        programDirty_ = true;
        renderDirty_ = true;
        break;
    default: renderDirty_ = true; break;
    }
}

void GlDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
    if (stage < 0 || stage >= kTextureStages) return;
    uint32_t& current = stages_[stage][Index(state)];
    if (current == value) return;
    current = value;
    if (state == TextureStageState::TextureTransformFlags)
        ++textureMatrixVersion_;
    else
        programDirty_ = true;
}

void GlDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
    if (sampler < 0 || sampler >= kTextureStages) return;
    uint32_t& current = samplers_[sampler][Index(state)];
    if (current == value) return;
    current = value;
    samplerDirty_[sampler] = true;
}

void GlDevice::SetTexture(int stage, IGfxTexture* texture) {
    if (stage < 0 || stage >= kTextureStages) return;
    auto* glTexture = static_cast<GlTexture*>(texture);
    if (textures_[stage] == glTexture) return;
    // Whether a stage has a texture at all changes the program; which one does not.
    if ((textures_[stage] == nullptr) != (glTexture == nullptr)) programDirty_ = true;
    textures_[stage] = glTexture;
}

void GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    Matrix& current = transforms_[static_cast<size_t>(type)];
    if (current == matrix) return;
    current = matrix;
    if (type == TransformType::Texture1) {
        ++textureMatrixVersion_;
    } else {
        combined_ = MatrixMultiply(transforms_[static_cast<size_t>(TransformType::View)],
                                   transforms_[static_cast<size_t>(TransformType::Projection)]);
        ++transformVersion_;
    }
}

void GlDevice::SetViewport(const Viewport& viewport) {
    if (viewport.x == viewport_.x && viewport.y == viewport_.y && viewport.width == viewport_.width &&
        viewport.height == viewport_.height && viewport.minZ == viewport_.minZ && viewport.maxZ == viewport_.maxZ)
        return;
    viewport_ = viewport;
    viewportDirty_ = true;
    ++pixelOffsetVersion_;
}

bool GlDevice::SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) {
    if (!Ready()) return false;
    auto* texture = static_cast<GlTexture*>(target);
    if (texture && !texture->IsRenderTarget()) return false;
    auto* surface = static_cast<GlDepthSurface*>(depth);
    MakeCurrent();
    if (texture) {
        if (!texture->Framebuffer(surface ? surface->Name() : 0, surface && surface->HasStencil())) {
            targetDirty_ = true;
            return false;
        }
    }
    target_ = texture;
    depth_ = texture ? surface : nullptr;
    targetDirty_ = true;
    SetViewport(texture ? Viewport{0, 0, texture->Width(), texture->Height(), 0.0f, 1.0f}
                        : Viewport{0, 0, backWidth_, backHeight_, 0.0f, 1.0f});
    return true;
}

void GlDevice::SetPixelShader(IGfxPixelShader* shader) {
    auto* glShader = static_cast<GlPixelShader*>(shader);
    if (shader_ == glShader) return;
    shader_ = glShader;
    programDirty_ = true;
}

void GlDevice::SetStreamSource(IGfxVertexBuffer* buffer) { stream_ = static_cast<GlVertexBuffer*>(buffer); }

void GlDevice::SetIndices(IGfxIndexBuffer* buffer) { indices_ = static_cast<GlIndexBuffer*>(buffer); }

// --- Giving the states to OpenGL -----------------------------------------------------------

void GlDevice::ApplyTarget() {
    if (targetDirty_) {
        unsigned framebuffer = drawsToWindow_ ? 0 : backFramebuffer_;
        if (target_) framebuffer = target_->Framebuffer(depth_ ? depth_->Name() : 0, depth_ && depth_->HasStencil());
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebuffer_ = framebuffer;
        targetDirty_ = false;
        const bool rowsUp = framebuffer == 0;
        if (rowsUp != rowsUp_) {
            rowsUp_ = rowsUp;
            // Turning y over turns the faces' winding over too.
            glFrontFace(rowsUp ? GL_CW : GL_CCW);
            viewportDirty_ = true;
            ++transformVersion_;
            ++pixelOffsetVersion_;
        }
    }
    if (viewportDirty_) {
        // Nothing is drawn outside the viewport, clears included.
        const int y = rowsUp_ ? backHeight_ - viewport_.y - viewport_.height : viewport_.y;
        glViewport(viewport_.x, y, viewport_.width, viewport_.height);
        glScissor(viewport_.x, y, viewport_.width, viewport_.height);
        glDepthRange(viewport_.minZ, viewport_.maxZ);
        viewportDirty_ = false;
    }
}

void GlDevice::ApplyRenderStates() {
    if (!renderDirty_) return;
    renderDirty_ = false;
    auto value = [this](RenderState state) { return render_[Index(state)]; };
    if (value(RenderState::ZEnable))
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(value(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    switch (static_cast<CullMode>(value(RenderState::CullMode))) {
    case CullMode::Clockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case CullMode::CounterClockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }
    if (value(RenderState::AlphaBlendEnable))
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(BlendFactorOf(value(RenderState::SrcBlend)), BlendFactorOf(value(RenderState::DestBlend)));
    if (value(RenderState::StencilEnable))
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFunc(CompareOf(value(RenderState::StencilFunc)), static_cast<GLint>(value(RenderState::StencilRef) & 0xFF),
                  0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, StencilOpOf(value(RenderState::StencilPass)));
    glStencilMask(0xFF);
}

bool GlDevice::AlphaTestChangesNothing() const {
    auto value = [this](RenderState state) { return render_[Index(state)]; };
    // The test that only turns away alpha 0 (the core's own) ...
    const auto func = static_cast<CompareFunc>(value(RenderState::AlphaFunc));
    const uint32_t ref = value(RenderState::AlphaRef) & 0xFF;
    const bool rejectsOnlyZero = (func == CompareFunc::GreaterEqual && ref == 1) ||
                                 ((func == CompareFunc::Greater || func == CompareFunc::NotEqual) && ref == 0);
    // ... under a blend that leaves the destination as it is for alpha 0: source x alpha plus
    // destination x (1 - alpha) or x 1. An alpha that the test turns away is below half a step
    // of eight bits, so what it adds rounds away in any target format. Nothing else may be
    // written: no depth, no stencil.
    const auto source = static_cast<BlendFactor>(value(RenderState::SrcBlend));
    const auto destination = static_cast<BlendFactor>(value(RenderState::DestBlend));
    const bool blendKeepsDestination = value(RenderState::AlphaBlendEnable) && source == BlendFactor::SrcAlpha &&
                                       (destination == BlendFactor::InvSrcAlpha || destination == BlendFactor::One);
    const bool writesDepth = value(RenderState::ZEnable) && value(RenderState::ZWriteEnable);
    const bool writesStencil = value(RenderState::StencilEnable) &&
                               static_cast<StencilOp>(value(RenderState::StencilPass)) != StencilOp::Keep;
    return rejectsOnlyZero && blendKeepsDestination && !writesDepth && !writesStencil;
}

bool GlDevice::ApplyProgram() {
    if (programDirty_) {
        programDirty_ = false;
        if (shader_) {
            program_ = &shader_->Program();
        } else {
            GlCombiner combiner{};
            for (int stage = 0; stage < kTextureStages; ++stage) {
                const auto& s = stages_[stage];
                combiner.colorOp[stage] = s[Index(TextureStageState::ColorOp)];
                combiner.colorArg1[stage] = s[Index(TextureStageState::ColorArg1)];
                combiner.colorArg2[stage] = s[Index(TextureStageState::ColorArg2)];
                combiner.alphaOp[stage] = s[Index(TextureStageState::AlphaOp)];
                combiner.alphaArg1[stage] = s[Index(TextureStageState::AlphaArg1)];
                combiner.alphaArg2[stage] = s[Index(TextureStageState::AlphaArg2)];
                combiner.textured[stage] = textures_[stage] != nullptr;
            }
            combiner.alphaTest = render_[Index(RenderState::AlphaTestEnable)] != 0 && !AlphaTestChangesNothing();
            combiner.alphaFunc = render_[Index(RenderState::AlphaFunc)];
            program_ = programs_.Fixed(combiner);
            glProgram_ = 0;  // linking binds the new program
        }
    }
    if (!program_ || !program_->program) return false;
    if (glProgram_ != program_->program) {
        glUseProgram(program_->program);
        glProgram_ = program_->program;
    }
    GlProgram& p = *program_;
    if (p.transformVersion != transformVersion_) {
        Matrix transform = combined_;
        if (!rowsUp_)
            for (auto& row : transform.m) row[1] = -row[1];
        glUniformMatrix4fv(p.transform, 1, GL_FALSE, &transform.m[0][0]);
        p.transformVersion = transformVersion_;
    }
    if (p.textureMatrixVersion != textureMatrixVersion_) {
        const bool transformed = stages_[1][Index(TextureStageState::TextureTransformFlags)] ==
                                 static_cast<uint32_t>(TextureTransform::Count2);
        const Matrix matrix = transformed ? transforms_[static_cast<size_t>(TransformType::Texture1)] : Matrix::Identity();
        glUniformMatrix4fv(p.textureMatrix, 1, GL_FALSE, &matrix.m[0][0]);
        p.textureMatrixVersion = textureMatrixVersion_;
    }
    if (p.pixelOffsetVersion != pixelOffsetVersion_) {
        const float x = viewport_.width > 0 ? 1.0f / viewport_.width : 0.0f;
        const float y = viewport_.height > 0 ? 1.0f / viewport_.height : 0.0f;
        glUniform2f(p.pixelOffset, x, rowsUp_ ? -y : y);
        p.pixelOffsetVersion = pixelOffsetVersion_;
    }
    if (p.alphaVersion != alphaVersion_) {
        glUniform1f(p.alphaRef, static_cast<float>(render_[Index(RenderState::AlphaRef)] & 0xFF));
        if (p.alphaFunc >= 0)
            glUniform1i(p.alphaFunc, render_[Index(RenderState::AlphaTestEnable)]
                                         ? static_cast<GLint>(render_[Index(RenderState::AlphaFunc)])
                                         : static_cast<GLint>(CompareFunc::Always));
        p.alphaVersion = alphaVersion_;
    }
    return true;
}

void GlDevice::ApplyTextures() {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        const unsigned name = textures_[stage] ? textures_[stage]->Name() : 0;
        if (glTextures_[stage] == name) continue;
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, name);
        glTextures_[stage] = name;
    }
}

void GlDevice::ApplySamplers() {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        if (!samplerDirty_[stage]) continue;
        samplerDirty_[stage] = false;
        const auto& s = samplers_[stage];
        const unsigned sampler = samplerObjects_[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(s[Index(SamplerState::AddressU)])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(s[Index(SamplerState::AddressV)])));
        const uint32_t border = s[Index(SamplerState::BorderColor)];
        const float borderColor[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                                      (border & 0xFF) / 255.0f, ((border >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
        const bool linear = static_cast<TextureFilter>(s[Index(SamplerState::MinFilter)]) == TextureFilter::Linear;
        const auto mip = static_cast<TextureFilter>(s[Index(SamplerState::MipFilter)]);
        GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
        if (mip == TextureFilter::Point) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip == TextureFilter::Linear) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        const bool magLinear = static_cast<TextureFilter>(s[Index(SamplerState::MagFilter)]) == TextureFilter::Linear;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    }
}

void GlDevice::ApplyStreams() {
    glBindVertexArray(vertexArray_);
    if (stream_ && glArrayBuffer_ != stream_->Name()) {
        glBindBuffer(GL_ARRAY_BUFFER, stream_->Name());
        const GLsizei stride = sizeof(Vertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx)));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx2)));
        glArrayBuffer_ = stream_->Name();
    }
    if (indices_ && glElementBuffer_ != indices_->Name()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Name());
        glElementBuffer_ = indices_->Name();
    }
}

bool GlDevice::PrepareDraw() {
    if (!Ready() || !stream_) return false;
    MakeCurrent();
    ApplyTarget();
    ApplyRenderStates();
    if (!ApplyProgram()) return false;
    ApplyTextures();
    ApplySamplers();
    ApplyStreams();
    return true;
}

void GlDevice::DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) {
    if (primitiveCount <= 0 || startVertex < 0 || !stream_) return;
    const int perPrimitive = type == PrimitiveType::LineList ? 2 : 3;
    const int end = startVertex + primitiveCount * perPrimitive;
    if (end > stream_->VertexCount() || !PrepareDraw()) return;
    stream_->Upload(end);
    glDrawArrays(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES, startVertex, primitiveCount * perPrimitive);
    ++drawCalls_;
}

void GlDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                    int primitiveCount) {
    if (primitiveCount <= 0 || !stream_ || !indices_ || startIndex < 0) return;
    const int perPrimitive = type == PrimitiveType::LineList ? 2 : 3;
    const int indexCount = primitiveCount * perPrimitive;
    if (startIndex + indexCount > indices_->IndexCount()) return;
    const int end = std::min(baseVertex + minIndex + vertexCount, stream_->VertexCount());
    if (end <= 0 || !PrepareDraw()) return;
    stream_->Upload(end);
    const size_t indexSize = indices_->Is32Bit() ? 4 : 2;
    glDrawElementsBaseVertex(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES, indexCount,
                             indices_->Is32Bit() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<void*>(startIndex * indexSize), baseVertex);
    ++drawCalls_;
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

// The core's graphics device: creation, device states, loss and restore, the scene, clearing,
// clipping, the view transform and the back-buffer capture.
//
// Decision: the first presented frame is told on standard error ("First frame presented."), which
// the start-up benchmark reads; the log keeps to the core's own lines.
#include <cmath>
#include <cstdio>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

namespace {
// Passed as the size of the single batch vertex buffer that InitDeviceStates creates, binds once
// as the stream source and Gfx_BeginScene keeps locked for the scene.
constexpr int kVertexBufferSize = 4000;
// A count of 16-bit indices: the fill loop writes 6000 / 6 = 1000 quads. The last quad starts at
// vertex 999 * 4 = 3996 and reaches vertex 3999, well inside uint16_t.
constexpr int kIndexBufferSize = 6000;

// These overloads turn the typed device enums into the plain uint32_t values that SetRenderState,
// SetTextureStageState and SetSamplerState take.
inline uint32_t U(BlendFactor v) { return static_cast<uint32_t>(v); }
inline uint32_t U(CullMode v) { return static_cast<uint32_t>(v); }
inline uint32_t U(CompareFunc v) { return static_cast<uint32_t>(v); }
inline uint32_t U(TextureOp v) { return static_cast<uint32_t>(v); }
inline uint32_t U(TextureArg v) { return static_cast<uint32_t>(v); }
inline uint32_t U(TextureFilter v) { return static_cast<uint32_t>(v); }
inline uint32_t U(TextureAddress v) { return static_cast<uint32_t>(v); }
inline uint32_t U(TextureTransform v) { return static_cast<uint32_t>(v); }

// Rounds toward zero, as a cast does. For example, 2.9 becomes 2 and -1.5 becomes -1. The clipping
// arithmetic relies on this for negative offsets.
int Trunc(float value) { return static_cast<int>(value); }
}  // namespace

// --- Device life ---------------------------------------------------------------------------

bool OST_Impl::InitGraphics() {
    IGfxDevice& gfx = Gfx();
    // Stage 1 is configured in InitDeviceStates, so a device with fewer than two simultaneous
    // textures is refused before anything is created.
    if (gfx.Capabilities().maxSimultaneousTextures < 2) {
        PostError("Single pass multitexturing not supported");
        return false;
    }
    const PixelFormat desktop = gfx.DesktopFormat();
    // An unknown desktop format ends start-up only in windowed mode. Fullscreen posts the error
    // and goes on.
    if (desktop == PixelFormat::Unknown) {
        PostError("Can't determine desktop video mode");
        if (windowed_) return false;
    }
    // This runs before Create, which takes its settings from current_->params.
    BuildPresentationRecords(desktop);

    if (!gfx.Create(*window_, current_->params)) {
        PostError("Can't create D3D device");
        return false;
    }
    ApplyModeWindow();
    LogMode();

    // The batch and scene flags start empty. The projection and view must be set before
    // InitDeviceStates, which hands view_ and projection_ to the device.
    lockedVertices_ = nullptr;
    sceneBegun_ = false;
    SetLogicalProjection();
    view_ = Matrix::Identity();
    if (!InitDeviceStates()) return false;
    // Gfx_Clear clears the whole back buffer and then reapplies the default clipping. This leaves
    // the viewport and projection ready for the first frame.
    Gfx_Clear(0);
    return true;
}

// Brings a freshly created or reset device to the engine's defaults: target surfaces, the batch
// buffers, the quad index pattern, blending, and the stage and sampler states. InitGraphics,
// RestoreGraphics and Gfx_CheckDeviceLost call it. The last two release the previous buffers and
// surfaces first.
bool OST_Impl::InitDeviceStates() {
    IGfxDevice& gfx = Gfx();
    // -1 lies outside the modes 0 to 4 that ApplyStencilMode acts on, so no stencil mode counts as
    // applied yet.
    stencilMode_ = -1;
    // After a reset the device draws to the back buffer again.
    currentTarget_ = nullptr;

    // A target keeps its texture handle: only the surface behind it is new.
    targets_.ForEach([&](TargetRecord& target) {
        // A surface is made only where the record lacks one, that is, after ReleaseTargetSurfaces.
        // It uses the back-buffer format, and a D16 depth surface is added only for targets that
        // asked for depth.
        TextureRecord* texture = textures_.Find(target.texture);
        if (texture && !texture->texture)
            texture->texture = gfx.CreateTexture(target.width, target.height, 1, TextureUsage::RenderTarget,
                                                 current_->params.backBufferFormat, ResourcePool::Default);
        if (target.hasDepth && !target.depth)
            target.depth = gfx.CreateDepthStencilSurface(target.width, target.height, PixelFormat::D16);
    });

    // This is created anew on every call. The stream source stays bound to it until
    // ReleaseBatchBuffers unbinds it.
    vertexBuffer_ = gfx.CreateVertexBuffer(kVertexBufferSize);
    if (!vertexBuffer_) {
        PostError("Can't create D3D vertex buffer");
        return false;
    }
    gfx.SetStreamSource(vertexBuffer_);

    indexBuffer_ = gfx.CreateIndexBuffer(kIndexBufferSize, false);
    if (!indexBuffer_) {
        PostError("Can't create D3D index buffer");
        return false;
    }
    // If the lock fails, the call returns false with the index buffer created but not yet bound.
    auto* indices = static_cast<uint16_t*>(indexBuffer_->Lock());
    if (!indices) {
        PostError("Can't lock D3D index buffer");
        return false;
    }
    // Each quad's four vertices become two triangles that share a diagonal. For quad 1, n = 4,
    // giving indices 4, 5, 6 and 6, 7, 4.
    for (int quad = 0; quad < kIndexBufferSize / 6; ++quad) {
        const uint16_t n = static_cast<uint16_t>(quad * 4);
        uint16_t* out = indices + quad * 6;
        out[0] = n;
        out[1] = n + 1;
        out[2] = n + 2;
        out[3] = n + 2;
        out[4] = n + 3;
        out[5] = n;
    }
    // The buffer is unlocked before it is bound with SetIndices.
    indexBuffer_->Unlock();
    gfx.SetIndices(indexBuffer_);

    // The back buffer's depth test follows zBuffer_. Gfx_BeginScene switches it per render target.
    gfx.SetRenderState(RenderState::ZEnable, zBuffer_ ? 1 : 0);
    gfx.SetRenderState(RenderState::CullMode, U(CullMode::None));
    gfx.SetRenderState(RenderState::Lighting, 0);
    // This is standard alpha blending: source times source alpha, plus destination times one minus
    // source alpha.
    gfx.SetRenderState(RenderState::AlphaBlendEnable, 1);
    gfx.SetRenderState(RenderState::SrcBlend, U(BlendFactor::SrcAlpha));
    gfx.SetRenderState(RenderState::DestBlend, U(BlendFactor::InvSrcAlpha));
    // Texels of alpha 0 are never drawn.
    gfx.SetRenderState(RenderState::AlphaTestEnable, 1);
    gfx.SetRenderState(RenderState::AlphaRef, 1);
    gfx.SetRenderState(RenderState::AlphaFunc, U(CompareFunc::GreaterEqual));

    // Stage 0 multiplies the texture by the vertex diffuse colour, for both colour and alpha.
    gfx.SetTextureStageState(0, TextureStageState::ColorOp, U(TextureOp::Modulate));
    gfx.SetTextureStageState(0, TextureStageState::ColorArg1, U(TextureArg::Texture));
    gfx.SetTextureStageState(0, TextureStageState::ColorArg2, U(TextureArg::Diffuse));
    gfx.SetTextureStageState(0, TextureStageState::AlphaOp, U(TextureOp::Modulate));
    gfx.SetTextureStageState(0, TextureStageState::AlphaArg1, U(TextureArg::Texture));
    gfx.SetTextureStageState(0, TextureStageState::AlphaArg2, U(TextureArg::Diffuse));
    // Mip selection uses point filtering. The min/mag filter and the addressing come from the
    // textureFilter_ and textureClamp_ flags through the two Apply helpers.
    gfx.SetSamplerState(0, SamplerState::MipFilter, U(TextureFilter::Point));
    ApplyTextureFilter();
    ApplyTextureClamp();

    // Stage 1 takes two transformed texture coordinates, clamps in U and V, and has a border
    // colour of 0.
    gfx.SetTextureStageState(1, TextureStageState::TextureTransformFlags, U(TextureTransform::Count2));
    gfx.SetSamplerState(1, SamplerState::AddressU, U(TextureAddress::Clamp));
    gfx.SetSamplerState(1, SamplerState::AddressV, U(TextureAddress::Clamp));
    gfx.SetSamplerState(1, SamplerState::BorderColor, 0);

    // The pending batch and the cached blend, textures and shader describe the old device state,
    // so they are reset here.
    primCount_ = 0;
    primType_ = OSTPRIM_QUADS;
    currentBlend_ = -1;
    currentTexture_ = currentTexture2_ = nullptr;
    currentShader_ = nullptr;
    gfx.SetTransform(TransformType::View, view_);
    gfx.SetTransform(TransformType::Projection, projection_);

    ApplyModeWindow();
    return true;
}

// Both buffers are unbound before they are released. A vertex buffer still locked by an open scene
// is unlocked first.
void OST_Impl::ReleaseBatchBuffers() {
    IGfxDevice& gfx = Gfx();
    if (indexBuffer_) {
        gfx.SetIndices(nullptr);
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
    if (vertexBuffer_) {
        if (lockedVertices_) vertexBuffer_->Unlock();
        gfx.SetStreamSource(nullptr);
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    // Pending primitives are dropped without drawing, and lockedVertices_ is cleared even when no
    // buffer existed.
    lockedVertices_ = nullptr;
    primCount_ = 0;
}

void OST_Impl::ReleaseTargetSurfaces() {
    // The records stay: InitDeviceStates makes their surfaces again (their contents are lost).
    IGfxDevice& gfx = Gfx();
    // The device is switched back to the back buffer only while it exists, since the target
    // surface is about to go.
    if (currentTarget_ && gfx.Exists()) gfx.SetRenderTarget(nullptr, nullptr);
    currentTarget_ = nullptr;
    targets_.ForEach([&](TargetRecord& target) {
        TextureRecord* texture = textures_.Find(target.texture);
        if (texture && texture->texture) {
            // If either stage shows this target's texture, both stages are emptied, so the device
            // keeps no texture that is being released.
            if (currentTexture_ == target.texture || currentTexture2_ == target.texture) {
                gfx.SetTexture(0, nullptr);
                gfx.SetTexture(1, nullptr);
                currentTexture_ = currentTexture2_ = nullptr;
            }
            texture->texture->Release();
            texture->texture = nullptr;
        }
        if (target.depth) {
            target.depth->Release();
            target.depth = nullptr;
        }
    });
}

// Resets the device with current_->params. Every device-made surface and buffer is released first,
// so the reset device holds none of them. It returns true after a successful restore, or when the
// device is merely lost, in which case the next scene tries again.
bool OST_Impl::RestoreGraphics() {
    IGfxDevice& gfx = Gfx();
    SetLogicalProjection();
    ReleaseTargetSurfaces();
    ReleaseBatchBuffers();

    const PresentParams& params = current_->params;
    // This builds messages such as "Device lost - Width 800, Height 600, Windowed 1".
    auto describe = [&params](const char* prefix) {
        return std::string(prefix) + std::to_string(params.backBufferWidth) + ", Height " +
               std::to_string(params.backBufferHeight) + ", Windowed " + (params.windowed ? "1" : "0");
    };
    // A failed Reset whose state is neither Lost nor NeedsReset goes on to InitDeviceStates.
    if (!gfx.Reset(params)) {
        const DeviceState state = gfx.CooperativeLevel();
        if (state == DeviceState::Lost) {
            PostError(describe("Device lost - Width "));
            return true;  // tried again at the next scene
        }
        if (state == DeviceState::NeedsReset) {
            PostError(describe("D3DDevice Reset - Width "));
            current_->params.backBufferFormat = PixelFormat::Unknown;  // the mode is unavailable from now on
            return false;
        }
    }
    if (!InitDeviceStates()) {
        PostError(describe("Init Lost - Width "));
        return false;
    }
    // An optional callback gets the last word on success, for example to reload what the
    // application drew into targets.
    return gfxRestoreFunc_ ? gfxRestoreFunc_() : true;
}

void OST_Impl::ReleaseGraphics() {
    IGfxDevice& gfx = Gfx();
    // Every handle goes with the device: none of them names anything of a later one.
    for (ostTexture texture : textures_.Handles()) Texture_Free(texture);
    ReleaseTargetSurfaces();
    for (ostTarget target : targets_.Handles()) {
        // Each target's texture record is removed together with the target record.
        textures_.Remove(targets_.Find(target)->texture);
        targets_.Remove(target);
    }
    madeTexels_ = 0;
    ReleaseBatchBuffers();
    // The pixel shader is unbound only while a device exists, but the cached shader is cleared
    // either way.
    if (currentShader_ && gfx.Exists()) gfx.SetPixelShader(nullptr);
    currentShader_ = nullptr;
    for (ostShader shader : shaders_.Handles()) {
        (*shaders_.Find(shader))->Release();
        shaders_.Remove(shader);
    }
    currentTexture_ = currentTexture2_ = nullptr;
    sceneBegun_ = false;
    // The device goes last, after every resource made from it.
    gfx.Release();
}

// Returns true when drawing must be skipped: there is no device, it is lost, or a reset attempted
// here failed. Unlike RestoreGraphics, this path does not call gfxRestoreFunc_.
bool OST_Impl::Gfx_CheckDeviceLost() {
    IGfxDevice& gfx = Gfx();
    if (!gfx.Exists()) return true;
    switch (gfx.CooperativeLevel()) {
    case DeviceState::Lost: return true;
    case DeviceState::NeedsReset:
        ReleaseBatchBuffers();
        ReleaseTargetSurfaces();
        // SelectCurrentRecord chooses current_ again before its params feed Reset.
        SelectCurrentRecord();
        if (!gfx.Reset(current_->params) || !InitDeviceStates()) return true;
        return false;
    default: return false;
    }
}

// Both windowed records take the desktop's current format, so a windowed reset uses it.
bool OST_Impl::ReadDesktopFormat() {
    const PixelFormat desktop = Gfx().DesktopFormat();
    if (desktop == PixelFormat::Unknown) {
        PostError("Can't determine desktop video mode");
        return false;
    }
    windowedNormal_.params.backBufferFormat = desktop;
    windowedWide_.params.backBufferFormat = desktop;
    SelectCurrentRecord();
    return true;
}

// --- Scene ---------------------------------------------------------------------------------

bool OST_Impl::Gfx_BeginScene(ostTarget target) {
    IGfxDevice& gfx = Gfx();
    if (Gfx_CheckDeviceLost()) return false;
    // The state is read again because Gfx_CheckDeviceLost may have changed it. A device still
    // needing a reset goes through the full RestoreGraphics.
    const DeviceState state = gfx.CooperativeLevel();
    if (state == DeviceState::Lost) return false;
    if (state == DeviceState::NeedsReset) {
        if (windowed_ && !ReadDesktopFormat()) return false;
        if (!RestoreGraphics()) return false;
    }
    // When RestoreGraphics found the device lost, ReleaseBatchBuffers has left vertexBuffer_ null.
    // The scene is then refused, and the next one tries again.
    if (!vertexBuffer_) return false;
    // A locked vertex buffer means a scene is already open.
    if (lockedVertices_) {
        PostError("Gfx_BeginScene: Scene is already being rendered");
        return false;
    }
    // A null target means the back buffer. Device state is switched only when the target changes.
    if (target != currentTarget_) {
        const TargetRecord* record = FindTarget(target, "Gfx_BeginScene");
        if (target && !record) return false;
        IGfxTexture* surface = record ? DeviceTexture(record->texture) : nullptr;
        // A target whose texture has no device surface fails, just as a failed SetRenderTarget
        // does.
        const bool ok = record ? surface && gfx.SetRenderTarget(surface, record->depth)
                               : gfx.SetRenderTarget(nullptr, nullptr);
        if (!ok) {
            PostError("Gfx_BeginScene: Can't set render target");
            return false;
        }
        if (record) {
            // A target gets a depth test only if it has a depth surface, plus a pixel projection
            // of its own size. The back buffer returns to zBuffer_ and the logical projection.
            gfx.SetRenderState(RenderState::ZEnable, record->depth ? 1 : 0);
            SetPixelProjection(record->width, record->height);
        } else {
            gfx.SetRenderState(RenderState::ZEnable, zBuffer_ ? 1 : 0);
            SetLogicalProjection();
        }
        // Every target change starts from an identity view.
        view_ = Matrix::Identity();
        gfx.SetTransform(TransformType::View, view_);
        currentTarget_ = target;
    }
    if (!gfx.BeginScene()) return false;
    sceneBegun_ = true;
    // lockedVertices_ marks the open scene for the check above until Gfx_EndScene.
    lockedVertices_ = reinterpret_cast<ostVertex*>(vertexBuffer_->Lock());
    return lockedVertices_ != nullptr;
}

void OST_Impl::Gfx_EndScene() {
    if (!sceneBegun_) return;
    IGfxDevice& gfx = Gfx();
    // The batch is flushed before EndScene so queued primitives are in the scene.
    FlushBatch(true);
    gfx.EndScene();
    sceneBegun_ = false;
    // Only the back buffer is presented. The stderr line is written once, after the first
    // successful present.
    if (currentTarget_ || !gfx.Present() || firstFramePresented_) return;
    firstFramePresented_ = true;
    // Start-up is measured to this line; the log keeps to the frame's own messages.
    std::fputs("First frame presented.\n", stderr);
}

bool OST_Impl::CurrentTargetHasDepth() const {
    const TargetRecord* target = targets_.Find(currentTarget_);
    // When currentTarget_ names no target record, the back buffer's depthBufferCreated_ decides.
    return target ? target->depth != nullptr : depthBufferCreated_;
}

void OST_Impl::Gfx_ClearEx(uint32_t color, float z, uint32_t stencil, uint32_t flags) {
    IGfxDevice& gfx = Gfx();
    if (!gfx.Exists()) return;
    // Without depth, only the target bit survives. For example, TARGET | ZBUFFER | STENCIL becomes
    // TARGET.
    if (!CurrentTargetHasDepth()) flags &= OSTCLEAR_TARGET;
    if (flags) gfx.Clear(flags, color, z, stencil);
}

void OST_Impl::Gfx_Clear(uint32_t color) {
    if (Gfx_CheckDeviceLost()) return;
    // A render target is cleared as it is, with z 1 and stencil 1.
    if (currentTarget_) {
        Gfx_ClearEx(color, 1.0f, 1, OSTCLEAR_TARGET | OSTCLEAR_ZBUFFER | OSTCLEAR_STENCIL);
        return;
    }
    // The whole back buffer, margins included, then the default clipping again.
    FlushBatch(false);
    const int width = PresentationWidth(), height = PresentationHeight();
    Gfx().SetViewport(Viewport{0, 0, width, height, 0.0f, 1.0f});
    SetPixelProjection(width, height);
    Gfx_ClearEx(color, 1.0f, 1, OSTCLEAR_TARGET | OSTCLEAR_ZBUFFER | OSTCLEAR_STENCIL);
    Gfx_SetClipping(0, 0, 0, 0, false);
}

// --- Projection, clipping, view transform --------------------------------------------------

void OST_Impl::SetProjection(int x, int y, int width, int height, float offsetX, float offsetY, float scaleX,
                             float scaleY) {
    // Half a pixel puts texel centres on pixel centres.
    const Matrix scaling = MatrixScaling(scaleX, scaleY, 1.0f);
    // With SetPixelProjection(800, 600), the point (400, 300) scales to (400, -300) and translates
    // to (399.5, -299.5). The ortho box x 0..800, y -600..0 then places it about the view's
    // centre.
    const Matrix translation = MatrixTranslation(offsetX - 0.5f, offsetY + 0.5f, 0.0f);
    const Matrix ortho = MatrixOrthoOffCenterLH(static_cast<float>(x), static_cast<float>(x + width),
                                                static_cast<float>(-(y + height)), static_cast<float>(-y), 0.0f, 1.0f);
    projection_ = MatrixMultiply(MatrixMultiply(scaling, translation), ortho);
    // projection_ is kept even with no device, so InitDeviceStates can apply it later.
    if (Gfx().Exists()) Gfx().SetTransform(TransformType::Projection, projection_);
}

void OST_Impl::SetLogicalProjection() {
    const float s = Scale();
    // The y scale and the y margin are negated because the projection flips y so that it grows
    // downward.
    SetProjection(0, 0, screenWidth_, screenHeight_, static_cast<float>(MarginX()), static_cast<float>(-MarginY()), s,
                  -s);
}

void OST_Impl::SetPixelProjection(int width, int height) { SetProjection(0, 0, width, height, 0.0f, 0.0f, 1.0f, -1.0f); }

bool OST_Impl::Gfx_SetClipping(int x, int y, int width, int height, bool given) {
    const float s = Scale();
    const float W = static_cast<float>(screenWidth_), H = static_cast<float>(screenHeight_);
    // Lv and Tv are back-buffer pixels, since the default rectangle divides them by s. A and B are
    // the visible area's origin in back-buffer pixels.
    const int Lv = LeftVisibleLimit(), Tv = TopVisibleLimit();
    const int A = Lv + MarginX(), B = Tv + MarginY();
    int VW, VH;
    if (const TargetRecord* target = targets_.Find(currentTarget_)) {
        const IGfxTexture* surface = DeviceTexture(target->texture);
        const int TW = surface ? surface->Width() : target->width;
        const int TH = surface ? surface->Height() : target->height;
        // VW and VH are the visible size in back-buffer pixels. For the back buffer with s = 1, W
        // = 800 and Lv = 0, VW = 800.
        VW = Trunc(s * TW - 2.0f * Lv + A);
        VH = Trunc(s * TH - 2.0f * Tv + B);
    } else {
        VW = Trunc(s * W - 2.0f * Lv);
        VH = Trunc(s * H - 2.0f * Tv);
    }
    if (!given) {
        // The default is the logical rectangle inside the visible limits. For example, s = 2, Lv =
        // 100 and W = 800 give x = 50 and width = 700.
        x = Trunc(Lv / s);
        y = Trunc(Tv / s);
        width = Trunc(W - 2.0f * Lv / s);
        height = Trunc(H - 2.0f * Tv / s);
    }
    // X, Y, Wv and Hv are the viewport in back-buffer pixels. px, py, pw and ph are the projection
    // rectangle relative to the visible area.
    int X = Trunc(s * x + A - Lv), Y = Trunc(s * y + B - Tv);
    int Wv = Trunc(s * width), Hv = Trunc(s * height);
    int px = Trunc(s * x - Lv), py = Trunc(s * y - Tv);
    int pw = Trunc(s * width), ph = Trunc(s * height);

    // The viewport is clamped into A..A+VW. For example, X = A - 10 with Wv = 100 becomes X = A
    // with Wv = 90.
    if (X < A) {
        Wv += X - A;
        X = A;
    }
    if (X > A + VW) {
        Wv = 0;
        X = A + VW;
    }
    if (X + Wv > A + VW) Wv = A + VW - X;
    if (Y < B) {
        Hv += Y - B;
        Y = B;
    }
    if (Y > B + VH) {
        Hv = 0;
        Y = B + VH;
    }
    if (Y + Hv > B + VH) Hv = B + VH - Y;
    // An empty rectangle returns false before any flush, so the earlier clipping stays in force.
    if (Wv < 1 || Hv < 1) return false;

    // The projection rectangle is clamped the same way, against 0..VW and 0..VH.
    if (px < 0) {
        pw += px;
        px = 0;
    }
    if (py < 0) {
        ph += py;
        py = 0;
    }
    if (px + pw > VW) pw = VW - px;
    if (py + ph > VH) ph = VH - py;

    // Queued primitives draw under the old clipping before it changes.
    FlushBatch(false);
    if (Gfx().Exists()) Gfx().SetViewport(Viewport{X, Y, Wv, Hv, 0.0f, 1.0f});
    SetProjection(px, py, pw, ph, static_cast<float>(-Lv), static_cast<float>(Tv), s, -s);
    return true;
}

void OST_Impl::Gfx_SetTransform(float x, float y, float dx, float dy, float rotation, float hscale, float vscale) {
    if (Gfx_CheckDeviceLost()) return;
    Matrix view = Matrix::Identity();
    // A vscale of 0 resets the view to identity. Otherwise the transform moves the pivot (x, y) to
    // the origin, scales, rotates by -rotation and moves to (x+dx, y+dy). For example, pivot (100,
    // 100), dx = 10, scale 2 and no rotation take (110, 100) to (130, 100).
    if (vscale != 0.0f) {
        view = MatrixMultiply(MatrixTranslation(-x, -y, 0.0f), MatrixScaling(hscale, vscale, 1.0f));
        view = MatrixMultiply(view, MatrixRotationZ(-rotation));
        view = MatrixMultiply(view, MatrixTranslation(x + dx, y + dy, 0.0f));
    }
    // Queued primitives draw with the previous view.
    FlushBatch(false);
    view_ = view;
    Gfx().SetTransform(TransformType::View, view_);
}

// --- Device states of the state table ------------------------------------------------------

void OST_Impl::ApplyTextureFilter() {
    const uint32_t filter = U(textureFilter_ ? TextureFilter::Linear : TextureFilter::Point);
    Gfx().SetSamplerState(0, SamplerState::MinFilter, filter);
    Gfx().SetSamplerState(0, SamplerState::MagFilter, filter);
}

void OST_Impl::ApplyTextureClamp() {
    // When textureClamp_ is off, stage 0 wraps texture coordinates.
    const uint32_t address = U(textureClamp_ ? TextureAddress::Clamp : TextureAddress::Wrap);
    Gfx().SetSamplerState(0, SamplerState::AddressU, address);
    Gfx().SetSamplerState(0, SamplerState::AddressV, address);
}

void OST_Impl::ApplyStencilMode(int mode) {
    IGfxDevice& gfx = Gfx();
    // The mode is stored even when it is one this switch ignores.
    stencilMode_ = mode;
    auto set = [&gfx](CompareFunc func, uint32_t ref, StencilOp pass) {
        gfx.SetRenderState(RenderState::StencilFunc, static_cast<uint32_t>(func));
        gfx.SetRenderState(RenderState::StencilRef, ref);
        gfx.SetRenderState(RenderState::StencilPass, static_cast<uint32_t>(pass));
    };
    switch (mode) {
    case 0: set(CompareFunc::Equal, 1, StencilOp::Keep); break;         // draw where the stencil is 1
    case 1: set(CompareFunc::Always, 1, StencilOp::Replace); break;     // write 1
    case 2: set(CompareFunc::Always, 0, StencilOp::Replace); break;     // write 0
    // Modes 3 and 4 leave StencilRef as it was. They add or take one, saturating, wherever a pixel
    // passes.
    case 3:
        gfx.SetRenderState(RenderState::StencilFunc, U(CompareFunc::Always));
        gfx.SetRenderState(RenderState::StencilPass, static_cast<uint32_t>(StencilOp::IncrementSaturate));
        break;
    case 4:
        gfx.SetRenderState(RenderState::StencilFunc, U(CompareFunc::Always));
        gfx.SetRenderState(RenderState::StencilPass, static_cast<uint32_t>(StencilOp::DecrementSaturate));
        break;
    default: break;  // stored without touching the device
    }
}

// --- Back-buffer capture -------------------------------------------------------------------

void OST_Impl::System_Snapshot(const char* fileName) {
    std::string path;
    if (fileName) {
        path = fileName;
    } else {
        // The first free number: never overwrite an earlier shot.
        for (int number = 0; number < 1000 && path.empty(); ++number) {
            char name[24];
            std::snprintf(name, sizeof(name), "shot%03d.bmp", number);
            const std::string candidate = Resource_MakePath(name);
            std::FILE* existing = std::fopen(Os().ResolvePath(candidate).c_str(), "rb");
            if (existing)
                std::fclose(existing);
            else
                path = candidate;
        }
        // When all 1000 names are taken, no shot is saved.
        if (path.empty()) return;
    }
    // A given file name is resolved in the same way. Without a device, nothing is written.
    if (Gfx().Exists()) Gfx().SaveBackBuffer(Os().ResolvePath(path));
}

}  // namespace OstrinEngine

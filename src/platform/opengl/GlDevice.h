#pragma once
// The graphics device over OpenGL (a compatibility context made by SDL2). The engine draws into
// a framebuffer of the presentation size, scaled onto the window at present, so the engine's own
// scale and margin geometry holds on any window; or straight into a window that can stand for
// it, and then that framebuffer is not made. States are kept as the engine sets them and
// given to OpenGL at the next draw or clear.
#include <array>
#include <functional>
#include <unordered_set>

#include "platform/GfxDevice.h"
#include "platform/opengl/GlProgramCache.h"

namespace OstrinEngine::platform {

class GlResource;
class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;
class GlDepthSurface;
class GlPixelShader;

class GlDevice final : public IGfxDevice {
public:
    GlDevice();
    ~GlDevice() override;

    bool DescribeAdapter(AdapterInfo& out) override;
    DeviceCaps Capabilities() override;
    PixelFormat DesktopFormat() override;

    bool Create(IWindow& window, const PresentParams& params) override;
    void Release() override;
    bool Exists() const override { return context_ != nullptr; }
    DeviceState CooperativeLevel() override { return state_; }
    bool Reset(const PresentParams& params) override;

    bool BeginScene() override;
    void EndScene() override {}
    bool Present() override;
    void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

    IGfxTexture* CreateTexture(int width, int height, int levels, TextureUsage usage, PixelFormat format,
                               ResourcePool pool) override;
    IGfxTexture* CreateTextureFromImage(const void* data, size_t size, bool mipmap, int* imageWidth, int* imageHeight,
                                        int32_t* result) override;
    IGfxSurface* CreateDepthStencilSurface(int width, int height, PixelFormat format) override;
    IGfxVertexBuffer* CreateVertexBuffer(int vertexCount) override;
    IGfxIndexBuffer* CreateIndexBuffer(int indexCount, bool index32) override;
    IGfxPixelShader* CreatePixelShaderFromFile(const std::string& path, std::string* errors) override;

    void SetRenderState(RenderState state, uint32_t value) override;
    void SetTextureStageState(int stage, TextureStageState state, uint32_t value) override;
    void SetSamplerState(int sampler, SamplerState state, uint32_t value) override;
    void SetTexture(int stage, IGfxTexture* texture) override;
    void SetTransform(TransformType type, const Matrix& matrix) override;
    void SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return viewport_; }
    bool SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) override;
    void SetPixelShader(IGfxPixelShader* shader) override;
    void SetStreamSource(IGfxVertexBuffer* buffer) override;
    void SetIndices(IGfxIndexBuffer* buffer) override;

    void DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) override;
    void DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                              int primitiveCount) override;

    bool SaveBackBuffer(const std::string& path) override;
    void ClientToBackBuffer(float& x, float& y) override;
    void BackBufferToClient(float& x, float& y) override;

    // What a real device can do to the engine, on request: lost until EndDeviceLoss, then in
    // need of a reset; and resets that fail.
    void SimulateDeviceLoss() { state_ = DeviceState::Lost; }
    void EndDeviceLoss() {
        if (state_ == DeviceState::Lost) state_ = DeviceState::NeedsReset;
    }
    void FailNextResets(int count) { failResets_ = count; }
    int DrawCallCount() const { return drawCalls_; }
    // Frames go straight into the window (else through a framebuffer of their own).
    bool DrawsToWindow() const { return drawsToWindow_; }
    // The device's own framebuffer is held only while frames go through it.
    bool HasOwnFramebuffer() const { return backFramebuffer_ != 0; }
    // Bits of the window's own depth buffer (none: depth lives in the device's framebuffers).
    int WindowDepthBits();
    // The back buffer's pixels, rows from the top, 0xAARRGGBB (alpha as stored).
    bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height);

    // For the device's resources.
    void Track(GlResource* resource) { resources_.insert(resource); }
    void Untrack(GlResource* resource) { resources_.erase(resource); }
    void BindForUpload(unsigned texture);
    // Level 0 of a texture: all zeros; the texels of `rect`, rows `width` apart, into `out`.
    void ClearTexture(unsigned texture, int width, int height);
    void ReadTexture(unsigned texture, int width, int height, const Rect& rect, uint32_t* out);
    void BindIndexBufferForUpload(unsigned buffer);
    void TextureDying(GlTexture* texture);
    void VertexBufferDying(GlVertexBuffer* buffer);
    void IndexBufferDying(GlIndexBuffer* buffer);
    void DepthSurfaceDying(GlDepthSurface* surface);
    void PixelShaderDying(GlPixelShader* shader);

private:
    struct PresentRect {
        float x, y, scale;  // where the back buffer lands on the window, in window coordinates
    };

    bool Ready() const { return context_ && state_ == DeviceState::Ok; }
    void MakeCurrent();
    bool AttachForTransfer(unsigned texture);
    void DetachTransfer();
    bool CreateBackBuffer(const PresentParams& params);
    bool AllocateOwnFramebuffer();
    void FreeOwnFramebuffer();
    void DeleteBackBuffer();
    bool ChooseFramebuffer();
    void PaceFrames();
    bool WindowFitsBackBuffer(const PresentParams& params);
    // A size of an attachment of the window's own framebuffer, which stays bound.
    int WindowBits(unsigned attachment, unsigned size);
    void RestoreDefaults();
    int LiveDefaultPoolResources() const;
    PresentRect FitOnWindow(int windowWidth, int windowHeight) const;
    bool ProbeAdapter(AdapterInfo* adapter);

    void ApplyTarget();
    void ApplyRenderStates();
    bool ApplyProgram();
    bool AlphaTestChangesNothing() const;
    void ApplyTextures();
    void ApplySamplers();
    void ApplyStreams();
    bool PrepareDraw();

    void* context_ = nullptr;    // SDL_GLContext
    void* sdlWindow_ = nullptr;  // SDL_Window*
    PresentParams params_;
    DeviceState state_ = DeviceState::Ok;
    int failResets_ = 0;
    int drawCalls_ = 0;
    int maxTextureUnits_ = 0;

    unsigned backFramebuffer_ = 0, backColor_ = 0, backDepth_ = 0;
    PresentParams backParams_;
    unsigned transferFramebuffer_ = 0;  // shows one texture at a time, for ClearTexture and ReadTexture
    // Frames are drawn straight into the window where it can stand for the back buffer (see
    // WindowFitsBackBuffer); the window's rows count up, the engine's surfaces' down.
    bool windowFitsBackBuffer_ = false, drawsToWindow_ = false, rowsUp_ = false;
    void* frameFence_ = nullptr;  // GLsync: the last presented frame drawn
    int backWidth_ = 0, backHeight_ = 0;
    unsigned vertexArray_ = 0;
    std::array<unsigned, kTextureStages> samplerObjects_{};
    GlProgramCache programs_;
    std::unordered_set<GlResource*> resources_;

    // The states as the engine set them.
    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> render_{};
    std::array<std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)>, kTextureStages> stages_{};
    std::array<std::array<uint32_t, static_cast<size_t>(SamplerState::Count)>, kTextureStages> samplers_{};
    std::array<GlTexture*, kTextureStages> textures_{};
    std::array<Matrix, static_cast<size_t>(TransformType::Count)> transforms_{};
    Viewport viewport_;
    GlTexture* target_ = nullptr;
    GlDepthSurface* depth_ = nullptr;
    GlPixelShader* shader_ = nullptr;
    GlVertexBuffer* stream_ = nullptr;
    GlIndexBuffer* indices_ = nullptr;

    // What has changed since OpenGL last heard, and the versions of the uniforms' sources.
    bool renderDirty_ = true, programDirty_ = true, targetDirty_ = true, viewportDirty_ = true;
    std::array<bool, kTextureStages> samplerDirty_{{true, true}};
    uint64_t transformVersion_ = 1, textureMatrixVersion_ = 1, pixelOffsetVersion_ = 1, alphaVersion_ = 1;
    Matrix combined_ = Matrix::Identity();
    GlProgram* program_ = nullptr;

    // What OpenGL has bound (0 also for "unknown": bound again before use).
    unsigned glProgram_ = 0, glFramebuffer_ = 0, glArrayBuffer_ = 0, glElementBuffer_ = 0;
    std::array<unsigned, kTextureStages> glTextures_{};
};

// Runs `work` with the OpenGL device of the real services, on its render thread, once everything
// recorded before has run: for what only this device answers (tests, benchmarks).
void WithGlDevice(const std::function<void(GlDevice&)>& work);
// Through WithGlDevice: the back buffer (ReadBackBuffer; every frame before has been drawn) and
// the draw calls made so far.
bool ReadGlBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height);
int GlDrawCallCount();

}  // namespace OstrinEngine::platform

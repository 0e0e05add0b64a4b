#pragma once
// A graphics device for tests: keeps the state a real device would, records every draw call
// and clear with the state it was made in, and fails on request.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/GfxDevice.h"

namespace OstrinEngine::platform {

class FakeGfxDevice final : public IGfxDevice {
public:
    using RenderStates = std::array<uint32_t, static_cast<size_t>(RenderState::Count)>;
    using StageStates = std::array<std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)>, kTextureStages>;
    using SamplerStates = std::array<std::array<uint32_t, static_cast<size_t>(SamplerState::Count)>, kTextureStages>;

    // Everything that decides how a call draws.
    struct State {
        RenderStates render{};
        StageStates stages{};
        SamplerStates samplers{};
        std::array<IGfxTexture*, kTextureStages> textures{};
        std::array<Matrix, static_cast<size_t>(TransformType::Count)> transforms{};
        Viewport viewport;
        IGfxTexture* renderTarget = nullptr;  // null: the back buffer
        IGfxSurface* depthSurface = nullptr;
        IGfxPixelShader* shader = nullptr;

        uint32_t Get(RenderState state) const { return render[static_cast<size_t>(state)]; }
        uint32_t Get(int stage, TextureStageState state) const { return stages[stage][static_cast<size_t>(state)]; }
        uint32_t Get(int sampler, SamplerState state) const { return samplers[sampler][static_cast<size_t>(state)]; }
        const Matrix& Transform(TransformType type) const { return transforms[static_cast<size_t>(type)]; }
    };

    struct DrawCall {
        PrimitiveType type = PrimitiveType::TriangleList;
        bool indexed = false;
        int primitiveCount = 0;
        int startVertex = 0, baseVertex = 0, minIndex = 0, vertexCount = 0, startIndex = 0;
        // The vertices the call reads, in buffer order from its first one.
        std::vector<Vertex> vertices;
        State state;
    };

    struct ClearCall {
        uint32_t flags = 0, color = 0;
        float z = 0.0f;
        uint32_t stencil = 0;
        Viewport viewport;
        IGfxTexture* renderTarget = nullptr;
    };

    FakeGfxDevice();
    ~FakeGfxDevice() override;

    bool DescribeAdapter(AdapterInfo& out) override;
    DeviceCaps Capabilities() override { return caps; }
    PixelFormat DesktopFormat() override { return desktopFormat; }

    bool Create(IWindow& window, const PresentParams& params) override;
    void Release() override { exists_ = false; }
    bool Exists() const override { return exists_; }
    DeviceState CooperativeLevel() override { return cooperativeLevel; }
    bool Reset(const PresentParams& params) override;

    bool BeginScene() override;
    void EndScene() override;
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
    void SetViewport(const Viewport& viewport) override { state_.viewport = viewport; }
    Viewport GetViewport() const override { return state_.viewport; }
    bool SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) override;
    void SetPixelShader(IGfxPixelShader* shader) override { state_.shader = shader; }
    void SetStreamSource(IGfxVertexBuffer* buffer) override;
    void SetIndices(IGfxIndexBuffer* buffer) override;

    void DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) override;
    void DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                              int primitiveCount) override;

    bool SaveBackBuffer(const std::string& path) override;
    void ClientToBackBuffer(float& x, float& y) override;
    void BackBufferToClient(float& x, float& y) override;

    const State& CurrentState() const { return state_; }
    // Default-pool resources (buffers, render targets, depth surfaces) alive now.
    int LiveDefaultPoolResources() const { return counters_->liveDefaultPool; }
    int LiveTextures() const { return counters_->liveTextures; }
    // The index buffer bound now, as 16-bit indices (empty when none or 32-bit).
    std::vector<uint16_t> BoundIndices() const;
    void ForgetCalls() {
        draws.clear();
        clears.clear();
        clearCalls.clear();
    }

    // --- What tests set ---
    AdapterInfo adapter{"Fake Adapter", "fake driver", {1, 2, 3, 4}, 4096, 4096};
    DeviceCaps caps{8};
    PixelFormat desktopFormat = PixelFormat::X8R8G8B8;
    DeviceState cooperativeLevel = DeviceState::Ok;
    bool failCreate = false;
    int failResets = 0;  // the next n resets fail (the device then needs a reset again)
    bool failVertexBuffer = false, failIndexBuffer = false, failIndexLock = false, failTexture = false,
         failRenderTarget = false, failDepthSurface = false, failSetRenderTarget = false;
    // Like a device without non-power-of-two textures: sizes grow to the next power of two.
    bool enlargeTexturesToPowerOfTwo = false;
    // The fallback decoder's answer to any image (0x88760B59: invalid data).
    int32_t imageDecoderResult = static_cast<int32_t>(0x88760B59u);
    // The client area's size when it differs from the back buffer's (0: the same).
    int clientWidth = 0, clientHeight = 0;

    // --- What tests read ---
    PresentParams params;  // of the last successful create or reset
    std::vector<PresentParams> resets;  // every reset asked for
    int refusedResetsWithLiveResources = 0;
    int beginScenes = 0, endScenes = 0, presents = 0;
    std::vector<DrawCall> draws;
    std::vector<uint32_t> clears;  // the colour of every clear
    std::vector<ClearCall> clearCalls;
    std::vector<std::string> savedBackBuffers;

    // Shared with the resources, which may outlive the device.
    struct Counters {
        int liveDefaultPool = 0, liveTextures = 0;
    };

private:
    void RestoreDefaults();
    // A real device makes nothing beyond its largest texture.
    bool WithinAdapter(int width, int height) const;

    bool exists_ = false;
    State state_;
    IGfxVertexBuffer* stream_ = nullptr;
    IGfxIndexBuffer* indices_ = nullptr;
    std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
};

}  // namespace OstrinEngine::platform

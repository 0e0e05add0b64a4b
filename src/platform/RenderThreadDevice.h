#pragma once
// A graphics device run on a thread of its own, which owns the graphics library's context: the
// engine's calls are recorded and the thread runs them in order, so a frame is drawn and
// presented there while the engine makes the next one. One frame may be on its way at a time,
// none where the rasterizer holds frames back (its threads then need every core).
// Without a context (before Create, after Release) calls run at once on the caller's thread.
//
// Calls that answer something wait for the thread, except what is kept here: the viewport, the
// device's state (it changes only in calls that wait) and the window mapping (which reads only
// the window and the back buffer's size, both set by calls that wait). Vertices are copied
// into the draw that reads them, so the engine may lock and write its buffer again at once;
// textures lock on the thread, and their unlock is recorded.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/GfxDevice.h"

struct SDL_Thread;

namespace OstrinEngine::platform {

class RenderThreadDevice final : public IGfxDevice {
public:
    explicit RenderThreadDevice(std::unique_ptr<IGfxDevice> device);
    ~RenderThreadDevice() override;
    RenderThreadDevice(const RenderThreadDevice&) = delete;
    RenderThreadDevice& operator=(const RenderThreadDevice&) = delete;

    bool DescribeAdapter(AdapterInfo& out) override;
    DeviceCaps Capabilities() override;
    PixelFormat DesktopFormat() override;

    bool Create(IWindow& window, const PresentParams& params) override;
    void Release() override;
    bool Exists() const override { return exists_; }
    DeviceState CooperativeLevel() override { return state_; }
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

    // Runs `work` with the device on its thread once everything recorded before has run, and
    // waits for it: for what only one kind of device answers (its tests and benchmarks).
    void Run(const std::function<void(IGfxDevice&)>& work);
    // What draws read now, as the engine set them.
    IGfxVertexBuffer* StreamSource() const;
    IGfxIndexBuffer* Indices() const;

    class Resource;

private:
    friend class ThreadTexture;
    friend class ThreadVertexBuffer;

    using Command = std::function<void()>;
    // Recorded to run after everything recorded before it.
    void Post(Command command);
    // Hands what was recorded to the thread; the number to wait for.
    uint64_t Submit();
    void WaitFor(uint64_t batch);
    // Runs `work` on the thread and waits; the device's state and viewport are read back with it.
    void Call(const Command& work);
    // What `work` answers, run on the thread.
    template <typename Work>
    auto Answer(Work work) -> decltype(work());
    // The device's own resource as the engine's; null for null.
    template <typename Wrapper, typename Real>
    Wrapper* Wrap(Real* real);
    // A resource the engine released: nothing here names it any more.
    void Forget(Resource* resource);
    void StartThread();
    void StopThread();
    void Loop();

    std::vector<Vertex> TakeBlock();
    void GiveBackBlock(std::vector<Vertex>&& block);
    // The stream's vertices [0, end) as the next draw reads them.
    void ShipVertices(int end);
    void HandOverDraw();

    std::unique_ptr<IGfxDevice> device_;
    // An SDL thread: SDL keeps state of its own for each thread (the current context, the last
    // error), which it frees at the end of its own threads only.
    SDL_Thread* thread_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<Command> recording_, queue_;
    uint64_t submitted_ = 0, done_ = 0;  // batches
    bool stopping_ = false;
    static constexpr size_t kSpareBlocks = 64;
    std::vector<std::vector<Vertex>> spareBlocks_;  // guarded by mutex_

    // Kept here: answered without waiting.
    bool exists_ = false;
    DeviceState state_ = DeviceState::Ok;
    Viewport viewport_;
    uint64_t lastPresent_ = 0;  // the batch of the frame on its way
    bool presented_ = false;
    // Set on the thread: its last present spent more than this share of the time since the
    // one before waiting.
    static constexpr double kRasterizerBoundShare = 0.3;
    std::atomic<bool> rasterizerBound_{false};
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPresentEnd_;  // the thread's
    class ThreadVertexBuffer* stream_ = nullptr;
    class ThreadIndexBuffer* indices_ = nullptr;
    std::unordered_set<Resource*> resources_;  // outlive the thread as plain objects
};

}  // namespace OstrinEngine::platform

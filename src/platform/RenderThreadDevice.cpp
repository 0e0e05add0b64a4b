// Decision: the graphics device runs on a render thread that owns the OpenGL context while it
// exists. The engine's calls are recorded, handed over at each draw and at present, and run there
// in order, so a frame is drawn and presented while the script makes the next; the engine is never
// more than one frame ahead. Calls that answer something wait, except the viewport and device state
// (changed only by calls that wait, kept beside the recording) and the window mapping (window and
// back-buffer sizes only). A draw copies the vertices it reads, so the engine may write its buffer
// again at once; a texture locks on the thread and its unlock is recorded. The thread is an SDL
// thread that starts and ends with the context, so the graphics library's per-thread state goes
// while the library is still loaded. Where the rasterizer holds frames back (more than 0.3 of the
// time between presents spent waiting in present), the engine waits for each frame and the thread
// takes it whole at present: running ahead would only take cores from a software rasterizer's
// threads. Xlib's thread support is on (libX11 turns it on when it loads). Once the display is
// lost nothing more is run, but the command running is waited for and the thread joined as ever:
// the command may hold references into its caller's frame, and it comes back from Xlib, whose
// calls fail at once once the connection's exit handler has returned.
#include "platform/RenderThreadDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/QuitSignals.h"

namespace OstrinEngine::platform {

template <typename Work>
auto RenderThreadDevice::Answer(Work work) -> decltype(work()) {
    decltype(work()) answer{};
    Call([&] { answer = work(); });
    return answer;
}

template <typename Wrapper, typename Real>
Wrapper* RenderThreadDevice::Wrap(Real* real) {
    return real ? new Wrapper(this, real) : nullptr;
}

// A resource of the device made on the thread, standing for the device's own one (`Real`).
// Once the thread is gone (the device destroyed before the engine let go of it) it calls the
// real one directly: that one has no graphics library objects left by then.
class RenderThreadDevice::Resource {
public:
    explicit Resource(RenderThreadDevice* owner) : owner_(owner) { owner_->resources_.insert(this); }
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    void Orphan() { owner_ = nullptr; }

protected:
    // `work` after everything recorded before; at once without a thread.
    void Later(RenderThreadDevice::Command work) {
        if (owner_)
            owner_->Post(std::move(work));
        else
            work();
    }
    // The device forgets this one; the real one goes after everything recorded before.
    void Forget(RenderThreadDevice::Command releaseReal) {
        if (owner_) owner_->Forget(this);
        Later(std::move(releaseReal));
    }

    RenderThreadDevice* owner_;
};

template <typename Interface>
class Wrapped : public Interface, public RenderThreadDevice::Resource {
public:
    Wrapped(RenderThreadDevice* owner, Interface* real) : Resource(owner), real_(real) {}
    void Release() override {
        Forget([real = real_] { real->Release(); });
        delete this;
    }
    Interface* Real() const { return real_; }

protected:
    Interface* const real_;
};

class ThreadTexture final : public Wrapped<IGfxTexture> {
public:
    ThreadTexture(RenderThreadDevice* owner, IGfxTexture* real)
        : Wrapped(owner, real), width_(real->Width()), height_(real->Height()), format_(real->Format()),
          levels_(real->LevelCount()), renderTarget_(real->IsRenderTarget()) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    int LevelCount() const override { return levels_; }
    bool IsRenderTarget() const override { return renderTarget_; }
    uint32_t* Lock(const Rect* rect, bool readOnly) override {
        if (!owner_) return real_->Lock(rect, readOnly);
        return owner_->Answer([&] { return real_->Lock(rect, readOnly); });
    }
    // Nothing touches the pixels between here and the next lock, which waits for this.
    void Unlock() override {
        Later([real = real_] { real->Unlock(); });
    }

private:
    int width_, height_;
    PixelFormat format_;
    int levels_;
    bool renderTarget_;
};

class ThreadSurface final : public Wrapped<IGfxSurface> {
public:
    ThreadSurface(RenderThreadDevice* owner, IGfxSurface* real)
        : Wrapped(owner, real), width_(real->Width()), height_(real->Height()), format_(real->Format()) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }

private:
    int width_, height_;
    PixelFormat format_;
};

// Written here; a draw takes the vertices it reads along (RenderThreadDevice::ShipVertices).
class ThreadVertexBuffer final : public Wrapped<IGfxVertexBuffer> {
public:
    ThreadVertexBuffer(RenderThreadDevice* owner, IGfxVertexBuffer* real)
        : Wrapped(owner, real), vertices_(static_cast<size_t>(real->VertexCount())) {}

    int VertexCount() const override { return static_cast<int>(vertices_.size()); }
    Vertex* Lock() override { return vertices_.data(); }
    void Unlock() override { shipped_ = 0; }

private:
    friend class RenderThreadDevice;
    std::vector<Vertex> vertices_;
    int shipped_ = 0;  // vertices [0, shipped_) went to the thread since the last unlock
};

// Written here; an unlock sends a copy of every index.
class ThreadIndexBuffer final : public Wrapped<IGfxIndexBuffer> {
public:
    ThreadIndexBuffer(RenderThreadDevice* owner, IGfxIndexBuffer* real)
        : Wrapped(owner, real), count_(real->IndexCount()), index32_(real->Is32Bit()),
          bytes_(static_cast<size_t>(count_) * (index32_ ? 4 : 2)) {}

    int IndexCount() const override { return count_; }
    bool Is32Bit() const override { return index32_; }
    void* Lock() override { return bytes_.data(); }
    void Unlock() override {
        Later([real = real_, bytes = bytes_] {
            if (void* indices = real->Lock()) std::memcpy(indices, bytes.data(), bytes.size());
            real->Unlock();
        });
    }

private:
    int count_;
    bool index32_;
    std::vector<unsigned char> bytes_;
};

using ThreadPixelShader = Wrapped<IGfxPixelShader>;

namespace {

// Every resource given to the device came from it.
template <typename Interface>
Interface* RealOf(Interface* resource) {
    return resource ? static_cast<Wrapped<Interface>*>(resource)->Real() : nullptr;
}

}  // namespace

RenderThreadDevice::RenderThreadDevice(std::unique_ptr<IGfxDevice> device) : device_(std::move(device)) {}

RenderThreadDevice::~RenderThreadDevice() {
    // The context goes on the thread it is current on; after a lost display, nowhere.
    if (DisplayLost()) (void)device_.release();
    Post([this] { device_.reset(); });
    StopThread();
    for (Resource* resource : resources_) resource->Orphan();
}

// --- The thread --------------------------------------------------------------------------

void RenderThreadDevice::Post(Command command) {
    // The graphics library's calls would reach the server that went away.
    if (DisplayLost()) return;
    if (thread_)
        recording_.push_back(std::move(command));
    else
        command();
}

uint64_t RenderThreadDevice::Submit() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (recording_.empty()) return submitted_;
    if (queue_.empty()) {
        queue_.swap(recording_);
    } else {
        std::move(recording_.begin(), recording_.end(), std::back_inserter(queue_));
        recording_.clear();
    }
    ++submitted_;
    wake_.notify_one();
    return submitted_;
}

void RenderThreadDevice::WaitFor(uint64_t batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return done_ >= batch; });
}

void RenderThreadDevice::Call(const Command& work) {
    Post([this, &work] {
        work();
        // The caller waits: these are its to read once this has run.
        exists_ = device_->Exists();
        state_ = device_->CooperativeLevel();
        viewport_ = device_->GetViewport();
    });
    WaitFor(Submit());
}

// The thread lives as long as the context: the graphics library's state for the thread goes
// with the thread, while the library is still loaded.
void RenderThreadDevice::StartThread() {
    if (thread_) return;
    thread_ = SDL_CreateThread(
        [](void* self) {
            static_cast<RenderThreadDevice*>(self)->Loop();
            return 0;
        },
        "render", this);
    // Without a thread the calls run on the caller's, as before a context exists.
}

void RenderThreadDevice::StopThread() {
    if (!thread_) return;
    Submit();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
    stopping_ = false;
}

void RenderThreadDevice::Loop() {
    std::vector<Command> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything has run
        batch.swap(queue_);
        const uint64_t upTo = submitted_;
        lock.unlock();
        for (Command& command : batch)
            if (!DisplayLost()) command();
        batch.clear();
        lock.lock();
        done_ = upTo;
        finished_.notify_all();
    }
}

void RenderThreadDevice::Forget(Resource* resource) {
    resources_.erase(resource);
    if (stream_ == resource) stream_ = nullptr;
    if (indices_ == resource) indices_ = nullptr;
}

void RenderThreadDevice::Run(const std::function<void(IGfxDevice&)>& work) {
    Call([&] { work(*device_); });
}

// --- Adapter and life --------------------------------------------------------------------

bool RenderThreadDevice::DescribeAdapter(AdapterInfo& out) {
    return Answer([&] { return device_->DescribeAdapter(out); });
}

DeviceCaps RenderThreadDevice::Capabilities() {
    return Answer([&] { return device_->Capabilities(); });
}

// The display's, not the device's: asked on the caller's thread.
PixelFormat RenderThreadDevice::DesktopFormat() { return device_->DesktopFormat(); }

bool RenderThreadDevice::Create(IWindow& window, const PresentParams& params) {
    StartThread();
    const bool ok = Answer([&] { return device_->Create(window, params); });
    if (!ok) StopThread();
    presented_ = false;
    return ok;
}

void RenderThreadDevice::Release() {
    stream_ = nullptr;
    indices_ = nullptr;
    Call([&] { device_->Release(); });
    StopThread();
}

bool RenderThreadDevice::Reset(const PresentParams& params) {
    return Answer([&] { return device_->Reset(params); });
}

// --- Scene -------------------------------------------------------------------------------

bool RenderThreadDevice::BeginScene() {
    Post([this] { device_->BeginScene(); });
    return exists_ && state_ == DeviceState::Ok;
}

void RenderThreadDevice::EndScene() {
    Post([this] { device_->EndScene(); });
}

bool RenderThreadDevice::Present() {
    const bool ready = exists_ && state_ == DeviceState::Ok;
    Post([this] {
        const Clock::time_point start = Clock::now();
        device_->Present();
        const Clock::time_point end = Clock::now();
        // The device's present waits for the frame before to be drawn: where that is most of
        // a frame, the rasterizer holds frames back, and an engine running ahead of it would
        // only take cores from its threads.
        const std::chrono::duration<double> inPresent = end - start, sinceLast = end - lastPresentEnd_;
        lastPresentEnd_ = end;
        rasterizerBound_ = inPresent.count() > kRasterizerBoundShare * sinceLast.count();
    });
    const uint64_t batch = Submit();
    // One frame on its way, never more: the one before must have been presented; where the
    // rasterizer holds frames back, and for the first frame (so that whoever reports it
    // presented is right), this one.
    WaitFor(presented_ && !rasterizerBound_ ? lastPresent_ : batch);
    lastPresent_ = batch;
    presented_ = true;
    return ready;
}

void RenderThreadDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    Post([this, flags, argb, z, stencil] { device_->Clear(flags, argb, z, stencil); });
}

// --- Resources ---------------------------------------------------------------------------

IGfxTexture* RenderThreadDevice::CreateTexture(int width, int height, int levels, TextureUsage usage,
                                               PixelFormat format, ResourcePool pool) {
    return Wrap<ThreadTexture>(Answer([&] { return device_->CreateTexture(width, height, levels, usage, format, pool); }));
}

IGfxTexture* RenderThreadDevice::CreateTextureFromImage(const void* data, size_t size, bool mipmap, int* imageWidth,
                                                        int* imageHeight, int32_t* result) {
    return Wrap<ThreadTexture>(
        Answer([&] { return device_->CreateTextureFromImage(data, size, mipmap, imageWidth, imageHeight, result); }));
}

IGfxSurface* RenderThreadDevice::CreateDepthStencilSurface(int width, int height, PixelFormat format) {
    return Wrap<ThreadSurface>(Answer([&] { return device_->CreateDepthStencilSurface(width, height, format); }));
}

IGfxVertexBuffer* RenderThreadDevice::CreateVertexBuffer(int vertexCount) {
    return Wrap<ThreadVertexBuffer>(Answer([&] { return device_->CreateVertexBuffer(vertexCount); }));
}

IGfxIndexBuffer* RenderThreadDevice::CreateIndexBuffer(int indexCount, bool index32) {
    return Wrap<ThreadIndexBuffer>(Answer([&] { return device_->CreateIndexBuffer(indexCount, index32); }));
}

IGfxPixelShader* RenderThreadDevice::CreatePixelShaderFromFile(const std::string& path, std::string* errors) {
    return Wrap<ThreadPixelShader>(Answer([&] { return device_->CreatePixelShaderFromFile(path, errors); }));
}

// --- States ------------------------------------------------------------------------------

void RenderThreadDevice::SetRenderState(RenderState state, uint32_t value) {
    Post([this, state, value] { device_->SetRenderState(state, value); });
}

void RenderThreadDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
    Post([this, stage, state, value] { device_->SetTextureStageState(stage, state, value); });
}

void RenderThreadDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
    Post([this, sampler, state, value] { device_->SetSamplerState(sampler, state, value); });
}

void RenderThreadDevice::SetTexture(int stage, IGfxTexture* texture) {
    Post([this, stage, real = RealOf(texture)] { device_->SetTexture(stage, real); });
}

void RenderThreadDevice::SetTransform(TransformType type, const Matrix& matrix) {
    Post([this, type, matrix] { device_->SetTransform(type, matrix); });
}

void RenderThreadDevice::SetViewport(const Viewport& viewport) {
    viewport_ = viewport;
    Post([this, viewport] { device_->SetViewport(viewport); });
}

bool RenderThreadDevice::SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) {
    return Answer([&] { return device_->SetRenderTarget(RealOf(target), RealOf(depth)); });
}

void RenderThreadDevice::SetPixelShader(IGfxPixelShader* shader) {
    Post([this, real = RealOf(shader)] { device_->SetPixelShader(real); });
}

void RenderThreadDevice::SetStreamSource(IGfxVertexBuffer* buffer) {
    stream_ = static_cast<ThreadVertexBuffer*>(buffer);
    Post([this, real = stream_ ? stream_->Real() : nullptr] { device_->SetStreamSource(real); });
}

void RenderThreadDevice::SetIndices(IGfxIndexBuffer* buffer) {
    indices_ = static_cast<ThreadIndexBuffer*>(buffer);
    Post([this, real = indices_ ? indices_->Real() : nullptr] { device_->SetIndices(real); });
}

IGfxVertexBuffer* RenderThreadDevice::StreamSource() const { return stream_; }

IGfxIndexBuffer* RenderThreadDevice::Indices() const { return indices_; }

// --- Drawing -----------------------------------------------------------------------------

std::vector<Vertex> RenderThreadDevice::TakeBlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spareBlocks_.empty()) return {};
    std::vector<Vertex> block = std::move(spareBlocks_.back());
    spareBlocks_.pop_back();
    return block;
}

void RenderThreadDevice::GiveBackBlock(std::vector<Vertex>&& block) {
    block.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    // Enough for a frame of full batches; a frame of many small draws frees the rest.
    if (spareBlocks_.size() < kSpareBlocks) spareBlocks_.push_back(std::move(block));
}

void RenderThreadDevice::ShipVertices(int end) {
    ThreadVertexBuffer* stream = stream_;
    if (!stream) return;
    end = std::min(end, stream->VertexCount());
    const int from = stream->shipped_;
    if (end <= from) return;
    // Blocks go round between here and the thread: the engine's buffer is written anew at
    // once, and no draw's vertices cost an allocation.
    std::vector<Vertex> block = TakeBlock();
    block.assign(stream->vertices_.begin() + from, stream->vertices_.begin() + end);
    Post([this, real = stream->Real(), from, block = std::move(block)]() mutable {
        if (Vertex* vertices = real->Lock()) std::memcpy(vertices + from, block.data(), block.size() * sizeof(Vertex));
        real->Unlock();
        GiveBackBlock(std::move(block));
    });
    stream->shipped_ = end;
}

// A draw goes to the thread at once, so that it draws while the engine records the rest of the
// frame; not where the rasterizer holds frames back: the frame then goes whole at present,
// and the engine's recording leaves the cores to the rasterizer's threads meanwhile.
void RenderThreadDevice::HandOverDraw() {
    if (!rasterizerBound_) Submit();
}

void RenderThreadDevice::DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) {
    if (primitiveCount > 0 && startVertex >= 0)
        ShipVertices(startVertex + primitiveCount * (type == PrimitiveType::LineList ? 2 : 3));
    Post([this, type, startVertex, primitiveCount] { device_->DrawPrimitive(type, startVertex, primitiveCount); });
    HandOverDraw();
}

void RenderThreadDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount,
                                              int startIndex, int primitiveCount) {
    if (primitiveCount > 0) ShipVertices(baseVertex + minIndex + vertexCount);
    Post([=] { device_->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount); });
    HandOverDraw();
}

// --- Capture and the window ----------------------------------------------------------------

bool RenderThreadDevice::SaveBackBuffer(const std::string& path) {
    return Answer([&] { return device_->SaveBackBuffer(path); });
}

void RenderThreadDevice::ClientToBackBuffer(float& x, float& y) { device_->ClientToBackBuffer(x, y); }

void RenderThreadDevice::BackBufferToClient(float& x, float& y) { device_->BackBufferToClient(x, y); }

}  // namespace OstrinEngine::platform

/*
 * Implements a recording graphics device and the resources it makes, for tests. Each texture,
 * surface and buffer shares the device's counter block and updates it in its constructor and in
 * Release, and Reset reads those counts to refuse while default-pool resources live. Every
 * creation call checks that the device exists and checks its injected failure flag; textures and
 * depth surfaces also check the adapter's size limits. Setters write into one State value that
 * RestoreDefaults rebuilds on Create and Reset, and each draw stores a copy of that State together
 * with the vertices it reads.
 */
#include "platform/fake/FakeGfxDevice.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace OstrinEngine::platform {
namespace {

using Counters = FakeGfxDevice::Counters;

// The smallest power of two not below value: 5 gives 8, 8 gives 8, and anything up to 1 gives 1.
int NextPowerOfTwo(int value) {
    int result = 1;
    while (result < value) result <<= 1;
    return result;
}

// A texture whose pixels exist only in memory; render targets cannot be locked, and only one lock
// may be open at a time.
class FakeTexture final : public IGfxTexture {
public:
    FakeTexture(std::shared_ptr<Counters> counters, int width, int height, int levels, TextureUsage usage,
                PixelFormat format, ResourcePool pool)
        : counters_(std::move(counters)), width_(width), height_(height), levels_(levels), usage_(usage),
          format_(format), pool_(pool) {
        // Every texture counts as live, but only default-pool ones also count towards refusing a
        // Reset.
        ++counters_->liveTextures;
        if (pool_ == ResourcePool::Default) ++counters_->liveDefaultPool;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    int LevelCount() const override { return levels_; }
    bool IsRenderTarget() const override { return usage_ == TextureUsage::RenderTarget; }
    // Refuses a second lock, a render target, and a rect that is empty or reaches outside the
    // texture; right and bottom are exclusive. The flag parameter is ignored.
    uint32_t* Lock(const Rect* rect, bool) override {
        if (locked_ || IsRenderTarget()) return nullptr;
        Rect whole{0, 0, width_, height_};
        const Rect r = rect ? *rect : whole;
        if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left >= r.right || r.top >= r.bottom)
            return nullptr;
        // Made on the first lock: a render target, never locked, holds no memory of its size.
        if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * height_, 0);
        locked_ = true;
        // Pixels are row-major with a pitch of the full width, so rect {2,1,4,3} on an 8-wide
        // texture starts at element 1*8+2 = 10 and callers step rows by 8.
        return &pixels_[static_cast<size_t>(r.top) * width_ + r.left];
    }
    void Unlock() override { locked_ = false; }
    // Counters drop before delete this, since the members are gone afterwards; the pointer is dead
    // once this returns.
    void Release() override {
        --counters_->liveTextures;
        if (pool_ == ResourcePool::Default) --counters_->liveDefaultPool;
        delete this;
    }

private:
    // The private destructor leaves Release as the only way to destroy, which keeps the counters
    // balanced.
    ~FakeTexture() = default;
    std::shared_ptr<Counters> counters_;
    int width_, height_, levels_;
    TextureUsage usage_;
    PixelFormat format_;
    ResourcePool pool_;
    std::vector<uint32_t> pixels_;
    bool locked_ = false;
};

// A depth-stencil surface; it always counts as default pool and never as a texture.
class FakeSurface final : public IGfxSurface {
public:
    FakeSurface(std::shared_ptr<Counters> counters, int width, int height, PixelFormat format)
        : counters_(std::move(counters)), width_(width), height_(height), format_(format) {
        ++counters_->liveDefaultPool;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    void Release() override {
        --counters_->liveDefaultPool;
        delete this;
    }

private:
    ~FakeSurface() = default;
    std::shared_ptr<Counters> counters_;
    int width_, height_;
    PixelFormat format_;
};

// Holds count value-initialised vertices; Lock always succeeds, and the public locked flag lets
// tests see whether a lock is open.
class FakeVertexBuffer final : public IGfxVertexBuffer {
public:
    FakeVertexBuffer(std::shared_ptr<Counters> counters, int count)
        : counters_(std::move(counters)), vertices_(static_cast<size_t>(count)) {
        ++counters_->liveDefaultPool;
    }
    int VertexCount() const override { return static_cast<int>(vertices_.size()); }
    Vertex* Lock() override {
        locked = true;
        return vertices_.data();
    }
    void Unlock() override { locked = false; }
    void Release() override {
        --counters_->liveDefaultPool;
        delete this;
    }
    const std::vector<Vertex>& Vertices() const { return vertices_; }
    bool locked = false;

private:
    ~FakeVertexBuffer() = default;
    std::shared_ptr<Counters> counters_;
    std::vector<Vertex> vertices_;
};

// Raw bytes, two or four per index, so 6 16-bit indices take 12 bytes; with failLock every Lock
// returns null.
class FakeIndexBuffer final : public IGfxIndexBuffer {
public:
    FakeIndexBuffer(std::shared_ptr<Counters> counters, int count, bool index32, bool failLock)
        : counters_(std::move(counters)), count_(count), index32_(index32), failLock_(failLock),
          bytes_(static_cast<size_t>(count) * (index32 ? 4 : 2)) {
        ++counters_->liveDefaultPool;
    }
    int IndexCount() const override { return count_; }
    bool Is32Bit() const override { return index32_; }
    void* Lock() override { return failLock_ ? nullptr : bytes_.data(); }
    void Unlock() override {}
    void Release() override {
        --counters_->liveDefaultPool;
        delete this;
    }
    // Reads back at the width chosen when the buffer was made; i must be below IndexCount.
    uint32_t Index(int i) const {
        if (index32_) return reinterpret_cast<const uint32_t*>(bytes_.data())[i];
        return reinterpret_cast<const uint16_t*>(bytes_.data())[i];
    }

private:
    ~FakeIndexBuffer() = default;
    std::shared_ptr<Counters> counters_;
    int count_;
    bool index32_, failLock_;
    std::vector<uint8_t> bytes_;
};

// A shader with no state, only something that SetPixelShader can bind.
class FakePixelShader final : public IGfxPixelShader {
public:
    void Release() override { delete this; }

private:
    ~FakePixelShader() = default;
};

}  // namespace

// Defaults are built before any Create, so CurrentState is readable at once, with a viewport from
// the default-constructed params.
FakeGfxDevice::FakeGfxDevice() { RestoreDefaults(); }

FakeGfxDevice::~FakeGfxDevice() = default;

// A limit of zero or less means no limit on that side.
bool FakeGfxDevice::WithinAdapter(int width, int height) const {
    return (adapter.maxTextureWidth <= 0 || width <= adapter.maxTextureWidth) &&
           (adapter.maxTextureHeight <= 0 || height <= adapter.maxTextureHeight);
}

bool FakeGfxDevice::DescribeAdapter(AdapterInfo& out) {
    out = adapter;
    return true;
}

// Render-state defaults depend on params.autoDepthStencil, so params must be stored before this
// runs; all textures, targets, the shader and both buffers are unbound.
void FakeGfxDevice::RestoreDefaults() {
    for (int i = 0; i < static_cast<int>(RenderState::Count); ++i)
        state_.render[i] = DefaultRenderState(static_cast<RenderState>(i), params.autoDepthStencil);
    for (int stage = 0; stage < kTextureStages; ++stage) {
        for (int i = 0; i < static_cast<int>(TextureStageState::Count); ++i)
            state_.stages[stage][i] = DefaultTextureStageState(stage, static_cast<TextureStageState>(i));
        for (int i = 0; i < static_cast<int>(SamplerState::Count); ++i)
            state_.samplers[stage][i] = DefaultSamplerState(static_cast<SamplerState>(i));
        state_.textures[stage] = nullptr;
    }
    state_.transforms.fill(Matrix::Identity());
    state_.viewport = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
    state_.renderTarget = nullptr;
    state_.depthSurface = nullptr;
    state_.shader = nullptr;
    stream_ = nullptr;
    indices_ = nullptr;
}

bool FakeGfxDevice::Create(IWindow& window, const PresentParams& value) {
    // Fails on request, on a window that does not exist, or when the device already exists.
    if (failCreate || !window.Exists() || exists_) return false;
    params = value;
    exists_ = true;
    cooperativeLevel = DeviceState::Ok;
    RestoreDefaults();
    return true;
}

// Every request is recorded, refused ones included. The live-resource check comes before
// failResets, so a refused reset does not use up an injected failure.
bool FakeGfxDevice::Reset(const PresentParams& value) {
    resets.push_back(value);
    if (!exists_) return false;
    if (counters_->liveDefaultPool > 0) {
        ++refusedResetsWithLiveResources;
        cooperativeLevel = DeviceState::NeedsReset;
        return false;
    }
    if (failResets > 0) {
        --failResets;
        // An injected failure moves Ok to NeedsReset but leaves any other state as it was.
        if (cooperativeLevel == DeviceState::Ok) cooperativeLevel = DeviceState::NeedsReset;
        return false;
    }
    params = value;
    cooperativeLevel = DeviceState::Ok;
    RestoreDefaults();
    return true;
}

bool FakeGfxDevice::BeginScene() {
    // Counted only on success, while EndScene and Present count every call.
    if (!exists_ || cooperativeLevel != DeviceState::Ok) return false;
    ++beginScenes;
    return true;
}

void FakeGfxDevice::EndScene() { ++endScenes; }

bool FakeGfxDevice::Present() {
    ++presents;
    // Counted even when the device is lost, and then reports false.
    return cooperativeLevel == DeviceState::Ok;
}

void FakeGfxDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    clears.push_back(argb);
    // The viewport and target are captured as they stand at the time of the clear.
    clearCalls.push_back({flags, argb, z, stencil, state_.viewport, state_.renderTarget});
}

IGfxTexture* FakeGfxDevice::CreateTexture(int width, int height, int levels, TextureUsage usage, PixelFormat format,
                                          ResourcePool pool) {
    if (!exists_ || width <= 0 || height <= 0) return nullptr;
    // Render targets and other textures fail through separate flags.
    if (usage == TextureUsage::RenderTarget ? failRenderTarget : failTexture) return nullptr;
    // Growth comes before the adapter check: with a 4096 limit, 3000 becomes 4096 and passes,
    // while 5000 becomes 8192 and fails.
    if (enlargeTexturesToPowerOfTwo) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    if (!WithinAdapter(width, height)) return nullptr;
    int fullChain = 1;
    // A levels value of 0 asks for the full mip chain, one level per halving of the larger side
    // down to 1, so 256x64 gives 9 levels.
    for (int size = std::max(width, height); size > 1; size >>= 1) ++fullChain;
    return new FakeTexture(counters_, width, height, levels == 0 ? fullChain : levels, usage, format, pool);
}

IGfxTexture* FakeGfxDevice::CreateTextureFromImage(const void*, size_t, bool, int*, int*, int32_t* result) {
    // Never decodes: it reports imageDecoderResult through result when one is given and returns
    // null in every case.
    if (result) *result = imageDecoderResult;
    return nullptr;
}

IGfxSurface* FakeGfxDevice::CreateDepthStencilSurface(int width, int height, PixelFormat format) {
    if (!exists_ || failDepthSurface || width <= 0 || height <= 0 || !WithinAdapter(width, height)) return nullptr;
    return new FakeSurface(counters_, width, height, format);
}

// No size check; only existence and the failure flag decide.
IGfxVertexBuffer* FakeGfxDevice::CreateVertexBuffer(int vertexCount) {
    if (!exists_ || failVertexBuffer) return nullptr;
    return new FakeVertexBuffer(counters_, vertexCount);
}

IGfxIndexBuffer* FakeGfxDevice::CreateIndexBuffer(int indexCount, bool index32) {
    if (!exists_ || failIndexBuffer) return nullptr;
    // failIndexLock is fixed into each buffer when it is made, so changing it later leaves
    // existing buffers as they are.
    return new FakeIndexBuffer(counters_, indexCount, index32, failIndexLock);
}

IGfxPixelShader* FakeGfxDevice::CreatePixelShaderFromFile(const std::string& path, std::string* errors) {
    // A shader file compiles when it defines the entry point.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty text and is reported as unopenable, while an
    // empty file that opens falls through to the entry-point check.
    if (!in.is_open() && text.empty()) {
        if (errors) *errors = "cannot open " + path;
        return nullptr;
    }
    // Any occurrence of the text counts, wherever it appears in the file.
    if (text.find("ps_main") == std::string::npos) {
        if (errors) *errors = "no ps_main";
        return nullptr;
    }
    return new FakePixelShader();
}

void FakeGfxDevice::SetRenderState(RenderState state, uint32_t value) { state_.render[static_cast<size_t>(state)] = value; }

void FakeGfxDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
    // A stage outside 0 to kTextureStages-1 is ignored without error.
    if (stage >= 0 && stage < kTextureStages) state_.stages[stage][static_cast<size_t>(state)] = value;
}

void FakeGfxDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
    if (sampler >= 0 && sampler < kTextureStages) state_.samplers[sampler][static_cast<size_t>(state)] = value;
}

void FakeGfxDevice::SetTexture(int stage, IGfxTexture* texture) {
    if (stage >= 0 && stage < kTextureStages) state_.textures[stage] = texture;
}

void FakeGfxDevice::SetTransform(TransformType type, const Matrix& matrix) {
    state_.transforms[static_cast<size_t>(type)] = matrix;
}

bool FakeGfxDevice::SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) {
    // A texture not made as a render target is refused and the state is kept.
    if (failSetRenderTarget || (target && !target->IsRenderTarget())) return false;
    state_.renderTarget = target;
    state_.depthSurface = depth;
    // Binding resets the viewport to the target's full size, or to the back buffer for null, so an
    // earlier SetViewport is lost.
    state_.viewport = target ? Viewport{0, 0, target->Width(), target->Height(), 0.0f, 1.0f}
                             : Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
    return true;
}

void FakeGfxDevice::SetStreamSource(IGfxVertexBuffer* buffer) { stream_ = buffer; }

void FakeGfxDevice::SetIndices(IGfxIndexBuffer* buffer) { indices_ = buffer; }

std::vector<uint16_t> FakeGfxDevice::BoundIndices() const {
    std::vector<uint16_t> result;
    // The cast relies on the bound buffer having come from this device's CreateIndexBuffer.
    auto* buffer = static_cast<FakeIndexBuffer*>(indices_);
    if (!buffer || buffer->Is32Bit()) return result;
    for (int i = 0; i < buffer->IndexCount(); ++i) result.push_back(static_cast<uint16_t>(buffer->Index(i)));
    return result;
}

// Snapshots the whole state and copies the vertices the call reads.
void FakeGfxDevice::DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) {
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.startVertex = startVertex;
    call.state = state_;
    if (auto* buffer = static_cast<FakeVertexBuffer*>(stream_)) {
        // Two vertices per primitive for line lists and three for every other type, so 2 triangles
        // from vertex 4 copy vertices 4 to 9, stopping early at the buffer's end.
        const int count = primitiveCount * (type == PrimitiveType::LineList ? 2 : 3);
        for (int i = startVertex; i < startVertex + count && i < buffer->VertexCount(); ++i)
            call.vertices.push_back(buffer->Vertices()[i]);
    }
    draws.push_back(std::move(call));
}

void FakeGfxDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount,
                                         int startIndex, int primitiveCount) {
    DrawCall call;
    call.type = type;
    call.indexed = true;
    call.primitiveCount = primitiveCount;
    call.baseVertex = baseVertex;
    call.minIndex = minIndex;
    call.vertexCount = vertexCount;
    call.startIndex = startIndex;
    call.state = state_;
    if (auto* buffer = static_cast<FakeVertexBuffer*>(stream_)) {
        // Copies the vertex range the call may touch without reading the indices: base 10,
        // minIndex 2 and count 4 copy vertices 12 to 15, clipped to the buffer.
        for (int i = baseVertex + minIndex; i < baseVertex + minIndex + vertexCount && i < buffer->VertexCount(); ++i)
            call.vertices.push_back(buffer->Vertices()[i]);
    }
    draws.push_back(std::move(call));
}

bool FakeGfxDevice::SaveBackBuffer(const std::string& path) {
    // Recorded before the write, so failed saves appear too.
    savedBackBuffers.push_back(path);
    // A file is written so that callers see the name taken.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Only two bytes are written; the file is not a real image.
    std::fputs("BM", file);
    return std::fclose(file) == 0;
}

void FakeGfxDevice::ClientToBackBuffer(float& x, float& y) {
    // Scales by back-buffer size over client size: an 800-wide back buffer with a 1600-wide client
    // turns x 400 into 200. With either client size at 0, nothing changes.
    if (clientWidth > 0 && clientHeight > 0) {
        x = x * params.backBufferWidth / clientWidth;
        y = y * params.backBufferHeight / clientHeight;
    }
}

void FakeGfxDevice::BackBufferToClient(float& x, float& y) {
    // The inverse of ClientToBackBuffer; with either client size at 0, nothing changes.
    if (clientWidth > 0 && clientHeight > 0) {
        x = x * clientWidth / params.backBufferWidth;
        y = y * clientHeight / params.backBufferHeight;
    }
}

}  // namespace OstrinEngine::platform

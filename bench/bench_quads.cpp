// bench_quads N SIZE FRAMES: N textured quads of SIZE x SIZE pixels, each turning and moving
// every frame, drawn through the core's Gfx_RenderQuad on the real OpenGL device (headless
// unless a video driver is chosen). The same frames are also drawn the way nothing can beat:
// every vertex written once into one buffer and one draw call per frame; the ratio of the two
// tells what the core's batching costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "util/Log.h"

using namespace OstrinEngine;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

struct Mover {
    float x, y, vx, vy, angle, spin;
};

class Scene {
public:
    Scene(int count, float size) : size_(size) {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0f;
        };
        movers_.resize(static_cast<size_t>(count));
        for (Mover& m : movers_)
            m = {next() * kScreenWidth, next() * kScreenHeight, next() * 4 - 2, next() * 4 - 2, next() * 6.283f,
                 next() * 0.1f - 0.05f};
    }
    void Step() {
        for (Mover& m : movers_) {
            m.x += m.vx;
            m.y += m.vy;
            if (m.x < 0 || m.x > kScreenWidth) m.vx = -m.vx;
            if (m.y < 0 || m.y > kScreenHeight) m.vy = -m.vy;
            m.angle += m.spin;
        }
    }
    // The four corners of quad i: top-left, top-right, bottom-right, bottom-left.
    template <typename VertexT>
    void Corners(size_t i, VertexT* v) const {
        const Mover& m = movers_[i];
        const float h = size_ / 2, c = std::cos(m.angle) * h, s = std::sin(m.angle) * h;
        const float dx[4] = {-c + s, c + s, c - s, -c - s};
        const float dy[4] = {-s - c, s - c, s + c, -s + c};
        static const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            v[k].x = m.x + dx[k];
            v[k].y = m.y + dy[k];
            v[k].z = 0.5f;
            SetColor(v[k]);
            SetUv(v[k], u[k], w[k]);
        }
    }
    size_t Count() const { return movers_.size(); }

private:
    static void SetColor(ostVertex& v) { v.col = 0xFFFFFFFF; }
    static void SetColor(platform::Vertex& v) { v.color = 0xFFFFFFFF; }
    static void SetUv(ostVertex& v, float u, float w) {
        v.tx = u;
        v.ty = w;
        v.tx2 = v.ty2 = 0;
    }
    static void SetUv(platform::Vertex& v, float u, float w) {
        v.tx = u;
        v.ty = w;
        v.tx2 = v.ty2 = 0;
    }

    float size_;
    std::vector<Mover> movers_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N SIZE FRAMES\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]), size = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    if (count <= 0 || size <= 0 || frames <= 0) {
        std::fprintf(stderr, "N, SIZE and FRAMES must be positive\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The engine log goes to a file of the run's own, not to the user's save folder.
    const std::string logPath = std::string(P_tmpdir) + "/bench_quads-" + std::to_string(getpid()) + ".log";
    CLog::Instance()->SetPath(logPath);

    auto* core = static_cast<OST_Impl*>(ostCreate());
    core->System_SetStateInt(OST_SCREENWIDTH, kScreenWidth);
    core->System_SetStateInt(OST_SCREENHEIGHT, kScreenHeight);
    core->System_SetStateInt(OST_FPS, 0);  // no frame-rate limit, no vertical sync
    core->System_SetStateBool(OST_WINDOWED, true);
    if (!core->System_Initiate()) {
        std::fprintf(stderr, "graphics start-up failed: %s\n", core->System_GetErrorMessage());
        core->Release();
        std::remove(logPath.c_str());
        return 1;
    }
    auto& gfx = dynamic_cast<platform::GlDevice&>(platform::Gfx());

    const ostTexture texture = core->Texture_Create(size, size);
    uint32_t* texels = core->Texture_Lock(texture, false);
    for (int i = 0; i < size * size; ++i) texels[i] = 0xFF000000u | ((i * 2654435761u) & 0xFFFFFF);
    core->Texture_Unlock(texture);

    Scene scene(count, static_cast<float>(size));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;

    // Through the core: one Gfx_RenderQuad per quad.
    auto batchedFrame = [&] {
        scene.Step();
        if (!core->Gfx_BeginScene()) return;
        core->Gfx_Clear(0xFF000000);
        ostMaskedQuad quad;
        quad.tex = texture;
        for (size_t i = 0; i < scene.Count(); ++i) {
            scene.Corners(i, quad.v);
            core->Gfx_RenderQuad(&quad);
        }
        core->Gfx_EndScene();
    };

    // The reference: the same vertices straight into one buffer, one draw call.
    platform::IGfxVertexBuffer* big = gfx.CreateVertexBuffer(count * 4);
    platform::IGfxIndexBuffer* bigIndices = gfx.CreateIndexBuffer(count * 6, true);
    auto* indices = static_cast<uint32_t*>(bigIndices->Lock());
    for (int q = 0; q < count; ++q) {
        const uint32_t n = static_cast<uint32_t>(q) * 4;
        const uint32_t quad[6] = {n, n + 1, n + 2, n + 2, n + 3, n};
        std::copy(quad, quad + 6, indices + q * 6);
    }
    bigIndices->Unlock();
    auto referenceFrame = [&] {
        scene.Step();
        core->Gfx_Clear(0xFF000000);
        gfx.BeginScene();
        platform::Vertex* v = big->Lock();
        for (size_t i = 0; i < scene.Count(); ++i) scene.Corners(i, v + i * 4);
        big->Unlock();
        platform::IGfxVertexBuffer* coreVertices = gfx.StreamSource();
        platform::IGfxIndexBuffer* coreIndices = gfx.Indices();
        gfx.SetStreamSource(big);
        gfx.SetIndices(bigIndices);
        gfx.SetTexture(0, core->DeviceTexture(texture));
        gfx.DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, 0, count * 4, 0, count * 2);
        gfx.SetStreamSource(coreVertices);
        gfx.SetIndices(coreIndices);
        gfx.EndScene();
        gfx.Present();
    };

    // Frames per second of a run, counted once the device has finished drawing.
    auto measure = [&](auto&& frame) {
        for (int i = 0; i < 5; ++i) frame();
        gfx.ReadBackBuffer(pixels, width, height);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) frame();
        gfx.ReadBackBuffer(pixels, width, height);
        benchmark::DoNotOptimize(pixels.data());
        return frames / Seconds(start);
    };

    const int callsBefore = gfx.DrawCallCount();
    batchedFrame();
    const int callsPerFrame = gfx.DrawCallCount() - callsBefore;
    // Alternating runs, the best of each, so neither way pays for the machine's noise alone.
    double batched = 0, reference = 0;
    for (int round = 0; round < 2; ++round) {
        batched = std::max(batched, measure(batchedFrame));
        reference = std::max(reference, measure(referenceFrame));
    }

    big->Release();
    bigIndices->Release();
    core->Texture_Free(texture);
    core->Release();
    CLog::Instance()->SetPath("");
    std::remove(logPath.c_str());

    std::printf("bench_quads quads %d size %d frames %d draw_calls %d reference_fps %.1f ratio %.3f fps %.1f\n", count,
                size, frames, callsPerFrame, reference, batched / reference, batched);
    return 0;
}

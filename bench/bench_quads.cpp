// bench_quads N SIZE FRAMES [core]: the scene of QuadScene.h drawn through the core's
// Gfx_RenderQuad, one call a quad, on the real OpenGL device (headless unless a video driver is
// chosen). Without "core" the same frames are also drawn the way nothing can beat, every vertex
// written once into one buffer and one draw call a frame, and the ratio of the two tells what
// the core's batching costs. With "core" only the core draws, FRAMES frames, so that the whole
// process can be timed against raw_gl_quads and bench/love_quads (see bench/README.md).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCore.h"
#include "QuadScene.h"
#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "platform/RenderThreadDevice.h"
#include "util/Log.h"

using namespace OstrinEngine;
using OstrinBench::QuadScene;

int main(int argc, char** argv) {
    const bool coreOnly = argc == 5 && std::strcmp(argv[4], "core") == 0;
    if (argc != 4 && !coreOnly) {
        std::fprintf(stderr, "usage: %s N SIZE FRAMES [core]\n", argv[0]);
        return 2;
    }
    int count = 0, size = 0, frames = 0;
    if (!OstrinBench::ReadSceneArguments(argv, count, size, frames)) return 2;
    const std::string logPath = std::string(P_tmpdir) + "/bench_quads-" + std::to_string(getpid()) + ".log";
    OST_Impl* core = OstrinBench::StartCore(logPath);
    if (!core) {
        std::remove(logPath.c_str());
        return 1;
    }
    auto& gfx = dynamic_cast<platform::RenderThreadDevice&>(platform::Gfx());

    const ostTexture texture = core->Texture_Create(size, size);
    uint32_t* texels = core->Texture_Lock(texture, false);
    for (int i = 0; i < size * size; ++i) texels[i] = OstrinBench::QuadTexel(i);
    core->Texture_Unlock(texture);

    QuadScene scene(count, static_cast<float>(size));

    // Through the core: one Gfx_RenderQuad per quad.
    auto batchedFrame = [&] {
        scene.Step();
        if (!core->Gfx_BeginScene()) return;
        core->Gfx_Clear(0xFF000000);
        ostMaskedQuad quad;
        quad.tex = texture;
        for (ostVertex& v : quad.v) v.col = 0xFFFFFFFF;
        for (size_t i = 0; i < scene.Count(); ++i) {
            OstrinBench::QuadVertices(scene, i, quad.v);
            core->Gfx_RenderQuad(&quad);
        }
        core->Gfx_EndScene();
    };

    // The reference: the same vertices straight into one buffer, one draw call.
    platform::IGfxVertexBuffer* big = gfx.CreateVertexBuffer(count * 4);
    platform::IGfxIndexBuffer* bigIndices = gfx.CreateIndexBuffer(count * 6, true);
    OstrinBench::WriteQuadIndices(static_cast<uint32_t*>(bigIndices->Lock()), count);
    bigIndices->Unlock();
    auto referenceFrame = [&] {
        scene.Step();
        core->Gfx_Clear(0xFF000000);
        gfx.BeginScene();
        platform::Vertex* v = big->Lock();
        for (size_t i = 0; i < scene.Count(); ++i) {
            OstrinBench::QuadVertices(scene, i, v + i * 4);
            for (int k = 0; k < 4; ++k) v[i * 4 + k].color = 0xFFFFFFFF;
        }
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

    const int callsBefore = platform::GlDrawCallCount();
    batchedFrame();
    const int callsPerFrame = platform::GlDrawCallCount() - callsBefore;
    double batched = 0, reference = 0;
    if (coreOnly) {
        // FRAMES frames in all, the first one included, as the other programs draw.
        if (frames > 1) batched = OstrinBench::MeasureFps(batchedFrame, 0, frames - 1);
    } else {
        // Alternating runs, the best of each, so neither way pays for the machine's noise alone.
        for (int round = 0; round < 2; ++round) {
            batched = std::max(batched, OstrinBench::MeasureFps(batchedFrame, 5, frames));
            reference = std::max(reference, OstrinBench::MeasureFps(referenceFrame, 5, frames));
        }
    }

    big->Release();
    bigIndices->Release();
    core->Texture_Free(texture);
    core->Release();
    CLog::Instance().SetPath("");
    std::remove(logPath.c_str());

    if (coreOnly)
        std::printf("bench_quads quads %d size %d frames %d draw_calls %d fps %.1f\n", count, size, frames,
                    callsPerFrame, batched);
    else
        std::printf("bench_quads quads %d size %d frames %d draw_calls %d reference_fps %.1f ratio %.3f fps %.1f\n",
                    count, size, frames, callsPerFrame, reference, batched / reference, batched);
    return 0;
}

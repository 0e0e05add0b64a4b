// bench_particles SYSTEMS PARTICLES FRAMES: SYSTEMS particle systems of PARTICLES live particles
// each (4 x 4 pixel particles of one opaque texture, alpha-blended, turning and circling their
// emitters), updated and drawn through the core for FRAMES frames on the real OpenGL device
// (headless unless a video driver is chosen). Then the same number of 4-pixel quads of
// QuadScene.h is drawn the way bench_quads draws them, in the same process, and both frame
// rates are printed with their ratio (see bench/README.md).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCore.h"
#include "QuadScene.h"
#include "core/OST_Impl.h"
#include "core/gfx/Animation.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "scene/particles/ParticleSystem.h"
#include "util/Log.h"

using namespace OstrinEngine;
using OstrinBench::QuadScene;

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kQuadSize = 4;

void SetValue(sysPar& graph, float value) {
    graph = sysPar{};
    graph.points[0].value = value;
}

void SetRange(sysPar& min, sysPar& max, float low, float high) {
    SetValue(min, low);
    SetValue(max, high);
}

// Particles that never die, born on a ring round the emitter and kept circling it.
qimParticleSystemInfo Swirl(int particles) {
    qimParticleSystemInfo info;
    qimParticleSystem::SetDefaults(info);
    info.eLifetime = -1.0f;
    info.pUnlimited = true;
    info.ePartLimit = static_cast<int16_t>(particles);
    info.eEmitterType = EMITTER_ARC;
    SetValue(info.eEmission, static_cast<float>(particles) / kFrameTime);  // all in the first frame
    SetValue(info.eEmitterW, 90.0f);
    SetValue(info.eEmitterH, 10.0f);
    SetValue(info.eEmitterAng, 6.2831855f);
    SetValue(info.eSpread, 6.2831855f);
    SetRange(info.eSpeedMin, info.eSpeedMax, 5.0f, 30.0f);
    SetRange(info.pRadialAccelMin, info.pRadialAccelMax, -30.0f, -10.0f);
    SetRange(info.pTangentialAccelMin, info.pTangentialAccelMax, 10.0f, 40.0f);
    SetValue(info.pSize, 1.0f);
    SetValue(info.pSizeProportion, 1.0f);
    SetValue(info.pSpin, 1.5f);
    SetValue(info.pAlpha, 255.0f);
    info.pColor.points[0].color = 0x00FFFFFF;
    info.gBlendmode = BLEND_DEFAULT;
    return info;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SYSTEMS PARTICLES FRAMES\n", argv[0]);
        return 2;
    }
    const int systems = std::atoi(argv[1]), particles = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    if (systems <= 0 || particles <= 0 || frames <= 0 || particles > qimParticleSystem::kMaxParticles) {
        std::fprintf(stderr, "SYSTEMS and FRAMES must be positive, PARTICLES 1 to %d\n", qimParticleSystem::kMaxParticles);
        return 2;
    }
    const std::string logPath = std::string(P_tmpdir) + "/bench_particles-" + std::to_string(getpid()) + ".log";
    OST_Impl* core = OstrinBench::StartCore(logPath);
    if (!core) {
        std::remove(logPath.c_str());
        return 1;
    }
    core->Random_Seed(12345);

    const ostTexture texture = core->Texture_Create(kQuadSize, kQuadSize);
    uint32_t* texels = core->Texture_Lock(texture, false);
    for (int i = 0; i < kQuadSize * kQuadSize; ++i) texels[i] = OstrinBench::QuadTexel(i);
    core->Texture_Unlock(texture);

    double particleFps = 0.0, quadFps = 0.0;
    {
        auto picture = std::make_unique<ostAnimation>(texture, 1, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f);
        picture->SetHotSpot(2.0f, 2.0f);
        std::vector<std::unique_ptr<qimParticleSystem>> scene;
        const qimParticleSystemInfo info = Swirl(particles);
        const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(systems * 4.0 / 3.0))));
        const int rows = (systems + columns - 1) / columns;
        for (int i = 0; i < systems; ++i) {
            scene.push_back(std::make_unique<qimParticleSystem>(info, picture.get()));
            scene.back()->FireAt(OstrinBench::kScreenWidth * (i % columns + 0.5f) / columns,
                                 OstrinBench::kScreenHeight * (i / columns + 0.5f) / rows);
        }
        auto particleFrame = [&] {
            for (auto& system : scene) system->Update(kFrameTime);
            if (!core->Gfx_BeginScene()) return;
            core->Gfx_Clear(0xFF000000);
            for (auto& system : scene) system->Render();
            core->Gfx_EndScene();
        };
        QuadScene quads(systems * particles, static_cast<float>(kQuadSize));
        auto quadFrame = [&] {
            quads.Step();
            if (!core->Gfx_BeginScene()) return;
            core->Gfx_Clear(0xFF000000);
            ostMaskedQuad quad;
            quad.tex = texture;
            for (ostVertex& v : quad.v) v.col = 0xFFFFFFFF;
            for (size_t i = 0; i < quads.Count(); ++i) {
                OstrinBench::QuadVertices(quads, i, quad.v);
                core->Gfx_RenderQuad(&quad);
            }
            core->Gfx_EndScene();
        };
        particleFrame();
        int alive = 0;
        for (auto& system : scene) alive += system->GetParticlesAlive();
        // Taken in turn, the best of each, so neither pays for the machine's noise alone.
        for (int round = 0; round < 2; ++round) {
            particleFps = std::max(particleFps, OstrinBench::MeasureFps(particleFrame, 3, frames));
            quadFps = std::max(quadFps, OstrinBench::MeasureFps(quadFrame, 3, frames));
        }
        std::printf("bench_particles systems %d particles %d alive %d frames %d fps %.1f quads_fps %.1f ratio %.3f\n",
                    systems, particles, alive, frames, particleFps, quadFps, particleFps / quadFps);
    }

    core->Texture_Free(texture);
    core->Release();
    CLog::Instance().SetPath("");
    std::remove(logPath.c_str());
    return 0;
}

// bench_entities N SIZE FRAMES: the scene of QuadScene.h as N game objects of SIZE x SIZE pixels,
// moved and turned every frame and drawn through the entity manager's update and render, on the
// real OpenGL device (headless unless a video driver is chosen). Prints frames per second as
// bench_quads does; run both side by side (see bench/README.md) to see what the entity layer
// costs over the bare quads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchCore.h"
#include "PictureFiles.h"
#include "QuadScene.h"
#include "core/OST_Impl.h"
#include "core/res/CResourceManager.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "util/Log.h"

using namespace OstrinEngine;
using OstrinBench::QuadScene;

namespace {

// The quads' texture as an uncompressed 32-bit picture file, which the texture cache loads.
bool WriteTexture(const std::string& path, int size) {
    std::vector<uint32_t> texels;
    for (int i = 0; i < size * size; ++i) texels.push_back(OstrinBench::QuadTexel(i));
    return OstrinEngine::testing::WriteDdsPicture(path, static_cast<uint32_t>(size), static_cast<uint32_t>(size), texels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N SIZE FRAMES\n", argv[0]);
        return 2;
    }
    int count = 0, size = 0, frames = 0;
    if (!OstrinBench::ReadSceneArguments(argv, count, size, frames)) return 2;
    const std::string run = std::string(P_tmpdir) + "/bench_entities-" + std::to_string(getpid());
    std::filesystem::create_directories(run);
    const std::string picture = run + "/quad.dds";
    if (!WriteTexture(picture, size)) {
        std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        return 1;
    }
    OST_Impl* core = OstrinBench::StartCore(run + "/Log.txt");
    if (!core) {
        std::filesystem::remove_all(run);
        return 1;
    }

    int callsPerFrame = 0;
    double fps = 0;
    {
        CEntityManager manager(core);
        QuadScene scene(count, static_cast<float>(size));
        std::vector<CGameObject*> objects;
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            objects.push_back(new CGameObject("quad", CreateAnimationByTextureName(picture), 0.0f, 0.0f, 0.0f, 0.0f,
                                              1.0f, 1.0f));
        manager.Update(0.0f);  // the objects join the manager and its render list

        // The scene's quads, as positions and angles: the centre and the direction of the top edge.
        auto frame = [&] {
            scene.Step();
            float xy[8];
            for (size_t i = 0; i < objects.size(); ++i) {
                scene.Corners(i, xy);
                objects[i]->SetXY((xy[0] + xy[4]) / 2, (xy[1] + xy[5]) / 2);
                objects[i]->SetAngle(std::atan2(xy[3] - xy[1], xy[2] - xy[0]));
            }
            manager.Update(1.0f / 60);
            if (!core->Gfx_BeginScene()) return;
            core->Gfx_Clear(0xFF000000);
            manager.Render();
            core->Gfx_EndScene();
        };

        const int callsBefore = platform::GlDrawCallCount();
        frame();
        callsPerFrame = platform::GlDrawCallCount() - callsBefore;
        // The best of two runs.
        for (int round = 0; round < 2; ++round) fps = std::max(fps, OstrinBench::MeasureFps(frame, 5, frames));
    }
    CResourceManager::Instance().Purge();
    core->Release();
    CLog::Instance().SetPath("");
    std::filesystem::remove_all(run);

    std::printf("bench_entities objects %d size %d frames %d draw_calls %d fps %.1f\n", count, size, frames,
                callsPerFrame, fps);
    return 0;
}

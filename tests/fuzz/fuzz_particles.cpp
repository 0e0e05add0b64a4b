// Particle files with the pictures and path files they name: read, written back and read again
// the same, then a system built from them fired, moved and drawn; the core's small particle
// system reads the same bytes. The input's first part is the particle file; further parts
// ("--8<-- NAME") are the files it names (emitter picture, path picture, spline path file).
#include <memory>

#include "FuzzSupport.h"
#include "core/gfx/Animation.h"
#include "core/gfx/Sprite.h"
#include "scene/particles/BasicParticleSystem.h"
#include "scene/particles/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    fuzz::Environment::Get(true);
    const fuzz::ScopedDrawRecord record;
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
    fuzz::ScopedFiles files(parts);
    files.Add("fuzz.psf", parts[0].bytes);

    qimParticleParameters read;
    if (qimParticleSystem::ReadParticleFile("fuzz.psf", read) == EParticleFileRead::Read) {
        // What reads, written and read again, writes the same bytes.
        const std::string written = qimParticleSystem::WriteSPSF(read);
        files.Add("again.psf", written);
        qimParticleParameters again;
        OSTRIN_FUZZ_CHECK(qimParticleSystem::ReadParticleFile("again.psf", again) == EParticleFileRead::Read);
        OSTRIN_FUZZ_CHECK(qimParticleSystem::WriteSPSF(again) == written);
    }

    const ostAnimation picture(nullptr, 4, 0.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    {
        const auto system = std::make_unique<qimParticleSystem>("fuzz.psf", &picture);
        system->TrackBoundingBox(true);
        system->FireAt(100.0f, 80.0f);
        for (int step = 0; step < 12; ++step) {
            system->Update(0.1f);
            if (step == 4) system->MoveTo(140.0f, 60.0f, true);
            if (step == 8) system->SetScale(0.5f);
        }
        system->RenderWithAlpha(0.5f);
        system->RenderEmitterImage();
        ostRect box;
        system->GetBoundingBox(&box);
        // A copy reads its pictures and path again and starts anew.
        qimParticleSystem copy(*system);
        copy.Fire();
        copy.Update(0.1f);
        system->Stop(true);
    }

    ostSprite sprite(nullptr, 0.0f, 0.0f, 8.0f, 8.0f);
    ostBasicParticleSystem basic("fuzz.psf", &sprite);
    if (basic.IsLoaded()) {
        basic.TrackBoundingBox(true);
        basic.FireAt(50.0f, 50.0f);
        for (int step = 0; step < 16; ++step) basic.Update(0.05f);
        basic.Render();
    }
    return 0;
}

// ostrin-particles GAME_FOLDER: writes the sample game's particle file,
// Data/Effects/Sparkle.psf: golden sparks thrown in every direction that fall and fade.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/particles/ParticleSystem.h"

using namespace OstrinEngine;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrin-particles GAME_FOLDER\n");
        return 2;
    }
    qimParticleSystemInfo info;
    qimParticleSystem::SetDefaults(info);
    info.eLifetime = -1.0f;  // emits until the game destroys it
    info.eContinuous = true;
    info.ePartLimit = 300;
    info.eEmission.points[0].value = 120.0f;
    info.eSpread.points[0].value = 6.2832f;
    info.eSpeedMin.points[0].value = 60.0f;
    info.eSpeedMax.points[0].value = 180.0f;
    info.pLifeMin.points[0].value = 0.6f;
    info.pLifeMax.points[0].value = 1.4f;
    info.pGravityMin.points[0].value = 60.0f;
    info.pGravityMax.points[0].value = 140.0f;
    info.pSize.points[0].value = 0.5f;
    info.pSizeProportion.points[0].value = 1.0f;
    info.pAlpha.points[0].value = 255.0f;
    info.pColor.points[0].color = 0x00FFE080;

    const std::filesystem::path file = std::filesystem::path(argv[1]) / "Data/Effects/Sparkle.psf";
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    const std::string bytes = qimParticleSystem::WriteSPSF(info);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "ostrin-particles: cannot write %s\n", file.string().c_str());
        return 1;
    }
    return 0;
}

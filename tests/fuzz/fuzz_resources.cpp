// Every resource a resource script declares, made as a game makes it: pictures, raw files,
// sounds, music and streams (OpenAL in loopback), targets, sprites, animations, fonts, particle
// systems, meshes and string tables, each used once, all freed and made again, then purged. The
// input's first part is the resource script; further parts ("--8<-- NAME") are the files it
// names (their Ogg pages' checksums made right).
#include <memory>

#include "FuzzOgg.h"
#include "FuzzSupport.h"
#include "core/gfx/Animation.h"
#include "core/gfx/DistortionMesh.h"
#include "core/gfx/Font.h"
#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringTable.h"
#include "media/AudioManager.h"
#include "platform/openal/AlAudioLibrary.h"
#include "scene/particles/BasicParticleSystem.h"
#include "scene/particles/ParticleFactory.h"

namespace {

using namespace OstrinEngine;

// Declarations of each kind made at most: a script of thousands is no different, only slower.
constexpr int kMostOfAKind = 32;

void Use(ostResourceManager& manager, int kind, const std::string& name) {
    switch (kind) {
        case RES_RESOURCE: manager.GetResource(name); break;
        case RES_TEXTURE: manager.GetTexture(name); break;
        case RES_EFFECT: manager.GetEffect(name); break;
        case RES_MUSIC: manager.GetMusic(name); break;
        case RES_STREAM: manager.GetStream(name); break;
        case RES_TARGET: manager.GetTarget(name); break;
        case RES_SPRITE:
            if (ostSprite* sprite = manager.GetSprite(name)) sprite->RenderEx(10.0f, 20.0f, 0.5f, 2.0f, 1.0f);
            break;
        case RES_ANIMATION:
            if (ostAnimation* animation = manager.GetAnimation(name)) {
                animation->Play();
                animation->Update(0.25f);
                animation->Render(5.0f, 5.0f);
            }
            break;
        case RES_FONT:
            if (ostFont* font = manager.GetFont(name)) font->RenderUtf8(0.0f, 0.0f, 0, "Ab\nc?");
            break;
        case RES_PARTICLE:
            if (ostBasicParticleSystem* system = manager.GetParticleSystem(name)) {
                system->FireAt(20.0f, 20.0f);
                for (int step = 0; step < 8; ++step) system->Update(0.05f);
                system->Render();
            }
            break;
        case RES_DISTORT:
            if (ostDistortionMesh* mesh = manager.GetDistortionMesh(name)) mesh->Render(0.0f, 0.0f);
            break;
        case RES_STRTABLE:
            if (ostStringTable* table = manager.GetStringTable(name)) table->GetString("KEY");
            break;
        default: break;
    }
}

void UseAll(ostResourceManager& manager) {
    for (int kind = RES_RESOURCE; kind < RES_KINDS; ++kind) {
        int count = 0;
        for (ResDesc* desc = manager.GetList(kind); desc && count < kMostOfAKind; desc = desc->next, ++count)
            Use(manager, kind, desc->name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OST* core = fuzz::Environment::Get(true).Core();
    // Sounds are made by the audio manager's loader over the real library, as in the game.
    static const std::unique_ptr<CAudioManager> audio = [] {
        platform::Get().audio = std::make_unique<platform::AlAudioLibrary>(platform::AlAudioLibrary::Output::Loopback);
        auto manager = std::make_unique<CAudioManager>();
        if (!manager->Init()) std::abort();
        ostResourceManager::SetParticleFactory(&CParticleFactory::Instance());
        return manager;
    }();
    const fuzz::ScopedDrawRecord record;
    std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
    for (size_t i = 1; i < parts.size(); ++i) fuzz::RepairOggChecksums(parts[i].bytes);
    fuzz::ScopedFiles files(parts);
    ostResourceManager manager;
    if (parts[0].bytes.empty()) return 0;
    manager.LoadScript(parts[0].bytes.c_str(), static_cast<uint32_t>(parts[0].bytes.size()));
    if (core->Gfx_BeginScene()) {
        UseAll(manager);
        core->Gfx_EndScene();
    }
    manager.Precache();
    manager.FreeAll();
    UseAll(manager);
    manager.Purge();
    return 0;
}

/*
 * Wraps one particle system in an entity. Make looks up the animation resource and loads a system
 * into an unregistered entity, and Create also queues it. Load and ReleaseSystem keep a count of
 * entities holding a system. The first Update fires the system and later ones run it with the
 * entity's screen angle and scale folded in. Render moves the system to the screen position and
 * draws it, clipped when a clip rectangle was set.
 */
#include "scene/ParticleSystemEntity.h"

#include <cmath>
#include <utility>

#include "core/OST.h"
#include "scene/EntityManager.h"
#include "scene/particles/ParticleSystem.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Goes up when an entity without a system gets one and down when one is released, so reloading an
// entity leaves the count unchanged.
int g_liveSystems = 0;
CParticleSystemEntity::AnimationSource g_animationSource;

OST* Core() {
    const CEntityManager* manager = CEntityManager::Current();
    return manager ? manager->GetCore() : nullptr;
}

int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

CParticleSystemEntity::CParticleSystemEntity() { CEntityManager::Adopt(this); }

CParticleSystemEntity::CParticleSystemEntity(Unregistered) {}

CParticleSystemEntity::~CParticleSystemEntity() { ReleaseSystem(); }

void CParticleSystemEntity::ReleaseSystem() {
    if (!system_) return;
    --g_liveSystems;
    system_.reset();
}

int CParticleSystemEntity::GetLiveSystemCount() { return g_liveSystems; }

void CParticleSystemEntity::SetAnimationSource(AnimationSource source) { g_animationSource = std::move(source); }

const ostAnimation* CParticleSystemEntity::FindAnimation(const std::string& name, const std::string& requester) {
    const ostAnimation* animation = g_animationSource ? g_animationSource(name) : nullptr;
    if (!animation)
        CLog::Instance().Warning(requester + ": there is no animation resource \"" + name +
                                  "\"; the particle system is not created.");
    return animation;
}

CParticleSystemEntity* CParticleSystemEntity::Make(const std::string& fileName, const std::string& animationName) {
    const ostAnimation* animation = FindAnimation(animationName, "Particle system \"" + fileName + "\"");
    if (!animation) return nullptr;
    auto* entity = new CParticleSystemEntity(Unregistered{});
    entity->Load(fileName, animation);
    return entity;
}

CParticleSystemEntity* CParticleSystemEntity::Create(const std::string& fileName, const std::string& animationName) {
    CParticleSystemEntity* entity = Make(fileName, animationName);
    CEntityManager::Enqueue(entity);
    return entity;
}

void CParticleSystemEntity::Load(const std::string& fileName, const ostAnimation* animation) {
    // Counts only an entity's first system; a later Load replaces it without counting again. With
    // kLiveSystemWarning at 384, the 385th live system and each one after it logs the warning.
    if (!system_) {
        ++g_liveSystems;
        if (g_liveSystems > kLiveSystemWarning)
            CLog::Instance().Warning("Too many particle systems created: " + std::to_string(g_liveSystems));
    }
    system_.reset();
    system_ = std::make_unique<qimParticleSystem>(fileName, animation);
}

void CParticleSystemEntity::SetGeneration(bool on) {
    // Marked started even without a system, so after a later Load the first Update does not fire a
    // system that SetGeneration stopped.
    started_ = true;
    if (!system_) return;
    if (on)
        system_->Fire();
    else
        system_->Stop(false);
}

void CParticleSystemEntity::SetClipRectangle(float x, float y, float width, float height) {
    clip_ = std::make_unique<ClipRectangle>(ClipRectangle{x, y, width, height});
}

void CParticleSystemEntity::Update(float dt) {
    if (!system_) return;
    // The first update only fires; the system runs from the next update on.
    if (!started_) {
        started_ = true;
        system_->Fire();
        return;
    }
    if (!IsVisible()) return;
    // The parent's angle and scale apply to this update only: the graphs' own current values
    // are put back afterwards.
    qimParticleSystemInfo& info = system_->info;
    // Saved so the parent's values count once: a direction of 90 with a screen angle of 30 runs
    // this update at 120 and is then put back to 90, so the additions never pile up across
    // updates.
    const float direction = info.eDirection.value, size = info.pSize.value;
    if (affectedByParentAngle_) info.eDirection.value += GetScrAngle();
    if (affectedByParentScale_) info.pSize.value *= GetScrScale();
    system_->Update(dt);
    if (affectedByParentAngle_) info.eDirection.value = direction;
    if (affectedByParentScale_) info.pSize.value = size;
}

void CParticleSystemEntity::Render() {
    if (!system_) return;
    // The core is looked up only with a clip rectangle; with none, or with no core, drawing is
    // unclipped.
    OST* core = clip_ ? Core() : nullptr;
    if (core)
        core->Gfx_SetClipping(RoundHalfAway(clip_->x), RoundHalfAway(clip_->y), RoundHalfAway(clip_->width),
                              RoundHalfAway(clip_->height), true);
    system_->MoveTo(GetScrX(), GetScrY(), false);
    // With parent opacity on, a hidden entity draws nothing; with it off, the system draws even
    // when the entity is hidden.
    if (system_->GetParticlesAlive() > 0) {
        if (!affectedByParentOpacity_)
            system_->Render();
        else if (IsVisible())
            system_->RenderWithAlpha(GetScrOpacity());
    }
    if (core) core->Gfx_SetClipping(0, 0, 0, 0, false);
}

}  // namespace OstrinEngine

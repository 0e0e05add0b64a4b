#pragma once
// The thing a player sees and clicks in a level: a rendered entity drawn from an animation it
// owns, hit-tested pixel by pixel, optionally carrying particle-system entities as effects.
//
// The particle-system entities are the entity manager's, like every entity; the object keeps
// handles to them, so one that a script destroyed (or the manager deleted) is never reached
// through a dangling pointer: its entry is dropped the next time the list is used.
#include <memory>
#include <string>
#include <vector>

#include "scene/EntityHandle.h"
#include "scene/RenderedEntity.h"

namespace OstrinEngine {

class CAnimation;
class CGameObject;
class CParticleSystemEntity;
class ostSprite;

// What holds a game object by name, as the object sees it: a screen, which lives in a layer
// above. The object tells it when it leaves.
class IGameObjectOwner {
public:
    virtual void UnregisterGameObject(CGameObject* object) = 0;

protected:
    ~IGameObjectOwner() = default;
};

class CGameObject : public CRenderedEntity {
public:
    // Takes `animation` over. Queued in the entity manager at once; drawn from the end of its
    // first update.
    CGameObject(const std::string& name, CAnimation* animation, float x, float y, float z, float angle,
                float scaleX, float scaleY);
    // The same with a copy of `animation`, which stays its caller's (a script's, for one).
    CGameObject(const std::string& name, const CAnimation& animation, float x, float y, float z, float angle,
                float scaleX, float scaleY);
    // Leaves its owner screen.
    ~CGameObject() override;
    // Leaves its owner screen at once, so the screen never hands out an object on its way out.
    void OnDestroy() override;

    void Update(float dt) override;
    void Render() override;
    bool TestPoint(float x, float y) override;

    CAnimation* GetAnimation() const { return animation_.get(); }
    // Shows a copy of `animation`; null or the object's own animation changes nothing.
    void SetAnimation(CAnimation* animation);

    // A particle-system entity from the particle file, drawn with the animation resource of
    // that name, fired and attached to the object (at its origin, or at a new random point of
    // its frame every frame with `spread`). Null, with a log line, when the animation resource
    // does not exist or the file is damaged.
    CParticleSystemEntity* AddParticleSystem(const std::string& fileName, const std::string& animationName,
                                             bool spread);
    bool HasParticleSystem();
    // Null, with a warning, for an index outside the list.
    CParticleSystemEntity* GetParticleSystem(int index);
    // Stops the system with its particles killed and destroys its entity.
    void DeleteParticleSystem(int index);
    void ResetParticleSystem();

    // The screen that registered the object, or null; set and cleared by that screen.
    IGameObjectOwner* GetOwner() const { return owner_; }
    void SetOwner(IGameObjectOwner* owner) { owner_ = owner; }

    // The names of the children that are game objects, in children order.
    std::vector<std::string> GetChildren() const;

private:
    struct ParticleEntry {
        CEntityHandle<CParticleSystemEntity> entity;
        bool spread;
    };

    void Init(float x, float y, float z, float angle, float scaleX, float scaleY);
    // Forgets entries whose entity a script destroyed or the manager deleted.
    void DropLostParticleSystems();
    static void Kill(ParticleEntry& entry);

    std::unique_ptr<CAnimation> animation_;
    bool animationMoving_ = false;  // animation_->IsMoving(), kept by the animation
    std::vector<ParticleEntry> particleSystems_;
    IGameObjectOwner* owner_ = nullptr;
};

// Whether the logical-screen point lies on a non-transparent texel of `sprite` drawn at the
// entity's screen position, angle and scale (hot spot on the position). A screen scale of 0, a
// point outside the frame or a texture that cannot be read answers false.
bool IsEntityPixelHit(const CEntity& entity, const ostSprite& sprite, float x, float y);

// Whether two game objects overlap by pixels whose alpha bytes are both above `threshold`
// (0..255), as drawn on screen. Null objects, objects squashed to a screen scale of 0 and
// textures that cannot be read answer false.
bool IsIntersect(const CGameObject* a, const CGameObject* b, int threshold);

}  // namespace OstrinEngine

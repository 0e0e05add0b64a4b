#pragma once
// One particle system in the entity tree: the system follows the entity's screen position, is
// fired on the entity's first update, runs while the entity is visible and draws in the entity's
// place in the render order, optionally taking over its parent's angle, scale and opacity.
//
// The program counts the entities that hold a system and warns when there are too many.
#include <functional>
#include <memory>
#include <string>

#include "scene/Entity.h"

namespace OstrinEngine {

class ostAnimation;
class qimParticleSystem;

class CParticleSystemEntity : public CEntity {
public:
    // Above this many entities holding a system, each new one logs a warning.
    static constexpr int kLiveSystemWarning = 384;

    // What a script's constructor makes: no system, adopted by the entity manager (which owns
    // and deletes it) but never updated by it.
    CParticleSystemEntity();
    ~CParticleSystemEntity() override;

    // A loaded entity, not yet handed to the manager: the caller queues it. Null, with a log
    // line, when the animation resource does not exist; a file that gives no parameters (missing,
    // foreign, damaged) gives a system that emits nothing.
    static CParticleSystemEntity* Make(const std::string& fileName, const std::string& animationName);
    // Make, queued in the entity manager.
    static CParticleSystemEntity* Create(const std::string& fileName, const std::string& animationName);

    void Update(float dt) override;
    void Render() override;
    // Replaces the system with one read from the file, drawn with a copy of `animation`.
    virtual void Load(const std::string& fileName, const ostAnimation* animation);

    // On: fires the system; off: stops its emission, live particles go on. Either way the first
    // update fires nothing more.
    void SetGeneration(bool on);
    void AffectedByParentAngle(bool on) { affectedByParentAngle_ = on; }
    void AffectedByParentScale(bool on) { affectedByParentScale_ = on; }
    void AffectedByParentOpacity(bool on) { affectedByParentOpacity_ = on; }
    // Null when the entity holds none.
    qimParticleSystem* GetParticleSystem() const { return system_.get(); }
    // Drawing is clipped to this logical-screen rectangle from now on.
    void SetClipRectangle(float x, float y, float width, float height);

    // The entities holding a system now.
    static int GetLiveSystemCount();

    // The animation resources of the application's resource scripts, by name; installed by the
    // application. Without a source nothing is found.
    using AnimationSource = std::function<const ostAnimation*(const std::string&)>;
    static void SetAnimationSource(AnimationSource source);
    // The resource, or null with a log line naming what asked for it.
    static const ostAnimation* FindAnimation(const std::string& name, const std::string& requester);

private:
    struct Unregistered {};
    explicit CParticleSystemEntity(Unregistered);
    void ReleaseSystem();

    std::unique_ptr<qimParticleSystem> system_;
    bool started_ = false;
    bool affectedByParentAngle_ = false;
    bool affectedByParentScale_ = false;
    bool affectedByParentOpacity_ = false;
    struct ClipRectangle {
        float x, y, width, height;
    };
    std::unique_ptr<ClipRectangle> clip_;
};

}  // namespace OstrinEngine

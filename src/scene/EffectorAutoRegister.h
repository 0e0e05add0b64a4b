#pragma once
// The key-frame effector that scripts make ("CreateAnimationEffector"): queued in the entity
// manager, which owns and updates it, at a speed of its own.
#include <string>

#include "scene/EffectorAnimationEx.h"

namespace OstrinEngine {

class CAutoRegisterAnimationEffector : public CAnimationEffectorEx {
public:
    CAutoRegisterAnimationEffector();
    ~CAutoRegisterAnimationEffector() override = default;

    void Update(float dt) override;

    using CEntity::AttachTo;
    // The entity of that full dotted name; a name that matches nothing keeps the parent and
    // logs a warning.
    void AttachTo(const std::string& fullName);
    void SetSpeed(float speed) { speed_ = speed; }
    float GetSpeed() const { return speed_; }

private:
    float speed_ = 1.0f;
};

}  // namespace OstrinEngine

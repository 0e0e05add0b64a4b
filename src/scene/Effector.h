#pragma once
// An entity that changes its parent (its target) over time. It takes part in the update walk
// like any entity and is never drawn.
#include "scene/Entity.h"

namespace OstrinEngine {

class CEffector : public CEntity {
public:
    // Active and invisible, so never in the render list.
    CEffector();
    ~CEffector() override = default;

    bool IsEffector() const override { return true; }
};

}  // namespace OstrinEngine

#pragma once
// A script read during the current load: recorded so that a second Include of it is refused.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RScript : public ResDesc {
public:
    explicit RScript(const std::string& scriptName) : ResDesc(RES_SCRIPT) { name = scriptName; }

    bool Get(ostResourceManager*) override { return false; }
    void Free() override {}
    bool IsCreated() const override { return false; }
    ResDesc* Clone() const override { return new RScript(*this); }
};

}  // namespace OstrinEngine

#pragma once
// A bitmap font read from its description file, with the declaration's drawing settings.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RFont : public ResDesc {
public:
    RFont() : ResDesc(RES_FONT) {}
    ~RFont() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RFont(*this); }

    std::string fileName;
    bool mipmap = false;
    int blend = 2;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;
    float scale = 1.0f;
    float proportion = 1.0f;
    float tracking = 0.0f;
    float spacing = 1.0f;
    float rotation = 0.0f;

private:
    RFont(const RFont&) = default;
};

}  // namespace OstrinEngine

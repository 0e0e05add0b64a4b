#pragma once
// A distortion mesh laid over a rectangle of a texture (a Texture resource or a picture file).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RDistort : public ResDesc {
public:
    RDistort() : ResDesc(RES_DISTORT) {}
    ~RDistort() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RDistort(*this); }

    std::string textureName;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    int columns = 2, rows = 2;
    int blend = 2;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;

private:
    RDistort(const RDistort&) = default;
};

}  // namespace OstrinEngine

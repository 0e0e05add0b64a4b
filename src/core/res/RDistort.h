#pragma once
// A distortion mesh laid over a rectangle of a texture (a Texture resource or a picture file).
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostDistortionMesh;

class RDistort : public ResDesc {
public:
    RDistort() : ResDesc(RES_DISTORT) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { mesh_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(mesh_); }
    ResDesc* Clone() const override { return new RDistort(*this); }
    ostDistortionMesh* Mesh() const { return mesh_.Get(); }

    std::string textureName;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    int columns = 2, rows = 2;
    int blend = 2;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;

private:
    RDistort(const RDistort&) = default;

    struct Release {
        void operator()(ostDistortionMesh* object) const;
    };
    ResOwned<ostDistortionMesh*, Release> mesh_;
};

}  // namespace OstrinEngine

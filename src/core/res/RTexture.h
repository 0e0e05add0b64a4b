/*
 * The core texture is held by texture_ until Free or destruction; Get loads it only while none is
 * held.
 */
#pragma once
// A texture loaded from a picture file.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RTexture : public ResDesc {
public:
    RTexture() : ResDesc(RES_TEXTURE) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { texture_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(texture_); }
    ResDesc* Clone() const override { return new RTexture(*this); }
    ostTexture Texture() const { return texture_.Get(); }

    // Passed to the core as it stands.
    std::string fileName;
    bool mipmap = false;

private:
    // Private: only Clone makes copies.
    RTexture(const RTexture&) = default;

    ResOwned<ostTexture, ResFreeTexture> texture_;
};

}  // namespace OstrinEngine

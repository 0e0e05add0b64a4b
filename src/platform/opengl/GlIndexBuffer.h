/*
 * Declares the index buffer: Lock hands out the byte array, which no shown method resizes after
 * construction, and Unlock sends all of it to OpenGL.
 */
#pragma once
// An index buffer: filled in system memory, uploaded whole at unlock.
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/opengl/GlResource.h"

namespace OstrinEngine::platform {

class GlIndexBuffer final : public IGfxIndexBuffer, public GlResource {
public:
    GlIndexBuffer(GlDevice* device, int indexCount, bool index32);

    int IndexCount() const override { return count_; }
    bool Is32Bit() const override { return index32_; }
    void* Lock() override { return bytes_.data(); }
    void Unlock() override;
    void Release() override { delete this; }

    unsigned Name() const { return name_; }

private:
    // Private, so Release is the only way to destroy one.
    ~GlIndexBuffer() override;
    void DeleteGlObjects() override;

    int count_;
    bool index32_;
    // count_ indices of 2 or 4 bytes each, sized once in the constructor.
    std::vector<unsigned char> bytes_;
    unsigned name_ = 0;
};

}  // namespace OstrinEngine::platform

#pragma once
// The dynamic vertex buffer: written in system memory while locked; a draw uploads the
// vertices it reads into fresh storage, so the device never waits for earlier draws.
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/opengl/GlResource.h"

namespace OstrinEngine::platform {

class GlVertexBuffer final : public IGfxVertexBuffer, public GlResource {
public:
    GlVertexBuffer(GlDevice* device, int vertexCount);

    int VertexCount() const override { return static_cast<int>(vertices_.size()); }
    Vertex* Lock() override { return vertices_.data(); }
    void Unlock() override { uploadedEnd_ = 0; }
    void Release() override { delete this; }

    unsigned Name() const { return name_; }
    // Makes vertices [0, end) current in the buffer object (bound as the array buffer).
    void Upload(int end);

private:
    ~GlVertexBuffer() override;
    void DeleteGlObjects() override;

    std::vector<Vertex> vertices_;
    unsigned name_ = 0;
    int uploadedEnd_ = 0;  // vertices [0, uploadedEnd_) are current since the last unlock
};

}  // namespace OstrinEngine::platform

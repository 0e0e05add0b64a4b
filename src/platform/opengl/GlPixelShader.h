#pragma once
// A pixel shader: its program, linked with the device's vertex program.
#include "platform/GfxDevice.h"
#include "platform/opengl/GlProgramCache.h"
#include "platform/opengl/GlResource.h"

namespace OstrinEngine::platform {

class GlPixelShader final : public IGfxPixelShader, public GlResource {
public:
    GlPixelShader(GlDevice* device, const GlProgram& program) : GlResource(device, false), program_(program) {}
    void Release() override { delete this; }
    GlProgram& Program() { return program_; }

private:
    ~GlPixelShader() override;
    void DeleteGlObjects() override { GlProgramCache::DeleteProgram(program_); }

    GlProgram program_;
};

}  // namespace OstrinEngine::platform

/*
 * Destroys a pixel shader: unless detached, it tells the device, then deletes its program.
 */
#include "platform/opengl/GlPixelShader.h"

#include "platform/opengl/GlDevice.h"

namespace OstrinEngine::platform {

GlPixelShader::~GlPixelShader() {
    if (!device_) return;
    device_->PixelShaderDying(this);
    DeleteGlObjects();
}

}  // namespace OstrinEngine::platform

/*
 * Registers each resource with its device at construction and unregisters it at destruction unless
 * Detach cut the link first.
 */
#include "platform/opengl/GlResource.h"

#include "platform/opengl/GlDevice.h"

namespace OstrinEngine::platform {

GlResource::GlResource(GlDevice* device, bool defaultPool) : device_(device), defaultPool_(defaultPool) {
    device_->Track(this);
}

GlResource::~GlResource() {
    if (device_) device_->Untrack(this);
}

// With device_ null afterwards, the derived destructors skip both the device call and a second
// deletion.
void GlResource::Detach() {
    DeleteGlObjects();
    device_ = nullptr;
}

}  // namespace OstrinEngine::platform

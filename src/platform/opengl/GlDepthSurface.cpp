/*
 * Makes and deletes the renderbuffer behind a depth surface: Create allocates storage from the
 * size and format given to the constructor, and the destructor tells the device the surface is
 * going before deleting its name.
 */
#include "platform/opengl/GlDepthSurface.h"

#include "platform/opengl/GlDevice.h"
#include "platform/opengl/GlHeaders.h"

namespace OstrinEngine::platform {

GlDepthSurface::GlDepthSurface(GlDevice* device, int width, int height, PixelFormat format)
    : GlResource(device, true), width_(width), height_(height), format_(format) {}

GlDepthSurface::~GlDepthSurface() {
    if (!device_) return;
    device_->DepthSurfaceDying(this);
    DeleteGlObjects();
}

bool GlDepthSurface::Create() {
    if (width_ <= 0 || height_ <= 0) return false;
    // Drains errors left by earlier calls, so the final glGetError reports only this allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenRenderbuffers(1, &name_);
    glBindRenderbuffer(GL_RENDERBUFFER, name_);
    glRenderbufferStorage(GL_RENDERBUFFER, HasStencil() ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

void GlDepthSurface::DeleteGlObjects() {
    if (name_) glDeleteRenderbuffers(1, &name_);
    name_ = 0;
}

}  // namespace OstrinEngine::platform

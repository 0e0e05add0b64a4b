/*
 * Keeps an index buffer's indices in system memory and copies the whole array into its GL buffer
 * on every unlock; once detached, the destructor and Unlock make no GL or device calls.
 */
#include "platform/opengl/GlIndexBuffer.h"

#include "platform/opengl/GlDevice.h"
#include "platform/opengl/GlHeaders.h"

namespace OstrinEngine::platform {

// A negative count gives an empty buffer; each index takes 4 bytes when 32-bit, else 2, so 300
// 16-bit indices take 600 bytes.
GlIndexBuffer::GlIndexBuffer(GlDevice* device, int indexCount, bool index32)
    : GlResource(device, true), count_(indexCount > 0 ? indexCount : 0), index32_(index32),
      bytes_(static_cast<size_t>(count_) * (index32 ? 4 : 2)) {
    glGenBuffers(1, &name_);
}

GlIndexBuffer::~GlIndexBuffer() {
    if (!device_) return;
    device_->IndexBufferDying(this);
    DeleteGlObjects();
}

void GlIndexBuffer::Unlock() {
    if (!device_ || !name_) return;
    // The element binding belongs to the vertex array object, which the device keeps.
    device_->BindIndexBufferForUpload(name_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(), GL_STATIC_DRAW);
}

void GlIndexBuffer::DeleteGlObjects() {
    if (name_) glDeleteBuffers(1, &name_);
    name_ = 0;
}

}  // namespace OstrinEngine::platform

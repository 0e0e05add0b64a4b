/*
 * Keeps the vertices in system memory and copies a prefix of them to the GL buffer only when a
 * draw needs more than was sent since the last unlock.
 */
#include "platform/opengl/GlVertexBuffer.h"

#include "platform/opengl/GlDevice.h"
#include "platform/opengl/GlHeaders.h"

namespace OstrinEngine::platform {

GlVertexBuffer::GlVertexBuffer(GlDevice* device, int vertexCount)
    : GlResource(device, true), vertices_(static_cast<size_t>(vertexCount > 0 ? vertexCount : 0)) {
    glGenBuffers(1, &name_);
}

GlVertexBuffer::~GlVertexBuffer() {
    if (!device_) return;
    device_->VertexBufferDying(this);
    DeleteGlObjects();
}

void GlVertexBuffer::Upload(int end) {
    // Uploads only grow: after 100 vertices went up, a draw of 60 sends nothing and a draw of 150
    // sends all 150 from the start.
    if (end <= uploadedEnd_ || !name_) return;
    if (end > VertexCount()) end = VertexCount();
    // New storage each time (orphaning): draws still queued keep reading the old one.
    glBindBuffer(GL_ARRAY_BUFFER, name_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex)) * end, vertices_.data(), GL_STREAM_DRAW);
    uploadedEnd_ = end;
}

void GlVertexBuffer::DeleteGlObjects() {
    if (name_) glDeleteBuffers(1, &name_);
    name_ = 0;
}

}  // namespace OstrinEngine::platform

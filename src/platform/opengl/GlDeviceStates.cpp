// The OpenGL device's states: what the engine sets, and how the states reach OpenGL at a draw.
#include "platform/opengl/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/opengl/GlDepthSurface.h"
#include "platform/opengl/GlHeaders.h"
#include "platform/opengl/GlIndexBuffer.h"
#include "platform/opengl/GlPixelShader.h"
#include "platform/opengl/GlTexture.h"
#include "platform/opengl/GlVertexBuffer.h"

namespace OstrinEngine::platform {
namespace {

// Values outside BlendFactor fall through the switch to GL_ONE.
GLenum BlendFactorOf(uint32_t value) {
    switch (static_cast<BlendFactor>(value)) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// Values outside CompareFunc compare as GL_ALWAYS.
GLenum CompareOf(uint32_t value) {
    switch (static_cast<CompareFunc>(value)) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    case CompareFunc::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// The saturating operations map to GL_INCR and GL_DECR, which clamp, and the plain ones to the
// wrapping forms; unknown values keep the stencil as it is.
GLenum StencilOpOf(uint32_t value) {
    switch (static_cast<StencilOp>(value)) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Increment: return GL_INCR_WRAP;
    case StencilOp::Decrement: return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

// Anything other than Mirror, Clamp or Border, unknown values included, repeats.
GLenum AddressOf(uint32_t value) {
    switch (static_cast<TextureAddress>(value)) {
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// These turn a state enum into its slot in the state arrays.
size_t Index(RenderState state) { return static_cast<size_t>(state); }
size_t Index(TextureStageState state) { return static_cast<size_t>(state); }
size_t Index(SamplerState state) { return static_cast<size_t>(state); }

}  // namespace

void GlDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t& current = render_[Index(state)];
    // Setting a state to its current value dirties nothing, so repeated sets cost no OpenGL work.
    if (current == value) return;
    current = value;
    switch (state) {
    // The alpha test is part of the fixed program and its reference and function are uniforms, so
    // both the program and the alpha uniforms' version move.
    case RenderState::AlphaTestEnable:
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
        programDirty_ = true;
        ++alphaVersion_;
        break;
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::StencilEnable:
    case RenderState::StencilPass:
        // Whether the alpha test can be left out follows from these too.
        programDirty_ = true;
        renderDirty_ = true;
        break;
    // Every other render state, cull mode and stencil function among them, only needs
    // ApplyRenderStates to resend the states.
    default: renderDirty_ = true; break;
    }
}

void GlDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value) {
    if (stage < 0 || stage >= kTextureStages) return;
    uint32_t& current = stages_[stage][Index(state)];
    if (current == value) return;
    current = value;
    // The transform flags only choose the texture matrix uniform; every other stage state is an
    // input of the fixed program's combiner.
    if (state == TextureStageState::TextureTransformFlags)
        ++textureMatrixVersion_;
    else
        programDirty_ = true;
}

void GlDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value) {
    if (sampler < 0 || sampler >= kTextureStages) return;
    uint32_t& current = samplers_[sampler][Index(state)];
    if (current == value) return;
    current = value;
    // Each sampler has its own dirty flag, so ApplySamplers updates only the sampler objects that
    // changed.
    samplerDirty_[sampler] = true;
}

void GlDevice::SetTexture(int stage, IGfxTexture* texture) {
    if (stage < 0 || stage >= kTextureStages) return;
    auto* glTexture = static_cast<GlTexture*>(texture);
    // Changing only which texture is set leaves the program alone; ApplyTextures binds the new
    // name at the next draw.
    if (textures_[stage] == glTexture) return;
    // Whether a stage has a texture at all changes the program; which one does not.
    if ((textures_[stage] == nullptr) != (glTexture == nullptr)) programDirty_ = true;
    textures_[stage] = glTexture;
}

void GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    Matrix& current = transforms_[static_cast<size_t>(type)];
    if (current == matrix) return;
    current = matrix;
    // Texture1 feeds only the texture matrix uniform; any other type recomputes combined_ from
    // View and Projection alone and bumps the transform version, so each program gets the new
    // matrix at its next draw.
    if (type == TransformType::Texture1) {
        ++textureMatrixVersion_;
    } else {
        combined_ = MatrixMultiply(transforms_[static_cast<size_t>(TransformType::View)],
                                   transforms_[static_cast<size_t>(TransformType::Projection)]);
        ++transformVersion_;
    }
}

void GlDevice::SetViewport(const Viewport& viewport) {
    // A change marks the viewport for glViewport and bumps the pixel offset version, since that
    // uniform is derived from the viewport's size.
    if (viewport.x == viewport_.x && viewport.y == viewport_.y && viewport.width == viewport_.width &&
        viewport.height == viewport_.height && viewport.minZ == viewport_.minZ && viewport.maxZ == viewport_.maxZ)
        return;
    viewport_ = viewport;
    viewportDirty_ = true;
    ++pixelOffsetVersion_;
}

bool GlDevice::SetRenderTarget(IGfxTexture* target, IGfxSurface* depth) {
    // Nothing changes while the device is lost, needs a reset or has no context, and a texture not
    // made as a render target is refused.
    if (!Ready()) return false;
    auto* texture = static_cast<GlTexture*>(target);
    if (texture && !texture->IsRenderTarget()) return false;
    auto* surface = static_cast<GlDepthSurface*>(depth);
    MakeCurrent();
    if (texture) {
        // The target's framebuffer is built with the depth surface attached (name 0 for none,
        // stencil only when the surface has it); on failure the old target is kept and
        // targetDirty_ makes the next draw bind it again.
        if (!texture->Framebuffer(surface ? surface->Name() : 0, surface && surface->HasStencil())) {
            targetDirty_ = true;
            return false;
        }
    }
    target_ = texture;
    depth_ = texture ? surface : nullptr;
    targetDirty_ = true;
    // The viewport is reset to the whole new target, for example 0, 0, 256, 128 with z 0 to 1 for
    // a 256x128 texture, or to the back buffer's size when the target is null.
    SetViewport(texture ? Viewport{0, 0, texture->Width(), texture->Height(), 0.0f, 1.0f}
                        : Viewport{0, 0, backWidth_, backHeight_, 0.0f, 1.0f});
    return true;
}

void GlDevice::SetPixelShader(IGfxPixelShader* shader) {
    auto* glShader = static_cast<GlPixelShader*>(shader);
    if (shader_ == glShader) return;
    shader_ = glShader;
    programDirty_ = true;
}

// No dirty flag is needed here: ApplyStreams compares the buffer names with what is bound at each
// draw.
void GlDevice::SetStreamSource(IGfxVertexBuffer* buffer) { stream_ = static_cast<GlVertexBuffer*>(buffer); }

void GlDevice::SetIndices(IGfxIndexBuffer* buffer) { indices_ = static_cast<GlIndexBuffer*>(buffer); }

// --- Giving the states to OpenGL -----------------------------------------------------------

void GlDevice::ApplyTarget() {
    if (targetDirty_) {
        // Framebuffer 0 is the window's; a set target replaces it with the texture's framebuffer,
        // built with the current depth surface.
        unsigned framebuffer = drawsToWindow_ ? 0 : backFramebuffer_;
        if (target_) framebuffer = target_->Framebuffer(depth_ ? depth_->Name() : 0, depth_ && depth_->HasStencil());
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebuffer_ = framebuffer;
        targetDirty_ = false;
        // Only the window's framebuffer counts rows up; when that changes, the viewport's y and
        // both y-dependent uniforms must be sent again.
        const bool rowsUp = framebuffer == 0;
        if (rowsUp != rowsUp_) {
            rowsUp_ = rowsUp;
            // Turning y over turns the faces' winding over too.
            glFrontFace(rowsUp ? GL_CW : GL_CCW);
            viewportDirty_ = true;
            ++transformVersion_;
            ++pixelOffsetVersion_;
        }
    }
    if (viewportDirty_) {
        // Nothing is drawn outside the viewport, clears included.
        const int y = rowsUp_ ? backHeight_ - viewport_.y - viewport_.height : viewport_.y;
        glViewport(viewport_.x, y, viewport_.width, viewport_.height);
        glScissor(viewport_.x, y, viewport_.width, viewport_.height);
        glDepthRange(viewport_.minZ, viewport_.maxZ);
        viewportDirty_ = false;
    }
}

void GlDevice::ApplyRenderStates() {
    // Every render state is resent together whenever any one changed since the last draw.
    if (!renderDirty_) return;
    renderDirty_ = false;
    auto value = [this](RenderState state) { return render_[Index(state)]; };
    if (value(RenderState::ZEnable))
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(value(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // Clockwise culls OpenGL's front faces and CounterClockwise its back ones, with which winding
    // is front set by glFrontFace in ApplyTarget; any other mode turns culling off.
    switch (static_cast<CullMode>(value(RenderState::CullMode))) {
    case CullMode::Clockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case CullMode::CounterClockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }
    if (value(RenderState::AlphaBlendEnable))
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(BlendFactorOf(value(RenderState::SrcBlend)), BlendFactorOf(value(RenderState::DestBlend)));
    if (value(RenderState::StencilEnable))
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    // The reference is cut to eight bits and compared under a full mask; only the pass operation
    // comes from the engine, while stencil and depth failures keep the value, and all eight bits
    // stay writable.
    glStencilFunc(CompareOf(value(RenderState::StencilFunc)), static_cast<GLint>(value(RenderState::StencilRef) & 0xFF),
                  0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, StencilOpOf(value(RenderState::StencilPass)));
    glStencilMask(0xFF);
}

bool GlDevice::AlphaTestChangesNothing() const {
    auto value = [this](RenderState state) { return render_[Index(state)]; };
    // The test that only turns away alpha 0 (the core's own) ...
    const auto func = static_cast<CompareFunc>(value(RenderState::AlphaFunc));
    const uint32_t ref = value(RenderState::AlphaRef) & 0xFF;
    const bool rejectsOnlyZero = (func == CompareFunc::GreaterEqual && ref == 1) ||
                                 ((func == CompareFunc::Greater || func == CompareFunc::NotEqual) && ref == 0);
    // ... under a blend that leaves the destination as it is for alpha 0: source x alpha plus
    // destination x (1 - alpha) or x 1. An alpha that the test turns away is below half a step
    // of eight bits, so what it adds rounds away in any target format. Nothing else may be
    // written: no depth, no stencil.
    const auto source = static_cast<BlendFactor>(value(RenderState::SrcBlend));
    const auto destination = static_cast<BlendFactor>(value(RenderState::DestBlend));
    const bool blendKeepsDestination = value(RenderState::AlphaBlendEnable) && source == BlendFactor::SrcAlpha &&
                                       (destination == BlendFactor::InvSrcAlpha || destination == BlendFactor::One);
    const bool writesDepth = value(RenderState::ZEnable) && value(RenderState::ZWriteEnable);
    const bool writesStencil = value(RenderState::StencilEnable) &&
                               static_cast<StencilOp>(value(RenderState::StencilPass)) != StencilOp::Keep;
    // For example AlphaFunc Greater with AlphaRef 0, SrcAlpha over InvSrcAlpha blending and no
    // depth or stencil writes gives true, so the fixed program is built without the test.
    return rejectsOnlyZero && blendKeepsDestination && !writesDepth && !writesStencil;
}

bool GlDevice::ApplyProgram() {
    if (programDirty_) {
        programDirty_ = false;
        if (shader_) {
            // A set pixel shader brings its own program, and no combiner is built.
            program_ = &shader_->Program();
        } else {
            // Without a shader, the fixed program is picked by each stage's operations and
            // arguments, whether the stage has a texture, and the alpha test, and is taken from
            // programs_.
            GlCombiner combiner{};
            for (int stage = 0; stage < kTextureStages; ++stage) {
                const auto& s = stages_[stage];
                combiner.colorOp[stage] = s[Index(TextureStageState::ColorOp)];
                combiner.colorArg1[stage] = s[Index(TextureStageState::ColorArg1)];
                combiner.colorArg2[stage] = s[Index(TextureStageState::ColorArg2)];
                combiner.alphaOp[stage] = s[Index(TextureStageState::AlphaOp)];
                combiner.alphaArg1[stage] = s[Index(TextureStageState::AlphaArg1)];
                combiner.alphaArg2[stage] = s[Index(TextureStageState::AlphaArg2)];
                combiner.textured[stage] = textures_[stage] != nullptr;
            }
            // An alpha test that cannot change the result is left out of the program, even while
            // enabled.
            combiner.alphaTest = render_[Index(RenderState::AlphaTestEnable)] != 0 && !AlphaTestChangesNothing();
            combiner.alphaFunc = render_[Index(RenderState::AlphaFunc)];
            program_ = programs_.Fixed(combiner);
            glProgram_ = 0;  // linking binds the new program
        }
    }
    // With no program, or one whose link gave name 0, the draw is skipped.
    if (!program_ || !program_->program) return false;
    if (glProgram_ != program_->program) {
        glUseProgram(program_->program);
        glProgram_ = program_->program;
    }
    GlProgram& p = *program_;
    // Each program remembers the versions of the uniforms it last received, so after a switch only
    // what changed since that program was last used is sent: a program that saw transformVersion 3
    // while the device is at 5 gets the matrix again.
    if (p.transformVersion != transformVersion_) {
        Matrix transform = combined_;
        // Outside the window the engine's rows count down, so negating the second entry of each
        // row flips the y the matrix produces.
        if (!rowsUp_)
            for (auto& row : transform.m) row[1] = -row[1];
        glUniformMatrix4fv(p.transform, 1, GL_FALSE, &transform.m[0][0]);
        p.transformVersion = transformVersion_;
    }
    if (p.textureMatrixVersion != textureMatrixVersion_) {
        // The texture matrix applies only when stage 1's transform flags are Count2; any other
        // value sends the identity.
        const bool transformed = stages_[1][Index(TextureStageState::TextureTransformFlags)] ==
                                 static_cast<uint32_t>(TextureTransform::Count2);
        const Matrix matrix = transformed ? transforms_[static_cast<size_t>(TransformType::Texture1)] : Matrix::Identity();
        glUniformMatrix4fv(p.textureMatrix, 1, GL_FALSE, &matrix.m[0][0]);
        p.textureMatrixVersion = textureMatrixVersion_;
    }
    if (p.pixelOffsetVersion != pixelOffsetVersion_) {
        // The offset is one pixel of the viewport on each axis, 1/800 for an 800-wide viewport and
        // zero for an empty one, with y negated on the window where rows count up.
        const float x = viewport_.width > 0 ? 1.0f / viewport_.width : 0.0f;
        const float y = viewport_.height > 0 ? 1.0f / viewport_.height : 0.0f;
        glUniform2f(p.pixelOffset, x, rowsUp_ ? -y : y);
        p.pixelOffsetVersion = pixelOffsetVersion_;
    }
    if (p.alphaVersion != alphaVersion_) {
        // The reference goes out as 0 to 255; programs without an alpha function uniform have a
        // location below 0 and skip it, and a disabled test sends Always so every fragment passes.
        glUniform1f(p.alphaRef, static_cast<float>(render_[Index(RenderState::AlphaRef)] & 0xFF));
        if (p.alphaFunc >= 0)
            glUniform1i(p.alphaFunc, render_[Index(RenderState::AlphaTestEnable)]
                                         ? static_cast<GLint>(render_[Index(RenderState::AlphaFunc)])
                                         : static_cast<GLint>(CompareFunc::Always));
        p.alphaVersion = alphaVersion_;
    }
    return true;
}

void GlDevice::ApplyTextures() {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        // Only stages whose bound name differs from the set texture are rebound, each after
        // selecting its unit; a null texture binds 0.
        const unsigned name = textures_[stage] ? textures_[stage]->Name() : 0;
        if (glTextures_[stage] == name) continue;
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, name);
        glTextures_[stage] = name;
    }
}

void GlDevice::ApplySamplers() {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        if (!samplerDirty_[stage]) continue;
        samplerDirty_[stage] = false;
        const auto& s = samplers_[stage];
        const unsigned sampler = samplerObjects_[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(s[Index(SamplerState::AddressU)])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(s[Index(SamplerState::AddressV)])));
        const uint32_t border = s[Index(SamplerState::BorderColor)];
        // The border color's 0xAARRGGBB becomes RGBA floats: 0x80FF0000 gives 1, 0, 0 and 128/255.
        const float borderColor[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                                      (border & 0xFF) / 255.0f, ((border >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
        // MinFilter decides linear against nearest; a MipFilter of Point or Linear adds nearest or
        // linear mip selection, and any other mip filter uses no mipmaps.
        const bool linear = static_cast<TextureFilter>(s[Index(SamplerState::MinFilter)]) == TextureFilter::Linear;
        const auto mip = static_cast<TextureFilter>(s[Index(SamplerState::MipFilter)]);
        GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
        if (mip == TextureFilter::Point) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mip == TextureFilter::Linear) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        // Only a Linear MagFilter magnifies linearly; every other value is nearest.
        const bool magLinear = static_cast<TextureFilter>(s[Index(SamplerState::MagFilter)]) == TextureFilter::Linear;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    }
}

void GlDevice::ApplyStreams() {
    // The one vertex array holds the attribute layout and the element buffer binding used by every
    // draw.
    glBindVertexArray(vertexArray_);
    // Attribute pointers capture the bound array buffer, so they are set again only when the
    // stream's buffer name differs from the one last set up.
    if (stream_ && glArrayBuffer_ != stream_->Name()) {
        glBindBuffer(GL_ARRAY_BUFFER, stream_->Name());
        const GLsizei stride = sizeof(Vertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
        // A size of GL_BGRA reads the color's four bytes in B, G, R, A order and normalizes them
        // to 0 to 1, so a packed ARGB color reaches the shader as RGBA.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx)));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, tx2)));
        glArrayBuffer_ = stream_->Name();
    }
    // Binding the element buffer while the vertex array is bound stores it in that vertex array.
    if (indices_ && glElementBuffer_ != indices_->Name()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->Name());
        glElementBuffer_ = indices_->Name();
    }
}

bool GlDevice::PrepareDraw() {
    // A lost device, one that needs a reset, or no stream set draws nothing.
    if (!Ready() || !stream_) return false;
    MakeCurrent();
    // ApplyTarget runs before ApplyProgram because a change of row direction bumps the transform
    // and pixel offset versions that ApplyProgram then uploads.
    ApplyTarget();
    ApplyRenderStates();
    if (!ApplyProgram()) return false;
    ApplyTextures();
    ApplySamplers();
    ApplyStreams();
    return true;
}

void GlDevice::DrawPrimitive(PrimitiveType type, int startVertex, int primitiveCount) {
    if (primitiveCount <= 0 || startVertex < 0 || !stream_) return;
    // Only line lists take two vertices per primitive; every other type is drawn as a triangle
    // list of three.
    const int perPrimitive = type == PrimitiveType::LineList ? 2 : 3;
    // end is one past the last vertex read: 4 triangles from vertex 6 give 18, which must fit in
    // the buffer before Upload(18).
    const int end = startVertex + primitiveCount * perPrimitive;
    if (end > stream_->VertexCount() || !PrepareDraw()) return;
    stream_->Upload(end);
    glDrawArrays(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES, startVertex, primitiveCount * perPrimitive);
    // Draw calls are counted only when a draw reaches OpenGL.
    ++drawCalls_;
}

void GlDevice::DrawIndexedPrimitive(PrimitiveType type, int baseVertex, int minIndex, int vertexCount, int startIndex,
                                    int primitiveCount) {
    if (primitiveCount <= 0 || !stream_ || !indices_ || startIndex < 0) return;
    const int perPrimitive = type == PrimitiveType::LineList ? 2 : 3;
    const int indexCount = primitiveCount * perPrimitive;
    // Every index the draw reads must lie inside the index buffer.
    if (startIndex + indexCount > indices_->IndexCount()) return;
    // The vertices uploaded run to baseVertex + minIndex + vertexCount, cut to the buffer's size:
    // baseVertex 10, minIndex 0 and 4 vertices upload the first 14.
    const int end = std::min(baseVertex + minIndex + vertexCount, stream_->VertexCount());
    if (end <= 0 || !PrepareDraw()) return;
    stream_->Upload(end);
    // The offset into the element buffer is in bytes, so startIndex 6 of 16-bit indices starts 12
    // bytes in; OpenGL adds baseVertex to each index it reads.
    const size_t indexSize = indices_->Is32Bit() ? 4 : 2;
    glDrawElementsBaseVertex(type == PrimitiveType::LineList ? GL_LINES : GL_TRIANGLES, indexCount,
                             indices_->Is32Bit() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<void*>(startIndex * indexSize), baseVertex);
    ++drawCalls_;
}

}  // namespace OstrinEngine::platform

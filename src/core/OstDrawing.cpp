// Batched drawing: lines, triangles and quads go into the locked vertex buffer and are drawn
// when a state change or a full buffer demands it, and at the end of the scene.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

// Primitives are copied into the device's vertex buffer as they are.
static_assert(sizeof(ostVertex) == sizeof(Vertex) && offsetof(ostVertex, col) == offsetof(Vertex, color) &&
                  offsetof(ostVertex, tx) == offsetof(Vertex, tx) && offsetof(ostVertex, tx2) == offsetof(Vertex, tx2),
              "ostVertex is the device's vertex layout");

namespace {
// Each cap fits its batch into 4000 vertices: 2000 lines of 2, 1333 triples of 3 (3999) and 1000
// quads of 4.
constexpr int kMaxLines = 2000, kMaxTriples = 1333, kMaxQuads = 1000;

// The first bit that is set, in the table's order, picks the source factor; a custom code with
// none of these bits blends with SrcAlpha.
BlendFactor CustomSourceFactor(int blend) {
    static const std::pair<int, BlendFactor> kBits[] = {
        {BLEND_SRC_ZERO, BlendFactor::Zero},           {BLEND_SRC_ONE, BlendFactor::One},
        {BLEND_SRC_SRCCOLOR, BlendFactor::SrcColor},   {BLEND_SRC_INVSRCCOLOR, BlendFactor::InvSrcColor},
        {BLEND_SRC_INVSRCALPHA, BlendFactor::InvSrcAlpha}, {BLEND_SRC_DESTALPHA, BlendFactor::DestAlpha},
        {BLEND_SRC_INVDESTALPHA, BlendFactor::InvDestAlpha}, {BLEND_SRC_DESTCOLOR, BlendFactor::DestColor},
        {BLEND_SRC_INVDESTCOLOR, BlendFactor::InvDestColor},
    };
    for (const auto& [bit, factor] : kBits)
        if (blend & bit) return factor;
    return BlendFactor::SrcAlpha;
}

// As for the source, the first set bit in table order wins, and with none of them set the
// destination factor is InvSrcAlpha.
BlendFactor CustomDestinationFactor(int blend) {
    static const std::pair<int, BlendFactor> kBits[] = {
        {BLEND_DST_ZERO, BlendFactor::Zero},           {BLEND_DST_ONE, BlendFactor::One},
        {BLEND_DST_SRCCOLOR, BlendFactor::SrcColor},   {BLEND_DST_INVSRCCOLOR, BlendFactor::InvSrcColor},
        {BLEND_DST_SRCALPHA, BlendFactor::SrcAlpha},   {BLEND_DST_DESTALPHA, BlendFactor::DestAlpha},
        {BLEND_DST_INVDESTALPHA, BlendFactor::InvDestAlpha}, {BLEND_DST_DESTCOLOR, BlendFactor::DestColor},
        {BLEND_DST_INVDESTCOLOR, BlendFactor::InvDestColor},
    };
    for (const auto& [bit, factor] : kBits)
        if (blend & bit) return factor;
    return BlendFactor::InvSrcAlpha;
}

// a / b / c, or 1 where that has no value: a mask whose coordinates span nothing is not scaled.
float MaskScale(float a, float b, float c) {
    // Example: 128 image texels spanned over 64 mask texels with a scale of 2 gives 128 / 64 / 2 =
    // 1.
    if (b == 0.0f || c == 0.0f) return 1.0f;
    return a / b / c;
}
}  // namespace

// Non-custom codes always take SrcAlpha as source, with InvSrcAlpha as destination for alpha
// blending or One for additive, and read the z-write and color-add bits. Custom codes leave
// z-write off and the color op on Modulate.
void OST_Impl::ApplyBlendMode(int blend) {
    // The whole state follows from the code alone, whatever the previous code was.
    IGfxDevice& gfx = Gfx();
    BlendFactor source = BlendFactor::SrcAlpha, destination;
    bool zWrite = false;
    TextureOp colorOp = TextureOp::Modulate;
    if (blend & BLEND_CUSTOM) {
        source = CustomSourceFactor(blend);
        destination = CustomDestinationFactor(blend);
    } else {
        destination = (blend & BLEND_ALPHABLEND) ? BlendFactor::InvSrcAlpha : BlendFactor::One;
        zWrite = (blend & BLEND_ZWRITE) != 0;
        colorOp = (blend & BLEND_COLORADD) ? TextureOp::Add : TextureOp::Modulate;
    }
    gfx.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(source));
    gfx.SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(destination));
    gfx.SetRenderState(RenderState::ZWriteEnable, zWrite ? 1 : 0);
    gfx.SetTextureStageState(0, TextureStageState::ColorOp, static_cast<uint32_t>(colorOp));
    // Stage 1 is set again on every call so that a mask texture there always multiplies both the
    // color and the alpha of stage 0's result.
    gfx.SetTextureStageState(1, TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Modulate));
    gfx.SetTextureStageState(1, TextureStageState::ColorArg1, static_cast<uint32_t>(TextureArg::Texture));
    gfx.SetTextureStageState(1, TextureStageState::ColorArg2, static_cast<uint32_t>(TextureArg::Current));
    gfx.SetTextureStageState(1, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    gfx.SetTextureStageState(1, TextureStageState::AlphaArg1, static_cast<uint32_t>(TextureArg::Texture));
    gfx.SetTextureStageState(1, TextureStageState::AlphaArg2, static_cast<uint32_t>(TextureArg::Current));
    // The blend recorded here is what the render calls compare against to decide whether a new
    // batch is needed.
    currentBlend_ = blend;
}

// A stage is touched only when its handle changes. DeviceTexture gives null for a null or stale
// handle, so such a handle leaves the stage unbound.
void OST_Impl::BindTextures(ostTexture texture, ostTexture texture2) {
    if (currentTexture_ != texture) {
        Gfx().SetTexture(0, DeviceTexture(texture));
        currentTexture_ = texture;
    }
    if (currentTexture2_ != texture2) {
        Gfx().SetTexture(1, DeviceTexture(texture2));
        currentTexture2_ = texture2;
    }
}

// The pending batch may still sample this texture, so it is drawn before either stage lets go of
// it. A texture bound to neither stage needs no flush.
void OST_Impl::ForgetTexture(ostTexture texture) {
    if (!texture || (currentTexture_ != texture && currentTexture2_ != texture)) return;
    FlushBatch(false);
    if (currentTexture_ == texture) {
        Gfx().SetTexture(0, nullptr);
        currentTexture_ = nullptr;
    }
    if (currentTexture2_ == texture) {
        Gfx().SetTexture(1, nullptr);
        currentTexture2_ = nullptr;
    }
}

// With scale 2 and offset 0.5, u = 0.25 maps to 2 × 0.25 − 0.5 = 0.
void OST_Impl::SetMaskMatrix(float scaleX, float scaleY, float offsetX, float offsetY) {
    // Two-component coordinates (u, v) go through the matrix as (u, v, 1): the third row translates.
    Matrix matrix = Matrix::Identity();
    matrix.m[0][0] = scaleX;
    matrix.m[1][1] = scaleY;
    matrix.m[2][0] = -offsetX;
    matrix.m[2][1] = -offsetY;
    Gfx().SetTransform(TransformType::Texture1, matrix);
}

// Draws whatever has been written since the last lock. For quads, 3 primitives draw 12 indexed
// vertices as 6 triangles.
void OST_Impl::FlushBatch(bool endOfScene) {
    if (!lockedVertices_) return;
    IGfxDevice& gfx = Gfx();
    vertexBuffer_->Unlock();
    if (primCount_) {
        switch (primType_) {
        case OSTPRIM_LINES: gfx.DrawPrimitive(PrimitiveType::LineList, 0, primCount_); break;
        case OSTPRIM_TRIPLES: gfx.DrawPrimitive(PrimitiveType::TriangleList, 0, primCount_); break;
        case OSTPRIM_QUADS:
            gfx.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, primCount_ * 4, 0, primCount_ * 2);
            break;
        default: break;
        }
        primCount_ = 0;
    }
    // Leaving lockedVertices_ null at the end of the scene makes every render call return at once
    // until the buffer is locked again.
    lockedVertices_ = endOfScene ? nullptr : reinterpret_cast<ostVertex*>(vertexBuffer_->Lock());
}

// Lines are always untextured and use BLEND_DEFAULT, so any bound texture or other blend ends the
// current batch first.
void OST_Impl::Gfx_RenderLine(float x1, float y1, float x2, float y2, uint32_t color, float z) {
    if (!lockedVertices_) return;
    if (primType_ != OSTPRIM_LINES || primCount_ >= kMaxLines || currentTexture_ || currentTexture2_ ||
        currentBlend_ != BLEND_DEFAULT) {
        FlushBatch(false);
        primType_ = OSTPRIM_LINES;
        if (currentBlend_ != BLEND_DEFAULT) ApplyBlendMode(BLEND_DEFAULT);
        BindTextures(nullptr, nullptr);
    }
    // Line n occupies vertices 2n and 2n+1.
    ostVertex* v = lockedVertices_ + primCount_ * 2;
    v[0] = ostVertex{x1, y1, z, color, 0.0f, 0.0f, 0.0f, 0.0f};
    v[1] = ostVertex{x2, y2, z, color, 0.0f, 0.0f, 0.0f, 0.0f};
    ++primCount_;
}

void OST_Impl::Gfx_RenderTriple(const ostTriple* triple) {
    // TexturesUsable logs a stale texture handle, and the triple is then dropped.
    if (!lockedVertices_ || !triple || !TexturesUsable(triple->tex, nullptr, "Gfx_RenderTriple")) return;
    // A triple batch keeps stage 1 empty; a bound mask, a different texture or blend, or a full
    // batch starts a new one.
    if (primType_ != OSTPRIM_TRIPLES || primCount_ >= kMaxTriples || currentTexture_ != triple->tex ||
        currentTexture2_ || currentBlend_ != triple->blend) {
        FlushBatch(false);
        primType_ = OSTPRIM_TRIPLES;
        if (currentBlend_ != triple->blend) ApplyBlendMode(triple->blend);
        BindTextures(triple->tex, nullptr);
    }
    // Triple n occupies vertices 3n to 3n+2.
    std::memcpy(lockedVertices_ + primCount_ * 3, triple->v, sizeof(ostVertex) * 3);
    ++primCount_;
}

void OST_Impl::Gfx_RenderQuad(const ostMaskedQuad* quad) {
    if (!lockedVertices_ || !quad || !TexturesUsable(quad->tex, quad->maskTex, "Gfx_RenderQuad")) return;
    // For quads the stencil mode and the mask sampler's clamp are also part of what a batch must
    // share.
    if (primType_ != OSTPRIM_QUADS || primCount_ >= kMaxQuads || currentTexture_ != quad->tex ||
        currentTexture2_ != quad->maskTex || currentBlend_ != quad->blend || stencilMode_ != quad->stencilMode ||
        textureClamp_ != quad->maskSampler) {
        FlushBatch(false);
        primType_ = OSTPRIM_QUADS;
        if (currentBlend_ != quad->blend) ApplyBlendMode(quad->blend);
        if (stencilMode_ != quad->stencilMode) ApplyStencilMode(quad->stencilMode);
        if (textureClamp_ != quad->maskSampler) {
            textureClamp_ = quad->maskSampler;
            ApplyTextureClamp();
        }
        BindTextures(quad->tex, quad->maskTex);
    }
    // The mask scale is the number of image texels the quad spans divided by the number of mask
    // texels it spans, divided by the quad's own scale. Horizontally, a 256-wide image over tx
    // 0..0.5 spans 128 texels; a 128-wide mask over tx2 0..1 also spans 128; with maskScaleX 1 the
    // scale is 1. Without an image, its size is taken as 0.
    if (quad->maskTex) {
        const ostVertex* v = quad->v;
        const TextureRecord* image = textures_.Find(quad->tex);
        // TexturesUsable has already accepted the mask, so its record is present.
        const TextureRecord& mask = *textures_.Find(quad->maskTex);
        const float imageWidth = image ? static_cast<float>(TextureWidth(*image, false)) : 0.0f;
        const float imageHeight = image ? static_cast<float>(TextureHeight(*image, false)) : 0.0f;
        const float sx = MaskScale(imageWidth * (v[1].tx - v[0].tx),
                                   static_cast<float>(TextureWidth(mask, false)) * (v[1].tx2 - v[0].tx2), quad->maskScaleX);
        const float sy = MaskScale(imageHeight * (v[2].ty - v[1].ty),
                                   static_cast<float>(TextureHeight(mask, false)) * (v[2].ty2 - v[1].ty2), quad->maskScaleY);
        SetMaskMatrix(sx, sy, quad->maskOffsetX, quad->maskOffsetY);
    }
    std::memcpy(lockedVertices_ + primCount_ * 4, quad->v, sizeof(ostVertex) * 4);
    ++primCount_;
}

// A list with fewer than 3 indices draws nothing. The list joins the same triple batch that
// Gfx_RenderTriple uses.
void OST_Impl::Gfx_RenderTriangleList(const ostTriangleList* list) {
    if (!lockedVertices_ || !list || list->indices.size() < 3) return;
    if (!TexturesUsable(list->tex, list->maskTex, "Gfx_RenderTriangleList")) return;
    if (primType_ != OSTPRIM_TRIPLES || primCount_ >= kMaxTriples || currentTexture_ != list->tex ||
        currentTexture2_ != list->maskTex || currentBlend_ != list->blend || stencilMode_ != list->stencilMode ||
        textureClamp_ != list->maskSampler) {
        FlushBatch(false);
        primType_ = OSTPRIM_TRIPLES;
        if (currentBlend_ != list->blend) ApplyBlendMode(list->blend);
        if (stencilMode_ != list->stencilMode) ApplyStencilMode(list->stencilMode);
        if (textureClamp_ != list->maskSampler) {
            textureClamp_ = list->maskSampler;
            ApplyTextureClamp();
        }
        BindTextures(list->tex, list->maskTex);
    }
    // Unlike quads, the list's scale and offset go into the matrix as given.
    if (list->maskTex) SetMaskMatrix(list->maskScaleX, list->maskScaleY, list->maskOffsetX, list->maskOffsetY);
    // Whole triangles only, and only those whose three indices name existing vertices.
    const size_t vertexCount = list->vertices.size();
    // Trailing indices that do not make up a whole triangle are dropped: 7 indices give 2
    // triangles.
    for (size_t i = 0; i + 2 < list->indices.size(); i += 3) {
        const uint16_t a = list->indices[i], b = list->indices[i + 1], c = list->indices[i + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        // A list longer than a batch is drawn in pieces, and every piece keeps the same state.
        if (primCount_ >= kMaxTriples) FlushBatch(false);
        ostVertex* out = lockedVertices_ + primCount_ * 3;
        out[0] = list->vertices[a];
        out[1] = list->vertices[b];
        out[2] = list->vertices[c];
        ++primCount_;
    }
}

// This always flushes, even when the state already matches, so the caller writes from the start of
// the buffer.
ostVertex* OST_Impl::Gfx_StartBatch(int primitiveType, ostTexture texture, ostTexture texture2, int blend,
                                    int* maxPrimitives) {
    if (!lockedVertices_) return nullptr;
    if (primitiveType != OSTPRIM_LINES && primitiveType != OSTPRIM_TRIPLES && primitiveType != OSTPRIM_QUADS)
        return nullptr;
    if (!TexturesUsable(texture, texture2, "Gfx_StartBatch")) return nullptr;
    FlushBatch(false);
    primType_ = primitiveType;
    if (currentBlend_ != blend) ApplyBlendMode(blend);
    BindTextures(texture, texture2);
    // The primitive type code is used as the number of vertices per primitive; with 4000 vertices
    // and a code of 4, the answer is 1000.
    if (maxPrimitives) *maxPrimitives = vertexBuffer_->VertexCount() / primitiveType;
    return lockedVertices_;
}

// The count the caller wrote is only recorded here; the next flush draws it. For example, 1200
// against a maximum of 1000 gives 1000, and a negative count gives 0.
void OST_Impl::Gfx_FinishBatch(int primitiveCount) {
    if (!lockedVertices_) return;
    // Never more than the buffer holds.
    const int maximum = vertexBuffer_ ? vertexBuffer_->VertexCount() / primType_ : 0;
    primCount_ = std::clamp(primitiveCount, 0, maximum);
}

}  // namespace OstrinEngine

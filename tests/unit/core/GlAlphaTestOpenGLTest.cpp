// The alpha test on the real OpenGL device: the device leaves it out of its program where it
// cannot change a pixel, and keeps it wherever a turned-away fragment would still have written
// depth or stencil.
#include <gtest/gtest.h>

#include <vector>

#include "CoreTestFixture.h"
#include "GlTestFixture.h"

namespace OstrinEngine::testing {
namespace {

class GlAlphaTestOpenGLTest : public GlFixture {
protected:
    // The back buffer with depth and stencil.
    void RestartWithDepthBuffer() {
        core->System_Shutdown();
        core->System_SetStateBool(OST_ZBUFFER, true);
        ASSERT_TRUE(core->System_Initiate());
    }
    // 2 x 1: the left texel invisible (alpha 0), the right one opaque green.
    ostTexture HalfInvisible() { return MakeTexture(2, 1, {0x00FFFFFF, kGreen}); }
};

TEST_F(GlAlphaTestOpenGLTest, EveryAlphaBlendsAsWithTheTestAndWithoutIt) {
    // Texels of all 256 alphas under vertex alphas down to 1 (products far below one step of
    // eight bits), drawn once where the test must stay (depth written) and once where it is
    // left out: the two pictures are the same to the bit.
    RestartWithDepthBuffer();
    std::vector<uint32_t> texels(256);
    for (uint32_t a = 0; a < 256; ++a) texels[a] = (a << 24) | ((a * 0x9E3779B1u) & 0xFFFFFF);
    const ostTexture texture = MakeTexture(16, 16, texels);
    const uint32_t vertexAlphas[] = {0xFF, 0x80, 0x07, 0x01};
    std::vector<uint32_t> pictures[2];
    for (int withDepth = 0; withDepth < 2; ++withDepth) {
        BeginCleared(0xFF336699);
        for (int i = 0; i < 4; ++i) {
            const float x = 20.0f * i;
            // Opaque stripes under the quads, so that both a plain and a coloured background blend.
            const ostMaskedQuad stripe = MakeQuad(x, 0, x + 16, 8, nullptr, 0xFFC08040);
            core->Gfx_RenderQuad(&stripe);
            ostMaskedQuad quad = MakeQuad(x, 0, x + 16, 16, texture, (vertexAlphas[i] << 24) | 0xFFFFFF);
            for (ostVertex& v : quad.v) v.z = 0.25f;
            quad.blend = withDepth ? BLEND_ALPHABLEND | BLEND_ZWRITE : BLEND_ALPHABLEND;
            core->Gfx_RenderQuad(&quad);
        }
        EndAndReadBack();
        pictures[withDepth] = pixels;
    }
    int differences = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) differences += pictures[0][i] != pictures[1][i];
    EXPECT_EQ(differences, 0);
    // The invisible texel left the background as it was; an opaque one covered it.
    EXPECT_EQ(pictures[0][0], 0xFFC08040u);
    EXPECT_EQ(pictures[0][static_cast<size_t>(15) * width + 15], texels[255]);
}

TEST_F(GlAlphaTestOpenGLTest, InvisibleTexelsWriteNeitherDepthNorStencil) {
    RestartWithDepthBuffer();
    const ostTexture texture = HalfInvisible();

    // Depth: the half-invisible quad in front, depth written; a red quad behind it shows only
    // where nothing was drawn in front.
    BeginCleared();
    ostMaskedQuad front = MakeQuad(0, 0, 20, 10, texture);
    front.blend = BLEND_ALPHABLEND | BLEND_ZWRITE;
    for (ostVertex& v : front.v) v.z = 0.2f;
    core->Gfx_RenderQuad(&front);
    ostMaskedQuad behind = MakeQuad(0, 0, 20, 10, nullptr, kRed);
    for (ostVertex& v : behind.v) v.z = 0.8f;
    core->Gfx_RenderQuad(&behind);
    EndAndReadBack();
    EXPECT_EQ(Pixel(5, 5), kRed);
    EXPECT_EQ(Pixel(15, 5), kGreen);

    // Stencil (cleared to 1): the half-invisible quad writes 0, then red goes only where the
    // stencil is still 1.
    core->System_SetStateBool(OST_STENCIL, true);
    BeginCleared();
    ostMaskedQuad writer = MakeQuad(0, 20, 20, 30, texture);
    writer.stencilMode = 2;
    core->Gfx_RenderQuad(&writer);
    ostMaskedQuad reader = MakeQuad(0, 20, 20, 30, nullptr, kRed);
    reader.stencilMode = 0;
    core->Gfx_RenderQuad(&reader);
    EndAndReadBack();
    EXPECT_EQ(Pixel(5, 25), kRed);
    EXPECT_EQ(Pixel(15, 25), kGreen);
}

}  // namespace
}  // namespace OstrinEngine::testing

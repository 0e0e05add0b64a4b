// A particle system drawn for real (OpenGL headless): coloured pixels where its emitter is,
// none anywhere else.
#include <gtest/gtest.h>

#include "GlTestFixture.h"
#include "core/gfx/Animation.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine::testing {
namespace {

class ParticleSystemOpenGLTest : public GlFixture {};

// Resetting to a default sysPar first means that no point or setting from an earlier value
// lingers. Only the first point then carries the value.
void SetValue(sysPar& graph, float value) {
    graph = sysPar{};
    graph.points[0].value = value;
}

TEST_F(ParticleSystemOpenGLTest, ParticlesShowWhereTheEmitterIsAndNowhereElse) {
    const ostTexture white = MakeTexture(4, 4, std::vector<uint32_t>(16, kWhite));
    ostAnimation picture(white, 1, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f);
    // With the hot spot at the centre of the 4 x 4 picture, each particle is drawn 2 pixels either
    // side of its position.
    picture.SetHotSpot(2.0f, 2.0f);
    qimParticleSystemInfo info;
    qimParticleSystem::SetDefaults(info);
    // A lifetime of -1 keeps the system emitting without end.
    info.eLifetime = -1.0f;
    info.ePartLimit = 100;
    info.eEmitterType = EMITTER_RECT;
    info.gBlendmode = BLEND_DEFAULT;
    // At 50 a second with 10-second lives, ten updates of 0.1 s produce 50 particles and none of
    // them die, as the assert below expects.
    SetValue(info.eEmission, 50.0f);
    SetValue(info.pLifeMin, 10.0f);
    SetValue(info.pLifeMax, 10.0f);
    SetValue(info.eEmitterW, 6.0f);  // a 6 x 6 pixel square around the emitter
    SetValue(info.eEmitterH, 6.0f);
    SetValue(info.pSize, 1.0f);
    SetValue(info.pSizeProportion, 1.0f);
    SetValue(info.pAlpha, 255.0f);
    // The colour supplies red only. Full alpha comes from pAlpha, so the drawn pixels are expected
    // to be kRed.
    info.pColor.points[0].color = 0x00FF0000;
    qimParticleSystem system(info, &picture);
    system.FireAt(100.0f, 120.0f);
    for (int i = 0; i < 10; ++i) system.Update(0.1f);
    ASSERT_EQ(system.GetParticlesAlive(), 50);

    BeginCleared();
    system.Render();
    EndAndReadBack();
    EXPECT_EQ(Pixel(100, 120), kRed);
    int lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The window is the 6 x 6 emitter square, 3 either side of (100, 120), widened by the
            // picture's half size of 2. That gives x 95 to 104 and y 115 to 124.
            const bool nearEmitter = x >= 95 && x < 105 && y >= 115 && y < 125;
            if (Pixel(x, y) == kBlack) continue;
            EXPECT_TRUE(nearEmitter) << "lit at " << x << ", " << y;
            EXPECT_EQ(Pixel(x, y), kRed) << "at " << x << ", " << y;
            ++lit;
        }
    // At least 36 pixels must be lit, the area of the 6 x 6 emitter square.
    EXPECT_GE(lit, 36);

    // Moved with its particles: the same shape elsewhere.
    system.MoveTo(200.0f, 60.0f, true);
    BeginCleared();
    system.Render();
    EndAndReadBack();
    EXPECT_EQ(Pixel(100, 120), kBlack);
    EXPECT_EQ(Pixel(200, 60), kRed);

    // One particle drawn half faded.
    info.ePartLimit = 1;
    SetValue(info.eEmitterW, 0.0f);
    SetValue(info.eEmitterH, 0.0f);
    qimParticleSystem single(info, &picture);
    single.FireAt(40.0f, 40.0f);
    single.Update(0.1f);
    BeginCleared();
    // Red is expected near 255 x 0.5 = 127.5, so 128 with a tolerance of 2. Green and blue must
    // stay 0.
    single.RenderWithAlpha(0.5f);
    EndAndReadBack();
    const uint32_t faded = Pixel(40, 40);
    EXPECT_NEAR(static_cast<int>((faded >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(faded & 0xFFFF, 0u);
    // The other system is not drawn in this frame, so its old spot stays cleared.
    EXPECT_EQ(Pixel(200, 60), kBlack);
    // The texture is freed only after the last render that draws it through picture.
    core->Texture_Free(white);
}

}  // namespace
}  // namespace OstrinEngine::testing

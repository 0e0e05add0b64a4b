// The core on the real platform services, drawing for real with OpenGL (offscreen: EGL on
// Mesa without a display) and reading the back buffer's pixels.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CoreTestFixture.h"
#include "UtilTestSupport.h"
#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "platform/RenderThreadDevice.h"
#include "platform/opengl/GlDevice.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Colours are packed 32-bit values with alpha in the top byte. Read-back pixels are compared
// against them directly.
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
// Sixteen distinct values for a 4 x 4 texture, row by row, so any swapped, flipped or shifted
// texel shows as a mismatch.
const uint32_t kTexels[16] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF800000, 0xFF008000,
                              0xFF000080, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF404040,
                              0xFF123456, 0xFF654321, 0xFFABCDEF, 0xFFFEDCBA};

using testing::MakeQuad;

// Runs the core on the real platform services: offscreen OpenGL, a real log file in a temporary
// folder, and a headless home set up for each test.
class CoreOpenGLTest : public ::testing::Test {
protected:
    // Order matters. The headless home comes first, then a platform reset so the services are made
    // anew. The log is sent to an empty file before the core is created.
    void SetUp() override {
        headless = std::make_unique<testing::ScopedHeadlessHome>();
        platform::Reset();  // the real services, made on first use
        testing::WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt");
        core = static_cast<OST_Impl*>(ostCreate());
    }
    // Undoes SetUp in reverse: the core is released while the platform services still exist, then
    // the log path is cleared and the services reset.
    void TearDown() override {
        core->Release();
        CLog::Instance().SetPath("");
        platform::Reset();
        headless.reset();
    }

    // A small logical screen, so the windowed layouts fit the offscreen desktop (1024 x 768).
    bool Start(bool windowed, bool widescreen, int width = 320, int height = 240) {
        // Start writes every size and mode into the state, then initiates. It returns false if
        // initiation fails or if the core ends up in another windowed or widescreen mode than
        // asked.
        core->System_SetStateInt(OST_SCREENWIDTH, width);
        core->System_SetStateInt(OST_SCREENHEIGHT, height);
        core->System_SetStateInt(OST_WIDEWIDTH, 400);
        core->System_SetStateInt(OST_WIDEHEIGHT, 240);
        core->System_SetStateInt(OST_DISPLAYWIDTH, 1024);
        core->System_SetStateInt(OST_DISPLAYHEIGHT, 768);
        core->System_SetStateBool(OST_WINDOWED, windowed);
        core->System_SetStateBool(OST_WIDESCREEN, widescreen);
        core->System_SetStateBool(OST_TEXTUREFILTER, false);  // exact texels
        if (!core->System_Initiate()) return false;
        return core->System_GetStateBool(OST_WINDOWED) == windowed &&
               core->System_GetStateBool(OST_WIDESCREEN) == widescreen;
    }
    // Fills pixels, width and height from the back buffer of the scene just presented.
    void ReadBack() { ASSERT_TRUE(platform::ReadGlBackBuffer(pixels, width, height)); }
    uint32_t Pixel(int x, int y) const {
        // Returns a value equal to none of the test colours, so a probe outside the buffer fails
        // its check instead of reading past the vector.
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEF;
        // Rows are counted from the top, as the tests read them.
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // The back-buffer pixel that shows logical point (u, v).
    uint32_t At(float u, float v) const {
        // Worked example for full-screen widescreen (scale 3.2, margin 102): u = 10.5 gives
        // floor(33.6 + 102) = 135.
        const float s = core->Scale();
        return Pixel(static_cast<int>(std::floor(s * u + core->MarginX())),
                     static_cast<int>(std::floor(s * v + core->MarginY())));
    }
    // A red render target of 16 x 16 with a green corner of w x h at its top left (a new one
    // unless given); null when it cannot be made or drawn into.
    ostTarget CornerTarget(float w, float h, ostTarget target = nullptr) {
        // The target is cleared red on every call, so it can be redrawn frame after frame with the
        // same result.
        if (!target) target = core->Target_Create(16, 16, false);
        if (!target || !core->Gfx_BeginScene(target)) return nullptr;
        core->Gfx_Clear(kRed);
        // MakeQuad takes corners (x0, y0, x1, y1), then an optional texture and colour; here a
        // plain green corner of w x h.
        const ostMaskedQuad corner = MakeQuad(0, 0, w, h, nullptr, kGreen);
        core->Gfx_RenderQuad(&corner);
        core->Gfx_EndScene();
        return target;
    }
    ostTexture CheckerTexture() {
        // Loads kTexels row by row through a lock, so texel (i, j) is kTexels[j * 4 + i].
        const ostTexture texture = core->Texture_Create(4, 4);
        uint32_t* texels = core->Texture_Lock(texture, false);
        std::copy(std::begin(kTexels), std::end(kTexels), texels);
        core->Texture_Unlock(texture);
        return texture;
    }

    testing::TempFolder temp;
    std::unique_ptr<testing::ScopedHeadlessHome> headless;
    OST_Impl* core = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

// Draws a 4 x 4 textured quad and a clipped solid quad in three layouts, then checks the
// back-buffer pixels through At. In full-screen widescreen the scale is 768 / 240 = 3.2 and the
// margin is (1024 - 256 * 3.2) / 2 = 102.4, taken as 102.
TEST_F(CoreOpenGLTest, TexturedAndClippedQuadsLandOnTheirPixelsInEachLayout) {
    struct Layout {
        const char* what;
        bool windowed, widescreen;
        int screenWidth;
        int backBufferWidth, backBufferHeight;
    };
    const Layout layouts[] = {
        {"windowed", true, false, 320, 320, 240},
        {"windowed widescreen", true, true, 320, 400, 240},
        {"full-screen widescreen", false, true, 256, 1024, 768},  // scale 3.2, margin 102
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(Start(l.windowed, l.widescreen, l.screenWidth));
        const ostTexture texture = CheckerTexture();
        ASSERT_TRUE(core->Gfx_BeginScene());
        core->Gfx_Clear(kBlack);
        // One texel per logical pixel, so each texel's centre at (10.5 + i, 20.5 + j) must show
        // that exact texel.
        const ostMaskedQuad textured = MakeQuad(10, 20, 14, 24, texture);
        core->Gfx_RenderQuad(&textured);
        // The clip is 2 x 3 at (41, 21), covering x 41 to 42 and y 21 to 23; the probes at 40, 43
        // and y 24 stay black.
        ASSERT_TRUE(core->Gfx_SetClipping(41, 21, 2, 3, true));
        const ostMaskedQuad big = MakeQuad(0, 0, 100, 100, nullptr, kRed);
        core->Gfx_RenderQuad(&big);
        // Called with no arguments, it turns clipping off for the rest of the scene.
        core->Gfx_SetClipping();
        core->Gfx_EndScene();
        ReadBack();
        ASSERT_EQ(width, l.backBufferWidth);
        ASSERT_EQ(height, l.backBufferHeight);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(At(10.5f + i, 20.5f + j), kTexels[j * 4 + i]) << i << "," << j;
        EXPECT_EQ(At(9.5f, 20.5f), kBlack);
        EXPECT_EQ(At(14.5f, 23.5f), kBlack);
        EXPECT_EQ(At(10.5f, 24.5f), kBlack);
        // The clipped quad covers exactly its clip rectangle.
        EXPECT_EQ(At(41.5f, 21.5f), kRed);
        EXPECT_EQ(At(42.5f, 23.5f), kRed);
        EXPECT_EQ(At(40.5f, 22.5f), kBlack);
        EXPECT_EQ(At(43.5f, 22.5f), kBlack);
        EXPECT_EQ(At(41.5f, 24.5f), kBlack);
        if (l.widescreen) {
            // The margins beside the logical screen are drawn too, up to the visible limit.
            ASSERT_TRUE(core->Gfx_BeginScene());
            core->Gfx_Clear(kBlack);
            // The quad reaches far beyond both sides of the back buffer, so it fills the margins
            // beside the logical screen.
            const ostMaskedQuad wide = MakeQuad(-1000, 0, 2000, 10, nullptr, kGreen);
            core->Gfx_RenderQuad(&wide);
            core->Gfx_EndScene();
            ReadBack();
            // (The visible area's edges are truncated to whole logical pixels: a pixel or two
            // at the back buffer's border may stay out.)
            EXPECT_EQ(Pixel(3, 5), kGreen);
            EXPECT_EQ(Pixel(width - 3, 5), kGreen);
            // The strip is 10 logical pixels tall, so the middle of the buffer at row 40 stays
            // black.
            EXPECT_EQ(Pixel(width / 2, 40), kBlack);
        }
        // Shuts down so the next layout's Start initiates a new device.
        core->System_Shutdown();
    }
}

TEST_F(CoreOpenGLTest, EveryPresentedSceneReadsBackAsItWasDrawnNotAsTheSceneBefore) {
    // Scene after scene on one device, each with its own background and its quads elsewhere: a
    // read-back that lags a scene behind (as it did, in about every other scene) shows up here.
    ASSERT_TRUE(Start(true, false));
    const ostTexture texture = CheckerTexture();
    for (int scene = 0; scene < 40; ++scene) {
        SCOPED_TRACE(::testing::Message() << "scene " << scene);
        // Each scene gets a new opaque background from its number. Scene 0 gives 0x0F0B07 and
        // scene 1 gives 0x1E160E.
        const uint32_t background = 0xFF000000u | ((0x0F0B07u * static_cast<uint32_t>(scene + 1)) & 0xFFFFFFu);
        // Quads move 7 pixels per scene. The previous scene's quads sit 7 to the left, over the
        // new background. Scene 39 reaches x = 283 to 287, so the probe at (300, 200) is never
        // covered.
        const float x = 10.0f + 7.0f * scene;
        ASSERT_TRUE(core->Gfx_BeginScene());
        core->Gfx_Clear(background);
        const ostMaskedQuad textured = MakeQuad(x, 20, x + 4, 24, texture);
        core->Gfx_RenderQuad(&textured);
        const ostMaskedQuad plain = MakeQuad(x, 40, x + 4, 44, nullptr, scene % 2 ? kGreen : kBlue);
        core->Gfx_RenderQuad(&plain);
        core->Gfx_EndScene();
        ReadBack();
        EXPECT_EQ(Pixel(300, 200), background);
        EXPECT_EQ(Pixel(static_cast<int>(x), 20), kTexels[0]);
        EXPECT_EQ(Pixel(static_cast<int>(x) + 3, 23), kTexels[15]);
        EXPECT_EQ(Pixel(static_cast<int>(x) + 1, 41), scene % 2 ? kGreen : kBlue);
        // Where the scene before drew its quads there is background now.
        if (scene > 0) {
            EXPECT_EQ(Pixel(static_cast<int>(x) - 7, 20), background);
            EXPECT_EQ(Pixel(static_cast<int>(x) - 6, 41), background);
        }
        // Stops at the first failing scene rather than repeating the same failures in all forty.
        if (HasFailure()) return;
    }
}

TEST_F(CoreOpenGLTest, ARenderTargetIsDrawnIntoAndThenDrawnWith) {
    ASSERT_TRUE(Start(true, false));
    // A 16 x 16 target with its top-left 8 x 8 green. Drawn as a 16 x 16 quad at (100, 100), green
    // covers 100 to 107 and red 108 to 115.
    const ostTarget target = CornerTarget(8, 8);
    ASSERT_NE(target, nullptr);

    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_Clear(kBlack);
    const ostMaskedQuad shown = MakeQuad(100, 100, 116, 116, core->Target_GetTexture(target));
    core->Gfx_RenderQuad(&shown);
    core->Gfx_EndScene();
    ReadBack();
    EXPECT_EQ(Pixel(100, 100), kGreen);
    EXPECT_EQ(Pixel(107, 107), kGreen);
    EXPECT_EQ(Pixel(108, 107), kRed);
    EXPECT_EQ(Pixel(115, 115), kRed);
    EXPECT_EQ(Pixel(99, 100), kBlack);
    EXPECT_EQ(Pixel(116, 116), kBlack);
}

TEST_F(CoreOpenGLTest, TheWindowAndTheEnginesOwnFramebufferShowTheSameFrames) {
    // The software rasterizer draws straight into a window that can hold the back buffer; with
    // a depth buffer asked for, frames go through a framebuffer of the engine's own. Rows count
    // up in the one and down in the other: clipping, render targets, turned and translucent
    // quads must land on the same pixels either way, frame after frame.
    std::vector<uint32_t> frames[2];
    // Each pass sets OST_ZBUFFER before Start, so initiation chooses the drawing path: the window
    // or the engine's own framebuffer.
    for (const bool zBuffer : {false, true}) {
        SCOPED_TRACE(zBuffer ? "own framebuffer" : "window");
        core->System_SetStateBool(OST_ZBUFFER, zBuffer);
        ASSERT_TRUE(Start(true, false));
        bool drawsToWindow = false, ownFramebuffer = false;
        int windowDepthBits = -1;
        // WithGlDevice runs the lambda against the live OpenGL device, to read how it was set up.
        platform::WithGlDevice([&](platform::GlDevice& device) {
            drawsToWindow = device.DrawsToWindow();
            ownFramebuffer = device.HasOwnFramebuffer();
            windowDepthBits = device.WindowDepthBits();
        });
        EXPECT_EQ(drawsToWindow, !zBuffer);
        EXPECT_EQ(ownFramebuffer, zBuffer);  // made only where frames go through it
        EXPECT_EQ(windowDepthBits, 0);  // a z-buffer is the own framebuffer's, never the window's
        const ostTexture texture = CheckerTexture();
        const ostTarget target = core->Target_Create(16, 16, false);
        ASSERT_NE(target, nullptr);
        for (int frame = 0; frame < 2; ++frame) {
            // Redraws the same target every frame with an 8 x 4 green corner. Where it is shown at
            // (100, 150), rows 150 to 153 are green and row 154 is red.
            ASSERT_NE(CornerTarget(8, 4, target), nullptr);
            ASSERT_TRUE(core->Gfx_BeginScene());
            core->Gfx_Clear(0xFF203040);
            const ostMaskedQuad textured = MakeQuad(10.0f + frame, 20, 14.0f + frame, 24, texture);
            core->Gfx_RenderQuad(&textured);
            const ostMaskedQuad shown = MakeQuad(100, 150, 116, 166, core->Target_GetTexture(target));
            core->Gfx_RenderQuad(&shown);
            // A translucent textured quad turned about its centre (230, 80) by 0.3 radians plus
            // the frame number, so each frame tests another angle. Its centre pixel is covered
            // whatever the angle.
            ostMaskedQuad turned = MakeQuad(200, 60, 260, 100, texture, 0x80FFFFFF);
            const float c = std::cos(0.3f + frame), s = std::sin(0.3f + frame);
            for (ostVertex& v : turned.v) {
                const float x = v.x - 230, y = v.y - 80;
                v.x = 230 + x * c - y * s;
                v.y = 80 + x * s + y * c;
            }
            core->Gfx_RenderQuad(&turned);
            // Clip is 5 x 3 at (41, 181): x 41 to 45, y 181 to 183.
            ASSERT_TRUE(core->Gfx_SetClipping(41, 181, 5, 3, true));
            const ostMaskedQuad big = MakeQuad(0, 0, 320, 240, nullptr, kBlue);
            core->Gfx_RenderQuad(&big);
            core->Gfx_SetClipping();
            core->Gfx_EndScene();
            ReadBack();
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            // The texture's first row is at the top, the render target's green corner too.
            EXPECT_EQ(Pixel(10 + frame, 20), kTexels[0]);
            EXPECT_EQ(Pixel(13 + frame, 23), kTexels[15]);
            EXPECT_EQ(Pixel(100, 150), kGreen);
            EXPECT_EQ(Pixel(107, 153), kGreen);
            EXPECT_EQ(Pixel(107, 154), kRed);
            EXPECT_EQ(Pixel(41, 181), kBlue);
            EXPECT_EQ(Pixel(45, 183), kBlue);
            EXPECT_EQ(Pixel(41, 184), 0xFF203040u);
            EXPECT_EQ(Pixel(40, 181), 0xFF203040u);
            EXPECT_NE(Pixel(230, 80), 0xFF203040u);
            // Keeps each frame of each path, to compare both paths pixel by pixel after the loop.
            frames[zBuffer].insert(frames[zBuffer].end(), pixels.begin(), pixels.end());
        }
        core->System_Shutdown();
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    int mismatches = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) mismatches += frames[0][i] != frames[1][i];
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CoreOpenGLTest, BlendCodesMasksAndTheAlphaTest) {
    ASSERT_TRUE(Start(true, false));
    // A 2 x 2 mask: its left column transparent.
    const ostTexture mask = core->Texture_Create(2, 2);
    uint32_t* texels = core->Texture_Lock(mask, false);
    // Row-major 2 x 2: texels 0 and 2 are the left column, with alpha 0.
    texels[0] = texels[2] = 0x00FFFFFF;
    texels[1] = texels[3] = 0xFFFFFFFF;
    core->Texture_Unlock(mask);
    const ostTexture white = core->Texture_Create(2, 2);
    std::fill_n(core->Texture_Lock(white, false), 4, 0xFFFFFFFFu);
    core->Texture_Unlock(white);

    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_Clear(kBlack);
    ostMaskedQuad base = MakeQuad(0, 0, 64, 8, nullptr, kRed);
    core->Gfx_RenderQuad(&base);
    // Half-alpha green over red gives about 127 to 128 in both channels; the check allows 2 either
    // way.
    ostMaskedQuad half = MakeQuad(0, 0, 16, 8, nullptr, 0x8000FF00);  // alpha blending
    core->Gfx_RenderQuad(&half);
    ostMaskedQuad added = MakeQuad(16, 0, 32, 8, nullptr, kGreen);
    // Additive blending over red: red plus green reads as 0xFFFFFF00.
    added.blend = BLEND_COLORMUL | BLEND_ALPHAADD;
    core->Gfx_RenderQuad(&added);
    ostMaskedQuad masked = MakeQuad(32, 0, 40, 8, white, kBlue);
    // White texels tinted blue through the mask. The mask's transparent left half leaves the red
    // base, and its opaque half shows blue.
    masked.maskTex = mask;
    core->Gfx_RenderQuad(&masked);
    ostMaskedQuad invisible = MakeQuad(48, 0, 56, 8, mask, kGreen);  // alpha 0 texels never draw
    // The right-hand vertices v[1] and v[2] get u = 0.5, so the quad samples only the mask's
    // transparent left column. Even added, nothing is drawn and the red stays.
    invisible.v[1].tx = invisible.v[2].tx = 0.5f;
    invisible.blend = BLEND_COLORMUL | BLEND_ALPHAADD;
    core->Gfx_RenderQuad(&invisible);
    // A line along the pixel centres of row 50 fills that row only; row 51 stays black.
    core->Gfx_RenderLine(10.5f, 50.5f, 30.5f, 50.5f, kBlue);
    core->Gfx_EndScene();
    ReadBack();

    const uint32_t blended = Pixel(4, 4);
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 127, 2);
    EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(Pixel(20, 4), 0xFFFFFF00u);  // red + green
    EXPECT_EQ(Pixel(33, 4), kRed);         // under the mask's transparent half
    EXPECT_EQ(Pixel(38, 4), kBlue);
    EXPECT_EQ(Pixel(50, 4), kRed);
    EXPECT_EQ(Pixel(20, 50), kBlue);
    EXPECT_EQ(Pixel(20, 51), kBlack);
}

TEST_F(CoreOpenGLTest, ASnapshotIsABitmapOfTheBackBuffer) {
    ASSERT_TRUE(Start(true, false));
    const ostTexture texture = CheckerTexture();
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_Clear(0xFF203040);
    const ostMaskedQuad quad = MakeQuad(5, 7, 105, 57, texture);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    const std::string file = temp / "shot.bmp";
    // The snapshot is taken after the scene is presented and before the read-back, so both show
    // the same frame.
    core->System_Snapshot(file.c_str());
    ReadBack();

    FIBITMAP* bitmap = FreeImage_Load(FIF_BMP, file.c_str(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(bitmap), 24u);
    ASSERT_EQ(static_cast<int>(FreeImage_GetWidth(bitmap)), width);
    ASSERT_EQ(static_cast<int>(FreeImage_GetHeight(bitmap)), height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            RGBQUAD color;
            // FreeImage stores rows bottom-up, so back-buffer row y is bitmap row height - 1 - y.
            FreeImage_GetPixelColor(bitmap, x, height - 1 - y, &color);
            // A 24-bit bitmap has no alpha, so only the low 24 bits are compared.
            const uint32_t rgb = (uint32_t(color.rgbRed) << 16) | (uint32_t(color.rgbGreen) << 8) | color.rgbBlue;
            mismatches += rgb != (Pixel(x, y) & 0xFFFFFF);
        }
    }
    FreeImage_Unload(bitmap);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(Pixel(5, 7), kTexels[0]);
    EXPECT_EQ(Pixel(0, 0), 0xFF203040u);
}

TEST_F(CoreOpenGLTest, TexturesSurviveALostDeviceAndAFailedReset) {
    ASSERT_TRUE(Start(true, false));
    const ostTexture texture = CheckerTexture();
    const ostTarget target = core->Target_Create(8, 8, true);
    // While the device is lost, BeginScene fails.
    platform::WithGlDevice([](platform::GlDevice& device) { device.SimulateDeviceLoss(); });
    EXPECT_FALSE(core->Gfx_BeginScene());
    platform::WithGlDevice([](platform::GlDevice& device) {
        device.EndDeviceLoss();
        // After the loss ends, the first reset is made to fail, so the next BeginScene fails. The
        // one after resets and succeeds.
        device.FailNextResets(1);
    });
    EXPECT_FALSE(core->Gfx_BeginScene());
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_Clear(kBlack);
    const ostMaskedQuad quad = MakeQuad(0, 0, 4, 4, texture);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ReadBack();
    // The checker texture's texels come back unchanged after the device was lost and reset.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixel(i % 4, i / 4), kTexels[i]) << i;
    // The target was made again and can be drawn into.
    ASSERT_NE(core->Target_GetTexture(target), nullptr);
    ASSERT_TRUE(core->Gfx_BeginScene(target));
    core->Gfx_Clear(kGreen);
    core->Gfx_EndScene();
}

TEST_F(CoreOpenGLTest, PixelShadersAndLoadedImages) {
    ASSERT_TRUE(Start(true, false));
    // The shader's red follows the quad's first texture coordinate, so red runs from about 0 on
    // the left to about 255 on the right, with blue full throughout.
    testing::WriteFile(temp / "fade.glsl",
                       "// red grows to the right\nvec4 ps_main() { return vec4(ost_TexCoord0.x, 0.0, 1.0, 1.0); }\n");
    testing::WriteFile(temp / "broken.glsl", "vec4 ps_main() { return nothing; }\n");
    const ostShader shader = core->Shader_Create((temp / "fade.glsl").c_str());
    ASSERT_NE(shader, nullptr);
    // A shader that does not compile gives null and sets the error message.
    EXPECT_EQ(core->Shader_Create((temp / "broken.glsl").c_str()), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create shader");

    // A picture file shows upright.
    FIBITMAP* bitmap = FreeImage_Allocate(2, 2, 24);
    // RGBQUAD holds blue, green, red: topLeft is red and bottomRight is blue. FreeImage's row 1 is
    // the top row, so red must read at (0, 0) and blue at (1, 1).
    RGBQUAD topLeft{0, 0, 255, 0}, bottomRight{255, 0, 0, 0}, other{255, 255, 255, 0};
    FreeImage_SetPixelColor(bitmap, 0, 1, &topLeft);
    FreeImage_SetPixelColor(bitmap, 1, 0, &bottomRight);
    FreeImage_SetPixelColor(bitmap, 1, 1, &other);
    FreeImage_SetPixelColor(bitmap, 0, 0, &other);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, (temp / "picture.png").c_str(), 0));
    FreeImage_Unload(bitmap);
    const ostTexture picture = core->Texture_Load((temp / "picture.png").c_str());
    ASSERT_NE(picture, nullptr);

    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_Clear(kBlack);
    const ostMaskedQuad shown = MakeQuad(0, 0, 2, 2, picture);
    core->Gfx_RenderQuad(&shown);
    core->Gfx_SetShader(shader);
    const ostMaskedQuad shaded = MakeQuad(0, 10, 100, 20, nullptr);
    core->Gfx_RenderQuad(&shaded);
    core->Gfx_SetShader(nullptr);
    core->Gfx_EndScene();
    // Freed after EndScene, once its quad has been drawn.
    core->Shader_Free(shader);
    ReadBack();
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(1, 1), kBlue);
    const uint32_t left = Pixel(2, 15), right = Pixel(97, 15);
    EXPECT_EQ(left & 0xFF, 0xFFu);
    EXPECT_LT((left >> 16) & 0xFF, 10u);
    EXPECT_GT((right >> 16) & 0xFF, 240u);
}

TEST_F(CoreOpenGLTest, BatchedRotatingBlendedQuadsMatchOneDrawOfTheSameVertices) {
    // Many small turning quads, translucent vertex colours over texels of every alpha, more than
    // one batch holds: what the core's batching draws must be exactly what one draw call of the
    // same vertices on the same device draws, frame after frame.
    ASSERT_TRUE(Start(true, false));
    // 2600 quads, more than one batch holds, checked by the draw-call count staying above one.
    constexpr int kSize = 8, kQuads = 2600;
    const ostTexture texture = core->Texture_Create(kSize, kSize);
    uint32_t* texels = core->Texture_Lock(texture, false);
    for (uint32_t i = 0; i < kSize * kSize; ++i)
        texels[i] = (((i * 37u) & 0xFFu) << 24) | ((i * 2654435761u) & 0xFFFFFFu);
    core->Texture_Unlock(texture);

    struct Mover {
        float x, y, angle, spin;
        uint32_t color;
    };
    std::vector<Mover> movers(kQuads);
    uint32_t seed = 7;
    // Linear congruential generator with a fixed seed: the movers are the same on every run. The
    // top 24 bits scaled by 2^24 give a value in [0, 1).
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;
    };
    for (Mover& m : movers)
        m = {next() * 340 - 10, next() * 260 - 10, next() * 6.283f, next() * 0.2f - 0.1f,
             0xC0000000u | (static_cast<uint32_t>(next() * 0xFFFFFF) & 0xFFFFFFu)};
    auto corners = [&](const Mover& m, ostVertex* v) {
        // Turns a square of side kSize about the mover's centre. At angle 0 the corners run
        // top-left, top-right, bottom-right, bottom-left, with u and v matching.
        const float h = kSize / 2.0f, c = std::cos(m.angle) * h, s = std::sin(m.angle) * h;
        const float dx[4] = {-c + s, c + s, c - s, -c - s}, dy[4] = {-s - c, s - c, s + c, -s + c};
        const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) v[k] = ostVertex{m.x + dx[k], m.y + dy[k], 0.5f, m.color, u[k], w[k], 0.0f, 0.0f};
    };

    // Reference dynamic_cast throws std::bad_cast unless the device is a RenderThreadDevice, whose
    // direct drawing calls are used below.
    auto& gfx = dynamic_cast<platform::RenderThreadDevice&>(platform::Gfx());
    platform::IGfxVertexBuffer* all = gfx.CreateVertexBuffer(kQuads * 4);
    platform::IGfxIndexBuffer* allIndices = gfx.CreateIndexBuffer(kQuads * 6, true);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(allIndices, nullptr);
    // Indices are written as 32-bit values through the lock.
    auto* indices = static_cast<uint32_t*>(allIndices->Lock());
    for (uint32_t q = 0; q < kQuads; ++q) {
        // Two triangles per quad, corners 0-1-2 and 2-3-0.
        const uint32_t quad[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 3, 4 * q};
        std::copy(quad, quad + 6, indices + 6 * q);
    }
    allIndices->Unlock();

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        for (Mover& m : movers) m.angle += m.spin;
        // More than one draw call for the scene shows the quads were split into batches.
        const int callsBefore = platform::GlDrawCallCount();
        ASSERT_TRUE(core->Gfx_BeginScene());
        core->Gfx_Clear(0xFF102030);
        ostMaskedQuad quad = MakeQuad(0, 0, 1, 1, texture);
        for (const Mover& m : movers) {
            corners(m, quad.v);
            core->Gfx_RenderQuad(&quad);
        }
        core->Gfx_EndScene();
        EXPECT_GT(platform::GlDrawCallCount() - callsBefore, 1);
        ReadBack();
        const std::vector<uint32_t> batched = pixels;

        core->Gfx_Clear(0xFF102030);
        ASSERT_TRUE(gfx.BeginScene());
        auto* v = reinterpret_cast<ostVertex*>(all->Lock());
        for (size_t i = 0; i < movers.size(); ++i) corners(movers[i], v + 4 * i);
        all->Unlock();
        // Keeps the core's bound buffers and puts them back after the single draw, so the core's
        // later batches use its own buffers.
        platform::IGfxVertexBuffer* coreVertices = gfx.StreamSource();
        platform::IGfxIndexBuffer* coreIndices = gfx.Indices();
        gfx.SetStreamSource(all);
        gfx.SetIndices(allIndices);
        gfx.SetTexture(0, core->DeviceTexture(texture));
        // One draw of all 10400 vertices as 5200 triangles, with the same texture.
        gfx.DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, 0, kQuads * 4, 0, kQuads * 2);
        gfx.SetStreamSource(coreVertices);
        gfx.SetIndices(coreIndices);
        gfx.EndScene();
        ReadBack();

        ASSERT_EQ(batched.size(), pixels.size());
        int mismatches = 0, drawn = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            mismatches += batched[i] != pixels[i];
            drawn += batched[i] != 0xFF102030u;
        }
        EXPECT_EQ(mismatches, 0);
        // Over half the pixels differ from the background, so an empty frame cannot pass as a
        // match.
        EXPECT_GT(drawn, width * height / 2);  // the scene covers most of the screen
    }
    // These buffers were made on the device directly, so they are released here.
    all->Release();
    allIndices->Release();
}

}  // namespace
}  // namespace OstrinEngine

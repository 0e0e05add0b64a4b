// Animations drawn for real (OpenGL offscreen): after a given time each play mode shows the
// frame its stepping rules give, read back as that frame's colour.
#include <gtest/gtest.h>

#include "GlTestFixture.h"
#include "core/gfx/Animation.h"

namespace OstrinEngine {
namespace {

class AnimationOpenGLTest : public testing::GlFixture {};

TEST_F(AnimationOpenGLTest, EachPlayModeShowsItsFrameAfterAGivenTime) {
    // Four 4 x 4 frames in a 2 x 2 grid: red, green (top row), blue, white (bottom row).
    std::vector<uint32_t> texels(64);
    const uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) texels[static_cast<size_t>(y * 8 + x)] = colours[(y / 4) * 2 + x / 4];
    const ostTexture texture = MakeTexture(8, 8, texels);

    struct Case {
        const char* what;
        int mode;
        float seconds;  // at 10 frames per second
        uint32_t colour;
    } cases[] = {
        {"forward, once: two steps", OSTANIM_FORWARD, 0.25f, kBlue},
        {"forward, once: stopped on the last frame", OSTANIM_FORWARD, 0.55f, kWhite},
        {"reverse, once: two steps back from the last", OSTANIM_REVERSE, 0.25f, kGreen},
        {"reverse, once: stopped on the first frame", OSTANIM_REVERSE, 0.95f, kRed},
        {"ping-pong, once: on the way back", OSTANIM_PINGPONG, 0.55f, kGreen},
        {"ping-pong, once: back and stopped", OSTANIM_PINGPONG, 0.95f, kRed},
        {"loop: round once and one more", OSTANIM_LOOP, 0.55f, kGreen},
        {"reverse loop", OSTANIM_REVERSE | OSTANIM_LOOP, 0.55f, kBlue},
        {"ping-pong loop: back, then out again", OSTANIM_PINGPONG | OSTANIM_LOOP, 0.85f, kBlue},
    };
    BeginCleared();
    int slot = 0;
    for (const Case& c : cases) {
        ostAnimation animation(texture, 4, 10, 0, 0, 4, 4);
        animation.SetMode(c.mode);
        animation.Play();
        animation.Update(0.0f);  // starts the clock
        animation.Update(c.seconds);
        animation.Render(static_cast<float>(10 + 10 * slot++), 10);
    }
    EndAndReadBack();
    slot = 0;
    for (const Case& c : cases) {
        const int x = 10 + 10 * slot++;
        EXPECT_EQ(Pixel(x, 10), c.colour) << c.what;
        EXPECT_EQ(Pixel(x + 3, 13), c.colour) << c.what;
        EXPECT_EQ(Pixel(x + 4, 10), kBlack) << c.what;
    }
}

}  // namespace
}  // namespace OstrinEngine

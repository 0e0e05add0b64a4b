// Frame animations: where each frame lies in the texture's grid, the frame sequence of every
// play mode, and updates that must end (no frame rate, a negative one, very many periods).
#include "core/gfx/Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CoreTestFixture.h"

namespace OstrinEngine {
namespace {

struct Place {
    float x, y;
    bool operator==(const Place& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Place& p) { return out << "(" << p.x << ", " << p.y << ")"; }

class AnimationTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
    }
    ostTexture Texture(int w, int h) {
        const ostTexture texture = core->Texture_Create(w, h);
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    // The texel where the shown frame's unflipped top-left corner lies.
    static Place FramePlace(const ostAnimation& a) {
        bool fx = false, fy = false;
        a.GetFlip(&fx, &fy);
        const ostVertex& v = a.GetQuad().v[(fx ? 1 : 0) + (fy ? 3 : 0) - (fx && fy ? 2 : 0)];
        return {v.tx * a.GetTextureWidth(), v.ty * a.GetTextureHeight()};
    }
    // The frames shown after Play, the clock-starting update and then `steps` updates of one
    // period each; "." once the animation has stopped.
    static std::string Sequence(ostAnimation& a, int steps) {
        a.Play();
        a.Update(0.5f);  // only starts the clock
        std::string seen = std::to_string(a.GetFrame());
        for (int i = 0; i < steps; ++i) {
            a.Update(0.25f);
            seen += a.IsPlaying() ? std::to_string(a.GetFrame()) : ".";
        }
        return seen;
    }
};

TEST_F(AnimationTest, FramesFollowTheGridRowByRow) {
    ostAnimation a(Texture(256, 256), 10, 10, 0, 0, 64, 64);
    EXPECT_EQ(a.GetFrame(), 0);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.GetMode(), OSTANIM_FORWARD | OSTANIM_LOOP);
    EXPECT_EQ(a.GetOrigWidth(), 256);
    const Place expected[] = {{0, 0},   {64, 0},  {128, 0}, {192, 0},  {0, 64},
                              {64, 64}, {128, 64}, {192, 64}, {0, 128}, {64, 128}};
    for (int n = 0; n < 10; ++n) {
        a.SetFrame(n);
        EXPECT_EQ(FramePlace(a), expected[n]) << "frame " << n;
    }
    // Numbers outside wrap.
    a.SetFrame(-1);
    EXPECT_EQ(a.GetFrame(), 9);
    a.SetFrame(12);
    EXPECT_EQ(a.GetFrame(), 2);
    a.SetFrame(-21);
    EXPECT_EQ(a.GetFrame(), 9);

    // The first frame need not be at the origin: the grid is counted from it, and rows start
    // at the rectangle's x again.
    ostAnimation offset(Texture(256, 256), 5, 10, 64, 32, 64, 32);
    offset.SetFrame(2);
    EXPECT_EQ(FramePlace(offset), (Place{192, 32}));
    offset.SetFrame(4);
    EXPECT_EQ(FramePlace(offset), (Place{64, 64}));

    // Frames wider than the picture form one column below the first.
    ostAnimation column(Texture(32, 128), 4, 10, 0, 8, 64, 16);
    column.SetFrame(3);
    EXPECT_EQ(FramePlace(column), (Place{0, 56}));
}

TEST_F(AnimationTest, EveryPlayModeStepsAsItsTableSays) {
    struct Case {
        int mode;
        const char* sequence;  // 3 frames, 8 periods
    } cases[] = {
        {OSTANIM_FORWARD, "012......"},
        {OSTANIM_REVERSE, "210......"},
        {OSTANIM_PINGPONG, "01210...."},
        {OSTANIM_REVERSE | OSTANIM_PINGPONG, "21012...."},
        {OSTANIM_LOOP, "012012012"},
        {OSTANIM_REVERSE | OSTANIM_LOOP, "210210210"},
        {OSTANIM_PINGPONG | OSTANIM_LOOP, "012101210"},
        {OSTANIM_REVERSE | OSTANIM_PINGPONG | OSTANIM_LOOP, "210121012"},
    };
    for (const Case& c : cases) {
        ostAnimation a(Texture(64, 16), 3, 4, 0, 0, 16, 16);
        a.SetMode(c.mode);
        // (A stop shows as "." from the update that stops it; the frame stays where it was.)
        std::string seen = Sequence(a, 8);
        EXPECT_EQ(seen, c.sequence) << "mode " << c.mode;
    }
}

TEST_F(AnimationTest, StoppedAnimationsKeepTheirFrame) {
    ostAnimation a(Texture(64, 16), 3, 4, 0, 0, 16, 16);
    a.SetMode(OSTANIM_PINGPONG);
    Sequence(a, 8);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.GetFrame(), 0);  // ping-pong once ends where it started
    a.SetMode(OSTANIM_FORWARD);
    Sequence(a, 8);
    EXPECT_EQ(a.GetFrame(), 2);

    // Stop and Resume keep frame and clock; SetMode leaves the playing flag alone.
    a.SetMode(OSTANIM_LOOP);
    a.Play();
    a.Update(0);
    a.Update(0.3f);
    EXPECT_EQ(a.GetFrame(), 1);
    a.Stop();
    a.Update(1);
    EXPECT_EQ(a.GetFrame(), 1);
    a.Resume();
    a.Update(0.2f);  // 0.05 left over + 0.2
    EXPECT_EQ(a.GetFrame(), 2);
    a.SetMode(OSTANIM_REVERSE | OSTANIM_LOOP);
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_EQ(a.GetFrame(), 2);
    a.Rewind();
    EXPECT_EQ(a.GetFrame(), 0);
    a.Rewind(true);
    EXPECT_EQ(a.GetFrame(), 2);
}

TEST_F(AnimationTest, OneUpdateCanStepSeveralFrames) {
    ostAnimation a(Texture(256, 16), 10, 10, 0, 0, 16, 16);
    EXPECT_FLOAT_EQ(a.GetSpeed(), 10.0f);
    a.Play();
    a.Update(5);  // the first update only starts the clock
    EXPECT_EQ(a.GetFrame(), 0);
    a.Update(0.3f);
    EXPECT_EQ(a.GetFrame(), 3);
    a.Update(0.1f);
    a.Update(0.1f);
    a.Update(0.1f);
    EXPECT_EQ(a.GetFrame(), 6);
}

TEST_F(AnimationTest, UpdatesEndWhateverTheFrameRate) {
    struct Case {
        const char* what;
        float fps;
    } never[] = {
        {"no frame rate: an infinite period", 0.0f},
        {"a negative frame rate", -10.0f},
        {"a frame rate that is not a number", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : never) {
        ostAnimation a(Texture(64, 16), 4, 10, 0, 0, 16, 16);
        a.SetSpeed(c.fps);
        a.Play();
        a.Update(0);
        for (int i = 0; i < 3; ++i) a.Update(100.0f);
        EXPECT_EQ(a.GetFrame(), 0) << c.what;
        EXPECT_TRUE(a.IsPlaying()) << c.what;
    }
    // A negative rate given at construction behaves the same.
    ostAnimation negative(Texture(64, 16), 4, -5, 0, 0, 16, 16);
    negative.Play();
    negative.Update(0);
    negative.Update(10);
    EXPECT_EQ(negative.GetFrame(), 0);
}

TEST_F(AnimationTest, VeryManyPeriodsAtOnceLandWhereSteppingWouldHave) {
    // A period of 1/1024 s and a time of 2^20 + 3 periods (exact in float).
    const float time = (1048576.0f + 3.0f) / 1024.0f;
    struct Case {
        int mode;
        int frame;
        bool playing;
    } cases[] = {
        {OSTANIM_LOOP, 3, true},                     // 2^20 + 3 steps of 4 frames
        {OSTANIM_PINGPONG | OSTANIM_LOOP, 1, true},  // cycle 0 1 2 3 2 1: 7 mod 6 = 1 step
        {OSTANIM_FORWARD, 3, false},                 // runs to the end and stops
        {OSTANIM_PINGPONG, 0, false},
    };
    for (const Case& c : cases) {
        ostAnimation a(Texture(64, 16), 4, 1024, 0, 0, 16, 16);
        a.SetMode(c.mode);
        a.Play();
        a.Update(0);
        a.Update(time);
        EXPECT_EQ(a.GetFrame(), c.frame) << "mode " << c.mode;
        EXPECT_EQ(a.IsPlaying(), c.playing) << "mode " << c.mode;
    }
    // A time so large that subtracting one period would not change it in float.
    ostAnimation a(Texture(64, 16), 4, 1000, 0, 0, 16, 16);
    a.Play();
    a.Update(0);
    a.Update(1.0e9f);
    EXPECT_GE(a.GetFrame(), 0);
    EXPECT_LT(a.GetFrame(), 4);
    // Afterwards it steps by single periods again.
    const int before = a.GetFrame();
    a.Update(0.0011f);
    EXPECT_EQ(a.GetFrame(), (before + 1) % 4);
}

TEST_F(AnimationTest, FlipsAndHotSpotSurviveFrameChanges) {
    ostAnimation a(Texture(64, 16), 4, 10, 0, 0, 16, 16);
    a.SetHotSpot(4, 3);
    a.SetFlip(true, false, true);  // the hot spot follows later flips, not this one
    EXPECT_EQ(a.GetHotX(), 4.0f);
    for (int n : {1, 2, 3, 0}) {
        a.SetFrame(n);
        bool fx = false, fy = true;
        a.GetFlip(&fx, &fy);
        EXPECT_TRUE(fx);
        EXPECT_FALSE(fy);
        // Mirrored: the right edge of frame n comes first.
        EXPECT_FLOAT_EQ(a.GetQuad().v[0].tx * 64, 16.0f * n + 16);
        EXPECT_FLOAT_EQ(a.GetQuad().v[1].tx * 64, 16.0f * n);
        EXPECT_EQ(a.GetHotX(), 4.0f);
    }
    // Clearing the flip and the flag together mirrors the hot spot.
    a.SetFlip(false, false, false);
    EXPECT_EQ(a.GetHotX(), 12.0f);
}

TEST_F(AnimationTest, NewRectangleTextureAndCopies) {
    const ostTexture wide = Texture(128, 64);
    ostAnimation a(Texture(64, 16), 4, 10, 0, 0, 16, 16);
    a.SetFrame(2);
    a.SetTextureRect(0, 32, 32, 16);  // the first frame now; frame 2 shown from it
    EXPECT_EQ(a.GetFrame(), 2);
    EXPECT_EQ(FramePlace(a), (Place{0, 48}));  // 64 / 32 = 2 columns: frame 2 is on the next row
    EXPECT_FLOAT_EQ(a.GetQuad().v[0].ty * a.GetTextureHeight(), 48.0f);

    a.SetTexture(wide);
    EXPECT_EQ(a.GetOrigWidth(), 128);
    a.SetFrame(3);
    EXPECT_EQ(FramePlace(a), (Place{96, 32}));
    a.SetOrigWidth(64);
    a.SetFrame(3);
    EXPECT_EQ(FramePlace(a), (Place{32, 48}));

    a.SetMode(OSTANIM_PINGPONG | OSTANIM_LOOP);
    a.SetSpeed(4);
    ostAnimation copy(a);
    EXPECT_EQ(copy.GetMode(), a.GetMode());
    EXPECT_EQ(copy.GetFrame(), a.GetFrame());
    EXPECT_FLOAT_EQ(copy.GetSpeed(), 4.0f);
    EXPECT_EQ(Sequence(copy, 6), "0123210");
    EXPECT_EQ(a.GetFrame(), 0);  // the original did not move

    // Out-of-model sizes are taken in without dividing by zero.
    ostAnimation none(Texture(64, 16), 0, 10, 0, 0, 0.5f, 16);
    EXPECT_EQ(none.GetFrames(), 1);
    none.SetFrame(5);
    EXPECT_EQ(none.GetFrame(), 0);
    none.SetFrames(-3);
    EXPECT_EQ(none.GetFrames(), 1);
}

TEST_F(AnimationTest, AWatcherKnowsWhetherAnUpdateCanChangeAnything) {
    ostAnimation a(Texture(256, 64), 4, 4, 0, 0, 64, 64);
    bool moving = true;
    a.Watch(&moving);
    EXPECT_FALSE(moving);  // made stopped
    struct Step {
        const char* what;
        std::function<void(ostAnimation&)> change;
        bool moving;
    };
    const Step steps[] = {
        {"played", [](ostAnimation& x) { x.Play(); }, true},
        {"one frame, looping onto itself", [](ostAnimation& x) { x.SetFrames(1); }, false},
        {"one frame, ping-pong", [](ostAnimation& x) { x.SetMode(OSTANIM_PINGPONG | OSTANIM_LOOP); }, true},
        {"one frame, once", [](ostAnimation& x) { x.SetMode(OSTANIM_FORWARD); }, true},
        {"ran to its end", [](ostAnimation& x) { x.Update(0.0f), x.Update(1.0f); }, false},
        {"resumed", [](ostAnimation& x) { x.Resume(); }, true},
        {"stopped", [](ostAnimation& x) { x.Stop(); }, false},
        {"assigned a playing one", [&](ostAnimation& x) {
             ostAnimation other(x);
             other.SetFrames(3);
             other.Play();
             x = other;
         }, true},
        {"four frames that loop", [](ostAnimation& x) { x.SetFrames(4), x.SetMode(OSTANIM_LOOP); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(a);
        EXPECT_EQ(a.IsMoving(), step.moving);
        EXPECT_EQ(moving, step.moving);
    }
    // A copy is nobody's: changing it leaves the watcher alone.
    ostAnimation copy(a);
    copy.Stop();
    EXPECT_TRUE(moving);
    a.Watch(nullptr);
    a.Stop();
    EXPECT_TRUE(moving);

    // Still means it: updating one frame that loops onto itself shows the same texels.
    ostAnimation still(Texture(256, 64), 1, 8, 64, 0, 64, 64);
    still.SetFlip(true, false);
    still.Play();
    ASSERT_FALSE(still.IsMoving());
    const ostMaskedQuad before = still.GetQuad();
    for (int i = 0; i < 20; ++i) still.Update(0.3f);
    const ostMaskedQuad& after = still.GetQuad();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.v[i].tx, before.v[i].tx) << i;
        EXPECT_EQ(after.v[i].ty, before.v[i].ty) << i;
    }
    EXPECT_EQ(still.GetFrame(), 0);
    EXPECT_TRUE(still.IsPlaying());
}

}  // namespace
}  // namespace OstrinEngine

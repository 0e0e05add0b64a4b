// Where the slider draws its knob and which digit it shows, from its rectangle, knob size and
// value, while idle and while dragged.
#include <gtest/gtest.h>

#include "gui/Slider.h"

namespace OstrinEngine {
namespace {

TEST(SliderTest, KnobPositionAndDigitFollowTheShownValue) {
    CSlider slider;
    slider.SetRect(100, 200, 205, 20);
    const struct {
        float value;
        float knobX;
        int frame;
    } rows[] = {{-1.0f, -97.5f, 0},  {0.0f, 102.5f, 0},   {0.001f, 102.7f, 1}, {0.5f, 202.5f, 5},
                {0.999f, 302.3f, 9}, {1.0f, 302.5f, 9},   {2.0f, 502.5f, 9},   {1.0e30f, 2.0e32f, 9}};
    for (const auto& row : rows) {
        slider.SetValue(row.value);
        EXPECT_FLOAT_EQ(slider.GetKnobX(), row.knobX) << row.value;
        EXPECT_EQ(slider.GetNumberFrame(), row.frame) << row.value;
    }
    EXPECT_FLOAT_EQ(slider.GetKnobY(), 210.0f);

    // A knob as wide as the track stays at its centre whatever the value.
    slider.SetKnobSize(205);
    slider.SetValue(0.7f);
    EXPECT_FLOAT_EQ(slider.GetKnobX(), 202.5f);
    EXPECT_EQ(slider.ValueAt(202.0f), 0.0f);
    EXPECT_EQ(slider.ValueAt(202.5f), 1.0f);
    slider.SetKnobSize(300);  // wider than the track: no travel either, and no reversed one
    EXPECT_EQ(slider.ValueAt(100.0f), 0.0f);
    EXPECT_EQ(slider.ValueAt(305.0f), 1.0f);
}

}  // namespace
}  // namespace OstrinEngine

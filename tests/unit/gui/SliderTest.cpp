// Where the slider draws its knob and which digit it shows, from its rectangle, knob size and
// value, while idle and while dragged.
#include <gtest/gtest.h>

#include <memory>

#include "PictureFiles.h"
#include "ScriptTestSupport.h"
#include "core/OST.h"
#include "core/res/CResourceManager.h"
#include "gui/Slider.h"
#include "scene/EntityManager.h"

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

// Frame sizes from scripts, as an animation's own rectangle or a slider's digits: the frames
// count in whole texels, so what is not a number is 0 and what lies beyond any texture stops at
// 2^24, where the numbers enter, before any frame is chosen (which the sanitizers watch).
class SliderScriptTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        fakes_.os->moduleFileName = Folder() / "ostrin";
        core = ostCreate();
        core->System_SetStateBool(OST_WINDOWED, true);
        ASSERT_TRUE(core->System_Initiate());
        ASSERT_TRUE(testing::WriteSolidPicture(Folder() / "Data/Digits.png", 40, 4, 0xFFFFFFFF));
        manager = std::make_unique<CEntityManager>();
    }
    void TearDown() override {
        manager.reset();
        CResourceManager::Instance().Purge();
        if (core) core->Release();
        ScriptTest::TearDown();
    }

    std::unique_ptr<CEntityManager> manager;
    OST* core = nullptr;
};

TEST_F(SliderScriptTest, FrameSizesStopWhereTheyEnter) {
    ASSERT_TRUE(Host().DoString(R"(
        local bound = 2^24
        local cases = {{2^31, bound}, {-2^31, -bound}, {0/0, 0}, {1/0, bound}, {-1/0, -bound}, {2^100, bound},
                       {-2^100, -bound}, {4, 4}}
        wrong = ""
        for _, case in ipairs(cases) do
            local given, kept = case[1], case[2]
            local a = CreateAnimation("Data/Digits.png", 0, 0, 4, 4, 10, 10)
            a:SetTextureRect(given, given, given, given)
            a:SetFrame(7)
            a:Play()
            a:SetFrame(3)
            if a:GetWidth() ~= kept or a:GetHeight() ~= kept or a:GetFrame() ~= 3 then
                wrong = wrong .. " SetTextureRect(" .. tostring(given) .. "): " .. a:GetWidth()
            end
            DeleteAnimation(a)

            local slider = CreateSlider()
            slider:SetValue(0.5)
            slider:SetNumbersTexture("Data/Digits.png", given, given)
            local digits = slider:GetNumbersAnimation()
            digits:SetFrame(5)
            if digits:GetWidth() ~= kept or digits:GetHeight() ~= kept or digits:GetFrame() ~= 5 then
                wrong = wrong .. " SetNumbersTexture(" .. tostring(given) .. "): " .. digits:GetWidth()
            end
            slider:Destroy()
        end
    )")) << LogText();
    EXPECT_EQ(GlobalText("wrong"), "");
    manager->Update(0.0f);
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

}  // namespace
}  // namespace OstrinEngine

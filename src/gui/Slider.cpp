#include "gui/Slider.h"

#include <algorithm>
#include <cmath>

#include "core/OST.h"
#include "gui/GUIInput.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

constexpr int kNumberFrames = 10;

// Halves away from zero; values far off any screen are held to a range the rounding can hold.
int RoundHalfAway(float value) { return static_cast<int>(std::lround(std::clamp(value, -1.0e6f, 1.0e6f))); }

}  // namespace

void CSlider::SetBackgroundTexture(const std::string& fileName) { background_.Load(LogName(), fileName); }

void CSlider::SetFillTexture(const std::string& fileName) { fill_.Load(LogName(), fileName); }

void CSlider::SetKnobTexture(const std::string& fileName) { knob_.Load(LogName(), fileName); }

void CSlider::SetNumbersTexture(const std::string& fileName, float frameWidth, float frameHeight) {
    numbers_.Load(LogName(), fileName);
    CAnimation* numbers = numbers_.Get();
    if (!numbers) return;
    numbers->SetTextureRect(0.0f, 0.0f, frameWidth, frameHeight);
    numbers->SetFrame(numbers->GetFrame());
    numbers->SetHotSpot(frameWidth * 0.5f, frameHeight * 0.5f);
    numbers->SetFrames(kNumberFrames);
}

float CSlider::ValueAt(float mouseX) const {
    const float knob = static_cast<float>(knobSize_);
    const float travel = GetRectWidth() - knob;
    const float offset = mouseX - GetRectX() - knob * 0.5f;
    // A knob as wide as the track (or wider) leaves it no travel: the value is the end of the
    // track's side the mouse is on, as a travel shrinking to nothing would give.
    if (!(travel > 0.0f)) return offset < 0.0f ? 0.0f : 1.0f;
    const float t = offset / travel;
    if (t < 0.0f) return 0.0f;
    if (t > 1.0f) return 1.0f;
    return t;
}

float CSlider::GetKnobX() const {
    const float knob = static_cast<float>(knobSize_);
    return GetRectX() + knob / 2.0f + GetShownValue() * (GetRectWidth() - knob);
}

float CSlider::GetKnobY() const { return GetRectY() + GetRectHeight() / 2.0f; }

int CSlider::GetNumberFrame() const {
    const float shown = GetShownValue();
    if (!(shown > 0.0f)) return 0;
    const float last = static_cast<float>(kNumberFrames - 1);
    const float scaled = shown * last;
    // Compared before the conversion, so that no value overflows it.
    if (!(scaled < last)) return kNumberFrames - 1;
    return std::min(static_cast<int>(scaled) + 1, kNumberFrames - 1);
}

void CSlider::OnPressed(bool pressed) {
    if (pressed) {
        dragging_ = true;
        draggedValue_ = value_;
        return;
    }
    if (!dragging_) return;
    dragging_ = false;
    if (IsCancellingPress()) return;
    value_ = draggedValue_;
    Action();
}

void CSlider::Update(float dt) {
    if (dragging_) {
        float x = 0.0f, y = 0.0f;
        GetGUIInput().GetMousePos(&x, &y);
        draggedValue_ = ValueAt(x);
        if (continuous_) {
            value_ = draggedValue_;
            Action();
        }
    }
    CGUIControl::Update(dt);
}

void CSlider::Render() {
    const float x = GetRectX(), y = GetRectY(), width = GetRectWidth(), height = GetRectHeight();
    const float opacity = GetScrOpacity();
    const float knobX = GetKnobX(), knobY = GetKnobY();
    if (CAnimation* background = background_.Get()) background->RenderStretch(x, y, x + width, y + height);
    if (CAnimation* fill = fill_.Get()) {
        CEntityManager* manager = CEntityManager::Current();
        OST* core = manager ? manager->GetCore() : nullptr;
        const int clipWidth = RoundHalfAway(knobX - x);
        // A knob at or left of the track's start leaves no fill to show.
        if (core && clipWidth > 0) {
            FadedColor faded(*fill, opacity);
            core->Gfx_SetClipping(RoundHalfAway(x), RoundHalfAway(y), clipWidth, RoundHalfAway(height), true);
            fill->Render(x + width * 0.5f, y + height * 0.5f);
            core->Gfx_SetClipping(0, 0, 0, 0, false);
        }
    }
    if (CAnimation* knob = knob_.Get()) {
        FadedColor faded(*knob, opacity);
        knob->Render(knobX, knobY);
    }
    if (CAnimation* numbers = numbers_.Get()) {
        numbers->SetFrame(GetNumberFrame());
        FadedColor faded(*numbers, opacity);
        numbers->Render(knobX, knobY);
    }
}

CSlider* CreateSlider() {
    auto* slider = new CSlider;
    CEntityManager::Enqueue(slider);
    return slider;
}

}  // namespace OstrinEngine

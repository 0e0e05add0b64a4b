#pragma once
// A horizontal slider with a value from 0 to 1: the player drags a knob along the control's
// rectangle; a fill picture shows the track left of the knob and an optional strip of ten number
// pictures a digit that follows the value. A continuous slider takes the value and runs its
// action in every frame of a drag; another takes it and runs the action once, at the release.
// A picture that could not be loaded is drawn without a texture (see gui/ControlPicture.h).
#include <string>

#include "gui/ControlPicture.h"
#include "gui/GUIControl.h"

namespace OstrinEngine {

class CSlider : public CGUIControl {
public:
    CSlider() = default;

    void Update(float dt) override;
    void Render() override;
    void OnPressed(bool pressed) override;

    // Stored unchanged: no clamping, no action.
    void SetValue(float value) { value_ = value; }
    float GetValue() const { return value_; }
    void SetContinuous(bool continuous) { continuous_ = continuous; }
    bool IsContinuous() const { return continuous_; }
    bool IsDragging() const { return dragging_; }
    void SetKnobSize(int size) { knobSize_ = size; }
    int GetKnobSize() const { return knobSize_; }
    // The dragged value while a non-continuous slider is dragged, else the value.
    float GetShownValue() const { return dragging_ && !continuous_ ? draggedValue_ : value_; }
    // The value the track gives at the mouse's x, within [0, 1].
    float ValueAt(float mouseX) const;
    // Where the knob's centre is drawn.
    float GetKnobX() const;
    float GetKnobY() const;
    // The number picture's frame for the shown value.
    int GetNumberFrame() const;

    void SetBackgroundTexture(const std::string& fileName);
    void SetFillTexture(const std::string& fileName);
    void SetKnobTexture(const std::string& fileName);
    // Ten frames of frameWidth x frameHeight, laid out in rows across the texture.
    void SetNumbersTexture(const std::string& fileName, float frameWidth, float frameHeight);
    CAnimation* GetNumbersAnimation() const { return numbers_.Get(); }

private:
    std::string LogName() const { return "Slider \"" + GetName() + "\""; }

    bool continuous_ = true;
    bool dragging_ = false;
    float value_ = 0.0f;
    float draggedValue_ = 0.0f;
    int knobSize_ = 5;
    ControlPicture background_;
    ControlPicture fill_;
    ControlPicture knob_;
    ControlPicture numbers_;
};

// A new slider, handed to the entity manager.
CSlider* CreateSlider();

}  // namespace OstrinEngine

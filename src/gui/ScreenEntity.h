#pragma once
// A control that holds a whole page of the game as its children and fades in and out as a
// unit; its sound and video children pause with it. A screen does not track the mouse or its key
// equivalent itself.
#include "gui/GUIControl.h"

namespace OstrinEngine {

class CScreenEntity : public CGUIControl {
public:
    explicit CScreenEntity(const std::string& name);

    // The fade: opacity moves by the multiplier per second; at 0 after a fade-out the screen is
    // hidden, then destroyed or paused.
    void Update(float dt) override;
    // Paused, with the children that stop with a screen.
    void Stop() override;
    void Go() override;
    void OnGainFocus() override { focused_ = true; }
    void OnLostFocus() override { focused_ = false; }

    // Fade out and be destroyed at the end of the fade.
    virtual void ScreenDestroy();
    // A button of the screen was pressed.
    virtual void ButtonPress(const std::string&) {}
    virtual bool IsFocused() const { return focused_; }

    // Shown and fading in (from the opacity it has), every child resumed.
    void ScreenShow();
    // Fading out, every child stopped.
    void ScreenHide();
    float GetFadeSpeedMultiplier() const { return fadeSpeed_; }
    void SetFadeSpeedMultiplier(float multiplier) { fadeSpeed_ = multiplier; }
    bool IsDestroy() const { return destroyAfterHide_; }
    bool IsFadingIn() const { return fadingIn_; }
    bool IsFadingOut() const { return fadingOut_; }

protected:
    void StopChildren();

private:
    bool fadingOut_ = false;
    bool fadingIn_ = false;
    bool destroyAfterHide_ = false;
    bool focused_ = false;
    float fadeSpeed_ = 1.0f;
};

}  // namespace OstrinEngine

#pragma once
// A two-state control: a click released over it flips its state and runs its action; it draws its
// "on" picture (faded with the screen) or its "off" picture (at its own alpha) stretched over its
// rectangle. A picture that could not be loaded is drawn without a texture (see
// gui/ControlPicture.h).
#include <string>

#include "gui/ControlPicture.h"
#include "gui/GUIControl.h"

namespace OstrinEngine {

class CCheckBox : public CGUIControl {
public:
    CCheckBox() = default;

    void Render() override;
    void OnPressed(bool pressed) override;

    void SetOnTexture(const std::string& fileName);
    void SetOffTexture(const std::string& fileName);
    // 0 is off, anything else on; a click stores 0 or 1.
    int GetState() const { return state_; }
    // Stores the value; no action.
    void SetState(int state) { state_ = state; }
    CAnimation* GetOffPicture() const { return off_.Get(); }

private:
    int state_ = 0;
    ControlPicture on_;
    ControlPicture off_;
};

// A new check box, handed to the entity manager.
CCheckBox* CreateCheckBox();

}  // namespace OstrinEngine

#include "gui/GameScreen.h"

#include <algorithm>

namespace OstrinEngine {

CGameScreen::CGameScreen(const std::string& name) : CScreenEx(name) {}

CGameScreen::~CGameScreen() {
    // Not through the virtual: a subclass's part is gone already.
    while (!controls_.empty()) CGameScreen::UnregisterGUIControl(controls_.back());
}

void CGameScreen::RegisterGUIControl(CGUIControl* control) {
    if (!control || control == this) return;
    if (control->GetOwner() && control->GetOwner() != this) control->GetOwner()->UnregisterGUIControl(control);
    controls_.push_back(control);
    control->TakeOwner(this);
}

void CGameScreen::UnregisterGUIControl(CGUIControl* control) {
    const auto end = std::remove(controls_.begin(), controls_.end(), control);
    if (end == controls_.end()) return;
    controls_.erase(end, controls_.end());
    control->LeaveOwner();
}

CGUIControl* CGameScreen::GetGUIControl(const std::string& name) const {
    for (CGUIControl* control : controls_)
        if (control->GetName() == name) return control;
    return nullptr;
}

}  // namespace OstrinEngine

#pragma once
// A screen that keeps the GUI controls belonging to it: a registered control stops tracking the
// mouse itself, and the screen's subclass decides its hover and press. Level screens and scripted
// screens derive from it.
#include <string>
#include <vector>

#include "gui/ScreenEx.h"

namespace OstrinEngine {

class CGameScreen : public CScreenEx {
public:
    explicit CGameScreen(const std::string& name);
    // Every control goes back to the controls without an owner.
    ~CGameScreen() override;

    // Appends the control (a second registration lists it twice) and takes it out of the
    // controls without an owner; a control owned by another screen leaves that screen first.
    void RegisterGUIControl(CGUIControl* control);
    // Erases every entry of the control; when there was one, the control tracks the mouse by
    // itself again. Subclasses that keep controls elsewhere (the play field) route it there.
    virtual void UnregisterGUIControl(CGUIControl* control);

    // The first registered control of that name, or null.
    CGUIControl* GetGUIControl(const std::string& name) const;
    bool HasGUIControl(const std::string& name) const { return GetGUIControl(name) != nullptr; }
    const std::vector<CGUIControl*>& GetGUIControls() const { return controls_; }

private:
    std::vector<CGUIControl*> controls_;
};

}  // namespace OstrinEngine

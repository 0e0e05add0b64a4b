#pragma once
// The screen controller: which screen is current, and the stack of the screens made current, so
// that when the current screen dies the one shown before it comes back. The input focus itself
// is the entity manager's focus stack; the controller only drives it.
//
// The game manager derives from the controller, so it lives at this layer; the screens and the
// entity manager live above it, and the controller reaches them through IControlledScreen, which
// every screen implements. The controller owns no screen and never dereferences one that died:
// a dying screen tells its delegate (OnScreenDestroyed) from its destructor.
#include <vector>

namespace OstrinEngine {

class CScreenEx;
class IControlledScreen;

// How a screen reports to whoever shows it.
class CScreenExDelegate {
public:
    CScreenExDelegate() = default;
    virtual ~CScreenExDelegate() = default;
    CScreenExDelegate(const CScreenExDelegate&) = delete;
    CScreenExDelegate& operator=(const CScreenExDelegate&) = delete;

    // The screen has finished; reported once per screen.
    virtual void OnScreenFinished(IControlledScreen*) {}
    // The screen is being destroyed (called from its destructor).
    virtual void OnScreenDestroyed(IControlledScreen*) {}
};

// What the controller needs of a screen.
class IControlledScreen {
public:
    virtual void SetDelegate(CScreenExDelegate* delegate) = 0;
    // The entity manager's ReleaseFocus and SetFocusTo on the screen.
    virtual void ReleaseScreenFocus() = 0;
    virtual void TakeScreenFocus() = 0;
    virtual CScreenEx* AsScreen() = 0;

protected:
    ~IControlledScreen() = default;
};

class CScreenController : public CScreenExDelegate {
public:
    CScreenController() = default;
    // Screens still shown stop reporting to the dying controller.
    ~CScreenController() override;

    void OnScreenDestroyed(IControlledScreen* screen) override;
    // No screen reports to this controller any more, and it forgets them all: called at
    // shutdown, before the entity manager deletes the screens left.
    virtual void ReleaseScreens();

    // Null clears the current screen (its focus is released; the stack stays).
    void SetCurrentScreen(IControlledScreen* screen);
    IControlledScreen* GetCurrentScreen() const { return current_; }
    // Bottom first; a screen stands once for every time it was made current over another.
    const std::vector<IControlledScreen*>& GetScreenStack() const { return stack_; }

private:
    std::vector<IControlledScreen*> stack_;
    IControlledScreen* current_ = nullptr;
};

}  // namespace OstrinEngine

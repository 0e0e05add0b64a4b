#pragma once
// A screen with a timer of its own, a one-shot "finished" state reported to whoever showed it
// (its delegate, the screen controller), and the listener sides through which its buttons and
// list boxes report. Built by its constructor into the entity manager, which owns it from then.
#include "gui/ScreenEntity.h"
#include "gui/ScreenListeners.h"
#include "script/ScreenController.h"
#include "util/Timer.h"

namespace OstrinEngine {

class CScreenEx : public CScreenEntity, public CButtonListener, public CListboxListener, public IControlledScreen {
public:
    explicit CScreenEx(const std::string& name);
    // Finishes if it had not, then tells the delegate it dies; never throws.
    ~CScreenEx() override;

    void Update(float dt) override;
    // OnShow, then ScreenShow.
    void Show() override;
    // The fade-out to destruction, finishing at once.
    void ScreenDestroy() override;

    virtual void OnShow() {}
    virtual void OnFinish() {}

    // Only the first call acts.
    void Finish();
    bool IsFinished() const { return finished_; }
    Timer& GetTimer() { return timer_; }
    void SetTimerPaused(bool paused) { timerPaused_ = paused; }

    // Registers the entity with the entity manager (one the manager only kept, such as a
    // script-made text or rendered entity, is updated from then on) and makes it the last child
    // of the screen. An entity registered already is attached but not registered again (a log
    // line says so, and the answer is false): every entity is updated, drawn and deleted once.
    bool AttachElement(CEntity* entity);

    // Call the global "ScreenButtonMouseEnter" / "ScreenButtonMouseLeave" with the name.
    void OnButtonMouseEnter(const std::string& name) override;
    void OnButtonMouseLeave(const std::string& name) override;

    // IControlledScreen
    void SetDelegate(CScreenExDelegate* delegate) override { delegate_ = delegate; }
    CScreenExDelegate* GetDelegate() const { return delegate_; }
    void ReleaseScreenFocus() override;
    void TakeScreenFocus() override;
    CScreenEx* AsScreen() override { return this; }

private:
    bool finished_ = false;
    Timer timer_;
    bool timerPaused_ = false;
    CScreenExDelegate* delegate_ = nullptr;
};

// A new screen with an empty name, owned by the entity manager.
CScreenEx* CreateScreen();

}  // namespace OstrinEngine

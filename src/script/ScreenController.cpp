#include "script/ScreenController.h"

#include <algorithm>

namespace OstrinEngine {

CScreenController::~CScreenController() { ReleaseScreens(); }

void CScreenController::SetCurrentScreen(IControlledScreen* screen) {
    if (screen == current_) return;
    if (current_) current_->ReleaseScreenFocus();
    current_ = screen;
    if (!screen) return;
    if (stack_.empty() || stack_.back() != screen) stack_.push_back(screen);
    screen->SetDelegate(this);
    screen->TakeScreenFocus();
}

void CScreenController::OnScreenDestroyed(IControlledScreen* screen) {
    stack_.erase(std::remove(stack_.begin(), stack_.end(), screen), stack_.end());
    if (screen != current_) return;
    if (!stack_.empty()) {
        SetCurrentScreen(stack_.back());
        return;
    }
    current_ = nullptr;
}

void CScreenController::ReleaseScreens() {
    // Every screen that reports here stands on the stack (it leaves the stack only by dying and
    // telling us), so no screen keeps a pointer to the controller afterwards. Forgetting the
    // stack too leaves no pointer to a screen that dies unreported.
    std::vector<IControlledScreen*> screens;
    screens.swap(stack_);
    current_ = nullptr;
    for (IControlledScreen* screen : screens) screen->SetDelegate(nullptr);
}

}  // namespace OstrinEngine

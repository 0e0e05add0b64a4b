#include "gui/GUIControl.h"

#include <algorithm>

#include "gui/GUIInput.h"
#include "gui/GameScreen.h"
#include "media/AudioManager.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

// Lives until exit: a control dying during static teardown still finds it.
std::vector<CGUIControl*>& Unowned() {
    static auto* list = new std::vector<CGUIControl*>();
    return *list;
}

}  // namespace

struct CGUIControl::ScriptAction {
    luabind::object handler;
    luabind::object argument;
    std::string position;  // the script line that set the action
};

CGUIControl::CGUIControl() : script_(std::make_unique<ScriptAction>()) { JoinUnowned(); }

CGUIControl::~CGUIControl() {
    UnregisterFromOwner();
    LeaveUnowned();
    ClearStates();
}

void CGUIControl::JoinUnowned() {
    Unowned().push_back(this);
    ++unownedEntries_;
}

void CGUIControl::LeaveUnowned() {
    if (unownedEntries_ == 0) return;
    auto& list = Unowned();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    unownedEntries_ = 0;
}

void CGUIControl::OnDestroy() {
    CRenderedEntity::OnDestroy();
    UnregisterFromOwner();
}

void CGUIControl::UnregisterFromOwner() noexcept {
    if (!owner_) return;
    try {
        owner_->UnregisterGUIControl(this);
    } catch (...) {
        // The owner's bookkeeping only; nothing to pass on from a destructor.
    }
    owner_ = nullptr;
}

const std::vector<CGUIControl*>& CGUIControl::GetUnownedControls() { return Unowned(); }

void CGUIControl::TakeOwner(CGameScreen* owner) {
    LeaveUnowned();
    ClearStates();
    owner_ = owner;
}

void CGUIControl::LeaveOwner() {
    owner_ = nullptr;
    JoinUnowned();
    ClearStates();
}

void CGUIControl::ClearStates() { mouseOver_ = pressed_ = rightPressed_ = false; }

void CGUIControl::ChangeMouseOver(bool over) {
    if (mouseOver_ == over) return;
    OnMouseOver(over);
    mouseOver_ = over;
}

void CGUIControl::ChangePressed(bool pressed) {
    if (pressed_ == pressed) return;
    OnPressed(pressed);
    pressed_ = pressed;
}

void CGUIControl::ChangeRightPressed(bool pressed) {
    if (rightPressed_ == pressed) return;
    OnRightPressed(pressed);
    rightPressed_ = pressed;
}

void CGUIControl::OnPressed(bool pressed) {
    if (!pressed && pressed_ && mouseOver_ && !cancellingPress_) Action();
}

void CGUIControl::CancelPress() {
    if (!pressed_) return;
    cancellingPress_ = true;
    ChangePressed(false);
    cancellingPress_ = false;
}

void CGUIControl::SetAction(const std::string& name) {
    actionName_ = name;
    script_->position = CScriptManager::ScriptPosition();
}

void CGUIControl::SetAction(const std::string& name, const luabind::object& handler) {
    actionName_ = name;
    script_->handler = CScriptManager::Instance().Anchor(handler);
    script_->position = CScriptManager::ScriptPosition();
}

void CGUIControl::SetAction(const std::string& name, const luabind::object& handler, const luabind::object& argument) {
    SetAction(name, handler);
    script_->argument = CScriptManager::Instance().Anchor(argument);
}

void CGUIControl::Action() {
    if (!enabled_) return;
    if (!actionSound_.empty())
        if (CAudioManager* audio = CAudioManager::Current()) audio->PlaySound(actionSound_);
    if (actionName_.empty()) return;
    // Copies: the handler's method may set another action on this control.
    const ScriptCallee callee = ScriptCallee("action", actionName_)
                                    .Of(GetName().empty() ? "a control" : "the control", GetName())
                                    .RegisteredAt(script_->position);
    if (!IsLuaTrue(script_->handler)) {
        CScriptManager::Instance().CallFunction(callee);
        return;
    }
    const luabind::object handler = script_->handler;
    const luabind::object argument = script_->argument;
    if (IsLuaTrue(argument))
        CallScriptMethodPassingErrors(callee, handler, argument);
    else
        CallScriptMethodPassingErrors(callee, handler);
}

void CGUIControl::SetRect(float x, float y, float width, float height) {
    rect_[0] = x;
    rect_[1] = y;
    rect_[2] = width;
    rect_[3] = height;
}

bool CGUIControl::TestPoint(float x, float y) {
    const float right = rect_[0] + rect_[2], bottom = rect_[1] + rect_[3];
    return rect_[0] <= x && x <= right && rect_[1] <= y && y <= bottom;
}

void CGUIControl::OnPositionChanged() {
    CRenderedEntity::OnPositionChanged();
    rect_[0] = GetScrX() - rect_[2] * 0.5f;
    rect_[1] = GetScrY() - rect_[3] * 0.5f;
}

void CGUIControl::Update(float) {
    IGUIInput& input = GetGUIInput();
    if (keyEquivalent_ > 0 && input.KeyDown(keyEquivalent_)) Action();
    if (!owner_) {
        float x = 0.0f, y = 0.0f;
        input.GetMousePos(&x, &y);
        if (!TestPoint(x, y)) {
            ChangeMouseOver(false);
        } else {
            // A copy: hooks may make, take or delete controls. Those deleted or taken out of the
            // list meanwhile are skipped.
            const std::vector<CEntityHandle<CGUIControl>> others(Unowned().begin(), Unowned().end());
            for (const CEntityHandle<CGUIControl>& handle : others) {
                CGUIControl* other = handle.Get();
                if (other == this || !other || other->unownedEntries_ == 0) continue;
                if (!other->TestPoint(x, y) || other->IsPaused() || !other->IsVisible()) continue;
                const float layer = GetLayer(), otherLayer = other->GetLayer();
                if (otherLayer > layer || (otherLayer == layer && other->GetScrZ() > GetScrZ())) {
                    // A press the cover hid is dropped: its release would be a click nobody made.
                    ChangeMouseOver(false);
                    CancelPress();
                    return;
                }
                other->ChangeMouseOver(false);
            }
            ChangeMouseOver(true);
            if (input.KeyDown(kLeftButton)) ChangePressed(true);
            if (input.KeyDown(kRightButton)) ChangeRightPressed(true);
        }
    }
    if (input.KeyUp(kLeftButton) || !input.KeyHeld(kLeftButton)) ChangePressed(false);
    if (input.KeyUp(kRightButton) || !input.KeyHeld(kRightButton)) ChangeRightPressed(false);
}

}  // namespace OstrinEngine

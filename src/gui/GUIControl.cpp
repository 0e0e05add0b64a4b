#include "gui/GUIControl.h"

#include <algorithm>

#include "gui/GUIInput.h"
#include "gui/GameScreen.h"
#include "media/AudioManager.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

// A list of controls in which one taken out leaves a hole (null) at its slot: holes are closed
// when most of it is holes, or when someone reads it and nobody walks it.
struct SlotList {
    std::vector<CGUIControl*> slots;
    size_t holes = 0;
    int walking = 0;
    uint64_t version = 0;

    size_t Add(CGUIControl* control) {
        ++version;
        slots.push_back(control);
        return slots.size() - 1;
    }
    template <class SlotOf>
    void Remove(size_t slot, SlotOf&& slotOf) {
        ++version;
        slots[slot] = nullptr;
        ++holes;
        if (holes * 2 > slots.size()) Compact(slotOf);
    }
    template <class SlotOf>
    void Compact(SlotOf&& slotOf) {
        if (holes == 0 || walking > 0) return;
        size_t kept = 0;
        for (CGUIControl* control : slots) {
            if (!control) continue;
            slotOf(control) = kept;
            slots[kept++] = control;
        }
        slots.resize(kept);
        holes = 0;
    }
};

// Lives until exit: a control dying during static teardown still finds it.
SlotList& Unowned() {
    static auto* list = new SlotList();
    return *list;
}

// The controls that have the hover, in no order.
std::vector<CGUIControl*>& Hovered() {
    static auto* list = new std::vector<CGUIControl*>();
    return *list;
}

uint64_t g_hitAreas = 0;

// The unowned controls that a cover check takes into account at one point, in list order, with
// the highest (layer, screen Z) among each one and those before it; good while nothing it was
// built from changed.
struct Cover {
    struct Key {
        float x, y;
        uint64_t screen, list, hitAreas, update;
        bool operator==(const Key& o) const {
            return x == o.x && y == o.y && screen == o.screen && list == o.list && hitAreas == o.hitAreas &&
                   update == o.update;
        }
    };
    bool built = false;
    uint64_t build = 0;
    Key key{};
    std::vector<CGUIControl*> pickable;
    std::vector<std::pair<float, float>> highest;
};

Cover& TheCover() {
    static auto* cover = new Cover();
    return *cover;
}

bool Higher(const std::pair<float, float>& a, const std::pair<float, float>& b) {
    return a.first > b.first || (a.first == b.first && a.second > b.second);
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
    if (unowned_) return;
    unownedSlot_ = Unowned().Add(this);
    unowned_ = true;
}

void CGUIControl::LeaveUnowned() {
    if (!unowned_) return;
    unowned_ = false;
    Unowned().Remove(unownedSlot_, [](CGUIControl* c) -> size_t& { return c->unownedSlot_; });
}

void CGUIControl::HitAreaChanged() { ++g_hitAreas; }

void CGUIControl::SetMouseOverFlag(bool over) {
    if (mouseOver_ == over) return;
    mouseOver_ = over;
    std::vector<CGUIControl*>& hovered = Hovered();
    if (over) {
        hoveredSlot_ = hovered.size();
        hovered.push_back(this);
        return;
    }
    CGUIControl* last = hovered.back();
    hovered[hoveredSlot_] = last;
    last->hoveredSlot_ = hoveredSlot_;
    hovered.pop_back();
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

const std::vector<CGUIControl*>& CGUIControl::GetUnownedControls() {
    SlotList& list = Unowned();
    list.Compact([](CGUIControl* c) -> size_t& { return c->unownedSlot_; });
    return list.slots;
}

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

void CGUIControl::ClearStates() {
    SetMouseOverFlag(false);
    pressed_ = rightPressed_ = false;
}

void CGUIControl::ChangeMouseOver(bool over) {
    if (mouseOver_ == over) return;
    OnMouseOver(over);
    SetMouseOverFlag(over);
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
    HitAreaChanged();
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
    HitAreaChanged();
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
            if (IsCoveredAt(x, y)) {
                // A press the cover hid is dropped: its release would be a click nobody made.
                ChangeMouseOver(false);
                CancelPress();
                return;
            }
            ChangeMouseOver(true);
            if (input.KeyDown(kLeftButton)) ChangePressed(true);
            if (input.KeyDown(kRightButton)) ChangeRightPressed(true);
        }
    }
    if (input.KeyUp(kLeftButton) || !input.KeyHeld(kLeftButton)) ChangePressed(false);
    if (input.KeyUp(kRightButton) || !input.KeyHeld(kRightButton)) ChangeRightPressed(false);
}

bool CGUIControl::IsCoveredAt(float x, float y) {
    Cover& cover = TheCover();
    const auto keyNow = [x, y] {
        return Cover::Key{x, y, CEntity::ScreenGeneration(), Unowned().version, g_hitAreas,
                          CEntityManager::UpdateCount()};
    };
    if (!cover.built || !(cover.key == keyNow())) {
        // Each control's hit test once per point and frame, not once per control under the
        // pointer.
        ++cover.build;
        cover.pickable.clear();
        cover.highest.clear();
        SlotList& list = Unowned();
        ++list.walking;
        for (size_t i = 0; i < list.slots.size(); ++i) {
            CGUIControl* other = list.slots[i];
            if (!other || !other->TestPoint(x, y) || other->IsPaused() || !other->IsVisible()) continue;
            std::pair<float, float> key{other->GetLayer(), other->GetScrZ()};
            if (!cover.highest.empty() && !Higher(key, cover.highest.back())) key = cover.highest.back();
            other->coverBuild_ = cover.build;
            other->coverIndex_ = cover.pickable.size();
            cover.pickable.push_back(other);
            cover.highest.push_back(key);
        }
        --list.walking;
        // Hit tests run no scripts, but a key read now counts whatever they touched.
        cover.key = keyNow();
        cover.built = true;
    }
    const std::pair<float, float> own{GetLayer(), GetScrZ()};
    // The first pickable control above this one, in list order.
    const size_t firstAbove = static_cast<size_t>(
        std::upper_bound(cover.highest.begin(), cover.highest.end(), own,
                         [](const std::pair<float, float>& value, const std::pair<float, float>& element) {
                             return Higher(element, value);
                         }) -
        cover.highest.begin());
    std::vector<CGUIControl*> losing;
    for (CGUIControl* other : Hovered())
        if (other != this && other->unowned_ && other->coverBuild_ == cover.build && other->coverIndex_ < firstAbove)
            losing.push_back(other);
    std::sort(losing.begin(), losing.end(),
              [](const CGUIControl* a, const CGUIControl* b) { return a->coverIndex_ < b->coverIndex_; });
    const uint64_t build = cover.build;
    const Cover::Key key = cover.key;
    for (const CEntityHandle<CGUIControl>& handle : std::vector<CEntityHandle<CGUIControl>>(losing.begin(), losing.end())) {
        CGUIControl* other = handle.Get();
        if (other && other->unowned_) other->ChangeMouseOver(false);
        // A hook changed what the cover was built from: the rest asks afresh.
        if (cover.build != build || !(key == keyNow())) return IsCoveredAtSlowly(x, y);
    }
    return firstAbove < cover.pickable.size();
}

bool CGUIControl::IsCoveredAtSlowly(float x, float y) {
    // A copy: hooks may make, take or delete controls. Those deleted or taken out of the list
    // meanwhile are skipped.
    const std::vector<CEntityHandle<CGUIControl>> others(GetUnownedControls().begin(), GetUnownedControls().end());
    for (const CEntityHandle<CGUIControl>& handle : others) {
        CGUIControl* other = handle.Get();
        if (other == this || !other || !other->unowned_) continue;
        if (!other->TestPoint(x, y) || other->IsPaused() || !other->IsVisible()) continue;
        const float layer = GetLayer(), otherLayer = other->GetLayer();
        if (otherLayer > layer || (otherLayer == layer && other->GetScrZ() > GetScrZ())) return true;
        other->ChangeMouseOver(false);
    }
    return false;
}

}  // namespace OstrinEngine

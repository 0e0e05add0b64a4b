#pragma once
// The base of every control and of every screen: enabled flag, hover and press states with their
// hooks, an action (a name, an optional script handler and argument, an optional sound), a tag,
// a key equivalent and a hit rectangle kept centred on the control's screen position.
//
// A control either has an owner screen, which sets its hover and press, or none; controls
// without an owner track the mouse themselves against one another, through one process-wide
// list that holds no ownership. The entity manager owns controls like every entity.
#include <memory>
#include <string>
#include <vector>

#include <luabind/object_fwd.hpp>

#include "scene/RenderedEntity.h"

namespace OstrinEngine {

class CGameScreen;

class CGUIControl : public CRenderedEntity {
public:
    // Joins the list of controls without an owner; the creator hands it to the entity manager.
    CGUIControl();
    // Leaves its owner and every place in the list; never throws.
    ~CGUIControl() override;

    // Leaves its owner at once, so that no screen picks or names a control on its way out.
    void OnDestroy() override;
    void Update(float dt) override;
    void OnPositionChanged() override;
    bool TestPoint(float x, float y) override;

    // The state is about to change (called before the flag takes the value).
    virtual void OnPressed(bool pressed);
    virtual void OnMouseOver(bool) {}
    virtual void OnRightPressed(bool) {}

    void ChangeMouseOver(bool over);
    void ChangePressed(bool pressed);
    void ChangeRightPressed(bool pressed);
    bool IsMouseOver() const { return mouseOver_; }
    bool IsPressed() const { return pressed_; }

    // Plays the sound and calls the handler's method (or the global function) of the action's
    // name; nothing while disabled.
    void Action();
    // The name alone; a handler and argument set before stay.
    void SetAction(const std::string& name);
    void SetAction(const std::string& name, const luabind::object& handler);
    void SetAction(const std::string& name, const luabind::object& handler, const luabind::object& argument);
    void SetActionSound(const std::string& name) { actionSound_ = name; }
    void SetTag(int tag) { tag_ = tag; }
    int GetTag() const { return tag_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }
    void SetKeyEquivalent(int key) { keyEquivalent_ = key; }
    int GetKeyEquivalent() const { return keyEquivalent_; }
    // Stored as given; recentred on the next position change.
    void SetRect(float x, float y, float width, float height);
    float GetRectX() const { return rect_[0]; }
    float GetRectY() const { return rect_[1]; }
    float GetRectWidth() const { return rect_[2]; }
    float GetRectHeight() const { return rect_[3]; }

    CGameScreen* GetOwner() const { return owner_; }

    // The controls without an owner, in order of entry.
    static const std::vector<CGUIControl*>& GetUnownedControls();
    // What a control's own hit test answers changed in a way its screen values do not show (its
    // rectangle, its pictures, its test mode).
    static void HitAreaChanged();

protected:
    // Lets go of a press without a click: release hooks see IsCancellingPress() and act on
    // nothing. A control covered while pressed is released this way.
    void CancelPress();
    bool IsCancellingPress() const { return cancellingPress_; }

    // Owners take a control out of the list and give it back (states cleared both ways).
    friend class CGameScreen;
    void TakeOwner(CGameScreen* owner);
    void LeaveOwner();

private:
    struct ScriptAction;
    void JoinUnowned();
    void LeaveUnowned();
    void ClearStates();
    void SetMouseOverFlag(bool over);
    // Whether another control without an owner lies above this one at the point; those below it
    // that have the hover lose it, in list order, up to the first one above.
    bool IsCoveredAt(float x, float y);
    // The same, asking every other control (used when a hover hook changed the scene meanwhile).
    bool IsCoveredAtSlowly(float x, float y);
    // The owner's way of letting go of this control while it dies.
    void UnregisterFromOwner() noexcept;

    bool enabled_ = true;
    bool mouseOver_ = false;
    bool pressed_ = false;
    bool rightPressed_ = false;
    bool cancellingPress_ = false;
    std::string actionName_;
    std::unique_ptr<ScriptAction> script_;  // handler and argument
    std::string actionSound_;
    int tag_ = -1;
    int keyEquivalent_ = -1;
    float rect_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CGameScreen* owner_ = nullptr;
    bool unowned_ = false;  // in the list of controls without an owner, at unownedSlot_
    size_t unownedSlot_ = 0;
    size_t hoveredSlot_ = 0;  // in the list of hovered controls while mouseOver_
    // The control's place among the pickable ones of the cover that was built coverBuild_.
    uint64_t coverBuild_ = 0;
    size_t coverIndex_ = 0;
};

}  // namespace OstrinEngine

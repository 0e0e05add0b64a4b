#pragma once
// The base of every scene object: a local transform and opacity, a name, state flags and a place
// in a tree (one parent, ordered children). Screen ("Scr") values are composed through the
// parents and kept until something they depend on changes, so that a frame that asks every entity
// for them costs as much as the entities, however deep the tree. An entity owns neither its parent
// nor its children.
//
// Ownership: entities live on the heap and the entity manager owns every one of them. A concrete
// class hands itself over at creation, in its constructor or Create function:
// CEntityManager::Enqueue(this) for an entity that is updated and found by name, or
// CEntityManager::Adopt(this) for one that only draws. From then on nobody else deletes it:
// Destroy() flags it and the manager deletes it at the start of its next update. Whoever keeps a
// pointer to it beyond the current call keeps a CEntityHandle instead (scene/EntityHandle.h).
#include <cstdint>
#include <string>
#include <vector>

#include "scene/EntityHandle.h"
#include "scene/SceneMemory.h"

namespace OstrinEngine {

class CEntityManager;

class CEntity : public CWeakTarget {
public:
    OSTRIN_SCENE_MEMORY

    CEntity();
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;
    // Leaves no pointer to itself behind: out of the parent's children, the render list, every
    // place on the focus stack and the manager's lists; its handles answer null; the children
    // become roots.
    virtual ~CEntity();

    virtual void OnDestroy() {}
    // Entities that go with this one when it is destroyed, each wholly (its subtree and what goes
    // with it) before this one's OnDestroy: a composition sequence's elements. Asked once, as the
    // entity is flagged, so that the walk stays a loop however deep such holders nest.
    virtual std::vector<CEntityHandle<CEntity>> DestroyedAlong() const { return {}; }
    virtual void Update(float) {}
    virtual void Render() {}
    virtual bool IsAlive() const { return !destroyed_; }
    virtual void Hide();
    virtual void Show();
    virtual void Stop() { SetPaused(true); }
    virtual void Go() { SetPaused(false); }
    virtual void OnGainFocus() {}
    virtual void OnLostFocus() {}
    virtual void OnRegister() {}
    virtual void OnAttached() {}
    // The position (or scale) of the entity or of an ancestor changed: called on every entity of
    // the subtree below the one that changed, children before their parent.
    virtual void OnPositionChanged() {}
    virtual void OnScaleChanged() {}
    virtual void RefreshRenderList();
    float GetScrX() const { return Screen().x; }
    float GetScrY() const { return Screen().y; }
    float GetScrAngle() const { return Screen().angle; }
    float GetScrOpacity() const { return Screen().opacity; }
    float GetScrScaleX() const { return Screen().scaleX; }
    float GetScrScaleY() const { return Screen().scaleY; }

    float GetX() const { return x_; }
    float GetY() const { return y_; }
    float GetZ() const { return z_; }
    float GetAngle() const { return angle_; }
    float GetOpacity() const { return opacity_; }
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    // The larger of the two scales, X on a tie.
    float GetScale() const { return scaleX_ >= scaleY_ ? scaleX_ : scaleY_; }
    float GetScrScale() const;
    // Composed up the parents, or up a composition element's parent element where it has no
    // parent (ComposeScrZ).
    float GetScrZ() const { return Screen().z; }
    const std::string& GetName() const { return name_; }
    CEntity* GetParent() const { return parent_; }
    // A composition element's parent element: what it hangs below besides its parent. Screen
    // values follow it where the element has no parent. Null for every other entity.
    virtual CEntity* GetParentElement() const { return nullptr; }
    // Whether composition elements hang below this one as their parent element.
    virtual bool HasChildElements() const { return false; }
    const std::vector<CEntity*>& GetChildren() const {
        if (childHoles_ > 0) CompactChildren();
        return children_;
    }
    bool HasChilds() const { return children_.size() > childHoles_; }
    bool IsOwnRespondable() const { return respondable_; }
    bool GetRespondableParent() const { return respondableParent_; }
    bool GetConsiderParentOpacity() const { return considerParentOpacity_; }
    // The raw layer; GetLayer is the effective one.
    float GetOwnLayer() const { return layer_; }
    // The own layer, else the nearest ancestor's non-zero layer, else 0.
    float GetLayer() const { return Screen().layer; }
    // The parent's full name, ".", the own name; a root's is its name.
    std::string GetFullName() const;

    void SetX(float x);
    void SetY(float y);
    void SetXY(float x, float y);
    // Stores the local position that puts the entity at screen (x, y).
    void SetScrXY(float x, float y);
    void SetScrX(float x) { SetScrXY(x, GetScrY()); }
    void SetScrY(float y) { SetScrXY(GetScrX(), y); }
    void SetZ(float z);
    void SetScrZ(float z);
    void SetLayer(float layer);
    void SetAngle(float angle);
    void SetScrAngle(float angle);
    // Kept within [0, 1].
    void SetOpacity(float opacity);
    void SetScale(float scale);
    void SetScaleX(float scale);
    void SetScaleY(float scale);
    void SetScrScaleX(float scale);
    void SetScrScaleY(float scale);
    void SetVisible(bool visible);
    void SetActive(bool active) { active_ = active; }
    void SetName(const std::string& name) { name_ = name; }
    void SetRespondable(bool respondable);
    void SetRespondableParent(bool respondableParent);
    void SetConsiderParentOpacity(bool consider);

    // Rises with every change to what screen values, visibility and pausing depend on.
    static uint64_t ScreenGeneration();

    bool IsDestroyed() const { return destroyed_; }
    // Without a parent, the own flags: no walk through parent elements, whose values change far
    // more often than these.
    bool IsHidden() const { return parent_ ? Screen().hidden : hidden_; }
    bool IsPaused() const { return parent_ ? Screen().paused : paused_; }
    bool IsVisible() const;
    bool IsActive() const;
    bool IsRespondable() const;
    bool IsInRenderList() const { return inRenderList_; }
    // Whether the entity manager (or its waiting list) owns the entity already.
    bool IsOwnedByManager() const { return registry_ != Registry::None; }

    // Appends the entity to the children of `parent` (null: nothing happens). Refused, with a
    // log line, when `parent` is the entity itself or hangs below it: parents and parent
    // elements stay acyclic together, so every walk up either ends.
    void AttachTo(CEntity* parent);
    void Detach();
    // Whether `ancestor` is this entity or lies above it, through parents and parent elements.
    bool IsSelfOrDescendantOf(const CEntity* ancestor) const;

    // Flags the entity and its subtree; the manager deletes them at the start of its next update.
    void Destroy();
    void DestroyChildren();
    // Destroys and detaches every child that is an effector (a class that answers IsEffector).
    void DestroyEffectors();
    virtual bool IsEffector() const { return false; }
    // Whether a script that made this entity with its class's constructor owns it while it is
    // neither registered with the manager nor attached to a parent: collecting the script's value
    // then destroys it (text entities and key-frame effectors).
    virtual bool IsOwnedByItsScriptWhileLoose() const { return false; }

protected:
    // What an entity's screen values are composed of, as kept between changes.
    struct ScreenValues {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float angle = 0.0f;
        // Of the angle, once hasTrig says so: those composing on these values ask for them.
        float cosAngle = 1.0f, sinAngle = 0.0f;
        bool hasTrig = false;
        float scaleX = 1.0f, scaleY = 1.0f;
        float opacity = 1.0f;
        float layer = 0.0f;
        // Through the parents without their rotation.
        float flatX = 0.0f, flatY = 0.0f;
        bool hidden = false;  // the entity or an ancestor
        bool paused = false;  // the entity or an ancestor
        bool blockedAbove = false;  // an ancestor answers for its subtree and does not respond
        bool viaParentElement = false;  // composed through a parent element somewhere up
    };

    const ScreenValues& Screen() const;
    // The transform from the base's values (null without a base, GetScrZBase): the entity
    // rules here; x, y, angle, scales, opacity and z are up to the class.
    virtual void ComposeScreen(const ScreenValues* base, ScreenValues& out) const;
    // Something that the screen values of this entity, its subtree and every element that hangs
    // below it depend on changed.
    void ScreenChanged();
    // Moves a child to the end of the children (nothing when it is not one).
    void MoveChildToBack(CEntity* child);
    // Whether a position change reaches the children.
    virtual bool PassesPositionToChildren() const { return true; }

    // This entity's screen Z from the screen Z of the entity it is composed on (its parent, else
    // its parent element; 0 without either).
    virtual float ComposeScrZ(float baseScrZ) const { return parent_ ? baseScrZ + z_ : z_; }

private:
    friend class CEntityManager;
    friend void LuaConstructedValueCollected(CEntity* entity);

    // Where the manager keeps the entity, so that removal needs no search when it keeps it
    // nowhere. Doomed: taken out of every list by the deletion pass that is about to delete it.
    enum class Registry { None, Held, Pending, All, Unqueued, Doomed };

    void SetPaused(bool paused);
    // The hooks on the whole subtree, by index: a hook may attach or detach children.
    void ForwardPositionChanged();
    void ForwardScaleChanged();
    static void MarkDestroyed(CEntity* entity);
    static void RaiseResortFlag();
    CEntity* GetScrZBase() const { return parent_ ? parent_ : GetParentElement(); }
    bool HasHiddenAncestor() const { return parent_ && parent_->IsHidden(); }
    // RefreshRenderList within one of the manager's passes, which skips the entities it has
    // refreshed already (0: no pass, nothing skipped).
    void RefreshRenderListOnce(uint64_t pass);
    void RefreshSubtree(bool hidden, uint64_t pass);

    float x_ = 0.0f, y_ = 0.0f, z_ = 0.0f;
    float layer_ = 0.0f;
    float angle_ = 0.0f;
    std::string name_;
    float opacity_ = 1.0f;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    bool destroyed_ = false;
    bool hidden_ = false;
    bool paused_ = false;
    bool visible_ = true;
    bool active_ = true;
    bool inRenderList_ = false;
    bool listedDead_ = false;  // in the manager's list for its next deletion pass
    bool respondable_ = true;
    bool considerParentOpacity_ = true;
    bool respondableParent_ = false;
    // A detached child leaves a hole (null), closed before anyone reads the children, so that
    // detaching in any order costs the same; the last child leaves none. childSlot_ is the
    // entity's index in its parent's.
    void CompactChildren() const;
    void TakeOutOfParent();
    mutable std::vector<CEntity*> children_;
    mutable size_t childHoles_ = 0;
    size_t childSlot_ = 0;
    CEntity* parent_ = nullptr;
    Registry registry_ = Registry::None;
    int focusCount_ = 0;
    // The last of the manager's passes over the tree (each takes a new number) that reached the
    // entity.
    uint64_t pass_ = 0;
    // Rises with each entity that joins the manager's list of all entities or of adopted ones,
    // so that it orders each list.
    uint64_t joinOrder_ = 0;
    // Kept screen values: good while not dirty and, for those composed through a parent element
    // (which lists no elements below it), while nothing at all changed since.
    mutable ScreenValues screen_;
    // While screen values are composed: the entity composed next, below this one.
    mutable const CEntity* composeBelow_ = nullptr;
    mutable bool screenDirty_ = true;
    mutable uint64_t screenStamp_ = 0;
    // The render list's slot, while listed.
    size_t renderSlot_ = 0;
};

// The binding library's hook (util/LuaBinding.h): a script's value that made `entity` with a
// constructor was collected.
void LuaConstructedValueCollected(CEntity* entity);

}  // namespace OstrinEngine

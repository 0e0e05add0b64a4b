#pragma once
// A set of composition elements played as one timed animation: the elements hang below one
// another by name, advance on a common clock scaled by a speed, and the whole ends after a
// duration (stopping, destroying itself or starting over) and then runs a script action. It is
// itself an element without animation, so it can be an element of another sequence.
//
// Ownership: the entity manager owns the sequence and its elements like every entity; the
// sequence holds its elements through handles and destroys them when it is destroyed or lets
// one go. An element belongs to one sequence, once; a sequence the manager already updates
// (one attached to an entity) is refused as an element, and one held as an element is not
// queued when attached. Removing an element unhooks every element that hung below it.
//
// Sequences nest as deep as a script makes them: every pass over the elements (update, drawing,
// rewinding, marking transforms dirty, destruction) is a loop over an explicit stack that visits
// them in the order a pass of each sequence over its own elements would.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <luabind/object_fwd.hpp>

#include "scene/CompositionElement.h"

namespace OstrinEngine {

class CCompositionSequence : public CCompositionElement {
public:
    CCompositionSequence();
    ~CCompositionSequence() override;

    // The elements go with the sequence, in the same manager update.
    std::vector<CEntityHandle<CEntity>> DestroyedAlong() const override;
    void Update(float dt) override;
    void Render() override;
    void OnAttached() override;
    void SetTransformDirty(bool dirty) override;
    void SetVisible(bool visible) override;
    void Rewind(float time) override;
    void Rewind(bool toEnd) override;
    CCompositionSequence* AsSequence() override { return this; }

    // False, with a warning, when refused (see above).
    bool AddElement(CCompositionElement* element);
    void RemoveElement(CCompositionElement* element);
    CCompositionElement* GetElementByName(const std::string& name) const;
    // Links the named child below the named parent at the next play or frame.
    void RegisterParentInfo(const std::string& childName, const std::string& parentName);
    void ResolveParentInfo();
    void ApplyDurationToElements();
    size_t GetElementCount() const {
        if (elementHoles_ > 0) CompactElements();
        return elements_.size();
    }
    CCompositionElement* GetElement(size_t index) const {
        if (elementHoles_ > 0) CompactElements();
        return elements_[index].Get();
    }

    void SetDuration(float seconds);
    float GetDuration() const { return duration_; }
    void SetSpeed(float speed);
    float GetSpeed() const { return speed_; }
    void SetCyclic(bool cyclic) { cyclic_ = cyclic; }
    bool IsCyclic() const { return cyclic_; }
    void SetDestroysOnEnd(bool destroys) { destroysOnEnd_ = destroys; }
    bool IsDestroysOnEnd() const { return destroysOnEnd_; }
    float GetCurrentTime() const { return currentTime_; }
    // Whether the elements take the sequence's opacity.
    void SetPropagateOpacity(bool propagate) { propagateOpacity_ = propagate; }
    bool IsRegistered() const { return registered_; }
    bool IsSequencePaused() const { return sequencePaused_; }

    // The global function of that name (an object set before stays set), or the method of that
    // name on the object.
    void SetEndAction(const std::string& name);
    void SetEndAction(const std::string& name, const luabind::object& object);

    void Play();
    void PlayWithDelay(float seconds);
    void PlayFrom(float start, float stopAt);
    void PlayFrom(float start) { PlayFrom(start, -1.0f); }
    void Pause() { sequencePaused_ = true; }
    void Resume();

private:
    // The sequence's own part of each pass, before its elements: whether the elements take
    // part, and with what (the scaled time step, the opacity factor, the elements' time).
    bool BeginUpdate(float& dt);
    bool BeginRender(float& opacityFactor);
    float BeginRewind(float time);
    // Whether `inner` is `outer` or held within it, at any depth.
    static bool Holds(const CCompositionSequence* outer, const CCompositionSequence* inner);
    void RunEndAction();
    // The live elements, as handles taken before a pass that may reach scripts.
    std::vector<CEntityHandle<CCompositionElement>> Snapshot() const;

    bool speedSet_ = false;
    bool durationSet_ = false;
    bool cyclic_ = false;
    bool delayPending_ = false;
    bool destroysOnEnd_ = true;
    bool sequencePaused_ = false;
    bool registered_ = false;
    bool propagateOpacity_ = true;
    // Takes out the holes that removed elements left, and the elements deleted since.
    void CompactElements() const;

    // A removed element leaves a hole (an empty handle), as an element deleted meanwhile does;
    // every pass steps over them.
    mutable std::vector<CEntityHandle<CCompositionElement>> elements_;
    mutable size_t elementHoles_ = 0;
    std::unordered_map<std::string, std::string> parentInfo_;
    float duration_ = 1.0f;
    float currentTime_ = 0.0f;
    float speed_ = 1.0f;
    float delay_ = 0.0f;
    float stopAt_ = -1.0f;
    std::string endActionName_;
    std::unique_ptr<luabind::object> endActionObject_;  // null: a global function
    std::string endActionPosition_;                     // the script line that set the action
};

CCompositionSequence* CreateCompositionSequence();

}  // namespace OstrinEngine

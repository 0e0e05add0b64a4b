/*
 * Runs a set of composition elements, possibly nested sequences, as one timed animation.
 * AddElement refuses dead, already-held, registered or cyclic elements, and records each element's
 * index in its sequenceSlot_. RemoveElement leaves empty handles that are compacted later, and
 * name-based parent links wait in parentInfo_ until Play, an update or a render resolves them.
 * Update, Render and both Rewinds walk nested sequences with an explicit stack. Each sequence
 * first runs its Begin step, which decides whether its elements take part and hands them a value
 * (time step, opacity factor or time). currentTime_ against duration_ and stopAt_ decides ending,
 * cycling, pausing and the end action.
 */
#include "scene/CompositionSequence.h"

#include <algorithm>

#include <luabind/object.hpp>

#include "scene/EffectorAnimationEx.h"
#include "scene/EntityManager.h"
#include "scene/WalkStack.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"
#include "util/Log.h"
#include "util/RenderContext.h"

namespace OstrinEngine {

// The sequence starts stopped; Play, PlayFrom and the cyclic restart in BeginUpdate are what call
// Go.
CCompositionSequence::CCompositionSequence() : CCompositionElement(nullptr) { CEntity::Stop(); }

CCompositionSequence::~CCompositionSequence() {
    // Elements that nobody destroyed yet (the manager's teardown) go with the sequence.
    for (const auto& handle : elements_)
        if (CCompositionElement* element = handle.Get()) {
            // Cleared before Destroy so the element no longer refers to the sequence being
            // deleted.
            element->SetSequence(nullptr);
            element->Destroy();
        }
}

CCompositionSequence* CreateCompositionSequence() { return new CCompositionSequence(); }

// Only live elements are listed; holes and handles emptied by deletion are skipped.
std::vector<CEntityHandle<CEntity>> CCompositionSequence::DestroyedAlong() const {
    std::vector<CEntityHandle<CEntity>> along;
    along.reserve(elements_.size());
    for (const auto& handle : elements_)
        if (handle) along.emplace_back(handle);
    return along;
}

void CCompositionSequence::OnAttached() {
    // A second attach does not queue the sequence again.
    if (registered_) return;
    if (GetSequence()) {
        CLog::Instance().Warning("Composition sequence \"" + GetName() +
                                  "\" is an element of another sequence, which updates it; it is not queued.");
        return;
    }
    registered_ = true;
    // After this, registered_ makes AddElement refuse this sequence as an element of another.
    CEntityManager::EnqueueAdopted(this);
}

// A pass walks this copy, so elements added or removed by scripts during the pass do not shift its
// indices; empty handles are dropped.
std::vector<CEntityHandle<CCompositionElement>> CCompositionSequence::Snapshot() const {
    std::vector<CEntityHandle<CCompositionElement>> live;
    live.reserve(elements_.size());
    for (const auto& handle : elements_)
        if (handle) live.push_back(handle);
    return live;
}

// --- Elements ----------------------------------------------------------------------------------

bool CCompositionSequence::AddElement(CCompositionElement* element) {
    if (!element) return false;
    // The first failing check gives the reason, so an element both destroyed and held elsewhere is
    // reported as destroyed.
    const char* refusal = nullptr;
    if (!element->IsAlive())
        refusal = "it was destroyed";
    else if (element->GetSequence() == this)
        refusal = "it is an element of this sequence already";
    else if (element->GetSequence())
        refusal = "it is an element of another sequence";
    if (!refusal) {
        // Only sequences can be registered or form a cycle, so only they get the two extra checks.
        if (auto* sequence = dynamic_cast<CCompositionSequence*>(element)) {
            if (sequence->IsRegistered()) refusal = "the entity manager updates it";
            // For example, A holds B and B.AddElement(A) is called: Holds(A, B) finds B among A's
            // elements, and the add is refused.
            if (!refusal && Holds(sequence, this)) refusal = "the sequence would hold itself";
        }
    }
    if (refusal) {
        CLog::Instance().Warning("Composition element \"" + element->GetName() + "\" not added to sequence \"" +
                                  GetName() + "\": " + refusal + ".");
        return false;
    }
    elements_.emplace_back(element);
    // RemoveElement reads this slot to find the element without a scan; CompactElements rewrites
    // it when indices shift.
    element->sequenceSlot_ = elements_.size() - 1;
    element->SetSequence(this);
    // A clean element: this sequence and those holding it are no longer wholly dirty.
    if (!element->whollyDirty_) NotWhollyDirty();
    return true;
}

bool CCompositionSequence::Holds(const CCompositionSequence* outer, const CCompositionSequence* inner) {
    // Up from the inner one and down from the outer one in turn, until either side has seen all
    // it can reach: a fresh sequence added to the innermost of a deep nesting, or the outermost
    // added to a fresh one, takes a few steps. Membership is a tree, so neither side repeats.
    const CCompositionSequence* up = inner;
    // The down list grows breadth-first as nested sequences are found, so downAt and elementAt
    // together act as a cursor over the whole subtree.
    std::vector<const CCompositionSequence*> down{outer};
    size_t downAt = 0, elementAt = 0;
    for (;;) {
        if (up == outer) return true;
        up = up->GetSequence();
        // The top was reached without meeting outer, so inner is not within it.
        if (!up) return false;
        // One element further down.
        while (downAt < down.size() && elementAt >= down[downAt]->elements_.size()) {
            ++downAt;
            elementAt = 0;
        }
        // Every element below outer has been seen without meeting inner.
        if (downAt == down.size()) return false;
        CCompositionElement* element = down[downAt]->elements_[elementAt++].Get();
        if (!element) continue;
        if (element == inner) return true;
        // Worked case, A holds B holds C, Holds(A, C): up goes C to B while A's element B is
        // queued; then up goes B to A while A is exhausted and B's element C matches, giving true.
        if (const CCompositionSequence* sequence = element->AsSequence()) down.push_back(sequence);
    }
}

void CCompositionSequence::RemoveElement(CCompositionElement* element) {
    // Elements of other sequences, or of none, are ignored.
    if (!element || element->GetSequence() != this) return;
    size_t slot = element->sequenceSlot_;
    // If the recorded slot does not hold the element, a linear scan finds it instead.
    if (slot >= elements_.size() || elements_[slot].Get() != element) {
        slot = 0;
        while (slot < elements_.size() && elements_[slot].Get() != element) ++slot;
    }
    // A hole, closed with the others once they are half the list (or someone counts the
    // elements), so that removing elements one by one costs the same in any order.
    if (slot < elements_.size()) {
        elements_[slot].Reset();
        ++elementHoles_;
    }
    // Elements hung below the removed one are unhooked. The loop stops as soon as the element
    // reports no child elements left.
    for (size_t i = 0; i < elements_.size() && element->HasChildElements(); ++i)
        if (CCompositionElement* below = elements_[i].Get(); below && below->GetParentElement() == element)
            below->SetParentElement(nullptr);
    element->SetSequence(nullptr);
    element->SetParentElement(nullptr);
    // The sequence was its only holder; a script's handle reads nil from the next update.
    element->Destroy();
    // For example, 6 holes in 10 slots gives 12 > 10, so the list is compacted; 5 holes gives 10,
    // which is not more, so the holes stay.
    if (elementHoles_ * 2 > elements_.size()) CompactElements();
}

// Keeps the order of the survivors, so drawing order is unchanged.
void CCompositionSequence::CompactElements() const {
    size_t kept = 0;
    for (size_t i = 0; i < elements_.size(); ++i) {
        CCompositionElement* element = elements_[i].Get();
        if (!element) continue;
        // Each survivor learns its new index, so later RemoveElement calls find it directly.
        element->sequenceSlot_ = kept;
        if (kept != i) elements_[kept] = elements_[i];
        ++kept;
    }
    elements_.resize(kept);
    elementHoles_ = 0;
}

CCompositionElement* CCompositionSequence::GetElementByName(const std::string& name) const {
    for (const auto& handle : elements_)
        if (CCompositionElement* element = handle.Get(); element && element->GetName() == name) return element;
    return nullptr;
}

void CCompositionSequence::RegisterParentInfo(const std::string& childName, const std::string& parentName) {
    // Empty names and self-links are ignored; registering the same child again replaces its parent
    // name.
    if (childName.empty() || parentName.empty() || childName == parentName) return;
    parentInfo_[childName] = parentName;
}

void CCompositionSequence::ResolveParentInfo() {
    if (parentInfo_.empty()) return;
    std::unordered_map<std::string, std::string> pending;
    // The pending links are taken out first, so each pair is tried once: a pair whose names do not
    // match is logged and dropped, not retried.
    pending.swap(parentInfo_);
    for (const auto& [childName, parentName] : pending) {
        CCompositionElement* child = GetElementByName(childName);
        CCompositionElement* parent = GetElementByName(parentName);
        if (child && parent) {
            child->SetParentElement(parent);
            continue;
        }
        CLog::Instance().Warning("No child / parent in composition sequence (child name " + childName +
                                  (child ? "" : " (not found)") + ", parent name " + parentName +
                                  (parent ? ")." : " (not found))."));
    }
}

void CCompositionSequence::ApplyDurationToElements() {
    // Does nothing until SetDuration has been called.
    if (!durationSet_) return;
    for (const auto& handle : elements_) {
        CCompositionElement* element = handle.Get();
        CAnimationEffectorEx* effector = element ? element->GetEffector() : nullptr;
        // Effectors are only lengthened: with duration 3, an effector of 2 becomes 3 and one of 5
        // stays 5.
        if (effector && effector->GetAnimationTime() < duration_) effector->SetAnimationTime(duration_);
    }
}

// --- Settings ----------------------------------------------------------------------------------

void CCompositionSequence::SetDuration(float seconds) {
    duration_ = seconds;
    durationSet_ = true;
}

void CCompositionSequence::SetSpeed(float speed) {
    // An equal speed leaves speedSet_ as it was; while it is unset, BeginUpdate does not scale the
    // step at all.
    if (speed == speed_) return;
    speed_ = speed;
    speedSet_ = true;
}

void CCompositionSequence::SetEndAction(const std::string& name) {
    endActionName_ = name;
    // The script position is stored so the call made at the end can name where the action was set.
    endActionPosition_ = CScriptManager::ScriptPosition();
}

void CCompositionSequence::SetEndAction(const std::string& name, const luabind::object& object) {
    endActionName_ = name;
    endActionPosition_ = CScriptManager::ScriptPosition();
    // The object is anchored through the script manager before it is stored for the later call.
    endActionObject_ = std::make_unique<luabind::object>(CScriptManager::Instance().Anchor(object));
}

void CCompositionSequence::SetTransformDirty(bool dirty) {
    if (!dirty) {
        // Clearing affects only the sequence's own flag, not its elements.
        CCompositionElement::SetTransformDirty(false);
        return;
    }
    // Every element at every depth; a sequence that is wholly dirty already is not entered.
    std::vector<CCompositionSequence*> open{this};
    // Nested sequences go on the open list instead of recursion; whollyDirty_ stops a sequence
    // from being walked twice.
    while (!open.empty()) {
        CCompositionSequence* sequence = open.back();
        open.pop_back();
        sequence->transformDirty_ = true;
        if (sequence->whollyDirty_) continue;
        sequence->whollyDirty_ = true;
        for (const auto& handle : sequence->elements_) {
            CCompositionElement* element = handle.Get();
            if (!element) continue;
            if (CCompositionSequence* inner = element->AsSequence())
                open.push_back(inner);
            else
                element->SetTransformDirty(true);
        }
    }
}

void CCompositionSequence::SetVisible(bool visible) {
    // With a parent element, visibility goes through the element rules; otherwise it uses the
    // plain entity setting.
    if (GetParentElement())
        CCompositionElement::SetVisible(visible);
    else
        CEntity::SetVisible(visible);
}

// --- Playing -----------------------------------------------------------------------------------

void CCompositionSequence::Play() {
    // Links and lengthened effectors are put in place before the rewind sets every element at its
    // start, and only then does the clock run.
    ResolveParentInfo();
    ApplyDurationToElements();
    Rewind(false);
    Go();
}

void CCompositionSequence::PlayWithDelay(float seconds) {
    // BeginUpdate counts this delay down before anything else advances.
    delay_ = seconds;
    delayPending_ = true;
    Play();
}

void CCompositionSequence::PlayFrom(float start, float stopAt) {
    currentTime_ = start;
    // A stopAt of -1 means no stop; any other value pauses the sequence once currentTime_ reaches
    // it.
    stopAt_ = stopAt;
    sequencePaused_ = false;
    Rewind(start);
    Go();
}

void CCompositionSequence::Resume() {
    // After Pause this only unpauses; otherwise it restarts from the beginning through Play.
    if (sequencePaused_)
        sequencePaused_ = false;
    else
        Play();
}

namespace {

// A sequence's place in a pass over nested sequences: the elements as they were when the pass
// reached it, the next one, and what the pass hands them.
template <class Value>
struct Level {
    CCompositionSequence* sequence;
    std::vector<CEntityHandle<CCompositionElement>> elements;
    Value value;
    size_t next = 0;
};

}  // namespace

void CCompositionSequence::Rewind(bool toEnd) {
    // The own part, the elements (each sequence among them wholly), then the time.
    RewindOwn(toEnd);
    std::vector<Level<bool>> stack;
    stack.push_back({this, Snapshot(), toEnd});
    while (!stack.empty()) {
        Level<bool>& level = stack.back();
        if (level.next >= level.elements.size()) {
            CCompositionSequence* done = level.sequence;
            // A sequence's time is set only after all its elements, nested ones included, are
            // done: duration_ toward the end, 0 toward the start.
            done->currentTime_ = toEnd ? done->duration_ : 0.0f;
            stack.pop_back();
            continue;
        }
        CCompositionElement* element = level.elements[level.next++].Get();
        if (!element) continue;
        if (CCompositionSequence* inner = element->AsSequence()) {
            inner->RewindOwn(toEnd);
            stack.push_back({inner, inner->Snapshot(), toEnd});
        } else {
            element->Rewind(toEnd);
        }
    }
}

float CCompositionSequence::BeginRewind(float time) {
    CAnimationEffectorEx* effector = GetEffector();
    // Time relative to the effector's life start, never below 0: time 2 with start 0.5 gives 1.5,
    // and time 0.2 gives 0.
    float b = time - (effector ? effector->GetLifeStart() : 0.0f);
    if (b < 0.0f) b = 0.0f;
    if (effector) effector->SetCurrentTime(time);
    // Updating by 0 applies the effector's new time to the whole sequence before the elements are
    // set.
    Update(0.0f);
    if (CAnimationEffectorEx* own = GetEffector()) own->Go();
    return b;
}

void CCompositionSequence::Rewind(float time) {
    // The own part (which updates the whole sequence by 0), the elements to the time that part
    // gives them (each sequence among them wholly), then the time.
    std::vector<Level<float>> stack;
    const float b = BeginRewind(time);
    stack.push_back({this, Snapshot(), b});
    while (!stack.empty()) {
        Level<float>& level = stack.back();
        if (level.next >= level.elements.size()) {
            CCompositionSequence* done = level.sequence;
            // A sequence's time never exceeds its duration: a value of 4 with duration 3 leaves 3.
            done->currentTime_ = std::min(level.value, done->duration_);
            stack.pop_back();
            continue;
        }
        const float elementTime = level.value;
        CCompositionElement* element = level.elements[level.next++].Get();
        if (!element) continue;
        if (CCompositionSequence* inner = element->AsSequence()) {
            const float innerTime = inner->BeginRewind(elementTime);
            stack.push_back({inner, inner->Snapshot(), innerTime});
        } else {
            element->Rewind(elementTime);
        }
    }
}

void CCompositionSequence::RunEndAction() {
    if (endActionName_.empty()) return;
    // Copies: the action may replace them or let the sequence go.
    const ScriptCallee callee = ScriptCallee("end action", endActionName_)
                                    .Of(GetName().empty() ? "a composition sequence" : "the composition sequence", GetName())
                                    .RegisteredAt(endActionPosition_);
    // A truthy object gets the method called on it; otherwise the global function of that name is
    // called.
    if (endActionObject_ && IsLuaTrue(*endActionObject_)) {
        const luabind::object target = *endActionObject_;
        CallScriptMethod(callee, target);
    } else {
        CScriptManager::Instance().CallFunction(callee);
    }
}

bool CCompositionSequence::BeginUpdate(float& dt) {
    if (delayPending_) {
        delay_ -= dt;
        // The delay uses the unscaled step, and the frame that ends it goes on with its full step:
        // a delay of 0.5 with steps of 0.2 holds two frames, and the third proceeds.
        if (delay_ > 0.0f) return false;
        delayPending_ = false;
    }
    // A paused sequence neither advances its own part nor lets its elements run.
    if (sequencePaused_) return false;
    CCompositionElement::Update(dt);
    // The own part uses the raw step, and the clock and elements use the scaled one: speed 2 and
    // dt 0.1 give 0.2.
    if (speedSet_) dt *= speed_;
    // An invisible sequence keeps its clock still and holds its elements.
    if (!IsOwnVisible()) return false;
    if (durationSet_) {
        currentTime_ += dt;
        if (currentTime_ > duration_) {
            if (cyclic_) {
                // A cyclic sequence rewinds each element to the start and restarts at 0; the time
                // past the duration is dropped.
                for (const auto& handle : Snapshot()) handle->Rewind(false);
                currentTime_ = 0.0f;
                Go();
            } else {
                if (destroysOnEnd_)
                    Destroy();
                else
                    Stop();
                // The action runs after the stop or destroy, so it sees the sequence already
                // ended.
                RunEndAction();
            }
            // The frame that ends the sequence updates no elements.
            return false;
        }
        if (stopAt_ != -1.0f && currentTime_ >= stopAt_) {
            stopAt_ = -1.0f;
            // Pausing takes effect from the next frame; this frame's elements still update.
            sequencePaused_ = true;
        }
    }
    ResolveParentInfo();
    return true;
}

void CCompositionSequence::Update(float dt) {
    // The own part, then the elements that still belong here and are not paused (each sequence
    // among them wholly) with the time step that part gives them.
    std::vector<Level<float>> stack;
    float step = dt;
    if (!BeginUpdate(step)) return;
    stack.push_back({this, Snapshot(), step});
    while (!stack.empty()) {
        Level<float>& level = stack.back();
        if (level.next >= level.elements.size()) {
            stack.pop_back();
            continue;
        }
        CCompositionSequence* holder = level.sequence;
        // The step is a copy, so a nested BeginUpdate that scales it for its own elements leaves
        // the siblings' step unchanged.
        float elementStep = level.value;
        CCompositionElement* element = level.elements[level.next++].Get();
        // The pass skips elements destroyed since the snapshot, moved to another sequence, or
        // paused.
        if (!element || !element->IsAlive() || element->GetSequence() != holder || element->IsPaused()) continue;
        if (CCompositionSequence* inner = element->AsSequence()) {
            if (inner->BeginUpdate(elementStep)) stack.push_back({inner, inner->Snapshot(), elementStep});
        } else {
            element->Update(elementStep);
        }
    }
}

bool CCompositionSequence::BeginRender(float& opacityFactor) {
    // The status is reset first, so an early return leaves none, or transparent when that check
    // fails.
    SetRenderStatus(kRenderNone);
    ResolveParentInfo();
    UpdateTransform();
    const CRenderContext* context = GetRenderContext();
    // The transform was just recomputed this frame, so every element is marked to follow it.
    if (context && GetTransformStamp() == context->GetFrame())
        for (const auto& handle : elements_)
            if (CCompositionElement* element = handle.Get()) element->SetTransformDirty(true);
    const CEntity* parent = GetParent();
    const float a = GetConsiderParentOpacity() && parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
    const float f = GetOpacityFactor();
    const float d = a * f;
    // A factor below 0.01 always hides the sequence; with propagation on, the combined value also
    // counts: opacity 0.5 times factor 0.01 gives 0.005, which is hidden.
    if (f < 0.01f || (propagateOpacity_ && d < 0.01f)) {
        SetRenderStatus(kRenderTransparent);
        return false;
    }
    if (!BeginRenderBoxClip()) return false;
    SetRenderStatus(kRenderDrawn);
    opacityFactor = d;
    return true;
}

void CCompositionSequence::Render() {
    // The own part, then the elements in order (each sequence among them wholly, within its own
    // clip), then the clip ends.
    struct Open {
        CCompositionSequence* sequence;
        float opacityFactor;
        // An index into the live elements_, not a snapshot, so a sequence's elements are drawn as
        // they stand.
        size_t next;
    };
    WalkStack<Open> stack;
    float d = 0.0f;
    if (!BeginRender(d)) return;
    stack.push_back({this, d, 0});
    while (!stack.empty()) {
        Open& open = stack.back();
        CCompositionSequence* holder = open.sequence;
        if (open.next >= holder->elements_.size()) {
            // A clip ends only after all its elements, nested sequences included, are drawn, so
            // inner clips sit within outer ones. Only sequences whose BeginRender succeeded get
            // here.
            holder->EndRenderBoxClip();
            stack.pop_back();
            continue;
        }
        CCompositionElement* element = holder->elements_[open.next++].Get();
        const float factor = open.opacityFactor;
        if (!element || !element->IsAlive()) continue;
        if (!element->IsOwnVisible()) {
            element->SetRenderStatus(kRenderNotOwnVisible);
            continue;
        }
        // Elements get the holder's combined opacity only when it propagates opacity; a blend
        // colour is copied whenever the holder has one set.
        if (holder->propagateOpacity_) element->SetOpacityFactor(factor);
        if (holder->IsBlendColorSet()) element->SetBlendColor(holder->GetBlendColor());
        if (CCompositionSequence* inner = element->AsSequence()) {
            float innerFactor = 0.0f;
            if (inner->BeginRender(innerFactor)) stack.push_back({inner, innerFactor, 0});
        } else {
            element->Render();
        }
    }
}

}  // namespace OstrinEngine

#include "scene/CompositionSequence.h"

#include <algorithm>

#include <luabind/object.hpp>

#include "scene/EffectorAnimationEx.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"
#include "util/Log.h"
#include "util/RenderContext.h"

namespace OstrinEngine {

CCompositionSequence::CCompositionSequence() : CCompositionElement(nullptr) { CEntity::Stop(); }

CCompositionSequence::~CCompositionSequence() {
    // Elements that nobody destroyed yet (the manager's teardown) go with the sequence.
    for (const auto& handle : elements_)
        if (CCompositionElement* element = handle.Get()) {
            element->SetSequence(nullptr);
            element->Destroy();
        }
}

CCompositionSequence* CreateCompositionSequence() { return new CCompositionSequence(); }

void CCompositionSequence::OnDestroy() {
    // The elements go with the sequence, in the same manager update.
    for (const auto& handle : Snapshot()) handle->Destroy();
    CCompositionElement::OnDestroy();
}

void CCompositionSequence::OnAttached() {
    if (registered_) return;
    if (GetSequence()) {
        CLog::Instance().Warning("Composition sequence \"" + GetName() +
                                  "\" is an element of another sequence, which updates it; it is not queued.");
        return;
    }
    registered_ = true;
    CEntityManager::EnqueueAdopted(this);
}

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
    const char* refusal = nullptr;
    if (!element->IsAlive())
        refusal = "it was destroyed";
    else if (element->GetSequence() == this)
        refusal = "it is an element of this sequence already";
    else if (element->GetSequence())
        refusal = "it is an element of another sequence";
    if (!refusal) {
        if (auto* sequence = dynamic_cast<CCompositionSequence*>(element)) {
            if (sequence->IsRegistered()) refusal = "the entity manager updates it";
            for (const CCompositionSequence* at = this; at && !refusal; at = at->GetSequence())
                if (at == sequence) refusal = "the sequence would hold itself";
        }
    }
    if (refusal) {
        CLog::Instance().Warning("Composition element \"" + element->GetName() + "\" not added to sequence \"" +
                                  GetName() + "\": " + refusal + ".");
        return false;
    }
    elements_.emplace_back(element);
    element->SetSequence(this);
    return true;
}

void CCompositionSequence::RemoveElement(CCompositionElement* element) {
    if (!element || element->GetSequence() != this) return;
    elements_.erase(std::remove_if(elements_.begin(), elements_.end(),
                                   [element](const CEntityHandle<CCompositionElement>& h) {
                                       return !h || h.Get() == element;
                                   }),
                    elements_.end());
    for (const auto& handle : elements_)
        if (handle->GetParentElement() == element) handle->SetParentElement(nullptr);
    element->SetSequence(nullptr);
    element->SetParentElement(nullptr);
    // The sequence was its only holder; a script's handle reads nil from the next update.
    element->Destroy();
}

CCompositionElement* CCompositionSequence::GetElementByName(const std::string& name) const {
    for (const auto& handle : elements_)
        if (CCompositionElement* element = handle.Get(); element && element->GetName() == name) return element;
    return nullptr;
}

void CCompositionSequence::RegisterParentInfo(const std::string& childName, const std::string& parentName) {
    if (childName.empty() || parentName.empty() || childName == parentName) return;
    parentInfo_[childName] = parentName;
}

void CCompositionSequence::ResolveParentInfo() {
    if (parentInfo_.empty()) return;
    std::unordered_map<std::string, std::string> pending;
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
    if (!durationSet_) return;
    for (const auto& handle : elements_) {
        CCompositionElement* element = handle.Get();
        CAnimationEffectorEx* effector = element ? element->GetEffector() : nullptr;
        if (effector && effector->GetAnimationTime() < duration_) effector->SetAnimationTime(duration_);
    }
}

// --- Settings ----------------------------------------------------------------------------------

void CCompositionSequence::SetDuration(float seconds) {
    duration_ = seconds;
    durationSet_ = true;
}

void CCompositionSequence::SetSpeed(float speed) {
    if (speed == speed_) return;
    speed_ = speed;
    speedSet_ = true;
}

void CCompositionSequence::SetEndAction(const std::string& name) {
    endActionName_ = name;
    endActionPosition_ = CScriptManager::ScriptPosition();
}

void CCompositionSequence::SetEndAction(const std::string& name, const luabind::object& object) {
    endActionName_ = name;
    endActionPosition_ = CScriptManager::ScriptPosition();
    endActionObject_ = std::make_unique<luabind::object>(CScriptManager::Instance().Anchor(object));
}

void CCompositionSequence::SetTransformDirty(bool dirty) {
    CCompositionElement::SetTransformDirty(dirty);
    if (!dirty) return;
    for (const auto& handle : elements_)
        if (CCompositionElement* element = handle.Get()) element->SetTransformDirty(true);
}

void CCompositionSequence::SetVisible(bool visible) {
    if (GetParentElement())
        CCompositionElement::SetVisible(visible);
    else
        CEntity::SetVisible(visible);
}

// --- Playing -----------------------------------------------------------------------------------

void CCompositionSequence::Play() {
    ResolveParentInfo();
    ApplyDurationToElements();
    Rewind(false);
    Go();
}

void CCompositionSequence::PlayWithDelay(float seconds) {
    delay_ = seconds;
    delayPending_ = true;
    Play();
}

void CCompositionSequence::PlayFrom(float start, float stopAt) {
    currentTime_ = start;
    stopAt_ = stopAt;
    sequencePaused_ = false;
    Rewind(start);
    Go();
}

void CCompositionSequence::Resume() {
    if (sequencePaused_)
        sequencePaused_ = false;
    else
        Play();
}

void CCompositionSequence::Rewind(bool toEnd) {
    RewindOwn(toEnd);
    for (const auto& handle : Snapshot()) handle->Rewind(toEnd);
    currentTime_ = toEnd ? duration_ : 0.0f;
}

void CCompositionSequence::Rewind(float time) {
    CAnimationEffectorEx* effector = GetEffector();
    float b = time - (effector ? effector->GetLifeStart() : 0.0f);
    if (b < 0.0f) b = 0.0f;
    if (effector) effector->SetCurrentTime(time);
    Update(0.0f);
    if (CAnimationEffectorEx* own = GetEffector()) own->Go();
    for (const auto& handle : Snapshot()) handle->Rewind(b);
    currentTime_ = std::min(b, duration_);
}

void CCompositionSequence::RunEndAction() {
    if (endActionName_.empty()) return;
    // Copies: the action may replace them or let the sequence go.
    const ScriptCallee callee = ScriptCallee("end action", endActionName_)
                                    .Of(GetName().empty() ? "a composition sequence" : "the composition sequence", GetName())
                                    .RegisteredAt(endActionPosition_);
    if (endActionObject_ && IsLuaTrue(*endActionObject_)) {
        const luabind::object target = *endActionObject_;
        CallScriptMethod(callee, target);
    } else {
        CScriptManager::Instance().CallFunction(callee);
    }
}

void CCompositionSequence::Update(float dt) {
    if (delayPending_) {
        delay_ -= dt;
        if (delay_ > 0.0f) return;
        delayPending_ = false;
    }
    if (sequencePaused_) return;
    CCompositionElement::Update(dt);
    if (speedSet_) dt *= speed_;
    if (!IsOwnVisible()) return;
    if (durationSet_) {
        currentTime_ += dt;
        if (currentTime_ > duration_) {
            if (cyclic_) {
                for (const auto& handle : Snapshot()) handle->Rewind(false);
                currentTime_ = 0.0f;
                Go();
            } else {
                if (destroysOnEnd_)
                    Destroy();
                else
                    Stop();
                RunEndAction();
            }
            return;
        }
        if (stopAt_ != -1.0f && currentTime_ >= stopAt_) {
            stopAt_ = -1.0f;
            sequencePaused_ = true;
        }
    }
    ResolveParentInfo();
    for (const auto& handle : Snapshot()) {
        CCompositionElement* element = handle.Get();
        if (element && element->IsAlive() && element->GetSequence() == this && !element->IsPaused()) element->Update(dt);
    }
}

void CCompositionSequence::Render() {
    SetRenderStatus(kRenderNone);
    ResolveParentInfo();
    UpdateTransform();
    const CRenderContext* context = GetRenderContext();
    if (context && GetTransformStamp() == context->GetFrame())
        for (const auto& handle : elements_)
            if (CCompositionElement* element = handle.Get()) element->SetTransformDirty(true);
    const CEntity* parent = GetParent();
    const float a = GetConsiderParentOpacity() && parent ? parent->GetScrOpacity() * GetOpacity() : GetOpacity();
    const float f = GetOpacityFactor();
    const float d = a * f;
    if (f < 0.01f || (propagateOpacity_ && d < 0.01f)) {
        SetRenderStatus(kRenderTransparent);
        return;
    }
    if (!BeginRenderBoxClip()) return;
    SetRenderStatus(kRenderDrawn);
    for (const auto& handle : elements_) {
        CCompositionElement* element = handle.Get();
        if (!element || !element->IsAlive()) continue;
        if (!element->IsOwnVisible()) {
            element->SetRenderStatus(kRenderNotOwnVisible);
            continue;
        }
        if (propagateOpacity_) element->SetOpacityFactor(d);
        if (IsBlendColorSet()) element->SetBlendColor(GetBlendColor());
        element->Render();
    }
    EndRenderBoxClip();
}

}  // namespace OstrinEngine

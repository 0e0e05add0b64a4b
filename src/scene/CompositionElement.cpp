/*
 * Puts composition elements on screen and keeps them in step with their effectors. Construction
 * adopts the element into the entity manager and attaches a fresh effector as its child. Update
 * advances the animation and the effector; with frame synchronisation it then picks the frame from
 * where the effector's time lies in its life window. Render first calls UpdateTransform, which
 * rebuilds the world transforms of stale parent elements from the top down, and then draws the
 * quad in the current frame's colour and texture coordinates. Two file-wide values are shared: the
 * composition-update flag and a counter that numbers every world transform built.
 */
#include "scene/CompositionElement.h"

#include <cmath>

#include "scene/CompositionSequence.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/EntityManager.h"
#include "scene/SceneAnimation.h"
#include "scene/WalkStack.h"
#include "util/Log.h"
#include "util/RenderContext.h"

namespace OstrinEngine {
namespace {

// Only a CompositionUpdateScope raises this flag, and the scope puts back the earlier value on
// exit, so nested scopes leave the outer state as it was.
bool g_compositionUpdate = false;
// Rises with every world transform built, so that each build has a number of its own.
uint64_t g_worldTransforms = 0;

}  // namespace

bool CCompositionElement::IsCompositionUpdate() { return g_compositionUpdate; }

// The earlier value is saved so that a scope opened inside another scope does not lower the flag
// when it closes.
CCompositionElement::CompositionUpdateScope::CompositionUpdateScope() : saved_(g_compositionUpdate) {
    g_compositionUpdate = true;
}

CCompositionElement::CompositionUpdateScope::~CompositionUpdateScope() { g_compositionUpdate = saved_; }

// The element is adopted before its effector attaches to it as a child, and effector_ only holds a
// handle to that child.
CCompositionElement::CCompositionElement(std::shared_ptr<CAnimation> animation) : animation_(std::move(animation)) {
    CEntityManager::Adopt(this);
    auto* effector = new CAnimationEffectorEx();
    effector->AttachTo(this);
    effector_ = effector;
}

// The effector is a child: the manager deletes it with the element's subtree when destroyed, or
// at teardown.
CCompositionElement::~CCompositionElement() {
    // This undoes the count that SetParentElement added to the parent; a parent that is already
    // gone reads null and is skipped.
    if (CCompositionElement* parent = GetParentElement()) --parent->childElements_;
}

CAnimationEffectorEx* CCompositionElement::GetEffector() const { return effector_.Get(); }

CCompositionSequence* CCompositionElement::GetSequence() const { return sequence_.Get(); }

void CCompositionElement::SetSequence(CCompositionSequence* sequence) { sequence_ = sequence; }

void CCompositionElement::OnDestroy() {
    // The children go right after this (their parent's destruction walks them in order): the
    // ones others attached first, the own effector last.
    MoveChildToBack(effector_.Get());
}

// Clearing the flag does the same work as TransformCleaned. Setting it marks only this element and
// does not walk down.
void CCompositionElement::SetTransformDirty(bool dirty) {
    if (!dirty) {
        TransformCleaned();
        return;
    }
    transformDirty_ = true;
    whollyDirty_ = true;
}

void CCompositionElement::TransformCleaned() {
    transformDirty_ = false;
    NotWhollyDirty();
}

void CCompositionElement::NotWhollyDirty() {
    // A set flag on a sequence means the flag is also set on every element it holds. So once the
    // walk reaches an element with a clear flag, every sequence above it is clear too, and the
    // walk can stop there.
    for (CCompositionElement* at = this; at && at->whollyDirty_; at = at->GetSequence()) at->whollyDirty_ = false;
}

// The own effector is detached during the base pass so that pass never reaches it; attaching it
// again makes it a child once more.
void CCompositionElement::DestroyEffectors() {
    CAnimationEffectorEx* own = effector_.Get();
    if (own) own->Detach();
    CEntity::DestroyEffectors();
    if (own) own->AttachTo(this);
}

bool CCompositionElement::SetParentElement(CCompositionElement* parent) {
    // For example, if B already hangs below A, then A.SetParentElement(B) is refused. An element
    // asked to hang below itself is refused as well.
    if (parent && parent->IsSelfOrDescendantOf(this)) {
        CLog::Instance().Warning("Composition element \"" + GetName() + "\" cannot hang below \"" +
                                  parent->GetName() + "\": that element hangs below it.");
        return false;
    }
    // The child count moves from the old parent to the new one, so HasChildElements stays correct.
    // A null parent only decrements the old one.
    if (CCompositionElement* old = GetParentElement()) --old->childElements_;
    parentElement_ = parent;
    if (parent) ++parent->childElements_;
    ScreenChanged();
    return true;
}

void CCompositionElement::SetHotSpot(float x, float y) {
    hotX_ = x;
    hotY_ = y;
    if (animation_) animation_->SetHotSpot(x, y);
    // The elements below this one are placed by its hot spot.
    ScreenChanged();
}

void CCompositionElement::SetBlendColor(uint32_t color) {
    blendColor_ = color;
    blendColorSet_ = true;
}

void CCompositionElement::ForwardToParentElement(int value) {
    // Up to the topmost element, which acts on nothing: no element class takes the value.
    (void)value;
}

// An element without an animation never counts as looping.
bool CCompositionElement::IsAnimationLooping() const { return animation_ && (animation_->GetMode() & OSTANIM_LOOP); }

void CCompositionElement::Update(float dt) {
    // Here the animation runs on its own clock. Under frame synchronisation without looping, the
    // animation is held still and the block below sets its frame.
    if (ownVisible_ && animation_ && (!frameSync_ || IsAnimationLooping())) animation_->Update(dt);
    CAnimationEffectorEx* effector = effector_.Get();
    if (effector) {
        // The flag is raised for the effector's update, so the effector's life window can show and
        // hide the element.
        CompositionUpdateScope scope;
        effector->Update(dt);
    }
    // The effector's callbacks may have destroyed it.
    effector = effector_.Get();
    if (!ownVisible_ || !animation_ || !frameSync_ || IsAnimationLooping() || !effector) return;
    const float t = effector->GetCurrentTime();
    const float d = effector->GetDelay();
    // The window is shifted by the delay. For example, with life 0..2, delay 1, 10 frames and t =
    // 1.5: start 1, end 3, l = 0.25, so frame 2. With the reverse flag, l becomes 0.75 and the
    // frame is 7.
    const float start = effector->GetLifeStart() + d;
    const float end = effector->GetLifeEnd() + d;
    const int n = animation_->GetFrames();
    const bool reverse = (animation_->GetMode() & OSTANIM_REVERSE) != 0;
    const int first = reverse ? n - 1 : 0;
    const int last = reverse ? 0 : n - 1;
    int frame;
    // The division below is only reached when start < t < end, so end - start is never zero.
    if (t <= start) {
        frame = first;
    } else if (t >= end) {
        frame = last;
    } else {
        float l = (t - start) / (end - start);
        if (reverse) l = 1.0f - l;
        frame = static_cast<int>(static_cast<float>(n) * l);
    }
    animation_->SetFrame(frame);
}

void CCompositionElement::Rewind(float time) {
    if (CAnimationEffectorEx* effector = effector_.Get()) effector->SetCurrentTime(time);
    // The qualified call runs the element's own update even on a sequence. Updating by 0 picks the
    // frame for the new time without advancing anything, and the effector is looked up again
    // afterwards.
    CCompositionElement::Update(0.0f);
    if (CAnimationEffectorEx* effector = effector_.Get()) effector->Go();
}

void CCompositionElement::RewindOwn(bool toEnd) {
    {
        CompositionUpdateScope scope;
        CAnimationEffectorEx* effector = effector_.Get();
        if (toEnd) {
            if (effector) effector->SetToFinish();
        } else {
            if (effector) effector->SetToStart();
        }
        if (animation_) {
            const bool reverse = (animation_->GetMode() & OSTANIM_REVERSE) != 0;
            const int lastFrame = animation_->GetFrames() - 1;
            // Example: going to the end on a forward animation gives the last frame. On a reversed
            // one it gives frame 0; going to the start on a reversed one gives the last frame.
            animation_->SetFrame(toEnd != reverse ? lastFrame : 0);
        }
    }
    if (CAnimationEffectorEx* effector = effector_.Get()) effector->Go();
}

// Because RewindOwn is protected, a subclass that overrides this method can still rewind only its
// own effector and animation.
void CCompositionElement::Rewind(bool toEnd) { RewindOwn(toEnd); }

// --- Screen values -----------------------------------------------------------------------------

void CCompositionElement::ComposeScreen(const ScreenValues* base, ScreenValues& out) const {
    if (GetParent()) {
        CEntity::ComposeScreen(base, out);
        return;
    }
    const CCompositionElement* pe = GetParentElement();
    // With neither an entity parent nor a parent element or base values, the position is the
    // origin and the other values are the element's own.
    if (!pe || !base) {
        out.x = 0.0f;
        out.y = 0.0f;
        out.angle = GetAngle();
        out.opacity = GetOpacity();
        out.scaleX = GetScaleX();
        out.scaleY = GetScaleY();
        return;
    }
    const ScreenValues& p = *base;
    // Example: the parent is at (100, 50) with angle 0, scale 2 and hot spot (10, 10). Own (5, 0)
    // then gives x = 5·2 + 90 = 100 and y = 40.
    out.x = GetX() * p.cosAngle * p.scaleX - GetY() * p.sinAngle * p.scaleY + (p.x - pe->GetHotX());
    out.y = GetX() * p.sinAngle * p.scaleX + GetY() * p.cosAngle * p.scaleY + (p.y - pe->GetHotY());
    out.angle = p.angle + GetAngle();
    out.opacity = p.opacity * GetOpacity();
    out.scaleX = p.scaleX * GetScaleX();
    out.scaleY = p.scaleY * GetScaleY();
}

float CCompositionElement::ComposeScrZ(float baseScrZ) const {
    return GetParent() ? CEntity::ComposeScrZ(baseScrZ) : baseScrZ;
}

// --- Drawing -----------------------------------------------------------------------------------

void CCompositionElement::UpdateTransform() {
    CRenderContext* context = GetRenderContext();
    // Without a render context, nothing is built.
    if (!context) return;
    const int frame = context->GetFrame();
    const uint64_t count = context->GetFrameCount();
    // Up to the nearest element brought up to date in this frame on its parent's present
    // transform, then down again: each element is looked at once a frame, whatever the chain.
    WalkStack<CCompositionElement*> chain;
    for (CCompositionElement* at = this; at && !at->IsTransformCurrent(count); at = at->GetParentElement())
        chain.push_back(at);
    // Popping from the back handles the topmost stale element first, so each parent's world
    // transform is new before a child multiplies by it.
    for (; !chain.empty(); chain.pop_back()) chain.back()->UpdateOwnTransform(frame, count);
}

bool CCompositionElement::IsTransformCurrent(uint64_t frameCount) const {
    const CCompositionElement* parent = GetParentElement();
    // A parent rebuilt later in the same frame changes its number, and that makes this element
    // stale again.
    return checkedFrame_ == frameCount && !transformDirty_ &&
           builtOnNumber_ == (parent ? parent->worldTransformNumber_ : 0);
}

void CCompositionElement::UpdateOwnTransform(int frame, uint64_t frameCount) {
    // The frame count is stamped even when nothing changes, so the chain walk stops here for the
    // rest of this frame.
    checkedFrame_ = frameCount;
    CCompositionElement* parent = GetParentElement();
    // Against the parent's transform this one was last built on: an element not drawn (hidden)
    // while its parent moved finds the change whenever it is drawn again.
    const bool parentChanged = (parent ? parent->worldTransformNumber_ : 0) != builtOnNumber_;

    const CEntity* entityParent = GetParent();
    // Flat: through the parents, without a parent the own position.
    const float x = entityParent ? Screen().flatX : GetX(), y = entityParent ? Screen().flatY : GetY();
    const float sx = entityParent ? entityParent->GetScrScaleX() * GetScaleX() : GetScaleX();
    const float sy = entityParent ? entityParent->GetScrScaleY() * GetScaleY() : GetScaleY();
    const float angle = entityParent ? entityParent->GetScrAngle() + GetAngle() : GetAngle();
    // Floats are compared exactly. The local transform is made from the hot-spot offset, the
    // scale, the rotation and the position, in that order of calls.
    if (transformDirty_ || x != cachedX_ || y != cachedY_ || sx != cachedScaleX_ || sy != cachedScaleY_ ||
        angle != cachedAngle_) {
        cachedX_ = x;
        cachedY_ = y;
        cachedScaleX_ = sx;
        cachedScaleY_ = sy;
        cachedAngle_ = angle;
        TransformCleaned();
        localTransform_.SetIdentity();
        localTransform_.Translate(-hotX_, -hotY_);
        if (sx != 1.0f || sy != 1.0f) localTransform_.Scale(sx, sy);
        if (angle != 0.0f) localTransform_.Rotate(angle);
        localTransform_.Translate(x, y);
    } else {
        // With an unchanged local transform, the world transform is rebuilt only when the parent's
        // was rebuilt, on the same local transform.
        transformStamp_ = frame - 1;
        if (!parentChanged) return;
    }

    worldTransform_ = localTransform_;
    if (parent) worldTransform_.Multiply(parent->worldTransform_);
    transformStamp_ = frame;
    // A child compares its builtOnNumber_ with this number to see that its parent was rebuilt.
    worldTransformNumber_ = ++g_worldTransforms;
    builtOnNumber_ = parent ? parent->worldTransformNumber_ : 0;

    if (!animation_) return;
    // The other fields are copied from the animation's quad. The corners become the frame
    // rectangle in local space; with w = 64 and h = 32 they are (0,0), (64,0), (64,32) and (0,32).
    quad_ = animation_->GetQuad();
    const float w = animation_->GetWidth(), h = animation_->GetHeight();
    const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (int i = 0; i < 4; ++i) {
        quad_.v[i].x = corners[i][0];
        quad_.v[i].y = corners[i][1];
    }
    worldTransform_.TransformQuad(quad_);
}

void CCompositionElement::Render() {
    // The status is reset first, so each early return leaves the reason it stopped.
    renderStatus_ = kRenderNone;
    UpdateTransform();
    if (!animation_) {
        renderStatus_ = kRenderNoAnimation;
        return;
    }
    const float a = opacityFactor_ * GetOpacity();
    if (a < 0.01f) {
        renderStatus_ = kRenderTransparent;
        return;
    }
    renderStatus_ = kRenderDrawn;
    const uint32_t c = blendColorSet_ ? blendColor_ : animation_->GetColor(0);
    // Example: a = 0.5 and c = 0x80FF0000 give alpha 64, so the colour is 0x40FF0000. When set,
    // the blend colour replaces the animation's colour 0.
    const auto alpha = static_cast<uint32_t>(a * static_cast<float>(c >> 24));
    const uint32_t color = (alpha << 24) | (c & 0x00FFFFFFu);
    // The frame may have changed without the transform (frame synchronisation on a stopped
    // animation), so the texture coordinates are always those of the current frame.
    const ostMaskedQuad& source = animation_->GetQuad();
    for (int i = 0; i < 4; ++i) {
        quad_.v[i].col = color;
        quad_.v[i].tx = source.v[i].tx;
        quad_.v[i].ty = source.v[i].ty;
    }
    const CEntityManager* manager = CEntityManager::Current();
    if (OST* core = manager ? manager->GetCore() : nullptr) core->Gfx_RenderQuad(&quad_);
}

CCompositionElement* CreateCompositionElement(const std::string& fileName) {
    // From here on the element shares the created animation.
    return new CCompositionElement(std::shared_ptr<CAnimation>(CreateAnimationByTextureName(fileName)));
}

}  // namespace OstrinEngine

#pragma once
// One part of a composition: a rendered entity that shows an animation through a quad of its
// own, moved by its own key-frame effector over the sequence's time, optionally hanging below
// another element of the same sequence (its parent element) and optionally picking its frame
// from the effector's time.
//
// Ownership: the entity manager owns the element like every entity (adopted: never updated nor
// found by name). The sequence that holds it updates and draws it; the element knows that
// sequence, so it belongs to one sequence at most. The element shares its animation; its
// effector is an adopted child entity that the element drives itself.
#include <cstdint>
#include <memory>
#include <string>

#include "core/OST.h"
#include "core/gfx/AffineMatrix2D.h"
#include "scene/RenderedEntity.h"

namespace OstrinEngine {

class CAnimation;
class CAnimationEffectorEx;
class CCompositionSequence;

class CCompositionElement : public CRenderedEntity {
public:
    // Outcome of the last Render.
    enum RenderStatus { kRenderNone = 0, kRenderNotOwnVisible = 2, kRenderTransparent = 3, kRenderNoAnimation = 4, kRenderDrawn = 5 };

    explicit CCompositionElement(std::shared_ptr<CAnimation> animation);
    ~CCompositionElement() override;

    void OnDestroy() override;
    void Update(float dt) override;
    void Render() override;

    virtual void SetTransformDirty(bool dirty);
    // Destroys the effectors that others attached; the own one stays, as the last child.
    virtual void DestroyEffectors();
    // The element's own visibility: while clear it neither advances nor is drawn by its sequence.
    virtual void SetVisible(bool visible) { ownVisible_ = visible; }
    // The effector to that time and the element updated by 0 there.
    virtual void Rewind(float time);
    // The effector and the animation to their end (or start).
    virtual void Rewind(bool toEnd);
    virtual void SetBlendColor(uint32_t color);
    virtual void ForwardToParentElement(int value);

    CAnimation* GetTexture() const { return animation_.get(); }
    const std::shared_ptr<CAnimation>& GetAnimation() const { return animation_; }
    // Null once something destroyed it.
    CAnimationEffectorEx* GetEffector() const;
    CCompositionElement* GetParentElement() const override { return parentElement_.Get(); }
    bool HasChildElements() const override { return childElements_ > 0; }
    // Refused, with a warning, when the element would end up above itself (through parent
    // elements or entity parents). Null clears the link.
    bool SetParentElement(CCompositionElement* parent);
    void SetHotSpot(float x, float y);
    float GetHotX() const { return hotX_; }
    float GetHotY() const { return hotY_; }
    void SetFrameSynchronizationActive(bool active) { frameSync_ = active; }
    bool IsOwnVisible() const { return ownVisible_; }
    void SetOpacityFactor(float factor) { opacityFactor_ = factor; }
    float GetOpacityFactor() const { return opacityFactor_; }
    int GetRenderStatus() const { return renderStatus_; }
    void SetRenderStatus(int status) { renderStatus_ = status; }
    bool IsBlendColorSet() const { return blendColorSet_; }
    uint32_t GetBlendColor() const { return blendColor_; }
    const ostMaskedQuad& GetQuad() const { return quad_; }
    int GetTransformStamp() const { return transformStamp_; }

    // The sequence that holds the element; null when none does.
    CCompositionSequence* GetSequence() const;
    void SetSequence(CCompositionSequence* sequence);

    // Builds the transform and the quad once per render-context frame, the parent elements' first.
    void UpdateTransform();

    // This element as a sequence (which holds elements of its own), or null.
    virtual CCompositionSequence* AsSequence() { return nullptr; }

    // Whether an element is driving its own effector just now: the effector's life-time window
    // then shows and hides the element through SetVisible above.
    static bool IsCompositionUpdate();

protected:
    // Below a parent element without a parent, the parent element's screen Z, whatever the own z.
    float ComposeScrZ(float baseScrZ) const override;
    // Without a parent, composed on the parent element (its hot spot taken off the position);
    // without either, at the screen's origin.
    void ComposeScreen(const ScreenValues* base, ScreenValues& out) const override;

    // Raises the composition-update flag for its life and restores it after.
    class CompositionUpdateScope {
    public:
        CompositionUpdateScope();
        ~CompositionUpdateScope();
        CompositionUpdateScope(const CompositionUpdateScope&) = delete;
        CompositionUpdateScope& operator=(const CompositionUpdateScope&) = delete;

    private:
        bool saved_;
    };

    bool IsAnimationLooping() const;
    void RewindOwn(bool toEnd);

private:
    friend class CCompositionSequence;

    // The transform is clean again.
    void TransformCleaned();
    // Something within this element is clean: neither it nor the sequences holding it are wholly
    // dirty any more.
    void NotWhollyDirty();
    // Whether the transform was brought up to date in that frame (a count of the render
    // context's) and nothing it was built on changed since.
    bool IsTransformCurrent(uint64_t frameCount) const;
    void UpdateOwnTransform(int frame, uint64_t frameCount);

    bool blendColorSet_ = false;
    bool transformDirty_ = true;
    // Set while the transform is dirty and, for a sequence, every element's within it too (at any
    // depth), so that marking it dirty again need not walk down; a clear flag says nothing. Set
    // on a sequence, it is set on every element that the sequence holds.
    bool whollyDirty_ = true;
    std::shared_ptr<CAnimation> animation_;
    CEntityHandle<CAnimationEffectorEx> effector_;
    CEntityHandle<CCompositionElement> parentElement_;
    int childElements_ = 0;  // the elements whose parent element this is
    CEntityHandle<CCompositionSequence> sequence_;
    size_t sequenceSlot_ = 0;  // in that sequence's elements
    float cachedX_ = 0.0f, cachedY_ = 0.0f, cachedScaleX_ = 0.0f, cachedScaleY_ = 0.0f, cachedAngle_ = 0.0f;
    float hotX_ = 0.0f, hotY_ = 0.0f;
    // The render-context frame whose drawing last rebuilt the transform (the frame before when it
    // found nothing changed), and the frame count at which it was last brought up to date.
    int transformStamp_ = -1;
    uint64_t checkedFrame_ = 0;
    // The number of the last world transform built, and that of the parent element's which it
    // was built on (0: none).
    uint64_t worldTransformNumber_ = 0;
    uint64_t builtOnNumber_ = 0;
    CAffineMatrix2D worldTransform_;
    CAffineMatrix2D localTransform_;
    float opacityFactor_ = 1.0f;
    ostMaskedQuad quad_;
    bool ownVisible_ = true;
    uint32_t blendColor_ = 0;
    bool frameSync_ = false;
    int renderStatus_ = kRenderNone;
};

// An element showing the whole image of that texture file (one frame, hot spot at the centre).
CCompositionElement* CreateCompositionElement(const std::string& fileName);

}  // namespace OstrinEngine

#include "scene/Entity.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include "scene/EntityManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Whether `top` is `bottom` or lies above it, through parents and parent elements. Searched from
// both ends in turn, up from the bottom and down from the top, until either side has seen all it
// can reach: linking a fresh entity below a deep chain takes a few steps, and so does linking a
// chain's root below a fresh entity.
class AboveSearch {
public:
    AboveSearch(const CEntity* top, const CEntity* bottom) : top_(top), bottom_(bottom), up_{bottom}, down_{top} {}

    bool Run() {
        for (;;) {
            if (up_.empty()) return false;
            if (StepUp()) return true;
            if (!downOpen_) continue;
            if (down_.empty()) return false;
            if (StepDown()) return true;
        }
    }

private:
    bool StepUp() {
        const CEntity* at = up_.back();
        up_.pop_back();
        if (at == top_) return true;
        // An element with a parent and a parent element joins two chains, which may meet again.
        if (!seen_.insert(at).second) return false;
        if (at->GetParent()) up_.push_back(at->GetParent());
        if (at->GetParentElement()) up_.push_back(at->GetParentElement());
        return false;
    }

    // Elements hanging below a parent element are not listed anywhere, so this side gives up at
    // the first entity that has some.
    bool StepDown() {
        const CEntity* at = down_.back();
        down_.pop_back();
        if (at == bottom_) return true;
        if (at->HasChildElements()) {
            downOpen_ = false;
            return false;
        }
        down_.insert(down_.end(), at->GetChildren().begin(), at->GetChildren().end());
        return false;
    }

    const CEntity* top_;
    const CEntity* bottom_;
    std::vector<const CEntity*> up_;
    std::vector<const CEntity*> down_;
    std::unordered_set<const CEntity*> seen_;
    bool downOpen_ = true;
};

}  // namespace

// --- Life --------------------------------------------------------------------------------------

CEntity::CEntity() = default;

CEntity::~CEntity() {
    CutLink();
    CEntityManager::Forget(this);
    Detach();
    for (CEntity* child : children_) child->parent_ = nullptr;
}

void CEntity::RaiseResortFlag() {
    if (CEntityManager* manager = CEntityManager::Current()) manager->RaiseResortFlag();
}

// --- Setters -----------------------------------------------------------------------------------

void CEntity::SetX(float x) {
    x_ = x;
    OnPositionChanged();
}

void CEntity::SetY(float y) {
    y_ = y;
    OnPositionChanged();
}

void CEntity::SetXY(float x, float y) {
    x_ = x;
    y_ = y;
    OnPositionChanged();
}

void CEntity::SetScrXY(float x, float y) {
    if (!parent_) {
        x_ = x;
        y_ = y;
    } else {
        const float pa = parent_->GetScrAngle();
        const float psx = parent_->GetScrScaleX(), psy = parent_->GetScrScaleY();
        const float dx = x - parent_->GetScrX(), dy = y - parent_->GetScrY();
        const float c = std::cos(pa), s = std::sin(pa);
        // A parent squashed to nothing on an axis puts every local value at the same screen
        // point; the local value then stays as it is rather than becoming infinite.
        if (psx != 0.0f) x_ = (c * dx + s * dy) / psx;
        if (psy != 0.0f) y_ = (c * dy - s * dx) / psy;
    }
    OnPositionChanged();
}

void CEntity::SetZ(float z) {
    z_ = z;
    RaiseResortFlag();
}

void CEntity::SetScrZ(float z) {
    z_ = parent_ ? z - parent_->GetScrZ() : z;
    RaiseResortFlag();
    OnPositionChanged();
}

void CEntity::SetLayer(float layer) {
    layer_ = layer;
    RaiseResortFlag();
}

void CEntity::SetScrAngle(float angle) { angle_ = parent_ ? angle - parent_->GetScrAngle() : angle; }

void CEntity::SetOpacity(float opacity) { opacity_ = opacity > 1.0f ? 1.0f : (opacity < 0.0f ? 0.0f : opacity); }

void CEntity::SetScale(float scale) {
    scaleX_ = scaleY_ = scale;
    OnScaleChanged();
}

void CEntity::SetScaleX(float scale) {
    scaleX_ = scale;
    OnScaleChanged();
}

void CEntity::SetScaleY(float scale) {
    scaleY_ = scale;
    OnScaleChanged();
}

void CEntity::SetScrScaleX(float scale) {
    if (!parent_) {
        scaleX_ = scale;
    } else if (const float p = parent_->GetScrScaleX(); p != 0.0f) {
        scaleX_ = scale / p;
    }
    OnScaleChanged();
}

void CEntity::SetScrScaleY(float scale) {
    if (!parent_) {
        scaleY_ = scale;
    } else if (const float p = parent_->GetScrScaleY(); p != 0.0f) {
        scaleY_ = scale / p;
    }
    OnScaleChanged();
}

void CEntity::SetVisible(bool visible) {
    visible_ = visible;
    RefreshRenderList();
}

void CEntity::Hide() {
    hidden_ = true;
    RefreshRenderList();
}

void CEntity::Show() {
    hidden_ = false;
    RefreshRenderList();
}

void CEntity::OnPositionChanged() { ForwardPositionChanged(); }
void CEntity::OnScaleChanged() { ForwardScaleChanged(); }

void CEntity::ForwardPositionChanged() {
    // By index: a handler may attach or detach children.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->OnPositionChanged();
}

void CEntity::ForwardScaleChanged() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->OnScaleChanged();
}

// --- Screen values -----------------------------------------------------------------------------

float CEntity::GetScrX() const {
    if (!parent_) return x_;
    const float pa = parent_->GetScrAngle();
    const float r = parent_->GetScrX() + parent_->GetScrScaleX() * x_ * std::cos(pa) -
                    parent_->GetScrScaleY() * y_ * std::sin(pa);
    return r;
}

float CEntity::GetScrY() const {
    if (!parent_) return y_;
    const float pa = parent_->GetScrAngle();
    const float r = parent_->GetScrY() + parent_->GetScrScaleX() * x_ * std::sin(pa) +
                    parent_->GetScrScaleY() * y_ * std::cos(pa);
    return r;
}

float CEntity::GetScrZ() const {
    const CEntity* base = GetScrZBase();
    return ComposeScrZ(base ? base->GetScrZ() : 0.0f);
}
float CEntity::GetScrAngle() const { return parent_ ? parent_->GetScrAngle() + angle_ : angle_; }

float CEntity::GetScrOpacity() const {
    return parent_ && considerParentOpacity_ ? parent_->GetScrOpacity() * opacity_ : opacity_;
}

float CEntity::GetScrScaleX() const { return parent_ ? parent_->GetScrScaleX() * scaleX_ : scaleX_; }
float CEntity::GetScrScaleY() const { return parent_ ? parent_->GetScrScaleY() * scaleY_ : scaleY_; }

float CEntity::GetScrScale() const {
    const float sx = GetScrScaleX(), sy = GetScrScaleY();
    return sx >= sy ? sx : sy;
}

float CEntity::GetLayer() const {
    const CEntity* at = this;
    while (at->layer_ == 0.0f && at->parent_) at = at->parent_;
    return at->layer_;
}

void CEntity::ComputeRenderKey(uint64_t pass) {
    // The same rules as GetLayer and GetScrZ, one step up each: the base is the parent whenever
    // there is one.
    const CEntity* base = GetScrZBase();
    renderKey_.layer = parent_ && layer_ == 0.0f ? parent_->renderKey_.layer : layer_;
    renderKey_.scrZ = ComposeScrZ(base ? base->renderKey_.scrZ : 0.0f);
    pass_ = pass;
}

std::string CEntity::GetFullName() const { return parent_ ? parent_->GetFullName() + "." + name_ : name_; }

// --- Flags -------------------------------------------------------------------------------------

bool CEntity::IsHidden() const {
    for (const CEntity* at = this; at; at = at->parent_)
        if (at->hidden_) return true;
    return false;
}

bool CEntity::IsPaused() const {
    for (const CEntity* at = this; at; at = at->parent_)
        if (at->paused_) return true;
    return false;
}

bool CEntity::IsVisible() const { return visible_ && !destroyed_ && !IsHidden(); }
bool CEntity::IsActive() const { return active_ && !destroyed_ && !IsPaused(); }

bool CEntity::IsRespondable() const {
    for (const CEntity* at = parent_; at; at = at->parent_)
        if (!at->respondable_ && at->respondableParent_) return false;
    return respondable_;
}

void CEntity::RefreshRenderList() { RefreshRenderListOnce(0); }

void CEntity::RefreshRenderListOnce(uint64_t pass) {
    if (pass == 0 || pass_ != pass) RefreshSubtree(hidden_ || HasHiddenAncestor(), pass);
}

bool CEntity::HasHiddenAncestor() const {
    for (const CEntity* at = parent_; at; at = at->parent_) {
        if (at->hidden_) return true;
        // Hiding an entity, or attaching one below a hidden one, refreshes its subtree: nothing
        // in the render list has a hidden ancestor, so the walk up a chain ends here.
        if (at->inRenderList_) return false;
    }
    return false;
}

void CEntity::RefreshSubtree(bool hidden, uint64_t pass) {
    if (pass != 0) {
        if (pass_ == pass) return;
        pass_ = pass;
    }
    if (CEntityManager* manager = CEntityManager::Current()) {
        if (!visible_ || destroyed_ || hidden)
            manager->RemoveFromRenderList(this);
        else
            manager->AddToRenderList(this);
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshSubtree(hidden || children_[i]->hidden_, pass);
}

// --- Tree --------------------------------------------------------------------------------------

bool CEntity::IsSelfOrDescendantOf(const CEntity* ancestor) const {
    return ancestor && AboveSearch(ancestor, this).Run();
}

void CEntity::AttachTo(CEntity* parent) {
    if (!parent) return;
    if (parent->IsSelfOrDescendantOf(this)) {
        CLog::Instance().Warning("Entity \"" + GetFullName() + "\" cannot be attached to \"" + parent->GetFullName() +
                                  "\": that is the entity itself or hangs below it.");
        return;
    }
    Detach();
    // The list first: out of memory, the entity stays detached rather than naming a parent that
    // does not hold it.
    parent->children_.push_back(this);
    parent_ = parent;
    RefreshRenderList();
    OnAttached();
}

void CEntity::Detach() {
    if (!parent_) return;
    // From the back: an entity is among its parent's children once, and DestroyChildren takes
    // the last child each time, which is then found at once.
    std::vector<CEntity*>& siblings = parent_->children_;
    const auto at = std::find(siblings.rbegin(), siblings.rend(), this);
    if (at != siblings.rend()) siblings.erase(std::next(at).base());
    parent_ = nullptr;
}

// --- Destruction -------------------------------------------------------------------------------

void CEntity::MarkDestroyed(CEntity* entity) {
    // The class's OnDestroy runs once only, however often the entity is destroyed.
    if (!entity->destroyed_) {
        entity->destroyed_ = true;
        CEntityManager::ListDead(entity);
        entity->OnDestroy();
    }
    for (size_t i = 0; i < entity->children_.size(); ++i) entity->children_[i]->Destroy();
}

void CEntity::Destroy() { MarkDestroyed(this); }

void LuaConstructedValueCollected(CEntity* entity) {
    // Flagged, not deleted: collection can run in the middle of any pass. The manager deletes it
    // at its next update, as any destroyed entity.
    if (entity->IsOwnedByItsScriptWhileLoose() && entity->registry_ == CEntity::Registry::Unqueued &&
        !entity->GetParent())
        entity->Destroy();
}

void CEntity::DestroyChildren() {
    while (!children_.empty()) {
        CEntity* child = children_.back();
        MarkDestroyed(child);
        child->Detach();
    }
}

void CEntity::DestroyEffectors() {
    for (;;) {
        const auto at = std::find_if(children_.begin(), children_.end(), [](CEntity* c) { return c->IsEffector(); });
        if (at == children_.end()) return;
        CEntity* effector = *at;
        effector->Destroy();
        effector->Detach();
    }
}

}  // namespace OstrinEngine

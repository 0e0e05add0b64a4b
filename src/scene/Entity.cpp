#include "scene/Entity.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "scene/EntityManager.h"
#include "scene/WalkStack.h"
#include "script/ScriptManager.h"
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

// Rises with every change to what screen values depend on: values composed through a parent
// element are good only while it stands still.
uint64_t g_screenGeneration = 1;

// Rises whenever a child joins a parent's children or moves to their end, the only changes that
// reorder them (closing holes keeps their order).
uint64_t g_childMoves = 0;

}  // namespace

// --- Life --------------------------------------------------------------------------------------

CEntity::CEntity() {
    // Finalizers run while the Lua state closes, after the scene is gone: an entity made then
    // would be held for a manager that never comes, and deleted by no one.
    if (!CEntityManager::Current() && CScriptManager::IsClosing())
        throw std::runtime_error("no entity can be made while the scripts close: the scene is gone");
}

CEntity::~CEntity() {
    CutLink();
    CEntityManager::Forget(this);
    Detach();
    ++g_screenGeneration;
    for (CEntity* child : GetChildren()) {
        child->parent_ = nullptr;
        child->ScreenChanged();
    }
}

void CEntity::RaiseResortFlag() {
    if (CEntityManager* manager = CEntityManager::Current()) manager->RaiseResortFlag();
}

// --- Setters -----------------------------------------------------------------------------------

void CEntity::SetX(float x) {
    x_ = x;
    ForwardPositionChanged();
}

void CEntity::SetY(float y) {
    y_ = y;
    ForwardPositionChanged();
}

void CEntity::SetXY(float x, float y) {
    x_ = x;
    y_ = y;
    ForwardPositionChanged();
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
    ForwardPositionChanged();
}

void CEntity::SetZ(float z) {
    z_ = z;
    ScreenChanged();
    RaiseResortFlag();
}

void CEntity::SetScrZ(float z) {
    z_ = parent_ ? z - parent_->GetScrZ() : z;
    RaiseResortFlag();
    ForwardPositionChanged();
}

void CEntity::SetLayer(float layer) {
    layer_ = layer;
    ScreenChanged();
    RaiseResortFlag();
}

void CEntity::SetAngle(float angle) {
    angle_ = angle;
    ScreenChanged();
}

void CEntity::SetScrAngle(float angle) { SetAngle(parent_ ? angle - parent_->GetScrAngle() : angle); }

void CEntity::SetOpacity(float opacity) {
    // Not a number is refused: every colour a draw makes from an opacity needs one in [0, 1].
    if (std::isnan(opacity)) return;
    opacity_ = opacity > 1.0f ? 1.0f : (opacity < 0.0f ? 0.0f : opacity);
    ScreenChanged();
}

void CEntity::SetConsiderParentOpacity(bool consider) {
    considerParentOpacity_ = consider;
    ScreenChanged();
}

void CEntity::SetRespondable(bool respondable) {
    respondable_ = respondable;
    ScreenChanged();
}

void CEntity::SetRespondableParent(bool respondableParent) {
    respondableParent_ = respondableParent;
    ScreenChanged();
}

void CEntity::SetPaused(bool paused) {
    paused_ = paused;
    ScreenChanged();
}

void CEntity::SetScale(float scale) {
    scaleX_ = scaleY_ = scale;
    ForwardScaleChanged();
}

void CEntity::SetScaleX(float scale) {
    scaleX_ = scale;
    ForwardScaleChanged();
}

void CEntity::SetScaleY(float scale) {
    scaleY_ = scale;
    ForwardScaleChanged();
}

void CEntity::SetScrScaleX(float scale) {
    if (!parent_) {
        scaleX_ = scale;
    } else if (const float p = parent_->GetScrScaleX(); p != 0.0f) {
        scaleX_ = scale / p;
    }
    ForwardScaleChanged();
}

void CEntity::SetScrScaleY(float scale) {
    if (!parent_) {
        scaleY_ = scale;
    } else if (const float p = parent_->GetScrScaleY(); p != 0.0f) {
        scaleY_ = scale / p;
    }
    ForwardScaleChanged();
}

uint64_t CEntity::ScreenGeneration() { return g_screenGeneration; }

void CEntity::SetVisible(bool visible) {
    visible_ = visible;
    ++g_screenGeneration;
    RefreshRenderList();
}

void CEntity::Hide() {
    hidden_ = true;
    ScreenChanged();
    RefreshRenderList();
}

void CEntity::Show() {
    hidden_ = false;
    ScreenChanged();
    RefreshRenderList();
}

namespace {

// Calls `hook` on every entity of the subtree, children before their parent, reading the
// children by index as it goes (a hook may attach or detach some), without recursion. `descend`
// says whether an entity's children are reached. Entities are deleted by the manager's pass
// alone, never within a hook.
template <class Descend, class Hook>
void WalkChildrenFirst(CEntity* top, Descend&& descend, Hook&& hook) {
    struct Frame {
        CEntity* entity;
        size_t next;
    };
    WalkStack<Frame> stack(Frame{top, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        CEntity* at = frame.entity;
        if (frame.next < at->GetChildren().size() && descend(*at)) {
            CEntity* child = at->GetChildren()[frame.next++];
            stack.push_back({child, 0});
            continue;
        }
        stack.pop_back();
        hook(*at);
    }
}

}  // namespace

void CEntity::ForwardPositionChanged() {
    ScreenChanged();
    WalkChildrenFirst(
        this, [](const CEntity& at) { return at.PassesPositionToChildren(); }, [](CEntity& at) { at.OnPositionChanged(); });
}

void CEntity::ForwardScaleChanged() {
    ScreenChanged();
    WalkChildrenFirst(this, [](const CEntity&) { return true; }, [](CEntity& at) { at.OnScaleChanged(); });
}

// --- Screen values -----------------------------------------------------------------------------

void CEntity::ScreenChanged() {
    ++g_screenGeneration;
    // Whatever is dirty has a dirty subtree already: the walk stops there. Depth first along the
    // parents and the children's slots, so that it asks for no memory however deep or wide.
    if (screenDirty_) return;
    screenDirty_ = true;
    CEntity* at = this;
    size_t next = 0;  // the first of at's children not looked at yet
    for (;;) {
        const std::vector<CEntity*>& children = at->children_;
        while (next < children.size() && (!children[next] || children[next]->screenDirty_)) ++next;
        if (next < children.size()) {
            at = children[next];
            at->screenDirty_ = true;
            next = 0;
            continue;
        }
        if (at == this) return;
        next = at->childSlot_ + 1;
        at = at->parent_;
    }
}

const CEntity::ScreenValues& CEntity::Screen() const {
    const auto good = [](const CEntity* e) {
        return !e->screenDirty_ && (!e->screen_.viaParentElement || e->screenStamp_ == g_screenGeneration);
    };
    if (good(this)) return screen_;
    // Up to the nearest entity whose values are good, each linking the one below it, then down
    // those links, each from its base's: no memory asked, however deep.
    const CEntity* top = this;
    composeBelow_ = nullptr;
    for (const CEntity* up = GetScrZBase(); up && !good(up); up = up->GetScrZBase()) {
        up->composeBelow_ = top;
        top = up;
    }
    for (const CEntity* at = top; at; at = at->composeBelow_) {
        const CEntity* base = at->GetScrZBase();
        ScreenValues* baseValues = base ? &base->screen_ : nullptr;
        // The base's sine and cosine when something is composed on it, not for every leaf.
        if (baseValues && !baseValues->hasTrig) {
            baseValues->cosAngle = std::cos(baseValues->angle);
            baseValues->sinAngle = std::sin(baseValues->angle);
            baseValues->hasTrig = true;
        }
        ScreenValues& out = at->screen_;
        at->ComposeScreen(baseValues, out);
        out.hasTrig = false;
        out.z = at->ComposeScrZ(baseValues ? baseValues->z : 0.0f);
        const ScreenValues* parent = at->parent_ ? baseValues : nullptr;
        out.layer = parent && at->layer_ == 0.0f ? parent->layer : at->layer_;
        out.flatX = parent ? parent->flatX + parent->scaleX * at->x_ : at->x_;
        out.flatY = parent ? parent->flatY + parent->scaleY * at->y_ : at->y_;
        out.hidden = at->hidden_ || (parent && parent->hidden);
        out.paused = at->paused_ || (parent && parent->paused);
        out.blockedAbove =
            parent && (parent->blockedAbove || (!at->parent_->respondable_ && at->parent_->respondableParent_));
        out.viaParentElement = base && (!at->parent_ || baseValues->viaParentElement);
        at->screenDirty_ = false;
        at->screenStamp_ = g_screenGeneration;
    }
    return screen_;
}

void CEntity::ComposeScreen(const ScreenValues* base, ScreenValues& out) const {
    if (!parent_) {
        out.x = x_;
        out.y = y_;
        out.angle = angle_;
        out.scaleX = scaleX_;
        out.scaleY = scaleY_;
        out.opacity = opacity_;
        return;
    }
    const ScreenValues& p = *base;
    out.x = p.x + p.scaleX * x_ * p.cosAngle - p.scaleY * y_ * p.sinAngle;
    out.y = p.y + p.scaleX * x_ * p.sinAngle + p.scaleY * y_ * p.cosAngle;
    out.angle = p.angle + angle_;
    out.opacity = considerParentOpacity_ ? p.opacity * opacity_ : opacity_;
    out.scaleX = p.scaleX * scaleX_;
    out.scaleY = p.scaleY * scaleY_;
}

float CEntity::GetScrScale() const {
    const float sx = GetScrScaleX(), sy = GetScrScaleY();
    return sx >= sy ? sx : sy;
}

std::string CEntity::GetFullName() const {
    std::vector<const std::string*> names;
    size_t length = 0;
    for (const CEntity* at = this; at; at = at->parent_) {
        names.push_back(&at->name_);
        length += at->name_.size() + 1;
    }
    std::string full;
    full.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) full += '.';
        full += **it;
    }
    return full;
}

// --- Flags -------------------------------------------------------------------------------------

bool CEntity::IsVisible() const { return visible_ && !destroyed_ && !IsHidden(); }
bool CEntity::IsActive() const { return active_ && !destroyed_ && !IsPaused(); }

bool CEntity::IsRespondable() const { return respondable_ && !Screen().blockedAbove; }

void CEntity::RefreshRenderList() { RefreshRenderListOnce(0); }

void CEntity::RefreshRenderListOnce(uint64_t pass) {
    if (pass == 0 || pass_ != pass) RefreshSubtree(hidden_ || HasHiddenAncestor(), pass);
}

void CEntity::RefreshSubtree(bool hidden, uint64_t pass) {
    // Parents before their children, each child by index as the list stands when it is reached.
    struct Frame {
        CEntity* entity;
        bool hidden;
        size_t next;
    };
    WalkStack<Frame> stack;
    const auto enter = [&stack, pass](CEntity* entity, bool isHidden) {
        if (pass != 0) {
            if (entity->pass_ == pass) return;
            entity->pass_ = pass;
        }
        if (CEntityManager* manager = CEntityManager::Current()) {
            if (!entity->visible_ || entity->destroyed_ || isHidden)
                manager->RemoveFromRenderList(entity);
            else
                manager->AddToRenderList(entity);
        }
        stack.push_back({entity, isHidden, 0});
    };
    enter(this, hidden);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<CEntity*>& children = frame.entity->GetChildren();
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        CEntity* child = children[frame.next++];
        enter(child, frame.hidden || child->hidden_);
    }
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
    childSlot_ = parent->children_.size();
    parent->children_.push_back(this);
    ++g_childMoves;
    parent_ = parent;
    ScreenChanged();
    RefreshRenderList();
    OnAttached();
}

void CEntity::Detach() {
    if (!parent_) return;
    TakeOutOfParent();
    parent_ = nullptr;
    ScreenChanged();
}

void CEntity::TakeOutOfParent() {
    CEntity* parent = parent_;
    std::vector<CEntity*>& siblings = parent->children_;
    if (childSlot_ + 1 == siblings.size()) {
        // The last child (DestroyChildren takes them so) leaves no hole, nor any before it at the
        // end: reading the children after each costs nothing.
        siblings.pop_back();
        while (!siblings.empty() && !siblings.back()) {
            siblings.pop_back();
            --parent->childHoles_;
        }
        return;
    }
    siblings[childSlot_] = nullptr;
    ++parent->childHoles_;
    // Closed at once when most of the list is holes, so that it never outgrows its children.
    if (parent->childHoles_ * 2 > siblings.size()) parent->CompactChildren();
}

void CEntity::CompactChildren() const {
    size_t kept = 0;
    for (CEntity* child : children_) {
        if (!child) continue;
        child->childSlot_ = kept;
        children_[kept++] = child;
    }
    children_.resize(kept);
    childHoles_ = 0;
}

void CEntity::MoveChildToBack(CEntity* child) {
    if (!child || child->parent_ != this) return;
    child->TakeOutOfParent();
    child->childSlot_ = children_.size();
    children_.push_back(child);
    ++g_childMoves;
}

// --- Destruction -------------------------------------------------------------------------------

void CEntity::MarkDestroyed(CEntity* entity) {
    // Each entity flagged before what goes with it, that before its OnDestroy, and that before
    // its children, by index as the list stands when it is reached; a subtree flagged before is
    // walked again for children attached since.
    struct Frame {
        CEntity* at = nullptr;
        size_t next = 0;
        std::vector<CEntityHandle<CEntity>> along;
        size_t nextAlong = 0;
        bool onDestroyDue = false;
    };
    std::vector<Frame> stack;
    const auto enter = [&stack](CEntity* at) {
        Frame frame;
        frame.at = at;
        // The class's OnDestroy runs once only, however often the entity is destroyed.
        if (!at->destroyed_) {
            at->destroyed_ = true;
            ++g_screenGeneration;
            CEntityManager::ListDead(at);
            frame.along = at->DestroyedAlong();
            frame.onDestroyDue = true;
        }
        stack.push_back(std::move(frame));
    };
    enter(entity);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextAlong < frame.along.size()) {
            if (CEntity* along = frame.along[frame.nextAlong++].Get()) enter(along);
            continue;
        }
        if (frame.onDestroyDue) {
            frame.onDestroyDue = false;
            frame.at->OnDestroy();
            continue;
        }
        const std::vector<CEntity*>& children = frame.at->GetChildren();
        if (frame.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        enter(children[frame.next++]);
    }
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
    while (HasChilds()) {
        CEntity* child = GetChildren().back();
        MarkDestroyed(child);
        child->Detach();
    }
}

void CEntity::DestroyEffectors() {
    // Each time the first effector among the children, searched on from the child that followed
    // the last one (those before it are holes or no effectors), so that the whole is one pass
    // over the list. Closing holes moves that child forward with the others; a hook that takes it
    // away, or attaches or moves any child meanwhile, starts the search from the first again.
    size_t at = 0;
    for (;;) {
        while (at < children_.size() && !(children_[at] && children_[at]->IsEffector())) ++at;
        if (at == children_.size()) return;
        CEntity* effector = children_[at];
        CEntity* next = nullptr;
        for (size_t i = at + 1; i < children_.size() && !next; ++i) next = children_[i];
        const uint64_t moves = g_childMoves;
        effector->Destroy();
        effector->Detach();
        if (g_childMoves != moves || (next && next->parent_ != this))
            at = 0;
        else
            at = next ? next->childSlot_ : children_.size();
    }
}

}  // namespace OstrinEngine

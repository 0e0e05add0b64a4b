#include "scene/EntityManager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <typeinfo>

#include "scene/Entity.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

constexpr size_t kReserved = 2048;

CEntityManager* g_current = nullptr;
uint64_t g_updates = 0;
// Entities made while no manager exists, in order of creation: queued ones, and adopted ones.
std::vector<CEntity*> g_heldQueued;
std::vector<CEntity*> g_heldAdopted;
int g_deleting = 0;

struct DeletingScope {
    DeletingScope() { ++g_deleting; }
    ~DeletingScope() { --g_deleting; }
    DeletingScope(const DeletingScope&) = delete;
    DeletingScope& operator=(const DeletingScope&) = delete;
};

void EraseAll(std::vector<CEntity*>& list, CEntity* entity) {
    list.erase(std::remove(list.begin(), list.end(), entity), list.end());
}

std::string ClassName(const CEntity* entity) {
    const char* mangled = typeid(*entity).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (name.compare(0, 6, "class ") == 0) name.erase(0, 6);
    return name;
}

std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Room for `count` in `list`, grown as push_back grows it.
void Reserve(std::vector<CEntity*>& list, size_t count) {
    if (list.capacity() < count) list.reserve(std::max(count, list.capacity() * 2));
}

// Each of the manager's passes over the tree marks the entities it reached with a number of its
// own.
uint64_t NextPass() {
    static uint64_t last = 0;
    return ++last;
}

bool DrawsBefore(float layerA, float scrZA, float layerB, float scrZB) {
    return layerA != layerB ? layerA < layerB : scrZA < scrZB;
}

}  // namespace

CEntityManager::CEntityManager(OST* core) : core_(core) {
    all_.reserve(kReserved);
    renderList_.reserve(kReserved);
    pending_.reserve(kReserved);
    g_current = this;
    std::vector<CEntity*> queued, adopted;
    queued.swap(g_heldQueued);
    adopted.swap(g_heldAdopted);
    for (CEntity* entity : queued) {
        entity->registry_ = CEntity::Registry::None;
        AddEntity(entity);
    }
    for (CEntity* entity : adopted) {
        entity->registry_ = CEntity::Registry::Unqueued;
        Join(entity, unqueued_);
    }
}

CEntityManager::~CEntityManager() {
    closing_ = true;
    for (CEntity* entity : listedDead_) entity->listedDead_ = false;
    listedDead_.clear();
    for (CEntity* entity : nextPassDead_) entity->listedDead_ = false;
    nextPassDead_.clear();
    // Nothing is drawn or focused any more, so the entities' destructors find nothing to remove.
    for (CEntity* entity : renderList_)
        if (entity) entity->inRenderList_ = false;
    renderList_.clear();
    renderHoles_ = 0;
    for (CEntity* entity : focusStack_) entity->focusCount_ = 0;
    focusStack_.clear();
    // A destructor may queue new entities; they are deleted too. The lists are taken over, not
    // copied: the teardown may come after a script used up the memory, and a destructor that
    // throws ends the process.
    while (!all_.empty() || !pending_.empty() || !unqueued_.empty()) {
        std::vector<CEntity*> doomed[] = {std::move(all_), std::move(pending_), std::move(unqueued_)};
        all_.clear();
        pending_.clear();
        unqueued_.clear();
        for (const auto& list : doomed)
            for (CEntity* entity : list) entity->registry_ = CEntity::Registry::None;
        for (const auto& list : doomed)
            for (CEntity* entity : list) DeleteEntity(entity);
    }
    if (g_current == this) g_current = nullptr;
}

void CEntityManager::Hold(CEntity* entity, std::vector<CEntity*>& list) {
    CLog::Instance().Info("An entity made before the entity manager waits for it.");
    entity->registry_ = CEntity::Registry::Held;
    list.push_back(entity);
}

CEntityManager* CEntityManager::Current() { return g_current; }
bool CEntityManager::IsDeleting() { return g_deleting > 0; }

void CEntityManager::Enqueue(CEntity* entity) {
    if (!entity || entity->registry_ != CEntity::Registry::None) return;
    if (g_current) {
        g_current->AddEntity(entity);
        return;
    }
    Hold(entity, g_heldQueued);
}

void CEntityManager::Adopt(CEntity* entity) {
    if (!entity || entity->registry_ != CEntity::Registry::None) return;
    if (g_current) {
        g_current->MakeRoomForOneMore();
        Reserve(g_current->unqueued_, g_current->unqueued_.size() + 1);
        entity->registry_ = CEntity::Registry::Unqueued;
        g_current->Join(entity, g_current->unqueued_);
        return;
    }
    Hold(entity, g_heldAdopted);
}

bool CEntityManager::EnqueueAdopted(CEntity* entity) {
    if (!entity) return false;
    if (entity->registry_ == CEntity::Registry::Unqueued && g_current) {
        EraseFirst(g_current->unqueued_, entity);
        entity->registry_ = CEntity::Registry::None;
        g_current->AddEntity(entity);
        return true;
    }
    if (entity->registry_ == CEntity::Registry::Held &&
        std::find(g_heldAdopted.begin(), g_heldAdopted.end(), entity) != g_heldAdopted.end()) {
        EraseAll(g_heldAdopted, entity);
        g_heldQueued.push_back(entity);
        return true;
    }
    return false;
}

void CEntityManager::DeleteHeldEntities() {
    while (!g_heldQueued.empty() || !g_heldAdopted.empty()) {
        std::vector<CEntity*> doomed[] = {std::move(g_heldQueued), std::move(g_heldAdopted)};
        g_heldQueued.clear();
        g_heldAdopted.clear();
        for (const auto& list : doomed)
            for (CEntity* entity : list) entity->registry_ = CEntity::Registry::None;
        for (const auto& list : doomed)
            for (CEntity* entity : list) DeleteEntity(entity);
    }
}

void CEntityManager::MakeRoomForOneMore() {
    const size_t entities = all_.size() + pending_.size() + unqueued_.size() + 1;
    Reserve(all_, all_.size() + pending_.size() + 1);
    Reserve(renderList_, entities);
}

void CEntityManager::AddEntity(CEntity* entity) {
    if (!entity) return;
    if (entity->registry_ != CEntity::Registry::None) return;  // already owned somewhere
    MakeRoomForOneMore();
    Reserve(pending_, pending_.size() + 1);
    entity->registry_ = CEntity::Registry::Pending;
    pending_.push_back(entity);
    entity->OnRegister();
}

void CEntityManager::Forget(CEntity* entity) {
    switch (entity->registry_) {
        case CEntity::Registry::None:
        case CEntity::Registry::Doomed:
            break;
        case CEntity::Registry::Held:
            EraseAll(g_heldQueued, entity);
            EraseAll(g_heldAdopted, entity);
            break;
        case CEntity::Registry::Pending:
            if (g_current) EraseFirst(g_current->pending_, entity);
            break;
        case CEntity::Registry::All:
            if (g_current) EraseFirst(g_current->all_, entity);
            break;
        case CEntity::Registry::Unqueued:
            if (g_current) EraseFirst(g_current->unqueued_, entity);
            break;
    }
    entity->registry_ = CEntity::Registry::None;
    if (!g_current) return;
    if (entity->listedDead_) {
        entity->listedDead_ = false;
        EraseFirst(g_current->listedDead_, entity);
        EraseFirst(g_current->nextPassDead_, entity);
    }
    if (entity->inRenderList_) g_current->RemoveFromRenderList(entity);
    if (entity->focusCount_ > 0) g_current->DropFromFocus(entity);
}

void CEntityManager::DeleteEntity(CEntity* entity) {
    const DeletingScope deleting;
    // Handles answer null before any destructor runs.
    entity->CutLink();
    delete entity;
}

void CEntityManager::EraseFirst(std::vector<CEntity*>& list, CEntity* entity) {
    const auto at = std::find(list.begin(), list.end(), entity);
    if (at != list.end()) list.erase(at);
}

void CEntityManager::ListDead(CEntity* entity) {
    if (!g_current || g_current->closing_ || entity->listedDead_) return;
    const bool behindTheWalk = g_current->walkedTo_ != 0 && entity->registry_ == CEntity::Registry::All &&
                               entity->joinOrder_ < g_current->walkedTo_;
    (behindTheWalk ? g_current->nextPassDead_ : g_current->listedDead_).push_back(entity);
    entity->listedDead_ = true;
}

void CEntityManager::Join(CEntity* entity, std::vector<CEntity*>& list) {
    static uint64_t joined = 0;
    entity->joinOrder_ = ++joined;
    list.push_back(entity);
    if (entity->destroyed_) ListDead(entity);
}

void CEntityManager::TakeOutDead(std::vector<CEntity*>& list, CEntity* const* dead, CEntity* const* deadEnd) {
    if (dead == deadEnd) return;
    // Only pointers are compared past the first dead entity: the living are not read.
    const auto first = std::lower_bound(list.begin(), list.end(), (*dead)->joinOrder_,
                                        [](const CEntity* entity, uint64_t order) { return entity->joinOrder_ < order; });
    size_t kept = static_cast<size_t>(first - list.begin());
    CEntity* const* next = dead;
    for (size_t i = kept; i < list.size(); ++i) {
        if (next != deadEnd && list[i] == *next) {
            ++next;
            continue;
        }
        list[kept++] = list[i];
    }
    list.resize(kept);
    for (; next != deadEnd; ++next) EraseFirst(list, *next);  // never: both are in join order
}

// The pass works in the flagged list's own memory and asks for none: letting objects go is how a
// script that ran out of memory gets it back.
std::vector<CEntity*> CEntityManager::TakeOutDead(size_t* fromAll) {
    std::vector<CEntity*> dead;
    dead.swap(listedDead_);
    for (CEntity* entity : dead) entity->listedDead_ = false;
    // Pending, held or owned elsewhere: listed again should it join a list.
    const auto queued = std::partition(dead.begin(), dead.end(),
                                       [](const CEntity* entity) { return entity->registry_ == CEntity::Registry::All; });
    const auto adopted = std::partition(queued, dead.end(), [](const CEntity* entity) {
        return entity->registry_ == CEntity::Registry::Unqueued;
    });
    dead.erase(adopted, dead.end());
    if (dead.empty()) return dead;
    const auto joinedBefore = [](const CEntity* a, const CEntity* b) { return a->joinOrder_ < b->joinOrder_; };
    const size_t queuedCount = static_cast<size_t>(queued - dead.begin());
    std::sort(dead.begin(), dead.begin() + queuedCount, joinedBefore);
    std::sort(dead.begin() + queuedCount, dead.end(), joinedBefore);
    TakeOutDead(all_, dead.data(), dead.data() + queuedCount);
    TakeOutDead(unqueued_, dead.data() + queuedCount, dead.data() + dead.size());
    if (fromAll) *fromAll = queuedCount;

    bool drawn = false, focused = false;
    for (CEntity* entity : dead) {
        entity->registry_ = CEntity::Registry::Doomed;
        drawn = drawn || entity->inRenderList_;
        focused = focused || entity->focusCount_ > 0;
        entity->inRenderList_ = false;
        entity->focusCount_ = 0;
    }
    // Every entity in these lists is alive or doomed in this pass, so its mark can be read.
    const auto doomed = [](const CEntity* entity) { return entity->registry_ == CEntity::Registry::Doomed; };
    if (drawn) {
        for (CEntity*& slot : renderList_)
            if (slot && doomed(slot)) {
                slot = nullptr;
                ++renderHoles_;
            }
        if (!rendering_) CompactRenderList();
    }
    if (focused) focusStack_.erase(std::remove_if(focusStack_.begin(), focusStack_.end(), doomed), focusStack_.end());
    return dead;
}

void CEntityManager::DeleteDead() {
    for (;;) {
        CEntity* const holder = GetFocused();
        size_t fromAll = 0;
        const std::vector<CEntity*> dead = TakeOutDead(&fromAll);
        if (dead.empty()) break;
        // The focus moves on where its dead holder is deleted, as long as no destructor before
        // it moved the focus elsewhere.
        const CEntityHandle<CEntity> heir(holder == GetFocused() ? nullptr : GetFocused());
        for (size_t i = 0; i < dead.size(); ++i) {
            CEntity* entity = dead[i];
            // Where the walk of all entities stands while this one goes.
            if (i < fromAll) walkedTo_ = entity->joinOrder_;
            CEntity* next = entity == holder ? heir.Get() : nullptr;
            if (next && next == GetFocused()) {
                const DeletingScope deleting;
                next->OnGainFocus();
            }
            DeleteEntity(entity);
        }
    }
    // What was destroyed behind the walk goes in the next pass.
    walkedTo_ = 0;
    listedDead_.insert(listedDead_.end(), nextPassDead_.begin(), nextPassDead_.end());
    nextPassDead_.clear();
}

uint64_t CEntityManager::UpdateCount() { return g_updates; }

void CEntityManager::Update(float dt) {
    ++g_updates;
    DeleteDead();

    // Update, up to the end the pass started with; IsActive skips what was destroyed meanwhile.
    const size_t end = all_.size();
    for (size_t i = 0; i < end && i < all_.size(); ++i) {
        CEntity* entity = all_[i];
        if (entity->IsActive()) entity->Update(dt);
    }

    // Intake of the entities queued since the last update. One pass refreshes each subtree once,
    // however many of its entities joined.
    const uint64_t pass = NextPass();
    for (size_t i = 0; i < pending_.size(); ++i) {
        CEntity* entity = pending_[i];
        entity->registry_ = CEntity::Registry::All;
        Join(entity, all_);
        entity->RefreshRenderListOnce(pass);
    }
    pending_.clear();
}

void CEntityManager::Render() {
    if (resortFlag_) SortRenderList();
    CompactRenderList();
    // An entity taken out while the list is drawn leaves its slot empty: the rest keep theirs.
    rendering_ = true;
    for (size_t i = 0; i < renderList_.size(); ++i) {
        CEntity* entity = renderList_[i];
        if (entity && entity->IsAlive()) entity->Render();
    }
    rendering_ = false;
    CompactRenderList();
}

void CEntityManager::AddToRenderList(CEntity* entity) {
    if (!entity || entity->inRenderList_) return;
    // The list has room for every entity (MakeRoomForOneMore) once its holes are closed.
    if (renderList_.size() == renderList_.capacity()) CompactRenderList();
    entity->renderSlot_ = renderList_.size();
    renderList_.push_back(entity);
    entity->inRenderList_ = true;
    resortFlag_ = true;
}

void CEntityManager::RemoveFromRenderList(CEntity* entity) {
    if (!entity || !entity->inRenderList_) return;
    entity->inRenderList_ = false;
    renderList_[entity->renderSlot_] = nullptr;
    ++renderHoles_;
    if (renderHoles_ * 2 > renderList_.size()) CompactRenderList();
}

void CEntityManager::CompactRenderList() const {
    if (renderHoles_ == 0 || rendering_) return;
    size_t kept = 0;
    for (CEntity* entity : renderList_) {
        if (!entity) continue;
        entity->renderSlot_ = kept;
        renderList_[kept++] = entity;
    }
    renderList_.resize(kept);
    renderHoles_ = 0;
}

bool CEntityManager::CompareRenderOrder(const CEntity* a, const CEntity* b) {
    return DrawsBefore(a->GetLayer(), a->GetScrZ(), b->GetLayer(), b->GetScrZ());
}

void CEntityManager::SortRenderList() {
    if (rendering_) return;  // sorted at the next frame's start
    CompactRenderList();
    // Stable, so that entities of equal keys keep the order they had. Every key once; the
    // entities keep theirs between changes, so no key walks up the tree.
    bool keyed = true;
    try {
        sortKeys_.reserve(renderList_.size());
    } catch (const std::bad_alloc&) {
        keyed = false;
    }
    if (keyed) {
        sortKeys_.clear();
        for (CEntity* entity : renderList_) sortKeys_.push_back({entity->GetLayer(), entity->GetScrZ(), entity});
        // The sort's own buffer is asked for without exceptions; refused, it sorts in place.
        std::stable_sort(sortKeys_.begin(), sortKeys_.end(), [](const SortKey& a, const SortKey& b) {
            return DrawsBefore(a.layer, a.scrZ, b.layer, b.scrZ);
        });
        for (size_t i = 0; i < sortKeys_.size(); ++i) renderList_[i] = sortKeys_[i].entity;
    } else {
        // Out of memory (a script used it all up): the same order from the keys the entities
        // keep, without a list of them, so that frames go on.
        std::stable_sort(renderList_.begin(), renderList_.end(), &CompareRenderOrder);
    }
    for (size_t i = 0; i < renderList_.size(); ++i) renderList_[i]->renderSlot_ = i;
    resortFlag_ = false;
}

// --- Focus -------------------------------------------------------------------------------------

void CEntityManager::SetFocusTo(CEntity* entity) {
    if (!entity) return;
    if (!focusStack_.empty()) focusStack_.back()->OnLostFocus();
    focusStack_.push_back(entity);
    ++entity->focusCount_;
    entity->OnGainFocus();
}

void CEntityManager::ReleaseFocus(CEntity* entity) {
    if (!entity || focusStack_.empty()) return;
    entity->OnLostFocus();
    if (focusStack_.empty()) return;
    if (focusStack_.back() == entity) {
        focusStack_.pop_back();
        --entity->focusCount_;
        if (!focusStack_.empty()) focusStack_.back()->OnGainFocus();
        return;
    }
    const auto at = std::find(focusStack_.begin(), focusStack_.end(), entity);
    if (at != focusStack_.end()) {
        focusStack_.erase(at);
        --entity->focusCount_;
    }
}

void CEntityManager::DropFromFocus(CEntity* entity) {
    const bool heldFocus = !focusStack_.empty() && focusStack_.back() == entity;
    EraseAll(focusStack_, entity);
    entity->focusCount_ = 0;
    if (heldFocus && !focusStack_.empty()) focusStack_.back()->OnGainFocus();
}

// --- Lookup ------------------------------------------------------------------------------------

CEntity* CEntityManager::FindEntityByName(const std::string& fullName) const {
    if (fullName.empty()) return nullptr;
    for (CEntity* entity : all_)
        if (entity->GetFullName() == fullName) return entity;
    return nullptr;
}

void CEntityManager::DestroyEntityByName(const std::string& fullName) {
    if (CEntity* entity = FindEntityByName(fullName)) entity->Destroy();
}

void CEntityManager::DestroyEntity(CEntity* entity) {
    if (entity && entity->registry_ == CEntity::Registry::All) entity->Destroy();
}

void CEntityManager::RemoveFromPending(CEntity* entity) {
    if (!entity || entity->registry_ != CEntity::Registry::Pending) return;
    EraseFirst(pending_, entity);
    entity->registry_ = CEntity::Registry::None;
}

// --- Dump --------------------------------------------------------------------------------------

std::string CEntityManager::DumpLine(const CEntity* entity, int depth) {
    std::string line = entity->GetName().empty() ? "[anonimous]" : entity->GetName();
    line += "<FONT color=\"RoyalBlue\"> [" + ClassName(entity) + "]</FONT>";
    line += "<FONT color=\"DarkCyan\"> Layer: " + Number(entity->GetLayer()) + " ; scrZ: " +
            Number(entity->GetScrZ()) + "</FONT>";
    static const char* const kWords[][2] = {{"area", "#ffff88"}, {"layer", "#aaffff"}, {"zoom", "#ffaaff"}};
    for (const auto& word : kWords) {
        const size_t at = line.find(word[0]);
        if (at == std::string::npos) continue;
        line.insert(at + std::char_traits<char>::length(word[0]), "</em>");
        line.insert(at, std::string("<em style=\"background-color:") + word[1] + "\">");
    }
    std::string prefix;
    for (int i = 0; i < depth; ++i) prefix += ". .  ";
    return prefix + line + "\n";
}

// Each line carries one depth mark per level, as the dump's readers know it: a chain's dump holds
// text, and takes time, in proportion to the square of its depth, and no more than its text.
void CEntityManager::DumpEntities() const {
    CLog::Instance().Info("Entities:\n");
    for (CEntity* entity : all_)
        if (!entity->GetParent()) DumpEntity(entity, 0);
}

void CEntityManager::DumpEntity(const CEntity* entity, int depth) const {
    // Depth first, each entity's children by screen Z, without recursion.
    std::vector<std::pair<const CEntity*, int>> stack{{entity, depth}};
    while (!stack.empty()) {
        const auto [at, atDepth] = stack.back();
        stack.pop_back();
        CLog::Instance().Info(DumpLine(at, atDepth));
        std::vector<CEntity*> children = at->GetChildren();
        std::stable_sort(children.begin(), children.end(),
                         [](const CEntity* a, const CEntity* b) { return a->GetScrZ() < b->GetScrZ(); });
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, atDepth + 1);
    }
}

}  // namespace OstrinEngine

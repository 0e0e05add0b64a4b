#pragma once
// The registry of all scene entities: it owns them, updates them once per frame in creation
// order, draws them in layer and depth order, deletes the destroyed ones, keeps the input-focus
// stack and finds entities by their dotted full names.
//
// One manager lives at a time; the engine makes it during start-up and deletes it at teardown.
// Entities reach it through Current(). Entities made while none exists (the first game script
// runs before it) are held and taken in when it is made; held entities that no manager ever
// takes in are deleted by DeleteHeldEntities.
#include <cstdint>
#include <string>
#include <vector>

namespace OstrinEngine {

class CEntity;
class OST;

class CEntityManager {
public:
    // `core` draws the clip rectangles and moves the cursor; null in tests that draw nothing.
    explicit CEntityManager(OST* core = nullptr);
    // Deletes every entity it owns, whatever its flags.
    ~CEntityManager();
    CEntityManager(const CEntityManager&) = delete;
    CEntityManager& operator=(const CEntityManager&) = delete;

    static CEntityManager* Current();
    // How many updates any manager has begun.
    static uint64_t UpdateCount();
    // Whether entities are being deleted right now (their destructors, and the focus hand-over
    // of the deletion pass, run inside): code that would pass an error on drops it here.
    static bool IsDeleting();
    OST* GetCore() const { return core_; }

    // Queues a new entity: it joins the manager at the end of the next update. Without a manager
    // the entity is held until one exists.
    static void Enqueue(CEntity* entity);
    // Takes ownership of an entity that is never updated nor found by name (rendered entities
    // made by scripts, composition elements): it is deleted when destroyed, or at teardown.
    static void Adopt(CEntity* entity);
    // Queues an adopted entity after all (a composition sequence once it is attached): it is
    // updated and found by name from the next update on. Any other entity is left as it is.
    // True when the entity was an adopted one.
    static bool EnqueueAdopted(CEntity* entity);
    // Deletes the entities held while no manager existed (a start-up that failed before it).
    static void DeleteHeldEntities();

    void AddEntity(CEntity* entity);
    void Update(float dt);
    void Render();
    void AddToRenderList(CEntity* entity);
    void RemoveFromRenderList(CEntity* entity);
    void SortRenderList();
    void SetFocusTo(CEntity* entity);
    void ReleaseFocus(CEntity* entity);
    CEntity* FindEntityByName(const std::string& fullName) const;
    void DestroyEntityByName(const std::string& fullName);
    void DestroyEntity(CEntity* entity);
    // Gives up ownership of a queued entity that has not joined yet; the caller owns it from then.
    void RemoveFromPending(CEntity* entity);
    void DumpEntities() const;
    void DumpEntity(const CEntity* entity, int depth) const;

    // Whether a draws before b: effective layer first, screen Z second, both ascending.
    static bool CompareRenderOrder(const CEntity* a, const CEntity* b);
    // One line of the dump, without the log entry around it.
    static std::string DumpLine(const CEntity* entity, int depth);

    void RaiseResortFlag() { resortFlag_ = true; }
    bool IsResortFlagRaised() const { return resortFlag_; }
    const std::vector<CEntity*>& GetRenderList() const {
        CompactRenderList();
        return renderList_;
    }
    const std::vector<CEntity*>& GetFocusStack() const { return focusStack_; }
    CEntity* GetFocused() const { return focusStack_.empty() ? nullptr : focusStack_.back(); }
    // The entities that have joined, in creation order.
    const std::vector<CEntity*>& GetEntities() const { return all_; }
    size_t GetEntityCount() const { return all_.size(); }
    size_t GetPendingCount() const { return pending_.size(); }
    size_t GetUnqueuedCount() const { return unqueued_.size(); }

private:
    friend class CEntity;

    // The manager's part of an entity's destructor: out of every list that holds it.
    static void Forget(CEntity* entity);
    // An entity was flagged destroyed: the next deletion pass looks at it. That pass looks at
    // nothing else, so an entity that joins the list of all or of adopted entities already
    // destroyed is listed as it joins.
    static void ListDead(CEntity* entity);
    void Join(CEntity* entity, std::vector<CEntity*>& list);
    static void DeleteEntity(CEntity* entity);
    // Deletes the entities of the lists that are no longer alive, handing on their focus, as one
    // walk of the list of all entities in join order: an entity that a destructor or a hand-over
    // destroys goes in the same pass when the walk has still to reach it, else in the next.
    void DeleteDead();
    // Takes every dead entity out of every list before any of them is deleted, so that nothing a
    // destructor or a focus hand-over runs finds one; answers them in order of deletion: those
    // of the list of all entities, then the adopted ones, each in the order they joined.
    // `fromAll` (when given) counts those of the list of all entities.
    std::vector<CEntity*> TakeOutDead(size_t* fromAll = nullptr);
    // `dead` in join order, each in `list`, which is in join order too.
    static void TakeOutDead(std::vector<CEntity*>& list, CEntity* const* dead, CEntity* const* deadEnd);
    // Room in the list of all entities and in the render list for every entity there is and one
    // more, asked for as an entity is made (where a refusal is the script's error), so that the
    // frame's passes, which fill them, need no memory of their own.
    void MakeRoomForOneMore();
    // Keeps an entity made while no manager exists.
    static void Hold(CEntity* entity, std::vector<CEntity*>& list);
    // Removes every occurrence from the focus stack; the new top gains the focus when the entity
    // held it. No call reaches the entity itself.
    void DropFromFocus(CEntity* entity);
    static void EraseFirst(std::vector<CEntity*>& list, CEntity* entity);
    // Closes the holes that entities taken out of the render list left (not while drawing).
    void CompactRenderList() const;

    std::vector<CEntity*> all_;
    // An entity taken out leaves a hole (null) at its slot, closed before anyone else reads the
    // list, so that hiding in any order costs the same.
    mutable std::vector<CEntity*> renderList_;
    mutable size_t renderHoles_ = 0;
    bool rendering_ = false;
    std::vector<CEntity*> pending_;
    std::vector<CEntity*> focusStack_;  // the back holds the focus
    std::vector<CEntity*> unqueued_;
    std::vector<CEntity*> listedDead_;  // flagged since the last deletion pass, in no order
    // While a deletion pass walks the list of all entities: the join order it has reached, and
    // the entities destroyed behind it, which wait for the next pass.
    uint64_t walkedTo_ = 0;
    std::vector<CEntity*> nextPassDead_;
    // Set by the destructor, which deletes every entity: none is listed dead any more.
    bool closing_ = false;
    bool resortFlag_ = false;
    // The sort's keys, kept from frame to frame so that a sort asks for memory only when the
    // list has grown.
    struct SortKey {
        float layer;
        float scrZ;
        CEntity* entity;
    };
    std::vector<SortKey> sortKeys_;
    OST* core_ = nullptr;
};

}  // namespace OstrinEngine

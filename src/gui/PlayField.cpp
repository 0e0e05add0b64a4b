/*
 * Keeps a level's named game objects and controls, picks what lies under the mouse each frame and
 * raises script events on the level screen's script object. The level screen reports departures
 * through the static LevelDropsObject, LevelDropsControl and LevelDies, which reach the matching
 * play fields through one process-wide list and call ForgetObject, ForgetControl or ForgetAll.
 * Update runs the mouse pick, raises the per-frame events, passes button edges to OnMouseButton
 * and then advances the timer. Stop and Go pause the play field together with the sound and video
 * entities below it.
 */
#include "gui/PlayField.h"

#include <algorithm>

#include <boost/lexical_cast.hpp>

#include "core/gfx/Vector.h"
#include "gui/GUIInput.h"
#include "gui/LevelScreen.h"
#include "gui/ScreenPicking.h"
#include "gui/ScriptedGameScreen.h"
#include "media/StopsWithScreen.h"
#include "profile/PlayerProfilesManager.h"
#include "scene/CompositionSequence.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// The Lua global that the constructor sets, and that the destructor clears only when it holds a
// dead handle.
constexpr const char* kGlobalName = "play_field";

// Shared by every play field; written by SetTrackObjectUnderMouse and read only by Track.
bool g_trackObjectUnderMouse = false;

// Every live play field, so that a level screen reaches its own; lives until exit.
std::vector<CPlayField*>& PlayFields() {
    // The vector is allocated and never deleted, so a play field destroyed during static
    // destruction still finds it.
    static auto* list = new std::vector<CPlayField*>();
    return *list;
}

// Calls f for each listed play field whose level screen is `level`; a field whose level died has a
// null level_ and matches only a null argument.
template <class F>
void ForEachPlayFieldOf(const CLevelScreen* level, F&& f) {
    // A copy: nothing here makes or deletes play fields, but the walk must not care.
    const std::vector<CPlayField*> fields = PlayFields();
    // Iterates over the copy, so f may add or remove play fields without invalidating this loop.
    for (CPlayField* field : fields)
        if (field->GetLevelScreen() == level) f(field);
}

// The sound and video entities below `top` stop or go with the play field; a composition
// sequence's elements are walked after its children. Each entity's children as they were when
// the walk reached it, without recursion.
template <class F>
void WalkStoppable(CEntity* top, F&& f) {
    // One level of the walk: the entity, a snapshot of its children, the next child to visit and
    // the next composition element to descend into.
    struct Frame {
        CEntity* entity;
        std::vector<CEntity*> children;
        size_t next = 0;
        size_t element = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({top, top->GetChildren()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // Depth first: f sees the child before its subtree, and the subtree is finished before the
        // next sibling. `top` itself is never passed to f.
        if (frame.next < frame.children.size()) {
            CEntity* child = frame.children[frame.next++];
            if (dynamic_cast<IStopsWithScreen*>(child)) f(child);
            if (child->HasChilds()) stack.push_back({child, child->GetChildren()});
            continue;
        }
        // Once the children are done, each element of a composition sequence becomes a frame of
        // its own. The element is not tested with f, only its children are.
        auto* sequence = dynamic_cast<CCompositionSequence*>(frame.entity);
        if (sequence && frame.element < sequence->GetElementCount()) {
            CCompositionElement* element = sequence->GetElement(frame.element++);
            if (element) stack.push_back({element, element->GetChildren()});
            continue;
        }
        stack.pop_back();
    }
}

// Prints `what`, the name and " z = " with the screen Z, and only while tracking is on.
void Track(const char* what, const CEntity& entity) {
    if (!g_trackObjectUnderMouse) return;
    CScriptManager::Instance().PrintToConsole(what + entity.GetName() + " z = " +
                                              boost::lexical_cast<std::string>(entity.GetScrZ()));
}

}  // namespace

// --- Named lists -------------------------------------------------------------------------------

template <class T>
void CPlayField::NamedList<T>::Add(T* item, const std::string& name) {
    // Duplicate names are allowed; the index always points to the newest entry of a name.
    items.push_back(item);
    names.push_back(name);
    index[name] = item;
}

template <class T>
void CPlayField::NamedList<T>::Remove(T* item) {
    std::vector<std::string> dropped;
    // Walks backwards, so erasing at i never shifts an index still to be visited.
    for (size_t i = items.size(); i-- > 0;) {
        if (items[i] != item) continue;
        dropped.push_back(names[i]);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A name that found this item finds nothing from now on, not an earlier item of that name
    // (which stays in the list); a name that finds another item keeps it.
    for (const std::string& name : dropped) {
        // Example: A then B are added under "x", so the index maps "x" to B. Removing B erases
        // "x", and Find("x") then answers null although A stays in items.
        const auto at = index.find(name);
        if (at != index.end() && at->second == item) index.erase(at);
    }
}

template <class T>
T* CPlayField::NamedList<T>::Find(const std::string& name) const {
    const auto at = index.find(name);
    return at == index.end() ? nullptr : at->second;
}

template <class T>
void CPlayField::NamedList<T>::Clear() {
    items.clear();
    names.clear();
    index.clear();
}

// --- Life --------------------------------------------------------------------------------------

CPlayField::CPlayField(CLevelScreen* level) : level_(level) {
    // Publishing overwrites any earlier play field's global, so the newest play field is the one
    // scripts see.
    PlayFields().push_back(this);
    CEntityManager::Enqueue(this);
    CScriptManager::Instance().SetGlobal(kGlobalName, CEntityHandle<CPlayField>(this));
}

CPlayField::~CPlayField() {
    auto& fields = PlayFields();
    // Removal comes first, so the static level callbacks never reach this object again, even if
    // saving below calls into the level.
    fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
    try {
        if (CScriptManager::Exists()) {
            // Saving is skipped when no script manager exists.
            PlayerProfilesManager::Instance().SavePlayers();
            // Handles to this play field read null by now; a live value is someone else's.
            CScriptManager& host = CScriptManager::Instance();
            lua_State* L = host.GetState();
            // Puts the Lua stack back to its depth here when the scope ends, including on an
            // exception.
            CLuaStackGuard guard(L);
            luabind::object global = host.GetGlobal(kGlobalName);
            // Asked for the handle itself, the binding library does not refuse a dead one.
            const auto held = global.is_valid() && luabind::type(global) == LUA_TUSERDATA
                                  ? luabind::object_cast_nothrow<CEntityHandle<CPlayField>>(global)
                                  : boost::none;
            // Clears the global only when it holds a play field handle that reads null; a live
            // handle belonging to a newer play field is left alone.
            if (held && !*held)
                host.SetGlobal(kGlobalName, CEntityHandle<CPlayField>());
        }
    } catch (...) {
        // Saving and the script's global are best effort on the way out.
    }
}

// --- The level screen's side -------------------------------------------------------------------

void CPlayField::LevelDropsObject(const CLevelScreen* level, CGameObject* object) {
    ForEachPlayFieldOf(level, [object](CPlayField* field) { field->ForgetObject(object); });
}

void CPlayField::LevelDropsControl(const CLevelScreen* level, CGUIControl* control) {
    ForEachPlayFieldOf(level, [control](CPlayField* field) { field->ForgetControl(control); });
}

void CPlayField::LevelDies(const CLevelScreen* level) {
    // Nothing tells a play field any more when its entries go, so it keeps none.
    ForEachPlayFieldOf(level, [](CPlayField* field) {
        // Clearing level_ makes CreateObject and RegisterGUIControl refuse from now on, and Raise
        // stays silent.
        field->ForgetAll();
        field->level_ = nullptr;
    });
}

void CPlayField::ForgetObject(CGameObject* object) {
    if (!object) return;
    // Drops the hover without raising OnObjectMouseLeave, unlike RemoveObject.
    if (objectUnderMouse_.Get() == object) objectUnderMouse_.Reset();
    objects_.Remove(object);
}

void CPlayField::ForgetControl(CGUIControl* control) {
    // Null matches an empty hover, and no control is there to leave it.
    if (!control) return;
    // The control is told it lost the mouse, because the play field decided its hover.
    if (controlUnderMouse_.Get() == control) {
        controlUnderMouse_.Reset();
        control->ChangeMouseOver(false);
    }
    controls_.Remove(control);
}

void CPlayField::ForgetAll() {
    objectUnderMouse_.Reset();
    controlUnderMouse_.Reset();
    objects_.Clear();
    controls_.Clear();
}

// --- Objects and controls ----------------------------------------------------------------------

CGameObject* CPlayField::CreateObject(const std::string& name, CAnimation* animation, float x, float y, float z,
                                      float angle, float scaleX, float scaleY) {
    // `animation` is owned from here on: it is deleted on both refusal paths and handed to the
    // object otherwise.
    if (CGameObject* existing = objects_.Find(name)) {
        delete animation;
        CLog::Instance().Warning("Trying to create object with existing name: " + name);
        return existing;
    }
    if (!level_) {
        delete animation;
        CLog::Instance().Warning("The play field has no level screen; the object " + name + " is not created.");
        return nullptr;
    }
    // Degrees to radians: for example, an angle of 90 gives about 1.5707964.
    auto* object = new CGameObject(name, animation, x, y, z, angle * 3.1415927f / 180.0f, scaleX, scaleY);
    level_->RegisterGameObject(object);
    object->AttachTo(this);
    objects_.Add(object, name);
    return object;
}

bool CPlayField::HasObject(const std::string& name) const { return objects_.Find(name) != nullptr; }
bool CPlayField::HasGUIControl(const std::string& name) const { return controls_.Find(name) != nullptr; }

CGameObject* CPlayField::GetObject(const std::string& name) const {
    CGameObject* object = objects_.Find(name);
    if (!object) CLog::Instance().Info("Try to get non-exist object with name: " + name);
    return object;
}

CGUIControl* CPlayField::GetGUIControl(const std::string& name) const {
    CGUIControl* control = controls_.Find(name);
    if (!control) CLog::Instance().Info("Try to get non-exist GUI control with name: " + name);
    return control;
}

void CPlayField::RemoveObject(const std::string& name) {
    CGameObject* object = objects_.Find(name);
    if (!object) return;
    const CEntityHandle<CGameObject> handle(object);
    if (objectUnderMouse_.Get() == object) {
        objectUnderMouse_.Reset();
        Raise("OnObjectMouseLeave", handle);
    }
    // An object owned by the level goes through the level, which calls back into LevelDropsObject
    // and then ForgetObject; any other object is forgotten directly.
    if (level_ && object->GetOwner() == level_)
        level_->UnregisterGameObject(object);  // tells this play field too
    else
        ForgetObject(object);
    object->Detach();
}

void CPlayField::DeleteObject(const std::string& name) {
    CGameObject* object = GetObject(name);
    if (!object) return;
    // The handle is taken before RemoveObject because the leave event may delete the object;
    // Destroy runs only if the handle still reads live afterwards.
    const CEntityHandle<CGameObject> handle(object);
    RemoveObject(name);
    if (CGameObject* live = handle.Get()) live->Destroy();
}

void CPlayField::RegisterGUIControl(CGUIControl* control) {
    if (!control) return;
    if (!level_) {
        CLog::Instance().Warning("The play field has no level screen; the control " + control->GetName() +
                                  " is not registered.");
        return;
    }
    // The level screen is never registered as a control of itself.
    if (control == static_cast<CGUIControl*>(level_)) return;
    const std::string name = control->GetName();
    if (name.empty()) CLog::Instance().Warning("No name was set for button");
    // A control has one place: a registration here replaces any earlier one, here or elsewhere.
    if (control->GetOwner()) control->GetOwner()->UnregisterGUIControl(control);
    // The qualified call reaches CGameScreen's version directly, bypassing any override
    // CLevelScreen may have.
    level_->CGameScreen::RegisterGUIControl(control);
    controls_.Add(control, name);
}

void CPlayField::UnregisterGUIControl(CGUIControl* control) {
    if (!control) return;
    if (level_ && control->GetOwner() == level_)
        level_->UnregisterGUIControl(control);  // tells this play field too
    else
        ForgetControl(control);
}

// --- Under the mouse ---------------------------------------------------------------------------

CGameObject* CPlayField::GetObjectUnderMouse() const { return objectUnderMouse_.Get(); }
CGUIControl* CPlayField::GetControlUnderMouse() const { return controlUnderMouse_.Get(); }

// Looks at objects only, and changes neither hover.
CGameObject* CPlayField::FindObjectByPos(float x, float y) const { return PickTopmost(objects_.items, x, y); }

float CPlayField::GetMaxObjectZ() const {
    // Controls count even without objects. Example: with no objects, a control at Z 3 gives 3,
    // while one at Z -5 leaves -1.
    float z = -1.0f;
    if (!objects_.items.empty()) {
        z = objects_.items.front()->GetScrZ();
        for (const CGameObject* object : objects_.items) z = std::max(z, object->GetScrZ());
    }
    for (const CGUIControl* control : controls_.items) z = std::max(z, control->GetScrZ());
    return z;
}

template <class... Args>
void CPlayField::Raise(const char* event, const Args&... args) {
    // Without a level there is nobody to tell; a level without its script's object gets the
    // event all the same, which fails as a script error.
    if (level_) CallScriptMethod(level_->EventCallee(event), level_->GetLuaObject(), args...);
}

void CPlayField::UpdateObjectUnderMouse() {
    float x = 0.0f, y = 0.0f;
    GetGUIInput().GetMousePos(&x, &y);
    // Reports the previous and current mouse positions; on the first frame the previous one is (0,
    // 0).
    Raise("OnMouseMove", ostVector(lastMouseX_, lastMouseY_), ostVector(x, y));

    const CEntityHandle<CGameObject> oldObject = objectUnderMouse_;
    const CEntityHandle<CGUIControl> oldControl = controlUnderMouse_;
    ScreenPick pick;
    bool overlaid = false;
    if (level_) {
        // When any active overlay has something under the mouse, nothing here is picked, so both
        // hovers clear.
        for (CScriptedGameScreen* overlay : {level_->GetPanel(), level_->GetCutscene(), level_->GetInventory()})
            if (overlay && overlay->IsActive() && overlay->GetAnyObjectUnderMouse()) overlaid = true;
    }
    if (!overlaid) pick = PickUnderPoint(objects_.items, controls_.items, x, y);
    // Stored before the events, so that what leaves the play field in a handler is dropped.
    objectUnderMouse_ = pick.object;
    controlUnderMouse_ = pick.control;

    if (oldObject.Get() != pick.object) {
        if (CGameObject* old = oldObject.Get()) {
            Raise("OnObjectMouseLeave", oldObject);
            Track("OnObjectMouseLeave: ", *old);
        }
        // The enter event is raised only if a leave handler has not already forgotten the newly
        // picked object.
        if (CGameObject* now = objectUnderMouse_.Get(); now && now == pick.object) {
            Raise("OnObjectMouseEnter", objectUnderMouse_);
            // Reads the handle again, because the enter handler may have removed the object.
            if (CGameObject* still = objectUnderMouse_.Get()) Track("Obj under mouse: ", *still);
        }
    }
    if (oldControl.Get() != pick.control) {
        if (CGUIControl* old = oldControl.Get()) old->ChangeMouseOver(false);
        if (CGUIControl* now = controlUnderMouse_.Get(); now && now == pick.control) now->ChangeMouseOver(true);
    }
    // Kept as the previous position for the next frame's OnMouseMove.
    lastMouseX_ = x;
    lastMouseY_ = y;
}

void CPlayField::Update(float dt) {
    UpdateObjectUnderMouse();
    // Raised every frame, even when the handle is empty.
    Raise("OnUpdateCursorOverObject", objectUnderMouse_);
    Raise("OnUpdate", dt);
    IGUIInput& input = GetGUIInput();
    // A press and a release in the same frame are handled in that order.
    for (int button : {kLeftButton, kRightButton}) {
        if (input.KeyDown(button)) OnMouseButton(button, true);
        if (input.KeyUp(button)) OnMouseButton(button, false);
    }
    timer_.Update(dt);
}

void CPlayField::OnMouseButton(int button, bool pressed) {
    if (pressed) {
        // A press is raised only over an object and while not paused. A release is always raised,
        // even with an empty handle or while paused.
        if (objectUnderMouse_ && !IsPaused()) Raise("OnObjectMouseDown", objectUnderMouse_, button);
    } else {
        Raise("OnObjectMouseUp", objectUnderMouse_, button);
    }
    CGUIControl* control = controlUnderMouse_.Get();
    // Releases reach the control while paused, so a control pressed before the pause still sees it
    // released.
    if (!control || (pressed && IsPaused())) return;
    if (button == kLeftButton)
        control->ChangePressed(pressed);
    else if (button == kRightButton)
        control->ChangeRightPressed(pressed);
}

// --- Pause -------------------------------------------------------------------------------------

void CPlayField::Stop() {
    // The play field pauses first, then each stoppable descendant is paused in walk order.
    CEntity::Stop();
    WalkStoppable(this, [](CEntity* entity) { entity->Stop(); });
}

void CPlayField::Go() {
    CEntity::Go();
    WalkStoppable(this, [](CEntity* entity) { entity->Go(); });
}

void CPlayField::SetTrackObjectUnderMouse(bool track) { g_trackObjectUnderMouse = track; }
bool CPlayField::GetTrackObjectUnderMouse() { return g_trackObjectUnderMouse; }

}  // namespace OstrinEngine

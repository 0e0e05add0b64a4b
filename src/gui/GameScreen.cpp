/*
 * Keeps a screen's game objects and GUI controls in two lists of raw pointers, in order of
 * registration. Registering first takes the entity from any other owning screen and then makes
 * this screen its owner; unregistering erases every copy and clears the ownership. Name lookups
 * walk the lists in order and return the first match.
 */
#include "gui/GameScreen.h"

#include <algorithm>

#include "scene/GameObject.h"

namespace OstrinEngine {

CGameScreen::CGameScreen(const std::string& name) : CScreenEx(name) {}

// Each call erases every copy of the last entry, so the loops shrink and end even when an entity
// was registered twice.
CGameScreen::~CGameScreen() {
    // Not through the virtuals: a subclass's part is gone already.
    while (!objects_.empty()) CGameScreen::UnregisterGameObject(objects_.back());
    while (!controls_.empty()) CGameScreen::UnregisterGUIControl(controls_.back());
}

void CGameScreen::RegisterGameObject(CGameObject* object) {
    if (!object) return;
    // The old owner drops it through its own, possibly overridden, unregister, so a subclass's
    // extra lists lose it too.
    if (object->GetOwner() && object->GetOwner() != this) object->GetOwner()->UnregisterGameObject(object);
    objects_.push_back(object);
    object->SetOwner(this);
    object->AttachTo(this);
}

void CGameScreen::UnregisterGameObject(CGameObject* object) {
    // By pointer: another object of the same name keeps its place.
    const auto end = std::remove(objects_.begin(), objects_.end(), object);
    // Not listed here: the owner is left untouched, so an object owned by another screen keeps
    // that owner.
    if (end == objects_.end()) return;
    objects_.erase(end, objects_.end());
    object->SetOwner(nullptr);
}

CGameObject* CGameScreen::CreateObject(const std::string& name, CAnimation* animation, float x, float y, float z,
                                       float angle, float scaleX, float scaleY) {
    // Degrees to radians: 90 becomes about 1.5708.
    auto* object = new CGameObject(name, animation, x, y, z, angle * 3.1415927f / 180.0f, scaleX, scaleY);
    RegisterGameObject(object);
    return object;
}

CGameObject* CGameScreen::GetObject(const std::string& name) const {
    for (CGameObject* object : objects_)
        if (object->GetName() == name) return object;
    return nullptr;
}

void CGameScreen::RemoveObject(const std::string& name) {
    CGameObject* object = GetObject(name);
    if (!object) return;
    UnregisterGameObject(object);
    object->Detach();
}

void CGameScreen::DeleteObject(const std::string& name) {
    CGameObject* object = GetObject(name);
    if (!object) return;
    UnregisterGameObject(object);
    object->Detach();
    object->Destroy();
}

void CGameScreen::RegisterGUIControl(CGUIControl* control) {
    // A screen never registers itself as one of its own controls.
    if (!control || control == this) return;
    if (control->GetOwner() && control->GetOwner() != this) control->GetOwner()->UnregisterGUIControl(control);
    controls_.push_back(control);
    control->TakeOwner(this);
}

void CGameScreen::UnregisterGUIControl(CGUIControl* control) {
    const auto end = std::remove(controls_.begin(), controls_.end(), control);
    // Only a control listed here leaves its owner, so one owned by another screen is not
    // disturbed.
    if (end == controls_.end()) return;
    controls_.erase(end, controls_.end());
    control->LeaveOwner();
}

CGUIControl* CGameScreen::GetGUIControl(const std::string& name) const {
    for (CGUIControl* control : controls_)
        if (control->GetName() == name) return control;
    return nullptr;
}

}  // namespace OstrinEngine

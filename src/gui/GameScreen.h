#pragma once
// A screen that keeps the game objects and the GUI controls belonging to it: a registered control
// stops tracking the mouse itself, and the screen's subclass decides its hover and press. Level
// screens and scripted screens derive from it.
//
// Both lists hold no ownership (the entity manager owns every entity). They never keep a dead
// entry: an object or control leaves its screen when it is destroyed or deleted, and the screen
// lets go of all of them when it dies.
#include <string>
#include <vector>

#include "gui/ScreenEx.h"
#include "scene/GameObject.h"

namespace OstrinEngine {

class CAnimation;

class CGameScreen : public CScreenEx, public IGameObjectOwner {
public:
    explicit CGameScreen(const std::string& name);
    // Every object loses its owner; every control goes back to the controls without an owner.
    ~CGameScreen() override;

    // Appends the object, becomes its owner and attaches it as its last child; an object owned
    // by another screen leaves that screen first.
    void RegisterGameObject(CGameObject* object);
    // Erases every entry of the object; when there was one, it has no owner any more. It stays
    // attached where it is. Subclasses that keep objects elsewhere (the play field) drop it
    // there too.
    void UnregisterGameObject(CGameObject* object) override;
    // A new object (angle in degrees) that takes `animation` over, registered with this screen.
    // Names need not be unique.
    CGameObject* CreateObject(const std::string& name, CAnimation* animation, float x, float y, float z, float angle,
                              float scaleX, float scaleY);
    // The first registered object of that name, or null.
    CGameObject* GetObject(const std::string& name) const;
    bool HasObject(const std::string& name) const { return GetObject(name) != nullptr; }
    // Unregisters and detaches the first object of that name; a name that matches none changes
    // nothing.
    void RemoveObject(const std::string& name);
    // The same, then destroys it.
    void DeleteObject(const std::string& name);
    const std::vector<CGameObject*>& GetGameObjects() const { return objects_; }

    // Appends the control (a second registration lists it twice) and takes it out of the
    // controls without an owner; a control owned by another screen leaves that screen first.
    void RegisterGUIControl(CGUIControl* control);
    // Erases every entry of the control; when there was one, the control tracks the mouse by
    // itself again. Subclasses that keep controls elsewhere (the play field) route it there.
    virtual void UnregisterGUIControl(CGUIControl* control);

    // The first registered control of that name, or null.
    CGUIControl* GetGUIControl(const std::string& name) const;
    bool HasGUIControl(const std::string& name) const { return GetGUIControl(name) != nullptr; }
    const std::vector<CGUIControl*>& GetGUIControls() const { return controls_; }

private:
    std::vector<CGameObject*> objects_;
    std::vector<CGUIControl*> controls_;
};

}  // namespace OstrinEngine

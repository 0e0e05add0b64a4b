#pragma once
// The entity of a level that holds the level's named game objects and named controls, finds
// what lies under the mouse every frame and turns mouse movement and clicks into events on the
// level's script object. The newest play field is the scripts' global `play_field`.
//
// The objects and controls are the level screen's too (their owner is the level screen), and
// every way they leave it (unregistered, registered elsewhere, destroyed, deleted) passes through
// the level screen, which tells its play fields; so the lists, the name indexes and what lies
// under the mouse never name an entity that left. A play field without a level screen (its
// level died first) holds nothing and takes nothing.
#include <map>
#include <string>
#include <vector>

#include "scene/Entity.h"
#include "util/Timer.h"

namespace OstrinEngine {

class CAnimation;
class CGameObject;
class CGUIControl;
class CLevelScreen;

class CPlayField : public CEntity {
public:
    // Queued in the entity manager and published as `play_field`.
    explicit CPlayField(CLevelScreen* level);
    // Saves the players; clears `play_field` when it still names this play field. Never throws.
    ~CPlayField() override;

    void Update(float dt) override;
    void Render() override {}
    // Paused, with the sound and video entities below the play field.
    void Stop() override;
    void Go() override;
    void OnGainFocus() override {}
    void OnLostFocus() override {}
    // Button 1 is the left one, 2 the right one.
    virtual void OnMouseButton(int button, bool pressed);

    // A new object (angle in degrees) of the level screen, child of the play field, that takes
    // `animation` over; an existing name answers the existing object, with a warning, and the
    // animation is deleted.
    CGameObject* CreateObject(const std::string& name, CAnimation* animation, float x, float y, float z, float angle,
                              float scaleX, float scaleY);
    bool HasObject(const std::string& name) const;
    bool HasGUIControl(const std::string& name) const;
    // Null, with an info line, for a name that is not indexed.
    CGameObject* GetObject(const std::string& name) const;
    CGUIControl* GetGUIControl(const std::string& name) const;
    // Out of the play field and the level screen, detached ("OnObjectMouseLeave" first when it
    // lies under the mouse).
    void RemoveObject(const std::string& name);
    // The same, then destroyed.
    void DeleteObject(const std::string& name);
    // The control becomes the level screen's, and the play field decides its hover and press.
    // Under a name that is indexed already the new control takes over the index entry.
    void RegisterGUIControl(CGUIControl* control);
    // Out of the play field and the level screen: it tracks the mouse itself again.
    void UnregisterGUIControl(CGUIControl* control);

    CGameObject* GetObjectUnderMouse() const;
    CGUIControl* GetControlUnderMouse() const;
    // The topmost object at the point; nothing is stored.
    CGameObject* FindObjectByPos(float x, float y) const;
    void UpdateObjectUnderMouse();
    // -1 without objects, else the greatest screen Z of the objects, and of the controls.
    float GetMaxObjectZ() const;
    CLevelScreen* GetLevelScreen() const { return level_; }
    Timer& GetTimer() { return timer_; }
    const std::vector<CGameObject*>& GetObjects() const { return objects_.items; }
    const std::vector<CGUIControl*>& GetGUIControls() const { return controls_.items; }

    // Logs every change of the object under the mouse.
    static void SetTrackObjectUnderMouse(bool track);
    static bool GetTrackObjectUnderMouse();

    // The level screen's side: an object or control leaves the level screen, or the level dies.
    static void LevelDropsObject(const CLevelScreen* level, CGameObject* object);
    static void LevelDropsControl(const CLevelScreen* level, CGUIControl* control);
    static void LevelDies(const CLevelScreen* level);

private:
    // Entries in registration order with the name each was registered under, and the index of
    // the latest entry of every name. Entries are matched by pointer: removing one never takes
    // another out of the list, and a name that found the removed one finds nothing afterwards.
    template <class T>
    struct NamedList {
        std::vector<T*> items;
        std::vector<std::string> names;
        std::map<std::string, T*> index;

        void Add(T* item, const std::string& name);
        // Every entry of the item, and the index entries that point to it.
        void Remove(T* item);
        T* Find(const std::string& name) const;
        void Clear();
    };

    void ForgetObject(CGameObject* object);
    void ForgetControl(CGUIControl* control);
    void ForgetAll();
    template <class... Args>
    void Raise(const char* event, const Args&... args);

    NamedList<CGameObject> objects_;
    NamedList<CGUIControl> controls_;
    CLevelScreen* level_ = nullptr;  // null once the level died
    CEntityHandle<CGameObject> objectUnderMouse_;
    CEntityHandle<CGUIControl> controlUnderMouse_;
    float lastMouseX_ = 0.0f, lastMouseY_ = 0.0f;
    Timer timer_;
};

}  // namespace OstrinEngine

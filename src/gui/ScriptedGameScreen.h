#pragma once
// A game screen whose behaviour lives in a Lua object: it runs a script file, makes an object of
// the named Lua class and raises every input, focus, button and list-box event on it. It picks
// the object and the control under the mouse among its own, with the play field's rule.
//
// What lies under the mouse is kept as handles and also dropped at once when the object or
// control leaves the screen (destroyed included), so an event never names a dead entity.
#include <memory>
#include <string>

#include "gui/GameScreen.h"
#include <luabind/object_fwd.hpp>

#include "scene/EntityHandle.h"
#include "script/ScriptCallee.h"

namespace OstrinEngine {

class CGameObject;

class CScriptedGameScreen : public CGameScreen {
public:
    CScriptedGameScreen(const std::string& scriptFile, const std::string& className);
    // "OnBeforeDestroy", then the script object is let go and collected; never throws.
    ~CScriptedGameScreen() override;

    void Update(float dt) override;
    void Render() override {}
    void OnGainFocus() override;
    void OnLostFocus() override;
    void ButtonPress(const std::string& name) override;

    void OnButtonPress(const std::string& name) override;
    void OnButtonDepress(const std::string& name) override;
    void OnButtonMouseEnter(const std::string& name) override;
    void OnButtonMouseLeave(const std::string& name) override;
    void OnListboxClicked(const std::string& listbox, const std::string& text) override;

    void UnregisterGameObject(CGameObject* object) override;
    void UnregisterGUIControl(CGUIControl* control) override;

    CGameObject* GetObjectUnderMouse() const;
    CGUIControl* GetControlUnderMouse() const;
    // The object under the mouse, else the control, else null.
    CRenderedEntity* GetAnyObjectUnderMouse() const;
    // The next update compares its pick with this one.
    void SetObjectUnderMouse(CGameObject* object);

    const std::string& GetScriptFileName() const { return scriptFile_; }
    const std::string& GetScreenClassName() const { return className_; }
    luabind::object GetAssociatedLuaObject() const;
    // False when the script's function failed or answered nil.
    bool HasScriptObject() const;

private:
    struct Script;
    // An event of the screen's script object, as a failed call names it.
    ScriptCallee EventCallee(const char* event) const;
    template <class... Args>
    void Raise(const char* event, const Args&... args);
    void UpdateUnderMouse();

    std::string scriptFile_;
    std::string className_;
    std::unique_ptr<Script> script_;
    CEntityHandle<CGameObject> objectUnderMouse_;
    CEntityHandle<CGUIControl> controlUnderMouse_;
    float lastMouseX_ = 0.0f, lastMouseY_ = 0.0f;
};

// A new scripted screen, owned by the entity manager.
CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className);

}  // namespace OstrinEngine

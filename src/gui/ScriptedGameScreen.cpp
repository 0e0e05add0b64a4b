// Decision: screen and level scripts answer every event. Each is raised as a method call on the
// screen's Lua object and a missing method is reported as an error, so a game gives its screens
// empty handlers from one base class. A screen whose script failed or answered nil is reported once
// and keeps an empty object: every event raised on it later fails there and is reported as any
// failed call is, rather than falling silent where the author would not look.
#include "gui/ScriptedGameScreen.h"

#include "core/gfx/Vector.h"
#include "gui/GUIInput.h"
#include "gui/ScreenPicking.h"
#include "scene/GameObject.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {

struct CScriptedGameScreen::Script {
    luabind::object object;
    std::string position;  // the script line that made the screen
};

ScriptCallee CScriptedGameScreen::EventCallee(const char* event) const {
    return ScriptCallee("event", event).Of("the screen object made by", className_).RegisteredAt(script_->position);
}

CScriptedGameScreen::CScriptedGameScreen(const std::string& scriptFile, const std::string& className)
    : CGameScreen(className), scriptFile_(scriptFile), className_(className), script_(std::make_unique<Script>()) {
    CScriptManager& host = CScriptManager::Instance();
    script_->position = CScriptManager::ScriptPosition();
    host.RunFile(scriptFile_);
    luabind::object object = host.CallFunctionWithResult(
        ScriptCallee("screen function", className_).RegisteredAt(script_->position), className_,
        CEntityHandle<CScriptedGameScreen>(this));
    script_->object = host.Anchor(object);
    if (!HasScriptObject()) {
        const std::string why = "Screen \"" + className_ + "\" (" + scriptFile_ +
                                "): its function made no object; every event of the screen fails.";
        // Not a line of the log: the failures that follow, many a second, reach the terminal, and
        // so does their reason.
        CScriptManager::TellAuthor(why + " " + className_ + " raised an error before its return (reported above) or " +
                                       "returned nothing; it must return the screen's object.",
                                   script_->position);
    }
}

bool CScriptedGameScreen::HasScriptObject() const {
    return IsLuaValue(script_->object);
}

CScriptedGameScreen::~CScriptedGameScreen() {
    try {
        if (CScriptManager::Exists()) {
            CallScriptMethod(EventCallee("OnBeforeDestroy"), script_->object);
            script_->object = luabind::object();
            CScriptManager& host = CScriptManager::Instance();
            host.CallFunction("collectgarbage", "collect");
            host.CallFunction("collectgarbage", "collect");
        }
    } catch (...) {
        // A script's last word cannot stop the screen from going.
    }
    script_->object = luabind::object();
}

template <class... Args>
void CScriptedGameScreen::Raise(const char* event, const Args&... args) {
    // Without an object each event fails on the empty object and is reported as a script error.
    // A copy: the call keeps the object whatever the handler does.
    const luabind::object object = script_->object;
    CallScriptMethod(EventCallee(event), object, args...);
}

luabind::object CScriptedGameScreen::GetAssociatedLuaObject() const { return script_->object; }

CGameObject* CScriptedGameScreen::GetObjectUnderMouse() const { return objectUnderMouse_.Get(); }
CGUIControl* CScriptedGameScreen::GetControlUnderMouse() const { return controlUnderMouse_.Get(); }

void CScriptedGameScreen::SetObjectUnderMouse(CGameObject* object) { objectUnderMouse_ = object; }

CRenderedEntity* CScriptedGameScreen::GetAnyObjectUnderMouse() const {
    if (CGameObject* object = objectUnderMouse_.Get()) return object;
    return controlUnderMouse_.Get();
}

void CScriptedGameScreen::Update(float dt) {
    CScreenEx::Update(dt);
    Raise("OnUpdate", dt);
    UpdateUnderMouse();
}

void CScriptedGameScreen::UpdateUnderMouse() {
    IGUIInput& input = GetGUIInput();
    float x = 0.0f, y = 0.0f;
    input.GetMousePos(&x, &y);
    Raise("OnMouseMove", ostVector(lastMouseX_, lastMouseY_), ostVector(x, y));

    const CEntityHandle<CGameObject> oldObject = objectUnderMouse_;
    const CEntityHandle<CGUIControl> oldControl = controlUnderMouse_;
    const ScreenPick pick = PickUnderPoint(GetGameObjects(), GetGUIControls(), x, y);
    // Stored before the events, so that an object or control that leaves the screen in a
    // handler is dropped from here too.
    objectUnderMouse_ = pick.object;
    controlUnderMouse_ = pick.control;

    if (oldObject.Get() != pick.object) {
        if (oldObject) Raise("OnObjectMouseLeave", oldObject);
        if (pick.object && objectUnderMouse_.Get() == pick.object) Raise("OnObjectMouseEnter", objectUnderMouse_);
    }
    if (oldControl.Get() != pick.control) {
        if (CGUIControl* old = oldControl.Get()) old->ChangeMouseOver(false);
        if (CGUIControl* now = controlUnderMouse_.Get(); now && now == pick.control) now->ChangeMouseOver(true);
    }
    lastMouseX_ = x;
    lastMouseY_ = y;

    if (objectUnderMouse_) {
        if (input.KeyDown(kLeftButton))
            Raise("OnObjectMouseDown", objectUnderMouse_);
        else if (input.KeyUp(kLeftButton))
            Raise("OnObjectMouseUp", objectUnderMouse_);
    }
    if (CGUIControl* control = controlUnderMouse_.Get()) {
        if (input.KeyDown(kLeftButton))
            control->ChangePressed(true);
        else if (input.KeyUp(kLeftButton))
            control->ChangePressed(false);
    }
}

void CScriptedGameScreen::OnGainFocus() {
    CScreenEx::OnGainFocus();
    Raise("OnGainFocus");
}

void CScriptedGameScreen::OnLostFocus() {
    CScreenEx::OnLostFocus();
    Raise("OnLostFocus");
}

void CScriptedGameScreen::ButtonPress(const std::string& name) { Raise("OnButtonPress", name); }
void CScriptedGameScreen::OnButtonPress(const std::string& name) { Raise("OnButtonPress", name); }
void CScriptedGameScreen::OnButtonDepress(const std::string& name) { Raise("OnButtonDepress", name); }
void CScriptedGameScreen::OnButtonMouseEnter(const std::string& name) { Raise("OnButtonMouseEnter", name); }
void CScriptedGameScreen::OnButtonMouseLeave(const std::string& name) { Raise("OnButtonMouseLeave", name); }

void CScriptedGameScreen::OnListboxClicked(const std::string& listbox, const std::string& text) {
    Raise("OnListboxClicked", listbox, text);
}

void CScriptedGameScreen::UnregisterGameObject(CGameObject* object) {
    if (object && objectUnderMouse_.Get() == object) objectUnderMouse_.Reset();
    CGameScreen::UnregisterGameObject(object);
}

void CScriptedGameScreen::UnregisterGUIControl(CGUIControl* control) {
    if (control && controlUnderMouse_.Get() == control) controlUnderMouse_.Reset();
    CGameScreen::UnregisterGUIControl(control);
}

CScriptedGameScreen* CreateScriptedScreen(const std::string& scriptFile, const std::string& className) {
    return new CScriptedGameScreen(scriptFile, className);
}

}  // namespace OstrinEngine

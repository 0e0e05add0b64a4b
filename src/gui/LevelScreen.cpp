/*
 * Builds and runs one level screen: three scripted overlay screens and a play field are created
 * and attached as children, then the level script file runs and its class function yields the
 * script object that receives every level event. Events go through Raise, which chooses how a
 * script error travels by whether the entity manager is in its deletion pass. Losing and gaining
 * focus stop and resume the play field and overlays around the script's handler, and objects or
 * controls leaving the level leave the play field before the base lists drop them.
 */
#include "gui/LevelScreen.h"

#include <vector>

#include "gui/PlayField.h"
#include "gui/ScriptedGameScreen.h"
#include "profile/PlayerProfilesManager.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "script/GameManager.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Only while a script manager exists; without one nothing is saved.
void SavePlayers() {
    if (CScriptManager::Exists()) PlayerProfilesManager::Instance().SavePlayers();
}

}  // namespace

struct CLevelScreen::Script {
    luabind::object object;
    std::string className;
    std::string position;  // the script line that built the level
};

CLevelScreen::CLevelScreen(const std::string& className, const std::string& scriptFile)
    : CGameScreen(className), script_(std::make_unique<Script>()) {
    // Each overlay is attached to the level and kept only as a handle, so one destroyed later
    // reads null instead of dangling.
    const auto overlay = [this](const char* script, const char* cls) {
        auto* screen = new CScriptedGameScreen(script, cls);
        screen->AttachTo(this);
        return CEntityHandle<CScriptedGameScreen>(screen);
    };
    inventory_ = overlay(kInventoryScript, kInventoryClass);
    panel_ = overlay(kPanelScript, kPanelClass);
    cutscene_ = overlay(kCutsceneScript, kCutsceneClass);
    auto* field = new CPlayField(this);
    field->SetName(scriptFile);
    field->AttachTo(this);
    playField_ = field;

    CScriptManager& host = CScriptManager::Instance();
    script_->className = className;
    // Taken before the file runs, so every later failure report names the script line that built
    // the level.
    script_->position = CScriptManager::ScriptPosition();
    host.RunFile(scriptFile);
    script_->object = host.Anchor(host.CallFunctionWithResult(
        ScriptCallee("level function", className).RegisteredAt(script_->position), className));
    // The screen is kept even without an object: the author is told once here, and each later
    // event fails and is reported on its own.
    if (!HasScriptObject()) {
        const std::string why = "Level \"" + className + "\" (" + scriptFile +
                                "): its function made no object; every event of the level fails.";
        CScriptManager::TellAuthor(why + " Does " + className + " return the level's object?", script_->position);
    }
    SavePlayers();
}

CLevelScreen::~CLevelScreen() {
    try {
        if (CScriptManager::Exists()) {
            CallScriptMethod(EventCallee("OnDestroy"), script_->object);
            script_->object = luabind::object();
        }
    } catch (...) {
        // Reported by the script host already; a destructor passes nothing on.
    }
    // Cleared again for the case where the call threw before the clear inside the try.
    script_->object = luabind::object();
    CPlayField::LevelDies(this);
}

bool CLevelScreen::HasScriptObject() const {
    return IsLuaValue(script_->object);
}

template <class... Args>
void CLevelScreen::Raise(const char* event, const Args&... args) {
    // Without an object each event fails on the empty object and is reported as a script error.
    const luabind::object object = script_->object;
    if (CEntityManager::IsDeleting())
        CallScriptMethod(EventCallee(event), object, args...);
    else
        CallScriptMethodPassingErrors(EventCallee(event), object, args...);
}

ScriptCallee CLevelScreen::EventCallee(const char* event) const {
    return ScriptCallee("event", event).Of("the level object made by", script_->className).RegisteredAt(script_->position);
}

CScriptedGameScreen* CLevelScreen::GetPanel() const { return panel_.Get(); }
CScriptedGameScreen* CLevelScreen::GetInventory() const { return inventory_.Get(); }
CScriptedGameScreen* CLevelScreen::GetCutscene() const { return cutscene_.Get(); }

luabind::object CLevelScreen::GetLuaObject() const { return script_->object; }

void CLevelScreen::OnLostFocus() {
    if (CPlayField* field = playField_.Get()) field->Stop();
    // Each overlay loses focus and is stopped; handles of overlays already destroyed read null and
    // are skipped.
    for (const auto* overlay : {&panel_, &inventory_, &cutscene_}) {
        if (CScriptedGameScreen* screen = overlay->Get()) {
            screen->OnLostFocus();
            screen->Stop();
        }
    }
    // The level stands still whatever the handler does.
    struct Pause {
        CLevelScreen* level;
        ~Pause() {
            level->SetTimerPaused(true);
            level->CScreenEntity::OnLostFocus();
        }
    } pause{this};
    Raise("LostFocus");
}

void CLevelScreen::OnGainFocus() {
    // The reverse order of OnLostFocus: base first, then the timer, play field and overlays, and
    // the script last, so its handler sees the level running.
    CScreenEntity::OnGainFocus();
    SetTimerPaused(false);
    if (CPlayField* field = playField_.Get()) field->Go();
    for (const auto* overlay : {&panel_, &inventory_, &cutscene_})
        if (CScriptedGameScreen* screen = overlay->Get()) screen->Go();
    Raise("GainFocus");
}

void CLevelScreen::RaiseLoaded() { Raise("OnLoaded"); }

void CLevelScreen::ButtonPress(const std::string& name) { Raise("OnButtonPress", name); }

void CLevelScreen::DestroySelf() {
    // Taken first: destroyed objects leave the play field at once.
    std::vector<CEntityHandle<CGameObject>> objects;
    // Handles rather than pointers: an object destroyed with the level reads null below instead of
    // dangling.
    if (CPlayField* field = playField_.Get())
        for (CGameObject* object : field->GetObjects()) objects.emplace_back(object);
    Destroy();
    for (const auto& object : objects)
        if (CGameObject* live = object.Get()) live->ResetParticleSystem();
}

void CLevelScreen::UnregisterGameObject(CGameObject* object) {
    // The play field first, then the base lists, so the object is gone from both before its owner
    // is cleared.
    CPlayField::LevelDropsObject(this, object);
    CGameScreen::UnregisterGameObject(object);
}

void CLevelScreen::UnregisterGUIControl(CGUIControl* control) {
    // Null stops here, before the play field hears of it.
    if (!control) return;
    CPlayField::LevelDropsControl(this, control);
    CGameScreen::UnregisterGUIControl(control);
}

CLevelScreen* LoadLevel(const std::string& className, const std::string& scriptFile) {
    auto* level = new CLevelScreen(className, scriptFile);
    // Made current before "OnLoaded", so the handler already finds the new level as the current
    // screen.
    CGameManager::Instance().SetCurrentScreen(level);
    level->RaiseLoaded();
    return level;
}

}  // namespace OstrinEngine

#pragma once
// The game screen of one playable level: three overlay screens whose logic lives in fixed
// scripts (inventory, panel, cutscene), a play field holding the level's objects, and the
// level's own script object, on which the level screen and its play field raise their events.
//
// The overlays and the play field are children of the level screen and, like every entity, the
// entity manager's; the level screen keeps handles to them, so one that died early (an overlay
// that destroyed itself) reads null. Objects and controls that leave the level screen leave its
// play fields with it.
#include <memory>
#include <string>

#include <luabind/object_fwd.hpp>

#include "gui/GameScreen.h"
#include "scene/EntityHandle.h"
#include "script/ScriptCallee.h"

namespace OstrinEngine {

class CPlayField;
class CScriptedGameScreen;

class CLevelScreen : public CGameScreen {
public:
    static constexpr const char* kInventoryScript = "Data/Scripts/Local/Gui/Inventory/InventoryScr.lua";
    static constexpr const char* kInventoryClass = "CInventory";
    static constexpr const char* kPanelScript = "Data/Scripts/Local/Gui/PanelScr.lua";
    static constexpr const char* kPanelClass = "CPanel";
    static constexpr const char* kCutsceneScript = "Data/Scripts/Local/Gui/CutsceneScr.lua";
    static constexpr const char* kCutsceneClass = "CCutscene";

    // Builds the overlays and the play field, runs the level script, makes the script object of
    // the class and saves the players.
    CLevelScreen(const std::string& className, const std::string& scriptFile);
    // "OnDestroy" on the script object (its error is reported and dropped); never throws.
    ~CLevelScreen() override;

    void Render() override {}
    // Pauses the play field and the overlays and stops the timer; "LostFocus".
    void OnLostFocus() override;
    // Resumes them; "GainFocus".
    void OnGainFocus() override;
    void ButtonPress(const std::string& name) override;
    void OnButtonPress(const std::string& name) override { ButtonPress(name); }
    void OnButtonMouseEnter(const std::string&) override {}
    void OnButtonMouseLeave(const std::string&) override {}

    // Destroys the level with its overlays, play field and objects, the objects' particle
    // systems first stopped.
    virtual void DestroySelf();

    // "OnLoaded" on the script object.
    void RaiseLoaded();

    CScriptedGameScreen* GetPanel() const;
    CScriptedGameScreen* GetInventory() const;
    CScriptedGameScreen* GetCutscene() const;
    luabind::object GetLuaObject() const;
    // An event of the level's script object, as a failed call names it.
    ScriptCallee EventCallee(const char* event) const;
    // False when the level's function failed or answered nil.
    bool HasScriptObject() const;

    void UnregisterGameObject(CGameObject* object) override;
    void UnregisterGUIControl(CGUIControl* control) override;

private:
    struct Script;
    // The level's events pass a script's error on to the script whose call raised them; raised
    // from the entity manager's deletion pass they are reported and dropped.
    template <class... Args>
    void Raise(const char* event, const Args&... args);

    CEntityHandle<CScriptedGameScreen> inventory_;
    CEntityHandle<CScriptedGameScreen> panel_;
    CEntityHandle<CScriptedGameScreen> cutscene_;
    CEntityHandle<CPlayField> playField_;
    std::unique_ptr<Script> script_;
};

// Builds the level, makes it the game manager's current screen and raises "OnLoaded".
CLevelScreen* LoadLevel(const std::string& className, const std::string& scriptFile);

}  // namespace OstrinEngine

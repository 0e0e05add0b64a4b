// Levels, their overlays and play field, and scripted screens in the game on the fake window,
// its scripts packed by the pack builder: mouse and key messages reach the play field and the
// screens, and a recorder in the game writes down every event raised on a script object, in order.
// Scripts and the engine destroy things at awkward moments; these cases also run under the
// address sanitizer.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "core/OST.h"
#include "gui/GUIControl.h"
#include "gui/LevelScreen.h"
#include "gui/PlayField.h"
#include "gui/ScriptedGameScreen.h"
#include "platform/WindowMessages.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

using namespace platform;
using Steps = std::map<int, std::function<void()>>;

class LevelScreenTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/levels " +
                                    temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Box.png", 40, 40, 0xFFFFFFFF));
    }

    // Runs the game, each step at the start of its frame, and closes it after the last. Script
    // errors fail the test unless they are expected.
    void Play(const Steps& steps, bool scriptErrorsExpected = false) {
        testing::CountingApp app(temp.Path() + "/");
        ASSERT_TRUE(app.Init()) << Log();
        this->app = &app;
        const int last = steps.rbegin()->first;
        app.onUpdate = [&](int n) {
            if (n == 1) {
                fakes.window->Inject(WM_MOUSEMOVE, 0, At(200, 150));
            } else if (n == 2) {
                float x = 0, y = 0;
                app.GetOST()->Input_GetMousePos(&x, &y);
                Host().SetGlobalNumber("X", x);
                Host().SetGlobalNumber("Y", y);
                Lua("box = CreateAnimationByTextureName('Data\\\\Pictures\\\\Box.png')");
            }
            const auto step = steps.find(n);
            if (step != steps.end()) step->second();
            if (n == last) fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        };
        app.Run();
        this->app = nullptr;
        if (!scriptErrorsExpected) {
            EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
        }
    }

    static intptr_t At(int x, int y) { return static_cast<intptr_t>(x | (y << 16)); }
    static CScriptManager& Host() { return CScriptManager::Instance(); }
    static void Lua(const std::string& chunk) { Host().DoString(chunk); }
    static std::string Events() { return Host().CallStringFunction("TakeEvents"); }
    static CPlayField* Field() { return luabind::object_cast<CPlayField*>(Host().GetGlobal("play_field")); }
    // A press and a release of the left button, both seen in the next frame.
    void Click() {
        fakes.window->Inject(WM_LBUTTONDOWN, 0, At(200, 150));
        fakes.window->Inject(WM_LBUTTONUP, 0, At(200, 150));
    }
    // A control over the mouse, queued in the entity manager and published to Lua as `name`.
    static CGUIControl* Control(const std::string& name) {
        auto* control = new CGUIControl;
        control->SetName(name);
        control->SetRect(0, 0, 40, 40);
        luabind::object x = Host().GetGlobal("X"), y = Host().GetGlobal("Y");
        control->SetXY(luabind::object_cast<float>(x), luabind::object_cast<float>(y));
        CEntityManager::Enqueue(control);
        Host().SetGlobal(name, CEntityHandle<CGUIControl>(control));
        return control;
    }
    // The engine's mouse position as the recorder writes a vector.
    std::string Mouse() const {
        float x = 0, y = 0;
        app->GetOST()->Input_GetMousePos(&x, &y);
        char text[64];
        std::snprintf(text, sizeof text, "(%g,%g)", x, y);
        return text;
    }
    std::string PlayersFile() const { return temp / "Saves/Players.xml"; }

    testing::CountingApp* app = nullptr;
};

constexpr const char* kLoadRoom = "load_level('CRoom', 'Data/Scripts/Levels/Room.lua') room = GM:GetCurrentScreen()";

TEST_F(LevelScreenTest, PlayFieldPicksTheTopmostPickableObjectOrControl) {
    struct Case {
        const char* setup;  // Lua, on objects a and b (made in that order) and control c
        bool control;
        const char* picked;
    };
    const Case cases[] = {
        {"", false, "a"},                                        // a complete tie: the first made
        {"b:SetZ(1)", false, "b"},                               // Z
        {"a:SetLayer(2) b:SetLayer(1) b:SetZ(5)", false, "a"},   // layer before Z
        {"b:SetZ(1) b:Hide()", false, "a"},                      // hidden
        {"b:SetZ(1) b:SetVisible(false)", false, "a"},           // not visible
        {"b:AttachTo(a) b:SetXY(0, 0) b:SetZ(1)", false, "b"},   // a child of a, above it
        {"b:AttachTo(a) b:SetXY(0, 0) b:SetZ(1) a:Hide()", false, "none"},  // hidden with its parent
        {"b:SetZ(1) b:SetOpacity(0)", false, "a"},               // fully transparent
        {"b:SetZ(1) b:SetRespondable(false)", false, "a"},       // not respondable
        {"b:SetZ(1) b:Stop()", false, "b"},                      // paused: still picked
        {"", true, "a"},                                         // object and control tie: the object
        {"c:SetZ(1)", true, "c"},                                // the control above by Z
        {"c:SetLayer(1) a:SetZ(5) b:SetZ(5)", true, "c"},        // by layer
        {"a:SetLayer(1) c:SetZ(9)", true, "a"},                  // the object's layer wins over Z
        {"c:SetZ(1) c:Hide()", true, "a"},                       // a hidden control
        {"a:Hide() b:Hide()", true, "c"},                        // only the control is there
    };
    Play({{3, [&] { Lua(kLoadRoom); }},
           {4, [&] {
                CPlayField* field = Field();
                ASSERT_NE(field, nullptr);
                for (const Case& c : cases) {
                    Lua("a = play_field:CreateObject('a', box, X, Y, 0, 0, 1, 1) "
                        "b = play_field:CreateObject('b', box, X, Y, 0, 0, 1, 1)");
                    CGUIControl* control = c.control ? Control("c") : nullptr;
                    if (control) field->RegisterGUIControl(control);
                    Lua(c.setup);
                    field->UpdateObjectUnderMouse();
                    std::string picked = "none";
                    if (field->GetObjectUnderMouse()) picked = field->GetObjectUnderMouse()->GetName();
                    if (field->GetControlUnderMouse()) picked = field->GetControlUnderMouse()->GetName();
                    EXPECT_EQ(picked, c.picked) << c.setup;
                    if (control) {
                        EXPECT_EQ(control->IsMouseOver(), picked == "c") << c.setup;
                    }
                    Lua("play_field:DeleteObject('a') play_field:DeleteObject('b') if c then c:Destroy() c = nil end");
                    EXPECT_EQ(field->GetObjectUnderMouse(), nullptr);
                    EXPECT_EQ(field->GetControlUnderMouse(), nullptr);
                }
                EXPECT_TRUE(field->GetObjects().empty());
                EXPECT_TRUE(field->GetGUIControls().empty());
            }},
           {6, [] {}}});
}

TEST_F(LevelScreenTest, PlayFieldAndScriptedScreenRaiseTheirEventsInTheirOwnOrder) {
    std::string home, away;
    Play({{3, [&] { Lua(kLoadRoom); }},
          {4, [&] {
               home = Mouse();
               Lua("door = play_field:CreateObject('door', box, X, Y, 0, 0, 1, 1) "
                   "menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu') "
                   "knob = menu:CreateObject('knob', box, X, Y, 0, 0, 1, 1) "
                   "frames = true watch = { room = true, menu = true }");
               Events();
           }},
          {5, [&] {
               // The play field's first update (its first previous position is (0,0)) picks the
               // door; the menu joins at the end of this frame.
               EXPECT_EQ(Events(),
                         "room OnMouseMove (0,0) " + home + "\n"
                         "room OnObjectMouseEnter door\n"
                         "room OnUpdateCursorOverObject door\n"
                         "room OnUpdate t");
           }},
          {6, [&] {
               // The scripted screen's own order: its update first, then the mouse; its first
               // previous position is (0,0).
               EXPECT_EQ(Events(),
                         "room OnMouseMove " + home + " " + home + "\n"
                         "room OnUpdateCursorOverObject door\n"
                         "room OnUpdate t\n"
                         "menu OnUpdate t\n"
                         "menu OnMouseMove (0,0) " + home + "\n"
                         "menu OnObjectMouseEnter knob");
               Click();
           }},
          {7, [&] {
               // Press and release in one frame: the press first; the scripted screen raises the
               // press alone.
               EXPECT_EQ(Events(),
                         "room OnMouseMove " + home + " " + home + "\n"
                         "room OnUpdateCursorOverObject door\n"
                         "room OnUpdate t\n"
                         "room OnObjectMouseDown door 1\n"
                         "room OnObjectMouseUp door 1\n"
                         "menu OnUpdate t\n"
                         "menu OnMouseMove " + home + " " + home + "\n"
                         "menu OnObjectMouseDown knob");
               fakes.window->Inject(WM_MOUSEMOVE, 0, At(600, 500));
           }},
          {8, [&] {
               away = Mouse();
               ASSERT_NE(away, home);
               EXPECT_EQ(Events(),
                         "room OnMouseMove " + home + " " + away + "\n"
                         "room OnObjectMouseLeave door\n"
                         "room OnUpdateCursorOverObject nil\n"
                         "room OnUpdate t\n"
                         "menu OnUpdate t\n"
                         "menu OnMouseMove " + home + " " + away + "\n"
                         "menu OnObjectMouseLeave knob");
               Click();
           }},
          {9, [&] {
               // Released over nothing: the play field still tells, the scripted screen does not.
               EXPECT_EQ(Events(),
                         "room OnMouseMove " + away + " " + away + "\n"
                         "room OnUpdateCursorOverObject nil\n"
                         "room OnUpdate t\n"
                         "room OnObjectMouseUp nil 1\n"
                         "menu OnUpdate t\n"
                         "menu OnMouseMove " + away + " " + away);
           }}});
}

TEST_F(LevelScreenTest, LoadLevelBuildsOverlaysRunsTheLevelAndSavesThePlayers) {
    Play({{3, [&] {
              std::filesystem::remove(PlayersFile());
              Lua(kLoadRoom);
              EXPECT_EQ(Events(),
                        "script Inventory\n"
                        "new CInventory CInventory\n"
                        "script Panel\n"
                        "new CPanel CPanel\n"
                        "script Cutscene\n"
                        "new CCutscene CCutscene\n"
                        "script Room\n"
                        "new CRoom\n"
                        "room GainFocus\n"
                        "room OnLoaded");
              EXPECT_TRUE(std::filesystem::exists(PlayersFile()));
              Lua("Record('names', room:GetName(), play_field:GetName(), room:GetPanel():GetName(), "
                  "room:GetInventory():GetName(), room:GetCutscene():GetName(), "
                  "play_field:GetLevelScreen():GetName())");
              EXPECT_EQ(Events(), "names CRoom Data/Scripts/Levels/Room.lua CPanel CInventory CCutscene CRoom");
          }},
          {5, [&] {
              // The next level: the one before loses the focus before the new one gains it.
              Lua("load_level('CHall', 'Data/Scripts/Levels/Hall.lua')");
              EXPECT_EQ(Events(),
                        "script Inventory\n"
                        "new CInventory CInventory\n"
                        "script Panel\n"
                        "new CPanel CPanel\n"
                        "script Cutscene\n"
                        "new CCutscene CCutscene\n"
                        "script Hall\n"
                        "new CHall\n"
                        "panel OnLostFocus\n"
                        "inventory OnLostFocus\n"
                        "cutscene OnLostFocus\n"
                        "room LostFocus\n"
                        "hall GainFocus\n"
                        "hall OnLoaded");
          }}});
}

TEST_F(LevelScreenTest, FocusMovesBetweenALevelAndAScriptedScreen) {
    Play({{3, [&] {
              Lua(kLoadRoom);
              Lua("door = play_field:CreateObject('door', box, X, Y, 0, 0, 1, 1) "
                  "menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu')");
              Events();
          }},
          {4, [&] {
              Lua("GM:SetCurrentScreen(menu)");
              // The overlays lose the focus with their level; the play field and timer stop.
              EXPECT_EQ(Events(),
                        "panel OnLostFocus\n"
                        "inventory OnLostFocus\n"
                        "cutscene OnLostFocus\n"
                        "room LostFocus\n"
                        "menu OnGainFocus");
              EXPECT_TRUE(Field()->IsPaused());
              Lua("frames = true watch = { room = true, menu = true }");
              Click();
          }},
          {6, [&] {
              // The level hears nothing while in the background, not even the click.
              const std::string events = Events();
              EXPECT_EQ(events.find("room"), std::string::npos) << events;
              EXPECT_NE(events.find("menu OnUpdate"), std::string::npos) << events;
              Lua("frames = false watch = nil GM:SetCurrentScreen(room)");
              // Coming back: no overlay is told.
              EXPECT_EQ(Events(),
                        "menu OnLostFocus\n"
                        "room GainFocus");
              EXPECT_FALSE(Field()->IsPaused());
              Lua("frames = true watch = { room = true }");
          }},
          {7, [&] {
              const std::string events = Events();
              EXPECT_NE(events.find("room OnUpdateCursorOverObject door"), std::string::npos) << events;
          }}});
}

TEST_F(LevelScreenTest, DestroySelfTakesTheLevelAwayAndTheScreenBelowComesBack) {
    Play({{3, [&] {
              Lua("menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu') GM:SetCurrentScreen(menu)");
              Lua(kLoadRoom);
              Lua("door = play_field:CreateObject('door', box, X, Y, 0, 0, 1, 1)");
              Events();
          }},
          {4, [&] {
              std::filesystem::remove(PlayersFile());
              Lua("room:DestroySelf()");
              EXPECT_EQ(Events(), "");
          }},
          {5, [&] {
              // Deleted in creation order: the level, then its overlays; the controller hands
              // the focus back to the menu from the level's destructor.
              EXPECT_EQ(Events(),
                        "room OnDestroy\n"
                        "menu OnGainFocus\n"
                        "inventory OnBeforeDestroy\n"
                        "panel OnBeforeDestroy\n"
                        "cutscene OnBeforeDestroy");
              EXPECT_TRUE(std::filesystem::exists(PlayersFile())) << "the play field saved the players";
              Lua("Record('after', tostring(play_field), GM:GetCurrentScreen():GetName())");
              EXPECT_EQ(Events(), "after nil CMenu");
          }}});
}

TEST_F(LevelScreenTest, ObjectsAndControlsDestroyedByScriptsLeaveAtOnce) {
    CGUIControl* first = nullptr;
    CGUIControl* second = nullptr;
    CGUIControl* third = nullptr;
    Play({{3, [&] {
              Lua(kLoadRoom);
              Lua("door = play_field:CreateObject('door', box, X, Y, 0, 0, 1, 1) "
                  "menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu') "
                  "knob = menu:CreateObject('knob', box, X, Y, 0, 0, 1, 1)");
              // Two controls of one name, far from the mouse.
              first = Control("first");
              second = Control("second");
              third = Control("third");
              for (CGUIControl* twin : {first, second, third}) {
                  twin->SetName("twin");
                  twin->SetXY(900, 700);
              }
              Field()->RegisterGUIControl(first);
              Field()->RegisterGUIControl(second);
              Events();
          }},
          {6, [&] {
              CPlayField* field = Field();
              ASSERT_EQ(field->GetObjectUnderMouse(), field->GetObject("door"));
              Lua("assert(menu:GetObjectUnderMouse():GetName() == 'knob') "
                  "door:Destroy() knob:Destroy() "
                  "Record('gone', tostring(play_field:GetObjectUnderMouse()), tostring(play_field:HasObject('door')), "
                  "tostring(menu:GetObjectUnderMouse()), tostring(menu:HasObject('knob')))");
              // Gone at once, without a leave event.
              EXPECT_EQ(Events(),
                        "room OnObjectMouseEnter door\n"
                        "menu OnObjectMouseEnter knob\n"
                        "gone nil false nil false");
              // The control registered first goes; the index keeps the other.
              Lua("first:Destroy()");
              EXPECT_EQ(field->GetGUIControl("twin"), second);
              EXPECT_EQ(field->GetGUIControls(), std::vector<CGUIControl*>{second});
              field->RegisterGUIControl(third);
              EXPECT_EQ(field->GetGUIControl("twin"), third) << "the newest of a name answers for it";
              // The name that found the unregistered twin finds nothing now; the other twin is
              // still the play field's, only no longer found by its name.
              Lua("play_field:UnregisterGUIControl(third) "
                  "Record('unregistered', tostring(play_field:HasGUIControl('twin')), "
                  "tostring(play_field:GetGUIControl('twin')))");
              EXPECT_EQ(Events(), "unregistered false nil");
              EXPECT_EQ(field->GetGUIControls(), std::vector<CGUIControl*>{second});
              EXPECT_EQ(third->GetOwner(), nullptr);
              EXPECT_EQ(second->GetOwner(), static_cast<CGameScreen*>(field->GetLevelScreen()));
          }},
          {7, [&] {
              // Registered with another screen: it leaves the play field.
              Lua("menu:RegisterGUIControl(second)");
              EXPECT_TRUE(Field()->GetGUIControls().empty());
              EXPECT_FALSE(Field()->HasGUIControl("twin"));
              EXPECT_EQ(second->GetOwner()->GetName(), "CMenu");
              Lua("lamp = play_field:CreateObject('lamp', box, X, Y, 0, 0, 1, 1)");
          }},
          {8, [&] {
              ASSERT_NE(Field()->GetObjectUnderMouse(), nullptr);
              Lua("menu:RegisterGameObject(lamp)");
              EXPECT_FALSE(Field()->HasObject("lamp"));
              EXPECT_EQ(Field()->GetObjectUnderMouse(), nullptr);
              Lua("second:Destroy() third:Destroy()");
          }},
          {10, [&] { EXPECT_EQ(Field()->GetObjects().size(), 0u); }}});
}

TEST_F(LevelScreenTest, OverlaysAndPlayFieldThatDieEarlyLeaveNothingBehind) {
    CGUIControl* control = nullptr;
    Play({{3, [&] {
              Lua(kLoadRoom);
              Lua("menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu')");
              control = Control("lever");
              Field()->RegisterGUIControl(control);
              // The panel destroys itself; so does the play field.
              Lua("room:GetPanel():Destroy() play_field:Destroy()");
              Events();
          }},
          {5, [&] {
              std::filesystem::remove(PlayersFile());
              Lua("Record('left', tostring(room:GetPanel()), tostring(play_field))");
              EXPECT_EQ(Events(), "panel OnBeforeDestroy\nleft nil nil");
              // The level goes on without them.
              Lua("GM:SetCurrentScreen(menu) GM:SetCurrentScreen(room)");
              EXPECT_EQ(Events(),
                        "inventory OnLostFocus\n"
                        "cutscene OnLostFocus\n"
                        "room LostFocus\n"
                        "menu OnGainFocus\n"
                        "menu OnLostFocus\n"
                        "room GainFocus");
              // The control stays the level's; a new play field does not know it.
              auto* room = luabind::object_cast<CLevelScreen*>(Host().GetGlobal("room"));
              ASSERT_NE(room, nullptr);
              EXPECT_EQ(control->GetOwner(), static_cast<CGameScreen*>(room));
              Lua("one = CPlayField(room) one:SetName('one') two = CPlayField(room) two:SetName('two') "
                  "Record('fields', play_field:GetName(), one:GetLevelScreen():GetName(), "
                  "tostring(one:HasGUIControl('lever'))) "
                  "one:Destroy()");
              EXPECT_EQ(Events(), "fields two CRoom false");
          }},
          {7, [&] {
              // `play_field` names the newer play field still; the older one saved the players.
              EXPECT_TRUE(std::filesystem::exists(PlayersFile()));
              Lua("Record('kept', play_field:GetName()) two:Destroy()");
              EXPECT_EQ(Events(), "kept two");
              control->Destroy();
          }},
          {9, [&] {
              Lua("Record('cleared', tostring(play_field))");
              EXPECT_EQ(Events(), "cleared nil");
          }}});
}

TEST_F(LevelScreenTest, AScreenTwiceOnTheFocusStackLeavesNoEntryWhenItDies) {
    const CEntity* menuScreen = nullptr;
    Play({{3, [&] {
              Lua("menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu') GM:SetCurrentScreen(menu) "
                  "SetFocusTo(menu)");
              Lua(kLoadRoom);
              menuScreen = luabind::object_cast<CScriptedGameScreen*>(Host().GetGlobal("menu"));
              const auto& focus = CEntityManager::Current()->GetFocusStack();
              ASSERT_EQ(focus.size(), 2u);
              EXPECT_EQ(focus[0], menuScreen);
              Lua("room:DestroySelf()");
          }},
          {5, [&] {
              // The menu came back over itself: it stands twice.
              const auto& focus = CEntityManager::Current()->GetFocusStack();
              EXPECT_EQ(std::count(focus.begin(), focus.end(), menuScreen), 2);
              Lua("menu:Destroy()");
          }},
          {7, [&] {
              EXPECT_TRUE(CEntityManager::Current()->GetFocusStack().empty());
              EXPECT_EQ(CGameManager::Instance().GetCurrentScreen(), nullptr);
          }}});
}

// Screens that die together look entities up by name as they go, as a script does through an
// effector's "AttachTo"(name): the living are found, the dying (deleted or not yet) are not.
TEST_F(LevelScreenTest, ScreensDyingTogetherFindOnlyTheLivingByName) {
    Play({{3, [&] {
              Lua("seekers = 0 "
                  "function Seek(name) "
                  "  local effector = AutoRegAnimationEffector() "
                  "  effector:AttachTo(name) "
                  "  return effector "
                  "end "
                  "function CSeeker(name, screen) "
                  "  seekers = seekers + 1 "
                  "  local seeker = Recorder('seeker' .. seekers) "
                  "  function seeker:OnBeforeDestroy() "
                  "    local effector = Seek('CMenu') "
                  "    Record(self.who, 'OnBeforeDestroy', 'menu', tostring(menu:HasChilds())) "
                  "    effector:Detach() "
                  "    effector:Destroy() "
                  "    Seek('CSeeker'):Destroy() "
                  "  end "
                  "  return seeker "
                  "end");
              Lua("menu = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenu') "
                  "first = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CSeeker') "
                  "second = CreateScriptedScreen('Data/Scripts/Menu.lua', 'CSeeker')");
          }},
          {4, [&] {
              Events();
              Lua("watch = { seeker1 = true, seeker2 = true, menu = true } "
                  "Record('menu', 'children', tostring(menu:HasChilds())) "
                  "first:Destroy() second:Destroy()");
          }},
          {5, [&] {
              EXPECT_EQ(Events(),
                        "menu children false\n"
                        "seeker1 OnBeforeDestroy menu true\n"
                        "seeker2 OnBeforeDestroy menu true");
              const std::string log = Log();
              const std::string missed = "Warning: Attaching to a NULL object, nameCSeeker";
              const size_t first = log.find(missed);
              ASSERT_NE(first, std::string::npos) << log;
              EXPECT_NE(log.find(missed, first + 1), std::string::npos) << log;
          }}});
}

// The entity manager's update from inside a script, so that the deletion pass runs while a
// script is running.
void UpdateEntities() { CEntityManager::Current()->Update(0.0f); }

TEST_F(LevelScreenTest, LevelErrorsRaisedWhileDeletingAreReportedAndDropped) {
    Play({{3, [&] {
              luabind::module(Host().GetState())[luabind::def("UpdateEntities", &UpdateEntities)];
              Lua(kLoadRoom);
              Lua("load_level('CBroken', 'Data/Scripts/Levels/Broken.lua') broken = GM:GetCurrentScreen() "
                  "SetFocusTo(room)");
              Events();
          }},
          {4, [&] {
              // The room dies on top of the focus stack with the broken level under it, which
              // gains the focus in the deletion pass; then the broken level dies in the next.
              // Both fail while a script runs, and the script goes on.
              Lua("failing = true room:DestroySelf() UpdateEntities() broken:DestroySelf() "
                  "UpdateEntities() Record('script', 'goes on')");
              const std::string events = Events();
              const size_t gain = events.find("broken GainFocus"), destroy = events.find("broken OnDestroy");
              EXPECT_NE(gain, std::string::npos) << events;
              EXPECT_NE(destroy, std::string::npos) << events;
              EXPECT_LT(gain, destroy) << events;
              EXPECT_EQ(events.substr(events.rfind('\n') + 1), "script goes on") << events;
              EXPECT_NE(Log().find("OnDestroy failed"), std::string::npos) << Log();
              EXPECT_NE(Log().find("GainFocus failed"), std::string::npos) << Log();
              EXPECT_TRUE(CEntityManager::Current()->GetFocusStack().empty());
              EXPECT_EQ(CGameManager::Instance().GetCurrentScreen(), nullptr);
          }}},
         true);
}

// A level event that fails reaches the script that called load_level as its error, from the
// main thread and from a coroutine alike (resumed, wrapped, one inside another, or not caught
// inside the coroutine at all).
TEST_F(LevelScreenTest, ALevelEventErrorReachesTheCallingScriptInACoroutineToo) {
    const std::string load = "load_level('CLoadFails', 'Data/Scripts/Levels/Broken.lua')";
    const std::string caught = "ok, message = pcall(function() " + load + " end)";
    const std::vector<std::pair<std::string, std::string>> callers = {
        {"main thread", caught},
        {"coroutine.resume", "coroutine.resume(coroutine.create(function() " + caught + " end))"},
        {"coroutine.wrap", "coroutine.wrap(function() " + caught + " end)()"},
        {"a coroutine in a coroutine",
         "coroutine.wrap(function() coroutine.resume(coroutine.create(function() " + caught + " end)) end)()"},
        {"not caught in the coroutine", "ok, message = coroutine.resume(coroutine.create(function() " + load + " end))"},
    };
    Steps steps;
    int frame = 3;
    for (const auto& [name, chunk] : callers)
        steps[frame++] = [name = name, chunk = chunk] {
            SCOPED_TRACE(name);
            Lua("ok, message = nil, nil " + chunk);
            EXPECT_FALSE(Host().IsGlobalTrue("ok"));
            const luabind::object message = Host().GetGlobal("message");
            ASSERT_EQ(luabind::type(message), LUA_TSTRING);
            EXPECT_NE(luabind::object_cast<std::string>(message).find("OnLoaded failed"), std::string::npos)
                << luabind::object_cast<std::string>(message);
        };
    Play(steps, true);
}

// A level or screen whose function failed has an empty object: every event raised on it later
// fails on that object and is reported as a script error, and play goes on.
TEST_F(LevelScreenTest, ALevelOrScreenWithoutItsObjectReportsEachLaterEventAsAScriptError) {
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const std::string failed = "Lua error: attempt to index a nil value";
    size_t afterLevel = 0, afterScreen = 0;
    ::testing::internal::CaptureStderr();
    Play({{3, [&] { Lua("load_level('CFailing', 'Data/Scripts/Levels/Broken.lua')"); }},
          {4, [&] { Click(); }},
          {6, [&] { afterLevel = count(Log(), failed); }},
          {7,
           [&] {
               Lua("menu = CreateScriptedScreen('Data/Scripts/Levels/Broken.lua', 'CFailing') "
                   "GM:SetCurrentScreen(menu)");
           }},
          {8, [&] { afterScreen = count(Log(), failed); }},
          {9, [&] { Click(); }},
          {14, [&] {
               const std::string log = Log();
               EXPECT_EQ(count(log, "Lua error: [string \"-- A level whose focus and destruction even...\"]:17: CFailing failed"), 2u) << log;
               EXPECT_EQ(count(log, "its function made no object"), 0u) << "named on standard error alone";
               // The level's events from its building and the click, then the screen's, frame
               // after frame.
               EXPECT_GT(afterLevel, 0u) << log;
               EXPECT_GT(afterScreen, afterLevel) << log;
               EXPECT_EQ(log.find("Lua call failed"), std::string::npos) << "named on standard error alone";
           }}},
         true);
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(standardError.find("Level \"CFailing\" (Data/Scripts/Levels/Broken.lua): its function made no object; "
                                 "every event of the level fails."),
              std::string::npos)
        << standardError;
    EXPECT_NE(standardError.find("Screen \"CFailing\" (Data/Scripts/Levels/Broken.lua): its function made no object"),
              std::string::npos)
        << standardError;
    for (const char* event : {"OnGainFocus", "OnUpdate", "OnMouseMove"}) {
        EXPECT_NE(standardError.find(std::string("Error: Lua call failed: event '") + event +
                                     "' of the screen object made by 'CFailing'"),
                  std::string::npos)
            << event;
    }
}

TEST_F(LevelScreenTest, UnregisteringNothingOrAStrangerLeavesTheLevelAsItIs) {
    CGUIControl* lever = nullptr;
    CGUIControl* stranger = nullptr;
    Play({{3, [&] {
              Lua(kLoadRoom);
              lever = Control("lever");
              stranger = Control("stranger");
              Field()->RegisterGUIControl(lever);
          }},
          {5, [&] {
              ASSERT_EQ(Field()->GetControlUnderMouse(), lever);
              // Nothing under the pointer: a null hover must not be taken for the nil control.
              Lua("lever:Hide()");
          }},
          {7, [&] {
              ASSERT_EQ(Field()->GetControlUnderMouse(), nullptr);
              for (const char* call : {"room:UnregisterGUIControl(nil)", "play_field:UnregisterGUIControl(nil)",
                                       "room:UnregisterGUIControl(stranger)",
                                       "play_field:UnregisterGUIControl(stranger)"}) {
                  Lua(call);
                  EXPECT_EQ(Field()->GetGUIControls(), std::vector<CGUIControl*>{lever}) << call;
                  EXPECT_EQ(lever->GetOwner(), static_cast<CGameScreen*>(Field()->GetLevelScreen())) << call;
                  EXPECT_EQ(stranger->GetOwner(), nullptr) << call;
              }
              Lua("lever:Show()");
          }},
          {9, [&] { EXPECT_EQ(Field()->GetControlUnderMouse(), lever); }}});
}

}  // namespace
}  // namespace OstrinEngine

// Screens, the screen controller and the control base on a real Lua state and a real entity
// manager, with the input a test sets: the controller's stack and focus hand-over, fades at exact
// times, the one report of a finished screen, controls' hover, press and action, and the owners
// of controls and game objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "gui/GUIInput.h"
#include "gui/GameScreen.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"

namespace OstrinEngine {
namespace {

using Events = std::vector<std::string>;

// Records its focus events into a shared list.
class RecordingScreen final : public CScreenEx {
public:
    // events_ points into the fixture's list. TearDown deletes the controller and the manager
    // before that list goes.
    RecordingScreen(const std::string& name, Events* events) : CScreenEx(name), events_(events) {}
    void OnGainFocus() override {
        events_->push_back(GetName() + " gain");
        // The event is recorded first, and then the base still does the screen's own focus
        // handling.
        CScreenEx::OnGainFocus();
    }
    void OnLostFocus() override {
        events_->push_back(GetName() + " lost");
        CScreenEx::OnLostFocus();
    }
    void OnFinish() override { events_->push_back(GetName() + " finish"); }

private:
    Events* events_;
};

class RecordingEntity final : public CEntity {
public:
    RecordingEntity(const std::string& name, Events* events) : events_(events) {
        SetName(name);
        // Enqueue hands the entity to the entity manager. The test never deletes it.
        CEntityManager::Enqueue(this);
    }
    // Records only; the base is not called.
    void OnGainFocus() override { events_->push_back(GetName() + " gain"); }
    void OnLostFocus() override { events_->push_back(GetName() + " lost"); }

private:
    Events* events_;
};

// A delegate that records what screens report.
class RecordingController final : public CScreenController {
public:
    explicit RecordingController(Events* events) : events_(events) {}
    void OnScreenFinished(IControlledScreen* screen) override {
        // The name is reached through AsScreen, so the log says which screen reported.
        events_->push_back(screen->AsScreen()->GetName() + " finished");
    }
    void OnScreenDestroyed(IControlledScreen* screen) override {
        events_->push_back(screen->AsScreen()->GetName() + " destroyed");
        // Records, then lets the base controller update its screen stack.
        CScreenController::OnScreenDestroyed(screen);
    }

private:
    Events* events_;
};

class FakeInput final : public IGUIInput {
public:
    void GetMousePos(float* px, float* py) override {
        *px = x;
        *py = y;
    }
    // KeyDown and KeyUp hold only for the frame of the press or release. KeyHeld lasts until
    // Release.
    bool KeyDown(int key) override { return down.count(key) != 0; }
    bool KeyUp(int key) override { return up.count(key) != 0; }
    bool KeyHeld(int key) override { return held.count(key) != 0; }
    // One frame's keys: pressed this frame, released this frame; held follows.
    void Press(int key) {
        down.insert(key);
        held.insert(key);
    }
    void Release(int key) {
        up.insert(key);
        held.erase(key);
    }
    // Clears down and up but not held, so a pressed key stays held across frames.
    void NextFrame() {
        down.clear();
        up.clear();
    }
    // GetMousePos returns these. Tests set them directly.
    float x = 0.0f, y = 0.0f;
    std::set<int> down, up, held;
};

class ScreensTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The pack, holding the game manager's first script, is built before the entity manager is
        // made.
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        manager = std::make_unique<CEntityManager>();
        // Controls read input through this global pointer to the fixture's member.
        SetGUIInput(&input);
    }
    void TearDown() override {
        // The controller goes before the manager, and the input pointer is cleared so nothing
        // keeps a pointer to this fixture's input.
        controller.reset();
        manager.reset();
        SetGUIInput(nullptr);
        ScriptTest::TearDown();
    }
    // Tests never delete screens directly; they end them with Destroy or ScreenDestroy followed by
    // Frame.
    RecordingScreen* Screen(const std::string& name) { return new RecordingScreen(name, &events); }
    // A control without an owner, in the manager, its rectangle centred on (x, y).
    CGUIControl* Control(const std::string& name, float x, float y, float size = 10.0f) {
        auto* control = new CGUIControl;
        control->SetName(name);
        control->SetRect(0, 0, size, size);
        // The rectangle is recentred on the position. With size 10 at (100, 100), the control
        // covers 95..105 on both axes.
        control->SetXY(x, y);
        CEntityManager::Enqueue(control);
        return control;
    }
    // A Press made before a Frame is seen by exactly that one update, because NextFrame clears it
    // afterwards.
    void Frame(float dt = 0.0f) {
        manager->Update(dt);
        input.NextFrame();
    }
    // One entity can sit on the focus stack more than once, so this counts its entries.
    size_t FocusEntries(const CEntity* entity) const {
        size_t n = 0;
        for (const CEntity* e : manager->GetFocusStack()) n += e == entity;
        return n;
    }
    std::vector<std::string> StackNames() const {
        std::vector<std::string> names;
        for (IControlledScreen* screen : controller->GetScreenStack()) names.push_back(screen->AsScreen()->GetName());
        return names;
    }

    Events events;
    FakeInput input;
    std::unique_ptr<CEntityManager> manager;
    // Made when the fixture is constructed, before SetUp runs.
    std::unique_ptr<RecordingController> controller = std::make_unique<RecordingController>(&events);
};

TEST_F(ScreensTest, SwitchingScreensHandsTheFocusOverInOrder) {
    auto* a = Screen("A");
    auto* b = Screen("B");
    auto* c = new RecordingEntity("C", &events);
    // C is focused before any screen, so it lies under the screens on the focus stack.
    manager->SetFocusTo(c);
    controller->SetCurrentScreen(a);
    // Cleared so that only the switch from A to B is recorded.
    events.clear();
    controller->SetCurrentScreen(b);
    // A loses the focus, which falls back to C, and C loses it to B. A stays on the stack under B.
    EXPECT_EQ(events, (Events{"A lost", "C gain", "C lost", "B gain"}));
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(a->IsFocused());
    EXPECT_TRUE(b->IsFocused());

    events.clear();
    controller->SetCurrentScreen(b);
    EXPECT_TRUE(events.empty()) << "the current screen again does nothing";

    // With nullptr, B loses the focus and C gets it back.
    controller->SetCurrentScreen(nullptr);
    EXPECT_EQ(events, (Events{"B lost", "C gain"}));
    EXPECT_EQ(controller->GetCurrentScreen(), nullptr);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B"})) << "nil keeps the stack";
    events.clear();
    controller->SetCurrentScreen(nullptr);
    EXPECT_TRUE(events.empty());
}

TEST_F(ScreensTest, DestroyingTheCurrentScreenBringsBackTheOneBelow) {
    auto* a = Screen("A");
    auto* b = Screen("B");
    // This frame brings the new screens into the manager before they are made current.
    Frame();
    controller->SetCurrentScreen(a);
    // This focuses A a second time, directly through the manager.
    manager->SetFocusTo(a);  // A stays on the focus stack under B
    controller->SetCurrentScreen(b);
    events.clear();
    b->Destroy();
    // Destroy takes effect in this frame.
    Frame();
    // The manager hands the focus to A; the dying B (its own overrides gone) reports, and the
    // controller gives A the focus once more.
    EXPECT_EQ(events, (Events{"A gain", "B finished", "B destroyed", "A lost", "A gain"}));
    EXPECT_EQ(controller->GetCurrentScreen(), a);
    // A is on the focus stack twice: once from the manager's hand-back and once from the
    // controller.
    EXPECT_EQ(FocusEntries(a), 2u);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A"}));

    a->Destroy();
    Frame();
    EXPECT_EQ(controller->GetCurrentScreen(), nullptr) << "the last screen leaves none";
    // Both of A's entries went with it.
    EXPECT_TRUE(manager->GetFocusStack().empty()) << "no stale entry of a screen focused twice";
    EXPECT_TRUE(controller->GetScreenStack().empty());
}

TEST_F(ScreensTest, AScreenTwiceOnBothStacksDiesWithoutAStaleEntry) {
    auto* a = Screen("A");
    auto* b = Screen("B");
    Frame();
    controller->SetCurrentScreen(a);
    controller->SetCurrentScreen(b);
    // Setting A again pushes a second copy instead of moving the first one.
    controller->SetCurrentScreen(a);  // pushed a second time
    manager->SetFocusTo(a);           // and on the focus stack twice
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(FocusEntries(a), 2u);
    a->Destroy();
    Frame();
    // Destroying A removed both of its copies from the controller's stack.
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(controller->GetCurrentScreen(), b);
    EXPECT_TRUE(b->IsFocused());
    for (const CEntity* entity : manager->GetFocusStack()) EXPECT_EQ(entity, b);
    // Destroying a screen that is on the stack but not current touches only the stack.
    auto* c = Screen("C");
    // The stack is now B under C.
    controller->SetCurrentScreen(c);
    events.clear();
    b->Destroy();
    Frame();
    // Only B's reports appear; no focus event is recorded.
    EXPECT_EQ(events, (Events{"B finished", "B destroyed"}));
    EXPECT_EQ(controller->GetCurrentScreen(), c);
    EXPECT_TRUE(c->IsFocused());
}

TEST_F(ScreensTest, AFinishedScreenIsReportedOnceAndOnlyWhileShown) {
    auto* a = Screen("A");
    auto* never = Screen("N");
    Frame();
    controller->SetCurrentScreen(a);
    events.clear();
    // Starts a fade-out that ends in destruction, and reports the finish at once.
    a->ScreenDestroy();
    EXPECT_EQ(events, (Events{"A finish", "A finished"})) << "at once, not at the end of the fade";
    // A second Finish adds nothing.
    a->Finish();
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(a->IsDestroy());
    // At the fade rate shown in the next test, one second ends the fade. The delegate hears
    // "destroyed" only when the screen is deleted.
    Frame(1.0f);  // the fade ends: destroyed
    Frame();      // deleted
    EXPECT_EQ(events, (Events{"A finish", "A finished", "A destroyed"})) << "the delegate heard it once";

    events.clear();
    // N was never current, so it has no delegate.
    never->Destroy();
    Frame();
    EXPECT_TRUE(events.empty()) << "a screen never made current reports to no delegate";

    auto* r = Screen("R");
    controller->SetCurrentScreen(r);
    // Clears each screen's delegate, so R's destruction reaches no controller.
    controller->ReleaseScreens();
    EXPECT_EQ(r->GetDelegate(), nullptr);
    events.clear();
    r->Destroy();
    Frame();
    EXPECT_TRUE(events.empty()) << "released screens report to nobody";
    EXPECT_EQ(controller->GetCurrentScreen(), nullptr);
}

TEST_F(ScreensTest, FadesMoveTheOpacityLinearlyInTime) {
    auto* s = Screen("S");
    // This frame puts S into the manager, which updates the fade.
    Frame();
    s->SetOpacity(0.0f);
    s->ScreenShow();
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (float opacity : expected) {
        // At multiplier 1, a 0.25 s frame adds 0.25.
        Frame(0.25f);
        EXPECT_FLOAT_EQ(s->GetOpacity(), opacity);
    }
    EXPECT_FALSE(s->IsFadingIn()) << "a fade-in ends at 1";

    // The child is attached so that hiding can be seen pausing it.
    auto* child = new RecordingEntity("child", &events);
    child->AttachTo(s);
    s->ScreenHide();
    EXPECT_TRUE(child->IsPaused()) << "hiding stops every child";
    // The fade-out runs at the same rate: half a second leaves 0.5, and the next half second hides
    // and pauses the screen without destroying it.
    Frame(0.5f);
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.5f);
    EXPECT_FALSE(s->IsHidden());
    Frame(0.5f);
    EXPECT_TRUE(s->IsHidden());
    EXPECT_TRUE(s->IsPaused());
    EXPECT_FALSE(s->IsDestroyed());
    Frame(1.0f);
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.0f) << "a paused screen is not updated";

    s->ScreenShow();
    EXPECT_FALSE(child->IsPaused());
    // Showing again unpauses the child. At multiplier 2, a 0.25 s frame adds 0.5, taking opacity
    // from 0 to 0.5.
    s->SetFadeSpeedMultiplier(2.0f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.5f);

    s->SetFadeSpeedMultiplier(0.0f);
    // Ten seconds at multiplier 0 add nothing.
    Frame(10.0f);
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.5f);
    EXPECT_TRUE(s->IsFadingIn()) << "multiplier 0 never ends a fade";

    s->SetOpacity(1.0f);
    s->SetFadeSpeedMultiplier(4.0f);
    s->ScreenDestroy();
    // From 1.0 at multiplier 4, 0.125 s removes 0.5. The next 0.125 s reaches 0 and destroys the
    // screen.
    Frame(0.125f);
    EXPECT_FLOAT_EQ(s->GetOpacity(), 0.5f);
    EXPECT_FALSE(s->IsDestroyed());
    Frame(0.125f);
    EXPECT_TRUE(s->IsDestroyed());
}

TEST_F(ScreensTest, ScreenTimerRunsUnlessPaused) {
    auto* s = Screen("S");
    int fired = 0;
    // This action has a one-second delay.
    s->GetTimer().AddAction(1.0f, false, 0.0f, -1.0f, [&] { ++fired; });
    // This frame puts S into the manager, so the later frames update its timer.
    Frame();
    s->SetTimerPaused(true);
    // Four seconds pass while paused, and none of them count.
    Frame(2.0f);
    Frame(2.0f);
    EXPECT_EQ(fired, 0) << "a paused timer does not count";
    s->SetTimerPaused(false);
    Frame(1.0f);  // counts the delay down; the action runs in the next update
    EXPECT_EQ(fired, 0);
    Frame(1.0f);
    EXPECT_EQ(fired, 1);
}

TEST_F(ScreensTest, ControlsRunTheirActionOnAReleaseOverThem) {
    // calls records the global action and the method action in the order they run.
    Host().DoString("calls = {} function Clicked() table.insert(calls, 'global') end "
                    "handler = {} function handler:Hit(arg) table.insert(calls, 'hit ' .. tostring(arg)) end");
    CGUIControl* button = Control("button", 100, 100);
    button->SetAction("Clicked");
    // This frame puts the button into the manager before any input.
    Frame();
    input.x = input.y = 100;
    input.Press(1);
    Frame();
    EXPECT_TRUE(button->IsMouseOver());
    EXPECT_TRUE(button->IsPressed());
    input.Release(1);
    // A release over the button is the first click, recorded as "global".
    Frame();
    input.Press(1);
    input.Release(1);  // press and release in one frame
    // A press and release in the same frame is still a click, the second "global".
    Frame();
    input.Press(1);
    Frame();
    input.x = 300;  // left before the release
    input.Release(1);
    // The button was pressed, the pointer left, then the key was released: no click, and the press
    // is dropped.
    Frame();
    EXPECT_FALSE(button->IsPressed());

    input.x = 100;
    const luabind::object handler = Global("handler");
    // The action becomes the method Hit on handler, with argument 7, so a click runs
    // handler:Hit(7).
    button->SetAction("Hit", handler, luabind::object(L(), 7));
    button->SetAction("Hit");  // the handler and argument stay
    input.Press(1);
    input.Release(1);
    Frame();
    // A disabled button ignores the click, so exactly three calls are recorded.
    button->SetEnabled(false);
    input.Press(1);
    input.Release(1);
    Frame();
    Host().DoString("result = table.concat(calls, ',')");
    EXPECT_EQ(GlobalText("result"), "global,global,hit 7");
}

TEST_F(ScreensTest, KeyEquivalentsRunTheActionWhereverTheMouseIs) {
    Host().DoString("count = 0 function Key() count = count + 1 end");
    CGUIControl* zero = Control("zero", 0, 0);
    zero->SetAction("Key");
    zero->SetKeyEquivalent(0);
    CGUIControl* keyed = Control("keyed", 500, 500);
    keyed->SetAction("Key");
    keyed->SetKeyEquivalent(13);
    Frame();
    // The pointer is far from both controls, and both keys are pressed in one frame. The count of
    // 1 shows that only one of the two key equivalents ran the action.
    input.x = input.y = 10000;
    input.Press(0);
    input.Press(13);
    Frame();
    EXPECT_EQ(GlobalNumber("count"), 1);
}

TEST_F(ScreensTest, OverlappingControlsCompeteForTheHover) {
    Host().DoString("count = 0 function Low() count = count + 1 end");
    CGUIControl* first = Control("first", 50, 50);
    // first covers 45..55 and second covers 47..57, so (51, 51) is inside both.
    CGUIControl* second = Control("second", 52, 52);
    Frame();
    input.x = input.y = 51;
    Frame();
    EXPECT_FALSE(first->IsMouseOver());
    EXPECT_TRUE(second->IsMouseOver()) << "on a tie the control updated later holds the hover";

    CGUIControl* low = Control("low", 200, 200);
    // Both sit at (200, 200). Layer 2 puts high above low.
    CGUIControl* high = Control("high", 200, 200);
    low->SetAction("Low");
    high->SetLayer(2);
    Frame();
    input.x = input.y = 200;
    // The press lands on high, so low is neither hovered nor pressed.
    input.Press(1);
    Frame();
    EXPECT_FALSE(low->IsMouseOver());
    EXPECT_FALSE(low->IsPressed());
    EXPECT_TRUE(high->IsMouseOver());
    high->Stop();  // paused: it neither updates nor covers
    input.Release(1);
    Frame();
    EXPECT_TRUE(low->IsMouseOver());
    // low took the hover only after the press, so the release is not a click.
    EXPECT_EQ(GlobalNumber("count"), 0) << "it was never pressed";

    // Pressed, then covered while the button is held, uncovered and released over it: the cover
    // dropped the press, so the release is no click.
    high->Go();
    // Hidden, high no longer covers low, so low receives the press.
    high->SetVisible(false);
    input.Press(1);
    Frame();
    EXPECT_TRUE(low->IsPressed());
    high->SetVisible(true);
    Frame();
    EXPECT_FALSE(low->IsPressed());
    high->SetVisible(false);
    Frame();
    input.Release(1);
    Frame();
    EXPECT_EQ(GlobalNumber("count"), 0) << "the release after the cover is no click";
}

TEST_F(ScreensTest, ManyStackedControlsLeaveTheHoverToTheTopmostAlone) {
    // Eight controls share one point. Indices 1 and 3 tie at 7, the greatest depth.
    const float depths[] = {3, 7, 1, 7, 5, 0, 6, 2};
    std::vector<CGUIControl*> stack;
    for (float z : depths) {
        stack.push_back(Control("stacked", 300, 300));
        stack.back()->SetZ(z);
    }
    Frame();
    input.x = input.y = 300;
    // Lists the indices of the controls that report the hover.
    const auto hovered = [&stack] {
        std::vector<int> over;
        for (size_t i = 0; i < stack.size(); ++i)
            if (stack[i]->IsMouseOver()) over.push_back(static_cast<int>(i));
        return over;
    };
    struct Step {
        std::function<void()> change;
        std::vector<int> over;
    };
    const Step steps[] = {
        {[] {}, {3}},                               // a tie on top: the one updated later
        {[&] { stack[3]->SetZ(-1); }, {1}},         // moved below everything
        {[&] { stack[1]->SetXY(0, 0); }, {6}},      // moved away: the next one up
        {[&] { stack[6]->SetLayer(-1); }, {4}},     // a lower layer goes below any depth
        {[&] { stack[0]->SetLayer(1); }, {0}},      // a higher layer above any depth
        {[&] { stack[0]->SetXY(0, 0); }, {4}},      // moved away from the pointer
    };
    // The steps build on each other. After step 2, the depths still under the pointer are 3, -1,
    // 5, 0, 6, 2 at indices 0, 3, 4, 5, 6, 7, so index 6 wins. When index 6 drops a layer, index 4
    // at depth 5 is next.
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        steps[i].change();
        Frame();
        EXPECT_EQ(hovered(), steps[i].over) << "step " << i;
    }
}

TEST_F(ScreensTest, AHoverHookThatTakesOrDeletesControlsShortensTheWalkUnderWay) {
    // A control that records its hover changes and may act on them.
    struct CHooked : CGUIControl {
        // All four controls cover 45..55 around (50, 50), under the pointer.
        CHooked(const std::string& name, Events* events) : events(events) {
            SetName(name);
            SetRect(0, 0, 10, 10);
            SetXY(50, 50);
        }
        void OnMouseOver(bool over) override {
            events->push_back(GetName() + (over ? " over" : " out"));
            // The hook runs only when the control loses the hover.
            if (!over && onOut) onOut();
        }
        Events* events;
        std::function<void()> onOut;
    };
    // In the list in this order; taken and doomed would cover the others if they were compared.
    auto* walker = new CHooked("walker", &events);
    auto* hooked = new CHooked("hooked", &events);
    auto* taken = new CHooked("taken", &events);
    auto* doomed = new CHooked("doomed", &events);  // never handed to the manager: the test owns it
    CEntityManager::Enqueue(walker);
    CEntityManager::Enqueue(hooked);
    CEntityManager::Enqueue(taken);
    // taken and doomed are on layer 2 but stopped, so the first two frames compare only walker and
    // hooked.
    taken->SetLayer(2);
    doomed->SetLayer(2);
    doomed->Stop();
    taken->Stop();
    auto* screen = new CGameScreen("screen");
    input.x = input.y = 50;
    Frame();
    Frame();  // the hooked control, updated after the walker, holds the hover
    // Both now run, and in the next walk they would outrank hooked.
    taken->Go();
    doomed->Go();
    // While hooked is losing the hover, taken is moved onto a screen and doomed is deleted, in the
    // middle of the frame's walk.
    hooked->onOut = [&] {
        screen->RegisterGUIControl(taken);
        delete doomed;
    };
    events.clear();
    Frame();
    // Neither taken nor doomed gets a hover event in this frame.
    EXPECT_EQ(events, (Events{"hooked out", "walker over", "walker out", "hooked over"}));
    // Cleared so that no later update runs the hook again and deletes doomed a second time.
    hooked->onOut = nullptr;
}

TEST_F(ScreensTest, GameScreensOwnTheirControlsOnce) {
    CGUIControl* control = Control("", 0, 0);
    // Two controls share the empty name.
    CGUIControl* other = Control("", 0, 0);  // the same (empty) name
    auto* first = new CGameScreen("first");
    auto* second = new CGameScreen("second");
    Frame();
    const auto& unowned = CGUIControl::GetUnownedControls();
    // Counts how many times a control appears in the list of unowned controls.
    const auto count = [&](CGUIControl* c) { return std::count(unowned.begin(), unowned.end(), c); };

    first->RegisterGUIControl(control);
    first->RegisterGUIControl(control);
    first->RegisterGUIControl(other);
    // Registering control twice keeps both entries, so there are three.
    EXPECT_EQ(first->GetGUIControls().size(), 3u);
    EXPECT_EQ(count(control), 0);
    // Lookup by name returns the first registered control of that name.
    EXPECT_EQ(first->GetGUIControl(""), control);
    // Removes every entry of control, returns it to the unowned list and clears its owner.
    first->UnregisterGUIControl(control);
    EXPECT_EQ(first->GetGUIControls(), (std::vector<CGUIControl*>{other})) << "the other of that name stays";
    EXPECT_EQ(count(control), 1);
    EXPECT_EQ(control->GetOwner(), nullptr);

    // Registering other on second moves it off first.
    second->RegisterGUIControl(other);
    EXPECT_TRUE(first->GetGUIControls().empty()) << "a second screen takes it off the first";
    EXPECT_EQ(other->GetOwner(), second);
    EXPECT_EQ(count(other), 0);

    first->RegisterGUIControl(control);
    control->Destroy();
    second->Destroy();
    // This frame applies both destructions. other goes back to the unowned list, and the destroyed
    // control is gone from it too.
    Frame();
    EXPECT_TRUE(first->GetGUIControls().empty()) << "a dead control leaves its screen";
    EXPECT_EQ(other->GetOwner(), nullptr);
    EXPECT_EQ(count(other), 1) << "the screen's controls track the mouse again";
    EXPECT_EQ(count(control), 0);
}

TEST_F(ScreensTest, GameScreensKeepTheirObjectsByPointer) {
    auto* first = new CGameScreen("first");
    auto* second = new CGameScreen("second");
    // The 90 here is the angle in degrees, as the check below shows.
    CGameObject* rock = first->CreateObject("rock", nullptr, 1, 2, 3, 90, 2, 4);
    // Made directly, not through the screen, and not yet registered anywhere.
    auto* twin = new CGameObject("rock", nullptr, 0, 0, 0, 0, 1, 1);  // the same name
    Frame();
    EXPECT_FLOAT_EQ(rock->GetAngle(), 3.1415927f / 2) << "degrees in, radians kept";
    EXPECT_EQ(rock->GetOwner(), first);
    EXPECT_EQ(rock->GetParent(), first);

    first->RegisterGameObject(twin);
    // Duplicate registration keeps every entry, so there are three.
    first->RegisterGameObject(twin);
    EXPECT_EQ(first->GetGameObjects().size(), 3u);
    EXPECT_EQ(first->GetObject("rock"), rock) << "the first registered of that name";
    // Lookup by name is case-sensitive.
    EXPECT_EQ(first->GetObject("Rock"), nullptr);
    first->UnregisterGameObject(twin);
    EXPECT_EQ(first->GetGameObjects(), (std::vector<CGameObject*>{rock})) << "every entry of it, and only of it";
    EXPECT_EQ(twin->GetOwner(), nullptr);
    // The owner is cleared, but twin stays attached as a child.
    EXPECT_EQ(twin->GetParent(), first) << "unregistering leaves it attached";

    second->RegisterGameObject(rock);
    EXPECT_TRUE(first->GetGameObjects().empty()) << "a second screen takes it off the first";
    EXPECT_EQ(rock->GetOwner(), second);
    EXPECT_EQ(rock->GetParent(), second);

    // first no longer holds rock, so both calls do nothing.
    first->RemoveObject("rock");
    first->DeleteObject("rock");
    EXPECT_EQ(rock->GetOwner(), second) << "a name the screen does not have changes nothing";
    EXPECT_FALSE(rock->IsDestroyed());

    // RemoveObject detaches rock and clears its owner without destroying it. DeleteObject, below,
    // also destroys it.
    second->RemoveObject("rock");
    EXPECT_FALSE(second->HasObject("rock"));
    EXPECT_EQ(rock->GetParent(), nullptr);
    EXPECT_EQ(rock->GetOwner(), nullptr);
    EXPECT_FALSE(rock->IsDestroyed());

    second->RegisterGameObject(rock);
    second->RegisterGameObject(twin);
    second->DeleteObject("rock");
    EXPECT_TRUE(rock->IsDestroyed());
    EXPECT_EQ(rock->GetParent(), nullptr);
    EXPECT_EQ(second->GetObject("rock"), twin) << "deleting one leaves the other of that name";
    EXPECT_EQ(twin->GetOwner(), second);
}

TEST_F(ScreensTest, GameObjectsNeverOutliveTheirPlaceOnAScreen) {
    auto* screen = new CGameScreen("screen");
    // A handle tests false once its object is deleted, as the checks below use.
    CEntityHandle<CGameObject> shot = screen->CreateObject("shot", nullptr, 0, 0, 0, 0, 1, 1);
    CEntityHandle<CGameObject> kept = screen->CreateObject("kept", nullptr, 0, 0, 0, 0, 1, 1);
    Frame();
    shot->Destroy();
    // Destroy removes the object from the screen at once; the deletion waits for the next frame.
    EXPECT_FALSE(screen->HasObject("shot")) << "a destroyed object leaves at once, before its deletion";
    Frame();
    ASSERT_FALSE(shot);
    EXPECT_EQ(screen->GetGameObjects(), (std::vector<CGameObject*>{kept.Get()}));

    // An object the manager deletes without a Destroy (its teardown) leaves the list too.
    CEntityHandle<CGameObject> deleted = screen->CreateObject("deleted", nullptr, 0, 0, 0, 0, 1, 1);
    Frame();
    // Deletion without Destroy; the screen's list still drops the object.
    delete deleted.Get();
    EXPECT_EQ(screen->GetGameObjects(), (std::vector<CGameObject*>{kept.Get()}));

    // A screen that dies first leaves no owner behind in an object that outlives it.
    kept->Detach();
    screen->Destroy();
    Frame();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetOwner(), nullptr);
    kept->Destroy();
    Frame();
    EXPECT_FALSE(kept);
}

TEST_F(ScreensTest, ScriptsManageAGameScreensObjects) {
    CEntityHandle<CGameScreen> screen = new CGameScreen("field");
    // Exposes the screen to Lua as the global "screen".
    luabind::globals(L())["screen"] = screen;
    // The script checks several things. 180 degrees is stored as pi. A destroyed object leaves
    // lookups at once. A second DeleteObject on a name already gone does nothing. The global kept
    // holds twin for after it is deleted.
    Host().DoString(R"(
        local first = screen:CreateObject('rock', nil, 10, 20, 0, 180, 1, 1)
        local twin = screen:CreateObject('rock', nil, 30, 40, 0, 0, 1, 1)
        assert(screen:HasObject('rock') and not screen:HasObject('Rock'))
        assert(screen:GetObject('missing') == nil)
        assert(screen:GetObject('rock'):GetX() == 10 and first:GetParent():GetName() == 'field')
        assert(math.abs(first:GetAngle() - math.pi) < 1e-5)
        first:Destroy()
        assert(screen:GetObject('rock'):GetX() == 30, 'the destroyed one is gone at once')
        screen:UnregisterGameObject(twin)
        assert(not screen:HasObject('rock'))
        screen:RegisterGameObject(twin)
        screen:RemoveObject('rock')
        assert(not screen:HasObject('rock') and twin:GetParent() == nil)
        screen:RegisterGameObject(twin)
        screen:DeleteObject('rock')
        screen:DeleteObject('rock')
        assert(not screen:HasObject('rock'))
        kept = twin
    )");
    EXPECT_TRUE(LogEntries("Error").empty());
    Frame();
    // These frames finish the deletion of twin, which DeleteObject destroyed in the script.
    Frame();
    // Registering a deleted object must raise a Lua error, which pcall catches, and the Error log
    // must still stay empty.
    Host().DoString("ok = not pcall(screen.RegisterGameObject, screen, kept) and not screen:HasObject('rock')");
    EXPECT_TRUE(luabind::object_cast<bool>(Global("ok"))) << "a deleted object cannot come back";
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(ScreensTest, ScriptsDriveScreensThroughTheGameManager) {
    // Creates the game manager, which the script reaches as GM.
    CGameManager::Instance();
    // The script's rectangle, 100 by 50, recentred on (200, 100) spans 150..250 by 75..125, ends
    // included.
    Host().DoString(R"(
        calls = {}
        function ScreenButtonMouseEnter(name) table.insert(calls, 'enter ' .. name) end
        menu = CreateScreen()
        menu:SetName('menu')
        GM:SetCurrentScreen(menu)
        assert(GM:GetCurrentScreen():GetName() == 'menu')
        menu:SetFadeSpeedMultiplier(2)
        assert(menu:GetFadeSpeedMultiplier() == 2)
        local sprite = CreateRenderedEntity()
        menu:AttachElement(sprite)
        assert(sprite:GetParent():GetName() == 'menu')
        -- The control base: the rectangle is recentred on the screen position, bounds inclusive.
        menu:SetRect(0, 0, 100, 50)
        menu:SetXY(200, 100)
        assert(menu:TestPoint(150, 75) and menu:TestPoint(250, 125))
        assert(not menu:TestPoint(250.5, 125) and not menu:TestPoint(149, 100))
        assert(menu:GetTag() == -1 and menu:GetKeyEquivalent() == -1 and menu:IsEnabled())
        menu:SetTag(5)
        menu:SetKeyEquivalent(13)
        menu:SetEnabled(false)
        menu:SetAction('Go', {}, 3)
        assert(menu:GetTag() == 5 and menu:GetKeyEquivalent() == 13 and not menu:IsEnabled())
        menu:ScreenDestroy()
        assert(menu:IsDestroy())
        GM:SetCurrentScreen(nil)
        assert(GM:GetCurrentScreen() == nil)
    )");
    EXPECT_TRUE(LogEntries("Error").empty());
    EXPECT_TRUE(LogEntries("Warning").empty()) << "a script-made entity is attached without a word";
    auto* plain = new CScreenEx("plain");
    // Calls the script's global ScreenButtonMouseEnter with "ok".
    plain->OnButtonMouseEnter("ok");
    Host().DoString("result = table.concat(calls, ',')");
    EXPECT_EQ(GlobalText("result"), "enter ok");
    plain->OnButtonMouseLeave("ok");  // undefined in the scripts: reported, play goes on
    // The frame runs after the undefined call, to show that play continues.
    Frame();
}

}  // namespace
}  // namespace OstrinEngine

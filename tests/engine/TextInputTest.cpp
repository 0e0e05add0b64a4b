// The game on the fake window, its scripts packed by the pack builder: keys typed into a text
// field and clicks on list boxes, as the engine's input brings them; what the controls hold,
// report and draw (glyph quads counted on the fake graphics device).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "app/Engine.h"
#include "core/OST.h"
#include "core/res/CResourceManager.h"
#include "gui/ListboxEntity.h"
#include "gui/ScreenEx.h"
#include "gui/TextField.h"
#include "platform/WindowMessages.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

using namespace platform;

constexpr int kTypedKey = 0xBA;  // one key whose character each case chooses
const char* const kFont = "Data\\\\Fonts\\\\Small.fnt";  // as a Lua string literal

// Runs two hooks in each frame's application update, which comes after the entities' update and
// before drawing; the second gets the frame's time step.
class SteppedApp final : public GameApp {
public:
    explicit SteppedApp(const std::string& saveFolder) { saveFolder_ = saveFolder; }
    bool Update(float dt) override {
        ++frames;
        if (before) before(frames);
        const bool done = GameApp::Update(dt);
        if (after) after(frames, dt);
        return done;
    }
    int frames = 0;
    std::function<void(int)> before;
    std::function<void(int, float)> after;
};

// A screen that writes down what its list boxes tell it.
class RecordingScreen final : public CScreenEx {
public:
    explicit RecordingScreen(std::vector<std::string>* clicks) : CScreenEx("recorder"), clicks_(clicks) {}
    void OnListboxClicked(const std::string& listbox, const std::string& text) override {
        clicks_->push_back(listbox + " " + text);
    }

private:
    std::vector<std::string>* clicks_;
};

class TextInputTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/textinput " +
                                    temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Every printable ASCII character, each a 4 x 4 cell of one white page.
        std::string font =
            "info face=\"Small\" size=8\ncommon lineHeight=8 base=8 scaleW=16 scaleH=16 pages=1\n"
            "page id=0 file=\"Small.png\"\n";
        for (int c = 32; c < 127; ++c)
            font += "char id=" + std::to_string(c) + " x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n";
        testing::WriteFile(temp / "Data/Fonts/Small.fnt", font);
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Fonts/Small.png", 16, 16, 0xFFFFFFFF));
        fakes.window->characters[VK_BACK] = 8;
        fakes.window->characters[VK_ESCAPE] = 27;
    }

    void TearDown() override {
        // The font cache outlives the game: its fonts' pages were textures of this game's device.
        CResourceManager::Instance().Purge();
        GameAppFixture::TearDown();
    }

    static intptr_t At(int x, int y) { return static_cast<intptr_t>(x | (y << 16)); }

    // Steps run every second frame, after its update, so what one step injects has been handled
    // by the next. After the last step the game records "end" and closes.
    void Run(const std::vector<std::function<void()>>& steps) {
        SteppedApp app(temp.Path() + "/");
        ASSERT_TRUE(app.Init()) << Log();
        core = app.GetOST();
        app.before = [&](int n) {
            if (everyFrame) everyFrame();
            if (n % 2) return;
            const size_t step = static_cast<size_t>(n / 2 - 1);
            if (step < steps.size()) {
                steps[step]();
            } else if (step == steps.size()) {
                Lua("Record('end')");
                fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
            }
        };
        if (afterFrame) app.after = afterFrame;
        app.Run();
        core = nullptr;
    }

    void Lua(const std::string& code) { CScriptManager::Instance().DoString(code); }
    template <class T>
    T* Global(const char* name) {
        return luabind::object_cast<T*>(CScriptManager::Instance().GetGlobal(name));
    }
    void Type(int character) {
        fakes.window->characters[kTypedKey] = character;
        fakes.window->Inject(WM_KEYDOWN, kTypedKey);
        fakes.window->Inject(WM_KEYUP, kTypedKey, 0xC0000001);
    }
    void Key(int virtualKey) {
        fakes.window->Inject(WM_KEYDOWN, virtualKey);
        fakes.window->Inject(WM_KEYUP, virtualKey, 0xC0000001);
    }
    // The mouse goes to one place of the window; MousePos says where the engine sees it.
    void MoveMouse() { fakes.window->Inject(WM_MOUSEMOVE, 0, At(200, 150)); }
    void MousePos(float* x, float* y) const { core->Input_GetMousePos(x, y); }
    void Click() {
        fakes.window->Inject(WM_LBUTTONDOWN, 0, At(200, 150));
        fakes.window->Inject(WM_LBUTTONUP, 0, At(200, 150));
    }
    // The quads of a frame drawn now (glyphs: nothing else draws), by their colour.
    std::map<uint32_t, int> QuadsByColour() const {
        fakes.gfx->ForgetCalls();
        CEngine::RenderFunc();
        std::map<uint32_t, int> vertices;
        for (const auto& draw : fakes.gfx->draws)
            for (const auto& vertex : draw.vertices) ++vertices[vertex.color];
        for (auto& [colour, count] : vertices) count /= 4;
        return vertices;
    }
    int Quads() const {
        int total = 0;
        for (const auto& [colour, count] : QuadsByColour()) total += count;
        return total;
    }
    size_t LogCount(const std::string& text) const {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    std::string Events() const { return testing::ReadFile(temp / "events.txt"); }

    OST* core = nullptr;
    std::function<void()> everyFrame;
    std::function<void(int, float)> afterFrame;
};

TEST_F(TextInputTest, TypedCharactersAreTakenByTheirClass) {
    struct Case {
        const char* flags;  // s separators, e European, c Cyrillic
        int byte;
        const char* text;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"s", 'a', "a"},
        {"s", 'Z', "Z"},
        {"", '7', "7"},
        {"s", '-', "-"},
        {"s", ' ', " "},
        {"s", '(', "("},
        {"s", ')', ")"},
        {"s", '[', "["},
        {"s", ']', "]"},
        {"s", '_', "_"},
        {"s", '.', "."},
        {"", '-', ""},
        {"", ' ', ""},
        {"sec", '%', ""},
        {"sec", ',', ""},
        {"sec", '/', ""},
        {"sec", '\t', ""},
        {"s", 0xE4, ""},
        {"e", 0xE4, "\xC3\xA4"},  // ä
        {"e", 0xC5, "\xC3\x85"},  // Å
        {"e", 0xD6, "\xC3\x96"},  // Ö
        {"e", 0xE9, ""},          // é is not among them
        {"c", 0xE4, "\xD0\xB4"},  // д
        {"c", 0xC0, "\xD0\x90"},  // А
        {"c", 0xFF, "\xD1\x8F"},  // я
        {"c", 0xA8, ""},          // Ё is not among them
        {"ec", 0xE4, "\xC3\xA4"},  // the European class is asked first
        {"ec", 0xC1, "\xD0\x91"},  // Б
    };
    std::vector<std::function<void()>> steps = {[&] { Lua(std::string("MakeField('") + kFont + "')"); }};
    for (size_t i = 0; i <= cases.size(); ++i) {
        steps.push_back([&, i] {
            CTextField* field = Global<CTextField>("field");
            ASSERT_NE(field, nullptr);
            if (i > 0) {
                const Case& done = cases[i - 1];
                EXPECT_EQ(field->GetText(), done.text) << "flags '" << done.flags << "', byte " << done.byte;
            }
            if (i == cases.size()) return;
            const std::string flags = cases[i].flags;
            auto flag = [&](char f) { return flags.find(f) == std::string::npos ? "false" : "true"; };
            Lua(std::string("field:SetText('') field:SetAcceptsSeparatorCharacters(") + flag('s') +
                ") field:SetAcceptsEuropeanCharacters(" + flag('e') + ") field:SetAcceptsCyrillicCharacters(" +
                flag('c') + ")");
            Type(cases[i].byte);
        });
    }
    Run(steps);
    EXPECT_EQ(Events(), "end\n") << Log();
}

TEST_F(TextInputTest, BackspaceEnterEscapeAndTheLengthLimit) {
    CTextField* field = nullptr;
    auto expect = [&](const char* text) { EXPECT_EQ(field->GetText(), text); };
    Run({
        [&] {
            Lua(std::string("MakeField('") + kFont + "')");
            MoveMouse();
        },
        [&] {
            field = Global<CTextField>("field");
            ASSERT_NE(field, nullptr);
            Lua("Record('defaults', field:GetAcceptsSeparatorCharacters(), field:GetAcceptsEuropeanCharacters(), "
                "field:GetAcceptsCyrillicCharacters(), field:GetMaxLength(), field:IsEditable())");
            Lua("field:SetMaxLength(3) Record('limit', field:GetMaxLength())");
            Type('a');
        },
        [&] { Type('b'); },
        [&] { Type('c'); },
        [&] {
            expect("abc");
            Type('d');
        },
        [&] {
            expect("abc");
            Key(VK_BACK);
        },
        [&] {
            expect("ab");
            Type('e');
        },
        [&] {
            expect("abe");
            Key(VK_ESCAPE);
        },
        [&] {
            expect("abe");
            Key(VK_RETURN);
        },
        [&] {
            expect("abe");
            // A click on the field runs no action.
            float x = 0, y = 0;
            MousePos(&x, &y);
            field->SetXY(x, y);
            Click();
        },
        [&] {
            EXPECT_TRUE(field->IsMouseOver());
            Lua("field:SetText('')");
            Key(VK_BACK);
        },
        [&] {
            expect("");
            // The limit counts characters, and Backspace takes a whole one.
            Lua("field:SetMaxLength(2) field:SetAcceptsCyrillicCharacters(true)");
            Type(0xE4);
        },
        [&] { Type(0xE4); },
        [&] {
            expect("\xD0\xB4\xD0\xB4");
            Type('x');
        },
        [&] {
            expect("\xD0\xB4\xD0\xB4");
            Key(VK_BACK);
        },
        [&] {
            expect("\xD0\xB4");
            Type('f');
        },
        [&] {
            expect("\xD0\xB4" "f");
            Lua("field:SetEditable(false)");
            Type('g');
        },
        [&] {
            expect("\xD0\xB4" "f");
            EXPECT_FALSE(field->IsCaretVisible());
            Key(VK_RETURN);  // a label takes no Enter either
        },
    });
    EXPECT_EQ(Events(),
              "defaults true false false -1 true\n"
              "limit 3\n"
              "Confirm abe\n"
              "end\n")
        << Log();
}

TEST_F(TextInputTest, KeysPressedWithinOneFrameAreAllTypedInTheirOrder) {
    // A slow frame (a loaded machine, a fast typist) takes several presses at once: none is
    // lost, Backspace and Enter act where they were pressed, and releases and clicks between
    // them type nothing.
    CTextField* field = nullptr;
    Run({
        [&] {
            Lua(std::string("MakeField('") + kFont + "')");
            fakes.window->characters['D'] = 'D';
        },
        [&] {
            field = Global<CTextField>("field");
            ASSERT_NE(field, nullptr);
            for (int key : {int{'D'}, int{'O'}, int{'X'}, VK_BACK, int{'R'}, int{'A'}, VK_RETURN, int{'7'}}) Key(key);
            Click();
        },
        [&] {
            EXPECT_EQ(field->GetText(), "Dora7");
            // The next frame types only its own press.
            Key('S');
        },
        [&] { EXPECT_EQ(field->GetText(), "Dora7s"); },
    });
    EXPECT_EQ(Events(), "Confirm Dora\nend\n") << Log();
}

TEST_F(TextInputTest, TheCaretShowsOnEachChangeAndBlinksWithItsPeriod) {
    // Frames of about 0.1 s; after each one, the caret against the time since the text changed.
    struct Frame {
        float sinceChange;
        bool caret;
    };
    std::vector<Frame> frames;
    CTextField* field = nullptr;
    std::string lastText;
    float sinceChange = 0.0f;
    everyFrame = [&] { fakes.clock->Advance(100); };
    afterFrame = [&](int, float dt) {
        if (!field) return;
        if (field->GetText() != lastText) {
            lastText = field->GetText();
            sinceChange = 0.01f;
        } else {
            sinceChange += dt;
        }
        if (!lastText.empty()) frames.push_back({sinceChange, field->IsCaretVisible()});
    };
    std::vector<std::function<void()>> steps = {
        [&] { Lua(std::string("MakeField('") + kFont + "')"); },
        [&] {
            field = Global<CTextField>("field");
            ASSERT_NE(field, nullptr);
            Type('a');
        },
        [&] {}, [&] {}, [&] {},
        [&] { Type('b'); },  // about 0.8 s after the first: the caret is hidden then
    };
    for (int i = 0; i < 12; ++i) steps.push_back([] {});
    Run(steps);

    ASSERT_GT(frames.size(), 20u);
    int shown = 0, hidden = 0, changes = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        if (frame.sinceChange == 0.01f) {
            ++changes;
            EXPECT_TRUE(frame.caret) << "shown at once after a change, frame " << i;
            if (i > 0) {
                EXPECT_FALSE(frames[i - 1].caret) << "the second character came while the caret was hidden";
            }
            continue;
        }
        const float phase = std::fmod(frame.sinceChange, 1.2f);
        // Away from the edges of the phases, which rounding may cross.
        if (std::fabs(phase - 0.6f) < 0.03f || phase < 0.03f || phase > 1.17f) continue;
        EXPECT_EQ(frame.caret, phase < 0.6f) << "frame " << i << ", " << frame.sinceChange << " s after the change";
        (frame.caret ? shown : hidden)++;
    }
    EXPECT_EQ(changes, 2);
    EXPECT_GT(shown, 4);
    EXPECT_GT(hidden, 4);
    EXPECT_EQ(lastText, "ab");
}

TEST_F(TextInputTest, TextIsDrawnAsItIsWithTheScreenOpacity) {
    Run({
        [&] { Lua(std::string("MakeField('") + kFont + "') field:SetEditable(false) field:SetText('%d%s%n%%')"); },
        [&] {},
        [&] {
            EXPECT_EQ(QuadsByColour(), (std::map<uint32_t, int>{{0xFFFFFFFF, 8}})) << "every character of the text";
            Lua("field:SetOpacity(0.5) field:SetText('%s')");
        },
        [&] { EXPECT_EQ(QuadsByColour(), (std::map<uint32_t, int>{{0x7FFFFFFF, 2}})); },
    });
    EXPECT_EQ(Events(), "end\n") << Log();
}

// The text field draws without clipping to a render box, where a text entity clips to its box.
TEST_F(TextInputTest, TheFieldDrawsOutsideARenderBoxWhereATextIsClipped) {
    // The viewport of the draws of each colour: white the field's, green the text's.
    const auto viewports = [&] {
        fakes.gfx->ForgetCalls();
        CEngine::RenderFunc();
        std::map<uint32_t, std::set<std::tuple<int, int, int, int>>> seen;
        for (const auto& draw : fakes.gfx->draws) {
            const auto& v = draw.state.viewport;
            for (const auto& vertex : draw.vertices) seen[vertex.color].insert({v.x, v.y, v.width, v.height});
        }
        return seen;
    };
    std::set<std::tuple<int, int, int, int>> whole;
    Run({
        [&] {
            Lua(std::string("MakeField('") + kFont + "') field:SetEditable(false) field:SetText('abc') "
                "label = CreateTextEntityWOLocalization('" + kFont + "', 'abc') label:SetXY(300, 300) "
                "label:SetColor('FF00FF00') label:AttachTo(page)");
        },
        [&] {
            whole = viewports()[0xFFFFFFFF];
            ASSERT_EQ(whole, viewports()[0xFF00FF00]) << "without boxes both draw on the whole frame";
            Lua("field:SetRenderBox(0, 0, 4, 4) label:SetRenderBox(0, 0, 4, 4)");
        },
        [&] {
            const auto seen = viewports();
            ASSERT_EQ(seen.count(0xFFFFFFFF), 1u);
            EXPECT_EQ(seen.at(0xFFFFFFFF), whole);
            ASSERT_EQ(seen.count(0xFF00FF00), 1u) << "the text still draws, clipped";
            EXPECT_NE(seen.at(0xFF00FF00), whole);
        },
    });
    EXPECT_EQ(Events(), "end\n") << Log();
}

TEST_F(TextInputTest, AListBoxSelectsTheLineUnderAClickAndTellsItsListener) {
    std::vector<std::string> clicks;
    CListboxEntity* saves = nullptr;
    float mouseX = 0, mouseY = 0;
    // Where a click lands, below the top of the list box, with the list box's scale and items.
    struct Case {
        float below;
        float scale;
        int items;
        const char* selected;  // after the click
    };
    const std::vector<Case> cases = {
        {5, 1, 6, "Ann"},
        {39, 1, 6, "Bob"},
        {41, 1, 6, "Cid"},
        {90, 1, 6, "Eve"},     // a line that is not drawn can still be chosen
        {90, 2, 6, "Cid"},     // lines are scaled, the box is not
        {90, 1, 3, "Ann"},     // below the last item: the selection stays, the listener still hears
        {101.5f, 1, 6, "Dan"}, // below the box: no click at all
    };
    std::vector<std::function<void()>> steps = {
        [&] {
            auto* listener = new RecordingScreen(&clicks);
            CScriptManager::Instance().SetGlobal("listener", CEntityHandle<CScreenEx>(listener));
            Lua("MakeSaves(listener)");
            MoveMouse();
        },
        [&] {
            saves = Global<CListboxEntity>("saves");
            ASSERT_NE(saves, nullptr);
            EXPECT_EQ(saves->GetItemCount(), 6u) << "an empty text adds no item";
            MousePos(&mouseX, &mouseY);
            Lua("saves:SetSelectedPos(2) Record('selected', saves:GetSelectedName())"
                " saves:SetSelectedPos(-1) Record('selected', saves:GetSelectedName())"
                " saves:SetSelectedPos(6) Record('selected', saves:GetSelectedName())"
                " saves:RemoveAllItems() Record('selected', '[' .. saves:GetSelectedName() .. ']')");
        },
    };
    for (size_t i = 0; i <= cases.size(); ++i) {
        steps.push_back([&, i] {
            if (i > 0) {
                const Case& done = cases[i - 1];
                EXPECT_EQ(saves->GetSelectedName(), done.selected) << "a click " << done.below << " below the top";
            }
            if (i == cases.size()) return;
            const Case& next = cases[i];
            const char* names[] = {"Ann", "Bob", "Cid", "Dan", "Eve", "Fay"};
            saves->RemoveAllItems();
            for (int item = 0; item < next.items; ++item) saves->AddItem(names[item], item);
            // A selection the click must change, or keep.
            saves->SetSelectedPos(next.items == 6 ? 3 : 0);
            saves->SetScale(next.scale);
            // The box is 100 high around its position: its top goes `below` above the mouse.
            saves->SetXY(mouseX, mouseY - next.below + 50.0f);
            Click();
        });
    }
    Run(steps);
    EXPECT_EQ(clicks, std::vector<std::string>(cases.size() - 1, "saves 11111")) << "every click in the box, none outside";
    EXPECT_EQ(Events(),
              "line height without a font resource 35\n"
              "selected Cid\n"
              "selected Cid\n"
              "selected Cid\n"
              "selected []\n"
              "end\n")
        << Log();
}

TEST_F(TextInputTest, AListBoxDrawsTheLinesThatFitWithTheSelectedOneWhite) {
    Run({
        [&] { Lua(std::string("MakeSaves(nil, '") + kFont + "') saves:SetXY(300, 300)"); },
        [&] {},
        [&] {
            // Height 100, lines of 20: four lines of three characters, since a fifth would end at the bottom.
            EXPECT_EQ(QuadsByColour(), (std::map<uint32_t, int>{{0xFFFFFFFF, 12}}));
            Lua("saves:SetColor('FF00FF00') saves:SetSelectedPos(1) saves:SetOpacity(0.5)");
        },
        [&] {
            EXPECT_EQ(QuadsByColour(), (std::map<uint32_t, int>{{0x7F00FF00, 9}, {0x7FFFFFFF, 3}}));
            Lua("saves:SetSelectedPos(4)");
        },
        [&] { EXPECT_EQ(QuadsByColour(), (std::map<uint32_t, int>{{0x7F00FF00, 12}})) << "the selected line is not drawn"; },
    });
}

TEST_F(TextInputTest, OfTwoOverlappingListBoxesTheUpperOneTakesTheClick) {
    std::vector<std::string> clicks;
    Run({
        [&] {
            auto* listener = new RecordingScreen(&clicks);
            CScriptManager::Instance().SetGlobal("listener", CEntityHandle<CScreenEx>(listener));
            Lua("MakeSaves(listener) lower = saves MakeSaves(listener) upper = saves upper:SetName('upper')"
                " upper:SetLayer(1)");
            MoveMouse();
        },
        [&] {
            float x = 0, y = 0;
            MousePos(&x, &y);
            Lua("lower:SetXY(" + std::to_string(x) + ", " + std::to_string(y) + ") upper:SetXY(" +
                std::to_string(x) + ", " + std::to_string(y + 30) + ")");
            Click();
        },
        [&] {
            Lua("Record('lower', lower:GetSelectedName(), 'upper', upper:GetSelectedName())");
            Lua("upper:SetLayer(0) upper:SetZ(-1)");
            Click();
        },
        [&] { Lua("Record('lower', lower:GetSelectedName(), 'upper', upper:GetSelectedName())"); },
    });
    EXPECT_EQ(clicks, (std::vector<std::string>{"upper 11111", "saves 11111"}));
    const std::string heights = "line height without a font resource 35\n";
    EXPECT_EQ(Events(), heights + heights + "lower  upper Bob\nlower Cid upper Bob\nend\n") << Log();
}

TEST_F(TextInputTest, AListenerThatIsGoneHearsNothing) {
    std::vector<std::string> clicks;
    RecordingScreen* listener = nullptr;
    Run({
        [&] {
            listener = new RecordingScreen(&clicks);
            CScriptManager::Instance().SetGlobal("listener", CEntityHandle<CScreenEx>(listener));
            Lua("MakeSaves(listener) listener = nil");
            MoveMouse();
        },
        [&] {
            float x = 0, y = 0;
            MousePos(&x, &y);
            Global<CListboxEntity>("saves")->SetXY(x, y);
            listener->Destroy();
        },
        [&] { Click(); },
        [&] { Lua("Record('selected', saves:GetSelectedName())"); },
    });
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(Events(), "line height without a font resource 35\nselected Cid\nend\n") << Log();
}

TEST_F(TextInputTest, AControlWithoutItsFontSaysSoOnceAndDrawsNothing) {
    Run({
        [&] {
            // The field's font is unset, the list box's is its default, "Main": neither exists.
            Lua("MakeField() field:SetText('Anna') MakeSaves(page)");
        },
        [&] {}, [&] {},
        [&] {
            EXPECT_EQ(Quads(), 0);
            Type('x');
        },
        [&] {
            Lua("Record('typed', field:GetText(), saves:GetLineHeight())");
            EXPECT_EQ(Quads(), 0);
        },
        [&] {},
    });
    EXPECT_EQ(LogCount("The text field \"player\" cannot load its font \"\""), 1u) << Log();
    EXPECT_EQ(LogCount("The list box \"saves\" cannot load its font \"Main\""), 1u) << Log();
    EXPECT_EQ(Events(), "line height without a font resource 35\ntyped Annax 20\nend\n") << Log();
}

}  // namespace
}  // namespace OstrinEngine

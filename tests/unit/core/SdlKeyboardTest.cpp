// Keys as SDL delivers them (injected into SDL's own queue on the offscreen driver), through the
// window's translation and the core's window procedure to the input events the game reads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "GlTestFixture.h"

namespace OstrinEngine {
namespace {

using namespace platform;

class SdlKeyboardTest : public testing::GlFixture {
protected:
    void PushKey(Uint32 type, SDL_Keycode keycode, SDL_Scancode scancode, Uint16 mods = KMOD_NONE) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = keycode;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mods;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushText(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // A press that brings its text, then its release.
    void Type(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 mods, const char* text) {
        PushKey(SDL_KEYDOWN, keycode, scancode, mods);
        if (text) PushText(text);
        PushKey(SDL_KEYUP, keycode, scancode, mods);
    }
    // Handles every pending message as the main loop does and answers the key events built.
    std::vector<ostInputEvent> KeyEvents() {
        WindowMessage message;
        while (Window().PeekMessage(message)) Window().DispatchMessage(message);
        std::vector<ostInputEvent> events;
        ostInputEvent event;
        while (core->Input_GetEvent(&event))
            if (event.type == OSTINP_KEYDOWN || event.type == OSTINP_KEYUP) events.push_back(event);
        return events;
    }

    void SetUp() override {
        GlFixture::SetUp();
        KeyEvents();  // whatever the window's creation left
    }
};

TEST_F(SdlKeyboardTest, CharactersFollowTheLayoutInUse) {
    struct Case {
        const char* what;
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        Uint16 mods;
        const char* text;
        int key, character;
    };
    const Case cases[] = {
        // A French layout: the key at the place of A gives Q, and the text "q".
        {"layout letter", SDLK_q, SDL_SCANCODE_A, KMOD_NONE, "q", 'Q', 'q'},
        // A German layout: Shift+7 types a slash, not the US ampersand.
        {"layout shifted digit", SDLK_7, SDL_SCANCODE_7, KMOD_LSHIFT, "/", '7', '/'},
        // An umlaut key has no code of its own: it is named by its place and types its letter.
        {"umlaut", 0xE4, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, "\xC3\xA4", 222, 0xE4},
        {"capital umlaut", 0xE4, SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, "\xC3\x84", 222, 0xC4},
        // A Russian layout: the key at the place of A types ef, byte 0xF4 of code page 1251.
        {"cyrillic", 0x444, SDL_SCANCODE_A, KMOD_NONE, "\xD1\x84", 'A', 0xF4},
        // AltGr+Q on a German layout types the at sign.
        {"altgr", SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@", 'Q', '@'},
        // Without any text from the system, the layout's key code still gives the letter.
        {"no text input", SDLK_z, SDL_SCANCODE_Y, KMOD_NONE, nullptr, 'Z', 'z'},
        {"no text input, shift", SDLK_z, SDL_SCANCODE_Y, KMOD_LSHIFT, nullptr, 'Z', 'Z'},
        {"no text input, caps lock", SDLK_a, SDL_SCANCODE_A, KMOD_CAPS, nullptr, 'A', 'A'},
        // Ctrl+letter gives the control codes 1 to 26, by the layout's letter.
        {"ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 'A', 1},
        {"ctrl+z", SDLK_z, SDL_SCANCODE_Y, KMOD_RCTRL, nullptr, 'Z', 26},
        {"ctrl+shift+c", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT, nullptr, 'C', 3},
        {"ctrl on a cyrillic layout", 0x444, SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 'A', 1},
        {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, VK_RETURN, 13},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, nullptr, VK_BACK, 8},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, nullptr, VK_ESCAPE, 27},
        {"arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, nullptr, VK_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(c.keycode, c.scancode, c.mods, c.text);
        const std::vector<ostInputEvent> events = KeyEvents();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].type, OSTINP_KEYDOWN);
        EXPECT_EQ(events[0].key, c.key);
        EXPECT_EQ(events[0].chr, c.character);
        EXPECT_EQ(events[1].type, OSTINP_KEYUP);
        EXPECT_EQ(events[1].key, c.key);
        EXPECT_EQ(events[1].chr, c.character) << "a release gives its press's character";
    }
}

TEST_F(SdlKeyboardTest, SeveralPressesBeforeAFrameKeepTheirOwnCharacters) {
    // Typed fast: every press is translated before the first is handled.
    Type(SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, "H");
    Type(SDLK_i, SDL_SCANCODE_I, KMOD_NONE, "i");
    PushKey(SDL_KEYDOWN, SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT);
    PushText("!");
    PushKey(SDL_KEYDOWN, SDLK_h, SDL_SCANCODE_H, KMOD_NONE);
    PushText("h");
    std::string typed;
    for (const ostInputEvent& event : KeyEvents())
        if (event.type == OSTINP_KEYDOWN) typed += static_cast<char>(event.chr);
    EXPECT_EQ(typed, "Hi!h");
    EXPECT_EQ(core->Input_GetChar(), 'h') << "the frame's last character";
    EXPECT_EQ(core->Input_GetChars(), (std::vector<int>{'H', 'i', '!', 'h'})) << "and all of them, in order";
}

TEST_F(SdlKeyboardTest, KeysOutsideTheTableStillReachTheGame) {
    struct Case {
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        int key;
    };
    const Case cases[] = {
        {SDLK_F13, SDL_SCANCODE_F13, 124},
        {SDLK_F24, SDL_SCANCODE_F24, 135},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 44},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 175},
        {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 179},
        // Keys of a layout whose characters have no code: named by their place.
        {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
        {0xDF, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
        {0xF6, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Type(c.keycode, c.scancode, KMOD_NONE, nullptr);
        const std::vector<ostInputEvent> events = KeyEvents();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].key, c.key);
        EXPECT_EQ(events[1].key, c.key);
    }
    // A key SDL knows nothing about makes no event.
    Type(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, nullptr);
    EXPECT_TRUE(KeyEvents().empty());
}

}  // namespace
}  // namespace OstrinEngine

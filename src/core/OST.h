#pragma once
// The core: the engine's thin layer over the window, input, drawing, files and timing. The
// application fills its state table before start-up and then runs its main loop.
#include <cstdint>
#include <string>

namespace OstrinEngine {

enum ostBoolState {
    OST_WINDOWED = 1,
    OST_ZBUFFER = 2,
    OST_TEXTUREFILTER = 3,
    OST_USESOUND = 4,
    OST_DONTSUSPEND = 5,
    OST_HIDEMOUSE = 6,
    OST_BOOLSTATE7 = 7,  // accepted and ignored
    OST_WIDESCREEN = 8,
    OST_TEXTURECLAMP = 51,
    OST_ADAPTIVEDELAY = 52,
    OST_STENCIL = 53,
};

enum ostFuncState {
    OST_FRAMEFUNC = 8,
    OST_RENDERFUNC = 9,
    OST_FOCUSLOSTFUNC = 10,
    OST_FOCUSGAINFUNC = 11,
    OST_GFXRESTOREFUNC = 12,
    OST_EXITFUNC = 13,
    OST_MODECHANGEDFUNC = 14,
    OST_MODEQUERYFUNC = 53,
    OST_SESSIONLOCKFUNC = 54,
    OST_SESSIONUNLOCKFUNC = 55,
};

enum ostHwndState {
    OST_HWND = 15,
    OST_HWNDPARENT = 16,
};

enum ostIntState {
    OST_SCREENWIDTH = 17,
    OST_SCREENHEIGHT = 18,
    OST_SCREENBPP = 19,
    OST_SAMPLERATE = 20,
    OST_FXVOLUME = 21,
    OST_MUSVOLUME = 22,
    OST_STREAMVOLUME = 23,
    OST_FPS = 24,
    OST_POWERSTATUS = 25,
    OST_DISPLAYWIDTH = 26,
    OST_DISPLAYHEIGHT = 27,
    OST_WIDEWIDTH = 28,
    OST_WIDEHEIGHT = 29,
    OST_STENCILMODE = 30,
};

enum ostStringState {
    OST_ICON = 26,
    OST_TITLE = 27,
    OST_INIFILE = 28,
    OST_LOGFILE = 29,
};

// Power status values of OST_POWERSTATUS.
constexpr int OSTPWR_AC = -1;
constexpr int OSTPWR_UNSUPPORTED = -2;

using ostCallback = bool (*)();
using ostWindowHandle = void*;

// One queued input event, positions in logical pixels.
struct ostInputEvent {
    int type = 0;  // OSTINP_*
    int key = 0;
    int flags = 0;  // OSTINP_* flag bits
    int chr = 0;
    int wheel = 0;
    float x = 0.0f, y = 0.0f;
};

enum {
    OSTINP_KEYDOWN = 1,
    OSTINP_KEYUP = 2,
    OSTINP_MBUTTONDOWN = 3,
    OSTINP_MBUTTONUP = 4,
    OSTINP_MOUSEMOVE = 5,
    OSTINP_MOUSEWHEEL = 6,
};

enum {
    OSTINP_SHIFT = 1,
    OSTINP_CTRL = 2,
    OSTINP_ALT = 4,
    OSTINP_CAPSLOCK = 8,
    OSTINP_SCROLLLOCK = 16,
    OSTINP_NUMLOCK = 32,
    OSTINP_REPEAT = 64,
};

class OST {
public:
    virtual void Release() = 0;

    virtual bool System_Initiate() = 0;
    virtual void System_Shutdown() = 0;
    virtual bool System_Start() = 0;
    virtual const char* System_GetErrorMessage() = 0;
    // printf-style: for the core's own fixed formats, never for content text.
    virtual void System_Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool System_Launch(const char* target) = 0;
    virtual void System_Snapshot(const char* fileName = nullptr) = 0;
    virtual bool System_IsActive() = 0;
    virtual bool Gfx_CheckDeviceLost() = 0;

    virtual void System_SetStateBool(ostBoolState state, bool value) = 0;
    virtual void System_SetStateFunc(ostFuncState state, ostCallback value) = 0;
    virtual void System_SetStateHwnd(ostHwndState state, ostWindowHandle value) = 0;
    virtual void System_SetStateInt(ostIntState state, int value) = 0;
    virtual void System_SetStateString(ostStringState state, const char* value) = 0;
    virtual void System_SetStateTitle(const std::u16string& title) = 0;  // OST_TITLE in UTF-16
    virtual bool System_GetStateBool(ostBoolState state) = 0;
    virtual ostCallback System_GetStateFunc(ostFuncState state) = 0;
    virtual ostWindowHandle System_GetStateHwnd(ostHwndState state) = 0;
    virtual int System_GetStateInt(ostIntState state) = 0;
    virtual const char* System_GetStateString(ostStringState state) = 0;
    virtual std::u16string System_GetStateTitle() = 0;

    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;

    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual float Timer_GetFPS() = 0;

    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    virtual bool Input_GetEvent(ostInputEvent* event) = 0;

    virtual bool Gfx_BeginScene(uint32_t target = 0) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual void Gfx_Clear(uint32_t color) = 0;

protected:
    virtual ~OST() = default;
};

// The one core object of the process, reference-counted: each call adds a reference.
OST* ostCreate();

}  // namespace OstrinEngine

#pragma once
// The single implementation of the core over the platform layer.
#include <array>
#include <deque>
#include <string>

#include "core/OST.h"
#include "platform/Window.h"

namespace OstrinEngine {

class OST_Impl final : public OST {
public:
    static OST_Impl* Create();  // the ostCreate reference rule

    void Release() override;

    bool System_Initiate() override;
    void System_Shutdown() override;
    bool System_Start() override;
    const char* System_GetErrorMessage() override { return errorText_.c_str(); }
    void System_Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool System_Launch(const char* target) override;
    void System_Snapshot(const char* fileName = nullptr) override;
    bool System_IsActive() override { return active_; }
    bool Gfx_CheckDeviceLost() override;

    void System_SetStateBool(ostBoolState state, bool value) override;
    void System_SetStateFunc(ostFuncState state, ostCallback value) override;
    void System_SetStateHwnd(ostHwndState state, ostWindowHandle value) override;
    void System_SetStateInt(ostIntState state, int value) override;
    void System_SetStateString(ostStringState state, const char* value) override;
    void System_SetStateTitle(const std::u16string& title) override;
    bool System_GetStateBool(ostBoolState state) override;
    ostCallback System_GetStateFunc(ostFuncState state) override;
    ostWindowHandle System_GetStateHwnd(ostHwndState state) override;
    int System_GetStateInt(ostIntState state) override;
    const char* System_GetStateString(ostStringState state) override;
    std::u16string System_GetStateTitle() override { return title_; }

    void Random_Seed(int seed = 0) override;
    int Random_Int(int min, int max) override;
    float Random_Float(float min, float max) override;

    float Timer_GetTime() override { return totalTime_; }
    float Timer_GetDelta() override { return deltaTime_; }
    float Timer_GetFPS() override { return fps_; }

    void Input_GetMousePos(float* x, float* y) override;
    void Input_SetMousePos(float x, float y) override;
    int Input_GetMouseWheel() override { return wheel_; }
    bool Input_IsMouseOver() override { return mouseOver_; }
    bool Input_KeyDown(int key) override;
    bool Input_KeyUp(int key) override;
    bool Input_GetKeyState(int key) override;
    const char* Input_GetKeyName(int key) override;
    int Input_GetKey() override { return lastKey_; }
    int Input_GetChar() override { return lastChar_; }
    bool Input_GetEvent(ostInputEvent* event) override;

    bool Gfx_BeginScene(uint32_t target = 0) override;
    void Gfx_EndScene() override;
    void Gfx_Clear(uint32_t color) override;

    // Beyond the interface.
    void ScreenToGame(float* x, float* y);
    void GameToScreen(float* x, float* y);
    void SetStoredMousePos(float x, float y);

    // The window procedure: every window message of the core's window comes here.
    intptr_t WindowProc(const platform::WindowMessage& message);

    // The fixed step in ms that the frame-rate limit gives (0: none).
    int GetFixedStep() const { return fixedStep_; }
    int GetAdaptiveDelay() const { return adaptiveDelay_; }

private:
    OST_Impl();
    ~OST_Impl() override;

    void PostError(const std::string& text);
    std::string MakePath(const std::string& name) const;
    void CallFocusCallback(bool active);
    void ReadPowerStatus();
    void UpdateAdaptiveDelay(uint32_t frameDuration);
    void MakeWindowPlacements();
    bool InitGraphics();
    void ReleaseGraphics();

    // Input.
    void InitInput();
    void BuildEvent(int key, int type, int scanCode, int flags, int x, int y);
    void UpdateMouseOver();
    void ClearQueue();

    struct Placement {
        platform::Rect rect;
        platform::WindowStyle style = platform::WindowStyle::Windowed;
    };

    platform::IWindow* window_ = nullptr;  // set while the window exists
    bool active_ = false;
    std::string errorText_;
    std::string appFolder_;

    ostCallback frameFunc_ = nullptr, renderFunc_ = nullptr, focusLostFunc_ = nullptr,
                focusGainFunc_ = nullptr, gfxRestoreFunc_ = nullptr, exitFunc_ = nullptr,
                modeChangedFunc_ = nullptr, modeQueryFunc_ = nullptr, sessionLockFunc_ = nullptr,
                sessionUnlockFunc_ = nullptr;
    std::string iconName_;
    std::u16string title_ = u"Ostrin Engine";

    int wideWidth_ = -1, wideHeight_ = -1, displayWidth_ = 800, displayHeight_ = 600;
    int screenWidth_ = 800, screenHeight_ = 600, screenBpp_ = 32, stencilMode_ = -1;
    bool windowed_ = false, widescreen_ = false, zBuffer_ = false, stencilEnabled_ = false,
         textureFilter_ = true;
    std::string iniFile_, logFile_;

    bool useSound_ = true;
    int sampleRate_ = 44100, fxVolume_ = 100, musicVolume_ = 100, streamVolume_ = 100;
    int frameRateLimit_ = 0;
    bool hideMouse_ = true, dontSuspend_ = false;
    ostWindowHandle parentWindow_ = nullptr;
    bool textureClamp_ = false;
    int powerStatus_ = OSTPWR_UNSUPPORTED;

    Placement windowedNormal_, fullNormal_, fullWide_, windowedWide_;
    bool sceneOpen_ = false;

    // Timing.
    float totalTime_ = 0.0f, deltaTime_ = 0.0f;
    int fixedStep_ = 0;
    float fps_ = 0.0f;
    uint32_t frameStart_ = 0, fpsStart_ = 0, elapsed_ = 0;
    int framesSinceFps_ = 0;
    bool adaptiveDelayOn_ = false;
    int adaptiveDelay_ = 0;
    float smoothedFrameTime_ = 0.0f;
    int loopNesting_ = 0;

    bool returnToFullScreen_ = false;
    float modeSwitchDeadline_ = -1.0f;

    // Input.
    int lastKey_ = 0, lastChar_ = 0, wheel_ = 0;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
    bool mouseOver_ = false, captured_ = false;
    std::array<uint8_t, 256> keyState_{};
    std::deque<ostInputEvent> events_;
};

}  // namespace OstrinEngine

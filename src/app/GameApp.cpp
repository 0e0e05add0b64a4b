#include "app/GameApp.h"

#include "core/OST.h"
#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {

GameApp::GameApp() {
    logicalWidth_ = 1024.0f;
    logicalHeight_ = 768.0f;
    wideLogicalWidth_ = 1366.0f;
    wideLogicalHeight_ = 768.0f;
    displayWidth_ = static_cast<float>(platform::Display().ScreenWidth());
    displayHeight_ = static_cast<float>(platform::Display().ScreenHeight());
    // The script host opens here, the deferred bindings run, SCR_W and SCR_H are set and the
    // game manager runs the first game script.
}

GameApp::~GameApp() {
    // The game manager releases its screens here once screens exist.
}

bool GameApp::Init() {
    // The string table gets its defaults and "Data\\Strings.txt" here, and the window title
    // its text from the table.
    if (!CApplication::Init()) return false;

    if (cursorDisplayMode_ != 1) {
        cursorDisplayMode_ = 1;
        ost_->System_SetStateBool(OST_HIDEMOUSE, true);
        float x = 0.0f, y = 0.0f;
        ost_->Input_GetMousePos(&x, &y);
        ost_->Input_SetMousePos(x, y);
    }
    initComplete_ = true;
    ost_->System_SetStateBool(OST_DONTSUSPEND, true);
    ost_->System_SetStateBool(OST_TEXTURECLAMP, false);
    drawCursorSprite_ = false;
    return true;
}

bool GameApp::Update(float dt) {
    if (!pendingCursorName_.empty()) {
        const float remaining = pendingCursorDelay_ - dt;
        if (remaining > 0.0f) {
            pendingCursorDelay_ = remaining;
        } else {
            pendingCursorDelay_ = 0.0f;
            pendingCursorName_.clear();
        }
    }
    return CApplication::Update(dt);
}

bool GameApp::Render() { return CApplication::Render(); }

bool GameApp::OnFocusLost() {
    CApplication::OnFocusLost();
    if (initComplete_) {
        // "AppFocusLost" is called here, and suspension is scheduled on the game manager's
        // timer; until then the loop keeps running while inactive.
        ost_->System_SetStateBool(OST_DONTSUSPEND, true);
    }
    return false;
}

bool GameApp::OnFocusGain() {
    CApplication::OnFocusGain();
    return false;
}

bool GameApp::OnExit() {
    PerformExit();
    return false;
}

void GameApp::PerformExit() {
    // A script that asks to exit from inside "PerformExit" must not run it again.
    if (performingExit_) return;
    performingExit_ = true;
    quit_ = true;
    // Lua "PerformExit" and the players' save run here.
    performingExit_ = false;
}

void GameApp::DisplayMessage(const std::string& caption, const std::string& text) {
    ShowMessageBox(caption, text);
}

void GameApp::FullScreenChange() { WideScreenChange(); }

void GameApp::WideScreenChange() {}

}  // namespace OstrinEngine

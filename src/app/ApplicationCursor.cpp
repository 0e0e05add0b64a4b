// The custom cursors and the cursor display modes of the application.
#include <cmath>

#include "app/Cursor.h"
#include "app/GameApp.h"
#include "core/OST_Impl.h"
#include "core/gfx/Animation.h"
#include "core/res/RAnimation.h"
#include "core/res/ResourceManager.h"
#include "util/Log.h"

namespace OstrinEngine {

using platform::CursorHandle;

namespace {

// The system cursor is the core's own operation beyond its interface.
OST_Impl* Core(OST* ost) { return dynamic_cast<OST_Impl*>(ost); }

CursorHandle SystemCursor(OST* ost) {
    OST_Impl* core = Core(ost);
    return core ? core->GetSystemCursor() : platform::kArrowCursor;
}

void SetSystemCursor(OST* ost, CursorHandle cursor) {
    OST_Impl* core = Core(ost);
    if (core && core->GetSystemCursor() != cursor) core->SetSystemCursor(cursor);
}

void SetHideMouse(OST* ost, bool hide) {
    if (ost->System_GetStateBool(OST_HIDEMOUSE) != hide) ost->System_SetStateBool(OST_HIDEMOUSE, hide);
}

}  // namespace

// The system shows a new cursor shape or visibility at once, so nothing needs the position to be
// set again to make it appear; moving the pointer would pull it into the window from outside.
void CApplication::SetCurrentCursor(const std::shared_ptr<CCursor>& cursor) {
    if (cursor == currentCursor_) return;
    currentCursor_ = cursor;
    const bool own = cursorDisplayMode_ == CURSOR_SYSTEM_CUSTOM && cursor && cursor->cursorHandle != platform::kNoCursor;
    SetSystemCursor(ost_.Get(), own ? cursor->cursorHandle : platform::kArrowCursor);
}

void CApplication::SetCursorMode(int mode) {
    if (mode == cursorDisplayMode_) return;
    cursorDisplayMode_ = mode;
    ApplyCursorMode(mode);
}

void CApplication::ApplyCursorMode(int mode) {
    switch (mode) {
    case CURSOR_NONE:
        SetHideMouse(ost_.Get(), true);
        SetSystemCursor(ost_.Get(), platform::kNoCursor);
        break;
    case CURSOR_CUSTOM: SetHideMouse(ost_.Get(), true); break;
    case CURSOR_SYSTEM:
    case CURSOR_BESIDE_ARROW:
        SetHideMouse(ost_.Get(), false);
        SetSystemCursor(ost_.Get(), platform::kArrowCursor);
        break;
    case CURSOR_SYSTEM_CUSTOM: {
        SetHideMouse(ost_.Get(), false);
        const bool own = currentCursor_ && currentCursor_->cursorHandle != platform::kNoCursor;
        SetSystemCursor(ost_.Get(), own ? currentCursor_->cursorHandle : platform::kArrowCursor);
        break;
    }
    default: break;
    }
}

void CApplication::UpdateCursorOutsideWindow() {
    if (ost_->Input_IsMouseOver()) {
        if (!cursorModeSaved_) return;
        cursorModeSaved_ = false;
        // The arrow shown off the client area must not stay over the game, even when the mode
        // to return to is the one stored now (0, or one a script set meanwhile).
        cursorDisplayMode_ = savedCursorMode_;
        if (savedCursorMode_ >= CURSOR_NONE && savedCursorMode_ <= CURSOR_BESIDE_ARROW) {
            ApplyCursorMode(savedCursorMode_);
        } else {
            SetHideMouse(ost_.Get(), savedHideMouse_);
            SetSystemCursor(ost_.Get(), savedSystemCursor_);
        }
        return;
    }
    if (!cursorModeSaved_) {
        cursorModeSaved_ = true;
        savedCursorMode_ = cursorDisplayMode_;
        savedHideMouse_ = ost_->System_GetStateBool(OST_HIDEMOUSE);
        savedSystemCursor_ = SystemCursor(ost_.Get());
        if (cursorDisplayMode_ != CURSOR_NONE) {
            cursorDisplayMode_ = CURSOR_NONE;
            SetHideMouse(ost_.Get(), true);
            SetSystemCursor(ost_.Get(), platform::kNoCursor);
        }
    }
    // Off the client area (frame, title bar, beyond the window) the arrow shows; the stored mode
    // stays as it is.
    if (cursorDisplayMode_ != CURSOR_SYSTEM) {
        SetHideMouse(ost_.Get(), false);
        SetSystemCursor(ost_.Get(), platform::kArrowCursor);
    }
}

void GameApp::SetCustomCursor(const std::string& name) {
    if (currentCursor_ && currentCursor_->name == name) return;
    std::shared_ptr<CCursor> cursor;
    if (const auto known = cursors_.find(name); known != cursors_.end()) {
        cursor = known->second;
    } else {
        auto* desc = resourceManager_ ? static_cast<RAnimation*>(resourceManager_->FindRes(RES_ANIMATION, name)) : nullptr;
        if (!desc || !desc->Get(resourceManager_.get()) || !desc->Animation()) {
            CLog::Instance().Error("Cursor \"" + name + "\" does not exist!");
            return;
        }
        cursor = std::make_shared<CCursor>();
        cursor->name = name;
        cursor->angle = desc->rotation * 3.1415927f / 180.0f;
        cursor->animation = desc->Animation();
        cursor->animation->Play();
        if (name == "CursorActive") {
            cursor->cursorHandle = platform::kHandCursor;
        } else if (name == "CursorDefault") {
            cursor->besideArrow = false;
        } else if (cursorResourceIds_.count(name)) {
            // The cursor resource is the first frame of the cursor's own picture; without a
            // picture there is no cursor, and the system-drawn mode shows the arrow.
            OST_Impl* core = Core(ost_.Get());
            cursor->cursorHandle =
                core ? core->CreateSystemCursor(cursor->animation->GetTexture(), static_cast<int>(desc->x),
                                                static_cast<int>(desc->y), static_cast<int>(desc->w),
                                                static_cast<int>(desc->h), static_cast<int>(std::lround(desc->hotX)),
                                                static_cast<int>(std::lround(desc->hotY)))
                     : platform::kNoCursor;
        }
        cursors_[name] = cursor;
    }
    SetCurrentCursor(cursor);
}

void GameApp::SetCustomCursor(const std::string& name, float delay) {
    pendingCursorName_ = name;
    pendingCursorDelay_ = delay;
}

}  // namespace OstrinEngine

/*
 * A clickable GUI control drawn from three sprites (up, over, down). Each sprite is copied into a
 * unique_ptr the button owns, either found by name through a process-wide finder or passed in.
 * Render picks the sprite from the press, enabled and hover state and records it as current_,
 * which TestPoint uses when no over sprite is set. A hover change runs the enter or leave script
 * handler, then tells the listener. A release calls Action while the base still counts the button
 * pressed and hovered. Handles on the button guard every step that follows a callback.
 */
#include "gui/ButtonEntity.h"

#include "core/gfx/PixelTest.h"
#include "core/gfx/Sprite.h"
#include "core/gfx/Vector.h"
#include "gui/GUIInput.h"
#include "gui/ScreenListeners.h"
#include "gui/TextEntity.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Shared by every button; while it is null, every lookup by name fails with a warning.
CButtonEntity::SpriteFinder g_spriteFinder = nullptr;

// Replaces the color bits below the alpha when a button is disabled; Render keeps the alpha
// separately.
constexpr uint32_t kDisabledGrey = 0xA5A5A5;

}  // namespace

struct CButtonEntity::Handlers {
    std::string enterName, leaveName;
    luabind::object enterObject, leaveObject;
    std::string enterPosition, leavePosition;  // the script lines that set them
};

void CButtonEntity::SetSpriteFinder(SpriteFinder finder) { g_spriteFinder = finder; }

CButtonEntity::CButtonEntity(const std::string& up, const std::string& over, const std::string& down,
                             const std::string& name, CButtonListener* listener)
    : listener_(listener), handlers_(std::make_unique<Handlers>()) {
    // Init must run before the sprites are set, since SetSprite's warning uses the name Init
    // stores.
    Init(name);
    // An empty name leaves that sprite unset, and Render draws nothing until all three are set.
    if (!up.empty()) SetSpriteUp(up);
    if (!over.empty()) SetSpriteOver(over);
    if (!down.empty()) SetSpriteDown(down);
    CEntityManager::Enqueue(this);
}

CButtonEntity::CButtonEntity(const ostSprite& up, const ostSprite& over, const ostSprite& down,
                             const std::string& name, CButtonListener* listener)
    : listener_(listener), handlers_(std::make_unique<Handlers>()) {
    Init(name);
    SetSpriteUp(up);
    SetSpriteOver(over);
    SetSpriteDown(down);
    CEntityManager::Enqueue(this);
}

void CButtonEntity::Init(const std::string& name) {
    // A screen that listens may die first: the button then reports to nobody.
    if (auto* entity = dynamic_cast<CEntity*>(listener_)) {
        listenerEntity_ = entity;
        listenerIsEntity_ = true;
    }
    SetName(name);
    SetXY(0.0f, 0.0f);
    SetZ(1.0f);
}

CButtonEntity::~CButtonEntity() = default;

CButtonListener* CButtonEntity::Listener() const {
    // For an entity listener, an empty listenerEntity_ yields null instead of the stored pointer;
    // other listeners are returned as given.
    if (listenerIsEntity_ && !listenerEntity_) return nullptr;
    return listener_;
}

void CButtonEntity::SetSprite(std::unique_ptr<ostSprite>& place, const std::string& name) {
    // Reported first, even when the lookup then fails, since the sprite behind the hit area
    // changes or vanishes either way.
    HitAreaChanged();
    const ostSprite* sprite = g_spriteFinder ? g_spriteFinder(name) : nullptr;
    if (!sprite) {
        CLog::Instance().Warning("Button \"" + GetName() + "\": no sprite \"" + name + "\".");
        // current_ is cleared before the old sprite is freed, so it never points at a deleted
        // sprite; Render sets it again on the next frame.
        if (current_ == place.get()) current_ = nullptr;
        place.reset();
        return;
    }
    if (current_ == place.get()) current_ = nullptr;
    // The finder's sprite is copied, so Render's color changes touch only this button's copy.
    place = std::make_unique<ostSprite>(*sprite);
}

void CButtonEntity::SetSpriteUp(const std::string& name) { SetSprite(up_, name); }
void CButtonEntity::SetSpriteOver(const std::string& name) { SetSprite(over_, name); }
void CButtonEntity::SetSpriteDown(const std::string& name) { SetSprite(down_, name); }

void CButtonEntity::SetSpriteUp(const ostSprite& sprite) {
    HitAreaChanged();
    if (current_ == up_.get()) current_ = nullptr;
    up_ = std::make_unique<ostSprite>(sprite);
}

void CButtonEntity::SetSpriteOver(const ostSprite& sprite) {
    HitAreaChanged();
    if (current_ == over_.get()) current_ = nullptr;
    over_ = std::make_unique<ostSprite>(sprite);
}

void CButtonEntity::SetSpriteDown(const ostSprite& sprite) {
    HitAreaChanged();
    if (current_ == down_.get()) current_ = nullptr;
    down_ = std::make_unique<ostSprite>(sprite);
}

void CButtonEntity::SetEventHandlerOnEnter(const std::string& name) {
    handlers_->enterName = name;
    // The script position is kept with the name so that a failing call can report where the
    // handler was set.
    handlers_->enterPosition = CScriptManager::ScriptPosition();
}

void CButtonEntity::SetEventHandlerOnEnter(const std::string& name, const luabind::object& handler) {
    SetEventHandlerOnEnter(name);
    // A held object takes precedence over the name when the handler runs (see RunHandler).
    handlers_->enterObject = CScriptManager::Instance().Anchor(handler);
}

void CButtonEntity::SetEventHandlerOnLeave(const std::string& name) {
    handlers_->leaveName = name;
    handlers_->leavePosition = CScriptManager::ScriptPosition();
}

void CButtonEntity::SetEventHandlerOnLeave(const std::string& name, const luabind::object& handler) {
    SetEventHandlerOnLeave(name);
    handlers_->leaveObject = CScriptManager::Instance().Anchor(handler);
}

CTextEntity* CButtonEntity::GetCaption() {
    // Created on first request: attached to the button, placed at its origin, one step up in Z and
    // registered; caption_ keeps it for later calls.
    if (CTextEntity* caption = caption_.Get()) return caption;
    auto* caption = new CTextEntity("");
    caption->AttachTo(this);
    caption->SetXY(0.0f, 0.0f);
    caption->SetZ(1.0f);
    caption->Register();
    caption_ = caption;
    return caption;
}

void CButtonEntity::SetTitle(const std::string& text) {
    CTextEntity* caption = GetCaption();
    caption->SetText(text);
    caption->UpdateAutoScale();
}

std::string CButtonEntity::GetTitle() const {
    const CTextEntity* caption = caption_.Get();
    // Reading the title never creates a caption; with none, the title is empty.
    return caption ? caption->GetText() : std::string();
}

void CButtonEntity::RunHandler(bool enter) {
    // Copies: the handler may set other handlers on this button.
    const std::string name = enter ? handlers_->enterName : handlers_->leaveName;
    if (name.empty()) return;
    const ScriptCallee callee = ScriptCallee(enter ? "enter handler" : "leave handler", name)
                                    .Of("the button", GetName())
                                    .RegisteredAt(enter ? handlers_->enterPosition : handlers_->leavePosition);
    const luabind::object object = enter ? handlers_->enterObject : handlers_->leaveObject;
    // A held handler object is called with its errors passed on; otherwise the handler is called
    // by name through the script manager.
    if (IsLuaTrue(object))
        CallScriptMethodPassingErrors(callee, object);
    else
        CScriptManager::Instance().CallFunction(callee);
}

void CButtonEntity::TellListenerHover(bool over) {
    CButtonListener* listener = Listener();
    if (!listener) return;
    if (over)
        listener->OnButtonMouseEnter(GetName());
    else
        listener->OnButtonMouseLeave(GetName());
}

void CButtonEntity::OnMouseOver(bool over) {
    // While paused, no handler runs and ownOver_ stays as it was, but an owned button still tells
    // its listener about the change.
    if (IsPaused()) {
        if (GetOwner()) TellListenerHover(over);
        return;
    }
    // Only a real change goes on; repeated calls with the same state do nothing.
    if (over == ownOver_) return;
    // A handle: a handler may destroy the button, and the manager deletes it only later, but a
    // listener may end the screen that holds it.
    const CEntityHandle<CButtonEntity> self(this);
    RunHandler(over);
    if (!self) return;
    TellListenerHover(over);
    if (!self) return;
    // Written only after both callbacks, so nothing is written to a button that died in one of
    // them.
    ownOver_ = over;
    if (CTextEntity* caption = caption_.Get()) caption->OnMouseOver(over);
}

void CButtonEntity::OnPressed(bool pressed) {
    if (IsPaused()) return;
    // Recorded even with no listener; Render draws the down sprite from it.
    ownPressed_ = pressed;
    CButtonListener* listener = Listener();
    if (pressed) {
        if (listener) listener->OnButtonPress(GetName());
        return;
    }
    const CEntityHandle<CButtonEntity> self(this);
    if (listener) listener->OnButtonDepress(GetName());
    if (self && IsPressed() && CGUIControl::IsMouseOver()) Action();
}

void CButtonEntity::Stop() {
    ownPressed_ = false;
    // A hovered button that is running leaves its hover before the base stops, so the leave
    // handler runs.
    if (ownOver_ && !IsPaused()) {
        OnMouseOver(false);
        if (GetOwner()) TellListenerHover(false);
    }
    CGUIControl::Stop();
}

void CButtonEntity::Go() {
    CGUIControl::Go();
    float x = 0.0f, y = 0.0f;
    GetGUIInput().GetMousePos(&x, &y);
    // Re-tests the current mouse position, so a button that starts again under the cursor enters
    // hover at once.
    OnMouseOver(TestPoint(x, y));
}

void CButtonEntity::Update(float dt) {
    // A hidden button with disableIfHidden_ set skips the base update entirely.
    if (disableIfHidden_ && !IsVisible()) return;
    // A cover over a pressed button ends its press in the base, without the action.
    CGUIControl::Update(dt);
}

bool CButtonEntity::PixelTest(const ostSprite& sprite, float x, float y) {
    // The point is moved into the sprite's frame: offset from the screen position, rotated back by
    // the screen angle, then divided by the scale. Example: at scale 2, a point 10 units right of
    // an unrotated button tests sprite pixel 5.
    ostVector point(x - GetScrX(), y - GetScrY());
    point.Rotate(-GetScrAngle());
    const float scaleX = GetScrScaleX(), scaleY = GetScrScaleY();
    // A zero scale would divide by zero, so a button with one is never hit.
    if (scaleX == 0.0f || scaleY == 0.0f) return false;
    const ostSprite* places[] = {up_.get(), over_.get(), down_.get()};
    for (int i = 0; i < 3; ++i)
        if (places[i] == &sprite) return masks_[i].IsOpaque(sprite, point.x / scaleX, point.y / scaleY);
    return IsSpritePixelOpaque(sprite, point.x / scaleX, point.y / scaleY);
}

bool CButtonEntity::TestPoint(float x, float y) {
    if (!IsVisible() || GetOpacity() < 0.001f) return false;
    // The over sprite is tested whenever it is set, whatever is drawn; current_ serves only
    // without it.
    const ostSprite* sprite = over_ ? over_.get() : current_;
    // By default the pixels alone decide; with rectAndTexture_ the base rectangle is tried first
    // and pixels after it; rectOnly_, or having no sprite, leaves the rectangle alone.
    if (sprite && !rectAndTexture_ && !rectOnly_) return PixelTest(*sprite, x, y);
    if (CGUIControl::TestPoint(x, y)) return true;
    if (!sprite || rectOnly_) return false;
    return PixelTest(*sprite, x, y);
}

void CButtonEntity::Render() {
    if (!up_ || !over_ || !down_) return;
    ostSprite* sprite = up_.get();
    float scale = 1.0f;
    // Pressed or disabled shows the down sprite; hover shows the over sprite scaled by
    // mouseOverScale_; otherwise the up sprite.
    if (ownPressed_ || !IsEnabled()) {
        sprite = down_.get();
    } else if (ownOver_) {
        sprite = over_.get();
        scale = mouseOverScale_;
    }
    // A change of drawn sprite moves the hit area, so it is reported before current_ switches.
    if (current_ != sprite) HitAreaChanged();
    current_ = sprite;
    const uint32_t saved = sprite->GetColor(0);
    // The sprite's own alpha is scaled by the screen opacity. Example: a saved alpha of 200 at
    // opacity 0.5 gives 100.
    const auto alpha = static_cast<uint32_t>(GetScrOpacity() * static_cast<float>(saved >> 24));
    sprite->SetColor((alpha << 24) | (IsEnabled() ? 0xFFFFFFu : kDisabledGrey));
    sprite->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX() * scale, GetScrScaleY() * scale);
    // Keeps the stored color as the base for the next frame; without the restore, the alpha would
    // shrink again on every frame.
    sprite->SetColor(saved);
}

}  // namespace OstrinEngine

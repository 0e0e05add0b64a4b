#pragma once
// The sprite button: drawn with its up, over or down sprite, grown by a mouse-over scale while
// hovered and greyed while disabled; it runs script handlers when the mouse enters and leaves,
// reports press, release, enter and leave to its listener (normally its screen) and runs its
// action when released under the mouse. Its hit test follows the opaque pixels of its sprite
// unless told to use the rectangle. A caption is made on demand as a child text entity.
//
// The button keeps hover and press flags of its own beside the control's mouse tracking: its
// hooks set them, its drawing reads them, and scripts may write them directly.
#include <memory>
#include <string>

#include <luabind/object_fwd.hpp>

#include "core/gfx/PixelTest.h"
#include "gui/GUIControl.h"
#include "scene/EntityHandle.h"

namespace OstrinEngine {

class CButtonListener;
class CTextEntity;
class ostSprite;

class CButtonEntity : public CGUIControl {
public:
    // Sprites by resource name (an empty name leaves that place empty). Registers the button
    // with the entity manager, which owns it from then.
    CButtonEntity(const std::string& up, const std::string& over, const std::string& down, const std::string& name,
                  CButtonListener* listener);
    // The button keeps copies of the sprites.
    CButtonEntity(const ostSprite& up, const ostSprite& over, const ostSprite& down, const std::string& name,
                  CButtonListener* listener);
    ~CButtonEntity() override;

    // The resource-script sprite of that name, copied; a name that names no sprite leaves the
    // place empty, with a log line.
    void SetSpriteUp(const std::string& name);
    void SetSpriteOver(const std::string& name);
    void SetSpriteDown(const std::string& name);
    void SetSpriteUp(const ostSprite& sprite);
    void SetSpriteOver(const ostSprite& sprite);
    void SetSpriteDown(const ostSprite& sprite);
    ostSprite* GetSpriteUp() const { return up_.get(); }
    ostSprite* GetSpriteOver() const { return over_.get(); }
    ostSprite* GetSpriteDown() const { return down_.get(); }
    // The sprite of the last drawing, null before it.
    ostSprite* GetCurrentSprite() const { return current_; }

    void SetMouseOverScale(float scale) { mouseOverScale_ = scale; }
    // The button's own flags, written without hooks or handlers.
    void SetPressed(bool pressed) { ownPressed_ = pressed; }
    void SetOver(bool over) { ownOver_ = over; }
    bool IsMouseOver() const { return ownOver_; }
    void UseRectAndTextureTestpoint(bool on) {
        rectAndTexture_ = on;
        HitAreaChanged();
    }
    void UseRectTestpointOnly(bool on) {
        rectOnly_ = on;
        HitAreaChanged();
    }
    void DisableIfHidden(bool on) { disableIfHidden_ = on; }

    // A handler object set before stays when only the name is given.
    void SetEventHandlerOnEnter(const std::string& name);
    void SetEventHandlerOnEnter(const std::string& name, const luabind::object& handler);
    void SetEventHandlerOnLeave(const std::string& name);
    void SetEventHandlerOnLeave(const std::string& name, const luabind::object& handler);

    // Made (registered, attached to the button) on first use.
    CTextEntity* GetCaption();
    void SetTitle(const std::string& text);
    std::string GetTitle() const;

    // The finder of resource-script sprites by name, installed by the application.
    using SpriteFinder = ostSprite* (*)(const std::string& name);
    static void SetSpriteFinder(SpriteFinder finder);

    void Update(float dt) override;
    void Render() override;
    void Stop() override;
    void Go() override;
    void OnLostFocus() override {}
    bool TestPoint(float x, float y) override;
    void OnPressed(bool pressed) override;
    void OnMouseOver(bool over) override;

private:
    struct Handlers;
    void Init(const std::string& name);
    void SetSprite(std::unique_ptr<ostSprite>& place, const std::string& name);
    void RunHandler(bool enter);
    bool PixelTest(const ostSprite& sprite, float x, float y);
    void TellListenerHover(bool over);
    // The listener, or null once an entity listener is gone.
    CButtonListener* Listener() const;

    CButtonListener* listener_ = nullptr;
    CEntityHandle<CEntity> listenerEntity_;  // set when the listener is an entity (a screen)
    bool listenerIsEntity_ = false;
    CEntityHandle<CTextEntity> caption_;
    std::unique_ptr<ostSprite> up_, over_, down_;
    ostSprite* current_ = nullptr;
    // The alpha of the up, over and down sprites, read on their first pixel test.
    CSpriteAlphaMask masks_[3];
    float mouseOverScale_ = 1.0f;
    bool ownOver_ = false;
    bool ownPressed_ = false;
    bool disableIfHidden_ = false;
    bool rectAndTexture_ = false;
    bool rectOnly_ = false;
    std::unique_ptr<Handlers> handlers_;
};

}  // namespace OstrinEngine

#pragma once
// A vertical list of text lines in a cached bitmap font inside a rectangle, with one selected
// line drawn in its own font and an optional selection sprite. Pressing the left button over it
// selects the line under the mouse and tells its listener (as a rule the screen that holds it).
//
// Not a control: list boxes track the mouse against one another only, through one process-wide
// list that holds no ownership. The entity manager owns them like every entity.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/ScreenListeners.h"
#include "scene/Entity.h"

namespace OstrinEngine {

class ostFont;
class ostSprite;

class CListboxEntity : public CEntity {
public:
    // The font resource of the resource scripts that gives a font name its line height; null
    // when there is none. The application installs it.
    using FontResourceFinder = ostFont* (*)(const std::string& name);
    static void SetFontResourceFinder(FontResourceFinder finder);

    // Joins the list of list boxes; the creator hands it to the entity manager. The listener is
    // not owned; a listener that is an entity is not told anything once it is gone.
    CListboxEntity(const std::string& name, CListboxListener* listener);
    // Leaves the list; never throws.
    ~CListboxEntity() override;

    void Update(float dt) override;
    void Render() override;
    void OnPositionChanged() override;

    virtual void OnMouseOver(bool) {}
    virtual void OnRightPressed(bool) {}
    // The font name, the select font name and the line height that the font's resource gives.
    virtual void SetFont(const std::string& name);
    // Inclusive bounds.
    virtual bool TestPoint(float x, float y);
    // A press selects the line under the mouse, when there is one, and tells the listener.
    virtual void OnClick(bool pressed);

    void SetSelectFont(const std::string& name) { selectFontName_ = name; }
    // "0x" and hexadecimal digits, else a decimal number.
    void SetSelectSpriteColor(const std::string& text);
    // Hexadecimal digits.
    void SetColor(const std::string& text);
    void SetLineHeight(float height) { lineHeight_ = height; }
    float GetLineHeight() const { return lineHeight_; }
    void SetTextOffsetY(float offset) { textOffsetY_ = offset; }
    void SetDisplaySelectionUnderText(bool under) { selectionUnderText_ = under; }
    // A copy of the sprite; null removes it.
    void SetSelectSprite(const ostSprite* sprite);
    // Centred on the screen position.
    void SetRectSize(float width, float height);

    // An empty text adds nothing.
    void AddItem(const std::string& text, int number);
    void RemoveAllItems();
    // Ignored outside the items.
    void SetSelectedPos(int index);
    // Empty when nothing is selected.
    std::string GetSelectedName() const;
    size_t GetItemCount() const { return items_.size(); }

    bool IsMouseOver() const { return mouseOver_; }
    bool IsPressed() const { return pressed_; }

private:
    struct Item {
        int number = 0;
        std::string text;
    };

    float LineHeightOf(const std::string& fontName) const;

    float rect_[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x1, y1, x2, y2
    bool mouseOver_ = false;
    bool pressed_ = false;
    bool rightPressed_ = false;
    bool selectionUnderText_ = false;
    float lineHeight_ = 0.0f;
    int selected_ = -1;
    std::string fontName_ = "Main";
    std::string selectFontName_;
    std::vector<Item> items_;
    uint32_t selectionColor_ = 0x64646464;
    CListboxListener* listener_ = nullptr;
    // Set when the listener is an entity: it answers null once that entity is deleted.
    std::optional<CEntityHandle<CEntity>> listenerEntity_;
    std::unique_ptr<ostSprite> selectSprite_;
    uint32_t textColor_ = 0xFFFFFFFF;
    float textOffsetY_ = 0.0f;
    std::optional<std::string> missingFontReported_;
    std::optional<std::string> missingSelectFontReported_;
};

// A new list box owned by the entity manager.
CListboxEntity* CreateListBoxEntity(const std::string& name, CListboxListener* listener);

}  // namespace OstrinEngine

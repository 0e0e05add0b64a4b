#pragma once
// A text label: a UTF-8 text drawn with a cached bitmap font around a point or wrapped into a
// box, in its own colour (another while the mouse is over it), with its own tracking, spacing,
// scale, stroke and clip, optionally shrunk to fit its box. It also cuts long texts into
// box-sized pages for dialogue shown page by page.
//
// Many texts share one font object: the entity writes its settings into the font only while it
// draws or measures, and puts the font's own back afterwards.
//
// Text is always drawn and measured as written (never a format). A font that cannot be had
// leaves the entity without one: it draws nothing and measures 0.
//
// Ownership: the constructor hands the entity to the entity manager as one that is not updated
// yet; Register (run by the Create functions, a button's caption, or a screen's AttachElement)
// makes it a full entity. Either way the manager deletes it, exactly once.
#include <cstdint>
#include <string>
#include <vector>

#include "core/res/CResourceManager.h"
#include "gui/GUIControl.h"

namespace OstrinEngine {

class ostFont;

class CTextEntity : public CGUIControl {
public:
    explicit CTextEntity(const std::string& name);
    ~CTextEntity() override;
    bool IsOwnedByItsScriptWhileLoose() const override { return true; }

    // From the cache, or none (with a log line); the three colours become the font's.
    void SetFont(const std::string& fileName);
    ostFont* GetFont() const { return font_.Get(); }

    void SetText(const std::string& text);
    const std::string& GetText() const { return text_; }
    void SetBorderSize(float width, float height);
    void SetTextAlignment(int flags) { alignment_ = flags; }

    // Hexadecimal digits, no prefix (the last eight give ARGB).
    void SetColor(const std::string& hex);
    void SetHighlightColor(const std::string& hex);
    // "0x" and hexadecimal digits, else decimal.
    void SetInternalColor(const std::string& text);
    uint32_t GetNormalColor() const { return normalColor_; }
    uint32_t GetHighlightColor() const { return highlightColor_; }
    uint32_t GetCurrentColor() const { return currentColor_; }
    uint32_t GetInternalColor() const { return innerColor_; }

    void SetTracking(float tracking);
    // 0 until set.
    float GetTracking() const { return tracking_; }
    void SetSpacing(float spacing);
    // The own spacing when set, else the font's (1 without a font).
    float GetSpacing() const;
    void SetScale(float scale) { scale_ = scale; }
    float GetScale() const { return scale_; }
    void SetFontScaleX(float scaleX) { fontScaleX_ = scaleX; }
    float GetFontScaleX() const { return fontScaleX_; }
    void SetBlendMode(int blend) { blend_ = blend; }
    void SetAutoScale(bool on);
    void EnableStroke(bool on) { stroke_ = on; }
    void SetInternalScaleX(float scale) { innerScaleX_ = scale; }
    void SetInternalScaleY(float scale) { innerScaleY_ = scale; }
    // Clips to (x, y, w, h) relative to the parent's screen position.
    void EnableClipping(float x, float y, float width, float height);

    // Measurements answer 0 without a font.
    float GetHeight() const;
    float GetTextHeight();
    float GetWidth();
    float GetWidth(const std::string& text);
    // The screen scale × the font's scale × the own scale.
    float GetEffectiveScale() const;

    // Shrinks the scale so that the text fits the box, when auto-scale is on.
    void UpdateAutoScale();
    // The text cut at sentence ends into pages of the given size.
    std::vector<std::string> ExplodeText(const std::string& text, float width, float height);

    // Joins the entity manager's updates (a constructed entity is only owned, not updated);
    // false when it had joined already.
    bool Register();
    // A registered entity in the font (its colour becomes the normal colour) with the text.
    static CTextEntity* Create(const std::string& fontFile, const std::string& text);

    void Render() override;
    void OnMouseOver(bool over) override;
    // An empty rectangle (a caption's, as made) holds no point: otherwise the one point it is
    // would take the hover from the button under it.
    bool TestPoint(float x, float y) override;

private:
    class FontSettings;
    // False, with a log line, when the cache has no such font: the entity is left without one.
    bool LoadFont(const std::string& fileName);
    // The font's scale, rotation and tracking as the entity measures its texts.
    void ApplyMeasureSettings(ostFont& font) const;
    float MeasureWidth(const std::string* text);

    CResourceManager::FontHandle font_;
    std::string text_;
    int alignment_ = 2;
    float boxWidth_ = -1.0f, boxHeight_ = -1.0f;
    uint32_t normalColor_ = 0xFFFFFFFF;
    uint32_t highlightColor_ = 0xFFFFFFFF;
    uint32_t currentColor_ = 0xFFFFFFFF;
    float tracking_ = 0.0f;
    float spacing_ = 1.0f;
    bool trackingSet_ = false;
    bool spacingSet_ = false;
    float scale_ = 1.0f;
    float fontScaleX_ = 1.0f;
    int blend_ = 2;
    bool autoScale_ = false;
    bool stroke_ = false;
    float innerScaleX_ = 1.0f, innerScaleY_ = 1.0f;
    uint32_t innerColor_ = 0xFFFFFFFF;
};

// A registered text entity in the font, showing the string-table text of the key. A missing key
// shows the string manager's marker text, with a log line.
CTextEntity* CreateTextEntity(const std::string& fontFile, const std::string& key);
// The same with the text used as it is.
CTextEntity* CreateTextEntityWOLocalization(const std::string& fontFile, const std::string& text);

}  // namespace OstrinEngine

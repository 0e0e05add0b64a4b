#pragma once
// A one-line text in a cached bitmap font, centred in the control's rectangle. An editable field
// takes the characters typed (letters and digits always; separators, Western European and
// Cyrillic letters when their flags allow), Backspace deletes the last character, Enter runs the
// action, and a caret blinks after the text. A click never runs the action.
//
// The text is UTF-8. The core hands typed characters over as bytes of their script's code page
// (1252 for the European letters, 1251 for the Cyrillic ones); the field stores their code
// points, so the text it holds stays valid UTF-8 for the font and for scripts.
#include <optional>
#include <string>

#include "gui/GUIControl.h"

namespace OstrinEngine {

class CTextField : public CGUIControl {
public:
    CTextField() = default;
    ~CTextField() override = default;

    void Update(float dt) override;
    void Render() override;
    void OnPressed(bool) override {}

    void SetText(const std::string& text);
    const std::string& GetText() const { return text_; }
    void SetFontName(const std::string& name);
    bool IsEditable() const { return editable_; }
    void SetEditable(bool editable) { editable_ = editable; }
    // In characters; negative: no limit.
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }
    bool GetAcceptsSeparatorCharacters() const { return acceptsSeparators_; }
    void SetAcceptsSeparatorCharacters(bool accepts) { acceptsSeparators_ = accepts; }
    bool GetAcceptsEuropeanCharacters() const { return acceptsEuropean_; }
    void SetAcceptsEuropeanCharacters(bool accepts) { acceptsEuropean_ = accepts; }
    bool GetAcceptsCyrillicCharacters() const { return acceptsCyrillic_; }
    void SetAcceptsCyrillicCharacters(bool accepts) { acceptsCyrillic_ = accepts; }
    // Replaces the font's tracking while the field draws, from the first call on.
    void SetTracking(float tracking) { tracking_ = tracking; }

    bool IsCaretVisible() const { return caretVisible_; }

    // The code point a typed byte stands for under the field's flags, or 0 when it is refused.
    char32_t AcceptedCharacter(int byte) const;

private:
    void Type(int character);

    bool editable_ = false;
    float caretPeriod_ = 1.2f;
    bool caretVisible_ = false;
    float caretTime_ = 0.0f;
    bool acceptsSeparators_ = true;
    bool acceptsEuropean_ = false;
    bool acceptsCyrillic_ = false;
    std::string text_;
    std::string fontName_;
    int maxLength_ = -1;
    std::optional<float> tracking_;
    // The font name whose absence was logged, so a missing font is reported once, not per frame.
    std::optional<std::string> missingFontReported_;
};

// A new field owned by the entity manager.
CTextField* CreateTextField();

}  // namespace OstrinEngine

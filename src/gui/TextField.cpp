#include "gui/TextField.h"

#include <cmath>
#include <cstring>

#include "core/gfx/Font.h"
#include "core/res/CResourceManager.h"
#include "gui/GUIInput.h"
#include "gui/ControlFont.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// Code page 1252's ä å ö Ä Å Ö, which are also their Latin-1 code points.
constexpr unsigned char kEuropean[] = {0xE4, 0xE5, 0xF6, 0xC4, 0xC5, 0xD6};
constexpr char kSeparators[] = "()-[]_ .";

bool IsLetterOrDigit(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsEuropean(int c) {
    for (unsigned char byte : kEuropean)
        if (c == byte) return true;
    return false;
}

// Code page 1251 puts А..я at 0xC0..0xFF in the order of U+0410..U+044F.
bool IsCyrillic(int c) { return c >= 0xC0 && c <= 0xFF; }

bool IsSeparator(int c) { return c > 0 && c < 0x80 && std::strchr(kSeparators, c) != nullptr; }

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else {
        // Every character the field accepts lies below U+0800.
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

size_t CountCharacters(const std::string& text) {
    size_t count = 0;
    for (char byte : text)
        if (!IsContinuation(byte)) ++count;
    return count;
}

// The last character whole; a text a script set with stray bytes loses one byte at a time.
void EraseLastCharacter(std::string& text) {
    size_t start = text.size() - 1;
    while (start > 0 && IsContinuation(text[start]) && text.size() - start < 4) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    text.erase(length == text.size() - start ? start : text.size() - 1);
}

}  // namespace

CTextField* CreateTextField() {
    auto* field = new CTextField;
    CEntityManager::Enqueue(field);
    return field;
}

void CTextField::SetText(const std::string& text) {
    if (text != text_) text_ = text;
}

void CTextField::SetFontName(const std::string& name) {
    if (name != fontName_) missingFontReported_.reset();
    fontName_ = name;
}

char32_t CTextField::AcceptedCharacter(int c) const {
    if (IsLetterOrDigit(c)) return static_cast<char32_t>(c);
    if (acceptsEuropean_ && IsEuropean(c)) return static_cast<char32_t>(c);
    if (acceptsCyrillic_ && IsCyrillic(c)) return static_cast<char32_t>(0x410 + (c - 0xC0));
    if (acceptsSeparators_ && IsSeparator(c)) return static_cast<char32_t>(c);
    return 0;
}

void CTextField::Type(int c) {
    switch (c) {
        case 0:
        case kEscape:
            return;
        case kBackspace:
            if (!text_.empty()) EraseLastCharacter(text_);
            return;
        case kEnter:
            Action();
            return;
        default:
            break;
    }
    if (maxLength_ >= 0 && CountCharacters(text_) >= static_cast<size_t>(maxLength_)) return;
    if (const char32_t code = AcceptedCharacter(c)) AppendUtf8(text_, code);
}

void CTextField::Update(float dt) {
    CGUIControl::Update(dt);
    if (!editable_) {
        caretVisible_ = false;
        return;
    }
    const std::string before = text_;
    // Every character of the frame: a long frame that took two presses keeps both.
    for (const int c : GetGUIInput().GetChars()) Type(c);
    if (text_ != before)
        caretTime_ = 0.01f;
    else
        caretTime_ += dt;
    const float phase = std::trunc(2.0f * caretTime_ / caretPeriod_);
    caretVisible_ = std::isfinite(phase) && std::fmod(phase, 2.0f) == 0.0f;
}

void CTextField::Render() {
    const CResourceManager::FontHandle handle = CResourceManager::Instance().GetFont(fontName_);
    ostFont* font = handle.Get();
    if (!font) {
        ReportMissingFont("text field", GetName(), fontName_, missingFontReported_);
        return;
    }
    // Unlike the other controls the field draws without clipping to a render box.
    const uint32_t color = font->GetColor();
    const float scale = font->GetScale(), tracking = font->GetTracking();
    font->SetColor(ColorWithOpacity(color, GetScrOpacity()));
    if (tracking_) font->SetTracking(*tracking_);
    font->SetScale(GetScrScale() * scale);

    const float x = GetRectX(), width = GetRectWidth();
    const float y = GetRectY() + GetRectHeight() * 0.5f - font->GetHeight() * font->GetScale() * 0.5f;
    if (editable_) {
        // Measured without the caret, so the text stays put while the caret blinks. The width
        // carries the font's scale, and the screen scale is applied to it once more.
        const float half = std::trunc(0.5f * GetScrScale() * font->GetStringWidthUtf8(text_));
        font->RenderUtf8(x + width * 0.5f - half, y, OSTTEXT_LEFT, caretVisible_ ? text_ + "|" : text_);
    } else {
        font->RenderUtf8(x + width * 0.5f, y, OSTTEXT_CENTER, text_);
    }

    font->SetScale(scale);
    font->SetTracking(tracking);
    font->SetColor(color);
}

}  // namespace OstrinEngine

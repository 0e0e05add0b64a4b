// The font's text arithmetic: conversion, measuring, line breaking, colour tags and placing.
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/gfx/Font.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// The character at i (a surrogate pair is one character) and its length in UTF-16 units.
char32_t CodeAt(const std::u16string& text, size_t i, size_t* length) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
        const char16_t low = text[i + 1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            *length = 2;
            return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
        }
    }
    *length = 1;
    return unit;
}


// Chinese, Japanese and Korean characters, between which a line may break.
bool IsWideScript(char32_t c) {
    static const char32_t ranges[][2] = {
        {0x2E80, 0x2EFE}, {0x2F00, 0x2FDE}, {0x3000, 0x303E}, {0x3040, 0x309F}, {0x30A0, 0x30FF},
        {0x3190, 0x319E}, {0x31C0, 0x31EE}, {0x3400, 0x4DBE}, {0x4E00, 0x9FCE}, {0xAC00, 0xD7AE},
        {0xF900, 0xFAFE}, {0xFF00, 0xFFEE}, {0x20000, 0x2A6DE},
    };
    for (const auto& range : ranges) {
        if (c >= range[0] && c <= range[1]) return true;
    }
    return false;
}

// No break after these.
bool IsOpeningPunctuation(char32_t c) {
    static const char32_t codes[] = {0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                                     0x3014, 0x3016, 0x301A, 0x301D, 0xFF08, 0xFF3B, 0xFF5B};
    return std::find(std::begin(codes), std::end(codes), c) != std::end(codes);
}

// No break before these.
bool IsClosingPunctuation(char32_t c) {
    static const char32_t codes[] = {
        0x2019, 0x201D, 0x2026, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015,
        0x3017, 0x301B, 0x301C, 0x301E, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
        0x3087, 0x308E, 0x309D, 0x309E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5,
        0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF0C, 0xFF0D,
        0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF64, 0xFF65};
    return std::find(std::begin(codes), std::end(codes), c) != std::end(codes);
}

// Where a line may end: after a blank, or between wide-script characters unless punctuation
// forbids it. The flag sits on the last unit of the character it follows.
std::vector<bool> BreakFlags(const std::u16string& text) {
    std::vector<bool> flags(text.size(), false);
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const char32_t c = CodeAt(text, i, &length);
        const size_t next = i + length;
        if (c == u'\n') {
            // Line feeds never carry the flag.
        } else if (IsWideScript(c)) {
            if (!IsOpeningPunctuation(c) && next < text.size()) {
                size_t nextLength = 0;
                if (!IsClosingPunctuation(CodeAt(text, next, &nextLength))) flags[next - 1] = true;
            }
        } else if (c == u' ') {
            flags[next - 1] = true;
        }
        i = next;
    }
    return flags;
}

// The end of the word at pos: after the first unit whose flag is set, or at a line feed or the
// end of the text.
size_t WordEnd(const std::u16string& text, const std::vector<bool>& flags, size_t pos) {
    for (; pos < text.size(); ++pos) {
        if (text[pos] == u'\n') return pos;
        if (flags[pos]) return pos + 1;
    }
    return pos;
}

// Cut at most `limit` bytes of UTF-8, never inside a character.
void CutUtf8(std::string& text, size_t limit) {
    if (text.size() <= limit) return;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

// Cut at most `limit` UTF-16 units, never inside a surrogate pair.
void CutUtf16(std::u16string& text, size_t limit) {
    if (text.size() <= limit) return;
    size_t cut = limit;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    text.resize(cut);
}

}  // namespace

// A "<" opens a tag only when a ">" follows somewhere; otherwise it is an ordinary character.
// The ">" last found stays the answer for every later "<" before it, so a walk forward over a
// text full of "<" searches each part of it once.
class ostFont::CTagFinder {
public:
    explicit CTagFinder(const std::u16string& text) : text_(text) {}

    // The position of the ">" closing the tag that text[i] opens; npos when it opens none.
    size_t End(size_t i) {
        if (text_[i] != u'<') return std::u16string::npos;
        if (!searched_ || i < from_ || (close_ != std::u16string::npos && close_ <= i)) {
            close_ = text_.find(u'>', i + 1);
            from_ = i;
            searched_ = true;
        }
        return close_;
    }

private:
    const std::u16string& text_;
    bool searched_ = false;
    size_t from_ = 0;   // where the last search began
    size_t close_ = 0;  // what it found
};

std::u16string ostFont::ToWide(const std::string& text) {
    auto found = convertedTexts_.find(text);
    if (found != convertedTexts_.end()) return found->second;
    if (convertedTexts_.size() >= kConvertedTextsLimit) convertedTexts_.clear();
    return convertedTexts_.emplace(text, Utf8ToUtf16(text)).first->second;
}

std::string ostFont::FormatText(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    CutUtf8(text, kFormatLimit);
    return text;
}

std::u16string ostFont::FormatBoxText(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::u16string();
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    std::u16string wide = Utf8ToUtf16(text);
    CutUtf16(wide, kFormatLimit);
    return wide;
}

const ostFont::SGlyph* ostFont::GlyphOrQuestionMark(char32_t code) const {
    if (const SGlyph* glyph = GetGlyph(code)) return glyph;
    return GetGlyph(U'?');
}

float ostFont::Advance(const SGlyph& glyph) const {
    return (bitmapMetrics_ ? glyphSpacingX_ + glyph.xAdvance : glyph.width + glyph.pre + glyph.post) + tracking_;
}

float ostFont::LineWidthFrom(const std::u16string& text, size_t start, bool allLines, CTagFinder* tags) const {
    if (allLines) {
        SRunningWidth running;
        AddToWidth(running, text, start);
        return WidthOf(running);
    }
    CTagFinder own(text);
    if (!tags) tags = &own;
    float width = 0.0f;
    for (size_t i = start; i < text.size() && text[i] != u'\n';) {
        const size_t tagEnd = tags->End(i);
        if (tagEnd != std::u16string::npos) {
            i = tagEnd + 1;
            continue;
        }
        size_t length = 0;
        const SGlyph* glyph = GlyphOrQuestionMark(CodeAt(text, i, &length));
        i += length;
        if (glyph) width += Advance(*glyph);
    }
    return std::max(0.0f, width) * scale_ * proportion_;
}

void ostFont::AddToWidth(SRunningWidth& running, const std::u16string& piece, size_t from) const {
    for (size_t i = from; i < piece.size();) {
        const char16_t unit = piece[i];
        if (running.inLineBreak && (unit == u'\n' || unit == u'\r')) {
            ++i;
            continue;
        }
        running.inLineBreak = false;
        if (unit == u'\n') {
            running.widest = std::max(running.widest, running.width);
            running.width = 0.0f;
            running.inLineBreak = true;
            ++i;
            continue;
        }
        if (running.inTag && unit == u'>') {
            // It was a tag after all: nothing from its "<" on counts.
            running.inTag = false;
            running.widest = running.widestAtTag;
            running.width = running.widthAtTag;
            ++i;
            continue;
        }
        if (!running.inTag && unit == u'<') {
            running.inTag = true;
            running.widestAtTag = running.widest;
            running.widthAtTag = running.width;
        }
        size_t length = 0;
        const SGlyph* glyph = GlyphOrQuestionMark(CodeAt(piece, i, &length));
        i += length;
        if (glyph) running.width += Advance(*glyph);
    }
}

float ostFont::WidthOf(const SRunningWidth& running) const {
    return std::max(running.widest, running.width) * scale_ * proportion_;
}

void ostFont::Extend(SLineMeasure& line, const std::u16string& text, size_t from, size_t to) const {
    for (size_t i = from; i < to;) {
        if (line.inTag && text[i] == u'>') {
            // The tag closes: nothing from its "<" on counts.
            line.inTag = false;
            line.pending = 0.0f;
            ++i;
            continue;
        }
        size_t length = 0;
        const char32_t code = CodeAt(text, i, &length);
        i += length;
        const SGlyph* glyph = GlyphOrQuestionMark(code);
        const float advance = glyph ? Advance(*glyph) : 0.0f;
        if (!line.inTag && code == U'<') line.inTag = true;
        (line.inTag ? line.pending : line.settled) += advance;
    }
}

float ostFont::BoxWidth(const SLineMeasure& line) const {
    const float width = (line.settled + line.pending) * scale_ * proportion_;
    return justifyWidth_ > width ? justifyWidth_ : width;
}

float ostFont::StringWidthFrom(const std::u16string& text, size_t start, bool allLines, CTagFinder* tags) {
    const float width = LineWidthFrom(text, start, allLines, tags);
    if (justifyWidth_ > width && (allLines || text.find(u'\n', start) != std::u16string::npos)) return justifyWidth_;
    return width;
}

float ostFont::GetStringWidth(const std::u16string& text, bool allLines) { return StringWidthFrom(text, 0, allLines); }

float ostFont::GetStringWidthUtf8(const std::string& text) { return LineWidthFrom(ToWide(text), 0, true); }

float ostFont::GetLineHeight() const { return (glyphSpacingY_ + height_) * spacing_ * scale_; }

float ostFont::JustifyExtra(const std::u16string& text, size_t lineStart, CTagFinder* tags) const {
    if (justifyWidth_ <= 0.0f) return 0.0f;
    const size_t lineEnd = text.find(u'\n', lineStart);
    if (lineEnd == std::u16string::npos) return 0.0f;  // the last line stays as it is
    const auto spaces = std::count(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                                   text.begin() + static_cast<std::ptrdiff_t>(lineEnd), u' ');
    if (spaces == 0) return 0.0f;
    // Half before and half after every blank.
    return (justifyWidth_ - LineWidthFrom(text, lineStart, false, tags)) / static_cast<float>(spaces) * 0.5f;
}

float ostFont::LineStartX(float x, float width, int align) const {
    float pen = x;
    switch (align & OSTTEXT_HORZMASK) {
        case OSTTEXT_RIGHT: pen = x - width; break;
        case OSTTEXT_CENTER: pen = x - std::trunc(width * 0.5f); break;
        default: break;
    }
    // Right-to-left text starts at the right end of its line.
    if (scaleX_ < 0.0f) pen += width;
    return pen;
}

uint32_t ostFont::ParseColorTags(const std::u16string& text, size_t start, size_t end) const {
    std::string tag;
    for (size_t i = start; i <= end && i < text.size(); ++i) tag += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    unsigned int color = color_;
    if (tag.rfind("<color:", 0) == 0) {
        unsigned int parsed = 0;
        if (std::sscanf(tag.c_str() + 7, "%x", &parsed) == 1) color = parsed;
    } else if (tag == "</color>") {
        color = baseColor_;
    }
    return color;
}

void ostFont::Layout(float x, float y, int align, const std::u16string& text, std::vector<SGlyphPlacement>& out) {
    const float k = scale_ * scaleX_;
    const float direction = scaleX_ < 0.0f ? -1.0f : 1.0f;
    const float lineHeight = GetLineHeight();
    // Each line is measured from its start, never from a copy of the rest of the text.
    CTagFinder walk(text), measure(text), justify(text);
    float pen = LineStartX(x, StringWidthFrom(text, 0, false, &measure), align);
    float extra = JustifyExtra(text, 0, &justify);

    for (size_t i = 0; i < text.size();) {
        if (text[i] == u'\n') {
            ++i;
            pen = LineStartX(x, StringWidthFrom(text, i, false, &measure), align);
            extra = JustifyExtra(text, i, &justify);
            y += lineHeight;
            continue;
        }
        const size_t tagEnd = walk.End(i);
        if (tagEnd != std::u16string::npos) {
            color_ = (baseColor_ & 0xFF000000u) | (ParseColorTags(text, i, tagEnd) & 0x00FFFFFFu);
            i = tagEnd + 1;
            continue;
        }
        size_t length = 0;
        const char32_t code = CodeAt(text, i, &length);
        i += length;
        const SGlyph* glyph = GlyphOrQuestionMark(code);
        if (!glyph) continue;

        const bool stretch = extra > 0.0f && code == U' ';
        if (stretch) pen += extra * direction;
        float advance, drawX, drawY;
        if (bitmapMetrics_) {
            advance = (tracking_ + glyphSpacingX_ + glyph->xAdvance) * k;
            drawX = pen + k * glyph->xOffset;
            drawY = y + glyph->yOffset * scale_;
        } else {
            pen += k * glyph->pre * proportion_;
            advance = (glyph->width + glyph->post + tracking_) * proportion_ * k;
            drawX = pen;
            drawY = y;
        }
        out.push_back({glyph, code, drawX, drawY, rotation_, k * proportion_, scale_, color_, false});
        if (stroke_) {
            out.push_back({glyph, code, drawX + (1.0f - innerScaleX_) * advance * 0.5f,
                           drawY + (1.0f - innerScaleY_) * lineHeight / 3.0f, rotation_,
                           proportion_ * k * innerScaleX_, innerScaleY_ * scale_, innerColor_, true});
        }
        pen += advance;
        if (stretch) pen += extra * direction;
    }
}

std::u16string ostFont::WrapText(float w, const std::u16string& text, int* lines) {
    const std::vector<bool> flags = BreakFlags(text);
    const float limit = w * 0.95f;
    std::u16string out;
    // The line so far is measured as it grows; each word is measured on top of it.
    SLineMeasure line;
    int breaks = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = WordEnd(text, flags, pos);
        out.append(text, pos, end - pos);
        Extend(line, text, pos, end);
        if (end < text.size() && text[end] == u'\n') {
            out += u'\n';
            line = SLineMeasure();
            ++breaks;
            pos = end + 1;
            continue;
        }
        pos = end;
        if (pos >= text.size()) break;
        SLineMeasure probe = line;
        Extend(probe, text, pos, WordEnd(text, flags, pos));
        if (BoxWidth(probe) > limit) {
            out += u'\n';
            line = SLineMeasure();
            ++breaks;
        }
    }
    if (lines) *lines = breaks + 1;
    return out;
}

void ostFont::LayoutBox(float x, float y, float w, float h, int align, const std::u16string& text,
                        std::vector<SGlyphPlacement>& out) {
    int lines = 1;
    const std::u16string wrapped = WrapText(w, text, &lines);
    const float total = GetLineHeight() * static_cast<float>(lines);
    switch (align & OSTTEXT_HORZMASK) {
        case OSTTEXT_RIGHT: x += w; break;
        case OSTTEXT_CENTER: x += w * 0.5f; break;
        default: break;
    }
    switch (align & OSTTEXT_VERTMASK) {
        case OSTTEXT_BOTTOM: y += h - total; break;
        case OSTTEXT_MIDDLE: y += (h - total) * 0.5f; break;
        default: break;
    }
    Layout(x, y, align, wrapped, out);
}

int ostFont::GetLineCount(float w, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = FormatBoxText(format, args);
    va_end(args);
    return GetLineCountWide(w, std::move(text));
}

int ostFont::GetLineCountUtf8(float w, const std::string& text) {
    // The same cut as the formatting entry point, so both count the lines the box draws.
    std::u16string wide = ToWide(text);
    CutUtf16(wide, kFormatLimit);
    return GetLineCountWide(w, std::move(wide));
}

int ostFont::GetLineCountWide(float w, std::u16string text) {
    int count = 0;
    size_t lineStart = 0;
    SLineMeasure line;  // text[lineStart, pos)
    for (size_t pos = 0;;) {
        const size_t wordStart = pos;
        size_t wordEnd = pos;
        while (wordEnd < text.size() && text[wordEnd] != u' ' && text[wordEnd] != u'\n') ++wordEnd;
        SLineMeasure probe = line;
        Extend(probe, text, wordStart, wordEnd);
        if (BoxWidth(probe) > w) {
            if (wordStart > lineStart) {
                // The blank before the word becomes the break.
                text[wordStart - 1] = u'\n';
                lineStart = wordStart;
                ++count;
                probe = SLineMeasure();
                Extend(probe, text, wordStart, wordEnd);
            } else if (wordEnd < text.size() && text[wordEnd] == u' ') {
                // A word wider than the line keeps it; the blank after it becomes the break,
                // counted once as the line feed it now is.
                text[wordEnd] = u'\n';
            }
        }
        line = probe;
        if (wordEnd >= text.size()) break;
        if (text[wordEnd] == u'\n') {
            ++count;
            lineStart = wordEnd + 1;
            line = SLineMeasure();
        } else {
            Extend(line, text, wordEnd, wordEnd + 1);
        }
        pos = wordEnd + 1;
    }
    return count + 1;
}

}  // namespace OstrinEngine

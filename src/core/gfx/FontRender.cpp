// The font's drawing: the placed glyphs drawn with their sprites, and the entry points that
// take plain text, UTF-8 text and the engine's fixed formats.
#include <cstdarg>

#include "core/gfx/Font.h"
#include "util/StringUtils.h"

namespace OstrinEngine {

void ostFont::Draw(const std::vector<SGlyphPlacement>& placements) {
    for (const SGlyphPlacement& placement : placements) {
        // A glyph without a texture (its page is missing) draws nothing rather than a blank quad.
        ostSprite* sprite = placement.glyph && placement.glyph->texture ? placement.glyph->sprite.get() : nullptr;
        if (!sprite) continue;
        sprite->SetColor(placement.color);
        sprite->RenderEx(placement.x, placement.y, placement.rotation, placement.hscale, placement.vscale);
    }
}

void ostFont::Render(float x, float y, int align, const std::u16string& text) {
    placements_.clear();
    Layout(x, y, align, text, placements_);
    Draw(placements_);
}

void ostFont::RenderUtf8(float x, float y, int align, const std::string& text) { Render(x, y, align, ToWide(text)); }

void ostFont::RenderBox(float x, float y, float w, float h, int align, const std::u16string& text) {
    placements_.clear();
    LayoutBox(x, y, w, h, align, text, placements_);
    Draw(placements_);
}

void ostFont::RenderBoxUtf8(float x, float y, float w, float h, int align, const std::string& text) {
    // Cut as the formatting entry point cuts, so both draw the same box of the same text.
    std::u16string wide = ToWide(text);
    if (wide.size() > kFormatLimit) {
        size_t cut = kFormatLimit;
        if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF) --cut;
        wide.resize(cut);
    }
    RenderBox(x, y, w, h, align, wide);
}

void ostFont::printf(float x, float y, int align, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatText(format, args);
    va_end(args);
    // Formatted texts change from call to call: they are not kept in the conversion cache.
    Render(x, y, align, Utf8ToUtf16(text));
}

void ostFont::printfb(float x, float y, float w, float h, int align, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::u16string text = FormatBoxText(format, args);
    va_end(args);
    RenderBox(x, y, w, h, align, text);
}

}  // namespace OstrinEngine

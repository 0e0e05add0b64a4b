#pragma once
// A bitmap font: glyphs cut from one or more page textures, looked up by character code, and
// the text arithmetic that places them (measuring, alignment, justification, line breaking,
// inline colour tags). Text is UTF-16; the UTF-8 entry points convert once per text and font.
//
// Placing and drawing are separate: Layout gives, for every glyph sprite the font draws, its
// position, scales, rotation and colour, in drawing order; Render draws exactly that list with
// the glyphs' sprites.
//
// Content text is never a format: the printf-style entry points are for the engine's own fixed
// formats, and content goes through the plain-text ones (a "%" in a text is a "%"). Text types
// say their encoding: std::u16string is UTF-16, std::string UTF-8 (wchar_t, 32 bits here, is
// not used for text).
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {

namespace fontFiles {
struct SFontDescription;
}

// Horizontal (align & 3) and vertical (align & 0xC, box drawing only) alignment flags.
enum {
    OSTTEXT_LEFT = 0,
    OSTTEXT_RIGHT = 1,
    OSTTEXT_CENTER = 2,
    OSTTEXT_HORZMASK = 3,
    OSTTEXT_TOP = 0,
    OSTTEXT_BOTTOM = 4,
    OSTTEXT_MIDDLE = 8,
    OSTTEXT_VERTMASK = 0xC,
};

class ostFont {
public:
    // One character's picture and metrics.
    struct SGlyph {
        int page = -1;                 // index into the pages
        ostTexture texture = nullptr;  // that page's texture
        float x = 0, y = 0, width = 0, height = 0;  // source rectangle in texels
        float pre = 0, post = 0;                    // space before and after (the core's own form)
        float xOffset = 0, yOffset = 0, xAdvance = 0;  // placement and advance (bitmap-font forms)
        // The picture drawn: cut from the page texture at (x, y, width, height). AddGlyph makes
        // it when the record comes without one.
        std::shared_ptr<ostSprite> sprite;
    };

    // One page: the picture file and, once loaded, its texture.
    struct SPage {
        std::string path;
        ostTexture texture = nullptr;
        bool loaded = false;
    };

    // One glyph sprite as the font draws it: RenderEx(x, y, rotation, hscale, vscale) with the
    // colour on all four vertices. The inner pass of a stroked font follows its glyph.
    struct SGlyphPlacement {
        const SGlyph* glyph = nullptr;
        char32_t code = 0;
        float x = 0, y = 0, rotation = 0, hscale = 1, vscale = 1;
        uint32_t color = 0xFFFFFFFF;
        bool inner = false;
    };

    // Texts longer than this are cut by the formatting entry points.
    static constexpr size_t kFormatLimit = 4095;
    // The UTF-8 conversion cache starts over when it holds this many texts, so texts that
    // change every frame cannot grow it without end.
    static constexpr size_t kConvertedTextsLimit = 4096;

    // Loads the description file: the first three bytes choose the form ("BMF" binary, "<?x"
    // XML, "[OS" the core's own, anything else the bitmap-font text form). A damaged entry is
    // left out with a log line and the rest kept; a missing file, or one that cannot be read on
    // safely, gives a font without glyphs.
    ostFont(const std::string& fileName, bool mipmaps);
    // A font without glyphs, for owners that add them (AddGlyph, SetTexture).
    ostFont();
    virtual ~ostFont();
    ostFont(const ostFont&) = delete;
    ostFont& operator=(const ostFont&) = delete;

    // Drawing one or more lines at (x, y): horizontal alignment (align & 3) per line, colour
    // tags, justification, the stroke pass. The text is drawn as it is.
    virtual void RenderUtf8(float x, float y, int align, const std::string& text);
    virtual void Render(float x, float y, int align, const std::u16string& text);
    // Wrapped into the box (x, y, w, h) and aligned in it horizontally and vertically.
    void RenderBox(float x, float y, float w, float h, int align, const std::u16string& text);
    void RenderBoxUtf8(float x, float y, float w, float h, int align, const std::string& text);
    // The engine's fixed formats only (never content text): formatted, cut at kFormatLimit,
    // then drawn as Render and RenderBox draw. String arguments are UTF-8.
    void printf(float x, float y, int align, const char* format, ...) __attribute__((format(printf, 5, 6)));
    void printfb(float x, float y, float w, float h, int align, const char* format, ...)
        __attribute__((format(printf, 7, 8)));

    // Measuring. Widths include the scale and proportion (not scale X) and the tracking.
    // The first line, or with allLines the widest; a justified text (justify width set, text
    // of several lines) measures the justify width.
    virtual float GetStringWidth(const std::u16string& text, bool allLines = false);
    // The widest line, without the justify rule.
    float GetStringWidthUtf8(const std::string& text);
    float GetLineWidth(const std::u16string& text, bool allLines = false) { return LineWidthFrom(text, 0, allLines); }
    // The widest line of a text that grows at its end, each piece measured once as it is added:
    // WidthOf gives what GetLineWidth(text, true) gives for the whole text so far. A "<" waits for
    // its ">" (a tag, which measures nothing); until one comes it measures as a character.
    struct SRunningWidth {
        float widest = 0.0f, width = 0.0f;  // the lines before the last, and the last so far
        bool inLineBreak = false;           // line feeds and returns after a line feed: one break
        bool inTag = false;                 // after a "<" that no ">" closed yet
        float widestAtTag = 0.0f, widthAtTag = 0.0f;  // as they were before that "<"
    };
    void AddToWidth(SRunningWidth& running, const std::u16string& piece, size_t from = 0) const;
    float WidthOf(const SRunningWidth& running) const;
    // (glyph spacing y + height) × spacing × scale: the distance between lines.
    float GetLineHeight() const;
    // Lines of the text wrapped at blanks to width w (line feeds count too).
    int GetLineCount(float w, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int GetLineCountUtf8(float w, const std::string& text);
    int GetLineCountWide(float w, std::u16string text);

    // Placing. Layout walks the text as drawing does: alignment per line, justification,
    // colour tags, missing glyphs as "?", the inner pass of a stroked font. The tags change the
    // font's current colour, as drawing does.
    void Layout(float x, float y, int align, const std::u16string& text, std::vector<SGlyphPlacement>& out);
    // Wraps the text into lines no wider than 95% of w (a word wider than that keeps a line of
    // its own; Chinese, Japanese and Korean text breaks between characters), then places it in
    // the box by the horizontal and vertical alignment.
    void LayoutBox(float x, float y, float w, float h, int align, const std::u16string& text,
                   std::vector<SGlyphPlacement>& out);
    // The wrapped text of LayoutBox and its line count.
    std::u16string WrapText(float w, const std::u16string& text, int* lines);
    // The colour a tag gives (text[start] is its "<", text[end] its ">"): "<color:RRGGBB>" that
    // colour, "</color>" the base colour, any other tag the current colour.
    uint32_t ParseColorTags(const std::u16string& text, size_t start, size_t end) const;

    // The printf of the engine's fixed formats, cut at kFormatLimit bytes (never inside a
    // character); the box form cuts at kFormatLimit UTF-16 units.
    static std::string FormatText(const char* format, va_list args);
    static std::u16string FormatBoxText(const char* format, va_list args);

    // UTF-8 to UTF-16, remembered per text; bytes that are not UTF-8 become U+FFFD.
    std::u16string ToWide(const std::string& text);

    // Glyphs. Codes up to 0xFFFE are a direct index, others a map. GetGlyph gives no "?"
    // substitute; pointers stay valid until the next AddGlyph.
    const SGlyph* GetGlyph(char32_t code) const;
    void AddGlyph(char32_t code, const SGlyph& glyph);
    size_t GetGlyphCount() const { return glyphs_.size(); }

    // Pages. SetTexture grows the pages and ignores a null texture; GetTexture is null beyond.
    void SetTexture(int page, ostTexture texture);
    ostTexture GetTexture(int page) const;
    bool HasPage(int page) const;
    const std::vector<SPage>& GetPages() const { return pages_; }

    float GetHeight() const { return height_; }
    void SetHeight(float height) { height_ = height; }
    bool HasBitmapMetrics() const { return bitmapMetrics_; }
    void SetBitmapMetrics(bool on) { bitmapMetrics_ = on; }
    float GetGlyphSpacingX() const { return glyphSpacingX_; }
    float GetGlyphSpacingY() const { return glyphSpacingY_; }
    void SetGlyphSpacing(float x, float y) {
        glyphSpacingX_ = x;
        glyphSpacingY_ = y;
    }

    // Colour and base colour (the one "</color>" restores, whose alpha tagged colours keep).
    void SetColor(uint32_t color) { color_ = baseColor_ = color; }
    uint32_t GetColor() const { return color_; }
    uint32_t GetBaseColor() const { return baseColor_; }
    // Depth and blend mode of every glyph sprite.
    void SetZ(float z);
    float GetZ() const { return z_; }
    void SetBlendMode(int blend);
    int GetBlendMode() const { return blend_; }

    // The plain settings that the font's owners write directly.
    float GetScale() const { return scale_; }
    void SetScale(float scale) { scale_ = scale; }
    // A negative scale X draws right to left.
    float GetScaleX() const { return scaleX_; }
    void SetScaleX(float scaleX) { scaleX_ = scaleX; }
    void SetProportion(float proportion) { proportion_ = proportion; }
    float GetRotation() const { return rotation_; }
    void SetRotation(float rotation) { rotation_ = rotation; }
    float GetTracking() const { return tracking_; }
    void SetTracking(float tracking) { tracking_ = tracking; }
    float GetSpacing() const { return spacing_; }
    void SetSpacing(float spacing) { spacing_ = spacing; }
    float GetJustifyWidth() const { return justifyWidth_; }
    void SetJustifyWidth(float width) { justifyWidth_ = width; }
    void SetStroke(bool stroke) { stroke_ = stroke; }
    void SetInnerScale(float x, float y) {
        innerScaleX_ = x;
        innerScaleY_ = y;
    }
    void SetInnerColor(uint32_t color) { innerColor_ = color; }

private:
    // The glyphs of a description, on the textures of its pictures (those loaded while the file
    // was read first, the rest loaded here); a picture that cannot be loaded leaves no glyphs.
    void BuildFromDescription(const fontFiles::SFontDescription& description, std::vector<ostTexture>& pictures,
                              bool mipmaps);
    // Loads one picture of the description into its page and appends its texture.
    bool LoadPicture(const fontFiles::SFontDescription& description, size_t picture, bool mipmaps,
                     std::vector<ostTexture>& pictures);
    // Draws placed glyphs with their sprites.
    void Draw(const std::vector<SGlyphPlacement>& placements);
    // The one place that turns a page's picture file into its texture.
    bool LoadPage(int page, const std::string& path, bool mipmaps);
    void FreePages();
    // Back to a font without pages and glyphs, for a file its loader refused whole.
    void Reject();

    // Finds the ">" closing each tag of one text, for positions that only move forward.
    class CTagFinder;
    // One line's width, grown a piece of the text at a time, as LineWidthFrom would measure the
    // line whole: what follows a "<" stays apart until its ">" comes or the line ends.
    struct SLineMeasure {
        float settled = 0.0f, pending = 0.0f;
        bool inTag = false;
    };

    const SGlyph* GlyphOrQuestionMark(char32_t code) const;
    // The width of a character as lines add it up (before scale and proportion).
    float Advance(const SGlyph& glyph) const;
    // Measuring a walk that moves forward passes its finder, so the text is searched once.
    float LineWidthFrom(const std::u16string& text, size_t start, bool allLines, CTagFinder* tags = nullptr) const;
    float StringWidthFrom(const std::u16string& text, size_t start, bool allLines, CTagFinder* tags = nullptr);
    float JustifyExtra(const std::u16string& text, size_t lineStart, CTagFinder* tags = nullptr) const;
    void Extend(SLineMeasure& line, const std::u16string& text, size_t from, size_t to) const;
    // The width of a measured line as GetStringWidth gives it with all lines.
    float BoxWidth(const SLineMeasure& line) const;
    float LineStartX(float x, float width, int align) const;

    std::string fileName_;
    std::vector<SPage> pages_;
    std::vector<ostTexture> retiredTextures_;  // replaced pages that earlier glyphs still use
    std::vector<SGlyph> glyphs_;
    std::vector<int32_t> directTable_;  // code -> index into glyphs_, -1 none
    std::map<char32_t, int32_t> farMap_;
    float height_ = 0.0f;
    float scale_ = 1.0f;
    float scaleX_ = 1.0f;
    float proportion_ = 1.0f;
    float rotation_ = 0.0f;
    float tracking_ = 0.0f;
    float spacing_ = 1.0f;
    float justifyWidth_ = 0.0f;
    float glyphSpacingX_ = 0.0f, glyphSpacingY_ = 0.0f;
    uint32_t color_ = 0xFFFFFFFF;
    uint32_t baseColor_ = 0xFFFFFFFF;
    float z_ = 0.5f;
    int blend_ = 2;
    bool bitmapMetrics_ = false;
    bool stroke_ = false;
    float innerScaleX_ = 1.0f, innerScaleY_ = 1.0f;
    uint32_t innerColor_ = 0xFFFFFFFF;
    std::unordered_map<std::string, std::u16string> convertedTexts_;
    std::vector<SGlyphPlacement> placements_;  // reused by every draw
    CoreReference core_;                       // the font's own reference, for its pages
};

}  // namespace OstrinEngine

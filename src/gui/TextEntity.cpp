/*
 * Draws and measures a text entity's string with a font shared with other texts. Each drawing or
 * measuring step writes the entity's tracking, spacing, scale, rotation, colour and blend into the
 * font through a FontSettings, whose destructor writes the font's own values back at the end of
 * the scope. UpdateAutoScale lowers the own scale until the text fits the box. ExplodeText feeds
 * sentence pieces into a non-keeping PageLayout to learn when a page overflows, then lays the
 * gathered text out again with a keeping PageLayout to get the page texts. The Create functions
 * build an entity, load its font, set its text and register it.
 */
#include "gui/TextEntity.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/OST.h"
#include "core/gfx/Font.h"
#include "core/res/StringManager.h"
#include "scene/EntityManager.h"
#include "scene/SceneAnimation.h"
#include "util/Log.h"
#include "util/StringUtils.h"
#include "util/TextSplit.h"

namespace OstrinEngine {

// The shared font's settings as they were, put back when the entity is done with it.
class CTextEntity::FontSettings {
public:
    explicit FontSettings(ostFont& font)
        : font_(font),
          scale_(font.GetScale()),
          scaleX_(font.GetScaleX()),
          rotation_(font.GetRotation()),
          tracking_(font.GetTracking()),
          spacing_(font.GetSpacing()),
          justifyWidth_(font.GetJustifyWidth()),
          color_(font.GetColor()),
          blend_(font.GetBlendMode()) {}
    // Colour and blend mode are written back only when they differ from the saved ones; the other
    // settings are always written. Stroke, inner scale and inner colour are not saved, so callers
    // that change them put them back themselves.
    ~FontSettings() {
        font_.SetScale(scale_);
        font_.SetScaleX(scaleX_);
        font_.SetRotation(rotation_);
        font_.SetTracking(tracking_);
        font_.SetSpacing(spacing_);
        font_.SetJustifyWidth(justifyWidth_);
        if (font_.GetColor() != color_) font_.SetColor(color_);
        if (font_.GetBlendMode() != blend_) font_.SetBlendMode(blend_);
    }
    // A copy would write the saved settings back a second time when it is destroyed.
    FontSettings(const FontSettings&) = delete;
    FontSettings& operator=(const FontSettings&) = delete;
    // The font's scale as it was before the entity touched it; UpdateAutoScale reads it after it
    // has set the font's scale to 1.
    float Scale() const { return scale_; }

private:
    ostFont& font_;
    float scale_, scaleX_, rotation_, tracking_, spacing_, justifyWidth_;
    uint32_t color_;
    int blend_;
};

namespace {

// Scales only the alpha byte and clamps it at 0xFF; for example, 0x80FF0000 at opacity 0.5 gives
// alpha 0x40, which yields 0x40FF0000.
uint32_t WithAlpha(uint32_t color, float opacity) {
    const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * opacity);
    return (color & 0x00FFFFFFu) | (std::min<uint32_t>(alpha, 0xFF) << 24);
}

// Joins the parts from index `first` on; for example, {"a","b","c"} with first 1 gives "b c", and
// a `first` at or past the end gives an empty string.
std::string JoinWithSpaces(const std::vector<std::string>& parts, size_t first = 0) {
    std::string joined;
    for (size_t i = first; i < parts.size(); ++i) {
        if (i > first) joined += ' ';
        joined += parts[i];
    }
    return joined;
}

}  // namespace

CTextEntity::CTextEntity(const std::string& name) {
    SetName(name);
    CEntityManager::Adopt(this);
}

CTextEntity::~CTextEntity() = default;

bool CTextEntity::Register() { return CEntityManager::EnqueueAdopted(this); }

bool CTextEntity::LoadFont(const std::string& fileName) {
    font_ = CResourceManager::Instance().GetFont(fileName);
    if (font_.Get()) return true;
    font_.Release();
    CLog::Instance().Warning("Text entity \"" + GetName() + "\": no font \"" + fileName + "\"; the text is not drawn.");
    return false;
}

void CTextEntity::SetFont(const std::string& fileName) {
    // All three colours are reset only when the font loads; a failed load keeps the earlier
    // colours.
    if (LoadFont(fileName)) normalColor_ = highlightColor_ = currentColor_ = font_.Get()->GetColor();
}

void CTextEntity::SetText(const std::string& text) {
    text_ = text;
    // UpdateAutoScale only ever lowers scale_, so a longer text, a bigger box or auto-scale turned
    // off later never grows it back.
    UpdateAutoScale();
}

void CTextEntity::SetBorderSize(float width, float height) {
    boxWidth_ = width;
    boxHeight_ = height;
    UpdateAutoScale();
}

void CTextEntity::SetAutoScale(bool on) {
    autoScale_ = on;
    UpdateAutoScale();
}

// The current colour jumps to the new normal colour even while the mouse is over the entity, until
// the next hover change.
void CTextEntity::SetColor(const std::string& hex) { normalColor_ = currentColor_ = HexStringToInt(hex); }

void CTextEntity::SetHighlightColor(const std::string& hex) { highlightColor_ = HexStringToInt(hex); }

void CTextEntity::SetInternalColor(const std::string& text) { innerColor_ = ParseColorString(text); }

void CTextEntity::SetTracking(float tracking) {
    tracking_ = tracking;
    trackingSet_ = true;
}

void CTextEntity::SetSpacing(float spacing) {
    spacing_ = spacing;
    spacingSet_ = true;
}

float CTextEntity::GetSpacing() const {
    if (spacingSet_) return spacing_;
    const ostFont* font = font_.Get();
    return font ? font->GetSpacing() : 1.0f;
}

// The parent's screen position is read once, here, so the clip box does not follow the parent if
// it moves later.
void CTextEntity::EnableClipping(float x, float y, float width, float height) {
    if (const CEntity* parent = GetParent())
        SetRenderBox(parent->GetScrX() + x, parent->GetScrY() + y, width, height);
    else
        SetRenderBox(x, y, width, height);
}

void CTextEntity::OnMouseOver(bool over) {
    // While paused, hover changes are dropped and the colour stays as it was.
    if (IsPaused()) return;
    currentColor_ = over ? highlightColor_ : normalColor_;
}

bool CTextEntity::TestPoint(float x, float y) {
    if (GetRectWidth() <= 0.0f || GetRectHeight() <= 0.0f) return false;
    return CGUIControl::TestPoint(x, y);
}

float CTextEntity::GetEffectiveScale() const {
    const ostFont* font = font_.Get();
    return GetScrScale() * (font ? font->GetScale() : 1.0f) * scale_;
}

float CTextEntity::GetHeight() const {
    const ostFont* font = font_.Get();
    // Only the screen scale is applied here, neither the font's scale nor the own scale.
    return font ? font->GetLineHeight() * GetScrScale() : 0.0f;
}

float CTextEntity::GetTextHeight() {
    ostFont* font = font_.Get();
    if (!font) return 0.0f;
    const float scale = GetEffectiveScale();
    int lines = 0;
    {
        FontSettings saved(*font);
        font->SetScale(scale);
        if (trackingSet_) font->SetTracking(tracking_);
        // Lines are counted at the effective scale within the box width scaled by the screen X
        // scale.
        lines = font->GetLineCountUtf8(GetScrScaleX() * boxWidth_, text_);
    }
    // The font is restored by now, so the scale is applied by hand; for example, height 20, scale
    // 1.5, spacing 1.2 and 3 lines give 108.
    return font->GetHeight() * scale * GetSpacing() * static_cast<float>(lines);
}

void CTextEntity::ApplyMeasureSettings(ostFont& font) const {
    font.SetScale(GetEffectiveScale());
    font.SetRotation(GetScrAngle());
    if (trackingSet_) font.SetTracking(tracking_);
}

float CTextEntity::MeasureWidth(const std::string* text) {
    ostFont* font = font_.Get();
    if (!font) return 0.0f;
    FontSettings saved(*font);
    ApplyMeasureSettings(*font);
    // With a box set and no text given, the answer is the unscaled box width, whatever the text
    // measures; the font is still restored on return.
    if (!text && boxWidth_ != -1.0f && boxHeight_ != -1.0f) return boxWidth_;
    return font->GetStringWidthUtf8(text ? *text : text_);
}

float CTextEntity::GetWidth() { return MeasureWidth(nullptr); }

// The measure already carries the effective scale, and the screen scale is multiplied in on top of
// it.
float CTextEntity::GetWidth(const std::string& text) { return MeasureWidth(&text) * GetScrScale(); }

void CTextEntity::UpdateAutoScale() {
    ostFont* font = font_.Get();
    // Auto-scale needs a positive box width and a non-negative box height; the unset box (-1, -1)
    // therefore never scales.
    if (!autoScale_ || text_.empty() || !(boxWidth_ > 0.0f) || boxHeight_ < 0.0f || !font) return;
    FontSettings saved(*font);
    const float w = GetScrScaleX() * boxWidth_, h = GetScrScaleY() * boxHeight_;
    if (spacingSet_) font->SetSpacing(spacing_);
    if (trackingSet_) font->SetTracking(tracking_);
    font->SetScale(1.0f);
    float fit = 0.0f;
    // A zero box height fits the text on one line; for example, w 200 and a width of 400 at scale
    // 1 give fit 0.5.
    if (h <= 0.0f) {
        const float width = font->GetStringWidthUtf8(text_);
        if (!(width > 0.0f)) return;
        fit = w / width;
    } else {
        const int lines = font->GetLineCountUtf8(w, text_);
        const float lineHeight = font->GetHeight() * font->GetSpacing();
        if (!(lineHeight > 0.0f)) return;
        // Lines are counted at scale 1, with one line added; for example, h 100, a line height of
        // 20 and 4 lines give sqrt(100 / 100) = 1.
        fit = std::sqrt(h / (lineHeight * static_cast<float>(lines + 1)));
    }
    // The effective scale multiplies the own scale by the screen scale and the font's original
    // scale, so the fit is divided by both to get an own scale.
    const float divisor = GetScrScale() * saved.Scale();
    if (!(divisor > 0.0f)) return;
    scale_ = std::min(scale_, fit / divisor);
}

void CTextEntity::Render() {
    ostFont* font = font_.Get();
    const float opacity = GetScrOpacity();
    // Empty text, no font or a fully transparent entity draws nothing and leaves the font
    // untouched.
    if (text_.empty() || !font || opacity == 0.0f) return;
    {
        FontSettings saved(*font);
        if (trackingSet_) font->SetTracking(tracking_);
        if (spacingSet_) font->SetSpacing(spacing_);
        // Bit 0x80 of the alignment asks for justification to the box width; it is stripped before
        // the flags reach the font.
        if (alignment_ & 0x80) font->SetJustifyWidth(GetScrScaleX() * boxWidth_);
        font->SetColor(WithAlpha(currentColor_, opacity));
        font->SetBlendMode(blend_);
        const float scale = GetEffectiveScale();
        font->SetScale(scale);
        font->SetScaleX(fontScaleX_);
        if (stroke_) {
            font->SetStroke(true);
            font->SetInnerScale(innerScaleX_, innerScaleY_);
            font->SetInnerColor(innerColor_);
        }
        if (BeginRenderBoxClip()) {
            float x = GetScrX(), y = GetScrY();
            const float angle = GetScrAngle();
            OST* core = nullptr;
            if (angle != 0.0f) {
                // Rotation needs the current manager's core; without one the text is drawn
                // unrotated at its screen position.
                if (CEntityManager* manager = CEntityManager::Current()) core = manager->GetCore();
                if (core) {
                    // Moves the origin to the entity's position, rotated by the negated angle, so
                    // that the text is drawn at (0, 0).
                    core->Gfx_SetTransform(0, 0, x, y, -angle, 1, 1);
                    x = y = 0.0f;
                }
            }
            const float lineHeight = font->GetHeight() * scale;
            const int align = alignment_ & ~0x80;
            if (boxWidth_ == -1.0f || boxHeight_ == -1.0f) {
                float lines = 1.0f;
                if ((alignment_ & OSTTEXT_VERTMASK) == OSTTEXT_MIDDLE)
                    lines += static_cast<float>(std::count(text_.begin(), text_.end(), '\n'));
                font->RenderUtf8(x, y - lineHeight * lines * 0.5f, align, text_);
            } else {
                const float w = GetScrScaleX() * boxWidth_, h = GetScrScaleY() * boxHeight_;
                // Centre alignment draws the box centred on the entity's x, and y is raised by
                // half a line and truncated.
                if (alignment_ & OSTTEXT_CENTER) x -= w * 0.5f;
                y = std::trunc(y - lineHeight * 0.5f);
                font->RenderBoxUtf8(x, y, w, h, align, text_);
            }
            if (core) core->Gfx_SetTransform(0, 0, 0, 0, 0, 0, 0);
        }
        EndRenderBoxClip();
        // FontSettings does not restore stroke, so it is turned off here before the font is
        // restored.
        if (stroke_) font->SetStroke(false);
    }
}

namespace {

// What the pages of a text are cut by: the box, the height of a line and the text's measure (the
// font with the entity's measuring settings applied, none without a font, and the screen scale).
struct PageRules {
    const ostFont* font;
    float width, height, lineHeight, screenScale;
};

// A text laid out into pages as it grows at its end: lines are filled word by word while the line
// with the next word measures less than the width (a word that does not fit an empty line takes
// a line of its own), and a page takes lines while those before measure less than the height.
// The words placed stay where they are; only the last one, which the next piece may lengthen,
// waits, with the measure of its line so far, so that each piece added is measured once.
class PageLayout {
public:
    // With `keepText` the pages' texts are kept, for Pages().
    PageLayout(const PageRules& rules, bool keepText) : rules_(rules), keepText_(keepText) { StartLastWord(); }

    // Each blank ends the pending word and places it, while a piece that ends without a blank
    // leaves its last part pending for the next piece to lengthen; for example, "ab c" places "ab"
    // and keeps "c" pending.
    void Append(const std::string& piece) {
        for (size_t start = 0;;) {
            const size_t space = piece.find(' ', start);
            const std::string part = piece.substr(start, space == std::string::npos ? std::string::npos : space - start);
            last_ += part;
            if (rules_.font) rules_.font->AddToWidth(withLast_, Utf8ToUtf16(part));
            if (space == std::string::npos) return;
            // Blanks in a row part no words.
            if (!last_.empty()) PlaceLastWord();
            start = space + 1;
        }
    }

    // Whether the text so far fills no more than one page.
    bool OnePage() const {
        // The line breaks that placing the last word and ending its line would add.
        int breaks = 0;
        if (!lineEmpty_)
            breaks = Fits(withLast_) || last_.empty() ? 1 : 2;
        else if (!last_.empty())
            breaks = 1;
        size_t onPage = linesOnPage_;
        for (int i = 0; i < breaks; ++i) {
            if (PageFull(onPage)) return false;
            ++onPage;
        }
        // Once a page has been broken, the text no longer fits one page, even if the current page
        // has room.
        return !pageBroken_;
    }

    std::vector<std::string> Pages() {
        // Places the pending word and ends the line, then always pushes the current page, so the
        // result holds at least one page, even an empty one.
        if (!last_.empty() || !lineEmpty_) PlaceLastWord();
        if (!lineEmpty_) EndLine();
        pages_.push_back(JoinWithSpaces(pageLines_));
        pageLines_.clear();
        return std::move(pages_);
    }

private:
    float Measure(const ostFont::SRunningWidth& running) const {
        // Without a font every measure is 0, so every word fits and only the line count breaks
        // pages.
        return (rules_.font ? rules_.font->WidthOf(running) : 0.0f) * rules_.screenScale;
    }
    bool Fits(const ostFont::SRunningWidth& running) const { return Measure(running) < rules_.width; }
    ostFont::SRunningWidth MeasureOf(const std::string& text) const {
        ostFont::SRunningWidth running;
        if (rules_.font) rules_.font->AddToWidth(running, Utf8ToUtf16(text));
        return running;
    }
    bool PageFull(size_t linesOnPage) const {
        // A page with no lines is never full. With height 50 and a line height of 20, two lines
        // (40) leave room, so a third line joins, and the page is full at 60.
        return linesOnPage > 0 && static_cast<float>(linesOnPage) * rules_.lineHeight >= rules_.height;
    }

    // The next word is measured on the line and a blank.
    void StartLastWord() {
        last_.clear();
        withLast_ = line_;
        if (rules_.font) rules_.font->AddToWidth(withLast_, u" ");
    }

    void PlaceLastWord() {
        if (Fits(withLast_)) {
            JoinLine();
        } else {
            if (!lineEmpty_) EndLine();
            // Alone on a line, measured with the blank before it as any word is.
            if (Fits(MeasureOf(" " + last_))) {
                JoinLine();
            } else if (!last_.empty()) {
                JoinLine();
                EndLine();
            }
        }
        StartLastWord();
    }

    void JoinLine() {
        if (lineEmpty_) {
            // The first word of a line is measured without its leading blank, and the line stays
            // empty if the word is empty.
            line_ = MeasureOf(last_);
            if (keepText_) lineText_ = last_;
            lineEmpty_ = last_.empty();
            return;
        }
        line_ = withLast_;
        if (keepText_) {
            lineText_ += ' ';
            lineText_ += last_;
        }
    }

    void EndLine() {
        // A full page is closed before the line is counted, so the ending line opens the next
        // page.
        if (PageFull(linesOnPage_)) {
            pageBroken_ = true;
            if (keepText_) pages_.push_back(JoinWithSpaces(pageLines_));
            pageLines_.clear();
            linesOnPage_ = 0;
        }
        ++linesOnPage_;
        if (keepText_) pageLines_.push_back(std::move(lineText_));
        lineText_.clear();
        line_ = ostFont::SRunningWidth();
        lineEmpty_ = true;
    }

    PageRules rules_;
    bool keepText_;
    bool pageBroken_ = false;
    size_t linesOnPage_ = 0;
    // The line so far, its measure, and the last word with the measure of the line, a blank and it.
    bool lineEmpty_ = true;
    std::string lineText_;
    ostFont::SRunningWidth line_;
    std::string last_;
    ostFont::SRunningWidth withLast_;
    std::vector<std::string> pageLines_, pages_;
};

}  // namespace

std::vector<std::string> CTextEntity::ExplodeText(const std::string& text, float width, float height) {
    const std::vector<std::string> pieces = SplitKeepingSeparators({".", "!", "?", "..."}, text);
    ostFont* font = font_.Get();
    const float lineHeight =
        font ? GetScrScale() * font->GetScale() * font->GetHeight() * font->GetSpacing() * scale_ : 0.0f;
    const PageRules rules{font, width, height, lineHeight, GetScrScale()};
    // Measured as GetWidth measures, for the whole call.
    std::optional<FontSettings> saved;
    if (font) {
        saved.emplace(*font);
        ApplyMeasureSettings(*font);
    }
    const auto layOut = [&rules](const std::string& part) {
        PageLayout layout(rules, true);
        layout.Append(part);
        return layout.Pages();
    };

    std::vector<std::string> result;
    // A carried-on rest can need several pages itself: it is emitted page by page.
    const auto emitPages = [&](const std::string& current) {
        const std::vector<std::string> pages = layOut(current);
        // Text that fits one page is pushed as written, with its own blanks, instead of the
        // layout's rejoined lines.
        if (pages.size() < 2)
            result.push_back(current);
        else
            result.insert(result.end(), pages.begin(), pages.end());
    };
    // The sentences that fit one page so far, laid out as they come.
    std::string current;
    PageLayout fit(rules, false);
    for (size_t i = 0; i < pieces.size();) {
        fit.Append(pieces[i]);
        if (fit.OnePage()) {
            current += pieces[i++];
            continue;
        }
        // The layout already holds the overflowing piece, so it starts over; when there is
        // gathered text, it is emitted and the same piece is tried again on a fresh page.
        fit = PageLayout(rules, false);
        if (!current.empty()) {
            emitPages(current);
            current.clear();
            continue;
        }
        const std::vector<std::string> pages = layOut(pieces[i]);
        // A single piece that overflows alone gives its first page at once, and its remaining
        // pages, joined with blanks, are carried on as the gathered text.
        result.push_back(pages[0]);
        current = JoinWithSpaces(pages, 1);
        fit.Append(current);
        ++i;
    }
    if (!current.empty()) {
        const std::vector<std::string> pages = layOut(current);
        result.insert(result.end(), pages.begin(), pages.end());
    }
    return result;
}

CTextEntity* CTextEntity::Create(const std::string& fontFile, const std::string& text) {
    auto* entity = new CTextEntity("");
    // Only the normal colour is taken from the font; the highlight and current colours keep their
    // white defaults.
    if (entity->LoadFont(fontFile)) entity->normalColor_ = entity->font_.Get()->GetColor();
    entity->SetText(text);
    entity->Register();
    return entity;
}

CTextEntity* CreateTextEntity(const std::string& fontFile, const std::string& key) {
    CStringManager& strings = CStringManager::Instance();
    // A missing key only logs a warning; the entity is still created with whatever text the string
    // manager returns for the key.
    if (!strings.HasString(key))
        CLog::Instance().Warning("Text entity: no string \"" + key + "\" in the string table.");
    return CTextEntity::Create(fontFile, strings.GetString(key));
}

CTextEntity* CreateTextEntityWOLocalization(const std::string& fontFile, const std::string& text) {
    return CTextEntity::Create(fontFile, text);
}

}  // namespace OstrinEngine

#include "gui/TextEntity.h"

#include <algorithm>
#include <cmath>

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
    FontSettings(const FontSettings&) = delete;
    FontSettings& operator=(const FontSettings&) = delete;
    float Scale() const { return scale_; }

private:
    ostFont& font_;
    float scale_, scaleX_, rotation_, tracking_, spacing_, justifyWidth_;
    uint32_t color_;
    int blend_;
};

namespace {

uint32_t WithAlpha(uint32_t color, float opacity) {
    const auto alpha = static_cast<uint32_t>(static_cast<float>(color >> 24) * opacity);
    return (color & 0x00FFFFFFu) | (std::min<uint32_t>(alpha, 0xFF) << 24);
}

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
    if (LoadFont(fileName)) normalColor_ = highlightColor_ = currentColor_ = font_.Get()->GetColor();
}

void CTextEntity::SetText(const std::string& text) {
    text_ = text;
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

void CTextEntity::EnableClipping(float x, float y, float width, float height) {
    if (const CEntity* parent = GetParent())
        SetRenderBox(parent->GetScrX() + x, parent->GetScrY() + y, width, height);
    else
        SetRenderBox(x, y, width, height);
}

void CTextEntity::OnMouseOver(bool over) {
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
        lines = font->GetLineCountUtf8(GetScrScaleX() * boxWidth_, text_);
    }
    return font->GetHeight() * scale * GetSpacing() * static_cast<float>(lines);
}

float CTextEntity::MeasureWidth(const std::string* text) {
    ostFont* font = font_.Get();
    if (!font) return 0.0f;
    FontSettings saved(*font);
    font->SetScale(GetEffectiveScale());
    font->SetRotation(GetScrAngle());
    if (trackingSet_) font->SetTracking(tracking_);
    if (!text && boxWidth_ != -1.0f && boxHeight_ != -1.0f) return boxWidth_;
    return font->GetStringWidthUtf8(text ? *text : text_);
}

float CTextEntity::GetWidth() { return MeasureWidth(nullptr); }

float CTextEntity::GetWidth(const std::string& text) { return MeasureWidth(&text) * GetScrScale(); }

void CTextEntity::UpdateAutoScale() {
    ostFont* font = font_.Get();
    if (!autoScale_ || text_.empty() || !(boxWidth_ > 0.0f) || boxHeight_ < 0.0f || !font) return;
    FontSettings saved(*font);
    const float w = GetScrScaleX() * boxWidth_, h = GetScrScaleY() * boxHeight_;
    if (spacingSet_) font->SetSpacing(spacing_);
    if (trackingSet_) font->SetTracking(tracking_);
    font->SetScale(1.0f);
    float fit = 0.0f;
    if (h <= 0.0f) {
        const float width = font->GetStringWidthUtf8(text_);
        if (!(width > 0.0f)) return;
        fit = w / width;
    } else {
        const int lines = font->GetLineCountUtf8(w, text_);
        const float lineHeight = font->GetHeight() * font->GetSpacing();
        if (!(lineHeight > 0.0f)) return;
        fit = std::sqrt(h / (lineHeight * static_cast<float>(lines + 1)));
    }
    const float divisor = GetScrScale() * saved.Scale();
    if (!(divisor > 0.0f)) return;
    scale_ = std::min(scale_, fit / divisor);
}

void CTextEntity::Render() {
    ostFont* font = font_.Get();
    const float opacity = GetScrOpacity();
    if (text_.empty() || !font || opacity == 0.0f) return;
    {
        FontSettings saved(*font);
        if (trackingSet_) font->SetTracking(tracking_);
        if (spacingSet_) font->SetSpacing(spacing_);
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
                if (CEntityManager* manager = CEntityManager::Current()) core = manager->GetCore();
                if (core) {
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
                if (alignment_ & OSTTEXT_CENTER) x -= w * 0.5f;
                y = std::trunc(y - lineHeight * 0.5f);
                font->RenderBoxUtf8(x, y, w, h, align, text_);
            }
            if (core) core->Gfx_SetTransform(0, 0, 0, 0, 0, 0, 0);
        }
        EndRenderBoxClip();
        if (stroke_) font->SetStroke(false);
    }
}

std::vector<std::string> CTextEntity::LayoutPages(const std::string& text, float width, float height) {
    const std::vector<std::string> words = ExplodeString(" ", text);
    const ostFont* font = font_.Get();
    const float lineHeight =
        font ? GetScrScale() * font->GetScale() * font->GetHeight() * font->GetSpacing() * scale_ : 0.0f;
    std::vector<std::string> pages, pageLines;
    std::string line;
    size_t next = 0;
    while (next < words.size()) {
        while (next < words.size() && GetWidth(line + " " + words[next]) < width) {
            if (!line.empty()) line += ' ';
            line += words[next++];
        }
        // A word wider than the page on its own takes a line of its own, so the walk moves on.
        if (line.empty()) line = words[next++];
        if (!pageLines.empty() && static_cast<float>(pageLines.size()) * lineHeight >= height) {
            pages.push_back(JoinWithSpaces(pageLines));
            pageLines.clear();
        }
        pageLines.push_back(line);
        line.clear();
    }
    pages.push_back(JoinWithSpaces(pageLines));
    return pages;
}

std::vector<std::string> CTextEntity::ExplodeText(const std::string& text, float width, float height) {
    const std::vector<std::string> pieces = SplitKeepingSeparators({".", "!", "?", "..."}, text);
    std::vector<std::string> result;
    // A carried-on rest can need several pages itself: it is emitted page by page.
    const auto emitPages = [&](const std::string& current) {
        const std::vector<std::string> pages = LayoutPages(current, width, height);
        if (pages.size() < 2)
            result.push_back(current);
        else
            result.insert(result.end(), pages.begin(), pages.end());
    };
    std::string current;
    for (size_t i = 0; i < pieces.size();) {
        const std::vector<std::string> pages = LayoutPages(current + pieces[i], width, height);
        if (pages.size() < 2) {
            current += pieces[i++];
        } else if (!current.empty()) {
            emitPages(current);
            current.clear();
        } else {
            result.push_back(pages[0]);
            current = JoinWithSpaces(pages, 1);
            ++i;
        }
    }
    if (!current.empty()) {
        const std::vector<std::string> pages = LayoutPages(current, width, height);
        result.insert(result.end(), pages.begin(), pages.end());
    }
    return result;
}

CTextEntity* CTextEntity::Create(const std::string& fontFile, const std::string& text) {
    auto* entity = new CTextEntity("");
    if (entity->LoadFont(fontFile)) entity->normalColor_ = entity->font_.Get()->GetColor();
    entity->SetText(text);
    entity->Register();
    return entity;
}

CTextEntity* CreateTextEntity(const std::string& fontFile, const std::string& key) {
    CStringManager& strings = CStringManager::Instance();
    if (!strings.HasString(key))
        CLog::Instance().Warning("Text entity: no string \"" + key + "\" in the string table.");
    return CTextEntity::Create(fontFile, strings.GetString(key));
}

CTextEntity* CreateTextEntityWOLocalization(const std::string& fontFile, const std::string& text) {
    return CTextEntity::Create(fontFile, text);
}

}  // namespace OstrinEngine

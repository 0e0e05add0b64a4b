/*
 * A list box entity: text items drawn one per line, centred on the entity, with one selected line
 * marked by a second font and an optional sprite. Each update tests the mouse against its own
 * rectangle and against every other visible, running list box in a process-wide registry, so only
 * the topmost box under the cursor takes hover and presses. A left press picks the line under the
 * cursor and tells the listener, unless that listener is an entity that has died. Line height
 * comes from a font finder installed from outside, with a fixed height when there is none.
 */
#include "gui/ListboxEntity.h"

#include <algorithm>
#include <cmath>

#include "core/gfx/Font.h"
#include "core/gfx/Sprite.h"
#include "core/res/CResourceManager.h"
#include "gui/GUIInput.h"
#include "gui/ControlFont.h"
#include "scene/EntityManager.h"
#include "scene/SceneAnimation.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// Used when no finder is installed or it finds no font of that name.
constexpr float kLineHeightWithoutResource = 35.0f;

CListboxEntity::FontResourceFinder g_fontFinder = nullptr;

// Lives until exit: a list box dying during static teardown still finds it.
std::vector<CListboxEntity*>& Listboxes() {
    static auto* list = new std::vector<CListboxEntity*>();
    return *list;
}

// A font's colours and scale, put back when the drawing that borrowed it ends.
class BorrowedFont {
public:
    // Colour and scale are saved at construction and restored exactly once; copying is forbidden
    // so no second restore happens.
    explicit BorrowedFont(ostFont* font) : font_(font), color_(font->GetColor()), scale_(font->GetScale()) {}
    ~BorrowedFont() {
        font_->SetColor(color_);
        font_->SetScale(scale_);
    }
    BorrowedFont(const BorrowedFont&) = delete;
    BorrowedFont& operator=(const BorrowedFont&) = delete;

private:
    ostFont* font_;
    uint32_t color_;
    float scale_;
};

}  // namespace

void CListboxEntity::SetFontResourceFinder(FontResourceFinder finder) { g_fontFinder = finder; }

CListboxEntity* CreateListBoxEntity(const std::string& name, CListboxListener* listener) {
    auto* listbox = new CListboxEntity(name, listener);
    CEntityManager::Enqueue(listbox);
    return listbox;
}

CListboxEntity::CListboxEntity(const std::string& name, CListboxListener* listener) : listener_(listener) {
    SetName(name);
    // A listener that is also an entity is watched through a handle, so clicks stop reaching it
    // once it dies; any other listener is called whenever set.
    if (auto* entity = dynamic_cast<CEntity*>(listener)) listenerEntity_.emplace(entity);
    // Uses the default font name, as no SetFont has run yet.
    lineHeight_ = LineHeightOf(fontName_);
    Listboxes().push_back(this);
}

CListboxEntity::~CListboxEntity() {
    auto& list = Listboxes();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

float CListboxEntity::LineHeightOf(const std::string& fontName) const {
    ostFont* font = g_fontFinder ? g_fontFinder(fontName) : nullptr;
    // A font 40 high gives 40 * 0.5 + 15 = 35, the same as the height without a font.
    return font ? font->GetHeight() * 0.5f + 15.0f : kLineHeightWithoutResource;
}

void CListboxEntity::SetFont(const std::string& name) {
    // Compared before the assignment: a new name re-arms its missing-font report, so a missing
    // font is reported once per name change.
    if (name != fontName_) missingFontReported_.reset();
    if (name != selectFontName_) missingSelectFontReported_.reset();
    fontName_ = name;
    lineHeight_ = LineHeightOf(name);
    // SetFont also sets the selection font to the same name.
    selectFontName_ = name;
}

void CListboxEntity::SetSelectSpriteColor(const std::string& text) { selectionColor_ = ParseColorString(text); }

void CListboxEntity::SetColor(const std::string& text) { textColor_ = HexStringToInt(text); }

void CListboxEntity::SetSelectSprite(const ostSprite* sprite) {
    selectSprite_ = sprite ? std::make_unique<ostSprite>(*sprite) : nullptr;
}

// rect_ holds left, top, right and bottom, centred on the screen position: at (400,300) a 200 by
// 100 box becomes 300,250,500,350.
void CListboxEntity::SetRectSize(float width, float height) {
    rect_[0] = GetScrX() - width * 0.5f;
    rect_[1] = GetScrY() - height * 0.5f;
    rect_[2] = rect_[0] + width;
    rect_[3] = rect_[1] + height;
}

void CListboxEntity::OnPositionChanged() {
    // Keeps width and height and recentres them on the new position.
    SetRectSize(rect_[2] - rect_[0], rect_[3] - rect_[1]);
}

bool CListboxEntity::TestPoint(float x, float y) {
    // Edges count as inside.
    return rect_[0] <= x && x <= rect_[2] && rect_[1] <= y && y <= rect_[3];
}

void CListboxEntity::AddItem(const std::string& text, int number) {
    // Empty strings are dropped, so line indexes count only the items that have text.
    if (!text.empty()) items_.push_back({number, text});
}

void CListboxEntity::RemoveAllItems() {
    // Cleared together with the items, so the selection never points past the list.
    selected_ = -1;
    items_.clear();
}

void CListboxEntity::SetSelectedPos(int index) {
    // An index out of range leaves the selection as it was; only RemoveAllItems brings it back to
    // -1.
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) selected_ = index;
}

std::string CListboxEntity::GetSelectedName() const {
    return selected_ >= 0 && static_cast<size_t>(selected_) < items_.size() ? items_[selected_].text : std::string();
}

void CListboxEntity::Update(float) {
    IGUIInput& input = GetGUIInput();
    float x = 0.0f, y = 0.0f;
    input.GetMousePos(&x, &y);
    // Outside only the hover is dropped; the release checks below still run, so a press begun
    // inside ends when released outside.
    if (!TestPoint(x, y)) {
        if (mouseOver_) {
            OnMouseOver(false);
            mouseOver_ = false;
        }
    } else {
        for (CListboxEntity* other : Listboxes()) {
            // Paused or hidden boxes never cover this one.
            if (other == this || !other->TestPoint(x, y) || other->IsPaused() || !other->IsVisible()) continue;
            const float layer = GetLayer(), otherLayer = other->GetLayer();
            // A higher layer covers; on the same layer a larger screen z covers; a full tie does
            // not, so both boxes take the hover.
            if (otherLayer > layer || (otherLayer == layer && other->GetScrZ() > GetScrZ())) {
                // Covered: not even a release is taken until it is uncovered.
                if (mouseOver_) {
                    OnMouseOver(false);
                    mouseOver_ = false;
                }
                return;
            }
        }
        if (!mouseOver_) {
            OnMouseOver(true);
            mouseOver_ = true;
        }
        // OnClick runs first and picks the line; pressed_ then marks that this box owns the press.
        if (input.KeyDown(kLeftButton)) {
            OnClick(true);
            pressed_ = true;
        }
        if (input.KeyDown(kRightButton)) {
            OnRightPressed(true);
            rightPressed_ = true;
        }
    }
    // Taken wherever the mouse is, but only by the box that took the press.
    if (pressed_ && input.KeyUp(kLeftButton)) {
        OnClick(false);
        pressed_ = false;
    }
    if (rightPressed_ && input.KeyUp(kRightButton)) {
        OnRightPressed(false);
        rightPressed_ = false;
    }
}

void CListboxEntity::OnClick(bool pressed) {
    // Only the press acts; the release does nothing here.
    if (!pressed) return;
    float x = 0.0f, y = 0.0f;
    GetGUIInput().GetMousePos(&x, &y);
    // In float: a zero line height gives no line rather than a division's undefined conversion.
    const float line = std::trunc((y - rect_[1]) / (lineHeight_ * GetScale()));
    if (line >= 0.0f && line < static_cast<float>(items_.size())) selected_ = static_cast<int>(line);
    // The selection above changes even when there is no listener or it has died.
    if (!listener_ || (listenerEntity_ && !listenerEntity_->Get())) return;
    // The second argument is always the same fixed string.
    listener_->OnListboxClicked(GetName(), "11111");
}

void CListboxEntity::Render() {
    if (items_.empty()) return;
    // The top is recomputed from the screen position and the rectangle's height, so it matches the
    // rectangle after any recentring.
    const float height = rect_[3] - rect_[1], s = GetScale();
    const float top = GetScrY() - height * 0.5f, centreX = GetScrX(), opacity = GetScrOpacity();
    const float lineStep = lineHeight_ * s;

    CResourceManager& cache = CResourceManager::Instance();
    const CResourceManager::FontHandle handle = cache.GetFont(fontName_);
    ostFont* font = handle.Get();
    // Without the main font nothing is drawn, not even the selection sprite; the report is given
    // once until the font changes.
    if (!font) {
        ReportMissingFont("list box", GetName(), fontName_, missingFontReported_);
        return;
    }
    const BorrowedFont restoreFont(font);
    font->SetColor(ColorWithOpacity(textColor_, opacity));
    font->SetScale(s);

    const std::string& selectName = selectFontName_.empty() ? fontName_ : selectFontName_;
    for (size_t k = 0; k < items_.size() && static_cast<float>(k + 1) < height / lineStep; ++k) {
        const std::string& text = items_[k].text;
        const float lineY = top + static_cast<float>(k) * lineStep + s * textOffsetY_;
        // Unselected lines use the main font in the text colour.
        if (static_cast<int>(k) != selected_) {
            font->RenderUtf8(centreX, lineY, OSTTEXT_CENTER, text);
            continue;
        }
        // Looked up on every frame, and only for the selected line.
        const CResourceManager::FontHandle selectHandle = cache.GetFont(selectName);
        ostFont* selectFont = selectHandle.Get();
        if (!selectFont) ReportMissingFont("list box", GetName(), selectName, missingSelectFontReported_);
        // When selectionUnderText_ is false the white text is drawn first and the sprite over it;
        // when true the sprite goes first and the text is drawn on top below.
        if (selectFont && !selectionUnderText_) {
            const BorrowedFont restoreSelect(selectFont);
            selectFont->SetColor(ColorWithOpacity(0xFFFFFFFFu, opacity));
            selectFont->SetScale(s);
            selectFont->RenderUtf8(centreX, lineY, OSTTEXT_CENTER, text);
        }
        if (selectSprite_) {
            selectSprite_->SetColor(ColorWithOpacity(selectionColor_, opacity));
            // The sprite sits at the middle of the line, half a step below its top, without
            // textOffsetY_.
            selectSprite_->RenderEx(centreX, top + (static_cast<float>(k) + 0.5f) * lineStep, 0.0f, 1.0f, s);
        }
        if (selectFont && selectionUnderText_) selectFont->RenderUtf8(centreX, lineY, OSTTEXT_CENTER, text);
    }
}

}  // namespace OstrinEngine

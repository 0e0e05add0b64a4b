/*
 * Keeps the check box's two pictures and flips its state when a release lands over it. It draws
 * the picture that matches the state, stretched over its rectangle, and makes new boxes for the
 * entity manager.
 */
#include "gui/CheckBox.h"

#include "gui/GUIInput.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

void CCheckBox::SetOnTexture(const std::string& fileName) { on_.Load("Check box \"" + GetName() + "\"", fileName); }

void CCheckBox::SetOffTexture(const std::string& fileName) { off_.Load("Check box \"" + GetName() + "\"", fileName); }

void CCheckBox::OnPressed(bool pressed) {
    // Only an uncancelled release acts. A press changes nothing.
    if (pressed || IsCancellingPress()) return;
    float x = 0.0f, y = 0.0f;
    GetGUIInput().GetMousePos(&x, &y);
    if (TestPoint(x, y)) state_ = state_ == 0 ? 1 : 0;
    // ChangePressed calls this hook before it clears the pressed flag, so the press that just
    // ended still counts here.
    if (IsPressed() && IsMouseOver()) Action();
}

void CCheckBox::Render() {
    const float x1 = GetRectX(), y1 = GetRectY();
    const float x2 = x1 + GetRectWidth(), y2 = y1 + GetRectHeight();
    if (state_ != 0 && on_.Get()) {
        // Only the "on" picture is faded. Its colour comes back when faded leaves scope.
        FadedColor faded(*on_.Get(), GetScrOpacity());
        on_.Get()->RenderStretch(x1, y1, x2, y2);
    } else if (off_.Get()) {
        off_.Get()->RenderStretch(x1, y1, x2, y2);
    }
}

CCheckBox* CreateCheckBox() {
    auto* box = new CCheckBox;
    CEntityManager::Enqueue(box);
    return box;
}

}  // namespace OstrinEngine

#include "core/res/RFont.h"

#include "core/gfx/Font.h"

namespace OstrinEngine {

bool RFont::Get(ostResourceManager*) {
    if (!font_) {
        // A damaged or missing file still gives a font (without glyphs), as everywhere else.
        auto* font = new ostFont(fileName, mipmap);
        font->SetColor(color);
        font->SetZ(z);
        font->SetBlendMode(blend);
        font->SetScale(scale);
        font->SetProportion(proportion);
        font->SetTracking(tracking);
        font->SetSpacing(spacing);
        font->SetRotation(rotation);
        font_.Reset(font);
    }
    return true;
}

void RFont::Release::operator()(ostFont* font) const { delete font; }

}  // namespace OstrinEngine

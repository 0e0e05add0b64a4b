#include "core/res/RFont.h"

#include "core/gfx/Font.h"

namespace OstrinEngine {

RFont::~RFont() { Free(); }

uintptr_t RFont::Get(ostResourceManager*) {
    if (!handle) {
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
        handle = reinterpret_cast<uintptr_t>(font);
    }
    return handle;
}

void RFont::Free() {
    delete reinterpret_cast<ostFont*>(handle);
    handle = 0;
}

}  // namespace OstrinEngine

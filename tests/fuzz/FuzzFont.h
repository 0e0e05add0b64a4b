#pragma once
// A font file made of the input (with the form's signature in front when the input lacks it),
// read by the font as the game reads it, then measured and placed.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/gfx/Font.h"

namespace OstrinEngine::fuzz {

inline void ReadFont(const uint8_t* data, size_t size, const std::string& signature) {
    Environment& environment = Environment::Get(true);
    const std::string input(reinterpret_cast<const char*>(data), size);
    environment.Write("font.fnt", data, size, input.rfind(signature, 0) == 0 ? "" : signature);
    ostFont font(environment.PathOf("font.fnt"), false);
    const std::u16string text = u"AB <color:ff00ff>C</color>\nD?";
    std::vector<ostFont::SGlyphPlacement> placed;
    font.Layout(0, 0, OSTTEXT_CENTER, text, placed);
    font.WrapText(50, text, nullptr);
}

}  // namespace OstrinEngine::fuzz

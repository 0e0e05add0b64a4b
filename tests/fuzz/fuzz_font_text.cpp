// Bitmap-font files in text form.
#include "FuzzFont.h"
#include "core/gfx/FontLoaderTextFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const std::string input(reinterpret_cast<const char*>(data), size);
    fontFiles::SFontDescription description;
    fontFiles::CFontLoaderTextFormat(input, description, "Fonts\\f.fnt").Load();
    // The font itself reads the text form when nothing else is signed.
    fuzz::ReadFont(data, size, "info ");
    return 0;
}

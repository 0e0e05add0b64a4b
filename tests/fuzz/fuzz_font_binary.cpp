// Bitmap-font files in binary form: the input is the blocks after the header.
#include "FuzzFont.h"
#include "core/gfx/FontLoaderBinaryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const std::string file = std::string("BMF\x03", 4) + std::string(reinterpret_cast<const char*>(data), size);
    fontFiles::SFontDescription description;
    fontFiles::CFontLoaderBinaryFormat(file, description, "Fonts\\f.fnt").Load();
    fuzz::ReadFont(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "BMF");
    return 0;
}

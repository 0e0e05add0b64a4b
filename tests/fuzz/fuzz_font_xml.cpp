// Bitmap-font files in XML form.
#include "FuzzFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OstrinEngine::fuzz::ReadFont(data, size, "<?xml version=\"1.0\"?>");
    return 0;
}

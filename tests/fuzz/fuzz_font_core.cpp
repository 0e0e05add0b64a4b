// The core's own font form.
#include "FuzzFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OstrinEngine::fuzz::ReadFont(data, size, "[OSTFONT]\n");
    return 0;
}

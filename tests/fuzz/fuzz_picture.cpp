// Pictures, decoded from memory into textures of the fake device.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    OST* core = fuzz::Environment::Get(true).Core();
    if (size == 0) return 0;
    if (ostTexture texture = core->Texture_Load(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)))
        core->Texture_Free(texture);
    return 0;
}

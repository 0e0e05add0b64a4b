// Resource scripts: tokenizer, grammar, values, includes (of files in the run's folder).
#include "FuzzSupport.h"
#include "core/res/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    fuzz::Environment::Get();
    ostResourceManager manager;
    const std::string text(reinterpret_cast<const char*>(data), size);
    manager.LoadScript(text.c_str(), static_cast<uint32_t>(text.size()));
    return 0;
}

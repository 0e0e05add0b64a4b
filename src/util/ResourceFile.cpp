#include "util/ResourceFile.h"

#include "app/Engine.h"
#include "core/OST.h"

namespace OstrinEngine {

bool ReadResourceFile(const std::string& name, std::string& data) {
    data.clear();
    // The engine's core when there is an engine; otherwise a reference of our own for the read.
    CEngine* engine = CEngine::Instance();
    OST* core = engine ? engine->GetOST() : nullptr;
    OST* own = core ? nullptr : ostCreate();
    if (own) core = own;
    uint32_t size = 0;
    // Disk first, then the attached packs; a failure is the core's Info line
    // "Can't load resource: " + name.
    void* block = core->Resource_Load(name.c_str(), &size);
    if (block) {
        data.assign(static_cast<const char*>(block), size);
        core->Resource_Free(block);
    }
    if (own) own->Release();
    return block != nullptr;
}

}  // namespace OstrinEngine

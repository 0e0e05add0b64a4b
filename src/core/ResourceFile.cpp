#include "core/ResourceFile.h"

#include "core/CoreReference.h"
#include "core/OST.h"

namespace OstrinEngine {

bool ReadResourceFile(const std::string& name, std::string& data) {
    data.clear();
    // A reference of our own for the read: the engine's core when there is one (the core is one
    // object per process), else a core made for this read alone.
    const CoreReference core;
    uint32_t size = 0;
    // Disk first, then the attached packs; a failure is the core's Info line
    // "Can't load resource: " + name.
    void* block = core->Resource_Load(name.c_str(), &size);
    if (block) {
        data.assign(static_cast<const char*>(block), size);
        core->Resource_Free(block);
    }
    return block != nullptr;
}

}  // namespace OstrinEngine

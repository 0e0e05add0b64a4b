#include "core/res/RStringTable.h"

#include "core/OST.h"
#include "core/res/StringTable.h"

namespace OstrinEngine {

RStringTable::~RStringTable() { Free(); }

uintptr_t RStringTable::Get(ostResourceManager*) {
    if (!handle) {
        // Read through the core like every other declared file, so a missing file is a failed
        // Get rather than an empty table.
        uint32_t size = 0;
        void* data = core_->Resource_Load(fileName.c_str(), &size);
        if (!data) return 0;
        const std::string text(static_cast<const char*>(data), size);
        core_->Resource_Free(data);
        handle = reinterpret_cast<uintptr_t>(new ostStringTable(fileName, text));
    }
    return handle;
}

void RStringTable::Free() {
    delete reinterpret_cast<ostStringTable*>(handle);
    handle = 0;
}

}  // namespace OstrinEngine

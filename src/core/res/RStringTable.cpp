#include "core/res/RStringTable.h"

#include "core/OST.h"
#include "core/res/StringTable.h"

namespace OstrinEngine {

RStringTable::~RStringTable() { Free(); }

uintptr_t RStringTable::Get(ostResourceManager*) {
    if (!handle) {
        // A string table never fails: a missing file (logged by the core) is an empty table, so
        // every lookup falls back to its default text.
        uint32_t size = 0;
        void* data = core_->Resource_Load(fileName.c_str(), &size);
        std::string text;
        if (data) text.assign(static_cast<const char*>(data), size);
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

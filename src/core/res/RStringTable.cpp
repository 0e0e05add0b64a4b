#include "core/res/RStringTable.h"

#include "core/OST.h"
#include "core/res/StringTable.h"

namespace OstrinEngine {

bool RStringTable::Get(ostResourceManager*) {
    if (!table_) {
        // A string table never fails: a missing file (logged by the core) is an empty table, so
        // every lookup falls back to its default text.
        uint32_t size = 0;
        void* data = core_->Resource_Load(fileName.c_str(), &size);
        std::string text;
        if (data) text.assign(static_cast<const char*>(data), size);
        core_->Resource_Free(data);
        table_.Reset(new ostStringTable(fileName, text));
    }
    return true;
}

void RStringTable::Release::operator()(ostStringTable* table) const { delete table; }

}  // namespace OstrinEngine

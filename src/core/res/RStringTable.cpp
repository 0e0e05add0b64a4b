#include "core/res/RStringTable.h"

#include "core/OST.h"
#include "core/res/StringTable.h"

namespace OstrinEngine {

bool RStringTable::Get(ostResourceManager*) {
    if (!table_) {
        // Read through the core like every other declared file, so a missing file is a failed
        // Get rather than an empty table.
        uint32_t size = 0;
        void* data = core_->Resource_Load(fileName.c_str(), &size);
        if (!data) return false;
        const std::string text(static_cast<const char*>(data), size);
        core_->Resource_Free(data);
        table_.Reset(new ostStringTable(fileName, text));
    }
    return true;
}

void RStringTable::Release::operator()(ostStringTable* table) const { delete table; }

}  // namespace OstrinEngine

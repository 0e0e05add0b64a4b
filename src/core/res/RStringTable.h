#pragma once
// A string table read from its file (disk first, then the attached packs); empty when the file
// is missing.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostStringTable;

class RStringTable : public ResDesc {
public:
    RStringTable() : ResDesc(RES_STRTABLE) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { table_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(table_); }
    ResDesc* Clone() const override { return new RStringTable(*this); }
    ostStringTable* Table() const { return table_.Get(); }

    std::string fileName;

private:
    RStringTable(const RStringTable&) = default;

    struct Release {
        void operator()(ostStringTable* object) const;
    };
    ResOwned<ostStringTable*, Release> table_;
};

}  // namespace OstrinEngine

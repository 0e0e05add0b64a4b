#pragma once
// A string table read from its file (disk first, then the attached packs); empty when the file
// is missing.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RStringTable : public ResDesc {
public:
    RStringTable() : ResDesc(RES_STRTABLE) {}
    ~RStringTable() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RStringTable(*this); }

    std::string fileName;

private:
    RStringTable(const RStringTable&) = default;
};

}  // namespace OstrinEngine

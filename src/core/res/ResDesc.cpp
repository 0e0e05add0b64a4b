#include "core/res/ResDesc.h"

#include "core/OST.h"

namespace OstrinEngine {

ResDesc::ResDesc(ResKind kind) : core_(ostCreate()), kind_(kind) {}

ResDesc::ResDesc(const ResDesc& other)
    : name(other.name), resgroup(other.resgroup), core_(ostCreate()), kind_(other.kind_) {}

ResDesc::~ResDesc() { core_->Release(); }

}  // namespace OstrinEngine

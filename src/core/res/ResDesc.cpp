#include "core/res/ResDesc.h"

#include "core/OST.h"

namespace OstrinEngine {

ResDesc::ResDesc(ResKind kind) : core_(ostCreate()), kind_(kind) {}

ResDesc::ResDesc(const ResDesc& other)
    : name(other.name), resgroup(other.resgroup), core_(ostCreate()), kind_(other.kind_) {}

ResDesc::~ResDesc() { core_->Release(); }

namespace {
// The descriptor that frees still holds its reference, so this is that same core.
template <class Call>
void WithCore(Call call) {
    OST* core = ostCreate();
    call(core);
    core->Release();
}
}  // namespace

void ResFreeTexture::operator()(ostTexture texture) const {
    WithCore([texture](OST* core) { core->Texture_Free(texture); });
}

void ResFreeTarget::operator()(ostTarget target) const {
    WithCore([target](OST* core) { core->Target_Free(target); });
}

void ResFreeFile::operator()(void* data) const {
    WithCore([data](OST* core) { core->Resource_Free(data); });
}

}  // namespace OstrinEngine

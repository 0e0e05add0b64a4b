#include "core/res/ResDesc.h"

#include "core/OST.h"

namespace OstrinEngine {

ResDesc::ResDesc(ResKind kind) : kind_(kind) {}

ResDesc::ResDesc(const ResDesc& other) : name(other.name), resgroup(other.resgroup), kind_(other.kind_) {}

// The descriptor that frees still holds its reference, so each of these is that same core.
void ResFreeTexture::operator()(ostTexture texture) const { CoreReference()->Texture_Free(texture); }

void ResFreeTarget::operator()(ostTarget target) const { CoreReference()->Target_Free(target); }

void ResFreeFile::operator()(void* data) const { CoreReference()->Resource_Free(data); }

}  // namespace OstrinEngine

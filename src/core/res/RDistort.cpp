#include "core/res/RDistort.h"

#include "core/gfx/DistortionMesh.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

RDistort::~RDistort() { Free(); }

uintptr_t RDistort::Get(ostResourceManager* manager) {
    if (!handle) {
        auto* mesh = new ostDistortionMesh(columns, rows);
        if (!textureName.empty() && manager) mesh->SetTexture(manager->GetTexture(textureName, resgroup));
        mesh->SetTextureRect(x, y, w, h);
        mesh->SetBlendMode(blend);
        mesh->Clear(color, z);
        handle = reinterpret_cast<uintptr_t>(mesh);
    }
    return handle;
}

void RDistort::Free() {
    delete reinterpret_cast<ostDistortionMesh*>(handle);
    handle = 0;
}

}  // namespace OstrinEngine

/*
 * Creates the distortion mesh on first Get and keeps it until Free; Get answers true even when no
 * texture is set.
 */
#include "core/res/RDistort.h"

#include "core/gfx/DistortionMesh.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

bool RDistort::Get(ostResourceManager* manager) {
    if (!mesh_) {
        auto* mesh = new ostDistortionMesh(columns, rows);
        // Without a texture name or manager the mesh has no texture; resgroup is passed on to the
        // manager's lookup.
        if (!textureName.empty() && manager) mesh->SetTexture(manager->GetTexture(textureName, resgroup));
        mesh->SetTextureRect(x, y, w, h);
        mesh->SetBlendMode(blend);
        mesh->Clear(color, z);
        mesh_.Reset(mesh);
    }
    return true;
}

void RDistort::Release::operator()(ostDistortionMesh* mesh) const { delete mesh; }

}  // namespace OstrinEngine

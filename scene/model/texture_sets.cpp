// The faces' texture sets and the texture size of the current set.
#include <vector>

#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"

namespace scene {

// Maps each material to the first UV set that lists it, then gives every face the set of its
// material. Faces whose material is in no set, or out of range, get set 0.
void PaintScene::AssignFacesToUVSets() {
    std::vector<int> setOf(size_t(Materials.NValues > 0 ? Materials.NValues : 0), -1);
    for (int set = 0; set < UVSets.NValues; ++set) {
        const RTUVSet* uv = UVSets[set];
        if (!uv) continue;
        for (int k = 0; k < uv->MtlsList.NValues; ++k) {
            const OneMtlInUVSet* entry = uv->MtlsList[k];
            if (entry && entry->MtlIndex >= 0 && entry->MtlIndex < int(setOf.size()) && setOf[entry->MtlIndex] < 0)
                setOf[entry->MtlIndex] = set;
        }
    }
    for (int f = 0; f < Faces.NValues; ++f) {
        FacePatch& face = Faces[f];
        // Material is unsigned, so the upper bound is the only test needed.
        const int set = face.Material < setOf.size() ? setOf[face.Material] : -1;
        face.TextureSet = int16_t(set < 0 ? 0 : set);
    }
}

// A render target that has a grid decides the size before the UV set does. With neither, the
// previous size stays, and the faces are reassigned in every case.
void PaintScene::RefreshTextureSetSize() {
    const int set = ActiveTextureSet;
    if (set >= 0 && set < RenderTargets.NValues && RenderTargets[set] && GetRenderTargetGrid(set)) {
        TextureWidth = RenderTargets[set]->rtSizeX;
        TextureHeight = RenderTargets[set]->rtSizeY;
    } else if (set >= 0 && set < UVSets.NValues && UVSets[set]) {
        TextureWidth = UVSets[set]->TexSizeX;
        TextureHeight = UVSets[set]->TexSizeY;
    }
    AssignFacesToUVSets();
}

}  // namespace scene

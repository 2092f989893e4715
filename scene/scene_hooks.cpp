#include "scene/scene_hooks.h"

namespace scene::scene_hooks {

Table& Get() {
    static Table table;
    return table;
}

void DeleteMeshMaterial(comms::cMeshMaterial* material) {
    if (!material) return;
    if (auto f = Get().deleteMeshMaterial) f(material);
}

void DeleteTexture(int handle) {
    if (handle == -1) return;
    if (auto f = Get().deleteTexture) f(handle);
}

void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState) {
    if (auto f = Get().clearGlobalState) f(scene, step, isGlobal, keepGlobalState);
}

void DeleteElementFaces(int kind, int index) {
    if (auto f = Get().deleteElementFaces) f(kind, index);
}

}  // namespace scene::scene_hooks

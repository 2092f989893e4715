// The shape base: the detail level every shape reads, the common preview
// draw, the shape's placer run for the frame and handed presses and keys,
// the point record of the free-form point editor and the default entries of
// a generated mesh.
#include <cmath>

#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "voxel/primitives/primitives.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

float GetPrimDetailsLevel() {
    float& d = BasePrim::DetailsLevel;
    if (d == 0 || std::isnan(d))
        d = 1;
    else if (d < 0.01f)
        d = 0.01f;
    else if (d > 32)
        d = 32;
    return IsCurrentVolumeInSurfaceMode() ? d : 1.0f;
}

bool IsCurrentVolumeInSurfaceMode() { return CurrentVolume && InSurfaceMode(CurrentVolume); }

void BasePrim::CopyIdentityTo(BasePrim& other) {
    other.GeneralIndex = GeneralIndex;
    other.BaseIndex = BaseIndex;
    other.SubIndex = SubIndex;
    other.CurIndex = CurIndex;
}

void BasePrim::DrawPreviewMesh(comms::BaseMesh* mesh, const comms::cMat4& transform) {
    if (Hidden || !comms::cRender::GetRenderer()) return;
    comms::RenderSystem::SetDepthTest(true);
    comms::cRender::SetCullMode(0);
    // Seen through the surface, then in front of it.
    const float through[4] = {0.3f, 0.3f, 0.3f, 0.3f}, front[4] = {0.5f, 0.5f, 0.5f, 0.7f};
    comms::RenderSystem::SetDepthTest(false);
    DrawRawMeshRGBA(mesh, transform, through);
    comms::RenderSystem::SetDepthTest(true);
    DrawRawMeshRGBA(mesh, transform, front);
    comms::cRender::SetWorldMatrix(comms::cMat4::Identity);
    comms::cRender::SetCullMode(0);
}

void BasePrim::ProcessPlacer() {
    WidgetsScheme* placer = GetPlacer();
    if (!placer) return;
    placer->Process();
    placer->SyncFromHandles();
}

bool BasePrim::PlacerPress() {
    WidgetsScheme* placer = GetPlacer();
    return placer && placer->OnMouseDown();
}

bool BasePrim::PlacerKey(int key) {
    WidgetsScheme* placer = GetPlacer();
    return placer && placer->OnKey(key);
}

bool BasePrim::PlacerHovered() {
    WidgetsScheme* placer = GetPlacer();
    return placer && placer->IsAnyHandleHovered();
}

void EnsureDefaultObjectEntries(comms::PolyMesh& mesh) {
    if (mesh.objects.count == 0) {
        comms::MeshObjectInfo object;
        object.Name.Set("Object");
        mesh.objects.Add(object);
    }
    if (mesh.materials.count == 0) {
        comms::cMeshMaterial material;
        material.Name.Set("Object");
        mesh.materials.Add(material);
    }
}

}  // namespace voxel

QUIL_MEMBERS(voxel::Pt3D)
QUIL_DELIMITER("3");
AddMember<_float>(&x, "%", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&y, "%", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&z, "%", MemberTypeName<float>(), sizeof(float));
QUIL_MEMBERS_END

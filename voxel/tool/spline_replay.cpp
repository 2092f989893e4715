// What the paint room's spline replay asks of the voxel volumes: the normal
// of their surfaces near a point, and the refresh after a replay.
#include <cmath>

#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool VoxelSurfaceNormalSum(const comms::cVec3& position, float radius, comms::cVec3* sum) {
    if (!sum || !(radius > 0)) return false;
    bool found = false;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        comms::cVec3 p = position;
        volume->WorldToVolume(p);
        float r = radius;
        volume->WorldLengthToVolume(r);
        if (!(r > 0) || !std::isfinite(r) || !std::isfinite(p.x + p.y + p.z)) continue;
        // The cells whose boxes meet the ball; their vertices beyond the ball
        // add a trace of their normal, those inside weigh by nearness.
        int32_t lo[3], hi[3];
        const float c[3] = {p.x, p.y, p.z};
        bool tooLarge = false;
        for (int k = 0; k < 3; ++k) {
            lo[k] = int32_t(std::floor((c[k] - r) / 8));
            hi[k] = int32_t(std::floor((c[k] + r) / 8));
            tooLarge = tooLarge || hi[k] - lo[k] > 64;
        }
        if (tooLarge) continue;
        comms::cVec3 local(0, 0, 0);
        bool any = false;
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                for (int32_t x = lo[0]; x <= hi[0]; ++x) {
                    VoxelCell* cell = volume->GetCell(x, y, z);
                    const CellMesh* mesh = cell ? cell->mesh : nullptr;
                    if (!mesh) continue;
                    for (int j = 0; j < mesh->VertexCount(); ++j) {
                        const CellVertex& v = mesh->vertices[j];
                        comms::cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
                        n.Normalize();
                        const comms::cVec3 q(v.position[0], v.position[1], v.position[2]);
                        const float d = (q - p).Length();
                        // Cell meshes keep inward normals.
                        local -= n * (d < r ? (r - d) / r : 0.0001f);
                        any = true;
                    }
                }
        if (!any) continue;
        const comms::cMat4& m = volume->volumeToWorld;
        *sum += comms::cVec3(local.x * m.m[0] + local.y * m.m[4] + local.z * m.m[8],
                             local.x * m.m[1] + local.y * m.m[5] + local.z * m.m[9],
                             local.x * m.m[2] + local.y * m.m[6] + local.z * m.m[10]);
        found = true;
    }
    return found;
}

void RefreshVoxelAfterStroke() {
    if (CurrentVolume) CurrentVolume->changedMark = 1;
}

}  // namespace voxel

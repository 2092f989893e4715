// Volume space normalisation: a volume whose placement carries shear or
// different scales per axis is given a clean placement (an orthonormal frame
// scaled uniformly, or a plain uniform scaling along the world axes) while
// its shape stays where it is in the world.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

cVec3 Unit(const cVec3& v) {
    const float len = v.Length();
    return len > 0 && std::isfinite(len) ? v * (1.0f / len) : v;
}

}  // namespace

cMat4 NormalizedPlacement(const cMat4& m, bool global, bool surface) {
    cVec3 a0(m[0], m[1], m[2]), a1(m[4], m[5], m[6]), a2(m[8], m[9], m[10]);
    const cVec3 t(m[12], m[13], m[14]);
    const float l0 = a0.Length(), l1 = a1.Length(), l2 = a2.Length();
    const float s = surface ? std::cbrt(l0 * l1 * l2) : std::min({l0, l1, l2});
    if (global) return cMat4::UniformScaling(s);
    a0 = Unit(cVec3::Cross(a1, a2));
    a1 = Unit(a1);
    a2 = Unit(cVec3::Cross(a0, a1));
    cMat4 out;
    out.SetIdentity();
    const cVec3 rows[4] = {a0 * s, a1 * s, a2 * s, t};
    for (int r = 0; r < 4; ++r) out[4 * r] = rows[r].x, out[4 * r + 1] = rows[r].y, out[4 * r + 2] = rows[r].z;
    return out;
}

void VolumeObject::NormalizeSpace(bool global) {
    WaitForSurfaceJob();
    const cMat4 placement = NormalizedPlacement(volumeToWorld, global, surfaceMode != 0);
    cMat4 inverse;
    if (!cMat4::Invert(placement, inverse)) {
        hooks::Log("Space change: the volume has no extent along an axis; it is left as it was");
        return;
    }
    // Old lattice to new.
    const cMat4 carry = volumeToWorld * inverse;
    // The owner layer shows the volume under the volume's own placement.
    VoxTreeBranch* owner = FindBranchOfVolume(&VoxLayerTree, this);
    // A voxel volume is refilled from its surface: every cell is polygonised
    // first.
    if (!surfaceMode) RefreshSurface();
    // Both forms can be undone: the old cells go into an undo step.
    std::vector<CellKey> keys;
    ForEachVolumeCell(*this, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
    for (const CellKey& k : keys) BackupCell(k.x, k.y, k.z);
    WriteVoxelUndoStep(nullptr, nullptr, 1, nullptr);
    if (surfaceMode) {
        // The vertices carried into the new lattice, their normals made anew.
        for (const CellKey& k : keys) {
            VoxelCell* cell = FindCell(k.x, k.y, k.z);
            if (!cell || !cell->mesh) continue;
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
                float* p = cell->mesh->vertices[i].position;
                cVec3 q(p[0], p[1], p[2]);
                TransformPoint(carry, q);
                p[0] = q.x, p[1] = q.y, p[2] = q.z;
            }
            MarkCellChanged(k.x, k.y, k.z, true, false);
        }
        SetTransform(placement);
        if (owner) owner->SetBranchTransform(placement);
        RecomputeVolumeNormals(*this);
        CommitBackups(false);
        return;
    }
    // The voxel volume rebuilt from its own triangles in the new lattice.
    SetTransform(placement);
    if (owner) owner->SetBranchTransform(placement);
    TriangleSoup soup;
    AddCellTriangles(soup, *this, &carry);
    Clear();
    VoxelizeTriangleSoup(this, soup, 0, false);
    CommitBackups(false);
    MakeVolumeCurrent(this);
    vertexIdPool.lastIssued = 0;
}

void BringVolumeToSpace(VolumeObject* volume, bool uniform) {
    if (volume) volume->NormalizeSpace(!uniform);
}

}  // namespace voxel

// Voxel operation wrappers: the whole-volume erosion, the pen surface dab
// and the cluster dab's copies.
#include "voxel/op_wrappers.h"

#include <cmath>

#include "paint/pen_shape.h"
#include "paint/stroke_state.h"
#include "voxel/brush_dab.h"
#include "voxel/surface_brushes.h"
#include "voxel/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

ClusterDabInput ClusterDabStore;

namespace {

constexpr int kErodeBatch = 10000;

cVec3 ThroughDirection(const cMat4& m, const cVec3& v) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

}  // namespace

void ClusterDabCopy(const cMat4& copy) {
    if (!CurrentVolume) return;
    cVec3 p = ClusterDabStore.point;
    TransformPoint(copy, p);
    const cVec3 v = ThroughDirection(copy, ClusterDabStore.vector);
    CurrentVolume->ClusterDab(p.x, p.y, p.z, v, copy);
}

void ClusterDabAllCopies(const cVec3& point, const cVec3& vector) {
    ClusterDabStore.point = point;
    ClusterDabStore.vector = vector;
    ApplyDabToCurrentVolume(ClusterDabCopy);
}

void VolumeObject::ErodeAll(int distance) {
    CellPass.erosion[0] = distance;
    CellPass.erosion[1] = int(0.75f * float(distance));
    CellPass.erosion[2] = int(0.6f * float(distance));
    DynArray<CellKey> list;
    auto run = [&] {
        if (list.Count() == 0) return;
        RunCellPass(list, ErodeCellPass);
        for (int i = 0; i < list.Count(); ++i) {
            const CellKey& k = list[i];
            VoxelCell* cell = FindCell(k.x, k.y, k.z);
            if (!cell) continue;
            cell->CompactIfUniform(true, false);
            MarkCellChanged(k.x, k.y, k.z, false, false);
        }
        list.NValues = 0;
    };
    ForEachVolumeCell(*this, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) {
        BackupCell(x, y, z);
        VoxelCell* cell = FindCell(x, y, z);
        if (!cell || !(cell->flags & kCellInside)) return;
        cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
        list.Add(CellKey{x, y, z});
        if (list.Count() > kErodeBatch) run();
    });
    run();
}

void VolumeObject::PenSurfaceDab(const cVec3& centre, float radius, const cVec3& direction, float weight) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z) || !(radius > 0)) return;
    SurfaceBrushParams& p = SurfaceBrush;
    LoadSurfacePenValues();
    // The frame comes in this volume's space already.
    if (paint::CurrentPen) GetPenFrame(p.penFrame[0], p.penFrame[1], p.penFrame[2], true);
    p.dabCentre = centre;
    p.dabRadius = radius;
    p.pushStrength = weight;
    p.strength = 0;
    cVec3 n = direction;
    WorldDirToVolume(n);
    p.meanNormal = n;
    p.penDirection = paint::Stroke.PenNormal;
    SurfaceWalkSphere(centre, radius, PenShapeFlattenVertex);
}

}  // namespace voxel

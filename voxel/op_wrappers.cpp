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

}  // namespace

void ClusterDabCopy(const cMat4& /*copy*/) {
    // The volume carries the copy's mirrored placement during the call, so
    // its own world-to-volume transform takes the world values into the copy
    // and the scene transform needs no further instance matrix.
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    cVec3 p = ClusterDabStore.point;
    volume->WorldToVolume(p);
    cVec3 v = ClusterDabStore.vector;
    volume->WorldVectorToVolume(v);
    volume->ClusterDab(p.x, p.y, p.z, v, cMat4::Identity);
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

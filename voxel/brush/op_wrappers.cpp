// Voxel operation wrappers: the whole-volume erosion, the pen surface dab
// and the cluster dab's copies.
#include "voxel/brush/op_wrappers.h"

#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/scene_probes.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

ClusterDabInput ClusterDabStore;
CapsuleDabField CapsuleDabValues;
bool CapsuleDabSubtract = false;
CapsuleDabInput CapsuleDabStore;
CopyTubeDabInput CopyTubeDabStore;
TwoPointVolumeOpInput TwoPointVolumeOpStore;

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

float CapsuleDabPlainField(float x, float y, float z) {
    const CapsuleDabField& c = CapsuleDabValues;
    const cVec3 p(x, y, z);
    float h = (p - c.start).Dot(c.axis) / c.length;
    h = h < 0 ? 0 : h > 1 ? 1 : h;
    const float dist = std::sqrt(p.DistanceSq(c.start + c.axis * (h * c.length)));
    return (c.startRadius + c.radiusChange * h - dist) / c.falloff + 0.5f;
}

float CapsuleDabShownVolumesField(float x, float y, float z) {
    const float inside = CapsuleDabPlainField(x, y, z);
    if (!(inside > 0) || !CapsuleDabValues.volume) return 0;
    cVec3 world(x, y, z);
    CapsuleDabValues.volume->VolumeToWorld(world);
    return std::fmin(inside, ProbeInstancesMax(world.x, world.y, world.z, false) / 65535.0f);
}

void CapsuleDabCopy(const cMat4& copy) {
    const CapsuleDabInput& s = CapsuleDabStore;
    if (!s.volume) return;
    const cVec3 p0 = WorldPointInCopy(copy, *s.volume, s.p0), p1 = WorldPointInCopy(copy, *s.volume, s.p1);
    paint::SetupStrokeCurve();
    s.volume->CapsuleDab(p0, p1, s.r0, s.r1);
}

namespace {

// Publishes the capsule between two volume points for its field functions
// and gives its box.
DabBox PublishCapsule(VolumeObject& v, const cVec3& p0, const cVec3& p1, float r0, float r1) {
    CapsuleDabField& c = CapsuleDabValues;
    const cVec3 span = p1 - p0;
    const float length = span.Length();
    c.start = p0;
    c.axis = length > 0 ? span * (1 / length) : cVec3(1, 0, 0);
    c.length = length > 0 ? length : 1e-10f;
    c.startRadius = r0;
    c.radiusChange = r1 - r0;
    c.falloff = float(v.rampWidth > 0 ? v.rampWidth : 4);
    c.volume = &v;
    DabBox box;
    for (int a = 0; a < 3; ++a) {
        box.min[a] = std::fmin(p0[a] - r0, p1[a] - r1);
        box.max[a] = std::fmax(p0[a] + r0, p1[a] + r1);
    }
    return box;
}

bool Finite(const cVec3& p0, const cVec3& p1, float r0, float r1) {
    return std::isfinite(p0.x + p0.y + p0.z + p1.x + p1.y + p1.z + r0 + r1);
}

}  // namespace

void VolumeObject::CapsuleDab(const cVec3& p0, const cVec3& p1, float r0, float r1) {
    if (!Finite(p0, p1, r0, r1)) return;
    const DabBox box = PublishCapsule(*this, p0, p1, r0, r1);
    GetPenFrame(BrushDab.penFrame[0], BrushDab.penFrame[1], BrushDab.penFrame[2], true);
    if (CapsuleDabSubtract) {
        // The volume leaves the shown-volume sampling while it takes away
        // what the others hold there.
        const uint8_t shown = visible;
        visible = 0;
        ApplyDabCpu(CapsuleDabShownVolumesField, p0, box, 1, false, false, false);
        visible = shown;
    } else {
        ApplyDabCpu(CapsuleDabPlainField, p0, box, 0, false, false, false);
    }
}

void VolumeObject::CopyTubeDab(const cVec3& p0, const cVec3& p1, float r0, float r1, bool empty) {
    if (!Finite(p0, p1, r0, r1)) return;
    const DabBox box = PublishCapsule(*this, p0, p1, r0, r1);
    DragCopyParams& k = DragCopy;
    k.source = this;
    k.fromBackup = true;
    k.invert = false;
    k.a = p0;
    k.axis = CapsuleDabValues.axis;
    k.length = CapsuleDabValues.length > 0 ? CapsuleDabValues.length : 1e-20f;
    k.rA = r0;
    k.dr = r1 - r0;
    k.ramp = CapsuleDabValues.falloff;
    // The pen's place in the library is its shape kind, as for the drag
    // dabs: a picture or curve pen (above the radial profiles) also shapes
    // the copied tube.
    k.penShapeKind = paint::CurrentPenIndex;
    GetPenFrame(k.penSide, k.penAxis, k.penUp, true);
    k.penDirection = k.penAxis;
    VolumeVectorToWorld(k.penDirection);
    k.penDirection.Normalize();
    ApplyDabCpu(empty ? CopyTubeEmptyValue : CopyTubeSolidValue, p0, box, 0, false, false, false);
}

void CopyTubeDabCopy(const cMat4& copy) {
    const CopyTubeDabInput& s = CopyTubeDabStore;
    if (!s.volume) return;
    const cVec3 p0 = WorldPointInCopy(copy, *s.volume, s.p0), p1 = WorldPointInCopy(copy, *s.volume, s.p1);
    s.volume->CopyTubeDab(p0, p1, s.r0, s.r1, s.empty);
}

void CopyTubeDabAllCopies(VolumeObject& target, const cVec3& p0, const cVec3& p1, float r0, float r1, bool empty) {
    CopyTubeDabStore = CopyTubeDabInput{p0, p1, r0, r1, empty, &target};
    ApplyWithVolumeSymmetry(CopyTubeDabCopy, &target);
}

void TwoPointVolumeOpCopy(const cMat4& copy) {
    const TwoPointVolumeOpInput& s = TwoPointVolumeOpStore;
    if (!s.from || !s.to) return;
    const cVec3 p0 = WorldPointInCopy(copy, *s.from, s.p0), p1 = WorldPointInCopy(copy, *s.from, s.p1);
    s.from->TransferCapsule(s.to, p0, p1, s.r0, s.r1);
}

void HiddenSpaceTransferAllCopies(VolumeObject& volume, bool forward, const cVec3& p0, const cVec3& p1, float r0,
                                  float r1) {
    const HiddenSpaceDab pair = PrepareHiddenSpace(volume, forward);
    TwoPointVolumeOpStore = TwoPointVolumeOpInput{pair.from, pair.to, p0, p1, r0, r1};
    ApplyWithVolumeSymmetry(TwoPointVolumeOpCopy, &volume);
}

void VolumeObject::ErodeAll(int distance) {
    // The pass reads the samples at L + offset x distance in 32-bit lattice
    // coordinates: a distance beyond any volume's extent reads outside all
    // the same, and keeping it there keeps those sums from overflowing.
    constexpr int kFarthest = 1 << 24;
    if (distance > kFarthest) distance = kFarthest;
    if (distance < 0) distance = 0;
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

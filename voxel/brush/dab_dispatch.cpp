// Dispatch of the field dabs: each variant turns its dab description into a
// box, publishes what its field functions read and sends the dab to the GPU
// (when "UseCUDA" is on, its own conditions hold and the device takes it)
// or to the CPU dab. Main thread only.
#include <cmath>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/spatial.h"
#include "paint/strokes/picture_sampling.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

bool Finite(const comms::cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

DabBox UnionBox(const comms::cVec3& a, float ra, const comms::cVec3& b, float rb) {
    const comms::cVec3 ea(ra, ra, ra), eb(rb, rb, rb);
    return DabBox{comms::cVec3::Min(a - ea, b - eb), comms::cVec3::Max(a + ea, b + eb)};
}

bool PenHasSpotsOrSpacing() {
    const paint::BasicPenShape* pen = paint::CurrentPen;
    return pen && (pen->DrawBySpots || pen->UseSpacing);
}

// The pen frame in this volume's space, turned so that its second axis is
// the given direction.
void PublishPenFrame(VolumeObject& volume, const comms::cVec3& direction) {
    comms::cVec3* f = BrushDab.penFrame;
    volume.GetPenFrame(f[0], f[1], f[2], true);
    comms::cVec3 axis = direction;
    if (axis.Normalize() > 0) {
        f[1] = axis;
        OrthonormaliseFrame(axis, f[0], f[2]);
    }
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    BrushDab.penFalloff = falloff;
    // The pen's place in the library is its profile kind: 0 to 5 the radial
    // profiles, the picture and curve pens after them.
    BrushDab.penProfileMode = paint::CurrentPenIndex;
}

// The shape values both capsule dabs and the segment dab publish.
void PublishShape(VolumeObject& volume, const comms::cVec3& p0, const comms::cVec3& p1, float length, float r0,
                  float r1) {
    BrushDab.shapeStart = p0;
    comms::cVec3 axis = p1 - p0;
    axis.Normalize();
    BrushDab.shapeAxis = axis;
    BrushDab.shapeLength = length;
    BrushDab.startRadius = r0;
    BrushDab.radiusChange = r1 - r0;
    BrushDab.falloff = float(volume.rampWidth);
}

// The pen-texture capsule on the CPU: the drag functions read this volume
// at each point pushed along the pen, in place (point form, the sampling
// byte) from the samples as they stand, else from the state before the
// stroke. A union pulls matter out along the pen (the push vector points
// out of the surface, so it is read from behind the point); a subtract
// reads in front of it, inverted, and files the surface back. Returns the
// function for the CPU dab.
DabFunction PublishPenDrag(VolumeObject& volume, const CapsuleShape& c, float length, int32_t type, bool pointForm) {
    DragCopyParams& k = DragCopy;
    k.source = &volume;
    k.fromBackup = !pointForm;
    k.invert = type != kDabUnion;
    k.pushSign = type != kDabUnion;
    k.a = c.p0;
    k.axis = BrushDab.shapeAxis;
    k.length = length > 0 ? length : 1e-20f;
    k.rA = c.r0;
    k.dr = c.r1 - c.r0;
    k.dA = BrushDab.startDirection;
    k.dd = BrushDab.directionChange;
    k.sA = BrushDab.startDepth;
    k.ds = BrushDab.depthChange;
    k.ramp = float(volume.rampWidth);
    float depth = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    k.penDepth = depth;
    k.penSide = BrushDab.penFrame[0];
    k.penAxis = BrushDab.penFrame[1];
    k.penUp = BrushDab.penFrame[2];
    k.penDirection = paint::Stroke.PenNormal;
    k.penShapeKind = BrushDab.penProfileMode;
    // Without a pen picture the pattern factor is 1: the plain functions
    // give the same values for less.
    const bool patterned = paint::PenPicturesActive();
    if (pointForm) return patterned ? DragValuePointsPatterned : DragValuePoints;
    return patterned ? DragValueSegmentsPatterned : DragValueSegments;
}

}  // namespace

bool VolumeObject::IsGpuDabSize(float r) const {
    const paint::BasicPenShape* pen = paint::CurrentPen;
    if (r >= 10 && paint::StrokeMode <= 0 && !(pen && pen->UseSpacing)) return r < 64;
    const int mode = VoxelToolMode();
    if (mode == 5 || mode == 6 || mode == 7) return false;
    return r < 64;
}

void VolumeObject::applyBrushDab(float x, float y, float z, float r, bool subtract, bool relative) {
    // Script and menu values: nothing for a radius that is not positive or a
    // point that is not a number.
    const comms::cVec3 centre(x, y, z);
    if (!(r > 0) || !std::isfinite(r) || !Finite(centre)) return;
    const comms::cVec3 e(r, r, r);
    const DabBox box{centre - e, centre + e};
    BrushDab.sphereCentre = centre;
    BrushDab.sphereRadiusSq = r * r;
    BrushDab.sphereFalloffScale = float(rampWidth) / r;
    const int32_t type = subtract ? kDabSubtract : kDabUnion;
    if (UseCUDA && ApplyDabGpu(SphereField, centre, box, type, relative, false, false, 0)) return;
    ApplyDabCpu(SphereField, centre, box, type, relative, false, false);
}

void VolumeObject::ApplyPenCapsuleDab(PenCapsuleDabRecord dab) {
    CapsuleShape& c = dab.shape;
    const float d = (c.p1 - c.p0).Length();
    if (c.n0.Dot(c.n1) < 0.5f) {
        comms::cVec3 n = c.n0 + c.n1;
        n.Normalize();
        c.n0 = c.n1 = n;
    }
    const DabBox box = UnionBox(c.p0, c.r0, c.p1, c.r1);
    PublishShape(*this, c.p0, c.p1, d == 0 ? 1e-20f : d, c.r0, c.r1);
    BrushDab.samplingVolume = this;
    BrushDab.startDirection = c.n0;
    BrushDab.directionChange = c.n1 - c.n0;
    BrushDab.shapeKind = dab.type;
    const float sign = dab.type ? -1.0f : 1.0f;
    BrushDab.startDepth = c.s0 * sign;
    BrushDab.depthChange = (c.s1 - c.s0) * sign;
    PublishPenFrame(*this, c.n0);
    // In place the pen functions read the state from before the stroke.
    BrushDab.fromBackup = dab.sampling ? 0 : 1;

    float penRadius = paint::PenRadius;
    WorldLengthToVolume(penRadius);
    const float reach = std::fmax(penRadius, (c.r0 + c.r1 + d) / 2);
    if (UseCUDA && IsGpuDabSize(penRadius) && IsGpuDabSize(reach) &&
        ApplyDabGpu(CarveFieldBounded, c.p0, box, dab.type, false, false, false, 1))
        return;
    DabFunction f = PlainCapsuleField;
    if (dab.usePen) f = PublishPenDrag(*this, c, d, dab.type, dab.sampling != 0);
    ApplyDabCpu(f, c.p0, box, dab.type, false, true, dab.sampling != 0);
    BrushDab.fromBackup = 0;
    DragCopy.source = nullptr;
}

void VolumeObject::ApplyCarveCapsuleDab(CarveCapsuleDabRecord dab) {
    CapsuleShape& c = dab.shape;
    // A pen stamping spots (or spaced) carves at the start point only.
    if (PenHasSpotsOrSpacing()) {
        c.p1 = c.p0;
        c.n1 = c.n0;
    }
    if (c.n0.Dot(c.n1) < 0.5f) c.n1 = c.n0;
    float d = (c.p1 - c.p0).Length();
    if (d == 0) d = 1e-10f;
    const DabBox box = UnionBox(c.p0, c.r0, c.p1, c.r1);
    PublishShape(*this, c.p0, c.p1, d, c.r0, c.r1);
    BrushDab.startDirection = c.n0;
    BrushDab.directionChange = c.n1 - c.n0;
    BrushDab.startDepth = c.s0;
    BrushDab.depthChange = c.s1 - c.s0;
    BrushDab.modeValue = dab.modeValue;
    BrushDab.shapeKind = dab.type;
    PublishPenFrame(*this, c.n0 + c.n1);
    const DabFunction f = BrushDab.carveVariant ? CarveFieldOffset : CarveFieldBounded;
    if (UseCUDA && !BrushDab.forceCpu && ApplyDabGpu(f, c.p0, box, dab.type, false, false, false, 0)) return;
    ApplyDabCpu(f, c.p0, box, dab.type, false, true, false);
}

void VolumeObject::ApplySegmentDab(SegmentDabRecord dab) {
    float d = (dab.p1 - dab.p0).Length();
    if (d == 0) d = 1e-10f;
    const DabBox box = UnionBox(dab.p0, dab.r0, dab.p1, dab.r1);
    PublishShape(*this, dab.p0, dab.p1, d, dab.r0, dab.r1);
    BrushDab.shapeKind = dab.kind;
    BrushDab.sphereFalloffScale = float(rampWidth);
    if (UseAltSegmentField) {
        ApplyDabCpu(AltSegmentField, dab.p0, box, dab.kind, false, false, false);
        return;
    }
    if (UseCUDA && dab.kind != kDabIntersect &&
        ApplyDabGpu(SegmentField, dab.p0, box, dab.kind, dab.relative != 0, false, false, 0))
        return;
    ApplyDabCpu(SegmentField, dab.p0, box, dab.kind, false, false, false);
}

void VolumeObject::ApplyMoveDab(const comms::cVec3& c0, float r0, const comms::cVec3& v1, const comms::cVec3& q,
                                float r1, const comms::cVec3& v2, float strength, const comms::cVec3& v3) {
    // Values that name no cell range change nothing.
    constexpr float kLimit = 1.0e9f;
    if (!Finite(c0) || !Finite(q) || !Finite(v3) || !(r0 > 0) || !(r0 < kLimit) || !(std::fabs(c0.x) < kLimit) ||
        !(std::fabs(c0.y) < kLimit) || !(std::fabs(c0.z) < kLimit))
        return;
    if (UseCUDA) {
        // The device path assumes the camera axes keep their lengths in
        // volume space.
        bool even = true;
        if (comms::cViewer* camera = comms::RenderSystem::GetCamera()) {
            float len[3];
            for (int a = 0; a < 3; ++a) {
                const comms::cVec4 row = camera->inverseView.GetRow(a);
                comms::cVec3 axis(row.x, row.y, row.z);
                WorldVectorToVolume(axis);
                len[a] = comms::ApproxSqrt(axis.LengthSq());
            }
            const float k2 = len[1] / len[0], k3 = len[2] / len[0];
            even = k2 >= 0.98f && k2 <= 1.02f && k3 >= 0.98f && k3 <= 1.02f;
        }
        float d = (c0 - q).Length();
        if (even && IsGpuDabSize(r0 / 2 + r1 / 2 + d)) {
            if (d == 0) d = 1e-10f;
            const DabBox box = UnionBox(c0, r0, q, r1);
            PublishShape(*this, c0, q, d, r0, r1);
            BrushDab.startDirection = v1;
            BrushDab.directionChange = v2 - v1;
            BrushDab.moveOffset = v3;
            BrushDab.moveStrength = strength;
            BrushDab.sampling = 1;
            if (ApplyDabGpu(SegmentField, c0, box, kDabUnion, false, false, false, strength != 0 ? 2 : 3)) return;
        }
    }

    // The CPU branch: every cell of the radius rewritten from the volume as
    // it was before the pass.
    CurrentDab.centre = c0;
    CellPass.radius = r0;
    CellPass.strength = strength;
    CellPass.moveOffset = v3;
    const int32_t lo[3] = {int32_t(std::floor((c0.x - r0) / 8)), int32_t(std::floor((c0.y - r0) / 8)),
                           int32_t(std::floor((c0.z - r0) / 8))};
    const int32_t hi[3] = {int32_t(std::floor((c0.x + r0) / 8)), int32_t(std::floor((c0.y + r0) / 8)),
                           int32_t(std::floor((c0.z + r0) / 8))};
    DynArray<CellKey> list;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                list.Add(CellKey{x, y, z});
                if (VoxelCell* cell = GetCell(x, y, z, true, true, false)) {
                    FreeSampleBlock(cell->editBlock);
                    cell->editBlock = AllocSampleBlock();
                }
            }
    RunCellPass(list, MoveCellPass);
    SwapPendingBlocks(*this, list, false);
}

}  // namespace voxel

#include "voxel/tool/voxel_dabs.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/brush/freeze_ops.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/brush/op_wrappers.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/sample_gather.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/param_commands.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

bool MoveBasedGrowth = true;
bool AccurateSmoothing = false;
bool SoftScrape = false;
float PlaneSoftnessByMode[2] = {0, 0};
int ExtrudeDirMode52 = 0;
bool BrushFalloffOption = true;
int SurfaceSign = 0;

bool ActsOnGhosts() { return (GhostVolumes & 1) != 0; }

namespace {

// Puts a value back when the scope ends.
template <class T>
class Restore {
public:
    explicit Restore(T& v) : ref_(v), saved_(v) {}
    Restore(T& v, T now) : ref_(v), saved_(v) { v = now; }
    ~Restore() { ref_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& ref_;
    T saved_;
};

cVec3 ToWorld(const VolumeObject& v, cVec3 p) {
    v.VolumeToWorld(p);
    return p;
}
cVec3 DirToWorld(const VolumeObject& v, cVec3 d) {
    v.VolumeVectorToWorld(d);
    return d;
}

// The global strength of the stroke engine (the pen depth).
float& GlobalStrength() { return ui::opt::GeneralPen.DeepDegree; }

// The strength of a grow dab per unit of the global strength.
constexpr float kGrowStrengthPerDepth = 2.0f;

// The world point of a surface dab, taken into each symmetry copy's space.
struct SurfaceDabSlot {
    cVec3 point{0, 0, 0};
    float radius = 0;
    float strength = 0;
    int kind = 0;
    VolumeObject* volume = nullptr;
};
SurfaceDabSlot SurfaceSlot;

}  // namespace

// ---------------------------------------------------------------------------
// The engine's operations

void PointDabAllCopies(VolumeObject& v, const cVec3& p, float radius, float strength, int value) {
    SurfaceSlot = {ToWorld(v, p), radius, strength, value, &v};
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            cVec3 c = SurfaceSlot.point;
            SurfaceSlot.volume->WorldToVolume(c);
            SurfaceSlot.volume->SmoothDab(c.x, c.y, c.z, SurfaceSlot.radius, SurfaceSlot.strength, SurfaceSlot.kind);
        },
        &v);
}

void DabOperations::ApplyPointDab(VolumeObject& v, const cVec3& p, float radius, float strength, int value) {
    PointDabAllCopies(v, p, radius, strength, value);
}

void DabOperations::ApplySegment(VolumeObject& v, const cVec3& p0, const cVec3& n0, float s0, const cVec3& p1,
                                 const cVec3& n1, float s1, float r0, float r1, bool inverted, int usePen,
                                 int sampling) {
    v.PenCapsuleDabAllCopies(ToWorld(v, p0), DirToWorld(v, n0), s0, ToWorld(v, p1), DirToWorld(v, n1), s1, r0, r1,
                             inverted ? kDabSubtract : kDabUnion, usePen != 0, sampling != 0);
}

void DabOperations::ApplySegmentShape(VolumeObject& v, const cVec3& p0, const cVec3& n0, float s0, const cVec3& p1,
                                      const cVec3& n1, float s1, float r0, float r1, float value, bool inverted,
                                      bool /*doubleSided*/, int carveVariant, int forceCpu) {
    v.CarveCapsuleDabAllCopies(ToWorld(v, p0), DirToWorld(v, n0), s0, ToWorld(v, p1), DirToWorld(v, n1), s1, r0, r1,
                               int32_t(value), inverted ? kDabSubtract : kDabUnion, carveVariant != 0,
                               forceCpu != 0);
}

void DabOperations::ApplyShapeStamp(VolumeObject& v, const cVec3& p0, const cVec3& p1, float r0, float r1,
                                    bool inverted, int /*value*/) {
    v.SegmentDabAllCopies(ToWorld(v, p0), ToWorld(v, p1), r0, r1, inverted ? kDabSubtract : kDabUnion);
}

void DabOperations::ApplyMirroredSegment(VolumeObject& v, const cVec3& p, const cVec3& direction, float radius,
                                         int value) {
    // The scrape grows its own cluster of cells: the radius and the value do
    // not enter it.
    (void)radius, (void)value;
    ClusterDabAllCopies(ToWorld(v, p), DirToWorld(v, direction));
}

void DabOperations::ApplyOrientedStamp(VolumeObject& v, const cVec3& p0, float r0, const cVec3& n0, const cVec3& p1,
                                       float r1, const cVec3& n1, float strength, const cVec3& motion) {
    v.MoveDabAllInstances(ToWorld(v, p0), r0, DirToWorld(v, n0), ToWorld(v, p1), r1, DirToWorld(v, n1), strength,
                          DirToWorld(v, motion));
}

void DabOperations::ApplyBoxStroke(VolumeObject& v, const cVec3& start, float radius, const cVec3& vector,
                                   bool additive) {
    const cVec3 s = ToWorld(v, start);
    v.StampSurfaceAllCopies(s.x, s.y, s.z, radius, DirToWorld(v, vector), additive ? 1 : 0);
}

void DabOperations::ApplyHiddenSpaceTransfer(VolumeObject& v, bool forward, const cVec3& p0, const cVec3& p1,
                                             float r0, float r1) {
    HiddenSpaceTransferAllCopies(v, forward, ToWorld(v, p0), ToWorld(v, p1), r0, r1);
}

void DabOperations::ApplyAtPointSymmetric(VolumeObject& v, const cVec3& p, float radius, int value) {
    const cVec3 w = ToWorld(v, p);
    const float point[3] = {w.x, w.y, w.z};
    v.MarkCellsSymmetric(point, radius, value != 0);
}

void DabOperations::ApplyPressureStroke(VolumeObject& v, const cVec3& p0, const cVec3& p1, float r0, float r1,
                                        bool inverted) {
    CopyTubeDabAllCopies(v, ToWorld(v, p0), ToWorld(v, p1), r0, r1, inverted);
}

void DabOperations::ApplySurfaceStroke(VolumeObject& v, const cVec3& p, float radius, float /*unused*/,
                                       const cVec3& /*vector*/, float strength) {
    SurfaceSlot = {ToWorld(v, p), radius, strength, 0, &v};
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            cVec3 c = SurfaceSlot.point;
            SurfaceSlot.volume->WorldToVolume(c);
            SurfaceSlot.volume->RunPenShapeSurfaceDab(c.x, c.y, c.z, SurfaceSlot.radius, SurfaceSlot.strength);
        },
        &v);
}

void DabOperations::ApplySurfaceDab(VolumeObject& v, int kind, const cVec3& p, float radius, float /*strength*/) {
    // The shell rebuild of mode 55 reads the meshes this dab moves.
    if (CurrentVoxMode == 55) WaitForSurfaceJob();
    SurfaceDabStore = SurfaceDabInput{ToWorld(v, p), radius, kind, &v};
    ApplyWithVolumeSymmetry(SurfaceDabCopy, &v);
}

void DabOperations::ApplySurfaceGrab(VolumeObject& v, const cVec3& /*from*/, const cVec3& to, float radius,
                                     float /*strength*/) {
    v.PinchSurfaceAllCopies(ToWorld(v, to), radius);
}

void DabOperations::ApplyPoseSegment(VolumeObject& v, const cVec3& p0, const cVec3& p1, float r0, float r1,
                                     float strength, bool inverted, bool airbrush) {
    // The freeze brush: inverted thaws, the airbrush adds in soft steps.
    FreezeSegment(&v, ToWorld(v, p0), r0, ToWorld(v, p1), r1, inverted, strength, strength, airbrush);
}

void DabOperations::MergeAtPoint(VolumeObject& v, const cVec3& /*point*/, const cVec3& /*normal*/) {
    if (MergeWithPen(v, GetVoxelTool().IsActionInverted(), app::IsShiftPressed())) MergePenLatched = true;
}

void DabOperations::WaitForJob(VolumeObject& /*v*/) { WaitForSurfaceJob(); }

DabOperations& EngineDabOperations() {
    static DabOperations ops;
    return ops;
}

// ---------------------------------------------------------------------------
// The dab table

float StrokeDabSpacing(int mode, int strokeKind) {
    return (mode == 44 || mode == 45) && (strokeKind == 4 || strokeKind == 5) ? 0.05f : 0.33f;
}

namespace {

// The kind of the surface dab of operations 49 to 60 that take one.
int SurfaceKindOf(int op) {
    switch (op) {
        case 41: return 0;
        case 49: return 10;
        case 50: return 1;
        case 51: return 2;
        case 52: return 3;
        case 55: return 5;
        case 57: return 6;
        case 59: return 7;
        default: return -1;
    }
}

// What every operation reads: the frame, the volume and its operations, and
// the values taken from the frame once.
struct DabCall {
    const DabFrame& f;
    VolumeObject& v;
    DabOperations& ops;
    int op;
    const StrokeDab* d;
    int n;
    float g;
    cVec3 zero;
    cVec3 hitIn;

    // The two ends of operations 8 and 20, each lifted along its own normal.
    cVec3 LiftedPrev() const {
        return f.prevPoint + f.prevNormal * (f.sphereExtrusion * f.prevRadius * f.pressure2);
    }
    cVec3 LiftedHit() const { return f.hitPoint + f.hitNormal * (f.sphereExtrusion * f.radius * f.pressure2); }
};

// The tools that work at the point under the pen (smooth, fill, pinch,
// follow) dab once a frame at the hit. A frame whose path reaches farther
// than 0.3 of the dab's radius from the last dab (a quick drag, or a slow
// frame that took many moves at once) lays more dabs first, at the
// stroke's dabs of the frame (a third of the radius apart), so that a drag across a ridge works on the ridge
// and not only where the frames happened to land. lay(point, radius, last)
// gets each point with the point laid before it (from the first: start).
template <class Lay>
void AlongFramePath(const DabCall& c, const cVec3& start, Lay&& lay) {
    const DabFrame& f = c.f;
    const float spacing = f.radius * 0.3f, apart = spacing * spacing;
    // A held stroke's list opens with the dab the last frame ended with.
    cVec3 last = start;
    for (int i = f.strokeContinued ? 1 : 0; i < c.n; ++i) {
        const cVec3& p = c.d[i].position;
        if (p.DistanceSq(last) < apart || p.DistanceSq(f.hitPoint) < apart) continue;
        lay(p, f.radius, last);
        last = p;
    }
    lay(f.hitPoint, f.radius, last);
}

bool GrowAtDabs(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    // The grow strength is twice the pen depth: the default depth of
    // one half gives the smoothing-with-strength rule its full degree
    // and the strength 1, so that one stroke raises a ridge that
    // shows at once (half of that left it a third of a voxel high).
    const float grow = kGrowStrengthPerDepth * c.g;
    Restore<float> smooth(paint::SmoothDegree, std::fmin(grow, 1.0f));
    for (int i = 1; i < c.n; ++i)
        c.ops.ApplyPointDab(c.v, c.d[i].position, c.d[i].radius, c.d[i].strength * (f.inverted ? grow : -grow), 0);
    return true;
}

bool SmoothUnderStroke(const DabCall& c) {
    const DabFrame& f = c.f;
    if (f.surfaceMode) {
        Restore<float> strength(GlobalStrength(), 0.0f);
        Restore<bool> limit(paint::EnableFarPlane, false);
        // No strength, the smoothing amount alone: the dabs relax the
        // surface under them.
        Restore<float> smoothing(SurfaceSmoothAmount, paint::SmoothDegree * f.pressure1);
        for (int i = 0; i < c.n; ++i) c.ops.ApplySurfaceStroke(c.v, c.d[i].position, c.d[i].radius, 0, c.zero, 0);
        return true;
    }
    if (f.busy17 || (f.surfaceToolActive && !f.voxel17)) return false;
    c.ops.WaitForJob(c.v);
    AlongFramePath(c, f.prevHitPoint, [&](const cVec3& p, float r, const cVec3&) { c.ops.ApplyPointDab(c.v, p, r, 0, 0); });
    return true;
}

bool PointDabAtHit(const DabCall& c) {
    const DabFrame& f = c.f;
    Restore<float> smooth(paint::SmoothDegree, std::fmin(c.g, 1.0f));
    AlongFramePath(c, f.prevHitPoint,
                   [&](const cVec3& p, float r, const cVec3&) { c.ops.ApplyPointDab(c.v, p, r, 0, f.inverted ? -1 : 2); });
    return true;
}

bool PenCapsulesThenPointDabs(const DabCall& c) {
    const StrokeDab* d = c.d;
    for (int i = 1; i < c.n; ++i)
        c.ops.ApplySegment(c.v, d[i - 1].position, -d[i - 1].normal, c.g * d[i - 1].strength, d[i].position,
                           -d[i].normal, c.g * d[i].strength, d[i - 1].radius, d[i].radius, c.f.inverted, 0, 0);
    for (int i = 0; i < c.n; ++i) c.ops.ApplyPointDab(c.v, d[i].position, d[i].radius, 0, 0);
    return true;
}

bool CarvingCapsules(const DabCall& c) {
    const DabFrame& f = c.f;
    const StrokeDab* d = c.d;
    const float g = c.g;
    if (f.areaShape != 0 || f.perDabFlag) return false;
    const bool byTool = c.op == 10;
    const cVec3 dir = -f.toolDirection;
    // The rasp files matter away unless Ctrl is held, as its area stroke
    // does: its action is the other way round from the capsules'.
    const bool inverted = byTool ? !f.inverted : f.inverted;
    for (int i = 1; i < c.n; ++i)
        c.ops.ApplySegmentShape(c.v, d[i - 1].position, byTool ? dir : -d[i - 1].normal, g * d[i - 1].strength,
                                d[i].position, byTool ? dir : -d[i].normal, g * d[i].strength, d[i - 1].radius,
                                d[i].radius, 0, inverted, f.doubleSided, 0, byTool ? 1 : 0);
    return true;
}

bool PenCapsulesInPlace(const DabCall& c) {
    const DabFrame& f = c.f;
    const StrokeDab* d = c.d;
    const float g = c.g;
    if (!f.pointerMoved) return false;
    if (f.singleSegment2) {
        c.ops.ApplySegment(c.v, f.anchor, c.hitIn, g, f.hitPoint, c.hitIn, g, f.penRadius, f.penRadius, f.inverted,
                           1, 1);
        return true;
    }
    {
        Restore<bool> falloff(BrushFalloffOption, false);
        for (int i = 1; i < c.n; ++i) {
            const float s = 0.1f * g * d[i].strength;
            c.ops.ApplySegment(c.v, d[i].position, -d[i].normal, s, d[i].position, -d[i].normal, s, d[i].radius,
                               d[i].radius, f.inverted, 1, 1);
        }
    }
    BrushFalloffOption = true;
    return true;
}

bool PenCapsulesBackwards(const DabCall& c) {
    const DabFrame& f = c.f;
    const StrokeDab* d = c.d;
    const float g = c.g;
    if (f.singleSegment) {
        c.ops.ApplySegment(c.v, f.anchor, c.hitIn, 1.0f, f.hitPoint, c.hitIn, 1.0f, f.penRadius, f.penRadius,
                           f.inverted, 1, 0);
        return true;
    }
    // From the newer dab back to the older one.
    for (int i = 1; i < c.n; ++i)
        c.ops.ApplySegment(c.v, d[i].position, -d[i].normal, g * d[i].strength, d[i - 1].position, -d[i - 1].normal,
                           g * d[i - 1].strength, d[i].radius, d[i - 1].radius, f.inverted, 1, 0);
    return true;
}

bool ShapeStamps(const DabCall& c) {
    const DabFrame& f = c.f;
    const StrokeDab* d = c.d;
    if (f.areaShape != 0) return false;
    if (f.stampShape) {
        for (int i = 0; i < c.n; ++i)
            c.ops.ApplyShapeStamp(c.v, d[i].position, d[i].position, d[i].radius, d[i].radius, f.inverted, 0);
    } else {
        c.ops.ApplyShapeStamp(c.v, c.LiftedPrev(), c.LiftedHit(), f.prevRadius, f.radius, f.inverted, 0);
    }
    return true;
}

// One dab of the plane: the cluster at the point, smoothed after it with the
// soft scrape.
void ScrapeAt(const DabCall& c, const cVec3& p, const cVec3& direction) {
    c.ops.ApplyMirroredSegment(c.v, p, direction, c.f.penRadius, 0);
    if (c.f.softScrape) {
        Restore<bool> accurate(AccurateSmoothing, true);
        c.ops.ApplyPointDab(c.v, p, c.f.penRadius, 0, 0);
    }
}

// The plane lays a dab at the hit in every frame the pointer moves. A frame
// whose path reaches farther than half the pen's radius from the last dab
// (a quick drag, or a slow frame that took many moves at once) lays more
// dabs along it, so that none of the path goes without; the stroke's first
// frame begins with one where the stroke begins.
bool ScrapeAtHit(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    const float spacing = f.penRadius * 0.5f, apart = spacing * spacing;
    // A held stroke's list opens with the dab the last frame ended with.
    int i = f.strokeContinued ? 1 : 0;
    bool laid = f.strokeContinued;
    cVec3 last = f.prevHitPoint;
    for (; i < c.n; ++i) {
        const cVec3& p = c.d[i].position;
        if (laid && (p.DistanceSq(last) < apart || p.DistanceSq(f.hitPoint) < apart)) continue;
        ScrapeAt(c, p, -c.d[i].normal);
        last = p;
        laid = true;
    }
    ScrapeAt(c, f.hitPoint, c.hitIn);
    return true;
}

bool PushAlongNormal(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    const float s = c.g * f.strokePressure * (f.inverted ? 1.0f : -1.0f);
    AlongFramePath(c, f.prevHitPoint, [&](const cVec3& p, float r, const cVec3&) {
        c.ops.ApplyOrientedStamp(c.v, p, r, f.hitNormal, p, r, f.hitNormal, s, c.zero);
    });
    return true;
}

// The frame's motion is shared among the dabs laid along its path: each
// drags by the step from the dab before it, so that together they drag the
// relief as far as the pointer went.
bool DragAlongMotion(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    const float k = c.g * f.strokePressure;
    AlongFramePath(c, f.prevPoint, [&](const cVec3& p, float r, const cVec3& last) {
        c.ops.ApplyOrientedStamp(c.v, p, r, f.hitNormal, p, r, f.hitNormal, 0, (last - p) * k);
    });
    return true;
}

// Move carries the surface round the stroke's start by the straight vector
// from the start to the pointer's point on the plane through the start that
// faces the view; every vertex is displaced from where it stood when the
// stroke began. A long drag across a convex surface thus carries the start's
// skin along the chord beneath that surface: a hollow stays where the stroke
// began, and near the end, where the chord comes up to the surface again, the
// skin over it is thinner than a lattice step. The write-back gives every
// lattice point the side of the moved surface, but samples a step apart hold
// such a skin as points that touch by an edge or a corner, and it is drawn
// with small dark marks there: the drag and the lattice, not a loss in the
// write-back.
bool BoxStrokeFromStart(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!ThroughAllVolumes) {
        c.ops.ApplyBoxStroke(c.v, f.boxStart, f.penRadius, f.hitPoint - f.boxStart);
        return true;
    }
    // Every shown volume moves with the stroke: the start, the hit and the
    // radius go back to the world and into each instance's own space.
    const cVec3 start = ToWorld(c.v, f.boxStart), hit = ToWorld(c.v, f.hitPoint);
    float worldRadius = f.penRadius;
    c.v.VolumeLengthToWorld(worldRadius);
    VoxTreeBranch* before = CurrentVoxTreeBranch();
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume || (e.branch && e.branch->Ghost && !ActsOnGhosts())) continue;
        if (e.branch) MakeBranchCurrent(e.branch);
        cVec3 s = start, h = hit;
        e.WorldToInstance(s);
        e.WorldToInstance(h);
        float r = worldRadius;
        e.volume->WorldLengthToVolume(r);
        c.ops.ApplyBoxStroke(*e.volume, s, r, h - s);
        e.volume->RefreshSurface();
    }
    if (before) MakeBranchCurrent(before);
    return true;
}

// Where the ray from p towards the eye leaves the matter the volume held when
// the stroke began (the cells' backups keep it until the stroke's step is
// written); p itself when it lies on or outside that matter already. The
// hide stroke picks the surface it has just opened: each dab taken there
// would hide the next pen radius below the floor the dab before it left, and
// a slow stroke would dig a tunnel many radii deep instead of hiding the
// matter under the pen.
cVec3 OnStrokeStartSurface(VolumeObject& v, const cVec3& p, const cVec3& eye) {
    constexpr float kInside = 32768.0f, kStep = 0.5f, kReach = 1024.0f;
    cVec3 d = eye - p;
    const float length = d.Length();
    if (!(length > kStep) || !std::isfinite(length)) return p;
    d = d * (1.0f / length);
    const float reach = std::fmin(length, kReach);
    float before = v.SampleTrilinear(p.x, p.y, p.z, true);
    if (!(before >= kInside)) return p;
    for (float t = kStep; t <= reach; t += kStep) {
        const cVec3 q = p + d * t;
        const float value = v.SampleTrilinear(q.x, q.y, q.z, true);
        if (value < kInside) {
            // Between the last sample inside and this one.
            const float k = (before - kInside) / (before - value);
            return p + d * (t - kStep + kStep * k);
        }
        before = value;
    }
    return p;
}

bool HiddenSpaceTransfer(const DabCall& c) {
    const DabFrame& f = c.f;
    if (f.areaShape != 0) return false;
    const bool hiding = !f.inverted;
    cVec3 prev = f.prevPoint, hit = f.hitPoint;
    if (hiding && f.eyeKnown) {
        prev = OnStrokeStartSurface(c.v, prev, f.eye);
        hit = OnStrokeStartSurface(c.v, hit, f.eye);
    }
    c.ops.ApplyHiddenSpaceTransfer(c.v, hiding, prev + f.prevNormal * (f.prevRadius * (1 - f.pressure2)),
                                   hit + f.hitNormal * (f.radius * (1 - f.pressure1)), f.prevRadius, f.radius);
    return true;
}

bool MarkCellsAtHit(const DabCall& c) {
    const DabFrame& f = c.f;
    c.ops.ApplyAtPointSymmetric(c.v, f.hitPoint, f.penRadius, f.inverted ? 0 : 1);
    VoxelUndoFlagsOnly = true;
    return true;
}

bool HiddenPressureStroke(const DabCall& c) {
    const DabFrame& f = c.f;
    if (f.areaShape != 0) return false;
    Restore<uint8_t> visible(c.v.visible, uint8_t(0));
    c.ops.ApplyPressureStroke(c.v, c.LiftedPrev(), c.LiftedHit(), f.prevRadius, f.radius, f.inverted);
    return true;
}

bool MergeByPen(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.mergeByPen) return false;
    c.ops.MergeAtPoint(c.v, f.hitPoint, f.hitNormal);
    return true;
}

bool SurfaceDabWhileMoving(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    c.ops.ApplySurfaceDab(c.v, 0, f.hitPoint, f.penRadius, 1.0f);
    return true;
}

bool GrabSurface(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    c.ops.ApplySurfaceGrab(c.v, f.prevHitPoint, f.hitPoint, f.penRadius, 1.0f);
    return true;
}

bool BoxStrokeFromLastHit(const DabCall& c) {
    const DabFrame& f = c.f;
    if (!f.pointerMoved) return false;
    // Each frame moves the surface by this frame's motion alone, so the
    // stamp adds to where the surface is: laid over the stroke's rest
    // positions, each frame would put back what the frames before it moved,
    // and the relief would never follow the pen more than one frame's step.
    c.ops.ApplyBoxStroke(c.v, f.prevHitPoint, f.penRadius, f.hitPoint - f.prevHitPoint, true);
    return true;
}

bool FlattenSurface(const DabCall& c) {
    const DabFrame& f = c.f;
    const StrokeDab* d = c.d;
    const float g = c.g;
    const int op = c.op;
    if (!f.pointerMoved || f.onFallbackPlane) return false;
    FlattenStepValue = PlaneSoftnessByMode[op - 44];
    const float k = op == 45 ? (f.inverted ? 0.2f : 0.1f) * g : 0.0f;
    SurfaceBrush.pushStrength = op == 45 && f.inverted ? 0.2f * g * f.strokePressure : 0.0f;
    if (f.strokeKind == 20) {
        c.ops.ApplySurfaceStroke(c.v, f.hitPoint - f.hitNormal * k, f.penRadius, 0, c.zero, 0);
    } else {
        for (int i = 0; i < c.n; ++i) {
            cVec3 normal = d[i].normal;
            c.v.VolumeDirToWorld(normal);
            paint::Stroke.PenNormal = normal;
            c.ops.ApplySurfaceStroke(c.v, d[i].position - d[i].normal * k, d[i].radius, 0, c.zero, 0);
        }
    }
    SurfaceBrush.pushStrength = 0;
    return true;
}

bool FlattenFractionDab(const DabCall& c) {
    const DabFrame& f = c.f;
    const float g = c.g;
    const int op = c.op;
    if (!f.pointerMoved) return false;
    Restore<float> strength(GlobalStrength());
    const float sign = f.inverted ? g : -g;
    SurfaceBrush.strength = op == 46 ? sign : 0.05f * sign;
    SurfaceBrush.flattenFraction = op == 46 ? 0.5f : 5e-9f;
    c.ops.ApplySurfaceDab(c.v, op == 46 ? 81 : 83, f.hitPoint, f.penRadius, 1.0f);
    return true;
}

bool SignedSurfaceStroke(const DabCall& c) {
    const DabFrame& f = c.f;
    SurfaceSign = f.inverted ? -1 : 1;
    const float s = std::fmax(c.g * f.pressure1, 0.01f);
    c.ops.ApplySurfaceStroke(c.v, f.hitPoint, f.radius, 0, c.zero, s);
    SurfaceSign = 0;
    return true;
}

bool ExtrudeSurface(const DabCall& c) {
    Restore<int> dir(ExtrudeDir, ExtrudeDirMode52);
    c.ops.ApplySurfaceDab(c.v, 3, c.f.hitPoint, c.f.penRadius, 1.0f);
    return true;
}

bool FreezeSegments(const DabCall& c) {
    const StrokeDab* d = c.d;
    for (int i = 1; i < c.n; ++i)
        c.ops.ApplyPoseSegment(c.v, d[i - 1].position, d[i].position, d[i - 1].radius, d[i].radius, 2 * c.g,
                               c.f.inverted, c.f.airbrush);
    return true;
}

bool ProfiledSurfaceDab(const DabCall& c) {
    const DabFrame& f = c.f;
    const int op = c.op;
    SurfaceBrush.strength = f.inverted ? c.g : -c.g;
    SurfaceBrush.flattenFraction = 0.5f;
    SurfaceBrush.profileVariant = op == 56 ? 0 : op == 58 ? 1 : 2;
    c.ops.ApplySurfaceDab(c.v, 82, f.hitPoint, f.penRadius, 1.0f);
    return true;
}

bool SurfaceDabOfKind(const DabCall& c) {
    c.ops.ApplySurfaceDab(c.v, SurfaceKindOf(c.op), c.f.hitPoint, c.f.penRadius, 1.0f);
    return true;
}

// The operations by number; a number without a row does nothing.
struct DabRow {
    int op;
    bool (*run)(const DabCall&);
};
constexpr DabRow kDabRows[] = {
    {0, GrowAtDabs},
    {1, SmoothUnderStroke},
    {2, PointDabAtHit},
    {3, PenCapsulesThenPointDabs},
    {4, CarvingCapsules},
    {9, CarvingCapsules},
    {10, CarvingCapsules},
    {5, PenCapsulesInPlace},
    {6, PenCapsulesInPlace},
    {7, PenCapsulesBackwards},
    {8, ShapeStamps},
    {11, ScrapeAtHit},
    {12, PushAlongNormal},
    {13, DragAlongMotion},
    {17, BoxStrokeFromStart},
    {18, HiddenSpaceTransfer},
    {19, MarkCellsAtHit},
    {20, HiddenPressureStroke},
    {31, MergeByPen},
    {41, SurfaceDabWhileMoving},
    {42, GrabSurface},
    {43, BoxStrokeFromLastHit},
    {44, FlattenSurface},
    {45, FlattenSurface},
    {46, FlattenFractionDab},
    {47, FlattenFractionDab},
    {48, SignedSurfaceStroke},
    {52, ExtrudeSurface},
    {53, FreezeSegments},
    {54, FreezeSegments},
    {56, ProfiledSurfaceDab},
    {58, ProfiledSurfaceDab},
    {60, ProfiledSurfaceDab},
    {49, SurfaceDabOfKind},
    {50, SurfaceDabOfKind},
    {51, SurfaceDabOfKind},
    {55, SurfaceDabOfKind},
    {57, SurfaceDabOfKind},
    {59, SurfaceDabOfKind},
};

}  // namespace

bool RunDabOperation(const DabFrame& f, VolumeObject& v, DabOperations& ops) {
    const DabCall call{f, v, ops, f.operation, f.dabs, f.dabs ? f.dabCount : 0, f.strength, {0, 0, 0}, -f.hitNormal};
    for (const DabRow& row : kDabRows)
        if (row.op == call.op) return row.run(call);
    return false;
}

// ---------------------------------------------------------------------------
// Snapping of the surface strokes onto the vertices under each dab

void GatherVertices(VolumeObject& volume, const cVec3& c, float radiusSq, DynArray<GatheredVertex>& out) {
    if (!(radiusSq > 0) || !std::isfinite(radiusSq)) return;
    const float r = std::sqrt(radiusSq);
    const float e = float(volume.cellEdge);
    int32_t lo[3], hi[3];
    const float cc[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a) {
        const float l = std::floor((cc[a] - r) / e), h = std::floor((cc[a] + r) / e);
        if (!std::isfinite(l) || !std::isfinite(h)) return;
        lo[a] = int32_t(std::fmax(l, float(volume.minCell[a])));
        hi[a] = int32_t(std::fmin(h, float(volume.maxCell[a])));
    }
    // The meshed cells the radius reaches go to the parallel gather of
    // surface samples, which skips marked cells and mends normals that are
    // not finite.
    DynArray<CellKey> cells;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z)
                if (const VoxelCell* cell = volume.FindCell(x, y, z); cell && cell->mesh) cells.Add(CellKey{x, y, z});
    if (cells.Count() == 0) return;
    DynArray<cVec3> positions, normals;
    cVec3 sum(0, 0, 0);
    RunSurfaceSampleGather(volume, cells, c, radiusSq, 0, false, positions, normals, sum);
    for (int i = 0; i < positions.Count() && i < normals.Count(); ++i) out.Add({positions[i], normals[i]});
}

void SnapStrokeDab(StrokeDab& dab, const GatheredVertex* vertices, int count) {
    const float r2 = dab.radius * dab.radius;
    if (!(r2 > 0)) return;
    double wsum = 0;
    cVec3 mean{0, 0, 0}, normals{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const float d2 = vertices[i].position.DistanceSq(dab.position);
        if (!(d2 < r2)) continue;
        // The squared distance is taken relative to the radius: (1 - d2)^4
        // over plain volume units would grow again beyond one unit and
        // weigh the farthest vertices the most.
        const float t = 1 - d2 / r2;
        const float w = t * t * t * t;
        wsum += w;
        mean = mean + vertices[i].position * w;
        normals = normals + vertices[i].normal * w;
    }
    if (!(wsum > 0)) return;
    mean = mean * float(1.0 / wsum);
    const float len = normals.Length();
    if (!(len > 0) || !std::isfinite(len)) return;
    const cVec3 nrm = normals * (-1.0f / len);
    dab.normal = nrm;
    dab.position = dab.position + nrm * (0.5f * (mean - dab.position).Dot(nrm));
}

void SnapStrokeDabs(VolumeObject& volume, StrokeDabList& dabs) {
    DynArray<GatheredVertex> gathered;
    for (int i = 0; i < dabs.Count(); ++i) {
        gathered.RemoveRange(0, gathered.Count());
        GatherVertices(volume, dabs[i].position, dabs[i].radius * dabs[i].radius, gathered);
        SnapStrokeDab(dabs[i], gathered.Count() ? &gathered[0] : nullptr, gathered.Count());
    }
}

}  // namespace voxel

#include "voxel/tool/voxel_dabs.h"

#include <cmath>

#include "app/input/input_queries.h"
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
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

bool MoveBasedGrowth = true;
bool AccurateSmoothing = false;
bool SoftScrape = false;
float PlaneSoftnessByMode[2] = {0, 0};
int ExtrudeDirMode52 = 0;
bool BrushFalloffOption = true;
bool PenDepthLimit = false;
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

void DabOperations::ApplyBoxStroke(VolumeObject& v, const cVec3& start, float radius, const cVec3& vector) {
    const cVec3 s = ToWorld(v, start);
    v.StampSurfaceAllCopies(s.x, s.y, s.z, radius, DirToWorld(v, vector), 0);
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
    CapsuleDabAllCopies(v, ToWorld(v, p0), ToWorld(v, p1), r0, r1, inverted);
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

void DabOperations::ApplySurfaceDab(VolumeObject& v, int kind, const cVec3& p, float radius, float strength) {
    SurfaceSlot = {ToWorld(v, p), radius, strength, kind, &v};
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            cVec3 c = SurfaceSlot.point;
            SurfaceSlot.volume->WorldToVolume(c);
            SurfaceSlot.volume->RunSurfaceBrushDab(c.x, c.y, c.z, SurfaceSlot.radius, 0.0f, SurfaceSlot.kind);
        },
        &v);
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

bool In(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v) return true;
    return false;
}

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

}  // namespace

bool RunDabOperation(const DabFrame& f, VolumeObject& v, DabOperations& ops) {
    const int op = f.operation;
    const StrokeDab* d = f.dabs;
    const int n = f.dabs ? f.dabCount : 0;
    const float g = f.strength;
    const cVec3 zero{0, 0, 0};
    const cVec3 hitIn = -f.hitNormal;
    // The two ends of operations 8 and 20, each lifted along its own normal.
    auto liftedPrev = [&] { return f.prevPoint + f.prevNormal * (f.sphereExtrusion * f.prevRadius * f.pressure2); };
    auto liftedHit = [&] { return f.hitPoint + f.hitNormal * (f.sphereExtrusion * f.radius * f.pressure2); };

    switch (op) {
        case 0: {
            if (!f.pointerMoved) return false;
            // The grow strength is twice the pen depth: the default depth of
            // one half gives the smoothing-with-strength rule its full degree
            // and the strength 1, so that one stroke raises a ridge that
            // shows at once (half of that left it a third of a voxel high).
            const float grow = kGrowStrengthPerDepth * g;
            Restore<float> smooth(paint::SmoothDegree, std::fmin(grow, 1.0f));
            for (int i = 1; i < n; ++i)
                ops.ApplyPointDab(v, d[i].position, d[i].radius, d[i].strength * (f.inverted ? grow : -grow), 0);
            return true;
        }
        case 1:
            if (f.surfaceMode) {
                Restore<float> strength(GlobalStrength(), 0.0f);
                Restore<bool> limit(PenDepthLimit, false);
                // No strength, the smoothing amount alone: the dabs relax the
                // surface under them.
                Restore<float> smoothing(SurfaceSmoothAmount, paint::SmoothDegree * f.pressure1);
                for (int i = 0; i < n; ++i) ops.ApplySurfaceStroke(v, d[i].position, d[i].radius, 0, zero, 0);
                return true;
            }
            if (f.busy17 || (f.surfaceToolActive && !f.voxel17)) return false;
            ops.WaitForJob(v);
            ops.ApplyPointDab(v, f.hitPoint, f.radius, 0, 0);
            return true;
        case 2: {
            Restore<float> smooth(paint::SmoothDegree, std::fmin(g, 1.0f));
            ops.ApplyPointDab(v, f.hitPoint, f.radius, 0, f.inverted ? -1 : 2);
            return true;
        }
        case 3:
            for (int i = 1; i < n; ++i)
                ops.ApplySegment(v, d[i - 1].position, -d[i - 1].normal, g * d[i - 1].strength, d[i].position,
                                 -d[i].normal, g * d[i].strength, d[i - 1].radius, d[i].radius, f.inverted, 0, 0);
            for (int i = 0; i < n; ++i) ops.ApplyPointDab(v, d[i].position, d[i].radius, 0, 0);
            return true;
        case 4:
        case 9:
        case 10: {
            if (f.areaShape != 0 || f.perDabFlag) return false;
            const bool byTool = op == 10;
            const cVec3 dir = -f.toolDirection;
            for (int i = 1; i < n; ++i)
                ops.ApplySegmentShape(v, d[i - 1].position, byTool ? dir : -d[i - 1].normal, g * d[i - 1].strength,
                                      d[i].position, byTool ? dir : -d[i].normal, g * d[i].strength, d[i - 1].radius,
                                      d[i].radius, 0, f.inverted, f.doubleSided, 0, byTool ? 1 : 0);
            return true;
        }
        case 5:
        case 6:
            if (!f.pointerMoved) return false;
            if (f.singleSegment2) {
                ops.ApplySegment(v, f.anchor, hitIn, g, f.hitPoint, hitIn, g, f.penRadius, f.penRadius, f.inverted, 1,
                                 1);
                return true;
            }
            {
                Restore<bool> falloff(BrushFalloffOption, false);
                for (int i = 1; i < n; ++i) {
                    const float s = 0.1f * g * d[i].strength;
                    ops.ApplySegment(v, d[i].position, -d[i].normal, s, d[i].position, -d[i].normal, s, d[i].radius,
                                     d[i].radius, f.inverted, 1, 1);
                }
            }
            BrushFalloffOption = true;
            return true;
        case 7:
            if (f.singleSegment) {
                ops.ApplySegment(v, f.anchor, hitIn, 1.0f, f.hitPoint, hitIn, 1.0f, f.penRadius, f.penRadius,
                                 f.inverted, 1, 0);
                return true;
            }
            // From the newer dab back to the older one.
            for (int i = 1; i < n; ++i)
                ops.ApplySegment(v, d[i].position, -d[i].normal, g * d[i].strength, d[i - 1].position,
                                 -d[i - 1].normal, g * d[i - 1].strength, d[i].radius, d[i - 1].radius, f.inverted, 1,
                                 0);
            return true;
        case 8:
            if (f.areaShape != 0) return false;
            if (f.stampShape) {
                for (int i = 0; i < n; ++i)
                    ops.ApplyShapeStamp(v, d[i].position, d[i].position, d[i].radius, d[i].radius, f.inverted, 0);
            } else {
                ops.ApplyShapeStamp(v, liftedPrev(), liftedHit(), f.prevRadius, f.radius, f.inverted, 0);
            }
            return true;
        case 11:
            if (!f.pointerMoved || !f.strokeContinued) return false;
            ops.ApplyMirroredSegment(v, f.hitPoint, hitIn, f.penRadius, 0);
            if (f.softScrape) {
                Restore<bool> accurate(AccurateSmoothing, true);
                ops.ApplyPointDab(v, f.hitPoint, f.penRadius, 0, 0);
            }
            return true;
        case 12:
            if (!f.pointerMoved) return false;
            ops.ApplyOrientedStamp(v, f.hitPoint, f.radius, f.hitNormal, f.hitPoint, f.radius, f.hitNormal,
                                   g * f.strokePressure * (f.inverted ? 1.0f : -1.0f), zero);
            return true;
        case 13:
            if (!f.pointerMoved) return false;
            ops.ApplyOrientedStamp(v, f.hitPoint, f.radius, f.hitNormal, f.hitPoint, f.radius, f.hitNormal, 0,
                                   (f.prevPoint - f.hitPoint) * (g * f.strokePressure));
            return true;
        case 17:
            ops.ApplyBoxStroke(v, f.boxStart, f.penRadius, f.hitPoint - f.boxStart);
            return true;
        case 18:
            if (f.areaShape != 0) return false;
            ops.ApplyHiddenSpaceTransfer(v, !f.inverted,
                                         f.prevPoint + f.prevNormal * (f.prevRadius * (1 - f.pressure2)),
                                         f.hitPoint + f.hitNormal * (f.radius * (1 - f.pressure1)), f.prevRadius,
                                         f.radius);
            return true;
        case 19:
            ops.ApplyAtPointSymmetric(v, f.hitPoint, f.penRadius, f.inverted ? 0 : 1);
            VoxelUndoFlagsOnly = true;
            return true;
        case 20: {
            if (f.areaShape != 0) return false;
            Restore<uint8_t> visible(v.visible, uint8_t(0));
            ops.ApplyPressureStroke(v, liftedPrev(), liftedHit(), f.prevRadius, f.radius, f.inverted);
            return true;
        }
        case 31:
            if (!f.mergeByPen) return false;
            ops.MergeAtPoint(v, f.hitPoint, f.hitNormal);
            return true;
        case 41:
            if (!f.pointerMoved) return false;
            ops.ApplySurfaceDab(v, 0, f.hitPoint, f.penRadius, 1.0f);
            return true;
        case 42:
            if (!f.pointerMoved) return false;
            ops.ApplySurfaceGrab(v, f.prevHitPoint, f.hitPoint, f.penRadius, 1.0f);
            return true;
        case 43:
            if (!f.pointerMoved) return false;
            ops.ApplyBoxStroke(v, f.prevHitPoint, f.penRadius, f.hitPoint - f.prevHitPoint);
            return true;
        case 44:
        case 45: {
            if (!f.pointerMoved || f.onFallbackPlane) return false;
            FlattenStepValue = PlaneSoftnessByMode[op - 44];
            const float k = op == 45 ? (f.inverted ? 0.2f : 0.1f) * g : 0.0f;
            SurfaceBrush.pushStrength = op == 45 && f.inverted ? 0.2f * g * f.strokePressure : 0.0f;
            if (f.strokeKind == 20) {
                ops.ApplySurfaceStroke(v, f.hitPoint - f.hitNormal * k, f.penRadius, 0, zero, 0);
            } else {
                for (int i = 0; i < n; ++i) {
                    cVec3 normal = d[i].normal;
                    v.VolumeDirToWorld(normal);
                    paint::Stroke.PenNormal = normal;
                    ops.ApplySurfaceStroke(v, d[i].position - d[i].normal * k, d[i].radius, 0, zero, 0);
                }
            }
            SurfaceBrush.pushStrength = 0;
            return true;
        }
        case 46:
        case 47: {
            if (!f.pointerMoved) return false;
            Restore<float> strength(GlobalStrength());
            const float sign = f.inverted ? g : -g;
            SurfaceBrush.strength = op == 46 ? sign : 0.05f * sign;
            SurfaceBrush.flattenFraction = op == 46 ? 0.5f : 5e-9f;
            ops.ApplySurfaceDab(v, op == 46 ? 81 : 83, f.hitPoint, f.penRadius, 1.0f);
            return true;
        }
        case 48: {
            SurfaceSign = f.inverted ? -1 : 1;
            const float s = std::fmax(g * f.pressure1, 0.01f);
            ops.ApplySurfaceStroke(v, f.hitPoint, f.radius, 0, zero, s);
            SurfaceSign = 0;
            return true;
        }
        case 52: {
            Restore<int> dir(ExtrudeDir, ExtrudeDirMode52);
            ops.ApplySurfaceDab(v, 3, f.hitPoint, f.penRadius, 1.0f);
            return true;
        }
        case 53:
        case 54:
            for (int i = 1; i < n; ++i)
                ops.ApplyPoseSegment(v, d[i - 1].position, d[i].position, d[i - 1].radius, d[i].radius, 2 * g,
                                     f.inverted, f.airbrush);
            return true;
        case 56:
        case 58:
        case 60:
            SurfaceBrush.strength = f.inverted ? g : -g;
            SurfaceBrush.flattenFraction = 0.5f;
            SurfaceBrush.profileVariant = op == 56 ? 0 : op == 58 ? 1 : 2;
            ops.ApplySurfaceDab(v, 82, f.hitPoint, f.penRadius, 1.0f);
            return true;
        default:
            break;
    }
    if (In(op, {49, 50, 51, 55, 57, 59})) {
        ops.ApplySurfaceDab(v, SurfaceKindOf(op), f.hitPoint, f.penRadius, 1.0f);
        return true;
    }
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
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                VoxelCell* cell = volume.FindCell(x, y, z);
                if (!cell || !cell->mesh) continue;
                const PtrDynArray<CellVertex>& vs = cell->mesh->vertices;
                for (int i = 0; i < vs.Count(); ++i) {
                    const cVec3 p{vs[i].position[0], vs[i].position[1], vs[i].position[2]};
                    if (!(p.DistanceSq(c) < radiusSq)) continue;
                    out.Add({p, cVec3{vs[i].normal[0], vs[i].normal[1], vs[i].normal[2]}});
                }
            }
}

void SnapStrokeDab(StrokeDab& dab, const GatheredVertex* vertices, int count) {
    const float r2 = dab.radius * dab.radius;
    if (!(r2 > 0)) return;
    double wsum = 0;
    cVec3 mean{0, 0, 0}, normals{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const float d2 = vertices[i].position.DistanceSq(dab.position);
        if (!(d2 < r2)) continue;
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

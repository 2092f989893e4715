// The set-ups of the surface-mode dabs: which cells a dab works on, which
// brush function it runs over their vertices, and the merged patch runs.
#include <cmath>

#include "app/input/input_queries.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/octree_descent.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Filled before the copies run, because the per-copy callback receives nothing but a matrix.
SurfaceDabInput SurfaceDabStore;

namespace {

cVec3 ViewInVolume(const VolumeObject& v) {
    cVec3 d = paint::Stroke.ViewDir;
    v.WorldDirToVolume(d);
    return d;
}

// The walks take a vertex when its reference normal does not point along the
// set's direction. Cell-mesh normals point into the volume (up its density),
// so the side the viewer sees is the one whose normals point away from the
// viewer: the set gets the direction from the scene towards the eye.
void StoreViewDirection(CellTriSet& set, const cVec3& view) {
    const cVec3 d = view * -1.0f;
    set.viewDirection[0] = d.x, set.viewDirection[1] = d.y, set.viewDirection[2] = d.z;
}

cVec3 PenInVolume(const VolumeObject& v) {
    cVec3 d = paint::Stroke.PenNormal;
    v.WorldDirToVolume(d);
    return d;
}

// Ctrl against the current mode's "InvertToolAction".
bool CtrlMatchesInvertFlag() { return app::IsCtrlPressed() == InvertActionOfMode(CurrentVoxMode); }

}  // namespace

// ---------------------------------------------------------------------------
// Walks

void VolumeObject::SurfaceWalkAll(CellWalkFunction f) {
    // The view direction has to be in the set before the walk, which picks its vertices by it, and
    // the weld needs the set before Free. The walk's last argument is true for ExtrudeDir 6 alone;
    // the sphere walk passes false whatever the mode.
    surfaceEditPending = 1;
    CellTriSet set;
    set.GatherWholeVolume(*this);
    StoreViewDirection(set, ViewInVolume(*this));
    RunCellVertexWalk(set, f, ExtrudeDir == 6);
    WeldCellBorders(set);
    set.Free();
}

void VolumeObject::SurfaceWalkSphere(const cVec3& centre, float radius, CellWalkFunction f) {
    surfaceEditPending = 1;
    CellTriSet set;
    set.GatherSphere(centre.x, centre.y, centre.z, radius, *this, nullptr, nullptr, false, 0, 1);
    StoreViewDirection(set, ViewInVolume(*this));
    RunCellVertexWalk(set, f, false);
    WeldCellBorders(set);
    set.Free();
}

// Same order of steps as SurfaceWalkSphere, but it runs a sample function through
// RunCellSampleWalk instead of a vertex function.
void VolumeObject::SurfaceSampleWalkSphere(const cVec3& centre, float radius, CellSampleFunction g) {
    surfaceEditPending = 1;
    CellTriSet set;
    set.GatherSphere(centre.x, centre.y, centre.z, radius, *this, nullptr, nullptr, false, 0, 1);
    StoreViewDirection(set, ViewInVolume(*this));
    RunCellSampleWalk(set, g);
    WeldCellBorders(set);
    set.Free();
}

// ---------------------------------------------------------------------------
// The kind-driven surface dab

void SurfaceDabCopy(const cMat4&) {
    const SurfaceDabInput& in = SurfaceDabStore;
    VolumeObject* v = in.volume;
    if (!v) return;
    // Converted in a local copy, so the stored world-space centre stays intact for the next
    // symmetry copy.
    cVec3 c = in.centre;
    v->WorldToVolume(c);
    v->RunSurfaceBrushDab(c.x, c.y, c.z, in.radius, 1.0f, in.kind);
}

// Fills SurfaceBrush and then walks the whole volume: the radius does not limit which cells are
// gathered, it only reaches the brush function through dabRadius and signedDepth. Input that is
// not finite returns before any shared value changes.
void VolumeObject::RunSurfaceBrushDab(float x, float y, float z, float radius, float, int32_t kind) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(radius)) return;
    SurfaceBrushParams& p = SurfaceBrush;
    GetPenFrame(p.penFrame[0], p.penFrame[1], p.penFrame[2], true);
    const bool mirrored = paint::Stroke.FlipFrame;
    cVec3 dir;
    // All cases give a world-space direction, so modes 2 to 4 mean the world axes, turned into
    // volume space below. Modes 0, 5 and 6 fall to the pen normal.
    switch (ExtrudeDir) {
        case 1:
            dir = paint::Stroke.ViewDir * -1.0f;
            break;
        case 2:
            dir.Set(1, 0, 0);
            break;
        case 3:
            dir.Set(0, 1, 0);
            break;
        case 4:
            dir.Set(0, 0, 1);
            break;
        default:
            dir = paint::Stroke.PenNormal;
            break;
    }
    WorldDirToVolume(dir);
    // Overwrites the normals of the shared dab list for kinds 1 to 3. Mode 0 and mirrored copies
    // leave the list as it is.
    if (kind >= 1 && kind <= 3 && !mirrored && ExtrudeDir != 0)
        for (paint::BrushDab& b : paint::DabList.Dabs) b.Normal = dir;
    LoadSurfacePenValues();
    const bool match = CtrlMatchesInvertFlag();
    // Needs deepDegree from LoadSurfacePenValues above. With deepDegree 0.5 and radius 10 the
    // depth is 5; on a match it becomes -5 and side becomes +1.
    p.signedDepth = p.deepDegree * radius;
    if (match) p.signedDepth = -p.signedDepth;
    p.dabCentre.Set(x, y, z);
    p.dabRadius = radius;
    p.side = match ? 1.0f : -1.0f;
    p.brushAxis = PenInVolume(*this);
    p.penDirection = paint::Stroke.PenNormal;
    p.sharp = ui::opt::SharpVoxExtrude;
    SurfaceWalkAll(SurfaceBrushForKind(kind, ExtrudeDir > 4));
}

// ---------------------------------------------------------------------------
// The pen-shape surface dab

void VolumeObject::RunPenShapeSurfaceDab(float x, float y, float z, float radius, float strength) {
    // One of three things follows: a nonzero strength runs a clay function, zero strength with a
    // positive SurfaceSmoothAmount smooths the patch, and otherwise the flatten runs. Written as
    // !(radius > 0), the test also turns away a NaN radius.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !(radius > 0) || !std::isfinite(radius))
        return;
    SurfaceBrushParams& p = SurfaceBrush;
    LoadSurfacePenValues();
    // The frame comes in this volume's space already.
    if (paint::CurrentPen) GetPenFrame(p.penFrame[0], p.penFrame[1], p.penFrame[2], true);
    p.dabCentre.Set(x, y, z);
    p.dabRadius = radius;
    // The pen depth counts only for zero strength. Pressure 0.8 with deepDegree 0.5 gives f 0.4
    // and a flattenFraction of 0.2; the cap at 1 keeps the fraction from exceeding 0.5.
    const float t = strength != 0 ? 1.0f : p.deepDegree;
    const float f = paint::PenPressure * t;
    p.flattenFraction = (f < 1 ? f : 1.0f) * 0.5f;
    p.meanNormal = PenInVolume(*this);
    p.penDirection = paint::Stroke.PenNormal;
    p.brushAxis = p.meanNormal;
    p.strength = strength;
    p.side = strength < 0 ? 1.0f : -1.0f;
    // The stroke step of this copy (the pen points are in its volume space).
    const cVec3 step = paint::Stroke.CurPoint - paint::Stroke.PrevPoint;
    const float len = step.Length();
    // A pen that has not moved gets a tiny length instead of zero, so a division by it stays
    // finite, and a zero direction.
    p.strokeLength = len > 1e-6f ? len : 1e-6f;
    p.strokeDirection = len > 0 ? step * (1 / len) : cVec3(0, 0, 0);
    const cVec3 centre(x, y, z);
    if (strength != 0) {
        SurfaceWalkSphere(centre, radius, paint::CurrentPen ? PenShapeClayVertex : SingleStrokeClayVertex);
        return;
    }
    if (SurfaceSmoothAmount > 0) {
        DabBox box;
        box.min = centre - cVec3(radius, radius, radius);
        box.max = centre + cVec3(radius, radius, radius);
        SmoothSurfacePatch(x, y, z, box, SurfaceSmoothAmount);
        return;
    }
    SurfaceWalkSphere(centre, radius, PenShapeFlattenVertex);
}

// ---------------------------------------------------------------------------
// The surface stamp

namespace {

struct StampInput {
    cVec3 centre{0, 0, 0}, offset{0, 0, 0};
    float radius = 0;
    VolumeObject* volume = nullptr;
} Stamp;

// Adds one table entry per symmetry copy, with frame, centre and offset in volume space. Copies
// beyond kMaxSurfaceStamps are dropped, which keeps the write inside the table.
void CollectStamp(const cMat4&) {
    SurfaceStampTable& t = SurfaceStamps;
    VolumeObject* v = Stamp.volume;
    if (!v || t.count >= kMaxSurfaceStamps) return;
    SurfaceStamp& s = t.stamps[t.count];
    v->GetPenFrame(s.axis1, s.axis2, s.axis3, true);
    s.centre = Stamp.centre;
    v->WorldToVolume(s.centre);
    s.offset = Stamp.offset;
    v->WorldVectorToVolume(s.offset);
    ++t.count;
}

void StampMove(SurfaceBrushVertex& v, cVec3& position, int32_t freeze) {
    // Clamped before narrowing: a bare cast would wrap 70000 to 4464 and turn an almost fully
    // frozen vertex into a nearly free one.
    StampDisplacement(v.restPos, position, uint16_t(freeze < 0 ? 0 : freeze > 65535 ? 65535 : freeze));
}

}  // namespace

// Works in two phases: all copies are collected first, then one patch run is made per entry. The
// centre and offset arrive in world space, but the radius is not converted and counts in volume
// units. The additive flag holds for these runs only and is cleared at the end.
void VolumeObject::StampSurfaceAllCopies(float x, float y, float z, float radius, const cVec3& offset, uint8_t flag) {
    SurfaceStampTable& t = SurfaceStamps;
    t.count = 0;
    Stamp.centre.Set(x, y, z);
    Stamp.offset = offset;
    Stamp.radius = radius;
    Stamp.volume = this;
    ApplyWithVolumeSymmetry(CollectStamp, this);
    t.radius = radius;
    t.additive = flag != 0;
    for (int i = 0; i < t.count; ++i) {
        const cVec3 c = t.stamps[i].centre;
        DabBox box;
        box.min = c - cVec3(radius, radius, radius);
        box.max = c + cVec3(radius, radius, radius);
        RunSurfacePatchBrush(StampMove, c.x, c.y, c.z, box);
    }
    t.additive = false;
}

// ---------------------------------------------------------------------------
// Surface patches over the merged mesh

namespace {

// The cell range of the box on each axis is small enough for a patch run.
bool PatchRangeFits(const VolumeObject& v, const DabBox& box) {
    // The fallback edge of 8 avoids a division by zero. With edge 8, ramp 4 and a box from 0 to
    // 100, low is -1 and high is 13, so the count is 16 and fits. Doubles avoid integer overflow,
    // and the negated test rejects NaN.
    const float w = float(v.rampWidth), e = float(v.cellEdge > 0 ? v.cellEdge : 8);
    for (int a = 0; a < 3; ++a) {
        const double low = std::floor((double(box.min[a]) - w) / e), high = std::floor((double(box.max[a]) + w) / e);
        if (!(high - low + 2 <= 100)) return false;
    }
    return true;
}

// The merged mesh relaxed near the centre by the volume's surface smoothing.
void RelaxMergedMesh(VolumeObject& v, const cVec3& c, float radius, float amount) {
    MergedSurfaceMesh& m = v.mergedMesh;
    SurfaceDabPatch& patch = v.surfacePatch;
    patch.Clear();
    const int saved = patch.mode;
    patch.mode = 0;
    const int n = m.vertices.Count();
    for (int i = 0; i < n; ++i) {
        const SurfaceBrushVertex& r = m.vertices[i].v;
        SurfaceDabVertex d{};
        d.gathered[0] = r.restPos.x, d.gathered[1] = r.restPos.y, d.gathered[2] = r.restPos.z;
        d.position[0] = r.pos.x, d.position[1] = r.pos.y, d.position[2] = r.pos.z;
        // The patch takes normals that point out of the volume, the cell
        // meshes keep theirs pointing in.
        d.normal[0] = -r.restNormal.x, d.normal[1] = -r.restNormal.y, d.normal[2] = -r.restNormal.z;
        d.mask = uint32_t(m.vertices[i].freeze);
        patch.vertices.Add(d);
    }
    // The corner indices carry over unchanged because the vertices were added in the same order to
    // an empty patch.
    for (int k = 0; k < m.corners.Count(); ++k) patch.triangles.Add(m.corners[k]);
    patch.Smooth(c.x, c.y, c.z, radius, amount);
    for (int i = 0; i < n; ++i) {
        const float* p = patch.vertices[i].position;
        m.vertices[i].v.pos.Set(p[0], p[1], p[2]);
    }
    patch.Clear();
    patch.mode = saved;
}

void FinishMergedMesh(MergedSurfaceMesh& m) {
    // Normals come first, so that WriteBack runs on a mesh whose normals already match the moved
    // positions.
    m.RecomputeRestNormals();
    m.WriteBack();
}

}  // namespace

// The gather rebuilds mergedMesh around the centre, the moves change it, and the finish writes it
// back to the cells. The box only decides whether the run may go ahead; the reach comes from the
// pen radius.
void VolumeObject::RunSurfacePatchBrush(MergedSurfaceMesh::MoveFunction f, float x, float y, float z,
                                        const DabBox& box) {
    if (!f || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    changedMark = 1;
    // The moved cell meshes are the shape now: a volume in voxel mode holds
    // them as an edit still to be written into its samples.
    surfaceEditPending = 1;
    SurfaceBrush.dabCentre.Set(x, y, z);
    SurfaceBrush.penDirection = paint::Stroke.PenNormal;
    SurfaceBrush.meanNormal = PenInVolume(*this);
    float r = 5;
    paint::GetPenParam("GeneralPen::PenRadius", &r);
    // The gather works in volume space, so the pen's radius has to be converted first.
    WorldLengthToVolume(r);
    GatherSurfaceInSphere(x, y, z, r);
    if (!PatchRangeFits(*this, box)) return;
    mergedMesh.RunMoves(f);
    FinishMergedMesh(mergedMesh);
}

void VolumeObject::SmoothSurfacePatch(float x, float y, float z, const DabBox& box, float amount) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    changedMark = 1;
    float r = 5;
    paint::GetPenParam("GeneralPen::PenRadius", &r);
    WorldLengthToVolume(r);
    GatherSurfaceInSphere(x, y, z, r);
    if (!PatchRangeFits(*this, box)) return;
    const cVec3 c(x, y, z);
    // An amount of 10 gives one pass and 11 gives three; each pass starts from the positions the
    // one before left in the merged mesh.
    const int passes = amount > 10.5f ? 3 : 1;
    for (int i = 0; i < passes; ++i) RelaxMergedMesh(*this, c, r, amount);
    FinishMergedMesh(mergedMesh);
}

// Rebuilds mergedMesh from whole cell meshes near the centre and returns the normalised sum that
// AddCellMesh builds up. The mesh is cleared before the input test, so input that is not finite
// leaves it empty and returns zero.
cVec3 VolumeObject::GatherSurfaceInSphere(float x, float y, float z, float radius) {
    MergedSurfaceMesh& m = mergedMesh;
    m.Clear();
    m.volume = this;
    cVec3 sum(0, 0, 0);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(radius)) return sum;
    // The margin of 4 also takes in cells just outside the sphere: radius 5 searches to 9.
    const float R = radius + 4;
    const float R2 = R * R;
    const cVec3 c(x, y, z);
    const cVec3 pen = PenInVolume(*this);
    DynArray<CellKey> found;
    DescendOctree(
        *this,
        [&](const VolumeBox& b) {
            const cVec3 lo(b.min[0], b.min[1], b.min[2]), hi(b.max[0], b.max[1], b.max[2]);
            // A coarse test with the box's bounding sphere: a box of edge 8 has a half diagonal of
            // about 6.93, so with R 9 it passes while its centre is within 15.93. The vertex test
            // below decides.
            return R + (hi - lo).Length() * 0.5f > ((lo + hi) * 0.5f - c).Length();
        },
        true, 1000, found);
    for (int n = 0; n < found.Count(); ++n) {
        const CellKey k = found[n];
        if (m.cells.Get(KeyOf(k.x, k.y, k.z))) continue;
        VoxelCell* cell = GetCell(k.x, k.y, k.z, false, true);
        if (!cell || !cell->mesh) continue;
        CellMesh& mesh = *cell->mesh;
        const int count = mesh.vertices.Count();
        // The first gather keeps the current vertices as the base. Cells are then chosen by base
        // positions, so vertices moved by earlier dabs do not change the choice; if the counts
        // differ, the current vertices serve instead.
        if (count > 0 && mesh.baseVertices.Count() == 0) mesh.vertices.CopyTo(mesh.baseVertices);
        const CellVertex* start = mesh.baseVertices.Count() == count ? mesh.baseVertices.Data() : mesh.vertices.Data();
        bool taken = false;
        // One vertex inside R is enough to take the whole cell mesh.
        for (int i = 0; i < count && !taken; ++i)
            taken = cVec3(start[i].position[0], start[i].position[1], start[i].position[2]).DistanceSq(c) < R2;
        if (taken) m.AddCellMesh(this, cell, k.x, k.y, k.z, false, &sum, pen);
    }
    sum.FastNormalize();
    return sum;
}

}  // namespace voxel

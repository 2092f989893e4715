// Freeze operations on the cell meshes of a volume (the freeze tool in the
// voxel room): freezing along a brush segment, growing and shrinking the
// frozen region, smoothing the freeze values; and their wrappers over the
// shown volumes and the symmetry copies.
#include <cmath>

#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/brush/freeze_ops.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// FreezeAlongSegment fills this before its parallel pass, and the workers only read it. It must
// not change until that pass has finished.
FreezeSegmentParams FreezeSegmentValues;
cVec3 VoxelReferencePoint{0, 0, 0};

namespace {

inline cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The normal to unit length, then carrying the freeze value in its length.
void EncodeFreeze(CellVertex& v, float value, float scale) {
    // Normalising first removes the length left by an earlier freeze value, so repeated calls do
    // not compound. Value 0 gives about length 1, and half of scale gives about 1.5.
    cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
    n.FastNormalize();
    n *= 1 + value / scale;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}

// A snapshot of one vertex before the pass changes anything. Neighbours are read from here and not
// from the mesh, so the result does not depend on the order in which vertices are visited.
struct GridEntry {
    cVec3 position;
    float value;
};
using FreezeGrid = UniHash<UniKey3, GridEntry>;

// Buckets are 4 units wide: 9.5 falls in bucket 2, and floor puts -1 in bucket -1, not 0. Each
// index is cut to 16 bits, so positions 262144 units apart share a key; the distance test in
// ForNeighbours drops such strays.
UniKey3 GridKey(const cVec3& p) {
    auto k = [](float v) { return uint32_t(uint16_t(int32_t(std::floor(v * 0.25f)))); };
    return UniKey3(k(p.x), k(p.y), k(p.z));
}

// Pass 0 of grow, shrink and smooth: every vertex within R of c enters the
// grid; the cells that hold one are noted.
void FillGrid(const CellTriSet& set, const cVec3& c, float R, FreezeGrid& grid, DynArray<uint8_t>& reached) {
    const float R2 = R * R;
    for (int i = 0; i < set.Count(); ++i) {
        // Added even for a cell without a mesh, so that reached stays index for index with
        // set.cells.
        reached.Add(0);
        const CellMesh* m = set.cells[i].cell ? set.cells[i].cell->mesh : nullptr;
        if (!m) continue;
        for (int k = 0; k < m->vertices.Count(); ++k) {
            const CellVertex& v = m->vertices[k];
            if (!(Pos(v).DistanceSq(c) < R2)) continue;
            grid.Add(GridKey(Pos(v)), GridEntry{Pos(v), float(v.freeze)});
            reached[i] = 1;
        }
    }
}

// f(entry, squared distance) over the grid entries within 4 units of p.
template <class F>
void ForNeighbours(const FreezeGrid& grid, const cVec3& p, F&& f) {
    // A step of 4 units is exactly one bucket, so these 27 buckets hold every entry that can lie
    // within 4 units of p. A vertex that is itself in the grid is also visited, at distance 0.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const cVec3 q(p.x + 4.0f * float(dx), p.y + 4.0f * float(dy), p.z + 4.0f * float(dz));
                FreezeGrid::Iterator it;
                grid.BeginKey(GridKey(q), it);
                while (const GridEntry* e = grid.NextValue(it)) {
                    const float d2 = e->position.DistanceSq(p);
                    if (d2 < 16) f(*e, d2);
                }
            }
}

}  // namespace

void FreezeVertexAlongSegment(CellVertex* vertex, uint16_t) {
    if (!vertex) return;
    const FreezeSegmentParams& s = FreezeSegmentValues;
    const cVec3 p = Pos(*vertex);
    const cVec3 axis = s.p1 - s.p0;
    const float len2 = axis.LengthSq();
    // Position of the nearest axis point, 0 at p0 and 1 at p1. A segment of zero length takes t =
    // 0 and acts as a sphere of radius r0, and the clamp below rounds off the ends.
    float t = len2 > 0 ? (p - s.p0).Dot(axis) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const cVec3 o = p - (s.p0 + axis * t);
    const float r = s.r0 + (s.r1 - s.r0) * t;
    if (!(r > 0)) return;
    const float d = o.Length();
    if (!(d < r)) return;
    // The offset in the pen frame divided by the local radius, which puts it in the -1 to 1 range
    // the pen shape is asked for. Without a pen the depth falls off as a parabola: halfway out it
    // is 0.75.
    const float x = o.Dot(s.frame[0]) / r, y = o.Dot(s.frame[2]) / r;
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    const float shape = paint::CurrentPen ? paint::CurrentPen->Depth(clamp(x, -1, 1), clamp(y, -1, 1), 0)
                                          : 1 - (d / r) * (d / r);
    const float strength = s.s0 + (s.s1 - s.s0) * t;
    const float w = clamp(shape * EvalBrushPatterns(p, nullptr) * strength, 0, 1);
    if (!(w > 0)) return;
    const int old = vertex->freeze;
    // In marker mode the weight only decides whether the vertex is touched at all; any weight
    // above 0 sets the full mark.
    if (paint::HideMaskMode != 0) {
        if (!s.thaw)
            vertex->SetMaskValue(1);
        else if (old == 1)
            vertex->SetMaskValue(0);
    } else if (s.soft) {
        // Soft steps add up over overlapping dabs: at w = 0.5 each one moves the value by about
        // 3277.
        const float step = 0.1f * 65535.0f * w;
        vertex->SetMaskValue(int(float(old) + (s.thaw ? -step : step)));
    } else {
        // Taking the maximum or minimum keeps overlapping dabs from building up. At w = 0.5 v is
        // 32767: freezing lifts 10000 to 32767 and leaves 40000 alone, while thawing lowers 40000
        // to 32768.
        const int v = int(w * 65535.0f);
        vertex->SetMaskValue(s.thaw ? (old < 65535 - v ? old : 65535 - v) : (old > v ? old : v));
    }
    if (vertex->freeze != old) EncodeFreeze(*vertex, float(vertex->freeze), 65535.0f);
}

void VolumeObject::FreezeAlongSegment(const cVec3& p0, float r0, const cVec3& p1, float r1, bool thaw, float s0,
                                      float s1, bool soft) {
    FreezeSegmentParams& s = FreezeSegmentValues;
    s.p0 = p0, s.p1 = p1, s.r0 = r0, s.r1 = r1, s.thaw = thaw, s.s0 = s0, s.s1 = s1, s.soft = soft;
    // The frame must be ready before the pass, since every vertex projects its offset onto it.
    GetPenFrame(s.frame[0], s.frame[1], s.frame[2], true);
    const cVec3 c = (p0 + p1) * 0.5f;
    // Sphere around the whole segment: half its length plus the larger radius. Ends 10 apart with
    // radii 2 and 4 give 5 + 4 = 9.
    const float R = (p1 - p0).Length() * 0.5f + (r0 > r1 ? r0 : r1);
    CellTriSet set;
    set.GatherSphere(c.x, c.y, c.z, R, *this, nullptr, nullptr, false, 0, 1);
    // Each index works on the mesh of its own set entry and shares only read-only segment values.
    // Welding takes the set as a whole, so it has to wait until the pass is over.
    ParallelForRange(0, set.Count(), [&set](int i) {
        CellMesh* m = set.cells[i].cell ? set.cells[i].cell->mesh : nullptr;
        if (!m) return;
        for (int k = 0; k < m->vertices.Count(); ++k) FreezeVertexAlongSegment(&m->vertices[k], m->vertices[k].freeze);
    });
    WeldCellBorders(set);
    set.Free();
}

// Gives each vertex inside the sphere the highest (grow) or lowest (shrink) freeze value found
// within 4 units, so one call moves the edge of the frozen region by at most that distance.
void VolumeObject::GrowShrinkFreeze(const cVec3& c, float R, bool shrink) {
    CellTriSet set;
    set.GatherSphere(c.x, c.y, c.z, R, *this, nullptr, nullptr, false, 0, 1);
    FreezeGrid grid(3517);
    DynArray<uint8_t> reached;
    FillGrid(set, c, R, grid, reached);
    const float R2 = R * R;
    for (int i = 0; i < set.Count(); ++i) {
        if (!reached[i]) continue;
        const CellSetEntry& e = set.cells[i];
        CellMesh* m = e.cell ? e.cell->mesh : nullptr;
        if (!m) continue;
        bool changed = false;
        for (int k = 0; k < m->vertices.Count(); ++k) {
            CellVertex& v = m->vertices[k];
            if (!(Pos(v).DistanceSq(c) < R2)) continue;
            // Starts at the value any neighbour can replace. With neighbours 0, 20000 and 65535,
            // growing ends at 65535 and shrinking at 0.
            int target = shrink ? 65535 : 0;
            ForNeighbours(grid, Pos(v), [&](const GridEntry& g, float) {
                const int value = int(g.value);
                target = shrink ? (value < target ? value : target) : (value > target ? value : target);
            });
            if (target == int(v.freeze)) continue;
            // The cell is fetched and marked once, at its first real change, so cells whose values
            // all stay the same are not marked.
            if (!changed) {
                changed = true;
                GetCell(e.x, e.y, e.z, false, true);
                MarkCellChanged(e.x, e.y, e.z, true, false);
            }
            v.SetMaskValue(target);
            EncodeFreeze(v, float(target), 65536.0f);
        }
    }
    set.Free();
}

// Blends each vertex towards the weighted mean of its neighbours, read from the snapshot grid.
// Unlike grow and shrink, it marks every reached cell that has a mesh, whether or not a value
// changed.
void VolumeObject::SmoothFreeze(const cVec3& c, float R, float strength) {
    CellTriSet set;
    set.GatherSphere(c.x, c.y, c.z, R, *this, nullptr, nullptr, false, 0, 1);
    FreezeGrid grid(3517);
    DynArray<uint8_t> reached;
    FillGrid(set, c, R, grid, reached);
    for (int i = 0; i < set.Count(); ++i) {
        if (!reached[i]) continue;
        const CellSetEntry& e = set.cells[i];
        GetCell(e.x, e.y, e.z, false, true);
        CellMesh* m = e.cell ? e.cell->mesh : nullptr;
        if (!m) continue;
        for (int k = 0; k < m->vertices.Count(); ++k) {
            CellVertex& v = m->vertices[k];
            const float d = Pos(v).Distance(c);
            if (!(d < R)) continue;
            const float o = 1 - d / R;
            // Falloff equal to (1 - (d/R)^2)^2 times strength: full at the centre, 0.5625 at half
            // the radius and 0 at the edge, with no step there.
            const float f = o * o * (2 - o) * (2 - o) * strength;
            float sum = 0, wsum = 0;
            ForNeighbours(grid, Pos(v), [&](const GridEntry& g, float q) {
                // The weight drops from 16 at the vertex itself to 0 at 4 units. A vertex at 0
                // with one neighbour at 65535 two units away has weights 16 and 12, giving a mean
                // of about 28086.
                sum += (16 - q) * g.value;
                wsum += 16 - q;
            });
            if (!(wsum > 0)) continue;
            float value = (sum / wsum) * f + float(v.freeze) * (1 - f);
            // A strength above 1 can push the blend past the mean and out of range, so it is
            // clamped before the conversion to int.
            value = value < 0 ? 0 : value > 65535 ? 65535 : value;
            const int stored = int(value);
            if (paint::HideMaskMode != 0) {
                if (stored != int(v.freeze)) v.SetMaskValue(stored > 0 ? 1 : 0);
            } else {
                v.SetMaskValue(stored);
            }
            EncodeFreeze(v, value, 65536.0f);
        }
        MarkCellChanged(e.x, e.y, e.z, true, false);
    }
    set.Free();
}

// ---------------------------------------------------------------------------
// Wrappers

namespace {

bool ShownSurfaceVolume(const VolumeObject* v) { return v && v->visible && v->surfaceMode; }

// Arguments of the two symmetric wrappers below, stored here because their callbacks capture
// nothing. They must be filled before ApplyDabToCurrentVolume runs.
struct FreezeCopyInput {
    VolumeObject* volume = nullptr;
    cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0, s0 = 0, s1 = 0;
    bool thaw = false, soft = false;
} FreezeCopy;

}  // namespace

void GrowShrinkFreezeAll(bool shrink) {
    const cVec3 origin = VoxelReferencePoint;
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (ShownSurfaceVolume(VolumeList[i])) VolumeList[i]->GrowShrinkFreeze(origin, 100000, shrink);
}

void SmoothFreezeAll(float strength) {
    // The radius of 100000 also flattens the falloff: 1000 units from the origin the factor is
    // still about 0.9998 of strength, so the smoothing is nearly even.
    const cVec3 origin = VoxelReferencePoint;
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (ShownSurfaceVolume(VolumeList[i])) VolumeList[i]->SmoothFreeze(origin, 100000, strength);
}

void SmoothFreezeSymmetric(const cVec3& point, float radius, float strength) {
    cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    for (int c = 0; c < n; ++c)
        for (const VolumeInstance& e : VisibleInstances) {
            if (!e.volume) continue;
            const cMat4 t = copies[c] * e.inverse;
            cVec3 p = point;
            TransformPoint(t, p);
            // The radius is scaled by the length of the transform's second row, so a transform
            // that halves sizes turns 10 into 5. One row stands for all axes, which presumes
            // uniform scale.
            const cVec3 r(radius * t[4], radius * t[5], radius * t[6]);
            e.volume->SmoothFreeze(p, r.Length(), strength);
        }
}

// Nothing happens without a current volume, even when target is set, because the symmetry copies
// are run through ApplyDabToCurrentVolume.
void FreezeSegment(VolumeObject* target, const cVec3& p0, float r0, const cVec3& p1, float r1, bool thaw, float s0,
                   float s1, bool soft) {
    FreezeCopy = FreezeCopyInput{target, p0, p1, r0, r1, s0, s1, thaw, soft};
    ApplyDabToCurrentVolume([](const cMat4& copy) {
        const FreezeCopyInput& f = FreezeCopy;
        if (!f.volume) return;
        // Both ends are mapped afresh from the stored world points for each copy, while the radii
        // and strengths go through as given.
        cVec3 a = WorldPointInCopy(copy, *f.volume, f.p0), b = WorldPointInCopy(copy, *f.volume, f.p1);
        f.volume->FreezeAlongSegment(a, f.r0, b, f.r1, f.thaw, f.s0, f.s1, f.soft);
    });
}

void SmoothFreezeAt(VolumeObject* target, const cVec3& point, float radius, float strength) {
    // Reuses the segment input with both ends at the same point; the callback reads only p0, r0
    // and s0.
    FreezeCopy = FreezeCopyInput{target, point, point, radius, radius, strength, strength, false, false};
    ApplyDabToCurrentVolume([](const cMat4& copy) {
        const FreezeCopyInput& f = FreezeCopy;
        if (!f.volume) return;
        const cVec3 p = WorldPointInCopy(copy, *f.volume, f.p0);
        f.volume->SmoothFreeze(p, f.r0, f.s0);
    });
}

void VolumeObject::SurfaceModeBrush(const cVec3& point, float radius, float degree) {
    // The smoothing stroke of the freeze (53) and hide (54) brushes blurs the
    // marks under the pen at every symmetry copy; in mode 54 the marks stay
    // 0 or 1.
    cVec3 world = point;
    // SmoothFreezeAt expects a world point and maps it into each copy itself, so the incoming
    // volume-space point has to be converted first.
    VolumeToWorld(world);
    SmoothFreezeAt(this, world, radius, degree);
    changedMark = 1;
}

// The amount scales the blend: 0 keeps the values, and 1 brings vertices near the reference point
// almost fully to their local mean.
void VoxelSculptTool::BlurFreeze(float amount) { SmoothFreezeAll(amount); }
void VoxelSculptTool::SmoothFreezeDab(const cVec3& point, float radius, float strength) {
    SmoothFreezeSymmetric(point, radius, strength);
}
void VoxelSculptTool::GrowFreeze(bool shrink) { GrowShrinkFreezeAll(shrink); }

}  // namespace voxel

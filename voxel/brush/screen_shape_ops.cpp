/*
 * Weighs mesh vertices by how deep they lie inside the stroke's screen shape, then marks or moves
 * them by that weight. The AllCopies functions store their arguments in a global record, because
 * the callback run for each symmetry copy receives only a matrix; the Copy functions read the
 * record back and call the volume's method. Both methods open a projection scope first, since
 * PrepareScreenShape, CellMeetsRect and ScreenWeight all work through the projection. Cells are
 * rejected by their bounds before single vertices are tested, and a cell is backed up before it is
 * written.
 */
#include "voxel/brush/screen_shape_ops.h"

#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/projection_scope.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/brush/freeze_ops.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

bool ScreenShapeFrontOnly = true;
float ScreenShapePixelScale = 1.0f;
int AreaExtrudeDir = 0;
MarkSurfaceRecord MarkSurfaceValues;
MoveSurfaceRecord MoveSurfaceValues;

namespace {

inline cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
inline cVec3 Nrm(const CellVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
// The length of a cell normal is used as data here (1 plus the freeze share), so callers pass
// lengths other than 1 on purpose.
inline void SetNormal(CellVertex& v, const cVec3& n) { v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z; }
inline float Clamp01(float t) { return t > 0 ? (t < 1 ? t : 1.0f) : 0.0f; }

// Leaves out the translation in m[12] to m[14], as a direction has no position. A scaling matrix
// changes the length, so the callers normalize the result.
cVec3 DirectionThrough(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

// The camera's view direction in world space: the camera's when there is
// one, else the depth axis of the projection.
cVec3 ViewDirection(const paint::ScreenProjection& p) {
    // An override projection need not belong to the current camera, so the camera is asked only
    // when none is set.
    if (!paint::ScreenProjectionOverride())
        if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) return camera->forward;
    const float* m = p.viewProjection.m;
    // These are the factors of x, y and z in the clip-space w. A perspective projection has them
    // nonzero along the view; in a parallel one they are zero, and the depth factors m[2], m[6],
    // m[10] serve instead.
    cVec3 w(m[3], m[7], m[11]);
    cVec3 d = w.LengthSq() > 1e-12f ? w : cVec3(m[2], m[6], m[10]);
    d.Normalize();
    return d;
}

// The shared steps of both operations: the pixel scale at the focus point
// and the test rectangle around the shape.
comms::cRect PrepareScreenShape(const paint::ScreenProjection& world, float border) {
    cVec3 a = VoxelReferencePoint, b = VoxelReferencePoint + world.up;
    {
        // The two points are projected with the world matrix and not the volume's, so the override
        // is swapped for these calls and put back for the caller.
        const paint::ScreenProjection* keep = paint::ScreenProjectionOverride();
        paint::SetScreenProjectionOverride(&world);
        paint::WorldToScreenClipped(a);
        paint::WorldToScreenClipped(b);
        paint::SetScreenProjectionOverride(keep);
    }
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float d2 = dx * dx + dy * dy;
    // A world up vector that spans 50 pixels gives 0.02. When both points fall on the same pixel
    // position the scale stays 1, which avoids a division by zero.
    ScreenShapePixelScale = d2 > 0 ? 1.0f / std::sqrt(d2) : 1.0f;
    const paint::StrokeShapeState& s = paint::ShapeState();
    comms::cRect r(s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
    // A shape dragged left or up has a negative size. With x 100 and width -30 this gives x 70 and
    // width 30; x must be shifted before the sign is turned.
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    r.Inflate(border);
    return r;
}

// How far inside the shape the volume point lies, in pixels (-1000 behind
// the camera), under the front-only option times the visible coverage.
float ScreenWeight(const cVec3& p) {
    cVec3 s = p;
    paint::WorldToScreen(s);
    if (s.z <= 0) return -1000.0f;
    float w = paint::MaskShapeDistanceDepth(s.x, s.y, s.z, ScreenShapePixelScale);
    // Hidden surface with coverage 0 gets weight 0, which the callers' test for more than 0 counts
    // as not covered.
    if (ScreenShapeFrontOnly) w *= paint::ViewDepthBuffer.SampleSmoothed(s.x, s.y, s.z, false);
    return w;
}

// The number of pixels over which the weight rises from 0 to 1 inside the edge. It is used as a
// divisor, hence the fallback to 1: with a width of 4, a vertex 2 pixels inside gets 0.5.
float EdgeSoftness() { return paint::BorderWidth > 0 ? paint::BorderWidth : 1.0f; }

bool CellMeetsRect(const comms::cRect& rect, const CellMesh& m) {
    const VolumeBox& b = m.bounds;
    return paint::BoxTouchesScreenRect(rect, cVec3(b.min[0], b.min[1], b.min[2]), cVec3(b.max[0], b.max[1], b.max[2]),
                                       1);
}

// Ctrl flips the mode's own setting: in a mode that already inverts, pressing Ctrl turns the
// inversion off.
bool InvertedByCtrl() { return app::IsCtrlPressed() != InvertActionOfMode(CurrentVoxMode); }

}  // namespace

int ScreenMarkCombine(int mode, int old, int w) {
    switch (mode) {
        case 0:
            return old > w ? old : w;
        case 1: {
            // With w 20000 the cap is 25536, so an old weight of 40000 drops to 25536 and one of
            // 10000 stays. From w 32768 upward the cap is 0 and the mark is erased.
            const int cap = 65536 - 2 * w > 0 ? 65536 - 2 * w : 0;
            return old < cap ? old : cap;
        }
        case 2:
            return old < w ? old : w;
        default:
            return old;
    }
}

// Runs in two parts: the cell loop computes a weight for each vertex and stores it in the cell or
// in target, then the target's marked records are averaged. When not collecting, the returned
// centre is the origin and outMatrix the identity.
cVec3 VolumeObject::MarkSurfaceInScreenShape(const cVec3& direction, MergedSurfaceMesh* target, cMat4& outMatrix,
                                             int combine, bool writeFreeze) {
    const paint::ProjectionScope view(volumeToWorld);
    const float border = 10 + paint::MaskBorderMargin();
    const comms::cRect rect = PrepareScreenShape(view.world, border);
    // Writing freeze takes precedence: a target passed together with writeFreeze stays untouched.
    const bool collecting = !writeFreeze && target;
    const float softness = EdgeSoftness();
    cVec3 dir = direction;
    dir.Normalize();
    const bool skipAll = markMode != 0 && InvertedByCtrl();

    std::vector<float> weights;
    std::vector<int32_t> records;
    CellTable::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it)) {
        if (skipAll) break;
        VoxelCell* cell = node->value;
        if (!cell || !cell->mesh || (cell->flags & kCellMark)) continue;
        const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        const bool candidate = CellMeetsRect(rect, *cell->mesh);
        // Combine 2 intersects, so cells outside the shape must be visited too: their vertices
        // keep -1000, which becomes weight 0 and clears the old mark. The other modes leave such
        // cells alone.
        if (!candidate && combine != 2) continue;
        const int n = cell->mesh->vertices.Count();
        weights.assign(size_t(n), -1000.0f);
        bool covered = false;
        if (candidate)
            for (int i = 0; i < n; ++i) {
                weights[size_t(i)] = ScreenWeight(Pos(cell->mesh->vertices[i]));
                covered = covered || weights[size_t(i)] > 0;
            }
        if (!covered && combine != 2) continue;

        // A worked cell.
        MarkCellChanged(x, y, z, true, false);
        BackupCell(x, y, z);
        // Looked up and checked again after the backup, so that the writes below go to the cell
        // the table holds now.
        cell = FindCell(x, y, z);
        if (!cell || !cell->mesh) continue;
        CellMesh& m = *cell->mesh;
        if (collecting) {
            if (!target->cells.Get(KeyOf(x, y, z))) target->cells.Add(KeyOf(x, y, z), cell);
            // Must come before AddVertex, which is given only the vertex index within the cell.
            target->SetCurrentCell(this, cell, x, y, z);
        }
        records.assign(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            CellVertex& cv = m.vertices[i];
            const float v = Clamp01(weights[size_t(i)] / softness);
            cVec3 normal = Nrm(cv);
            normal.Normalize();
            // Fades the mark out where the surface turns edge-on: a dot product of 0.05 gives 0.5,
            // from 0.1 on the weight is full, and surface facing away gets 0.
            const float facing = ScreenShapeFrontOnly ? Clamp01(10 * normal.Dot(dir)) : 1.0f;
            const float pattern = EvalBrushPatterns(Pos(cv), &normal);
            // Fixed point with 65536 as 1: v 0.5 with pattern and facing at 1 gives 32768.
            const int w = int(std::floor(pattern * facing * std::floor(v * 65536.0f)));
            int32_t local = cv.freeze;
            int32_t* old = &local;
            if (collecting) {
                MergedVertex record;
                record.v.restPos = record.v.pos = record.v.startPos = Pos(cv);
                record.v.restNormal = record.v.normal = normal;
                record.freeze = cv.freeze;
                const int idx = target->AddVertex(i, record, true);
                // A refused vertex keeps -1 in records, so the triangles that use it are left out
                // below.
                if (idx < 0) continue;
                records[size_t(i)] = idx;
                // Taken after AddVertex, because adding may move the vertex storage. The combine
                // then works on the record's weight, which may already hold an earlier copy's
                // mark.
                old = &target->vertices[idx].freeze;
            }
            // In this mode a freeze of exactly 1 serves as a marker and not as a weight: combine 0
            // sets it where the shape reaches, the others remove it. Normals and ordinary weights
            // stay as they are.
            if (paint::HideMaskMode != 0) {
                if (combine == 0 && w != 0)
                    cv.freeze = 1;
                else if (combine != 0 && w != 0 && cv.freeze == 1)
                    cv.freeze = 0;
                continue;
            }
            const int weight = ScreenMarkCombine(combine, *old, w);
            *old = weight;
            if (collecting) {
                target->marked.Add(records[size_t(i)]);
                // While collecting, the cell's own freeze is not changed; only the normal's length
                // shows the new weight, up to about 2 for a full mark.
                SetNormal(cv, normal * (1 + float(weight) / 65535.0f));
            } else {
                // The cell's freeze has 16 bits, so a full weight of 65536 would wrap to 0 without
                // this limit. A computed 1 becomes 0 because 1 is the marker of the hide mode, and
                // vertices carrying that marker keep it.
                int f = weight < 65535 ? weight : 65535;
                if (f == 1) f = 0;
                if (cv.freeze != 1) cv.freeze = uint16_t(f);
                SetNormal(cv, normal * (1 + float(cv.freeze) / 65535.0f));
            }
        }
        // Runs after the vertex loop, as a triangle can be added only once all three of its
        // records are known.
        if (collecting)
            for (int c = 0; c + 2 < m.indices.Count(); c += 3) {
                const int a = m.indices[c], b = m.indices[c + 1], d = m.indices[c + 2];
                if (a >= n || b >= n || d >= n) continue;
                if (records[size_t(a)] < 0 || records[size_t(b)] < 0 || records[size_t(d)] < 0) continue;
                target->corners.Add(records[size_t(a)]);
                target->corners.Add(records[size_t(b)]);
                target->corners.Add(records[size_t(d)]);
            }
    }

    // The weighted centre and the mean of the marked records.
    cVec3 centre(0, 0, 0), mean(0, 0, 0);
    float rs = 0, ks = 0;
    if (collecting) {
        // A record can be listed in marked more than once, for example by several symmetry copies;
        // it counts once in the sums.
        std::vector<uint8_t> seen(size_t(target->vertices.Count()), 0);
        for (int e = 0; e < target->marked.Count(); ++e) {
            const int r = target->marked[e];
            if (r < 0 || r >= target->vertices.Count() || seen[size_t(r)]) continue;
            seen[size_t(r)] = 1;
            MergedVertex& mv = target->vertices[r];
            const float K = float(mv.freeze) / 65536.0f;
            cVec3 n = mv.v.normal;
            n.Normalize();
            mv.v.normal = n * (K + 1);
            // Favours faintly marked vertices: K 0.1 gives about 91, K 1 gives about 1, and K 0
            // gives 0. The centre is thus drawn to the soft rim of the mark, while the mean
            // follows the strongly marked part.
            const float R = K / (K * K * K * K + 0.001f);
            centre += mv.v.pos * R, rs += R;
            mean += mv.v.pos * K, ks += K;
        }
    }
    centre = rs > 0 ? centre * (1.0f / rs) : cVec3(0, 0, 0);
    mean = ks > 0 ? mean * (1.0f / ks) : cVec3(0, 0, 0);
    outMatrix.SetIdentity();
    outMatrix.m[12] = mean.x, outMatrix.m[13] = mean.y, outMatrix.m[14] = mean.z, outMatrix.m[15] = 1;
    return centre;
}

// Gathers the candidate cells with their weights first and moves vertices afterwards, so that mode
// 0 has its average direction before any position changes. The line of movement comes from mode
// and the view.
void VolumeObject::MoveSurfaceInScreenShape(const cVec3& direction, float depth, int mode) {
    const paint::ProjectionScope view(volumeToWorld);
    const comms::cRect rect = PrepareScreenShape(view.world, 10);
    const float softness = EdgeSoftness();
    cVec3 viewDir = ViewDirection(view.world);
    WorldDirToVolume(viewDir);
    (void)direction;

    // The fixed directions, and the candidates with their screen weights.
    cVec3 fixed(0, 0, 0);
    switch (mode) {
        case 1: fixed = viewDir; break;
        case 2: fixed.Set(-1, 0, 0); break;
        case 3: fixed.Set(0, -1, 0); break;
        case 4: fixed.Set(0, 0, -1); break;
        default: break;
    }
    // The axes of modes 2 to 4 are given in world space; the view direction of mode 1 was already
    // turned above.
    if (mode >= 2 && mode <= 4) WorldDirToVolume(fixed);
    struct Candidate {
        VoxelCell* cell;
        int32_t x, y, z;
        std::vector<float> weights;
    };
    std::vector<Candidate> candidates;
    cVec3 average(0, 0, 0);
    CellTable::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it)) {
        VoxelCell* cell = node->value;
        if (!cell || !cell->mesh || (cell->flags & kCellMark)) continue;
        if (!CellMeetsRect(rect, *cell->mesh)) continue;
        const CellMesh& m = *cell->mesh;
        Candidate c{cell, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), {}};
        c.weights.resize(size_t(m.vertices.Count()));
        bool covered = false;
        for (int i = 0; i < m.vertices.Count(); ++i) {
            const float w = ScreenWeight(Pos(m.vertices[i]));
            c.weights[size_t(i)] = w;
            const cVec3 n = Nrm(m.vertices[i]);
            const bool facing = viewDir.Dot(n) >= 0;
            if (w > 0 && (facing || !ScreenShapeFrontOnly)) covered = true;
            // The mean direction takes the covered vertices only: the others
            // of a candidate cell carry negative distances (-1000 behind the
            // camera) that would turn the direction away from the shape. A
            // cell normal's length carries the vertex's freeze, so the unit
            // normal is summed.
            if (mode == 0 && facing && w > 0) average += n.Normalized() * w;
        }
        if (covered) candidates.push_back(std::move(c));
    }
    if (mode == 0) {
        average.Normalize();
        fixed = average;
    }

    CellTriSet worked;
    worked.volume = this;
    for (Candidate& c : candidates) {
        worked.AddCell(this, c.x, c.y, c.z, c.cell);
        MarkCellChanged(c.x, c.y, c.z, true, false);
        BackupCell(c.x, c.y, c.z);
        VoxelCell* cell = FindCell(c.x, c.y, c.z);
        if (!cell || !cell->mesh) continue;
        // AddCell has just put this cell last, so its entry is pointed at the cell found after the
        // backup.
        worked.cells[worked.Count() - 1].cell = cell;
        CellMesh& m = *cell->mesh;
        // The copy is taken before the move and only when the counts differ, so repeated moves
        // keep reading the same starting normals in mode 6.
        if (m.baseVertices.Count() != m.vertices.Count()) {
            m.baseVertices.Free();
            for (int i = 0; i < m.vertices.Count(); ++i) m.baseVertices.Add(m.vertices[i]);
        }
        changedMark = 1;
        for (int i = 0; i < m.vertices.Count() && i < int(c.weights.size()); ++i) {
            CellVertex& cv = m.vertices[i];
            const cVec3 normal = Nrm(cv);
            const float v = Clamp01(c.weights[size_t(i)] / softness);
            // Freeze holds the surface back: 0 lets it move fully, 13107 leaves 0.8 of the step,
            // 65535 stops it.
            const float f = 1 - float(cv.freeze) / 65535.0f;
            cVec3 unit = normal;
            float N = EvalBrushPatterns(Pos(cv), &unit) * v * f;
            if (ScreenShapeFrontOnly) {
                const float d = viewDir.Dot(normal.Normalized());
                // A much steeper ramp than in the marking: a dot product of 0.005 halves the step
                // and 0.01 already gives all of it.
                N = d < 0 ? 0 : N * (100 * d < 1 ? 100 * d : 1);
            }
            cVec3 e = fixed;
            if (mode == 5) e = normal;
            if (mode == 6) e = i < m.baseVertices.Count() ? Nrm(m.baseVertices[i]) : normal;
            e.Normalize();
            // The step goes against e, so a positive depth in mode 2, whose axis is -1 in x, moves
            // toward world +x. With N 0.5 and depth 10 the vertex moves 5 units.
            const cVec3 p = Pos(cv) - e * (N * depth);
            cv.position[0] = p.x, cv.position[1] = p.y, cv.position[2] = p.z;
            // Temporary normals for the recomputation below: a moved vertex starts from zero,
            // while an unmoved one is so long that ordinary normals added to it would hardly turn
            // it.
            SetNormal(cv, N > 0.001f ? cVec3(0, 0, 0) : normal * 1000000.0f);
        }
    }
    if (worked.Count() > 0) {
        // Has to follow the loop, which leaves normals of length zero or a million behind.
        RecomputeCellNormals(worked, false);
        WeldCellBorders(worked);
    }
}

// ---------------------------------------------------------------------------
// Per-copy wrappers

void MarkSurfaceAllCopies(const MarkSurfaceRecord& record) {
    MarkSurfaceValues = record;
    // Converted once here, on the stored record, so each copy only applies its own symmetry
    // matrix.
    if (CurrentVolume) CurrentVolume->WorldDirToVolume(MarkSurfaceValues.direction);
    // Reset because the caller's record may carry a count, and MarkSurfaceCopy fills the outputs
    // only while it is 0.
    MarkSurfaceValues.copies = 0;
    ApplyDabToCurrentVolume(&MarkSurfaceCopy);
}

void MarkSurfaceCopy(const cMat4& copy) {
    MarkSurfaceRecord& r = MarkSurfaceValues;
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    cVec3 d = DirectionThrough(copy, r.direction);
    d.Normalize();
    cMat4 matrix;
    const cVec3 centre = v->MarkSurfaceInScreenShape(d, r.mesh, matrix, r.combine, r.writeFreeze);
    // Later copies still mark, but their centre and matrix are dropped, so the caller gets the
    // values of the first one.
    if (r.copies == 0) {
        if (r.outMatrix) *r.outMatrix = matrix;
        if (r.outPoint) *r.outPoint = centre;
    }
    ++r.copies;
}

void MoveSurfaceAllCopies(const cVec3& direction, float depth) {
    MoveSurfaceValues = MoveSurfaceRecord{direction, depth};
    ApplyDabToCurrentVolume(&MoveSurfaceCopy);
}

void MoveSurfaceCopy(const cMat4& copy) {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    cVec3 d = DirectionThrough(copy, MoveSurfaceValues.direction);
    d.Normalize();
    v->MoveSurfaceInScreenShape(d, MoveSurfaceValues.depth, AreaExtrudeDir);
}

}  // namespace voxel

// The cluster dab, the operations repeated at every symmetry copy of a point
// and the freeze smoothing of the merged surface mesh.
#include "voxel/brush/cluster_dab.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/values.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// The field functions get only a point, so everything else about the dab reaches them through this
// one shared set. ClusterDab must finish filling it before it first calls a field, and two cluster
// dabs cannot overlap.
ClusterDabParams ClusterDabValues;
int ClusterFieldOption = 0;
float ClusterSlope = 1;

namespace {

float FieldFromDistance(float inside) {
    const ClusterDabParams& p = ClusterDabValues;
    const float w = p.ramp > 0 ? p.ramp : 4.0f;
    return 0.5f + inside / (2 * w) + p.offset;
}

// p along the axis from the centre to the second point: the parameter t
// (lattice units from the centre) and the distance from the axis; a zero
// axis gives the distance from the centre.
void AxisCoordinates(const cVec3& p, float& t, float& rho, float& length) {
    const ClusterDabParams& c = ClusterDabValues;
    cVec3 axis = c.second - c.centre;
    length = axis.Length();
    const cVec3 d = p - c.centre;
    // The negated test also takes a NaN length. With t = 0 the capsule then behaves as a sphere
    // about the centre, and nothing is divided by the tiny length.
    if (!(length > 1e-6f)) {
        t = 0;
        rho = d.Length();
        return;
    }
    axis = axis * (1 / length);
    t = d.Dot(axis);
    rho = (d - axis * t).Length();
}

cVec3 ThroughDirection(const cMat4& m, const cVec3& v) {
    // Only the 3x3 part is used, with v as a row vector. The translation in m[12] to m[14] must
    // stay out, since v is a direction and not a point.
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The nearest integer of v / 8 - 0.49999999999: the cell of a coordinate.
int32_t CellOf(float v) { return int32_t(std::lround(double(v) / 8.0 - 0.49999999999)); }

}  // namespace

float ClusterSphereField(float x, float y, float z) {
    const ClusterDabParams& p = ClusterDabValues;
    return FieldFromDistance(p.radius - (cVec3(x, y, z) - p.centre).Length());
}

float ClusterCapsuleField(float x, float y, float z) {
    float t, rho, length;
    AxisCoordinates(cVec3(x, y, z), t, rho, length);
    // Between the ends only rho counts; past an end the distance is measured to that end point,
    // which rounds the cap. With length 10, t = 13 and rho = 4, over is 3 and the distance is 5.
    const float over = t < 0 ? -t : t > length ? t - length : 0;
    return FieldFromDistance(ClusterDabValues.radius - std::sqrt(rho * rho + over * over));
}

float ClusterConeField(float x, float y, float z) {
    const ClusterDabParams& p = ClusterDabValues;
    float t, rho, length;
    AxisCoordinates(cVec3(x, y, z), t, rho, length);
    // The cone narrows from the radius at the centre by the slope along the
    // axis; beyond either end the distance past the end is taken off.
    const float clamped = t < 0 ? 0 : t > length ? length : t;
    // slopeA and slopeB are the sine and cosine of the side's angle, so this is the perpendicular
    // depth below the slanted side. With slope 1 and radius 10, the axis point at t = 4 is 6 *
    // 0.7071 = 4.24 deep, and the side meets the axis at t = 10.
    const float inside = p.radius * p.slopeB - clamped * p.slopeA - rho * p.slopeB;
    return FieldFromDistance(inside - std::fabs(t - clamped));
}

// Publishes the dab's values, scatters seed cells through the chosen shape by a random walk, then
// lets the seeded CPU dab flood outwards from them as a union.
void VolumeObject::ClusterDab(float x, float y, float z, const cVec3& q, const cMat4& instance) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    ClusterDabParams& p = ClusterDabValues;
    const cVec3 c(x, y, z);
    p.centre = c;
    p.second = q;
    p.ramp = float(rampWidth > 0 ? rampWidth : 4);
    float radius = 5;
    paint::GetPenParam("GeneralPen::PenRadius", &radius);
    WorldLengthToVolume(radius);

    cMat4* scene = comms::RenderSystem::GetSceneParams();
    const cMat4 saved = scene ? *scene : cMat4::Identity;
    // The scene transform stays replaced until the end of the function, so a return added in
    // between would have to restore it as well.
    if (scene) comms::RenderSystem::SetSceneParams(instance * volumeToWorld * saved);

    // The radius is limited to the area shape's size on the screen; with no
    // shape drawn the pen's radius stands (a limit of one pixel would leave
    // the dab nothing to do).
    p.inverseScreenLength = 1;
    if (comms::cViewer* camera = comms::RenderSystem::GetCamera()) {
        cVec3 d = camera->right;
        WorldDirToVolume(d);
        d = ThroughDirection(instance, d);
        // Two points one camera-right step apart are projected, and their distance on the screen
        // gives the scale between volume units and the screen.
        cVec3 a = c, b = c + d;
        TransformPoint(instance, a);
        TransformPoint(instance, b);
        VolumeToWorld(a);
        VolumeToWorld(b);
        paint::WorldToScreenClipped(a);
        paint::WorldToScreenClipped(b);
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = comms::ApproxSqrt(dx * dx + dy * dy);
        // A zero or non-finite length gives no usable scale; the inverse then stays 1 and the
        // pen's radius is not limited.
        if (length > 0 && std::isfinite(length)) {
            p.inverseScreenLength = 1 / length;
            // Dividing by the screen length brings the shape's size back to volume units: a size
            // of 50 at 10 per unit limits the radius to 5.
            const float limit = paint::MaskShapeInnerSize() / length;
            if (paint::ShapeMode != 0 && limit < radius) radius = limit;
        }
    }
    p.radius = radius;
    const float v = ClusterSlope;
    p.slopeA = v / std::sqrt(v * v + 1);
    p.slopeB = 1 / std::sqrt(v * v + 1);
    p.offset = -0.2f;
    const DabFunction field = ClusterFieldOption == 0   ? ClusterSphereField
                              : ClusterFieldOption == 1 ? ClusterCapsuleField
                                                        : ClusterConeField;

    CellMask mask;
    DynArray<CellKey> seeds;
    const CellKey first{CellOf(c.x), CellOf(c.y), CellOf(c.z)};
    // The centre's cell is seeded without testing the field, so the list is never empty.
    mask.Set(first.x, first.y, first.z, true);
    seeds.Add(first);
    cVec3 current = c;
    float distance = 3;
    // Stops at 31 seeds or after 1000 tries. A shape that covers few cells uses up all the tries
    // and goes on with the seeds it has.
    for (int attempt = 0; attempt < 1000 && seeds.Count() <= 30; ++attempt) {
        const cVec3 candidate = current + comms::RandomUnitVector() * distance;
        // The step grows on rejected tries too, from 3 to about 53, so the walk can get out of a
        // neighbourhood whose cells are already taken.
        distance += 0.05f;
        if (!(field(candidate.x, candidate.y, candidate.z) > 0)) continue;
        const CellKey k{CellOf(candidate.x), CellOf(candidate.y), CellOf(candidate.z)};
        if (mask.Test(k.x, k.y, k.z)) continue;
        mask.Set(k.x, k.y, k.z, true);
        seeds.Add(k);
        // The walk moves on only when a new cell is accepted; rejected candidates leave it where
        // it was.
        current = candidate;
    }
    // Worker threads evaluate the field during this call, so the published values must not change
    // until it returns. With compare off, a cell is touched wherever a probe finds the field above
    // 0.
    ApplyDabFromSeeds(field, seeds, kDabUnion, false, false, false);

    if (scene) comms::RenderSystem::SetSceneParams(saved);
    mask.Free();
    seeds.Free();
}

// ---------------------------------------------------------------------------
// Symmetric point operations

void VolumeObject::MarkCellsSymmetric(const float point[3], float radius, bool mark) {
    cMat4 copies[8];
    // The array holds eight copies, so the returned count must not exceed eight.
    const int n = MoveDabInstances(copies);
    for (int i = 0; i < n; ++i) {
        // The copies mirror about the centre in the volume's own space, as
        // the dab copies are drawn and the symmetric operations run.
        cVec3 p(point[0], point[1], point[2]);
        WorldToVolume(p);
        TransformPoint(copies[i], p);
        const float q[3] = {p.x, p.y, p.z};
        MarkCellsInSphere(q, radius, mark);
    }
}

void MergedSurfaceMesh::OperateAtPoint(const cVec3& point, float radius, float strength, VolumeObject* owner) {
    // The pose selection's weights near the point drift towards the mean of
    // their triangle neighbours, the more the nearer the point.
    const int n = vertices.Count();
    if (n == 0 || !(radius > 0) || !std::isfinite(point.x + point.y + point.z)) return;
    const float k = std::fmin(std::fmax(strength, 0.0f), 1.0f);
    if (k <= 0) return;
    // All sums are gathered before any weight is written, so the result does not depend on vertex
    // order.
    std::vector<float> sum(size_t(n), 0.0f), count(size_t(n), 0.0f);
    for (int t = 0; t + 2 < corners.Count(); t += 3) {
        const int c[3] = {corners[t], corners[t + 1], corners[t + 2]};
        if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] >= n || c[1] >= n || c[2] >= n) continue;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                if (a == b) continue;
                // A neighbour is added once per shared triangle, so one across an inner edge
                // usually counts twice and one along an open border once.
                sum[size_t(c[a])] += float(vertices[c[b]].freeze);
                count[size_t(c[a])] += 1;
            }
    }
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        if (count[size_t(i)] == 0) continue;
        const float d = (vertices[i].v.pos - point).Length();
        if (!(d < radius)) continue;
        // The pull fades linearly to 0 at the radius. With k = 0.5, radius 10 and d = 4, w is 0.3,
        // so a weight of 0 with a mean of 65536 becomes 19661.
        const float w = k * (1 - d / radius);
        const float mean = sum[size_t(i)] / count[size_t(i)];
        const float now = float(vertices[i].freeze);
        const int32_t next = int32_t(std::lround(now + (mean - now) * w));
        // Weights are whole numbers, so a pull of less than half a unit rounds away and leaves the
        // vertex unchanged.
        if (next == vertices[i].freeze) continue;
        vertices[i].freeze = std::min(std::max(next, 0), 65536);
        changed = true;
    }
    if (!changed) return;
    VolumeObject* v = owner ? owner : volume;
    for (int e = 0; e < backMap.Count(); ++e) {
        const MergedBackMapEntry& b = backMap[e];
        // The map refers to cell meshes by index, so entries whose cell, mesh or vertex is no
        // longer there are skipped.
        if (!b.cell || !b.cell->mesh || b.vertex < 0 || b.vertex >= b.cell->mesh->vertices.Count()) continue;
        if (b.merged < 0 || b.merged >= n) continue;
        CellVertex& cv = b.cell->mesh->vertices[b.vertex];
        cVec3 normal(cv.normal[0], cv.normal[1], cv.normal[2]);
        normal.Normalize();
        // The cell vertex carries its weight as the length of its normal: 1 for weight 0, 1.5 for
        // 32768 and 2 for 65536. Normalising first keeps the previous weight from being multiplied
        // in.
        normal *= 1 + float(vertices[b.merged].freeze) / 65536.0f;
        cv.normal[0] = normal.x, cv.normal[1] = normal.y, cv.normal[2] = normal.z;
    }
    if (!v) return;
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    // Every cell of the merged mesh is marked, not just those within the radius.
    cells.Begin(it);
    while (auto* node = cells.NextNode(it))
        v->MarkCellChanged(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), true, false);
    PoseSelectionChanged = true;
}

void MergedSurfaceMesh::OperateAtSymmetricPoints(const cVec3& point, float radius, float strength,
                                                 VolumeObject* owner) {
    cMat4 copies[8];
    const int n = MoveDabInstances(copies);
    for (int i = 0; i < n; ++i) {
        cVec3 p = point;
        TransformPoint(copies[i], p);
        if (owner) owner->WorldToVolume(p);
        // Each call recomputes the neighbour means from the current weights, so a vertex within
        // reach of two copies is smoothed twice, the second time from the first result.
        OperateAtPoint(p, radius, strength, owner);
    }
}

// ---------------------------------------------------------------------------

void MergedSurfaceMesh::SmoothAndApply(int iterations) {
    VolumeObject* owner = volume;
    if (!owner) return;
    CellMask gathered, dilated;
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    cells.Begin(it);
    // The mask is completed before the gather runs, so this walk over the cell table is over by
    // the time the mesh is handed on. Smoothing then works on the gathered mesh, and WriteBack has
    // to come last to carry its result.
    while (auto* node = cells.NextNode(it))
        gathered.Set(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), true);
    DilateCellMask(gathered, dilated);
    GatherMaskCells(*owner, dilated, true);
    SmoothFreeze(iterations);
    WriteBack();
    gathered.Free();
    dilated.Free();
}

void VoxelSculptTool::SmoothPoseSelection() {
    if (CurrentVolume) CurrentVolume->mergedMesh.SmoothAndApply(5);
}

}  // namespace voxel

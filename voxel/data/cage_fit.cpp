// The fit of a free-form cage (an oriented box) around the marked part of
// the surface caches: along the cage's own axes ("Fit"), or along axes found
// from the direction in which the marking grows over the surface ("Fit2").
#include <cmath>

#include "ClassEngine/dynarray.h"
#include "comms/core/geometry.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/primitives/primitives.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr int32_t kMarkedWeight = 10;

// A visited volume and the matrix that takes its points to world space.
struct VisitedVolume {
    VolumeObject* volume;
    cMat4 toWorld;
};

// "ThroughAllVolumes": every visible entry, ghost branches only while
// actions may reach them; otherwise the current volume.
DynArray<VisitedVolume> VisitedVolumes() {
    DynArray<VisitedVolume> out;
    if (ThroughAllVolumes) {
        for (int i = 0; i < VisibleInstances.Count(); ++i) {
            const VolumeInstance& e = VisibleInstances[i];
            if (!e.volume) continue;
            if (e.branch && e.branch->Ghost && !(GhostVolumes & 1)) continue;
            out.Add({e.volume, e.transform});
        }
    } else if (CurrentVolume) {
        const VoxTreeBranch* branch = CurrentVoxTreeBranch();
        out.Add({CurrentVolume, branch && branch->Instance ? branch->transform : CurrentVolume->volumeToWorld});
    }
    return out;
}

cVec3 Point(const cMat4& m, const cVec3& p) {
    cVec3 q = p;
    TransformPoint(m, q);
    return q;
}

cVec3 Direction(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

// The half-space normal of "Fit2": the last axis the symmetry flags name.
cVec3 SymmetryNormal() {
    const int f = paint::SymmetryFlags;
    if (f & 4) return {0, 0, 1};
    if (f & 2) return {0, 1, 0};
    if (f & 1) return {1, 0, 0};
    return {0, 0, 0};
}

// The box, along the axes, of the marked vertices on the counted side;
// side(volume) gives the half-space normal for a volume. False when empty.
template <class Side>
bool MarkedBox(const DynArray<VisitedVolume>& visited, const cVec3 axes[3], Side side, comms::cBounds& box) {
    box.SetEmpty();
    bool any = false;
    const cVec3 centre = paint::SymmetryCentre;
    for (const VisitedVolume& v : visited) {
        const SurfaceCache* cache = v.volume->surfaceCache;
        if (!cache) continue;
        const cVec3 n = side(v);
        for (const SurfaceCacheVertex& vertex : cache->vertices) {
            if (vertex.weight <= kMarkedWeight || (vertex.position - centre).Dot(n) < 0) continue;
            const cVec3 w = Point(v.toWorld, vertex.position);
            box.Extend(cVec3(w.Dot(axes[0]), w.Dot(axes[1]), w.Dot(axes[2])));
            any = true;
        }
    }
    return any;
}

void TakeBox(CubePlacer& frame, const cVec3 axes[3], const comms::cBounds& box) {
    const cVec3 m = (box.min + box.max) * 0.5f;
    const cVec3 h = (box.max - box.min) * 0.5f;
    frame.SetBox(axes[0] * m.x + axes[1] * m.y + axes[2] * m.z, axes[0], axes[1], axes[2], h.x, h.y, h.z);
}

// The gradient of the weight over a triangle, in its plane: g . e1 = wb - wa,
// g . e2 = wc - wa; false for a degenerate triangle.
bool WeightGradient(const cVec3& e1, const cVec3& e2, float d1, float d2, cVec3& g) {
    const float a = e1.Dot(e1), b = e1.Dot(e2), c = e2.Dot(e2);
    const float det = a * c - b * b;
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
    const float alpha = (d1 * c - d2 * b) / det, beta = (d2 * a - d1 * b) / det;
    g = e1 * alpha + e2 * beta;
    return std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z);
}

}  // namespace

void FreeFormPrim::Fit() {
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    const int f = paint::SymmetryFlags;
    const cVec3 b((f & 1) ? 1.0f : 0.0f, (f & 2) ? 1.0f : 0.0f, (f & 4) ? 1.0f : 0.0f);
    comms::cBounds box;
    const cVec3 axes[3] = {CP.AxisX, CP.AxisY, CP.AxisZ};
    if (!MarkedBox(VisitedVolumes(), axes, [&](const VisitedVolume&) { return b; }, box)) return;
    TakeBox(CP, axes, box);
}

bool FreeFormPrim::Fit2() {
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    ResetFrame();
    const DynArray<VisitedVolume> visited = VisitedVolumes();
    const cVec3 centre = paint::SymmetryCentre;
    cVec3 viewPoint(0, 0, 0);
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) viewPoint = camera->params.eye;

    // The side of each volume that faces the viewer.
    auto side = [&](const VisitedVolume& v) {
        cVec3 n = SymmetryNormal();
        cMat4 inverse;
        cVec3 q = viewPoint;
        if (cMat4::Invert(v.toWorld, inverse)) TransformPoint(inverse, q);
        if ((q - centre).Dot(n) < 0) n = -n;
        return n;
    };

    cVec3 s(0, 0.001f, 0);
    for (const VisitedVolume& v : visited) {
        const SurfaceCache* cache = v.volume->surfaceCache;
        if (!cache) continue;
        const cVec3 n = side(v);
        const int vertexCount = cache->vertices.Count();
        const int corners = cache->triangles.Count() / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            const int ia = cache->triangles[t], ib = cache->triangles[t + 1], ic = cache->triangles[t + 2];
            if (ia < 0 || ib < 0 || ic < 0 || ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
            const SurfaceCacheVertex &a = cache->vertices[ia], &b = cache->vertices[ib], &c = cache->vertices[ic];
            const cVec3 centroid = (a.position + b.position + c.position) / 3.0f;
            if ((centroid - centre).Dot(n) < 0) continue;
            const cVec3 e1 = b.position - a.position, e2 = c.position - a.position;
            const float area = cVec3::Cross(e1, e2).Length();
            if (!(area > 0)) continue;
            cVec3 g;
            if (!WeightGradient(e1, e2, float(b.weight - a.weight), float(c.weight - a.weight), g)) continue;
            s += Direction(v.toWorld, g) * area;
        }
    }

    s.Normalize();
    cVec3 p = cVec3::Cross(cVec3(0, 1, 0), s);
    p.Normalize();
    if (p.Length() < 0.1f) {
        p = cVec3::Cross(cVec3(1, 0, 0), s);
        p.Normalize();
    }
    const cVec3 c = cVec3::Cross(p, s);
    const cVec3 axes[3] = {c, s, p};
    comms::cBounds box;
    if (!MarkedBox(visited, axes, side, box)) return false;
    TakeBox(CP, axes, box);
    return true;
}

}  // namespace voxel

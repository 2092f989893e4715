// The ray cast of every surface tool: the nearest point of the visible faces
// on a line, found through the coarse and fine cells, and of the voxel
// surfaces when the active tool asks for them.

#include <cmath>

#include "scene/mesh/triangulate.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "voxel/brush/volume_pick.h"

namespace scene {

using comms::cVec3;

bool PickBothSides = true;

namespace {

// The distance that stands for no hit.
constexpr float kNoHit = 1e11f;
// The cell tests use a line that begins this far behind the origin.
constexpr float kLineStartBack = 1000.0f;

}  // namespace

bool RayCastVoxelSurface(cVec3& point, const cVec3& direction, float /*size*/) {
    const cVec3 normal = paint::Stroke.PenNormal;
    // The pick works on a copy, so a miss leaves the caller's point alone.
    cVec3 p = point;
    const bool hit = voxel::PickVolumeSurfaces(p, direction, true, kRayMiss, nullptr, true, nullptr);
    paint::Stroke.PenNormal = normal;
    if (hit) point = p;
    return hit;
}

// Narrows from coarse boxes to fine boxes to the visible faces of each fine cell and keeps the hit
// with the smallest absolute distance, so a surface behind the origin can win. The boxes are used
// without a look at their valid flags, so stale ones need RefreshInvalidCellBoxes before the cast.
// A miss returns the origin and leaves *face as it came in.
cVec3 PaintScene::RayCast(const cVec3& origin, const cVec3& directionIn, int* face, float* barycentric) const {
    cVec3 direction = directionIn;
    direction.Normalize();
    float best = kNoHit;
    cVec3 hit = origin;
    int hitFace = -1;
    // Read before anything writes *face, because the entry value decides how a voxel hit is
    // reported.
    const int entryFace = face ? *face : -1;
    const cVec3 start = origin - direction * kLineStartBack;

    const UniHash<int, paint::DisplacedVertex>* moved = paint::MovedVertices();
    const float scale = DisplayScale;
    const int faceCount = Faces.NValues, cornerCount = Corners.NValues;
    const uint32_t vertexCount = uint32_t(Vertices.NValues);
    auto position = [&](int corner) -> cVec3 {
        if (corner < 0 || corner >= cornerCount) return cVec3(0, 0, 0);
        const uint32_t vi = Corners[corner].VertexIndex;
        if (vi >= vertexCount) return cVec3(0, 0, 0);
        // Vertices moved by the stroke are met at their moved positions, not at the stored ones.
        if (moved)
            if (const paint::DisplacedVertex* p = moved->Get(int(vi))) return p->Position * scale;
        return Vertices[int(vi)].Position * scale;
    };
    // Casts also run inside the stroke engine's parallel passes.
    static thread_local app::TriangulatedPolygon polygon;

    UniHash<UniKey3, CellBoundsRecord>::Iterator coarseIt;
    CoarseCellBounds.Begin(coarseIt);
    for (int ci; (ci = CoarseCellBounds.NextIndex(coarseIt)) >= 0;) {
        const auto* coarse = CoarseCellBounds.NodeAt(ci);
        float t = 0;
        if (!coarse->value.Box.IntersectRay(start, direction, t)) continue;
        UniHash<UniKey3, UniKey3>::Iterator fineIt;
        CoarseCellRecords.BeginKey(coarse->key, fineIt);
        while (const UniKey3* cell = CoarseCellRecords.NextValue(fineIt)) {
            const CellBoundsRecord* fine = CellBounds.Get(*cell);
            if (!fine || !fine->Box.IntersectRay(start, direction, t)) continue;
            UniHash<UniKey3, int>::Iterator faceIt;
            CellFaces.BeginKey(*cell, faceIt);
            while (const int* fp = CellFaces.NextValue(faceIt)) {
                const int f = *fp;
                if (f < 0 || f >= faceCount || !Faces[f].Visible) continue;
                // The polygon is reused from face to face and triangles are appended to it, so the
                // last face's must go first.
                polygon.triangles.count = 0;
                AppendFaceTriangles(polygon, f, false);
                const int n = polygon.triangles.count - polygon.triangles.count % 3;
                for (int k = 0; k < n; k += 3) {
                    const cVec3 p0 = position(polygon.triangles[k]);
                    const cVec3 p1 = position(polygon.triangles[k + 1]);
                    const cVec3 p2 = position(polygon.triangles[k + 2]);
                    float u = 0, v = 0;
                    const float d = std::fabs(RayTriangleIntersect(origin, direction, p0, p1, p2, u, v));
                    // A miss is kRayMiss, far above the starting 1e11, and fails here, as does
                    // NaN. Because the test is strict, a face met again through another cell has
                    // an equal distance and changes nothing.
                    if (!(d < best)) continue;
                    // With p0 (0,0,0), p1 (1,0,0) and p2 (0,1,0) the cross product points to -z: a
                    // ray along -z is skipped and one along +z stays, the same facing that
                    // IntersectFace counts as front.
                    if (!PickBothSides && direction.Dot(cVec3::Cross(p2 - p0, p1 - p0)) > 0) continue;
                    best = d;
                    hit = p0 + (p1 - p0) * u + (p2 - p0) * v;
                    hitFace = f;
                    if (barycentric) {
                        // The second value is a running sum: u = 0.2 and v = 0.3 give 0.2 and 0.5,
                        // and p0's weight is 1 - 0.5.
                        barycentric[0] = u;
                        barycentric[1] = u + v;
                    }
                }
            }
        }
    }

    if (paint::GetActiveTool()->PicksVoxelSurface()) {
        cVec3 p = origin;
        if (RayCastVoxelSurface(p, direction, 50.0f)) {
            const float d = (p - origin).Length();
            if (d < best) {
                best = d;
                hit = p;
                // A voxel hit has no face index: callers that came in with -3 get -2, others get
                // -1.
                hitFace = entryFace == -3 ? -2 : -1;
                if (face) *face = hitFace;
            }
        }
    }

    if (!(best < kNoHit)) return origin;
    if (face) *face = hitFace;
    return hit;
}

}  // namespace scene

// Picking on the retopology mesh: the face box tree, the ray against the
// shown faces, the choice of vertex, edge or face, and the mirrored pick.
#include "retopo/uv/retopo_pick.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/render/render.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/screen_picks.h"
#include "retopo/uv/uv_geometry.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec3;

namespace {

// Finds the vertex, edge or face of the retopology mesh that a pointer ray meets. BuildFaceTree
// boxes the usable faces; PickRetopoElement asks that tree for candidates, or walks the whole face
// list while the tree is empty. The nearest hit on a face turned to the viewer then starts the
// comparison of vertex, edge and face distances. The tree keeps the positions it was built from,
// so moved or added faces need a new build. Results also depend on shared state: the pen radius,
// the scene's pen hit and the tool's work mode.
bool Finite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

comms::cVec2 PointerWindowPoint(float x, float y) {
    const comms::cVec2 pixel = ui::PointerPixel(x, y);
    return comms::cVec2(pixel.x, ui::ScreenRect()[3] - pixel.y);
}

comms::cVec2 PointerWindowPoint() {
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    return PointerWindowPoint(pointer[0], pointer[1]);
}

void ClusteredMesh::BuildFaceTree() {
    voxel::BoxTree::Clear(FaceTree, FaceTreePool);
    std::vector<voxel::BoxTreeItem> items;
    items.reserve(size_t(Faces.NValues));
    for (int f = 0; f < Faces.NValues; ++f) {
        cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        int corners = 0;
        bool sound = true;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            const cVec3 p = PositionOf(v);
            // fmin and fmax ignore a NaN operand, so the finished box would hide a bad corner; the
            // flag remembers it.
            if (!Finite(p)) sound = false;
            for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
            ++corners;
        });
        // A ring repeats its first vertex at the end, so a triangle has 4 entries and a shorter
        // ring encloses no area.
        if (corners < 4 || !sound) continue;
        // The face is stored as its index plus 1, so face 0 becomes 1; PickRetopoElement subtracts
        // the 1 again.
        items.push_back(voxel::BoxTreeItem{(lo + hi) * 0.5f, (hi - lo) * 0.5f, intptr_t(f) + 1, 0});
    }
    voxel::BoxTree::Build(FaceTree, items.data(), int(items.size()), FaceTreePool);
}

bool UV_map_Tool::PicksIn3D() {
    switch (GetWorkMode()) {
    case 4: case 5: case 8: case 9: case 10: case 11: case 12: case 14: case 15: return false;
    default: return true;
    }
}

float UV_map_Tool::PickSizeFactor() {
    const int mode = GetWorkMode();
    return mode == 1 || mode == 2 ? 2.5f : 1.0f;
}

RetopoPick PickRetopoElement(ClusteredMesh& mesh, int x, int y, bool pickVertices, bool pickEdges, bool pickFaces,
                             bool checkSurface, int excludedVertex) {
    RetopoPick none;
    const comms::cSeg ray = ui::GetPickRay(float(x), float(y));
    const cVec3 O = ray.start;
    cVec3 n = ray.end - ray.start;
    const float len = n.Length();
    // Written as a negation so that a NaN length is refused along with zero, before the division
    // below.
    if (!(len > 0) || !Finite(O)) return none;
    n = n / len;
    const cVec3 A = O - n * n.Dot(O);
    // The stretch of the view is 1 on every axis: both rays lie on one line.
    const cVec3 D = n, d = n;
    comms::cSeg edgeRay;
    edgeRay.SetRay(A, D, 0.001f);
    UV_map_Tool* tool = GetUVMapTool();
    const bool in3D = tool->PicksIn3D();
    scene::PaintScene* scene = scene::CurrentPaintScene;

    // The face under the ray.
    float best = FLT_MAX;
    int hitFace = -1;
    cVec3 hit(0, 0, 0);
    DynArray<int> ring;
    auto tryFace = [&](int f) {
        if (f < 0 || f >= mesh.Faces.NValues) return;
        const ClusteredFace& face = mesh.Faces[f];
        // A positive dot product means the normal points away from the viewer, so back faces can't
        // take the hit.
        if (!face.Shown || face.UVSet != mesh.CurUVSet || d.Dot(face.Normal) > 0) return;
        if (!mesh.RetopoMode && scene) {
            const int pf = scene->UnmapFaceIndex(f);
            if (pf >= 0 && pf < scene->Faces.NValues && scene->Faces[pf].Visible == 0) return;
        }
        mesh.GetFaceVertRing(f, ring);
        // Splits the ring into a fan around its first corner: a quad is tested as corners 0, 1, 2
        // and then 0, 2, 3.
        for (int i = 2; i < ring.NValues; ++i) {
            const cVec3 p0 = mesh.PositionOf(ring[0]), p1 = mesh.PositionOf(ring[i - 1]), p2 = mesh.PositionOf(ring[i]);
            float w1 = 0, w2 = 0;
            const float t = scene::RayTriangleIntersect(O, D, p0, p1, p2, w1, w2);
            if (t > 0 && t < best) {
                best = t;
                hit = p0 + (p1 - p0) * w1 + (p2 - p0) * w2;
                hitFace = f;
            }
        }
    };
    if (mesh.FaceTree.a) {
        voxel::BoxTreeRay query;
        query.origin = O;
        query.direction = D;
        query.maxDistance = 100000.0f;
        voxel::BoxTree::Query(mesh.FaceTree, query, 0);
        for (int i = 0; i < query.hits.Count(); ++i) tryFace(int(intptr_t(query.hits[i]->a)) - 1);
    } else {
        for (int f = 0; f < mesh.Faces.NValues; ++f) tryFace(f);
    }

    const float penRadius = paint::PenRadius;
    // With vertices wanted, this stage runs unless edges and faces are both wanted too and no
    // vertex is excluded. A vertex found here wins outright; if none is in reach, requested edges
    // and faces still get their turn below.
    if (pickVertices && (!pickEdges || !pickFaces || excludedVertex != -1)) {
        cVec3 B = scene ? scene->PenHit.Point : cVec3(0, 0, 0);
        if (hitFace >= 0 && (!(scene && scene->PenHit.Hit) || d.Dot(hit) < d.Dot(B))) B = hit;
        const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
        const cVec3 view = camera ? camera->forward : d;
        float nearest = FLT_MAX;
        int found = -1;
        for (int v = 0; v < mesh.Positions.NValues; ++v) {
            if (v == excludedVertex || !mesh.VisibleVerts.Test(v)) continue;
            const float dist = ViewWeightedDistance(mesh.Positions[v], B, view);
            if (dist < nearest) nearest = dist, found = v;
        }
        if (found >= 0) {
            const cVec3 p = mesh.Positions[found];
            if (in3D ? (p - B).Length() > penRadius : ScreenDistanceViewBias(B, p, false) > 8.0f) found = -1;
        }
        if (found >= 0 || (!pickEdges && !pickFaces)) {
            RetopoPick r;
            if (found >= 0) r.Vertex = found, r.Position = mesh.Positions[found];
            return r;
        }
    }

    if (checkSurface && hitFace >= 0 && scene && scene->PenHit.Hit &&
        ScreenDistanceViewBias(scene->PenHit.Point, hit, true) > 20.0f)
        return none;
    if (hitFace < 0) return none;
    RetopoPick r;
    r.HitFace = hitFace;
    r.Position = hit;
    const float faceDistance = pickFaces ? (hit - mesh.GetFaceCenter(hitFace)).Length() : 1000000.0f;
    mesh.GetFaceVertRing(hitFace, ring);
    float vertexDistance = 1000000.0f, edgeDistance = 1000000.0f;
    int vertex = -1, edgeA = -1, edgeB = -1;
    for (int i = 0; i < ring.NValues; ++i) {
        const float dv = (mesh.PositionOf(ring[i]) - hit).Length();
        if (dv < vertexDistance) vertexDistance = dv, vertex = ring[i];
        const int a = ring[i], b = ring[(i + 1) % ring.NValues];
        comms::cSeg edge;
        edge.Set(mesh.PositionOf(a), mesh.PositionOf(b), 0.001f);
        if (!(edge.length > 0)) continue;
        cVec3 onEdge, onRay;
        comms::ClosestPointsBetweenSegments(comms::SegClampStart | comms::SegClampEnd, edge, edgeRay, onEdge, onRay);
        const float de = (onEdge - onRay).Length();
        if (de < edgeDistance) edgeDistance = de, edgeA = a < b ? a : b, edgeB = a < b ? b : a;
    }
    // Within the pen radius a vertex counts as distance 0, which no edge can undercut.
    if (vertexDistance < penRadius) vertexDistance = 0;
    const float factor = tool->PickSizeFactor();
    // Weighs edges against vertices and the face centre: work modes 1 and 2 give 1.6 / 2.5 = 0.64,
    // which favours edges, while the others give 1.6, so an edge 1.0 away competes as 1.6.
    edgeDistance *= 1.6f / (factor > 0 ? factor : 1.0f);
    if (pickEdges && edgeA >= 0 && edgeDistance < faceDistance && (edgeDistance < vertexDistance || !pickVertices)) {
        r.EdgeA = edgeA, r.EdgeB = edgeB;
    } else if (pickVertices && vertex >= 0 && vertexDistance < edgeDistance && vertexDistance < faceDistance) {
        r.Vertex = vertex;
    } else if (pickFaces) {
        r.Face = hitFace;
    }
    // With pickFaces off it can happen that no element won, yet HitFace and Position are still
    // filled in.
    return r;
}

// Repeats a pick for the mirror axes set in the symmetry flags. Each allowed combination
// overwrites the result, so the last one of the walk is returned: with flags 3 the walk visits 2,
// 1 and 3, and the answer belongs to 3.
RetopoPick UV_map_Tool::MirrorPick(const RetopoPick& pick) {
    RetopoPick result;
    const int flags = paint::SymmetryFlags & 7;
    if (flags == 0) return result;
    const comms::cVec2 p = PointerWindowPoint();
    for (int combination = 1; combination < 8; ++combination) {
        // X varies slowest: bit 0 of the flags is the highest bit of the walk.
        const int h = ((combination & 4) ? 1 : 0) | (combination & 2) | ((combination & 1) ? 4 : 0);
        if ((h & ~flags) != 0) continue;
        if (pick.EdgeA != -1) {
            const IntPair e = Mesh.GetMirrorEdge(pick.EdgeA, pick.EdgeB);
            result.EdgeA = e.a;
            result.EdgeB = e.b;
            continue;
        }
        // The arguments are the same in each round, so the open pass is what sets one pick apart
        // from the next.
        paint::BeginSymmetryPass(h);
        result = PickRetopoElement(Mesh, int(p.x), int(p.y), pick.Vertex != -1, pick.EdgeA != -1, pick.Face != -1,
                                   false, -1);
        paint::EndSymmetryPass(h);
    }
    return result;
}

}  // namespace retopo

// The cheapest chain of mesh edges between two vertices, and the chain
// through all control points of the path modes, rebuilt when the points or
// the criteria change.
#include "retopo/mesh/vertex_paths.h"

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"

namespace retopo {

using comms::cVec3;

bool PathLength = true;
bool PathStraightness = true;
bool PreferSeams = false;

namespace {

// The state PathVerts was last built for.
int PathSignature = 0;

struct PathNode {
    int32_t Previous;
    float Cost;
};

cVec3 Unit(const cVec3& v) {
    const float length = v.Length();
    return length > 0 ? v / length : cVec3(0, 0, 0);
}

}  // namespace

float PathEdgeCost(const cVec3& direction, const cVec3& from, const cVec3& to, bool start, bool seam) {
    float c = start ? 0.0f : 1.0f;
    if (PathStraightness) c *= 1.1f - Unit(to - from).Dot(direction);
    if (PathLength) c *= (to - from).Length();
    if (PreferSeams && seam) c *= 0.001f;
    return c;
}

void ClusteredMesh::FindVertexPath(int from, int to, DynArray<int>& out) const {
    if (from < 0 || to < 0) return;
    // A FIFO label-correcting search: an improved vertex is listed again,
    // nothing is ever taken out, and two position bounds cap the work.
    UniHash<int, PathNode> table(234567);
    DynArray<int> work;
    table.Add(from, PathNode{from, 0});
    work.Add(from);
    int lastHit = 100000000;
    for (int q = 0; q < work.NValues && q < 1000000 && q - lastHit < 5000; ++q) {
        const int r = work[q];
        const PathNode node = *table.Get(r);
        const cVec3 pr = PositionOf(r);
        const cVec3 dir = Unit(pr - PositionOf(node.Previous));
        bool hit = false;
        ForEachRingEntry(VertNeighbours, r, [&](int t) {
            if (t == to) hit = true;
            const float d = node.Cost + PathEdgeCost(dir, pr, PositionOf(t), node.Previous == r,
                                                     SeamEdges.Count(EdgeKey(r, t)) > 0);
            PathNode* entry = table.Get(t);
            if (!entry || d < entry->Cost) {
                if (entry) *entry = PathNode{r, d};
                else table.Add(t, PathNode{r, d});
                work.Add(t);
            }
        });
        if (hit) lastHit = q;
    }
    if (!table.Get(to)) return;
    int cur = to;
    // Each step moves to a vertex of lower cost, so the chain ends at from;
    // the bound only guards against a table that says otherwise.
    for (int guard = 0; guard <= work.NValues && cur != from; ++guard) {
        if (out.NValues == 0 || out[out.NValues - 1] != cur) out.Add(cur);
        const PathNode* entry = table.Get(cur);
        if (!entry) break;
        cur = entry->Previous;
    }
    if (out.NValues == 0 || out[out.NValues - 1] != from) out.Add(from);
}

void UV_map_Tool::UpdatePathVerts() {
    int s = int(PreferSeams) + int(PathStraightness) + int(PathLength);
    for (int p : Mesh.PathPoints) s += p;
    if (s == PathSignature) return;
    Mesh.PathVerts.Free();
    for (int i = Mesh.PathPoints.NValues - 1; i >= 1; --i)
        Mesh.FindVertexPath(Mesh.PathPoints[i - 1], Mesh.PathPoints[i], Mesh.PathVerts);
    PathSignature = s;
}

}  // namespace retopo

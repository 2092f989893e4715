// Connected pieces of the automatic retopology's input mesh, walked over
// the half-edges from the lowest unvisited triangle.
#include <vector>

#include "ClassEngine/bitarray.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "scene/mesh/half_edge_mesh.h"

namespace retopo {

// Gives each vertex the number of its connected piece, or -1 when no triangle uses it. This
// overload builds temporary half-edges and passes them on; with fewer than three indices they stay
// empty, and the other overload returns before reading them.
void RetopoInputMesh::LabelComponents() {
    scene::HalfEdgeMesh edges;
    if (mesh.indices.count >= 3) edges.BuildFromTriangles(mesh);
    LabelComponents(edges);
}

void RetopoInputMesh::LabelComponents(scene::HalfEdgeMesh& edges) {
    const int vertexCount = mesh.positions.count;
    const int triangleCount = mesh.indices.count / 3;
    components.Free();
    components.Reserve(vertexCount);
    for (int i = 0; i < vertexCount; ++i) components.Add(-1);
    if (triangleCount == 0) return;

    BitArray visited;
    std::vector<int> queue;
    queue.reserve(size_t(triangleCount));
    // Triangles at or past this bound still label their corners, but the walk cannot spread from
    // them through the half-edges.
    const int faceCount = edges.faces.Count() < triangleCount ? edges.faces.Count() : triangleCount;
    int next = 0;
    for (int c = 0;; ++c) {
        queue.clear();
        while (next < triangleCount && visited.Test(next)) ++next;
        if (next >= triangleCount) break;
        visited.Set(next, true);
        queue.push_back(next);
        for (size_t q = 0; q < queue.size(); ++q) {
            const int t = queue[q];
            for (int k = 0; k < 3; ++k) {
                const int v = mesh.indices[t * 3 + k] & voxel::kCornerIndexMask;
                // Pieces join only across shared edges. Where two of them touch at a single
                // vertex, the later one overwrites the label, so pieces 0 and 1 leave 1 there.
                if (v >= 0 && v < vertexCount) components[v] = c;
            }
            if (t >= faceCount) continue;
            const scene::HalfEdgeFace* face = edges.Face(t);
            scene::HalfEdge* h = face ? face->halfEdge : nullptr;
            for (int k = 0; h && k < 3; ++k, h = h->next) {
                if (!h->opposite || !h->opposite->face) continue;
                const int o = int(h->opposite->face->index);
                if (o < 0 || o >= triangleCount || visited.Test(o)) continue;
                // Marked when queued, not when taken out, so two neighbours of one triangle cannot
                // queue it twice.
                visited.Set(o, true);
                queue.push_back(o);
            }
        }
    }
}

}  // namespace retopo

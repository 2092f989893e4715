// Small editing operations of the working mesh that keep a vertex's record
// and its cell copies in step.
#include "voxel/surface/edit_mesh.h"

namespace voxel {

void MarkBoundary(SurfaceEditMesh& mesh, bool countValence) {
    using Table = UniHash<UniKey2, FaceRef>;
    Table& edges = mesh.edgeFaces;
    Table::Iterator it;
    edges.Begin(it);
    while (const Table::Node* node = edges.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        const bool open = edges.Get(EdgeKey(b, a)) == nullptr;
        // Each undirected edge counts once: an interior one from its
        // direction with a < b, an open one from the direction it has.
        const bool counts = countValence && (a < b || (open && b < a));
        if (open) {
            SurfaceVertex& r = SurfaceVertexTable::At(a);
            r.SetBoundary(true);
            r.SetFlags(0);
        }
        if (counts) {
            ++SurfaceVertexTable::At(a).valence;
            ++SurfaceVertexTable::At(b).valence;
        }
    }
}

}  // namespace voxel

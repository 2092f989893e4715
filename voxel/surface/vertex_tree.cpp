// The vertex search tree of the working mesh (see vertex_tree.h).
#include "voxel/surface/vertex_tree.h"

#include <vector>

namespace voxel {

VertexId PointTree::Nearest(const comms::cVec3& p, float* distSq) const {
    io::KdopNearest nearest;
    const float q[3] = {p.x, p.y, p.z};
    const int found = tree_ ? tree_->FindNearest(q, &nearest) : -1;
    if (distSq) *distSq = nearest.distSq;
    return found;
}

void SurfaceEditMesh::FreeVertexTree() {
    delete vertexTree;
    vertexTree = nullptr;
}

void SurfaceEditMesh::BuildVertexTree() {
    FreeVertexTree();
    const int64_t room = 3 * int64_t(faces.Count());
    auto tree = io::KdopTree::Create(int(room < 0x7FFFFFFF ? room : 0x7FFFFFFF), 0.0f, 2, 6);
    if (!tree) return;  // no memory for it: no tree, as before the build
    std::vector<bool> inserted;
    for (const FaceRef& face : faces) {
        const CellMesh& m = *face.mesh;
        for (int i = 0; i < 3; ++i) {
            const VertexId id = StoredVertexId(m.vertexIds[m.indices[face.firstIndex + i]]);
            if (size_t(id) >= inserted.size()) inserted.resize(size_t(id) + 1024, false);
            if (inserted[size_t(id)]) continue;
            const SurfaceVertex& r = SurfaceVertexTable::At(id);
            if (r.Boundary()) continue;
            tree->Insert(id, &r.position.x, 1);
            inserted[size_t(id)] = true;
        }
    }
    tree->Balance();
    vertexTree = new PointTree(std::move(tree));
}

}  // namespace voxel

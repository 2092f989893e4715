#pragma once
// The point tree over the movable vertices of a working mesh's faces
// (SurfaceEditMesh::BuildVertexTree), for snapping new vertices to the
// nearest old one. It keeps the positions of the time it was built.

#include <memory>

#include "comms/core/math.h"
#include "io/foreign/kdop_tree.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel {

class PointTree {
public:
    explicit PointTree(std::unique_ptr<io::KdopTree> tree) : tree_(std::move(tree)) {}

    // The id of the inserted vertex nearest to p, -1 when none; its squared
    // distance into distSq when given.
    VertexId Nearest(const comms::cVec3& p, float* distSq = nullptr) const;
    const io::KdopTree* Tree() const { return tree_.get(); }

private:
    std::unique_ptr<io::KdopTree> tree_;
};

}  // namespace voxel

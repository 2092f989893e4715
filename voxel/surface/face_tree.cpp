// The face tree of the working mesh (see face_tree.h).
#include "voxel/surface/face_tree.h"

#include <algorithm>
#include <cstring>

#include "ClassEngine/dynarray.h"
#include "voxel/surface/predicates.h"

namespace voxel {

namespace {

inline const float* CornerPosition(const FaceRef& face, int i) {
    const CellMesh& m = *face.mesh;
    return m.vertices[m.indices[face.firstIndex + i]].position;
}

FaceTreeNode* NewTreeNode(SurfaceEditMesh& mesh) {
    return static_cast<FaceTreeNode*>(mesh.treeNodes.Alloc());
}

// A face list of a child: the first 512 in place, more on the heap.
using FaceList = InlineArray<FaceRef, 512>;

}  // namespace

void FaceTree::CornerIds(const FaceRef& face, VertexId out[3]) {
    const CellMesh& m = *face.mesh;
    for (int i = 0; i < 3; ++i) out[i] = StoredVertexId(m.vertexIds[m.indices[face.firstIndex + i]]);
}

VolumeBox FaceTree::FaceBox(const FaceRef& face) {
    VolumeBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (int i = 0; i < 3; ++i) box.Grow(CornerPosition(face, i));
    return box;
}

void FaceTree::BuildNode(FaceTreeNode* node, SurfaceEditMesh& mesh, const FaceRef* faces, int count, int depth,
                         const FaceTreeLimits& limits) {
    std::memset(static_cast<void*>(node), 0, sizeof(FaceTreeNode));
    for (int a = 0; a < 3; ++a) {
        node->min[a] = 1e30f;
        node->max[a] = -1e30f;
    }
    for (int f = 0; f < count; ++f)
        for (int i = 0; i < 3; ++i) {
            const float* p = CornerPosition(faces[f], i);
            for (int a = 0; a < 3; ++a) {
                node->min[a] = std::min(node->min[a], p[a]);
                node->max[a] = std::max(node->max[a], p[a]);
            }
        }

    if (depth < limits.maxDepth && count > limits.minFaces) {
        const float ex = node->max[0] - node->min[0], ey = node->max[1] - node->min[1],
                    ez = node->max[2] - node->min[2];
        const int longest = (ex > ey && ex > ez) ? 0 : (ey > ex && ey > ez) ? 1 : 2;
        // Two equally long sides would leave the split to the third axis,
        // however flat the box is along it: the faces of one flat quad would
        // never part, and the leaf would keep only one of them. So a split
        // that sends every face to the first child is tried along the other
        // axes too; faces whose centroids coincide on all three still share
        // one leaf.
        const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        const int order[3] = {longest, others[longest][0], others[longest][1]};
        FaceList firstList, secondList;
        for (const int axis : order) {
            float sum = 0;
            for (int f = 0; f < count; ++f)
                for (int i = 0; i < 3; ++i) sum += CornerPosition(faces[f], i)[axis];
            const float split = sum * (1.0f / 3.0f) / float(count);
            firstList.Clear();
            secondList.Clear();
            for (int f = 0; f < count; ++f) {
                const float centroid = (CornerPosition(faces[f], 0)[axis] + CornerPosition(faces[f], 1)[axis] +
                                        CornerPosition(faces[f], 2)[axis]) *
                                       (1.0f / 3.0f);
                if (centroid < split)
                    secondList.Add(faces[f]);
                else
                    firstList.Add(faces[f]);
            }
            if (secondList.Count() > 0) break;
        }
        node->first = NewTreeNode(mesh);
        node->second = NewTreeNode(mesh);
        BuildNode(node->first, mesh, firstList.Data(), firstList.Count(), depth + 1, limits);
        BuildNode(node->second, mesh, secondList.Data(), secondList.Count(), depth + 1, limits);
        return;
    }
    if (count > 0) node->face = faces[0];
}

namespace {

// The walk of QueryIntersections with the query's corner ids read once.
int QueryNode(const FaceTreeNode* node, const VolumeBox& queryBox, const VertexId q[3], VertexId out[3],
              FaceHitTable& hits, SurfaceEditMesh& mesh) {
    for (int a = 0; a < 3; ++a)
        if (queryBox.max[a] < node->min[a] || node->max[a] < queryBox.min[a]) return 0;
    if (!node->first) {
        if (!node->face.mesh) return 0;
        VertexId l[3];
        FaceTree::CornerIds(node->face, l);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (q[i] == l[j]) return 0;
        if (!SurfaceTrianglesIntersect(q[0], q[1], q[2], l[0], l[1], l[2], mesh)) return 0;
        for (int i = 0; i < 3; ++i) out[i] = l[i];
        VertexId s[3] = {q[0], q[1], q[2]};
        std::sort(s, s + 3);
        hits.Add(UniKey3(uint32_t(s[0]), uint32_t(s[1]), uint32_t(s[2])), FaceIds{{l[0], l[1], l[2]}});
        return 1;
    }
    return QueryNode(node->first, queryBox, q, out, hits, mesh) + QueryNode(node->second, queryBox, q, out, hits, mesh);
}

}  // namespace

int FaceTree::QueryIntersections(const FaceTreeNode* node, const VolumeBox& queryBox, const FaceRef& query,
                                 VertexId out[3], FaceHitTable& hits, SurfaceEditMesh& mesh) {
    VertexId q[3];
    CornerIds(query, q);
    return QueryNode(node, queryBox, q, out, hits, mesh);
}

void SurfaceEditMesh::BuildFaceTree() {
    CollectFaces();
    faceTreeRoot = static_cast<FaceTreeNode*>(treeNodes.Alloc());
    FaceTree::BuildNode(faceTreeRoot, *this, faces.Values, faces.Count(), 0, FaceTreeLimits{});
}

}  // namespace voxel

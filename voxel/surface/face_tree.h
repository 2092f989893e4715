#pragma once
// A binary bounding-box tree over the faces of a working mesh, for finding
// the faces that cut through a given one. SurfaceEditMesh::BuildFaceTree
// fills the mesh's face list and builds the tree from its node pool; a leaf
// holds one face, so a query tests one face pair per leaf it reaches.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Three vertex ids of a face.
struct FaceIds {
    VertexId v[3];
    bool operator==(const FaceIds& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};

// Query face's ids, sorted ascending -> the ids of each face it cuts.
using FaceHitTable = UniHash<UniKey3, FaceIds>;

// When a node stops splitting.
struct FaceTreeLimits {
    uint16_t maxDepth = 20;
    int32_t minFaces = 1;
};

// One face a batch query found cut: its ids, and for each corner of the
// query face 1 when it lies in front of the cut face's plane, else 0 (the
// marks SurfaceTrianglesIntersect would set).
struct FaceHit {
    FaceIds ids;
    uint8_t sides[3];
};

namespace FaceTree {

// Builds node over the faces (taking its children from mesh.treeNodes):
// its box holds every corner; while depth is below the limit and more than
// minFaces faces remain, they are split at the mean centroid along the
// box's longest axis (centroids below it to the second child). A leaf keeps
// the first face of its list.
void BuildNode(FaceTreeNode* node, SurfaceEditMesh& mesh, const FaceRef* faces, int count, int depth,
               const FaceTreeLimits& limits);

// The number of faces under node that the query face cuts (boxes that touch
// count as overlapping; faces sharing a vertex with the query never count).
// Each hit writes its ids to out and enters them in hits under the query
// face's sorted ids; out keeps the last one found.
int QueryIntersections(const FaceTreeNode* node, const VolumeBox& queryBox, const FaceRef& query, VertexId out[3],
                       FaceHitTable& hits, SurfaceEditMesh& mesh);

// QueryIntersections from the root for many query faces (their corner ids
// and boxes) at once, in parallel, and without marking or entering
// anything: the hits of query q are hitList[hitStart[q], hitStart[q + 1])
// in the order QueryIntersections finds them. False, with nothing found,
// when the mesh has no tree built by BuildFaceTree.
bool QueryAll(SurfaceEditMesh& mesh, const FaceIds* queries, const VolumeBox* boxes, int count,
              DynArray<FaceHit>& hitList, DynArray<int32_t>& hitStart);

// Frees a mesh's preorder run, keeping its storage for the next tree this
// thread builds.
void ReleaseRun(DynArray<FaceTreeRunNode>& run);

// The face's corner ids (changed mark masked off).
void CornerIds(const FaceRef& face, VertexId out[3]);
// The box of the face's corners.
VolumeBox FaceBox(const FaceRef& face);

}  // namespace FaceTree

}  // namespace voxel

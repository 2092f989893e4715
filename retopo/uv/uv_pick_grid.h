#pragma once
// Picking in UV space: the face holding a UV point, the nearest UV vertex
// and UV edge and the tweak pick, each over every element of the current UV
// set or over a candidate list, and the bucket grid that gives those lists
// for a pointer moving over the UV preview. Over its candidates a pick
// answers exactly what the walk over every element answers: the lists hold
// every element that could be the answer, in index order, so ties fall as
// in the walk.

#include <cstdint>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"

namespace retopo {

// The elements a pick considers: every face and UV vertex (all), or the
// listed indices, ascending.
struct UVPickCandidates {
    bool all = true;
    const int* faces = nullptr;
    int faceCount = 0;
    const int* verts = nullptr;
    int vertCount = 0;
};

// The last face of the current UV set whose UV polygon (as a fan from its
// first corner) holds (u, v) strictly inside; -1 when none.
int PickUVFaceAmong(const ClusteredMesh& m, float u, float v, const UVPickCandidates& c);
// The nearest UV vertex of the current set closer than 0.05 (the first of
// equals); -1 when none.
int PickUVVertexAmong(const ClusteredMesh& m, float u, float v, const UVPickCandidates& c);
// The nearest UV edge within 0.1 of the faces the edge picks consider (the
// current set's; outside the retopology mesh only shown paint faces); inner:
// only where the nearest point lies between 20% and 80% of the edge. best
// gets its distance (FLT_MAX with none).
IntPair NearestUVEdgeAmong(const ClusteredMesh& m, float u, float v, bool inner, float& best,
                           const UVPickCandidates& c);
// The tweak pick: the nearest of a UV vertex, the face holding the point (by
// its centre) and an edge's inner part.
bool PickUVAmong(const ClusteredMesh& m, float u, float v, RetopoPick& pick, const UVPickCandidates& c);

// The faces and UV vertices of the current UV set in square buckets over
// their bounds (about one face a bucket). Built for one layout: whoever
// keeps it builds it again when the layout may have changed.
class UVPickGrid {
public:
    void Build(const ClusteredMesh& m);
    int Face(const ClusteredMesh& m, float u, float v) const;
    int Vertex(const ClusteredMesh& m, float u, float v) const;
    IntPair Edge(const ClusteredMesh& m, float u, float v) const;
    bool Pick(const ClusteredMesh& m, float u, float v, RetopoPick& pick) const;
    int Columns() const { return nx_; }

private:
    // Buckets of [x0, x1] x [y0, y1] clamped to the grid; false when the
    // box misses the bounds.
    bool Range(float x0, float y0, float x1, float y1, int r[4]) const;
    void Gather(const std::vector<int>& start, const std::vector<int>& items, const int r[4], bool faces,
                std::vector<int>& out) const;
    // The faces and vertices within reach of (u, v), ascending.
    UVPickCandidates Near(float u, float v, float reach, bool faces, bool verts) const;

    float min_[2] = {0, 0};
    float cell_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<int> faceStart_, faceItems_, vertStart_, vertItems_;
    std::vector<int> wideFaces_;  // faces with a corner off the finite plane: always tested
    mutable std::vector<uint32_t> faceSeen_, vertSeen_;
    mutable uint32_t generation_ = 0;
    mutable std::vector<int> nearFaces_, nearVerts_;
};

// The grid of the UV preview for the mesh's current layout (asked once a
// frame): the layout is known by its signature, UV set, element counts and
// the preview's rebuilds of its layout meshes (made again after every edit).
// Null while the mesh has an edit not drawn yet, and at the first sight of
// a layout (the walks answer then; a layout that changes every frame, as
// under a drag, never waits for a grid); the second sight builds it.
const UVPickGrid* PreviewPickGrid(const ClusteredMesh& m);
// Counts the preview's rebuilds of its layout meshes (uv_preview_window.cpp).
extern int PreviewLayoutBuilds;

}  // namespace retopo

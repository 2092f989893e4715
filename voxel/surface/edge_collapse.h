#pragma once
// The edge-collapse test of the mesh reduction: what moving either end of
// an edge onto the other would do to the faces around it.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {

// The faces on either side of an edge (-1 where there is none); an edge
// with more than two faces has several entries.
struct ReductionEdge {
    int32_t faces[2];
};

struct ReductionMesh {
    DynArray<int32_t> triangles;  // three vertex indices each
    DynArray<comms::cVec3> positions;
    // Keyed by the edge's vertex indices, smaller first.
    UniHash<UniKey2, ReductionEdge> edges{3517};

    static UniKey2 EdgeKey(int a, int b) {
        return a < b ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a));
    }
    // Fills the edge table from the triangles.
    void BuildEdges();
};

// Up to 20 entries; past that the last slot is overwritten.
struct FanList {
    static constexpr int kLimit = 20;
    int32_t items[kLimit];
    int32_t count = 0;
    void Add(int32_t v) {
        if (count < kLimit)
            items[count++] = v;
        else
            items[kLimit - 1] = v;
    }
    bool Has(int32_t v) const {
        for (int i = 0; i < count; ++i)
            if (items[i] == v) return true;
        return false;
    }
};

// Turns around vertex b from edge (a, b), away from startFace; true when
// the fan closed.
bool WalkFan(const ReductionMesh& mesh, int a, int b, int startFace, FanList& fan);
// The faces around v, an end of edge (a, b); an open fan from both sides.
void CollectVertexFan(const ReductionMesh& mesh, int a, int b, int v, FanList& fan);
// Flags: 1 a face turns over when a moves onto b, 2 when b moves onto a, 3
// when the collapse would join the two neighbourhoods wrongly. dA and dB are
// raised to the largest normal deviation sqrt(1.000001 - cos) of each side.
int TestEdgeCollapse(const ReductionMesh& mesh, int a, int b, float& dA, float& dB);

}  // namespace voxel

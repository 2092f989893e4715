#pragma once
// One level of Catmull-Clark-type subdivision of a PolyMesh: every polygon
// becomes quads around a face point, every edge gets an edge point and every
// vertex moves. The level either computes the new positions directly or
// records, for every new vertex, its weights over the vertices of the
// level-0 mesh, so that a chain of levels is re-evaluated quickly whenever
// the level-0 vertices move (free-form cages).
//
// Sharp edges (borders and edges whose two polygons share no normal index)
// keep creases: a vertex with two sharp edges follows the crease rule, one
// with more is a corner. The smooth vertex rule has the smoothing K
// (SubdWeights::Smoothing).

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/io/polymesh.h"

namespace scene {

class SubdWeights : public BaseClass {
public:
    struct Weight {
        int32_t source;
        float weight;
    };

    // The smoothing of the smooth vertex rule; 0 gives the classic rule.
    static inline float Smoothing = 0.33f;

    UniHash<int32_t, Weight> table;  // target vertex -> weights over base vertices
    int32_t baseVertexCount = 0;     // a source below it is a base vertex
    int32_t targetVertexCount = 0;
    int32_t targetNormalCount = 0;
    int32_t targetPolygonWords = 0;
    comms::cList<comms::cVec3> output;  // of ApplyWeights

    SubdWeights() = default;
    SubdWeights(const SubdWeights&) = delete;
    SubdWeights& operator=(const SubdWeights&) = delete;
    BaseClass* CreateInstance() override { return new SubdWeights(); }

    // Subdivides source into the empty target (the source gets normals
    // first when it has none). With recordWeights the target's positions stay
    // zero and the table receives the weights; base (the previous level's
    // weights, or null) re-expresses them over its base. unifyNormals shares
    // equal normals across edges; allSharp makes the split bilinear.
    void Subdivide(comms::PolyMesh& source, comms::PolyMesh& target, const SubdWeights* base, bool unifyNormals,
                   bool recordWeights, bool allSharp);
    // Adds w to the weight of source for target; a source at or above the
    // base vertex count stands for its own recorded weights.
    void AddWeight(int target, int source, float w);
    // output := the weighted sums over positions (the level-0 mesh's, or the
    // previous level's output). Refuses, with a log line, fewer positions
    // than the base vertex count.
    bool ApplyWeights(const comms::cList<comms::cVec3>& positions);
    bool ApplyWeights(const comms::PolyMesh& mesh) { return ApplyWeights(mesh.positions); }
    bool ApplyWeights(const SubdWeights& previous) { return ApplyWeights(previous.output); }
};

}  // namespace scene

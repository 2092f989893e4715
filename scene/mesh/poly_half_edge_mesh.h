#pragma once
// PolyHalfEdgeMesh: half-edge adjacency over a PolyMesh whose polygons may
// have any number of corners, with two per-corner facts that subdivision
// needs: the normal index each corner uses and which edges are creases.
//
// The records live in contiguous lists that may move while they grow: the
// build appends every record before it takes any pointer, and nothing may be
// appended afterwards.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/io/polymesh.h"

namespace scene {

struct PolyHalfEdge;
struct PolyHalfEdgeFace;

struct PolyHalfEdgeVertex {
    int32_t index;
    comms::cVec3 position;
    int16_t valence;   // edges at an interior vertex (at most 32); 1 at a boundary
    int16_t boundary;  // an end of a half-edge without opposite
    PolyHalfEdge* halfEdge;  // one leaving the vertex (its boundary half-edge); null when unused
};

struct PolyHalfEdge {
    static constexpr uint32_t kCrease = 0x80000000u;
    static constexpr uint32_t kNormalMask = 0x7FFFFFFFu;

    PolyHalfEdgeVertex* origin;
    PolyHalfEdge* opposite;  // null on a boundary
    PolyHalfEdge* next;      // next of the same polygon
    PolyHalfEdgeFace* face;
    uint32_t flags;  // bit 31 crease; bits 0-30 the normal index of the corner at origin
    int32_t index;

    bool IsCrease() const { return (flags & kCrease) != 0; }
    int NormalIndex() const { return int(flags & kNormalMask); }
    // The half-edge of the same polygon whose next is this one.
    PolyHalfEdge* Prev() const;
    // The next half-edge leaving the same origin (the opposite of Prev);
    // null when Prev lies on a boundary.
    PolyHalfEdge* RotateAroundOrigin() const { return Prev()->opposite; }
};

struct PolyHalfEdgeFace {
    uint32_t index;
    PolyHalfEdge* halfEdge;  // the first corner's; null for a polygon without corners
};

class PolyHalfEdgeMesh {
public:
    static constexpr int kMaxValence = 32;

    comms::cList<PolyHalfEdgeVertex> vertices;
    comms::cList<PolyHalfEdge> halfEdges;
    comms::cList<PolyHalfEdgeFace> faces;

    // Builds the mesh on an empty one: vertex i is source position i, polygon
    // p face p, its corners the half-edges r(p) .. r(p) + n - 1 (r(p) the
    // corners of the polygons before p); opposites, creases, boundary flags
    // and valences set. With weldNormals, corners on both sides of an edge
    // whose normals are identical share the smaller normal index.
    void BuildFromPolyMesh(const comms::PolyMesh& source, bool weldNormals);
};

}  // namespace scene

#pragma once
// Small geometry and list routines shared by the UV and retopology tools and
// the tool framework.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "scene/model/paint_scene.h"

namespace retopo {

// sqrt(c^2 + |d|^2 / 2) for the offset p - q split into its part c along the
// unit direction n and the rest d: an offset across n counts half.
float ViewWeightedDistance(const comms::cVec3& p, const comms::cVec3& q, const comms::cVec3& n);

// |(b - a) x (c - a)| / 2.
float TriangleArea(comms::cVec3 a, comms::cVec3 b, comms::cVec3 c);

// x solves A x = b (A in rows) in single precision through the sparse
// solver; false (x all 0) when the system is singular.
bool Solve4x4(const float a[16], const float b[4], float x[4]);

// The transform amount of the cursor's move from the reference (x, y) for a
// drag of kind 1 (uniform scale), 2 (x scale), 3 (y scale) or 4 (rotation)
// about the centre (cx, cy): scales in percent (no move gives 100, 100
// pixels give e times as much), rotations in degrees (at most 90 either
// way); 0 for no move or another kind. The caller gives the cursor
// position it works with.
float DragAmountTo(int kind, float x, float y, float cx, float cy, float cursorX, float cursorY);

void SwapInt3(int a[3], int b[3]);

// Keeps the marks strictly inside their edge (0.001 < t < 0.999) and the
// first of each repeated (a, b) as stored; the rest are dropped, the order
// kept.
void CleanEdgeMarks(DynArray<scene::EdgeMark>& marks);
inline void CleanEdgeMarks() {
    if (scene::CurrentPaintScene) CleanEdgeMarks(scene::CurrentPaintScene->EdgeMarks);
}

// An edge between two corner records with a number.
struct MappedEdge {
    int32_t a, b, c;
};
// out = the records of in with a and b turned from corner records into
// their vertices, each mapped (a, b) once in order: a record that maps onto
// a pair already listed is dropped. Corners outside the list map to -1.
void CollectMappedEdges(const DynArray<scene::FaceCorner>& corners, const DynArray<MappedEdge>& in,
                        DynArray<MappedEdge>& out);

}  // namespace retopo

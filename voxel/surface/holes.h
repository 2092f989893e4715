#pragma once
// Closing the holes of the working mesh: corner angles, the two loop
// fillers, the fairing of a new patch and the loop tables shared by the
// passes that find the loops of open edges. The fillers only produce
// triangles as id triples; the caller adds them with AddTriangles.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/edit_primitives.h"

namespace voxel {

class CellMask;

// Loop number -> the loop's vertex ids in loop order (appended at the end of
// the key's chain).
using HoleLoopTable = UniHash<int32_t, uint32_t>;

// The loop without a repeated closing id.
inline void DropClosingId(DynArray<VertexId>& loop) {
    if (loop.NValues > 1 && loop[0] == loop[loop.NValues - 1]) --loop.NValues;
}

// The vertices of one loop of the table in loop order (out emptied first).
inline void LoopVertices(const HoleLoopTable& loops, int32_t loop, DynArray<VertexId>& out) {
    out.NValues = 0;
    HoleLoopTable::Iterator it;
    loops.BeginKey(loop, it);
    while (const uint32_t* v = loops.NextValue(it)) out.Add(StoredVertexId(*v));
}

// The angle at p between the directions to q and r, in [0, pi].
float VertexAngle(VertexId p, VertexId q, VertexId r);
// The same angle, or 2 pi minus it when the corner is reflex against the
// mean normal of the three vertices.
float SignedVertexAngle(VertexId p, VertexId q, VertexId r);
// The same from the three vertices' records.
float SignedVertexAngle(const SurfaceVertex& p, const SurfaceVertex& q, const SurfaceVertex& r);

// Ear clipping of one loop: only triangles between its vertices, the
// smallest corner first, appended as (prev, next, apex). With unsignedAngles
// the corners are measured without the normals.
void ClipLoop(const DynArray<VertexId>& loop, DynArray<VertexTriple>& out, bool unsignedAngles);

// The cost of cutting off the ear (prev, apex, next); context is the caller's.
using EarCost = float (*)(const void* context, VertexId prev, VertexId apex, VertexId next);
// Ear clipping of a loop (without a repeated closing id), which it uses up:
// while more than two vertices remain, the ear of least cost goes (a later
// ear wins a tie; a NaN cost only when nothing else is there), appended as
// (prev, next, apex), or as (prev, apex, next) with apexMiddle. The apex's
// two neighbours gain a valence unless only three vertices were left; all
// three get inRegion | member.
void ClipEars(DynArray<VertexId>& loop, DynArray<VertexTriple>& out, EarCost cost, const void* context,
              bool apexMiddle);

// Advancing-front filling of the loops named by keys (in order): corners
// up to a right angle are clipped as (prev, apex, next), wider ones grow the
// front by a new vertex about the size of the rim's edges.
void FillHoleLoops(SurfaceEditMesh& mesh, const HoleLoopTable& table, DynArray<VertexTriple>& out,
                   const DynArray<int32_t>& keys);

// Gives the patch of new triangles a smooth shape: vertices without
// fixedMark move over trunc(500 s + 1) passes to the mean of their
// neighbours (mode 0) or the area-weighted mean of their triangles'
// centroids (mode 1), plus s times the rim's curvature along the normal.
// Other modes move nothing. The list is not changed.
void FairPatch(SurfaceEditMesh& mesh, const DynArray<VertexTriple>& triangles, float s, int mode);

// ---- bridging two holes

// Joins the two holes of the working mesh by a tube of new faces whose long
// rungs are divided at the spacing (0: not divided). False, with nothing
// added, when the mesh does not have exactly two loops of open edges.
bool BridgeHoles(SurfaceEditMesh& mesh, float spacing);
// The centroid of the ear-clipped cap triangle nearest to the mean of the
// loop's vertices.
void LoopAnchor(const DynArray<VertexId>& loop, comms::cVec3& out);
// The zip of loops 0 and 1 into triples; false when no fan of one loop
// toward the other's anchor crosses the other's.
bool BridgeLoops(DynArray<VertexTriple>& out, const HoleLoopTable& loops);
// Replaces the bridge triples by the faces of their rungs divided at the
// spacing; vertexLoops tells each rim vertex's loop.
void SubdivideBridge(SurfaceEditMesh& mesh, DynArray<VertexTriple>& triples, float spacing,
                     const UniHash<VertexId, int32_t>& vertexLoops);

// ---- shared by the hole passes

// The loops of the boundary table (from -> to, one entry per open directed
// edge), taken out of the table: each starts at an entry x -> y and follows
// from the current vertex the first entry whose end differs from y. Every
// vertex entered after the first two of a loop gets fixedMark. Loop numbers
// are appended to loopList in creation order; vertexLoops maps every entered
// vertex to its loop.
void ChainHoleLoops(UniHash<VertexId, VertexId>& boundary, HoleLoopTable& loops,
                    UniHash<VertexId, int32_t>& vertexLoops, DynArray<int32_t>& loopList);

// Backs up, once per cell of the mask, the cell of the start of every
// directed edge whose ends differ (where the build recorded its cell).
void BackUpEdgeCells(SurfaceEditMesh& mesh, CellMask& backedUp);
// The open directed edges (with protectPinned not those between two pinned
// ends) into the boundary table; their starts get fixedMark and the corners
// of their faces the changed mark. With repairRim an edge with any pinned
// end is left out and the faces keep their marks as they are.
void CollectOpenEdges(SurfaceEditMesh& mesh, bool protectPinned, UniHash<VertexId, VertexId>& boundary,
                      bool repairRim = false);
// Vertices off the rim lose their state flags; the unpinned inner
// neighbours of the rim get needsRepair | member | inRegion.
void MarkRimNeighbours(SurfaceEditMesh& mesh);

// Drops triples with two equal ids and triples whose sorted ids were seen
// before, keeping the order of the rest.
void DropRepeatedTriples(DynArray<VertexTriple>& triples);

}  // namespace voxel

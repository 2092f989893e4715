#pragma once
// The small editing operations of the working mesh. A vertex exists as its
// record in the global vertex table and as one copy in every cell mesh that
// holds a triangle touching it; these operations change both so that the
// copies never drift apart. Main thread only, between a build and its
// write-back.
//
// A vertex the engine makes gets edge code 0xFFFF and pin weight 0 in its
// cell copies, its id from the volume's allocator, stored with the changed
// mark; its record gets boundary cleared and the state flags inRegion |
// member. A zero normal stands for one not computed yet. MarkBoundary is
// declared with the working mesh (edit_mesh.h).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/widgets/values.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel {

// Three vertex ids of a triangle.
struct VertexTriple {
    VertexId v[3];
};

// Writes the position into the record and into every cell copy of id.
void SetVertexPosition(SurfaceEditMesh& mesh, VertexId id, float x, float y, float z);
// Writes the normal, unscaled, into the record and every cell copy of id.
void SetVertexNormal(SurfaceEditMesh& mesh, VertexId id, float x, float y, float z);

// For passes that move the same vertices many times: the cell copies of id
// appended to copies once (the number appended), and the position written
// into those copies, as SetVertexPosition writes them (the record is the
// caller's). Valid while the vertex gains no copy.
int AppendCellCopies(const SurfaceEditMesh& mesh, VertexId id, DynArray<VertexCellRef>& copies);
void WriteCopyPositions(const VertexCellRef* copies, int count, const comms::cVec3& to);

// A new vertex halfway between a and b, copied into the cell mesh of a's
// first cell copy with a's colours; its record's position is left for the
// caller (SetVertexPosition). Returns the new id with the changed mark set,
// or 0 when a has no cell copy (nothing is made).
uint32_t AddMidpointVertex(SurfaceEditMesh& mesh, VertexId a, VertexId b);

// How AddTriangles treats the corners of the triangles it adds.
struct NewFaceRule {
    // The corners' state flags once the triangle is in (before the repair
    // marks of doubled edges).
    uint32_t cornerFlags = kStateAccepted;
    // A new cell copy starts without a normal (0, 0, 0) in place of the
    // record's.
    bool zeroNormals = false;
    // Corners the cell mesh holds already get the changed mark on their ids.
    bool markShared = false;
    // The unpinned ends of an existing edge that refuses a triple get
    // needsRepair.
    bool markRefused = false;
};

// Adds each triple (a, b, c) as the stored triangle (c, b, a) to the cell
// mesh of a's first cell copy, to faces and to edgeFaces; corners without a
// copy in that mesh get one. A triple one of whose directed edges exists
// already (or whose first corner has no cell copy) is refused and removed
// from the list. Quality: inradius / referenceLength (0 for a reference
// length of 0 or a degenerate triangle). Valences are left to the caller.
// Returns the number of triples refused for an existing edge.
int AddTriangles(SurfaceEditMesh& mesh, DynArray<VertexTriple>& triples, float referenceLength,
                 const NewFaceRule& rule = NewFaceRule{});

// The inradius of the triangle from its three edge lengths (Heron); 0 for
// a degenerate triangle.
float TriangleInradius(const float* p0, const float* p1, const float* p2);

// The value limited to [0, 1] (NaN gives 0).
inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
using comms::SwapFloats;

// ---- shared by the engine's editing operations

// Local indices are 16-bit: a cell mesh holds at most this many vertices,
// and an operation that would need more refuses.
constexpr int kMaxCellVertices = 65536;

// Whether two face records name the same triangle (same cell mesh and
// first index; the quality does not count).
inline bool SameFace(const FaceRef& x, const FaceRef& y) { return x.mesh == y.mesh && x.firstIndex == y.firstIndex; }
// Removes the entry of the directed edge from->to that names face; false
// when there is none.
bool RemoveFaceEdge(SurfaceEditMesh& mesh, VertexId from, VertexId to, const FaceRef& face);
// The face's entries under its three directed edges (corners ids), gone.
void RemoveFaceEdges(SurfaceEditMesh& mesh, const FaceRef& face, const VertexId ids[3]);

// The local index of id's copy in cell mesh m, -1 when m holds none.
int CellCopyIn(const SurfaceEditMesh& mesh, VertexId id, const CellMesh* m);
// Appends a new copy of id to cell mesh m: the vertex (also to the base
// vertices when those are kept), the marked id, the vertexCells entry and
// id's colour values (entered in vertexColours; defaults when it has none).
// Returns the new local index.
int AppendCellCopy(SurfaceEditMesh& mesh, VertexId id, CellMesh& m, const CellVertex& v);
// The colour values of id from vertexColours appended to every colour layer
// of m; the layers' default colours when id has none.
void AppendColoursOfId(const SurfaceEditMesh& mesh, VertexId id, CellMesh& m);

}  // namespace voxel

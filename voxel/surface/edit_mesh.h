#pragma once
// The working mesh of a surface-mode edit. Every meshed cell of a volume
// keeps its own CellMesh; neighbouring cells share vertices through
// volume-wide vertex ids. One edit (usually one brush dab) gathers the cells
// under the brush into a CellTriSet, builds a SurfaceEditMesh over their
// triangles, changes triangles and vertices straight in the cell meshes and
// finishes with the write-back. The working mesh only holds the connectivity
// tables, so dropping it after the write-back loses nothing.
//
// The per-vertex records live in one table for the whole program (the
// global RecordPool32), reached by id arithmetic.

#include <cstdint>
#include <new>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "comms/widgets/record_pool.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

class VolumeObject;
struct CellTriSet;
struct CellSetEntry;
struct VoxelCell;
class PointTree;
struct VertexBrushAction;
struct VertexTriple;
class CellMask;

// ---- vertex ids

// Unique within one volume; issued by the volume's allocator
// (VolumeObject::vertexIdPool: a released id first, else the next one).
using VertexId = int32_t;

// Bit 31 of an id stored in a cell mesh's vertexIds: the changed mark. The
// engine sets it on every id it issues and on every id of every cell a
// write-back finishes. (The same bit marks lattice-edge vertices when the
// volume core numbers a surface; the engine gives it no meaning on read.)
constexpr uint32_t kVertexChangedMark = 0x80000000u;
constexpr uint32_t kVertexIdBits = 0x7FFFFFFFu;
// Every read masks the stored value before using it as an id.
inline VertexId StoredVertexId(uint32_t stored) { return VertexId(stored & kVertexIdBits); }
inline uint32_t MarkedVertexId(VertexId id) { return uint32_t(id) | kVertexChangedMark; }

// Edge code of a kept vertex: one the engine never collapses.
constexpr uint16_t kKeptEdgeCode = 0xFFFD;

// ---- the per-vertex record

// pinFlags bits.
constexpr uint8_t kVertexBoundary = 0x1;  // starts an open directed edge
constexpr uint8_t kVertexKept = 0x2;      // a cell copy has the kept edge code

// State flags: the low 22 bits of SurfaceVertex::state. The high 10 bits
// mean nothing to the engine and every engine write keeps them.
enum SurfaceVertexState : uint32_t {
    kStateInRegion = 0x1,       // corner of an accepted or an edit-made triangle
    kStateMember = 0x2,         // vertex of the working mesh
    kStateSplitMark = 0x4,      // marked for splitting
    kStateNeedsRepair = 0x40,   // non-manifold or intersecting
    kStateListed = 0x80,        // in the affected list of the vertex brush pass
    kStateShellMark = 0x100,    // reached by a shell flood
    kStateFixedMark = 0x200,    // keeps its place while a patch is faired; hole rim
    kStateRelaxMark = 0x400,    // moved or made by an edit, to be relaxed
    kStateSideAbove = 0x800,    // on the positive side of another triangle's plane
    kStateSideBelow = 0x1000,   // on the other side of (or on) that plane
};
constexpr uint32_t kStateFlagBits = 0x3FFFFFu;
// The whole values the builds leave in the low bits.
constexpr uint32_t kStateAccepted = kStateInRegion | kStateMember;           // 3
constexpr uint32_t kStateWholeVolume = kStateAccepted | kStateSplitMark;     // 7

struct SurfaceVertex {
    uint8_t valence;   // triangles (or undirected edges) around the vertex; wraps at 256
    uint8_t pinFlags;  // kVertexBoundary, kVertexKept
    uint16_t spare;
    uint32_t state;    // low 22 bits: SurfaceVertexState flags
    comms::cVec3 position;
    comms::cVec3 normal;

    bool Boundary() const { return (pinFlags & kVertexBoundary) != 0; }
    bool Kept() const { return (pinFlags & kVertexKept) != 0; }
    void SetBoundary(bool on) { pinFlags = uint8_t(on ? pinFlags | kVertexBoundary : pinFlags & ~kVertexBoundary); }
    void SetKept(bool on) { pinFlags = uint8_t(on ? pinFlags | kVertexKept : pinFlags & ~kVertexKept); }
    uint32_t Flags() const { return state & kStateFlagBits; }
    bool Has(uint32_t flags) const { return (state & flags) != 0; }
    // Writes of the low bits; the high 10 bits stay.
    void SetFlags(uint32_t flags) { state = (state & ~kStateFlagBits) | (flags & kStateFlagBits); }
    void AddFlags(uint32_t flags) { state |= flags & kStateFlagBits; }
    void ClearFlags(uint32_t flags) { state &= ~(flags & kStateFlagBits); }
};
static_assert(sizeof(SurfaceVertex) == comms::RecordPool32::kRecordSize);

// The program's one table of vertex records: record i is slot i mod 1024 of
// page i / 1024 of the global RecordPool32. It never shrinks; a default
// record has valence 0, boundary and kept clear and the low state bits 0.
struct SurfaceVertexTable {
    // The record of id; appends default records first when id is not below
    // the count. Main thread only. An id the table cannot cover for want of
    // memory throws std::bad_alloc.
    static SurfaceVertex& At(VertexId id) {
        static comms::RecordPool32& pool = comms::GetRecordPool32();
        if (id >= 0 && id < pool.count)
            return *reinterpret_cast<SurfaceVertex*>(pool.pages[id >> 10] + (id & 1023) * 32);
        uint8_t* record = pool.At(id);
        if (!record) throw std::bad_alloc();
        return *reinterpret_cast<SurfaceVertex*>(record);
    }
    // Every id up to and including nextId gets a record (before parallel
    // workers start, so that they never grow the table).
    static void Cover(int32_t nextId) {
        if (nextId >= 0) At(nextId);
    }
    static int32_t Count() { return comms::GetRecordPool32().count; }
};

// ---- working mesh records

// One triangle of a cell mesh: its corners are the indices at firstIndex,
// firstIndex + 1 and firstIndex + 2, in winding order.
struct FaceRef {
    CellMesh* mesh = nullptr;
    int32_t firstIndex = 0;
    float quality = 0.0f;  // inradius / reference length where a build or edit sets it

    bool operator==(const FaceRef& o) const {
        return mesh == o.mesh && firstIndex == o.firstIndex && quality == o.quality;
    }
};

// One cell copy of a vertex.
struct VertexCellRef {
    CellMesh* mesh = nullptr;
    uint16_t localIndex = 0;

    bool operator==(const VertexCellRef& o) const { return mesh == o.mesh && localIndex == o.localIndex; }
};

// One colour value of a vertex: the layer key (the layer's second value
// array under key + 65537) and the value.
struct VertexColourEntry {
    int32_t layerKey = 0;
    uint32_t value = 0;

    bool operator==(const VertexColourEntry& o) const { return layerKey == o.layerKey && value == o.value; }
};
constexpr int32_t kSecondColourKeyOffset = 65537;

// Integer coordinates of a cell that holds a vertex.
struct CellCoords {
    int32_t x = 0, y = 0, z = 0;

    bool operator==(const CellCoords& o) const { return x == o.x && y == o.y && z == o.z; }
};

// A node of the face tree: its box, two children (null in a leaf) and, in
// a leaf, one face.
struct FaceTreeNode {
    float min[3];
    float max[3];
    FaceTreeNode* first;
    FaceTreeNode* second;
    FaceRef face;
};

// The face tree laid out in preorder for its queries: a node's box, the
// index just past its subtree (the next index for a leaf) and, in a leaf
// with a face, that face's cell mesh and first index. A query walks it
// forward, jumping past every subtree whose box it misses.
struct FaceTreeRunNode {
    float min[3];
    float max[3];
    int32_t after;
    int32_t firstIndex;
    CellMesh* mesh;
};

// Key of a directed edge (from, to), or of an undirected one as (smaller,
// larger).
inline UniKey2 EdgeKey(VertexId from, VertexId to) { return UniKey2(uint32_t(from), uint32_t(to)); }
inline UniKey2 UndirectedEdgeKey(VertexId a, VertexId b) {
    return uint32_t(a) < uint32_t(b) ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a));
}

constexpr uint32_t kEditTableBuckets = 3517;

// One entry of a component table: a vertex's connected piece, numbered from
// 0, and a spare -1.
struct ComponentEntry {
    int32_t component = 0;
    int32_t spare = -1;
};
using ComponentTable = UniHash<VertexId, ComponentEntry>;

class SurfaceEditMesh {
public:
    // Face tree nodes, 256 a block.
    BlockPool treeNodes;
    // The volume being edited; every build sets it.
    VolumeObject* volume = nullptr;
    // Directed edge (from, to) in winding order -> its face. An interior
    // edge occurs once in each direction, an open edge once.
    UniHash<UniKey2, FaceRef> edgeFaces{kEditTableBuckets};
    // Vertex -> one entry per cell mesh that holds a copy of it.
    UniHash<VertexId, VertexCellRef> vertexCells{kEditTableBuckets};
    // Emptied and sized by the builds; nothing fills it.
    UniHash<VertexId, uint32_t> auxTable{kEditTableBuckets};
    // Vertex -> coordinates of a cell holding it (whole-volume builds).
    UniHash<VertexId, CellCoords> vertexCellCoords{kEditTableBuckets};
    // Undirected edge (smaller, larger) -> the vertex inserted on it.
    UniHash<UniKey2, VertexId> edgeSplitVertices{kEditTableBuckets};
    // Each triangle once; filled on demand.
    DynArray<FaceRef> faces;
    FaceTreeNode* faceTreeRoot = nullptr;
    // The tree under faceTreeRunRoot in preorder (BuildFaceTree makes both).
    DynArray<FaceTreeRunNode> faceTreeRun;
    const FaceTreeNode* faceTreeRunRoot = nullptr;
    // Point tree over the non-boundary vertices of faces.
    PointTree* vertexTree = nullptr;
    // Vertex -> its colour values, one entry per colour array of every copy.
    UniHash<VertexId, VertexColourEntry> vertexColours{kEditTableBuckets};

    SurfaceEditMesh() { treeNodes.Init(int(sizeof(FaceTreeNode))); }
    ~SurfaceEditMesh() { Destroy(); }
    SurfaceEditMesh(const SurfaceEditMesh&) = delete;
    SurfaceEditMesh& operator=(const SurfaceEditMesh&) = delete;

    // Empties the working mesh, keeping its storage.
    void Clear();
    // Releases its storage (tables, faces, trees, node pool); usable again.
    void Destroy();
    // Frees the vertex tree when there is one.
    void FreeVertexTree();

    // ---- search trees (face_tree.cpp, vertex_tree.cpp)

    // Fills faces (each face once) and builds the face tree over them from
    // treeNodes; the root goes to faceTreeRoot.
    void BuildFaceTree();
    // The point tree over the corners of faces that are not boundary, each
    // once under its id; faces must be filled first.
    void BuildVertexTree();

    // Collapses the interior edge a->b: b moves onto a and leaves the mesh,
    // the edge's two faces become degenerate. False (nothing changed) when a
    // or b is kept or boundary, the surface would stop being manifold, a
    // face beside the edge would keep a corner with three edges or less, or
    // a face around b would turn over (collapse.cpp).
    bool CollapseEdge(VertexId a, VertexId b);

    // Moves every vertex of edgeFaces that is neither boundary nor listed
    // already by the vertex rule of the action's kind (vertex_brush.cpp);
    // nothing when the pen depth is 0.
    void ApplyVertexBrush(VertexBrushAction action);
    // The general brush's move of every movable vertex towards the blend of
    // its actions (general_brush.cpp); the noise values of the brush.
    void ApplyGeneralBrush(float noisefac, float noisesize, uint8_t hard, int deph, int noisebasis);

    // ---- collision repair (collision_repair.cpp)

    // Removes the faces of faces (built by BuildFaceTree just before) that
    // cut through other faces or sit on broken or folded edges, and closes
    // the holes again; with joinLoops two holes linked by an intersection
    // become one loop (the colliding sheets fuse), with backupCells every
    // cell is backed up for undo before it changes and inner shells go.
    // The number of remove-and-fill cycles it ran, at most four: a cycle
    // that does no work is the last; 0 when it stopped before them (nothing
    // cut through anything, or a face without a cell mesh).
    int RepairSelfIntersections(bool joinLoops, bool backupCells);
    // Floods the faces into shells through shared vertices, not across
    // faces whose three corners lie in the zone where faces cut through
    // others; every vertex is entered under the first shell that reaches it.
    // The shells with more corners behind another face than in front of one
    // are the inner ones, listed in innerShells. The number of shells.
    int ClassifyShells(UniHash<int32_t, VertexId>& shellVertices, UniHash<VertexId, int32_t>& vertexShells,
                       DynArray<int32_t>& innerShells);
    // Removes the faces with a corner in a listed shell, backing up that
    // corner's cells once per cell of the mask.
    void RemoveInnerShells(const UniHash<VertexId, int32_t>& vertexShells, const DynArray<int32_t>& innerShells,
                           CellMask& backedUp);
    // Ear clipping of the listed loops below maxLoopSize vertices into id
    // triples: the cheapest corner first, by its angle, a hundred times
    // cheaper when its two neighbours come from different loops, a thousand
    // times dearer when reflex.
    void FillLoops(const UniHash<int32_t, uint32_t>& loops, const UniHash<VertexId, int32_t>& vertexLoops,
                   DynArray<VertexTriple>& out, const DynArray<int32_t>& loopList, int maxLoopSize);

    // ---- whole-mesh clean-up (cleanup_passes.cpp)

    // Collapses the interior edges shorter than scale times the dab falloff
    // at their midpoints, shortest first.
    void CollapseShortestEdgesFirst(float scale);
    // The same, only where the edge's two faces lie flat to each other.
    void CollapseFlatShortEdges(float scale);
    // Replaces the faces away from the pinned rim by a new advancing-front
    // patch whose new vertices are placed onto the old surface; the Free
    // form leaves the new vertices where the front put them.
    void RemeshInterior();
    void RemeshInteriorFree();
    // Numbers the connected pieces of edgeFaces from 0, each started by the
    // first edge in table order that no numbered piece holds (with
    // markedOnly only by an edge whose face has a corner with a pin weight
    // in its cell, so unmarked pieces stay unnumbered); every vertex of a
    // numbered piece enters the emptied table once. The number of pieces.
    int LabelComponents(ComponentTable& table, bool markedOnly);

    // ---- builds (each empties its tables first and sets volume)

    // The cells of the set: the triangles in the current dab region (box
    // grown) with a rim of their neighbours; colour values with colours.
    void BuildFromRegion(CellTriSet& cells, bool colours);
    // The triangles in the dab region (box not grown), no rim.
    void BuildFromRegionCore(CellTriSet& cells);
    // Like BuildFromRegion, taking in every triangle corner first.
    void BuildFromRegionAllVertices(CellTriSet& cells, bool colours);
    // The triangles changed since the reference snapshot; the mean inradius
    // of the accepted triangles (0 when none). Qualities are inradius /
    // referenceLength.
    float BuildFromChanged(CellTriSet& cells, float referenceLength);
    // The same, answering the mean inradius of the reference snapshot's
    // triangles at the accepted positions.
    float BuildFromChangedReference(CellTriSet& cells, float referenceLength);
    // Every triangle of the set's meshes with ids.
    void BuildAll(CellTriSet& cells);
    // The triangles with a marked corner (pinWeight not 0); quality 0 when
    // all three weights exceed the level, else inradius / referenceLength.
    void BuildFromMarkers(CellTriSet& cells, uint16_t level, float referenceLength);
    // Every meshed cell of the volume with ids, all its vertices.
    void BuildWholeVolume(VolumeObject& volume);

    // Closes the loops of open edges shorter than maxLoop with faired faces;
    // with protectPinned an edge between two pinned boundary vertices is no
    // hole edge.
    void CloseHoles(bool protectPinned, float fairing, int maxLoop);
    // Every vertex of the volume's meshes with ids, and every face with a
    // corner where the field is above -5 (the corners tested before that one
    // are pinned as boundary); each cell with a taken face is added to the
    // set once and marked changed.
    void BuildFromField(VolumeObject& volume, float (*field)(float x, float y, float z), CellTriSet& cells);

    // ---- finishing an edit

    // Ids for every cell vertex of the set, normals recomputed where
    // invalid, the changed mark on every id of the set's cells.
    void WriteBack(CellTriSet& cells);
    // Ids for every cell vertex of the set, every normal recomputed; no
    // changed marks on existing ids.
    void RecomputeNormals(CellTriSet& cells);

    // ---- cuts and refinement passes (mask_cut.cpp, refine_passes.cpp)

    // Empties faces and fills it from edgeFaces, each triangle once.
    void CollectFaces();
    // Removes the triangles whose three corners have a freeze weight above
    // level (left degenerate in their cells); with trim the triangles that
    // cross the level keep only their part below it, cut at shared crossing
    // vertices.
    void CutAtMaskLevel(uint16_t level, bool trim);
    // One refinement step: faces of quality above 1 mark their corners for
    // splitting, then faces with three marked corners split in four and
    // faces with two in two. Whether anything split; false for a step above
    // 6 (RefineRoundKeepRim: above 8, boundary vertices marked accepted).
    bool RefineRound(int step);
    bool RefineRoundKeepRim(int step);
    // One refinement step of a dab towards edgeLength (at least 0.01 times
    // the pen radius): mode 0 marks long edges, 1 large faces by inradius, 2
    // also with a shape limit; plain thresholds ignore the dab falloff. Every
    // face with a marked edge is split; whether any was. False for a step
    // above 6 (split_step.cpp).
    bool SplitStep(int step, float edgeLength, int mode, bool plain);
    // Collapses the interior edges shorter than length at the dabs' centres
    // (a quarter of it towards their rims).
    void CollapseShortEdges(float length);
    // Flips the long side of each face by valence, or collapses its short
    // side when allowCollapse; other edges are flipped by valence.
    void EqualizeEdges(bool allowCollapse);
    // Flips every interior edge by valence; with allowCollapse an edge whose
    // ends have valences adding up to 10 is collapsed instead.
    void FlipPass(bool allowCollapse);

    // ---- shared by the builds

    // Empties the tables a build fills and sizes the ones without a bucket
    // array for cellCount cells (withAux: the aux table too).
    void PrepareTables(int cellCount, bool withAux);
};

// The ids of a face's three corners in winding order; false when its
// indices or ids lie out of range.
bool FaceCornerIds(const FaceRef& face, VertexId out[3]);

// Marks the start vertex of every open directed edge boundary (its state
// flags cleared); with countValence each undirected edge adds 1 to the
// valence of both its ends.
void MarkBoundary(SurfaceEditMesh& mesh, bool countValence);

// ---- triangle tests (the triangle at index position k)

// Whether a corner lies in a box of the current dab region; with grow each
// box is first enlarged by the fast length of corner1 - corner0.
bool TriangleInDabRegion(int k, const PtrDynArray<CellVertex>& vertices, const PtrDynArray<uint16_t>& indices,
                         bool grow);
// Whether the triangle moved or gained a vertex since the reference snapshot.
bool TriangleChanged(int k, const CellMesh& mesh, const PtrDynArray<uint16_t>& indices);

// ---- cell passes

// Degenerate triangles dropped and bounds updated in every cell of the set,
// in parallel.
void RunParallelTrianglePass(CellTriSet& cells);
// Every cell mesh of the set compacted (unused vertices removed too).
void CompactSetCells(CellTriSet& cells);
// Degenerate triangles dropped from every meshed cell of the volume that
// has ids, each such cell marked changed.
void CompactVolumeTriangles(VolumeObject& volume);

// ---- vertex normals (stored length 1 + pinWeight / 65536)

// New normals for the non-boundary vertices of the set's cells.
void RecomputeSetNormals(CellTriSet& cells);
// New normals only for the vertices without a valid one; the others are
// renormalised.
void RepairSetNormals(CellTriSet& cells);
// Numbers the unnumbered vertices of the cell meshes that have ids and gives
// their vertices new normals, summed per vertex id across cells.
void RecomputeVolumeNormals(VolumeObject& volume);

// The per-cell jobs over the published set (one cell index each).
void PrepareNormalAccumulatorJob(int cell);
void NormalFromAccumulatorJob(int cell);
void RepairNormalJob(int cell);
void CompactCellTrianglesJob(int cell);

// A stored cell normal counts as valid at a squared length of 0.9 or more.
constexpr float kValidNormalLengthSq = 0.9f;
// The stored length of a normal of pin weight w.
inline float PinnedNormalScale(uint16_t pinWeight) { return 1.0f + float(pinWeight) / 65536.0f; }

}  // namespace voxel

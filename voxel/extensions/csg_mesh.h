#pragma once
// The indexed triangle mesh of the mesh boolean engine: operands and result
// of a boolean. Callers fill operands with AddVertex and AddTriangle in
// scaled coordinates (one voxel is 2048 units) and read the result's vertex
// and triangle arrays, skipping triangles with tag -1. Beside the arrays the
// mesh keeps an edge table (ids from 0 in creation order in a fresh mesh)
// and the triangles of every edge, for the walks of the engine.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "voxel/extensions/csg_flat_map.h"
#include "comms/core/math.h"

class BaseClass;

namespace voxel {

struct CsgVertex {
    comms::cVec3 position;
    comms::cVec3 normal;
    uint32_t userRef;
    int32_t userValue;
    uint8_t useCount;  // live triangles naming the vertex, at most 255
    uint8_t seamMark;  // 1 on the seam strips of a boolean
    uint8_t unused[2];
    int32_t sourceId;  // -1: deleted
};
static_assert(sizeof(CsgVertex) == 40);

struct CsgTriangle {
    comms::cVec3 normal;
    int32_t corners[3];
    int32_t tag;  // -1: deleted
};
static_assert(sizeof(CsgTriangle) == 28);

// The triangles of one edge: up to four kept in place, more in a list.
class CsgEdgeTriangles {
public:
    const int* begin() const { return count_ <= kInPlace ? inPlace_ : more_.data(); }
    const int* end() const { return begin() + count_; }
    size_t size() const { return size_t(count_); }
    bool empty() const { return count_ == 0; }
    int operator[](size_t i) const { return begin()[i]; }
    void Add(int t);
    bool Remove(int t);  // false when t is not listed
    void Clear();

private:
    static constexpr int kInPlace = 4;
    int32_t count_ = 0;
    int32_t inPlace_[kInPlace] = {};
    std::vector<int> more_;
};

class CsgMesh {
public:
    DynArray<CsgVertex> vertices;
    DynArray<CsgTriangle> triangles;
    // Entries keyed by vertex pairs that the engine carries through
    // CompactInto with renumbered keys (key: smaller << 32 | larger).
    std::unordered_map<uint64_t, uint64_t> pairTable;
    int32_t triangleCounter = 0;
    int32_t spare = 0;
    uint8_t adjacency[2] = {0, 1};  // either set: triangles are listed per edge
    uint8_t failed = 0;             // set by Boolean when every run failed
    // False: triangles are not entered in the edge tables, for an operand
    // that a boolean only reads (its edges are then unknown).
    bool edgeTables = true;

    CsgMesh() = default;
    ~CsgMesh();
    CsgMesh(const CsgMesh&) = delete;
    CsgMesh& operator=(const CsgMesh&) = delete;

    // Releases the tables and arrays; safe to run more than once.
    void Free();
    // Empties both arrays and the edge tables (the pair table stays).
    void Clear();

    // Room in the edge tables for the edges of about triangleCount
    // triangles over vertexCount vertices.
    void Reserve(int vertexCount, int triangleCount);

    // Index -1 appends; else the vertex goes to index (blank vertices with
    // sourceId -1 fill a gap) and the slot's useCount survives.
    int AddVertex(float x, float y, float z, int index, int sourceId, uint32_t userRef, int32_t userValue);
    // The whole record; index -1 appends it with its useCount.
    int SetVertex(const CsgVertex& v, int index);
    // 0 and nothing added when two corners are equal (or a corner names no
    // vertex); else the new index.
    int AddTriangle(int c0, int c1, int c2, int tag);
    // AddTriangle for a copy of triangle source of src, corner k of the
    // copy standing for corner k of the source. edgeHints (per edge id of
    // src, -1 unknown; grown as needed) remembers the edge ids this mesh gave
    // to src's edges, so that the second triangle of an edge skips the edge
    // lookup. The ids are the same as AddTriangle gives.
    int AddTriangleLike(int c0, int c1, int c2, int tag, const CsgMesh& src, int source,
                        std::vector<int32_t>& edgeHints);
    // Writes into the existing slot index; returns index.
    int SetTriangle(int c0, int c1, int c2, int tag, int index);
    void RemoveTriangle(int t);
    void KillVertex(int v);

    // Id of the edge {a, b}, created when missing.
    int EdgeId(int a, int b);
    // Id of the edge {a, b}, or -1.
    int FindEdge(int a, int b) const;
    // Live edge slots (ids 0 .. EdgeSlots()-1; removed slots give false).
    int EdgeSlots() const { return int(edges_.size()); }
    bool EdgeLive(int id) const { return id >= 0 && id < int(edges_.size()) && edges_[size_t(id)].a >= 0; }
    int EdgeStart(int id) const { return edges_[size_t(id)].a; }
    int EdgeEnd(int id) const { return edges_[size_t(id)].b; }
    // The id of the edge from corner k to corner k+1 of triangle t, as
    // FindEdge gives it.
    int TriangleEdge(int t, int k) const;
    // The triangles of edge id, in the order they were listed.
    const CsgEdgeTriangles& EdgeTriangles(int id) const;

    bool TriangleLive(int t) const { return t >= 0 && t < triangles.Count() && triangles[t].tag != -1; }
    int TriangleAcross(int t, int k) const;
    bool TriangleHasEdge(int t, int a, int b) const;
    comms::cVec3 FaceCross(int t) const;
    comms::cVec3 FaceNormal(int t) const;
    float CornerSine(int t, int a, int b) const;
    void CollectFan(int center, int start, std::vector<int>& list) const;
    double CollapseCost(int a, int b) const;
    bool CollapseEdge(int a, int b);
    bool CheckOrientation() const;

    // Turns the mesh inside out.
    void Invert();
    void Scale(float f);
    // Vertex normals against the face normals, weighted by area.
    void ComputeNormals();
    // Appends this mesh to dst (cleared first unless keep).
    void AppendTo(CsgMesh& dst, bool keep) const;
    // dst := the live vertices and triangles of this mesh, renumbered.
    void CompactInto(CsgMesh& dst) const;
    // Fills this empty mesh without edge tables with positions (each times
    // scale) and triangles (three corners each, every one a position, no
    // two of a triangle equal; tag tagBase + index, or 0 for every one with
    // tagBase 0), on the task pool: the mesh AddVertex and AddTriangle give
    // one by one.
    void FillWithoutTables(const comms::cVec3* positions, int vertexCount, float scale, const int32_t* corners,
                           int triangleCount, int tagBase);
    // Appends to dst the triangles whose flags have bit set and the vertices
    // they use, both in this mesh's order, as AppendTo appends them all;
    // vertexOf and triangleOf get each one's index in dst (-1 left out).
    void AppendPartTo(CsgMesh& dst, const std::vector<uint8_t>& flags, uint8_t bit, std::vector<int32_t>& vertexOf,
                      std::vector<int32_t>& triangleOf) const;

    // Moves every vertex by one random offset of length amount / 2 .. amount
    // per axis and more.
    static void RandomShift(CsgMesh& mesh, float amount);
    // result := the parts of a and b that lie behind the other's surface,
    // joined along their intersection (the intersection of the solids);
    // b is shifted at random between runs; result.failed when all runs fail.
    // sharedSeam keeps the intersection curve as one line of vertices that
    // both parts share, where they lie: no short curve edge is collapsed and
    // the seam is not doubled into a strip. Collapsing and pulling the seam
    // copies apart move vertices off the cut surfaces, and on curved
    // operands with thin cut triangles that folds triangles through their
    // neighbours: a caller that hands the result on as a mesh asks for it.
    // With it the first run takes b where it lies (faces of both in one
    // plane fail that run, and the retries shift b by a share of its size),
    // and the rounded seam vertices are moved where their triangles cross
    // nothing, by exact tests on the float positions as they go out. A
    // caller that puts the seam vertices somewhere else afterwards asks for
    // no repair (kSeamNoRepair): positions it will not keep are not worth
    // the search. kSeamFirstRunOnly gives up after the first run, b where
    // it lies (result.failed), for a caller with a better retry of its own.
    // Large operands are cut only near each other: their triangles far
    // from the other operand go through to the result whole, labelled by
    // the part of the operand they lie on, and the result is the one the
    // whole operands give, triangle for triangle. kSeamWholeOperands cuts
    // every triangle instead.
    enum : int { kSeamNoRepair = 1, kSeamFirstRunOnly = 2, kSeamWholeOperands = 4 };
    static void Boolean(CsgMesh& result, const CsgMesh& a, CsgMesh& b, bool keepAWhenApart, bool openB,
                        bool sharedSeam = false, int seamOptions = 0);
    // The largest coordinate at which a caller whose coordinates have no
    // unit of their own hands the operands over, scaled by a power of two:
    // its floats then go onto the grid and the result's back without a
    // rounding, and the grid is fine (a grid unit is 1.2e-7 of the largest
    // coordinate) while every grid point is a float and coordinate
    // differences stay well inside the exact tests' range.
    static constexpr float kFreeOperandReach = 268435456.0f;  // 2^28

private:
    struct Edge {
        int32_t a = -1, b = -1;  // a -1: a free slot
    };
    CsgFlatMap<int32_t> edgeIds_;
    std::vector<Edge> edges_;
    std::vector<int> freeEdges_;
    std::vector<CsgEdgeTriangles> edgeTriangles_;
    // Per triangle the ids of its three edges, set when it is listed; good
    // while the triangle lives and the edges list their triangles.
    std::vector<int32_t> triangleEdges_;

    void ListTriangle(int t);
    void ListTriangleLike(int t, const CsgMesh& src, int source, std::vector<int32_t>& edgeHints);
    // AddTriangle without the face normal; the bulk copies fill the normals
    // of their new triangles at the end, on the task pool.
    int AddTriangleRecord(int c0, int c1, int c2, int tag);
    void FillFaceNormals(int first, int last);
};

// Shows "BooleanFailure" while ShowBoolFail is set, with the check box that
// clears it.
void ShowBooleanFailure();
// True at start-up; cleared by the failure message's "DontShowAgain".
extern bool ShowBoolFail;
// Set by the volume merge and subtract operations when their boolean
// failed; the frame step's undo request clears it and shows the message.
extern bool BooleanFailedMark;
// Moves the movable vertices of mesh, rounded to floats from exact, whose
// triangles cross others (exact tests on the float positions) to the
// nearest float position round exact where they cross nothing; bit k of
// fixedAxes keeps a vertex's coordinate k. The crossings left (-1: the
// lists are shorter than the mesh's vertices).
int RepairRounding(CsgMesh& mesh, const std::vector<uint8_t>& movable,
                   const std::vector<std::array<double, 3>>& exact, const std::vector<uint8_t>& fixedAxes);

// The record under the failure message, and the boolean question's record.
BaseClass& NoMoreBSRecord();
BaseClass& Ask2Record();

}  // namespace voxel

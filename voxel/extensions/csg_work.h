#pragma once
// The inside of the mesh boolean engine: the work record of one run, the
// exact edge/triangle test, the plane triangulator of cut triangles and the
// collapse buckets. Callers use CsgMesh::Boolean; this header serves the
// engine's own files and tests.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <unordered_map>
#include <vector>

#include "voxel/extensions/csg_flat_map.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/extensions/int_box_tree.h"

namespace voxel {

// Plane and barycentric coordinates are scaled by this.
constexpr int64_t kCsgScale = 100000000;

struct CsgNode {
    int32_t kind;  // 0: a vertex of the merged mesh; 1: an edge crossing a triangle
    int32_t edge;
    int32_t triangle;
    int32_t pad0;
    double t;  // along the edge, 0 at its smaller vertex
    int32_t bary1, bary2;
    int32_t vertex;
    int32_t group;  // first node of the node's contact group, or -1
    int32_t pad1;
    float position[3];
};
static_assert(sizeof(CsgNode) == 56);

struct CsgSegment {
    int32_t tri0, tri1;
    int32_t node0, node1;
    uint8_t isCut;
    uint8_t pad[3];
};
static_assert(sizeof(CsgSegment) == 20);

struct CsgContact {
    int32_t cutEdge[2];
    int32_t touchedEdge[2];
    int32_t touchedEnd[2];
    int32_t group;
};
static_assert(sizeof(CsgContact) == 28);

// Flags of ExactSegmentTriangle.
enum : int {
    kOnEdge01 = 1,
    kOnEdge12 = 2,
    kOnEdge20 = 4,
    kStartsOnTriangle = 8,
    kEndsOnTriangle = 0x10,
    kInPlane = 0x20,  // no crossing: the segment lies in the triangle's plane
};

struct ExactHit {
    int flags = 0;
    int32_t bary1 = 0, bary2 = 0;  // weights of T1 and T2, scaled by kCsgScale
};

// Where the segment P0 + s d (0 <= s <= 1 is the caller's check) crosses the
// triangle T0 T1 T2, exactly on integers: s, or -1 for no crossing.
double ExactSegmentTriangle(const int64_t p0[3], const int64_t d[3], const int64_t t0[3], const int64_t t1[3],
                            const int64_t t2[3], ExactHit& hit);

// True when the segments cross inside PQ and inside or at an end of RT;
// false when they share an end position or are parallel.
bool SegmentsCross(const int64_t p[2], const int64_t q[2], const int64_t r[2], const int64_t t[2]);

// The triangulation of one cut triangle in its plane coordinates: corners
// (0, 0), (0, S) and (S, 0), the cut segments as constraints.
class FaceTriangulator {
public:
    struct Point {
        int64_t c[3];      // first, second, third (0)
        double work[3];    // working values of the duplicate separation
        double weight;
        int32_t node;
        uint8_t kind;      // 0 corner, 1 on the border, 2 inside
        uint8_t duplicate;
    };
    std::vector<Point> points;
    std::vector<int32_t> output;  // node ids, three per triangle
    std::vector<std::pair<int, int>> constraints;

    void Clear();
    int AddPoint(int64_t first, int64_t second, int node);
    void AddConstraint(int p, int q, bool boundary);
    void Triangulate();
    bool HasEdge(int a, int b) const;
    // The directed edges left, in the order they were added.
    std::vector<std::pair<int, int>> Edges() const;

private:
    struct ListedEdge {
        int a, b;
        bool live;
    };
    // Every directed edge in the order it was added; a removed one stays
    // listed, marked dead.
    std::vector<ListedEdge> edgeList_;
    // A live directed edge's place in the list.
    std::unordered_map<uint64_t, int> edgeSet_;
    std::vector<std::vector<int>> out_, in_;
    // A point's index by its node id.
    std::unordered_map<int32_t, int32_t> pointOfNode_;
    // With many edges, the crossing tests go through a square grid of the
    // plane whose cells list the edges (their places in edgeList_) whose
    // boxes reach them.
    bool gridOn_ = false;
    std::vector<std::vector<int>> gridCells_;
    std::vector<uint32_t> gridSeen_;
    uint32_t gridQuery_ = 0;
    void AddEdge(int a, int b);
    void RemoveEdge(int a, int b);
    // Through the grid when useGrid and there are many edges (the grid is
    // then kept and filled as edges come), else by a scan of every edge.
    bool CrossesAnyEdge(int p, int q, bool useGrid);
    void GridAdd(int e);
    void DropGrid();
    // The triangulation of a face cut by many points, without the greedy
    // search; false, with nothing changed, for a layout it does not take.
    bool TriangulateFast();
};

// Whether two triangles of a mesh cross, on exact integer positions, the
// corners named by their vertex ids: apart, they cross where they have a
// point in common; with one corner in common, where they meet elsewhere too;
// with one edge in common, where they lie folded onto each other.
bool TrianglesCross(const std::array<int64_t, 3> t[3], const int ti[3], const std::array<int64_t, 3> u[3],
                    const int ui[3]);

// The engine's one triangulator.
FaceTriangulator& SharedFaceTriangulator();

// 0 when cost > limit; 19 when the cost is 0; else the steps of 1.5 below
// the limit, at most 19.
int BucketOf(double cost, double limit);

// The engine's own random sequence (the program generator's steps and its
// 0 .. 32768 draw), restarted by every operation: equal operands give an
// equal result whatever the program or an earlier boolean drew before.
void RestartCsgRandom();
int CsgRandomInt();

// Lists of node ids under non-negative integer keys, each in the order
// added.
class CsgNodeLists {
public:
    void Add(int key, int node) {
        const auto [slot, added] = index_.insert(uint64_t(uint32_t(key)), int32_t(lists_.size()));
        if (added) lists_.emplace_back();
        lists_[size_t(*slot)].push_back(node);
    }
    // Null when the key has no list.
    const std::vector<int>* Find(int key) const {
        const int32_t* at = key < 0 ? nullptr : index_.find(uint64_t(uint32_t(key)));
        return at ? &lists_[size_t(*at)] : nullptr;
    }
    void clear() {
        index_.clear();
        lists_.clear();
    }

private:
    CsgFlatMap<int32_t> index_;
    std::vector<std::vector<int>> lists_;
};

// The segments of every triangle, each triangle's in the order added, in
// one array: Add while the lists are made, Finish before reading them.
class CsgTriangleSegments {
public:
    void Reset(int triangles) {
        pending_.clear();
        list_.clear();
        start_.assign(size_t(triangles) + 1, 0);
    }
    void Add(int triangle, int segment) { pending_.emplace_back(triangle, segment); }
    void Finish() {
        for (const auto& [t, s] : pending_) ++start_[size_t(t) + 1];
        for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        list_.resize(pending_.size());
        std::vector<int32_t> at(start_.begin(), start_.end() - 1);
        for (const auto& [t, s] : pending_) list_[size_t(at[size_t(t)]++)] = s;
        pending_.clear();
    }
    std::span<const int32_t> operator[](size_t t) const {
        return {list_.data() + start_[t], list_.data() + start_[t + 1]};
    }
    void clear() {
        pending_.clear();
        list_.clear();
        start_.clear();
    }

private:
    std::vector<std::pair<int32_t, int32_t>> pending_;
    std::vector<int32_t> start_, list_;
};

// The operands of a shared-seam run, each triangle told by how near the
// other operand it lies. A triangle may be cut only where its box comes
// within a margin of a cell of a coarse grid that the other operand's
// triangles reach ("possibly cut"); a triangle whose box meets no cell that
// a possibly cut triangle's grown box reaches is far: it lies beyond the
// margin of every triangle the cut touches, shares no vertex with one, and
// is left out of the run and copied through to the result with the label
// of its part of the operand (CsgWork::Run). Nothing here moves a vertex.
struct CsgOperandSplit {
    enum : uint8_t { kPossiblyCut = 1, kNear = 2 };
    // Per operand (0: A, 1: B), per triangle, the bits above; empty when
    // the split is off (the operands are not told apart).
    std::vector<uint8_t> flags[2];
    // Per operand, three per triangle: the triangle across each edge
    // (corner k to k + 1), found once per boolean while the operands are
    // closed, oriented and every edge has two triangles; else empty.
    std::vector<int32_t> across[2];
    // Whether across[] was worked out for these operands (it may be empty).
    bool topologyKnown = false;
    int nearTriangles = 0, allTriangles = 0;

    void Clear();
};

// Splits the operands for one run: off (flags empty) for operands too small
// to gain, not finite, or with an edge so short that the run's refinement
// would move its vertices.
void SplitOperands(const CsgMesh& a, const CsgMesh& b, CsgOperandSplit& split);
// The triangles across every edge of a closed, oriented mesh whose edges
// each have two triangles; false (and across emptied) for any other mesh.
bool TrianglesAcross(const CsgMesh& m, std::vector<int32_t>& across);

// One boolean operation's working state.
class CsgWork {
public:
    // Labels of the result triangles during trimming.
    enum : uint8_t {
        kDiscard = 1,
        kKeep = 2,
        kUncutA = 4,
        kUncutB = 8,
        kOpen = 16,
    };
    CsgMesh merged;
    CsgMesh result;
    const CsgMesh* meshA = nullptr;
    const CsgMesh* meshB = nullptr;
    uint8_t bDropSide = 1, aDropSide = 1;
    uint8_t openB = 0;
    // The curve stays shared by both parts, unmoved: no Collapse, no Split.
    uint8_t sharedSeam = 0;
    // The shared seam's rounded vertices are repaired (Repair).
    uint8_t repairSeam = 1;
    // Set once B has been shifted for a retry.
    uint8_t shifted = 0;
    CsgFlatMap<int32_t> nodeByEdgeTriangle;
    CsgNodeLists nodesByEdge;
    std::vector<CsgNode> nodes;
    std::vector<CsgSegment> segments;
    CsgTriangleSegments segmentsByTriangle;
    std::vector<std::vector<int>> trianglesBySegment;
    std::unordered_map<int, int> sideByTriangle;
    std::unordered_map<uint64_t, comms::cVec3> sideVector;
    std::vector<std::pair<int, int>> crossingPairs;

    // The operand split of this run, and whether the far triangles are left
    // out of it (copyThrough) or every triangle is cut (wholeOperands asks
    // for that).
    CsgOperandSplit split;
    uint8_t wholeOperands = 0;
    uint8_t copyThrough = 0;

    enum class RunEnd { kDone, kFailed, kWhole };
    // kDone when the result is complete and consistent; kFailed: retry;
    // kWhole: the far triangles' labels did not agree, and the run is to be
    // made again with every triangle cut.
    RunEnd Run();
    void Reset();
    // The result of a copy-through run into out, far triangles and the
    // cut's in the operands' order, as CompactInto gives a whole run's.
    void AssembleInto(CsgMesh& out) const;

private:
    int nA = 0, tA = 0, eA = 0;
    // Every edge of both operands lies on two triangles.
    bool operandsClosed = false;
    std::vector<int32_t> grid;  // three per vertex of merged
    // The shared seam's vertices of merged where they lay before they went
    // to their grid points: the places the result keeps.
    std::vector<comms::cVec3> placed;
    CsgNodeLists groupMembers;
    // Per edge of merged, its id in result (Retriangulate's copies).
    std::vector<int32_t> mergedEdgeHints;
    std::vector<uint8_t> labels;  // per result triangle, the bits below
    std::map<int, std::vector<int>> curve;  // vertex -> neighbours along the cuts
    struct FanEntry {
        int triangle, vertex, copy;
    };
    std::vector<FanEntry> fanList;
    std::unordered_map<int, std::pair<int, int>> copies;
    std::vector<std::pair<int, int>> curveEdges;  // sorted pairs, each once
    // The crossing search's boxes and trees, kept from run to run so
    // that their room is taken once.
    std::vector<BoxEntry> boxes_, boxLists_[4];
    IntBoxTree trees_[4];
    struct ExactTest {
        double t;
        ExactHit hit;
    };
    std::vector<ExactTest> exactTests_;
    // Copy-through runs: per merged triangle its operand triangle (B's
    // counted after A's) and per operand vertex its merged vertex (-1 far);
    // per merged triangle the first of its result triangles (one more entry
    // at the end); per far triangle the label spread onto it.
    std::vector<int32_t> mergedTriangleOf_, mergedVertexOf_[2], resultStart_;
    // Per operand triangle its merged triangle (-1 far), per result
    // triangle the merged triangle it came from, and the far triangles
    // still to spread a label from.
    std::vector<int32_t> nearTriangleOf_[2], sourceOfResult_, farStack_;
    std::vector<uint8_t> farLabels_[2];
    // Set where Spread met two labels on one part (copy-through runs).
    bool labelsMet_ = false;
    // Per merged triangle, bit k where the triangle across edge k is far.
    std::vector<uint8_t> farEdges_;
    int nearVerticesA_ = 0;
    bool HasFarEdges(int x) const { return copyThrough && farEdges_[size_t(x)] != 0; }

    void Copy();
    // The near triangles of both operands into merged, as Copy does for
    // all of them.
    void CopyNear();
    // Spread's labels across the far triangles, and back to the near
    // triangles they lead to; false where two labels meet.
    bool SpreadAcrossFar(std::vector<int>& queue, int y);
    // Every edge of result on two live triangles, an edge leading to a far
    // triangle on one.
    bool ClosedAcrossFar() const;
    void Refine();
    void FindCandidates(std::vector<std::pair<int, int>>& pairs);
    // False when the contacts are too many.
    bool Intersect(const std::vector<std::pair<int, int>>& pairs);
    void CutSegments();
    void EdgePieces();
    void TakeVertices();
    bool Retriangulate();
    bool NodeFaceCoordinates(int node, int x, int64_t out[2]) const;
    bool Seeds();
    bool Spread();
    void Trim();
    // Moves the rounded seam vertices whose triangles cross others to
    // float positions round their exact ones where they cross nothing; the
    // crossings left.
    int Repair();
    void Collapse();
    void Split();
    void RemoveFromCurve(int a);
    comms::cVec3 NodePosition(int node) const;
    // The node on the integer grid, and a merged triangle's unit normal there.
    comms::cVec3 GridPosition(int node) const;
    // Where a crossing node lies on the operands as they came: its edge cut
    // by its triangle's plane, worked out from the unsnapped corners.
    void CrossingPlace(int node, double out[3]) const;
    comms::cVec3 GridNormal(int t) const;
};

}  // namespace voxel

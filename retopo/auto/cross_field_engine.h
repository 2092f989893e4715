#pragma once
// The working record of the edge-loop friendly automatic retopology: one
// CrossFieldQuadrangulator per run holds the half-edge mesh of the extracted
// surface, one CrossFieldFace per triangle and the per-vertex lists that the
// stages (initial mesh, cross field, cut graph, parametrisation, quad
// extraction) fill in turn. Created empty at the start of a run, freed at
// its end.

#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "ClassEngine/bitarray.h"
#include "app/services/threader.h"
#include "ClassEngine/dynarray.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "scene/mesh/half_edge_mesh.h"

namespace comms {
class PolyMesh;
}
namespace voxel {
struct ExtractedMesh;
}

namespace retopo {

// One per-edge word of a face: the edge's angle in the face's local frame
// while the cross field is set up, the period jump across it from the
// propagation on.
union CrossFieldEdgeSlot {
    float angle;
    int32_t periodJump;
};
static_assert(sizeof(CrossFieldEdgeSlot) == 4);

// Edge k of a face is the half-edge reached from its first half-edge by k
// steps along next; every per-edge value uses that numbering.
struct CrossFieldFace {
    comms::cVec3 centroid;           // mean of the three corners
    CrossFieldEdgeSlot edgeSlot[3];
    float density;                   // 1, or more inside a marked dense area
    float transport[3];              // per edge: angle here - twin's angle there + pi
    float curvature[9];              // 3x3 tensor, row by row
    comms::cVec3 normal;             // unit; zero for a degenerate triangle
    comms::cVec3 minDir, maxDir;     // principal tangent directions
    float minEigen, maxEigen;
    float angle;                     // the cross-field angle in the local frame
    float area;
    int32_t corner[3];               // per corner: index into corners, -1 unassigned
    uint8_t level;                   // smoothing level
    uint8_t uBranch, vBranch;        // arm of the cross that is u / v; 255 unassigned, 254 queued
};
static_assert(sizeof(CrossFieldFace) == 144);

// A face with every field zero, as the faces are when they are built.
CrossFieldFace ZeroFace();

// One corner of the surface cut open along the cut graph.
struct ParamCorner {
    float u, v;
    int32_t vertex;
};
static_assert(sizeof(ParamCorner) == 12);

// Nine floats of a face tensor copied aside while the tensors are smoothed.
struct FaceTensor {
    float m[9];
};
static_assert(sizeof(FaceTensor) == 36);

bool FarFromInteger(float x, float tolerance);

// Items 0 .. count-1 in contiguous shares, one per worker; each item's
// work writes only that item's results, so the answer is the same on any
// number of workers.
template <class Body>
class ItemRun : public app::Threader {
public:
    ItemRun(int count, const Body& body) : count_(count), body_(body) {}
    void Run(int worker, int workers) override {
        const int64_t begin = int64_t(count_) * worker / workers, end = int64_t(count_) * (worker + 1) / workers;
        for (int64_t i = begin; i < end; ++i) body_(int(i));
    }

private:
    int count_;
    const Body& body_;
};

// Below this many items the calling thread does them all: every parallel
// run starts and joins its worker threads, which on a small mesh cost more
// than the work (a 960-triangle sphere's field took 20 to 70 ms on a busy
// machine, its hundred runs of a few microseconds each waiting for threads).
constexpr int kParallelItemsFrom = 8192;

template <class Body>
void ForEachItem(int count, const Body& body) {
    if (count < kParallelItemsFrom) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    ItemRun<Body> run(count, body);
    run.RunParallel();
}

struct CrossFieldQuadrangulator {
    comms::cMat4 worldToVolume;                // world into the working volume's voxel space
    comms::cList<uint8_t> faceTreeBits;        // per face: bit k edge k crossed by the dual tree; 8 reached
    comms::cList<int32_t> pathPredecessor;     // per vertex, -1 none
    comms::cList<float> pathDistance;          // per vertex, the largest finite float when unreached
    comms::cList<int32_t> vertexPart;          // per vertex: its connected part of the surface
    comms::cList<int32_t> singularVertices;
    scene::HalfEdgeMesh mesh;
    comms::cList<CrossFieldFace> faces;        // in the mesh's face order
    comms::cList<int32_t> vertexValence;       // 4 regular, 3 or 5 singular
    comms::cList<ParamCorner> corners;
    DynArray<FaceTensor> tensorScratch;        // only while the tensors are smoothed
    DynArray<comms::cVec3> normalScratch;
    std::vector<int32_t> acrossScratch;        // per face edge: the live face across it, -1 none; while smoothing
    std::vector<comms::cVec3> centroidScratch; // the faces' centroids, packed, while smoothing
    BitArray symmetryPlaneVertices;
    int symmetryAxis = -1;                     // -1 none, 0 X, 1 Y, 2 Z
    float workingScale = 1.0f;                 // the input's unit into working units (mesh positions are scaled)

    int solveCount = 0;                        // sparse solves of the last parametrisation

    // The fill-reducing order of the mesh's vertices for the
    // parametrisation's solves, worked out on a thread of its own while the
    // field and the cut are made (StartVertexOrdering); SolveParametrisation
    // waits for it.
    std::thread orderingThread;
    std::vector<int> vertexOrder;
    void StartVertexOrdering();
    void FinishVertexOrdering();

    CrossFieldQuadrangulator();
    ~CrossFieldQuadrangulator();
    CrossFieldQuadrangulator(const CrossFieldQuadrangulator&) = delete;
    CrossFieldQuadrangulator& operator=(const CrossFieldQuadrangulator&) = delete;

    int FaceCount() const { return faces.count; }
    // The bound of every walk round a vertex's fan: no fan holds more
    // half-edges than the mesh.
    int FanGuard() { return mesh.halfEdges.Count(); }
    int VertexCount() { return mesh.vertices.Count(); }
    bool FaceAlive(int f) { return mesh.Face(f)->halfEdge != nullptr; }
    // The position (0, 1, 2) of a half-edge in its face.
    static int EdgeIndex(const scene::HalfEdge* h);
    // Half-edge k of face f.
    scene::HalfEdge* FaceEdge(int f, int k);

    // ---- initial mesh and curvature (cross_field_mesh.cpp)

    // The half-edge mesh of the surface's triangles, one face record each;
    // with smooth every vertex moves once to the mean of its faces'
    // centroids. Geometry and the summed edge curvature tensors follow.
    void BuildInitialMesh(const voxel::ExtractedMesh& surface, bool smooth);
    // beta L (u u^T) of an interior edge of non-zero length; false else.
    bool EdgeCurvature(const scene::HalfEdge* h, float out[9]);
    // Every face's tensor and normal replaced by the area and distance
    // weighted sums over the faces within radius, on all workers.
    void SmoothCurvature(float radius);
    struct CurvatureWork {
        comms::cVec3 centre;
        float r2 = 0;
        comms::cList<int32_t> list;
        // Per face: 1 + the face whose flood took it last; equal to
        // 1 + the current face means taken, so nothing is cleared between
        // floods.
        std::vector<int32_t> takenBy;
        int32_t flood = 0;
        std::vector<std::pair<int32_t, int32_t>> stack;  // the flood's (face, next edge), kept between faces
    };
    // Worker `worker` of `count`: its contiguous share of the faces.
    void SmoothCurvatureWorker(int worker, int count, float radius);
    // Depth-first flood across twins to the faces within the radius.
    void CollectFacesInRadius(int face, CurvatureWork& work);

    // ---- cross field (cross_field.cpp)

    // Guide strokes as world-space point lists; mirrorFlags are the
    // mirror-symmetry flags that copy them to the other sides.
    void InitCrossField(const std::vector<std::vector<comms::cVec3>>& strokes, int mirrorFlags);
    void PropagateCrossField();
    void SmoothCrossField();
    // Smooths the free faces' crosses at the scale of the wanted quads
    // (wantedPolycount; none when 0), then finds the singularities again.
    void RelaxCrossField(const std::vector<int32_t>& across);
    int wantedPolycount = 0;
    // The model's own vertex positions (working units) the quads are placed
    // on, once the stages are done on the smoothed mesh; empty: the mesh's.
    std::vector<comms::cVec3> givenPositions;
    // The surface the quads are put back onto when the stages worked on a
    // coarser copy of it (working units; empty otherwise).
    comms::cList<comms::cVec3> finePositions;
    comms::cList<int32_t> fineIndices;
    float fineReach = 0;  // the coarse copy's mean edge: about how far the two lie apart at most
    void FindSingularities(int pass);
    // The index of the field about a vertex in quarter turns (valence 3
    // below -0.5, 5 above 0.5); closed is false for a vertex on a border.
    float FieldIndexAt(int vertex, bool& closed);
    // The fans' fixed part while the field is smoothed (the positions and
    // transports stay): per vertex its fan's face edges (face * 3 + edge,
    // from fanStart[v] to fanStart[v + 1]), the angle and transport sums as
    // FieldIndexAt adds them, and 0 (no fan), 1 (open) or 2 (closed).
    // FieldIndexAt reads them while fanStart has a place for every vertex.
    std::vector<int32_t> fanStart, fanSlot;
    std::vector<float> fanTurn;
    std::vector<uint8_t> fanState;
    void CacheFans();
    void DropFans();
    // A vertex about which the field turns by two quarter turns or more (a
    // pole of a UV sphere, where every ring follows the parallels) admits no
    // quad grid: the field in a disc of about three quad sizes around it is
    // replaced by one whose turns are spread over as many points of one
    // quarter turn each, evenly set round it. Returns how many were spread.
    int SpreadHighIndexSingularities(int approxPolycount);
    void ComputePeriodJumps();
    void LowerLevelsAround(int vertex, int depth);
    // (|maxEigen| - |minEigen|) / maxEigen in float.
    float Reliability(int f) const {
        const CrossFieldFace& c = faces.items[f];
        return (std::fabs(c.maxEigen) - std::fabs(c.minEigen)) / c.maxEigen;
    }

    // ---- cut graph (cut_graph.cpp)

    void BuildCutGraph();
    void CombCrossField();
    void BuildCorners();
    // Cut edges met on the vertex's fan (+1 when the walk ends at a
    // border); farEnd the far vertex of the last cut edge, 0 when none.
    int CountCutEdges(int vertex, int& farEnd);
    bool IsOnCut(int vertex) {
        int far;
        return CountCutEdges(vertex, far) != 0;
    }
    void UncutVertexEdges(int vertex);
    void ConnectSingularitiesToCut();
    // From the source to the nearest cut vertex (first in first out); the
    // path runs from the cut vertex back to the source.
    void ShortestPathToCut(int source, comms::cList<int32_t>& path, bool wantPath);
    // The first face of every part, by the part of its first vertex.
    void PartSeeds(comms::cList<int32_t>& seeds);
    // Quarter turns r (0..3) from face f's u arm to the arm of the face
    // across its edge k, by the transport across that edge.
    int TransitionRotation(int f, int k);
    bool IsTreeEdge(int f, int k) {
        return (faceTreeBits[f] >> k & 1) && FaceEdge(f, k)->opposite;
    }

    // ---- parametrisation (grid_parametrisation.cpp)

    void SolveParametrisation(int approxPolycount);

    // ---- quad mesh (quad_extraction.cpp)

    // The quad-dominant mesh of the integer grid, in world space through
    // volumeToWorld; one object and one material. Owned by the caller.
    comms::PolyMesh* ExtractQuadMesh(const comms::cMat4& volumeToWorld, bool full);
    // Positions of the vertices of face f's half-edges 0, 1 and 2.
    void FaceCorners(int f, comms::cVec3& p0, comms::cVec3& p1, comms::cVec3& p2);
    // centroid, normal and area of every face from the mesh's current
    // positions.
    void UpdateFaceGeometry();
};

// The mirror axis of the mirror-symmetry flags (bit 0 X, bit 1 Y, bit 2 Z):
// -1 without a flag; with several the highest set flag wins.
int SymmetryAxisFromFlags(int flags);

// The angle from unit normal nA to nB about the unit edge direction e:
// atan2((nA x nB) . e, nA . nB).
float SignedDihedralAngle(const comms::cVec3& nA, const comms::cVec3& nB, const comms::cVec3& e);

// The corners' mean, their sum times 0.33333334.
comms::cVec3 TriangleCentroid(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2);
// centroid, normal and area of a face from its corners: n = (p1 - p0) x
// (p2 - p0), area |n| / 2, normal n / |n|; collinear corners leave the zero
// normal and a zero area.
void SetFaceGeometry(CrossFieldFace& face, const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2);

}  // namespace retopo

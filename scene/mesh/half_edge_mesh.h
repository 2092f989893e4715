#pragma once
// HalfEdgeMesh: a triangle mesh with explicit adjacency, for the mesh
// simplifier and for code that needs the topology of a triangle mesh
// (connected parts, holes, per-vertex normals of voxel surfaces, automatic
// retopology). Every triangle corner is a half-edge that knows its origin
// vertex, its opposite, the next half-edge of its triangle and its face.
//
// Records reference each other by pointer, so they live in paged arrays and
// never move. Nothing is ever compacted: removed vertices, half-edges and
// faces stay in place, marked by null pointers (a vertex is live while its
// halfEdge is set, a face while its halfEdge is set, a half-edge while its
// origin is set), and indices never change.
//
// Simplification (half_edge_simplify.cpp): every vertex knows its cheapest
// legal collapse onto a neighbour and waits in a bucket queue by its cost;
// a collapse makes its neighbourhood dirty, and dirty vertices are
// recomputed in batches on all workers. Edge flips between nearly coplanar
// triangles improve shapes afterwards; after flips only face-based
// traversal (faces, next, opposite, origin) is valid.

#include <cstdint>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"
#include "scene/mesh/collapse_queue.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/io/polymesh.h"

namespace comms {
class StaticMesh;
}

namespace voxel {
struct ExtractedMesh;
}

namespace scene {

struct HalfEdge;
struct HalfEdgeFace;

// Queue links first (bucket -1 while not queued), so the vertex is the
// queue's node.
struct HalfEdgeVertex : app::CollapseQueueNode {
    int32_t index = 0;
    comms::cVec3 position;
    HalfEdge* bestCollapse = nullptr;  // cheapest legal collapse leaving this vertex
    float bestCost = 0;
    uint16_t valence = 0;
    uint16_t boundary = 0;  // an end of a half-edge without opposite at build time
    HalfEdge* halfEdge = nullptr;  // one leaving this vertex (a boundary vertex: its boundary half-edge)

    bool IsLive() const { return halfEdge != nullptr; }
    // Half-edges met walking the fan from halfEdge (each step to
    // current.next.next.opposite), at most kMaxValence; 0 for a dead vertex.
    int Valence() const;
};

struct HalfEdge {
    HalfEdgeVertex* origin = nullptr;  // null once removed
    HalfEdge* opposite = nullptr;      // null on a boundary
    HalfEdge* next = nullptr;          // next of the same triangle
    HalfEdgeFace* face = nullptr;

    HalfEdgeVertex* Target() const { return next->origin; }
};

struct HalfEdgeFace {
    uint32_t index = 0;
    HalfEdge* halfEdge = nullptr;  // first corner; null for a dropped or removed triangle
};

// A run of consecutive triangles in the corner list.
struct HalfEdgeGroup {
    int32_t triangleCount = 0;
    comms::cStr name;
};

// The symmetric quadric of face normals of the simplifier.
using Quadric = app::NormalQuadric;

// Diagonal weight of every vertex quadric; some voxel operations raise it
// for the duration of their work and restore it.
extern float RegularisationWeight;

class HalfEdgeMesh {
public:
    static constexpr int kMaxValence = 128;
    // Slices of one parallel run: the caller plus up to 127 threads.
    static constexpr int kMaxSlices = 128;

    // Slice `slice` of `sliceCount` of a parallel run.
    using SliceCallback = void (*)(HalfEdgeMesh& mesh, int slice, int sliceCount, int userValue);

    PagedArray<HalfEdgeVertex> vertices;
    PagedArray<HalfEdge> halfEdges;
    PagedArray<HalfEdgeFace> faces;
    comms::cList<HalfEdgeGroup> groups;
    PagedArray<int32_t> corners;  // vertex of each triangle corner (AppendTriangles)
    bool valenceAware = false;    // prefer valence 6 (game-item levels of detail)
    int32_t initialVertexCount = 0;
    int32_t collapseCount = 0;
    app::CollapseQueue queue;
    comms::cList<int32_t> dirty;  // vertices whose best collapse must be recomputed

    HalfEdgeMesh() = default;
    HalfEdgeMesh(const HalfEdgeMesh&) = delete;
    HalfEdgeMesh& operator=(const HalfEdgeMesh&) = delete;

    HalfEdgeVertex* Vertex(int i) { return vertices.At(i); }
    HalfEdge* Edge(int i) { return halfEdges.At(i); }
    HalfEdgeFace* Face(int i) { return faces.At(i); }

    // ---- building

    // The whole mesh from source's triangles, on an empty mesh: vertex j is
    // source vertex j, triangle t is face t with half-edges 3t .. 3t + 2;
    // opposites paired, boundary flags, valences, best collapses, the queue
    // and the counts set. The corner list and the groups stay empty.
    void BuildFromTriangles(const voxel::ExtractedMesh& source);
    // Appends source's vertices and its triangles (to the corner list, offset
    // by the vertices before) as one group named name (empty when null).
    // Creates no half-edges or faces.
    void AppendTriangles(const voxel::ExtractedMesh& source, const char* name);
    // Half-edges and faces from the corner list, once after the last
    // AppendTriangles; a triangle with two equal corners gets a face whose
    // halfEdge is null. On a mesh built by BuildFromTriangles (no corners)
    // it only repeats the boundary pass and the finishing steps.
    void BuildFromCorners();

    // Runs callback(mesh, slice, N, userValue) for slice 0 .. N-1, N being
    // app::WorkerCount clamped to 1 .. kMaxSlices; slice 0 on the calling
    // thread, the others on threads of their own; returns when all are done.
    // Runs never overlap (all callers are on the main thread).
    void RunParallel(SliceCallback callback, int userValue);
    // The items [slice * n / N, (slice + 1) * n / N) of a list of n items.
    static void SliceRange(int n, int slice, int sliceCount, int& begin, int& end);

    // Appends the live mesh to target, whose position list must be empty:
    // live vertices renumbered from 0, faces as triangles tagged with their
    // group, one material "VoxMtl" and one object per group. The optional
    // per-vertex values, channels and channel records (in this mesh's vertex
    // numbering) are copied into vertexColours, channels and channelValues.
    void ExportToPolyMesh(comms::PolyMesh& target, const comms::cList<uint32_t>* values = nullptr,
                          const comms::cList<comms::MeshChannel>* channels = nullptr,
                          const comms::cList<comms::ChannelValue>* records = nullptr);

    // ---- simplification

    void BuildVertexQuadric(const HalfEdgeVertex& v, Quadric& out) const;
    // v's cheapest legal collapse (null and the largest float when none);
    // nothing for a dead vertex. Writes only v: safe on several threads.
    void ComputeBestCollapse(HalfEdgeVertex& v) const;
    // Geometric (then topological) test of collapsing h's origin onto its target.
    bool IsCollapseLegal(const HalfEdge* h) const;
    bool CheckLinkCondition(const HalfEdge* h) const;
    // Collapses h's origin onto its target without testing.
    void Collapse(HalfEdge* h);
    void MarkDirty(HalfEdgeVertex* v);
    void Enqueue(HalfEdgeVertex* v);
    // The cheapest queued collapse that is still valid; null when none.
    HalfEdge* PopBestCollapse();
    // At most one collapse (at most 21 pops).
    void CollapseStep();
    // Flips h's edge when the flip tests pass.
    bool FlipEdge(HalfEdge* h);
    // Removes the share `ratio` of half the triangle count by collapse steps
    // (progress every 8192 steps, Escape read every 1024), then improves the
    // result by at most 5 flip passes within 3000 ms, and logs the time.
    // With ask the reduction dialog asks first (starting from ratio) and an
    // answer other than "Ok" with a non-zero percentage stops the run before
    // anything happens. On return ratio holds the percentage; the answer is
    // the number of collapse steps run.
    int RunSimplification(float& ratio, bool ask);

private:
    // Links corner k of the triangle with corner base `base` to its vertex,
    // face and next half-edge; the vertex's halfEdge becomes it.
    HalfEdge* LinkCorner(int base, int k, int32_t vertex, HalfEdgeFace* face);
    void FinishBuild();
    void BoundaryPass(bool skipDropped);

    comms::cList<int32_t> recompute_;  // the dirty list without repeats
    BitArray seen_;
};

// The interactive level-of-detail preview of the simplifier: the mesh's
// positions and triangles, of which the first activeTriangles are shown.
struct SimplifyPreviewMesh {
    PagedArray<comms::cVec3> positions;
    int32_t vertexCount = 0;
    PagedArray<int32_t> indices;  // three per triangle
    int32_t indexCount = 0;       // of the full mesh
    int32_t activeTriangles = 0;
    comms::StaticMesh* renderMesh = nullptr;  // made on the first draw, owned

    SimplifyPreviewMesh() = default;
    ~SimplifyPreviewMesh();
    SimplifyPreviewMesh(const SimplifyPreviewMesh&) = delete;
    SimplifyPreviewMesh& operator=(const SimplifyPreviewMesh&) = delete;
    // The render mesh's 32-byte vertices (position, per-vertex area-weighted
    // normal, 8 bytes not written) made once; the index buffer rewritten
    // whenever the active count changed. False without a renderer.
    bool UpdateRenderMesh();
};
// The one preview, or null.
extern SimplifyPreviewMesh* SimplifyPreview;
// Draws the preview with the surface shader in place of the volumes; false
// (the volumes are drawn as usual) when there is none.
bool DrawSimplifyPreview();

// The multiplier of the valence-aware cost of collapsing a vertex of valence
// a onto one of valence b: 0.33 when the merged vertex gets valence 6, then 2
// when either has valence 6 and the merged one does not, then 5s - 50 when
// the merged valence s is above 10.
float ValenceCostWeight(int a, int b);

// True when h's edge is the longest of its triangle and the apex lies almost
// on it.
bool IsCapTriangle(const HalfEdge* h);
// Angle between two vectors, 0 to pi.
float AngleBetween(comms::cVec3 a, comms::cVec3 b);

}  // namespace scene

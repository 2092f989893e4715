#pragma once
// One chart of the UV unwrapper: a set of triangles flattened as one piece
// into UV space. The chart is a half-edge mesh: edges 3f, 3f+1 and 3f+2
// belong to triangle f and run from its first, second and third vertex;
// `next` runs around the triangle and `pair` links the opposite half-edge of
// the neighbouring triangle (null on the boundary). The walk
// e -> e.next.next.pair visits the half-edges leaving a vertex.
//
// Use: Allocate, SetVertex for every vertex, SetFace for every triangle,
// Prepare (boundary and two pins), one flattening method (ProjectPlanar, or
// UnwrapConformal with or without FlattenAngles), AlignToMinAreaRect, the UV
// operations, then read each vertex's uv.

#include <atomic>
#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace retopo {

class ClusteredMesh;
struct ChartEdge;
struct ChartFace;

struct ChartVertex {
    int32_t index = 0;         // solver numbering
    int32_t sourceVertex = 0;  // the caller's vertex id
    ChartEdge* edge = nullptr; // a half-edge starting here; a boundary one after Prepare
    comms::cVec3 position{0, 0, 0};
    comms::cVec2 uv{0, 0};     // initial uv in, result uv out
    bool pinned = false;
    bool interior = false;
};

struct ChartEdge {
    int32_t index = 0;          // 3f + k; the angle number during flattening
    ChartVertex* vertex = nullptr;  // start vertex
    ChartEdge* pair = nullptr;
    ChartEdge* next = nullptr;
    ChartFace* face = nullptr;
};

struct ChartFace {
    int32_t index = 0;
    int32_t sourceFace = 0;
    ChartEdge* edge = nullptr;
};

// Set by the caller before a planar unwrap of all charts; cleared by
// ProjectPlanar when a chart is not flat.
extern bool AllChartsPlanar;
// Held while one conformal solve (with its angle flattening) uses the solver.
extern std::atomic<bool> UnwrapSolverBusy;
// The clock (milliseconds) and the sleep of the wait for the solver; tests
// replace both.
extern uint32_t (*UnwrapSolverTicks)();
extern void (*UnwrapSolverSleep)(int milliseconds);

class UnwrapCluster : public BaseClass {
public:
    comms::cList<ChartVertex> vertices;
    comms::cList<ChartEdge> edges;
    comms::cList<ChartFace> faces;
    UniHash<UniKey2, ChartEdge*> edgeLookup;  // (from, to) -> half-edge, while triangles are added
    int32_t vertexTotal = 0;
    int32_t edgeTotal = 0;
    int32_t faceTotal = 0;
    int32_t uvSet = 0;
    void* solverContext = nullptr;
    comms::cList<float> faceAngles;  // three per triangle after a successful flattening
    ChartVertex* pinA = nullptr;     // uv (0, 0)
    ChartVertex* pinB = nullptr;     // uv (1, 0)

    UnwrapCluster() = default;
    ~UnwrapCluster() override;
    UnwrapCluster(const UnwrapCluster&) = delete;
    UnwrapCluster& operator=(const UnwrapCluster&) = delete;
    const char* GetClassName() const override { return "UnwrapCluster"; }

    // Clears, then sizes the lists for the counts. Every record starts empty
    // (no vertex, no edge), so entries never set count as missing.
    void Allocate(int vertexCount, int faceCount);
    void Clear();
    void SetVertex(int i, float x, float y, float z, int sourceVertex, float u, float v);
    // Triangle f on the vertices at positions a, b, c; pairs each half-edge
    // with an earlier one running the other way. Out-of-range numbers are
    // ignored.
    void SetFace(int f, int a, int b, int c, int sourceFace);
    // Marks the boundary, chooses the two pins along the longest axis and
    // drops the triangles that were never set. False when a triangle or a
    // vertex was missing (the chart stays usable).
    bool Prepare();

    void GetUVCentre(comms::cVec2& out) const;
    void OffsetUV(float du, float dv);
    void ScaleUV(float s);
    void MoveUVToOrigin();
    // The UV area; L / 40 for charts nearly degenerate in UV (L the sum of
    // the products of two side lengths per triangle).
    float GetUVArea() const;
    float GetSurfaceArea() const;

    // Angle-based flattening (abf_flatten.cpp): planar corner angles into
    // faceAngles; false (faceAngles unchanged) without interior vertices,
    // on a failed solve or without convergence.
    bool FlattenAngles();
    // Conformal map (conformal.cpp) from faceAngles when present, else from
    // the 3D angles; with useAngleFlattening it flattens first. False when
    // the solver stayed busy or the chart has no pins (uvs unchanged), or
    // the solve failed (every uv (0, 0)).
    bool UnwrapConformal(bool useAngleFlattening);
    void ProjectPlanar();
    // Turns (and mirrors) the uvs so that the smallest rectangle around the
    // boundary is axis-aligned.
    void AlignToMinAreaRect();
    // Mirrors the chart when its orientation disagrees with the mesh's
    // previous uvs of the same corners, then fits it onto them with a
    // rotation, uniform scale and translation (align_previous.cpp). A
    // singular fit keeps the chart as it was.
    void AlignToPreviousUV(const ClusteredMesh& mesh);
};

// The corner angles at p1, p2, p3, scaled to sum to pi.
void TriangleCornerAngles(const comms::cVec3& p1, const comms::cVec3& p2, const comms::cVec3& p3, float out[3]);

}  // namespace retopo

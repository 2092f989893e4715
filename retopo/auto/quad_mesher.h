#pragma once
// The cluster quadrangulation: the intermediate triangle mesh of a volume is
// cut into compact, nearly flat face clusters (seeds mirrored across the
// coordinate planes), the dual of the cluster layout becomes a coarse polygon
// mesh, which is made even-sided, split into quads, relaxed on the surface
// and subdivided once. The topology tables of the working object also serve
// the repair and hole filling of generated and imported meshes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}
namespace voxel {
class VolumeObject;
}

namespace retopo {

class ClusteredMesh;

struct QuadMesherVertex {
    float frame[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    comms::cVec3 vector = comms::cVec3(0, 0, 0);
    int32_t first = 0;  // first entry in the adjacency list
    int32_t count = 0;  // entries; -count-1 while a neighbourhood walk has visited it
};

struct QuadMesherFace {
    comms::cVec3 normal;
    comms::cVec3 centroid;
    int32_t polygon = 0;  // header entry in the source polygon list
    int32_t neighbours[3] = {-1, -1, -1};
    int32_t cluster = -1;  // -1 while unclustered
};

struct QuadMesherEdge {
    int32_t faceA, faceB;  // faceB -1 at an open border
    int32_t start, end;    // in faceA's corner order
};

struct QuadCluster {
    comms::cVec3 normal;
    comms::cVec3 position;
    int32_t seedFace = -1;
    float radius = 0;
    uint32_t colour = 0;
    int32_t parent = -1;  // the cluster this one mirrors
    int32_t mirror = 0;   // bit 0 x negated, bit 1 y, bit 2 z
    comms::cVec3 mean;
    int32_t faceCount = 0;
    float bestDistance = 0;
    int32_t bestFace = -1;
};

// The tables local to one build of the coarse mesh, which the edits and the
// projection read afterwards.
struct CoarseLayout {
    std::vector<int32_t> hints;            // per coarse vertex: the source vertex near it
    std::vector<int32_t> polygonCluster;   // cluster of each polygon made
    std::vector<int32_t> clusterPolygon;   // per cluster: last polygon made so far, -1 before any
    UniHash<int32_t, int32_t> polygonMirrors{4099};
    UniHash<int32_t, int32_t> vertexMirrors{4099};
    UniHash<int32_t, UniNoValue> planeVertices{4099};

    bool IsPlaneVertex(int v) const { return planeVertices.Count(v) > 0; }
};

class QuadMesher {
public:
    static constexpr uint32_t kFaceGridBuckets = 256231;
    using PairTable = UniHash<UniKey2, int32_t>;
    using IntTable = UniHash<int32_t, int32_t>;

    QuadMesher();
    QuadMesher(const QuadMesher&) = delete;
    QuadMesher& operator=(const QuadMesher&) = delete;

    comms::PolyMesh* source = nullptr;
    std::vector<QuadMesherVertex> vertices;
    std::vector<QuadMesherFace> faces;
    std::vector<QuadMesherEdge> edges;
    std::vector<int32_t> adjacency;
    std::vector<QuadCluster> clusters;
    float readiness = 0;
    voxel::VolumeObject* volume = nullptr;
    IntTable coarseAdjacency;
    IntTable faceVertices;
    PairTable edgeFaces;
    UniHash<UniKey3, int32_t> faceGrid;
    int faceKeyLimit = 0;  // one past the highest face key filed in faceVertices

    // ---- set-up
    void ResetLists();
    void SetSourceMesh(comms::PolyMesh& mesh);
    comms::cVec3 FaceCentroid(int face) const;

    // ---- clustering
    void ClearFaceClusters();
    void SmoothFaceNormals(int passes);
    int FindNearestFace(const comms::cVec3& p, float maxDistance) const;
    void PlaceSeeds(int n);
    void GrowClusters();
    void RelaxClusters();
    bool SeedUncoveredRegion();
    // How many faces are still unclustered.
    int UnclusteredFaces() const;

    // ---- coarse mesh
    // Builds the dual of the cluster layout into out (positions and
    // polygons only) and fills layout; false when out is empty.
    void BuildCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout);
    // The ten odd-face collapse passes and the seven quad-split passes.
    void CollapseOddFaces(comms::PolyMesh& mesh, const CoarseLayout& layout);
    void SplitIntoQuads(comms::PolyMesh& mesh, const CoarseLayout& layout);
    // The coarse mesh with its holes filled (no fans).
    void BuildRepairedCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout);
    // Even-siding, quad splits, relaxation and subdivision of it.
    void FinishCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout, bool shift, bool ctrl);
    // Builds the mesh into out once the coverage has held for two cycles:
    // false (out untouched) while the clustering must go on. shift and ctrl
    // skip the halves of the relaxation sequence.
    bool BuildQuadMesh(comms::PolyMesh& out, bool shift, bool ctrl);
    // One whole clustering of the source from `seeds` seeds (placed anew,
    // after the random generator is reseeded), its cycles until the
    // coverage is stable, and the quad mesh built from it into out.
    void ClusterIntoQuads(int seeds, comms::PolyMesh& out, bool shift, bool ctrl);

    // ---- topology tables and edits
    int BuildFaceVertexTable(const comms::PolyMesh& mesh);
    void BuildEdgeFaceTable(const comms::PolyMesh& mesh);
    void BuildVertexAdjacency(const comms::PolyMesh& mesh);
    void WritePolygons(comms::PolyMesh& mesh) const;
    bool CollapseEdge(int keep, int remove);
    bool SplitOffQuad(int face, int a, int b, int newFace);
    int FindMirroredCorner(const comms::PolyMesh& mesh, int face, int vertex, int mirror) const;
    bool SplitOffMirroredQuad(const comms::PolyMesh& mesh, int face, int a, int b, int newFace, int mirror);
    // Corners of a face in corner order; the valence of a coarse vertex.
    std::vector<int32_t> FaceCorners(int face) const;
    void FaceCorners(int face, std::vector<int32_t>& corners) const;
    int Valence(int vertex) const { return coarseAdjacency.Count(vertex); }
    void ClearTables();

    // ---- projection, relaxation, subdivision
    float ProjectToSurface(int& hint, const comms::cVec3& p, const comms::cVec3& n, comms::cVec3& out);
    void CollectNearVertices(const comms::cVec3& centre, float radius2, int vertex, std::vector<int32_t>& list,
                             int depth);
    void UnmarkVertices(const std::vector<int32_t>& list);
    void RelaxVertices(comms::PolyMesh& mesh, std::vector<int32_t>& hints, float t, bool project);
    void SubdivideToQuads(comms::PolyMesh& mesh, std::vector<int32_t>& hints);
    // The relaxation and subdivision sequence of the finished coarse mesh.
    void RelaxAndSubdivide(comms::PolyMesh& mesh, std::vector<int32_t>& hints, bool shift, bool ctrl);

private:
    int NewCluster(int face, const comms::cVec3& normal, const comms::cVec3& position, int parent, int mirror);
};

// The one working object of the method, alive for the whole run.
QuadMesher& GlobalQuadMesher();
// Consecutive cycles that ended with every face clustered.
extern int QuadCoverageCounter;

// The cluster quadrangulation of the current volume: the intermediate
// triangle budget in millions, the normal smoothing passes and about how
// many quads the result has. Adds a group "QuadMesh<k>" to the retopology
// mesh.
void QuadrangulateByClusters(float intermediateMillions, int smoothingPasses, int wantedPolygons);
// The seeds the first clustering of a run takes for that many quads on a
// source of that many triangles.
int ClusterSeedsFor(int wantedPolygons, int faces);
// The polygons of a mesh's polygon list.
int QuadPolygonCount(const comms::PolyMesh& mesh);
// The lowest k in 1 .. 10000 whose "QuadMesh<k>" no name in taken matches;
// empty when all are taken.
std::string NextQuadMeshName(const std::vector<std::string>& taken);
// The file the finished mesh is written to and imported from: "Temp/temp.obj"
// under the user data folder.
std::string QuadHandOffFile();

// Drops the faces that break a consistent orientation or sit on
// non-manifold edges, then closes every hole of fewer than maxLoop vertices,
// with a fan around its centroid or with quads and one last polygon.
void CloseMeshHoles(comms::PolyMesh& mesh, bool fan, int maxLoop);
// The holes of the retopology mesh closed by faces (ClusteredMesh::CloseHoles).
void CloseMeshHoles(ClusteredMesh& mesh);
// Boundary table of the hole filling: from -> to, each pair once.
using BoundaryTable = UniHash<int32_t, int32_t>;
// The shortest continuation of path (start first, vertex last) along the
// boundary edges back to the start; none when there is none or the search
// ran out of its step budget. With budget, the steps also come out of that
// shared count (one hole filling's), and the search ends when it is spent.
std::optional<std::vector<int32_t>> FindShortestBoundaryLoop(int vertex, const std::vector<int32_t>& path,
                                                             const BoundaryTable& boundary,
                                                             int64_t* budget = nullptr);

}  // namespace retopo

#pragma once
// The retopology and UV mesh: vertices with normals, faces with any number of
// corners, a shared list of UV vertices that every face corner points into,
// groups and UV sets, marked seam edges, clusters of faces (the charts the
// unwrapper flattens), the editors' selections and the caches of drawing and
// symmetry. The UV mapping tool and the retopology tool each hold one.
//
// Rings are closed: a face with n corners has n + 1 entries in FaceVerts (and
// in FaceUVs when it has UVs), the first repeated last. Edge keys are vertex
// (or UV-vertex) pairs with the smaller index first; EdgeFaces keeps one entry
// per face side. A deleted face keeps its slot without rings and goes to
// FreeFaces; a deleted vertex keeps its slot, goes to FreeVerts and is parked
// at x = 2,000,000. Cluster ids are 1-based, -1 marks a face without one. The
// operations answer -1 (an index) or (-1, -1) (an edge) for "none" and never
// read outside a list.

#include <cstdint>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/bitarray.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "retopo/mesh/retopo_groups.h"
#include "voxel/extensions/box_tree.h"

namespace comms {
class BaseMesh;
class PolyMesh;
class StaticMesh;
}  // namespace comms

namespace scene {
class PaintScene;
}

namespace retopo {

struct ChartPreview;
struct UVEdgeLinks;
class IslandSet;
class UVPickGrid;

// Set by the model-open commands while a model file is being opened into the
// scene: the retopology mesh survives that opening.
extern bool ModelOpening;

// A pair of indices: an edge (smaller first where a key is meant), or an index
// with a number.
struct IntPair {
    int32_t a = -1;
    int32_t b = -1;
    bool operator==(const IntPair&) const = default;
};
static_assert(sizeof(IntPair) == 8);

// The key of an edge: the pair with the smaller index first.
inline UniKey2 EdgeKey(int a, int b) {
    return a < b ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a));
}

using PairTable = UniHash<UniKey2, int>;

struct UVVertex {
    int32_t Vert;   // the mesh vertex this UV vertex belongs to
    int32_t UVSet;  // the UV set it belongs to
    float TexU;
    float TexV;
};
static_assert(sizeof(UVVertex) == 16);

struct ClusteredFace {
    int32_t Cluster = -1;            // 1-based cluster id, -1 none
    comms::cVec3 Normal{0, 0, 0};    // unit face normal
    int32_t Axis = -1;               // projection axis 0-5 of the automatic seams
    float PreviewStretch = 0;        // stretch in the chart preview
    float AreaRatio = 0;             // 3D area over UV area
    bool Shown = true;               // false hides it from drawing and picking
    int32_t Group = 0;               // index into Groups
    int32_t UVSet = 0;               // index into UVSets
};

struct ClusterRec {
    int32_t SeedFace = -1;
    int32_t Id = 0;                  // record k holds id k + 1 after numbering
    ChartPreview* Cache = nullptr;   // owned; null when none
};

// What lies under the cursor.
struct RetopoPick {
    comms::cVec3 Position{0, 0, 0};
    int32_t Vertex = -1;
    int32_t Face = -1;
    int32_t HitFace = -1;
    int32_t EdgeA = -1;  // smaller vertex of the picked edge
    int32_t EdgeB = -1;  // larger vertex of the picked edge
};

// The UV vertex of the mirrored face that belongs to a UV vertex, with the
// 2x2 map (rows) that turns a move of the one into a move of the other.
struct MirrorUVLink {
    int32_t MirrorUV = -1;
    comms::cVec2 Offset{0, 0};
    float Map[4] = {1, 0, 0, 1};
};

// A point of a cut through a face: a vertex, or -1 with the place where a
// new one goes; Spare, EdgeA and EdgeB are carried for the tools.
struct CutPoint {
    int32_t Vertex = -1;
    int32_t Spare = -1;
    comms::cVec3 Position{0, 0, 0};
    int32_t EdgeA = -1;
    int32_t EdgeB = -1;
};

// One edge of a face with the face across it.
struct FaceNeighbour {
    int32_t A;     // smaller vertex
    int32_t B;     // larger vertex
    int32_t Face;  // the neighbour face
};

// Every face's neighbours, looked up once (GetFaceNeighbours of each face,
// in order): face f's are Sides[First[f]] .. Sides[First[f + 1] - 1]. Valid
// while the mesh's faces and edges stay as they were.
struct FaceSideTable {
    std::vector<int64_t> First;
    std::vector<FaceNeighbour> Sides;
};

class ClusteredMesh : public BaseClass {
public:
    static constexpr uint32_t kTableBuckets = 63241;
    static constexpr uint32_t kMirrorBuckets = 3517;
    // x at or above this: a vertex that the connectivity rebuild treats as parked.
    static constexpr float kParkedX = 100000.0f;
    static constexpr float kParkX = 2000000.0f;

    ClusteredMesh();
    ~ClusteredMesh() override;
    ClusteredMesh(const ClusteredMesh&) = delete;
    ClusteredMesh& operator=(const ClusteredMesh&) = delete;
    const char* GetClassName() const override { return "ClusteredMesh"; }

    bool Changed = false;     // set by every edit; the draw step rebuilds and clears it
    bool DrawWires = false;
    bool RetopoMode = false;  // the retopology tool's mesh
    int32_t BatchStamp = 0;
    int32_t PathCursor = 0;
    DynArray<int> PathPoints;
    DynArray<int> PathVerts;
    BitArray VisibleVerts;
    DynArray<comms::BaseMesh*> RenderBatches;  // owned
    DynArray<int> FreeFaces;
    DynArray<int> FreeVerts;
    DynArray<int> LoosePoints;
    DynArray<ClusteredFace> Faces;
    UniHash<int, int> FaceVerts;       // face -> vertex ring, closed
    UniHash<int, int> FaceUVs;         // face -> UV-vertex ring, closed, corner for corner
    UniHash<int, int> VertNeighbours;  // vertex -> each neighbour once
    comms::StaticMesh* UVLineMesh = nullptr;  // owned
    comms::StaticMesh* UVFaceMesh = nullptr;  // owned
    DynArray<comms::cVec3> Positions;  // the vertices
    DynArray<comms::cVec3> SavedVerts;
    DynArray<comms::cVec3> SelVertPositions;
    DynArray<comms::cVec3> Normals;  // parallel to Positions
    DynArray<UVVertex> UVVerts;
    DynArray<int> MirrorVerts;
    float SymmetryMatch = 0;
    PairTable EdgeFaces;  // one node per face side
    RetopoPick Hover;
    PairTable SeamEdges;  // value 1
    DynArray<ClusterRec> Clusters;
    int32_t FixedClusters = 0;  // the leading records that survive clearing
    DynArray<IntPair> SelEdges;
    DynArray<IntPair> SelUVEdges;
    DynArray<int> SelVerts;
    DynArray<int> SelUVVerts;
    DynArray<int> SoftIndices;
    DynArray<float> SoftWeights;
    DynArray<float> SelWeights;  // one per entry of SelVerts
    DynArray<int> SelFaces;
    PairTable UVEdgeFaces;
    ClassArray<RetopoGroup> Groups;
    ClassArray<RetopoUVSet> UVSets;
    int32_t CurGroup = 0;
    int32_t CurUVSet = 0;
    bool ForceRefresh = false;
    float UVAspect = 1.0f;
    // The UV sets of the charts that the last unwrap could not flatten (each
    // once, in the order met); those charts kept their former layout.
    std::vector<int> UnwrapFailedSets;
    // The closed charts the last unwrap cut open before flattening them.
    int UnwrapCutCharts = 0;
    // The faces' box tree for ray picks: its root and its node pool.
    voxel::BoxTreeNode FaceTree;
    BlockPool FaceTreePool;
    int32_t UVGizmoHandle = -1;
    int32_t UVGizmoDragPos[2] = {0, 0};
    int32_t SplitVertCount = 0;
    int32_t SymmetryStamp = 0;
    UniHash<UniKey2, IntPair> MirrorEdges;
    UniHash<int, int> MirrorFaces;
    UniHash<int, MirrorUVLink> UVMirrors;
    int32_t StateStamp = 0;
    // Working rings of DissolveEdge, kept between calls.
    DynArray<int> DissolveLists[4];

    // ---- elements (clustered_mesh.cpp)

    // Reuses the last entry of FreeVerts, else appends. Sets nothing else.
    int AddVertex(const comms::cVec3& position, const comms::cVec3& normal);
    // Replaces the face's ring; a ring of fewer than 3 entries leaves none.
    void SetFaceVerts(int face, const int* ring, int count);
    void SetFaceVerts(int face, const DynArray<int>& ring) { SetFaceVerts(face, ring.Values, ring.NValues); }
    // The same for the UV ring; a ring holding -1 leaves the face without UVs.
    void SetFaceUVs(int face, const int* ring, int count);
    void SetFaceUVs(int face, const DynArray<int>& ring) { SetFaceUVs(face, ring.Values, ring.NValues); }
    // Drops the selection entries that are out of range (compared unsigned);
    // a dropped selected vertex takes its weight along.
    void DropOutOfRangeSelections();
    // Frees the edge, UV-edge, vertex, UV-vertex and face selections.
    void ClearSelections();
    // Renumbers the faces densely when more than 1024 are free.
    void CompactFaces();
    // Labels every face with a cluster, growing across every edge not in
    // seams (no table: across every edge); labelled faces keep their ids.
    void BuildClusters(const PairTable* seams, const FaceSideTable* sides = nullptr);
    // Re-seeds the kept cluster records and rebuilds the rest from SeamEdges.
    void RebuildFaceIndex();

    // ---- clearing and bookkeeping (clustered_mesh.cpp)

    // Empties the mesh; the retopology mesh stays while a model is opened.
    void Clear();
    // FreeFaces and FreeVerts from the face rings.
    void RebuildFreeLists();
    // Every face leaves its cluster; the records behind the fixed ones go.
    void ClearClusters();
    // Deletes every record's chart cache; the records stay.
    void FreeClusterCaches();
    // Fixes the cluster seeded at the pick's face, or releases it.
    void ToggleFixedCluster(const RetopoPick& pick);

    // ---- topology queries (mesh_queries.cpp)

    int GetFaceVertRing(int face, DynArray<int>& out) const;
    int GetFaceUVRing(int face, DynArray<int>& out) const;
    comms::cVec3 GetFaceCenter(int face) const;
    comms::cVec2 GetFaceUVCenter(int face) const;
    // Twice the vector area; points outward for a counter-clockwise ring.
    comms::cVec3 GetFaceNormalSum(int face) const;
    float GetFaceArea(int face) const;
    float GetFaceUVArea(int face) const;
    void UpdateAreaRatio(int face);
    float GetFaceInnerRadius(int face) const;
    // A sixth of the distance to the nearest neighbour, at most 5.
    float GetVertClearance(int vertex) const;
    float GetEdgeParam(int a, int b, const comms::cVec3& point) const;
    void GetFaceNeighbours(int face, DynArray<FaceNeighbour>& out) const;
    // GetFaceNeighbours of every face, side by side on the worker threads.
    void CollectFaceSides(FaceSideTable& table) const;
    bool IsEdgeShown(int a, int b) const;
    // No face runs from a to b.
    bool IsDirectedEdgeFree(int a, int b) const;
    // The side across the quad on a -> b, parallel to it, or (-1, -1).
    IntPair GetOppositeQuadEdge(int b, int a) const;
    // The vertex that continues the edge loop a -> b through b, or -1.
    int NextLoopVert(int a, int b, bool allowIrregular, bool crossSeams) const;
    int32_t GetUVStamp() const;
    bool IsUVSetPartlyMapped() const;

    // ---- seams (seams.cpp)

    // Adds the selected edges to the seams (mark) or removes them.
    void MarkSelEdgesAsSeams(bool mark);
    // Removes the seams that touch the current UV set (in RetopoMode also the
    // current group).
    void ClearSeams();
    // Marks every edge whose two faces lie in different UV sets.
    void AddUVSetSeams();
    // The border loop of the UV region of faces, each vertex with its UV
    // valence, in the direction of the faces' rings.
    void GetUVBorderLoop(const DynArray<int>& faces, comms::cList<IntPair>& out,
                         const UVEdgeLinks& links) const;
    // The next chain of selected UV edges not yet visited, left to right or
    // bottom to top; false when none is left.
    bool ChainSelUVEdges(BitArray& visited, DynArray<int>& out) const;
    // From edge (a, b) across a face to an edge of candidates that is not
    // excluded: +1 or -1 by their directions, 0 when none.
    int NextMarkedEdge(int a, int b, IntPair& out, int skip, const PairTable* candidates,
                       const PairTable* excluded) const;

    // ---- connectivity and normals (connectivity.cpp)

    // EdgeFaces, VertNeighbours and UVEdgeFaces from the rings; prunes
    // LoosePoints; parks the vertices no face uses into FreeVerts.
    void RebuildConnectivity();
    void RebuildUVEdgeFaces();
    ClusteredMesh& UpdateNormals(bool unitFaceWeights);
    comms::cVec3 VertexNormalFromFaces(int vertex) const;
    void UpdateSplitVertCount();

    // ---- smoothing (uv_geometry.cpp)

    // One step of the Catmull-Clark vertex rule on the mesh's own vertices:
    // (mean of the face points + mean of the neighbours + (n - 2) P) / n for
    // a vertex with n neighbours, all from the old positions. A vertex
    // without faces or neighbours stays.
    void SmoothVerts();

    // ---- building (mesh_building.cpp)

    // Replaces the content with the scene's polygons (onlyTextured non-zero:
    // without the faces on no render target or one without a texture).
    void BuildFromPaintScene(scene::PaintScene& scene, int onlyTextured);
    // Adds every vertex, face, UV vertex, seam, group and UV set of other
    // behind the existing ones; added groups and UV sets get unique names.
    void AppendMesh(const ClusteredMesh& other);

    // ---- islands (island_writeback.cpp, unwrap_driver.cpp)

    // Replaces UVVerts and FaceUVs by the islands' placed positions: one UV
    // vertex per island vertex, and per source face one closed ring grown
    // from its triangles across oppositely running edges, starting at the
    // face's first vertex. With an atlas wider than 1 the active islands'
    // common box is fitted into rect {x, y, w, h} (w <= 0: cells to uv by
    // the atlas size); inactive islands and atlases of width 1 are copied.
    // Rebuilds UVEdgeFaces; pushes no undo step.
    void ApplyIslandUVs(const IslandSet& islands, const float rect[4]);
    // Appends one island per group of faces joined through UV edges, each
    // face fanned into triangles; active and wanted only for islands of
    // CurUVSet. The caller owns the set.
    void BuildUVIslands(IslandSet* set);
    // Flattens every chart that holds a selected face (mode 0 angle-based
    // flattening and conformal map, 1 conformal only, 2 planar), keeps its
    // former uv area and centre, stretches it by the texture aspect and fits
    // it onto its former uvs; then rebuilds all UVs from the charts. A chart
    // whose solve fails keeps its former uvs and its UV set is listed in
    // UnwrapFailedSets. Pushes no undo step and sets no Changed flag.
    void UnwrapSelectedCharts(int mode);
    // Writes the UV layout into the paint object the mesh was built from:
    // every face gets corner records shared per (vertex, normal, UV vertex,
    // winding); then the scene's edge table is rebuilt. False (nothing
    // changed) when the scene's faces are no longer its polygons one for
    // one (a subdivided model).
    bool ApplyUVsToScene(scene::PaintScene& scene) const;
    // The pairs (source UV vertex, target UV vertex) of two UV boundary
    // loops (entries: UV vertex, valence) that correspond by cyclic shift,
    // orientation, equal valences and face-by-face propagation inwards, the
    // smallest shape error winning (the lower shift on a tie); the layout
    // transfer of PasteUV (uv_paste.cpp). False when none corresponds.
    bool MatchBoundaryLoops(const comms::cList<IntPair>& source, const comms::cList<IntPair>& target,
                            DynArray<IntPair>& pairs, const UVEdgeLinks& links) const;
    // The automatic layout of UnwrapPaintSceneUVs over the charts that
    // AutoSeamsByAxes made (uv_auto_layout.cpp): each projected onto its
    // axis plane (a chart of one face onto its own plane), the faces that
    // cover the rest of their chart split off into a chart of their own, one
    // scale for all, packed with rotations into the default rectangle.
    void ProjectChartsAndPack();

    // ---- face edits (face_edits.cpp)

    // Removes a face's rings, its edges from EdgeFaces and the neighbour
    // links no other face keeps; with symmetry on (and not keepMirror) the
    // mirror face goes too. The slot joins FreeFaces when it had a ring.
    void DeleteFace(int face, bool keepMirror);
    // Merges the two faces on (a, b) into the one stored first, with the
    // other's corners and UV corners spliced in; with one face on the edge
    // that face goes (its mirror stays).
    void DissolveEdge(int a, int b);
    // Merges vertex a into b: b keeps its place and takes a's UVs on the
    // edge's faces, seams at a move to b, faces left under 3 corners go;
    // with symmetry on the mirror pair merges first unless nested. The
    // caller rebuilds the adjacency.
    void MergeVertexInto(int a, int b, bool nested);
    // Merges every vertex within 0.01 of a selected vertex into it; true
    // when anything merged.
    bool WeldSelectedVerts();

    // ---- edge walks and edge picks (edge_rings.cpp)

    // Adds (a, b) and the ring of opposite quad edges on both sides, up to
    // steps each; a side that runs into a selected edge is kept alone.
    void ExtendEdgeRing(int a, int b, DynArray<IntPair>& edges, int steps);
    // Adds the ring through every selected edge to SelEdges.
    void ExtendSelectedEdgesToRings();
    // Adds the loop through every selected edge, 30 steps each way, to
    // SelEdges; Ctrl lets the loops run along seams (loop_walks.cpp).
    void GrowSelEdgeLoops();
    // Grows the face list across shared UV edges; true when a face joined.
    bool GrowToUVIslands(DynArray<int>& faces);
    // Draws in cyan where the selected edges joined to (a, b) through their
    // faces would be split at t (from a).
    void DrawEdgeSplitPreview(int a, int b, float t);
    // The segments of that preview, two ends each; none when (a, b) is not
    // selected.
    void GetEdgeSplitPreview(int a, int b, float t, DynArray<comms::cVec3>& out) const;
    // A point at s along a selected edge (from its smaller vertex).
    struct RingCut {
        IntPair edge;
        float s;
    };
    // Walks the selected edges joined to the selected edge start through
    // their faces, from the cut at s; step(from, to) is called once for every
    // edge reached from an edge already cut, with the cut carried over to it.
    template <class Step>
    void WalkEdgeRingCuts(const IntPair& start, float s, Step&& step) const;
    // Labels the faces by the nearest of six axes, smooths the labels, joins
    // regions of a few faces to their neighbours and places seams between
    // them; then rebuilds the clusters. Without allFaces only the current UV
    // set and group are relabelled.
    void AutoSeamsByAxes(bool allFaces);
    // Cuts open, with the seams of the same labelling, every chart marked in
    // charts (indexed by chart id) that has no border: such a chart cannot
    // be laid flat without folding. The pieces of a cut chart are marked in
    // charts too (it grows to the new ids); the other charts keep their ids.
    // Answers the number of charts cut; pieceOf, when given, takes for every
    // chart id a piece of a cut chart holds the id of the chart it was.
    int CutClosedCharts(std::vector<char>& charts, std::vector<int>* pieceOf = nullptr);
    // The shown edge whose ends lie nearest (below 0.2 in sum) to the
    // segment, either way round, in pick's HitFace, EdgeA and EdgeB.
    void PickEdgeNearSegment(const comms::cVec3& p0, const comms::cVec3& p1, RetopoPick& pick) const;
    // The mirror of the edge (a, b), smaller first, through the mirror-edge
    // cache; (-1, -1) with symmetry off or when none lies there.
    IntPair GetMirrorEdge(int a, int b);

    // ---- paths and new faces (vertex_paths.cpp, face_building.cpp)

    // Appends the cheapest edge path from to back to from under the path
    // criteria; nothing when to is not reached.
    void FindVertexPath(int from, int to, DynArray<int>& out) const;
    // A face slot with empty rings: the last free one (its other fields
    // kept) or a new record; -1 arguments take CurGroup and CurUVSet, and a
    // hidden group's face starts hidden. The first argument is not read.
    int AddFace(int unused, int group, int uvSet);
    // Splits the face holding a and b as non-adjacent corners along a-b;
    // false when there is none. testOnly only answers.
    bool SplitFaceAtVertices(int a, int b, bool testOnly);
    // Splits the face holding the path's end vertices along the path, whose
    // inner points become vertices (in test mode too); with symmetry on the
    // mirror face is cut along the mirrored path first.
    bool CutFaceAlongPath(DynArray<CutPoint>& path, bool testOnly, bool mirrorPass);
    // One face through a loop of vertices (not closed), wound towards the
    // viewer; under symmetry the mirrored loop first when every entry has a
    // partner. Empties SelFaces and runs the upkeep. The loop may be left
    // reversed; a loop naming a missing vertex makes nothing.
    void AddPolygon(DynArray<int>& loop, bool isMirrorCall = false);
    // A fan of triangles from every side of the loop to centre, wound
    // towards the viewer; under symmetry the mirrored fan around a new
    // mirror centre first.
    void AddCap(DynArray<int>& loop, int centre, bool isMirrorCall = false);

    // ---- exports into a polygon mesh (mesh_export.cpp)

    // Appends every vertex, UV vertex and face with a ring (one material per
    // group) to target, positions out of the paint model's space and pushed
    // by normalOffset along the normals; name (null: the group names) names
    // the object. True when a face was written.
    bool ExportToMesh(comms::PolyMesh& target, const char* name, float normalOffset = 0);
    // The shown faces (of group, unless -1) with only the vertices they use,
    // one material per used pair of group and UV set; out-of-range group and
    // UV-set indices of faces are set to 0 and missing UV sets added.
    bool ExportShownToMesh(comms::PolyMesh& target, float normalOffset, const char* name, int group);
    // The shown faces of the face selection.
    bool ExportSelectedToMesh(comms::PolyMesh& target, float normalOffset, const char* name);

    // ---- symmetry (mesh_symmetry.cpp); every rule acts on any symmetry flag

    // The partner of a vertex, -1 with symmetry off or outside the list.
    int GetMirrorVert(int v) const;
    // Adds the mirror image of v as a new vertex and pairs the two; -1 with
    // symmetry off.
    int AddMirrorVert(int v);
    // Writes the mirror image of v's position into its partner; a vertex that
    // is its own partner goes onto the symmetry planes.
    void MirrorVertPosition(int v);
    // Plane constraints: 1 unchanged, 2 snapped onto the plane, 0 (clamp
    // only) moved onto the plane from behind it.
    int SnapToSymmetryPlane(comms::cVec3& p, bool flip, float tolerance, comms::cVec3* normal = nullptr) const;
    int ClampToSymmetryHalf(comms::cVec3& p, bool flip, float tolerance, comms::cVec3* normal = nullptr) const;
    // False when the point lay behind the plane.
    bool MirrorAndClamp(comms::cVec3& p, bool flip, float tolerance) const;
    // The face nearest to the mirrored centre, cached both ways; the face
    // itself with symmetry off.
    int GetMirrorFace(int face);
    // The partner face by topology, -1 when not exactly one is found.
    int FindMirrorFace(int face) const;
    void FreeSymmetryCaches();
    // Drops the symmetry caches when the mesh or the symmetry settings changed.
    void CheckStateStamp();
    // Adds the mirrors of the selected edges, dropping far-side edges
    // without partners.
    void SymmetrizeSelEdges();
    // Mirrors both ends of the selected edges on the cursor's side.
    void MirrorSelEdgeVerts();
    // Rebuilds MirrorVerts and SymmetryMatch (percent) when the stamp of
    // the symmetry, the undo step and the counts changed.
    void BuildMirrorVerts(bool force);
    // The link of uv (a UV vertex of face) into mirrorFace.
    void MirrorUVCorner(int uv, int mirrorFace, int face, MirrorUVLink& out);

    // ---- selections (mesh_selections.cpp)

    void UpdateVisibleVerts();
    // Drops dead entries: vertices out of range or parked (x >= 20000) with
    // their weights, edges without a face, faces under 3 corners.
    void DropDeadSelections();
    void SaveSelPositions();
    // The visible vertices inside the sphere, weight 1 - t^2 (2 - t)^2.
    void SoftSelectSphere(const comms::cVec3& centre, float radius);
    void SoftFromUVSelection();
    void SelectVertsInPen(DynArray<int>& out);
    void SelectEdgesInPen(DynArray<IntPair>& out);
    void SelectFacesInPen(DynArray<int>& out);
    void SelectConnectedFaces();
    // {u, v, width, height} of the UV selection.
    void GetUVSelectionRect(float out[4]) const;
    int GetSelFaces(comms::cList<int>& out) const;
    // New faces next to the open border.
    void FindOpenVerts(DynArray<int>& out, const comms::cVec3& p, int n);
    void FindBorderChain(DynArray<int>& out, const comms::cVec3& p);
    // The hovered vertex leaves PathPoints (its first occurrence, after a
    // selection undo step); PathCursor stays within the list.
    void RemoveHoveredPathPoint();
    void OrderNewFace(DynArray<int>& list) const;
    bool CanAddFace(const DynArray<int>& list) const;

    // ---- UV vertices and the UV view (uv_view.cpp)

    int GetOrAddFaceUV(int face, int vertex);
    // The UV picks (uv_pick_grid.cpp): while the UV preview lends its grid
    // (PickGrid) and no edit is pending they look there, else they walk
    // the current set.
    int PickUVFace(float u, float v) const;
    const UVPickGrid* PickGrid = nullptr;

    // ---- screen picks (screen_picks.cpp, retopo_pick.cpp)

    int PickVisibleVertex(const comms::cVec3& p, float maxPixels) const;
    bool CandidateFaceContainsPoint(const DynArray<int>& verts, const comms::cVec3& p) const;
    int PickUVVertex(float u, float v) const;
    void DrawUVEdge(int uvA, int uvB, uint32_t colour) const;
    void DrawFaceUVEdges(int face, uint32_t colour) const;
    // The face box tree of the ray picks over the shown faces.
    void BuildFaceTree();

    // ---- UV editing (uv_editing.cpp)

    // The cached mirror link of a UV vertex; null with symmetry off or when
    // no face holds it.
    const MirrorUVLink* GetUVMirror(int uv);
    int MirrorUVIndex(int uv);
    bool PickUV(float u, float v, RetopoPick& pick) const;
    IntPair PickUVEdge(float u, float v) const;
    void PullUVs(float u, float v, float strength, float radius);
    void TransformUVSelection(float du, float dv, float angle, float scaleU, float scaleV, bool flipU, bool flipV,
                              bool faces, bool edges, bool vertices, bool noMirror);
    void RelaxUVs();
    void DrawUVVertexMarker(int uv, uint32_t colour) const;
    void SoftSelectUVInPen(bool withMirror);
    void SoftSelectUVPick();

    // ---- drawing in the 3D view (mesh_draw.cpp)

    // Draws the faces (their chunks rebuilt when Changed, the UV set or the
    // display settings changed), the mirrored copies and the overlays; with
    // no faces nothing.
    void Draw();
    // The face chunks, the wire mesh and the face tree anew; clears Changed.
    void RebuildDrawChunks();
    // Cluster markers, hovered face, selections, seams and the UV path.
    void DrawOverlays();
    // A face of the current UV set that is shown lies on the seam.
    bool IsSeamShown(int a, int b) const;
    // Drops the chunks and the UV view meshes; the next draw rebuilds them.
    void DropDrawMeshes();

    // ---- selection by the pointer and conversions (pointer_selection.cpp)

    // UV vertices, UV edges, faces or whole islands at (u, v) of the UV
    // preview by the tool's UV element switches (islands in the
    // select-and-operate mode); no modifier replaces on the first pick of a
    // gesture, Shift adds, Ctrl removes. Always true.
    bool PickSelectUV(float u, float v, bool startOfGesture);
    // The selection carried over to edges (from vertices and faces), faces
    // (from vertices and edges) or vertices (from edges and faces, weights
    // 1); with both sources empty nothing changes and no undo step is
    // pushed, else a selection step when pushUndo.
    void SelectionToEdges(bool pushUndo = false);
    void SelectionToFaces(bool pushUndo = false);
    void SelectionToVertices(bool pushUndo = false);
    // The same on the UV side, always with a selection step when anything
    // is converted.
    void UVSelectionToFaces();
    void UVSelectionToUVEdges();
    void UVSelectionToUVVertices();

    // ---- imports and placement (mesh_import.cpp)

    // The mesh file read with the codecs and imported (ImportMeshToRetopo);
    // a lone group named "VoxMtl" or holding "defailt" in any case takes
    // the file's name. False when the file cannot be read.
    bool ImportMeshFile(const char* path, const comms::cMat4* placement, bool snap);
    // VertexMask := the corners of the shown faces of the current group and
    // UV set, and the loose points; selections outside it are dropped.
    void RebuildVertexMask();
    BitArray VertexMask;

    // ---- presses in the UV preview (key_hooks.cpp); each pushes its undo
    // step. The press picks and selects (or starts the UV tweak or brush);
    // the loop through the UV edge there; the UV edge loop, the UV vertices
    // joined to the UV vertex and the UV island (grown at most 1000 times)
    // at (u, v), by the tool's element switches (Ctrl removes).
    void PressInUVPreview(float u, float v);
    void SelectUVEdgeLoopAt(float u, float v);
    void SelectConnectedUVAt(float u, float v);

    // ---- UV layout operations (retopo/uv/)

    // Writes the mesh's UV sets into the application's scene and resamples
    // the paint; false when it refuses.
    bool ApplyUVSetsToScene(int a, int b, int c);
    // The UV layout commands of the UV mode lists; each pushes no undo step.
    // "Unwrap": every chart of the current UV set flattened, scaled to its
    // share of the surface and packed into the unit square. A chart that
    // cannot be flattened keeps its former shape (projected onto its plane
    // when it had none) and its UV set is listed in UnwrapFailedSets.
    void UnwrapAndPackCharts();
    // "UpdateIsl": the charts read again from the seams, their UVs kept.
    void RereadIslands();
    // "AutoSc": the islands of the current UV set scaled to one texel
    // density and packed without turning.
    void AutoScaleCharts();
    // "PackUV" (rotate) and "PackUnf": the islands packed into the rectangle
    // the user types in.
    void PackIntoRect(bool rotate);
    // "toPlanar": the charts of the selected faces projected onto their
    // planes in place, with the notice for charts that are not flat.
    void ProjectSelectedChartsPlanar();
    // "CopyUV": the clipboard becomes SelFaces; the count.
    int CopySelectedFaces(DynArray<int>& clipboard);
    // "PasteUV": the clipboard's UV layout onto the selected faces; true
    // when any was placed.
    bool PasteUV(DynArray<int>& clipboard);

    // ---- topology upkeep (retopo/mesh/topology_upkeep.cpp)

    // Removes what would leave the mesh inconsistent, pass after pass until
    // nothing changes: faces naming missing vertices, faces repeating an
    // earlier face's side in the same direction, faces with a vertex twice
    // or fewer than three corners; corners that only continue a straight
    // side (aggressive: every corner with two neighbours). Then the UV rings
    // that do not fit their faces and the seams no face lies on.
    void ValidateTopology(bool aggressive);
    // Inserts a vertex at fraction t from a towards b into every face on
    // the edge, with its UV vertices and seams; under symmetry (unless
    // noMirror) the mirrored edge too. Gives (new vertex, last new UV
    // vertex), -1 each when none was made.
    IntPair SplitEdgeAt(int a, int b, float t, bool noMirror);
    // Merges removed into keep: keep moves onto removed's place
    // (ontoRemoved) or the midpoint; faces left with fewer than three
    // corners go. Nothing without a face on the edge.
    void CollapseEdge(int keep, int removed, bool ontoRemoved);
    // The collapse with its mirror image; an end on the symmetry plane
    // draws the other end (and its partner) onto itself.
    void CollapseEdgeMirrored(int a, int b, bool ontoB);

    // ---- repairs after an automatic retopology (retopo/auto/retopo_mesh_repair.cpp)

    // Every hole closed by one face with the group and UV set of a face on
    // its border; normals, adjacency and the changed flag follow.
    void CloseHoles();
    // Triangle pairs dissolved into quads and the shortest edge between
    // other odd-sided faces collapsed, pass after pass; then faces of six
    // or more sides split along the diagonal that favours valence-3 ends.
    void MakeQuadDominant();
    // A triangle turned over against the face across its longest edge (a
    // sliver whose third corner lies on that edge's line, left by the hole
    // filling or the splits) is merged into that face.
    void DissolveFoldedSlivers();
    // Two hexagons sharing an edge whose opposite vertices both lie in three
    // faces become four quads around the edge's midpoint.
    void SplitHexagonPairs();

    // ---- snapping onto the sculpture (retopo/mesh/snapping.cpp)

    // The point projected onto the sculpture along d by the snapping
    // method; *face gets the hit face, -2 with snapping off, -3 for the
    // nearest-point search or no hit. flipTowardsView turns a direction
    // pointing away from the viewer towards it.
    comms::cVec3 SnapToSurface(const comms::cVec3& p, const comms::cVec3& d, int* face, bool flipTowardsView);

    // The position of a vertex, zero for an index outside the list.
    comms::cVec3 PositionOf(int v) const {
        return v >= 0 && v < Positions.NValues ? Positions[v] : comms::cVec3(0, 0, 0);
    }

private:
    void DeleteRenderMeshes();
    void ResetTables();
};

// Per-operation UV adjacency over the faces' UV rings.
struct UVEdgeLinks {
    // (from, to) -> face, one node per face side in the ring's direction.
    UniHash<UniKey2, int> DirectedUVEdges;
    // UV vertex -> each neighbour once.
    UniHash<int, int> UVLinks;
    void Build(const ClusteredMesh& mesh);
};

// UV adjacency built over one mesh before UV relaxation and UV ring or
// island selection; it does not follow later edits.
struct UVTopology {
    const ClusteredMesh* Mesh = nullptr;
    // (smaller, larger) -> face, one node per face side, in face order.
    UniHash<UniKey2, int> UVEdgeTable;
    UniHash<int, int> UVLinks;
    void Build(const ClusteredMesh& mesh);
    // The UV edge across the side-th face on (a, b) when it is a quad.
    IntPair NextRingEdge(int a, int b, int side, bool keepSelected) const;
    // The UV edge that continues the loop through c, an end of (a, b).
    IntPair NextLoopEdge(int a, int b, int c, bool stopAtAny) const;
    // Selects (or deselects) the ring of UV edges across UV quads through
    // (u0, u1); selecting stops at selected edges.
    void SelectUVEdgeLoop(int u0, int u1, bool deselect);
    // Selects (or deselects) every UV vertex joined to uv.
    void SelectUVIsland(int uv, bool deselect);
    // Grow SelUVEdges along UV rings or UV loops, stepping from the new
    // edges too; with Ctrl held a step may pass selected edges.
    void ExtendUVRings();
    void ExtendUVLoops();
    // Selects (or deselects) the UV loop through (u0, u1).
    void SelectUVLoop(int u0, int u1, bool deselect);
    // Moves the UV vertices of the mesh's SoftIndices toward less distortion
    // (uv_relax.cpp); the chart borders stay pinned during the iterations.
    void Relax(float strength, int iterations);
};

// Reverses a list in place.
void ReverseIntList(DynArray<int>& list);
// Removes repeated pairs, keeping the first of each in order.
void UniquePairs(DynArray<IntPair>& list);

// An index with its sort value, as the face builder sorts them.
struct IndexValue {
    int32_t Index;
    float Value;
};
// Ascending by value (the standard library's unstable sort).
void SortByValue(DynArray<IndexValue>& list);

// Empties the UV tool's mesh, so that it keeps nothing of a previous model.
void ClearUVToolMesh();

template <class Step>
void ClusteredMesh::WalkEdgeRingCuts(const IntPair& start, float s, Step&& step) const {
    const uint32_t buckets = uint32_t(SelEdges.NValues) + 4;
    PairTable selected(buckets), visited(buckets);
    for (int i = 0; i < SelEdges.NValues; ++i) selected.AddIfMissing(EdgeKey(SelEdges[i].a, SelEdges[i].b), i);
    DynArray<RingCut> stack;
    stack.Add(RingCut{start, s});
    // Every pop marks an edge; the walk ends after at most one push per mark.
    while (stack.NValues > 0) {
        const RingCut item = stack.Pop();
        const UniKey2 key = EdgeKey(item.edge.a, item.edge.b);
        if (visited.Count(key) > 0) continue;
        visited.Add(key, 1);
        for (int side = 0; side < 2; ++side) {
            IntPair next;
            const int sign = NextMarkedEdge(item.edge.a, item.edge.b, next, side, &selected, &visited);
            if (sign == 0) continue;
            const RingCut cut{next, sign < 0 ? 1 - item.s : item.s};
            if (visited.Count(EdgeKey(next.a, next.b)) == 0) stack.Add(cut);
            step(item, cut);
        }
    }
}

}  // namespace retopo

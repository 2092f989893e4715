#pragma once
// PaintScene: the paint model, the polygon object the user paints on, with its
// element records, geometry, per-face patches and layer data and the hash
// tables that index them. A plain class; its reflected parts are the element
// records held in ClassArray members.
//
// One long-lived instance, AppScene, lives from before the program entry to
// after the main loop. Importers, scripts, the voxel merge and the bake paths
// build further, temporary scenes, fill them, merge them into AppScene or read
// from them, and destroy them.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "scene/mesh/aux_mesh_cache.h"
#include "scene/mesh/box_tree_index.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/draw/patch_texel.h"
#include "scene/faces/ptex_occupancy.h"
#include "scene/picks/surface_pick.h"

class BinStream;

namespace comms {
class StaticMesh;
class PolyMesh;
class cImage;
}
namespace app {
struct TriangulatedPolygon;
}

namespace scene {

struct CellDrawEntry;
class RastPN;
struct FaceLayerSnapshot;
struct FaceTexelList;
struct PatchMicroVertex;
class OneBackupItem;
struct ScreenBake;

// One vertex; stored verbatim by the scene file.
struct SceneVertex {
    comms::cVec3 Position;  // vertex units
    float Weight;           // 1 for a new vertex
    uint8_t Carried;        // kept with the vertex
    uint8_t Level;          // subdivision level, 0 for imported vertices
    uint8_t Mark;           // work byte of the geometry operations
    uint8_t Carried2;       // kept with the vertex
};
static_assert(sizeof(SceneVertex) == 20);

// One corner of a face. The fields up to SourceU, SourceV are stored verbatim
// by the scene file; Direction is derived and rebuilt after loading.
struct FaceCorner {
    uint32_t VertexIndex;     // into Vertices and SourcePositions
    uint32_t NormalIndex;     // into Normals, SmoothNormals and LockedNormals
    float U, V;               // texture coordinate in the corner's texture set
    // Zero until the tangent frames are built (a vector's own default
    // constructor leaves its coordinates as they were, and a corner's bytes
    // go into the scene file as they are).
    comms::cVec3 Tangent{0, 0, 0};
    comms::cVec3 Bitangent{0, 0, 0};
    float SourceU, SourceV;   // texture coordinate as imported
    float Direction[2];       // unit texture-space direction out of the face
};
static_assert(sizeof(FaceCorner) == 56);
// The bytes of a corner that the scene file stores.
inline constexpr int kStoredCornerBytes = 48;

// Stencil entry that moves a subdivided vertex with its sources.
struct SubdivisionWeight {
    int TargetCorner;
    int SourceCorner;
    float Weight;
};
static_assert(sizeof(SubdivisionWeight) == 12);

// What one layer holds at one micro-vertex of one face. A new block gives
// every record displacement 0, colour 0x00808080 and opacity and emboss 0.
struct LayerMicroVertex {
    comms::cVec3 Displacement;  // the layer's depth as a vector in model space
    uint32_t Color;             // byte 0 blue, 1 green, 2 red, 3 specular 0..255
    float Opacity;              // coverage of the colour, 0..1
    float Emboss;               // relief height written by the compositing
};
static_assert(sizeof(LayerMicroVertex) == 24);

// One layer's paint on one face: owned data of width x height layer texels
// (a block of ::operator new), the layer's id and its record (relinked by id
// when layers are reloaded or merged).
struct FaceLayerBlock {
    LayerMicroVertex* Data;
    int LayerID;
    OneLayerInfo* Layer;
};

// One face with its patch of micro-vertices. Buffers are blocks of
// ::operator new, owned by the face.
struct FacePatch {
    uint8_t Level = 0;         // subdivision level; 255 for adaptive subdivision
    uint8_t SeamMask = 0;      // bit k: edge k on a texture seam or open border
    uint8_t FreezeState = 0;   // 0 none, 1 some, 2 all micro-vertices frozen
    int NeighbourBelow = -1;   // across v < 0
    int NeighbourAbove = -1;   // across v >= height
    int NeighbourLeft = -1;    // across u < 0
    int NeighbourRight = -1;   // across u >= width
    uint16_t Material = 0;
    uint16_t SubObject = 0;
    uint8_t Flags = 0;         // pen marks (0x40)
    int16_t RenderTarget = 0;  // negative: none
    int16_t TextureSet = 0;
    int16_t Width = 0;         // micro-vertices in u
    int16_t Height = 0;        // micro-vertices in v
    float Value = 0.0f;        // saved with the face
    uint8_t Visible = 1;
    uint8_t Paintable = 1;
    uint8_t DrawFlag = 0;
    uint8_t MarkerU = 128;     // sampled micro-vertex; not below Width means none
    uint8_t MarkerV = 128;
    // (The record has no fourth byte after the markers: no code reads or
    // stores one, so a value kept there would be state without a use.)
    int Cell[3] = {0, 0, 0};   // fine cell of the face's centroid
    PatchMicroVertex* MicroVertices = nullptr;  // Width x Height records
    FaceTexelList* TexelList = nullptr;         // texels of the render target's grid
    FaceLayerSnapshot* CachedSnapshot = nullptr;  // not owned
    DynArray<FaceLayerBlock> LayerBlocks;

    // Frees the micro-vertices, the texel list, every layer block's data and
    // the block list; the face keeps its other fields.
    void FreeBuffers();
    // Frees the block list's storage and leaves it empty (count and capacity
    // 0); the blocks' data stays with whoever took it over. Safe to repeat.
    void FreeLayerBlocks();
    // The first block of the layer, or null.
    FaceLayerBlock* FindLayerBlock(int layerId);
};

// Grid cell → box of its faces (display units) and whether it is up to date.
struct CellBoundsRecord {
    comms::cBounds Box;
    uint8_t Valid;
};

// 24-byte per-vertex value of a source vertex map, kept for the export.
struct VertexMapValue {
    uint32_t Words[6];
};
static_assert(sizeof(VertexMapValue) == 24);

// Index triple of a source polygon corner.
struct SourceCornerRef {
    int Index[3];
};

// A point on the edge between two vertices at parameter t from a.
struct EdgeMark {
    int32_t a;
    int32_t b;
    float t;
};
static_assert(sizeof(EdgeMark) == 12);

class PaintScene {
public:
    PaintScene();
    // Empties the scene (keeping the application's state) and releases every
    // member.
    ~PaintScene();
    PaintScene(const PaintScene&) = delete;
    PaintScene& operator=(const PaintScene&) = delete;

    // Returns the scene to the empty state a load or import fills. With
    // keepApplicationState false, the paint state outside the scene (tools,
    // undo store, exchange answer files) is reset as well.
    void Clear(bool keepApplicationState);

    // Deletes the backup items and the face layer snapshots with their
    // buffers, and empties both lists.
    void DiscardFaceLayerData();

    // ---- Dirty faces and per-face layer data
    // Puts a face with a micro-vertex patch into DirtyFaces (once).
    void SetFaceDirty(int face);
    void SetAllDirty();

    // ---- Texture sets (texture_sets.cpp)
    // Every material goes to the UV set that lists it (the first such set;
    // set 0 for a material no set lists) and every face takes its material's
    // set.
    void AssignFacesToUVSets();
    // The texture size follows the current texture set: the size of its
    // render target when that keeps a texel store, else the UV set's texture
    // size; then the faces are assigned to the sets again.
    void RefreshTextureSetSize();
    // The texel grid of render target i; null when i is out of range.
    MicroVertexGrid* GetRenderTargetGrid(int i) const;
    // Marks the fine and coarse cell of a face and the coarse cell's render
    // meshes out of date.
    void InvalidateFaceCells(int face);
    // Takes the face's snapshot of the current layer once per edit.
    // Thread-safe (FaceLayerDataLock).
    void EnsureFaceLayerData(int face);
    // The same without the lock and without creating the layer's texels: a
    // face without paint of the current layer is recorded as having none
    // (undo then removes what the edit creates there). Main thread only.
    void EnsureFaceLayerDataIfPainted(int face);
    // EnsureFaceLayerData of the face (and its four neighbours with
    // withNeighbours) for a layer that need not be current; CurrentLayerId
    // is left as it was.
    void EnsureFaceLayerDataOfLayer(int layerId, int face, bool withNeighbours);
    // The face's texels of the current layer as they were before the edit,
    // or null; *scratchOut gets the snapshot's work area when found.
    void* FindFaceLayerData(int face, float** scratchOut = nullptr) const;
    // As FindFaceLayerData, remembering the snapshot in the face.
    void* GetCachedFaceLayerData(int face);
    void RemoveFaceLayerBlock(int face, int layerId);
    // LayerIndex from the layer list; ids outside 0..kMaxLayerId are left
    // out with a log line.
    void RebuildLayerIndex();
    void UpdateFreezeState(int face);
    void NotifyVertexMoved(int vertex);

    // ---- Layer utilities (layer_utility_ops.cpp); depths in display
    // units. Each records the faces and tiles it changes and writes one
    // surface undo step.
    // Copies channel srcChannel of layer srcLayerId into dstChannel of
    // dstLayerId by the copy method (layer_channels.h) and factor, on the
    // faces and in the texel stores; replace and move clear the destination
    // channel first, move clears the source after. The destination becomes
    // the current layer.
    void CopyLayerChannel(int srcLayerId, int srcChannel, int dstLayerId, int dstChannel, int method, float factor);
    // Limits the depth of the layer (-1: every layer, on faces every layer
    // but layer 0) to [minDepth, maxDepth], frozen parts keeping their share.
    void ClampLayerDepth(float minDepth, float maxDepth, int layerId);
    // Three passes replacing a face texel whose displacement is more than ten
    // times its neighbourhood's (above minDepth) by the neighbours' mean;
    // layer 0 is never touched (-1: every other layer).
    void RemoveDepthSpikes(float minDepth, int layerId, bool takeSnapshots);

    // ---- Face patches (face_patch.cpp)
    // Refreshes what is derived from the positions of a face's micro-vertices:
    // their normals (and, with copyBaseNormals, their base normals), the
    // curved flag and the farthest-point marker, the normal-map layers, and
    // the face's corner vertices whose mark is set (each claimed by one face
    // only). A face without micro-vertices is left unchanged. Calls for
    // different faces may run at the same time.
    void BuildFacePatch(int face, bool copyBaseNormals);

    // ---- Face layer snapshots and texel averages (face_layer_capture.cpp)
    // Fills snapshot with face's state on the current layer: its corners,
    // a zeroed work area, copies of the layer's texels and of the freeze
    // weights, and the base normals while the active tool edits vertices. A
    // face without texels of the layer gets them created, unless
    // skipWhenNoData, which leaves the texel and coverage copies null.
    void CaptureFaceLayerSnapshot(int face, FaceLayerSnapshot& snapshot, bool skipWhenNoData);
    // Means over the disc of texels within radius of (column, row) of face,
    // continuing into the neighbouring faces: the returned layer position,
    // the micro-vertex normal (normalOut), the opacity-weighted colour
    // (colourOut, four channels 0..255) and an opacity statistic
    // (opacityOut, always written). fromSnapshot reads the texels as they
    // were before the edit.
    comms::cVec3 AverageTexelDisc(int face, int column, int row, int radius, comms::cVec3* normalOut,
                                  float* colourOut, float& opacityOut, bool fromSnapshot);

    // ---- The "UVS0" chunk body: SourceUVs and SourceCornerRefs
    void WriteSourceUVs(BinStream& stream) const;
    // Empties both arrays and reads them back. chunkBytes (-1: the rest of
    // the stream) bounds the counts: a negative count or one that does not
    // fit is refused with a log line, leaving both arrays empty (false).
    bool ReadSourceUVs(BinStream& stream, int chunkBytes = -1);

    // --- texture sets and texture-space operations ---
    // Maps every face to a texture set through its material: the set that
    // lists the material, else the face's render target (material in no set
    // or in several), -1 for a material index outside Materials. True when
    // some material is listed in more than one set.
    bool SetupUVIds();
    // For uvSet -1: whether any set has a problem. Otherwise true when a
    // corner of a face of that set lies outside the unit square or the set's
    // faces cover texels of a 512 x 512 grid more than once more than 10 times.
    bool HasUVProblems(int uvSet);
    // Moves the corner texture coordinates (and the source coordinates when
    // alsoSourceUVs) of a model after one subdivision step by the
    // Catmull-Clark rules in corner space; markers holds one byte per vertex
    // (vertices beyond markerCount are left alone); mode is a "UV_SMOOTHING"
    // value other than 0.
    void SmoothSubdividedUVs(const uint8_t* markers, int markerCount, int mode, bool alsoSourceUVs);

    // ---- Geometry preparation of an imported model (subdivision.cpp,
    // adaptive_subdivision.cpp, seams.cpp, smoothing_groups.cpp,
    // vertex_smoothing.cpp, uv_tiles.cpp, ptex_patches.cpp)

    // Inserts the middle vertex of edge (a, b) (level one above the higher
    // end, marker 1) into the corner loop of every face filed under the
    // edge, and takes the edge out of EdgeFaces.
    void SplitEdge(int a, int b, DynArray<uint8_t>& markers);
    // Splits face f linearly into quads around a new centre vertex (marker
    // 2), splitting its edges of its own level first. The first sub-face
    // keeps index f; the others are appended. smooth is ignored.
    void SubdivideFace(int f, bool smooth, DynArray<uint8_t>& markers, bool keepVisible);
    // Replaces every quad by a grid whose density follows the edge lengths
    // of its edge rings (about targetLength display units a cell); smooth
    // puts the grid points on cubic curves shaped by the corner normals.
    void AdaptiveSubdivide(float targetLength, bool smooth);
    // The seam masks of the quad faces with patch data, then the corner
    // directions.
    void FindSeamEdges();
    // Every corner's unit texture-space direction out of the quads using it.
    void ComputeCornerDirections();
    // SmoothNormals: one averaged normal per position.
    void RebuildSmoothNormals();
    // Normals shared only across edges whose faces meet at less than angle
    // degrees (0: each material's own limit); rebuilds Normals, Corners,
    // FaceCorners and PolygonCorners and empties SubdivisionWeights.
    void SplitBySmoothingAngle(float angle);
    // Moves vertices 0..n-1 to positions and carries the movement to the
    // vertices subdivision made from them.
    void MoveBaseVertices(const DynArray<comms::cVec3>& positions);
    // One value per vertex of the vertex map type, spread to subdivided
    // vertices.
    void GetVertexMapValues(DynArray<VertexMapValue>& out, uint32_t mapType) const;
    // The length (display units) of every vertex's longest edge.
    void MaxEdgeLengthPerVertex(DynArray<float>& out) const;
    // Turns the model by the cyclic exchange of the axes ("SwapYZ").
    void CycleAxes();
    // Stands a model that was made with Z up upright, its front (-Y) to the
    // camera: (x, y, z) to (x, z, -y).
    void StandZUpright();
    // Moves edge middle and cage vertices of a freshly split mesh to their
    // Catmull-Clark positions (hard and open edges as creases);
    // pinOpenEdges keeps vertices on open edges in place.
    void SmoothSubdivision(const DynArray<uint8_t>& markers, bool pinOpenEdges);
    // Three rounds of moving every free vertex along its normal towards the
    // mean of its neighbours.
    void RelaxAlongNormals();
    // Faces outside UV tile (0, 0) moved back into the unit square; UV sets
    // spanning several tiles split into one set (and material) per tile.
    void SplitUVTiles();
    // The Ptex patch of one quad face with the run parameters of
    // PtexBuildRun; safe for different faces at the same time.
    void BuildPtexQuadPatch(int face);
    // Vertex normals, then every quad patch's base normals blended from
    // its corner normals.
    void RefreshQuadPatchBaseNormals();
    // ActiveMaterial = the first material with a texture name (0 when none);
    // ActiveTextureSet = -2.
    void SelectFirstTexturedMaterial();
    // The face and texture point under a pointer position (view pixels, y
    // from the bottom) inside the 2D texture view (x, y, width, height) on
    // the current texture set (ActiveTextureSet), into PenHit: its point
    // (display units, or texels when the view reports texels), texture
    // coordinate, face and the hit and texture-hit flags. The last face
    // listed in the texture-space cell wins; hidden faces of shown
    // sub-objects count while the active tool works on hidden faces. Without
    // a face under the pointer the hit is cleared, unless the view keeps the
    // last face. Out gets a copy of PenHit. Answers whether a face was hit.
    bool PickTexture(float x, float y, const float view[4], SurfacePick& out);
    // Places the pen at a point of the 2D texture view (as ui::UVToScreen
    // gives it; the texture coordinate itself while no view is shown) on the
    // face of the current render target whose UV triangle holds it: PenHit
    // gets the face, the texture coordinate, the point in texels of that
    // target and the hit and texture-hit flags. Without such a face the hit
    // is cleared, unless the texture view keeps the last face. Answers
    // whether a face holds the point.
    bool PlacePenAtUV(float x, float y);
    // Gives back the Ptex rectangle of a quad face (with its one-texel
    // border) in its render target's occupancy before the face gets a new
    // one; nothing for other faces or targets without occupancy.
    void FreePtexTile(int face);

    bool NormalsDirty;
    ClassArray<OneMaterial> Materials;
    ClassArray<RTUVSet> UVSets;
    ClassArray<OneSubObject> SubObjects;
    ClassArray<MRenderTarget> RenderTargets;
    DynArray<comms::StaticMesh*> RenderTargetMeshes;  // owned, null entries allowed
    ClassArray<SubFaceList> SubFaceLists;
    bool MeshesDirty;
    comms::cStr ExchangeReturnPath;
    comms::cStr ExchangeTextureFolder;
    bool ExchangeSkipImport;
    bool ExchangeSkipExport;
    bool ExchangeImportActive;
    DynArray<int> FaceSourceMaterials;
    int WhiteTexture;
    // How the scene is drawn: 0 normally, 1 into a shadow map, 2 with the
    // shadow term; 1 and 2 choose their own view shaders.
    int DrawVariant;
    _str ObjectName;
    int ActiveMaterial;
    int ActiveTextureSet;
    int TextureWidth;
    int TextureHeight;
    int PreviewImageIndex;
    int PreviewTexture;
    int PolygonCount;
    comms::cVec3 ModelShift;
    DynArray<comms::cVec3> SourcePositions;
    DynArray<SceneVertex> Vertices;
    DynArray<comms::cVec3> Normals;
    DynArray<comms::cVec3> SmoothNormals;
    DynArray<FaceCorner> Corners;
    // Points marked on edges by the symmetry tool.
    DynArray<EdgeMark> EdgeMarks;
    DynArray<FacePatch> Faces;
    BitArray LockedNormals;
    DynArray<SubdivisionWeight> SubdivisionWeights;
    UniHash<uint32_t, VertexMapValue> VertexMapValues;
    ClassArray<VMapType> VMapTypes;
    UniHash<int, int> LinkedCorners;
    DynArray<int> FaceIndexMap;
    DynArray<int> FaceIndexUnmap;
    // Corner pair (smaller first) → the bulge byte of a curved edge: its
    // point's parameter along the edge from the lower corner, times 255.
    UniHash<UniKey2, uint8_t> CornerEdges;
    UniHash<int, int> FaceCorners;
    UniHash<int, int> PolygonCorners;
    UniHash<int, int> DirtyFaces;
    UniHash<UniKey2, int> EdgeFaces;
    UniHash<UniKey3, int> CellFaces;
    UniHash<UniKey3, CellBoundsRecord> CellBounds;
    UniHash<UniKey3, CellBoundsRecord> CoarseCellBounds;
    UniHash<UniKey3, int> CoarseCellFaces;
    UniHash<UniKey3, int> CoarseCellFlags;
    UniHash<UniKey3, UniKey3> CoarseCellRecords;
    UniHash<UniKey3, CellDrawEntry*> CellDrawEntries;  // owned entries
    UniHash<UniKey2, int> UVGridFaces;
    comms::cBounds Bounds;
    float CellSize;
    float DisplayScale;
    SurfacePick PenHit;
    // Set to 1 by every undo push and redo; read and cleared by the layers
    // that follow the model's changes.
    uint8_t ChangeMark = 0;
    // With 1, a fill's region keeps to the seed face's UV island: it stops
    // at texture seams, and over a texel store seam texels are not followed.
    // The fill press sets it: 1 for a click in the 2D texture view.
    uint8_t IslandFill = 0;
    // Set by the destructor: Clear then treats the scene as any other.
    bool Destroying = false;
    DynArray<OneBackupItem*> BackupItems;  // owned
    UniHash<UniKey2, FaceLayerSnapshot*> FaceLayerData;  // (face, LayerID) → owned snapshot
    _str LayerListXml;
    ClassArray<OneLayerInfo> Layers;
    DynArray<int> LayerIndex;
    int CurrentLayerId;
    // The layer with that id (-1 means 0); a missing one is created at the
    // top and the face blocks of its id are pointed at it. Never null: an id
    // outside 0..kMaxLayerId gives layer 0 (paint/layers/layer_list.cpp).
    OneLayerInfo* GetLayerById(int id);
    AuxMeshCache AuxMeshes;
    // Boxes of the visible faces (value: face index) for segment queries.
    BoxTreeIndex FaceBoxIndex;
    // Queues the box of every visible face (positions times DisplayScale)
    // into FaceBoxIndex, showing "OCTREE_PROGRESS"; the caller builds it.
    void FillFaceBoxIndex();
    // The same boxes into a face-box index of the caller's.
    void FillFaceBoxes(AuxMeshCache& index) const;
    DynArray<comms::cVec2> SourceUVs;
    DynArray<SourceCornerRef> SourceCornerRefs;

    // --- ray and point tests against faces (ray_tests.cpp) ---
    // The ray against the fan triangles of one face (positions times the
    // DisplayScale of the scene being processed, hits with t inside the bake
    // depth window): 1 front-facing hit, -1 back-facing hit (only with
    // acceptBack), 0 none. On a hit writes hitOut and, where given, the patch
    // parameter st, the interpolated texture coordinate and the interpolated
    // (not normalised) corner normal.
    int IntersectFace(const comms::cVec3& origin, const comms::cVec3& direction, comms::cVec3& hitOut, int face,
                      float* stOut, float* uvOut, comms::cVec3* normalOut, bool acceptBack) const;
    // The bake ray against a list of faces: the nearest front hit closer than
    // maxDistance, or (outermost) the last front surface entered before the
    // ray first leaves the surface.
    bool CastBakeRay(const comms::cVec3& origin, const comms::cVec3& direction, comms::cVec3& hitOut, int& faceOut,
                     float* stOut, const DynArray<int>& faces, bool outermost, float* uvOut,
                     comms::cVec3* normalOut, float maxDistance) const;

    // --- face triangles, face index maps and polygon grids (face_triangles.cpp) ---
    // The triangles of a face as corner indices: with quickQuads a quad's two
    // triangles are appended to what the list holds; otherwise the polygon is
    // refilled with this face alone and triangulated.
    void AppendFaceTriangles(app::TriangulatedPolygon& polygon, int face, bool quickQuads) const;
    // Face to imported polygon and polygon to its highest face; -1 outside
    // the maps. Both bring the maps up to date first.
    int MapFaceIndex(int face);
    int UnmapFaceIndex(int polygon);
    // Appends one record per imported polygon: the grid of faces, vertices,
    // normals and corners that its uniformly subdivided faces form.
    void BuildPolygonGrids(ClassArray<SubFaceList>& lists);

    // --- limit surface of the control mesh (limit_surface.cpp) ---
    // Normals of the limit surface: the cross products of two limit tangents
    // at each face corner, summed per normal index where both sides of the
    // corner share it; other normals keep those of ComputeVertexNormals.
    void ComputeLimitNormals();
    // Moves the vertices of quads onto their limit positions; vertices of
    // triangles and larger polygons stay.
    void MoveToLimitPositions();

    // --- ray casts and closest points (ray_cast.cpp, closest_point.cpp) ---
    // The point of the visible faces nearest to origin on the line through
    // it along direction (display units; direction need not be unit length),
    // walking the coarse and fine cells; a surface behind the origin counts
    // by its distance. Also the voxel surfaces when the active tool picks
    // them. Returns the hit, or origin when nothing is hit. *face becomes the
    // hit face, -1 for a voxel hit (-2 when it held -3), and stays on a miss;
    // barycentric (optional) gets U and U + V of a face hit.
    comms::cVec3 RayCast(const comms::cVec3& origin, const comms::cVec3& direction, int* face,
                         float* barycentric = nullptr) const;
    // Moves point (world units) to the nearest point of the surface, searched
    // exhaustively: the voxel volumes' cell meshes when any volume holds a
    // cell, else the visible faces. Returns the distance, or kRayMiss when
    // nothing was found (point then stays).
    float FindClosestSurfacePoint(comms::cVec3& point) const;

    // --- cursor pick (cursor_pick.cpp) ---
    // Picks the point under the pointer for this frame into PenHit and
    // copies it to record.
    SurfacePick& PickAtCursor(SurfacePick& record);

    // ---- Cell grid, topology tables and cross-face texel addressing

    // Rebuilds the fine and coarse cell tables, the texture-space grid and
    // CornerEdges from the current faces, adapting CellSize so that occupied
    // cells hold about 25 faces. Sets every vertex mark to 1.
    void PutFacesInCells();
    // Rebuilds CornerEdges from the corner loops of all faces.
    void BuildCornerEdges();
    // Appends a vertex (weight 1), grows Bounds; returns its index.
    int AddVertex(float x, float y, float z);
    // Appends the normalised vector to Normals; returns its index.
    int AddNormal(float x, float y, float z);
    // Appends a copy to Corners; returns its index.
    int AddCorner(const FaceCorner& corner);
    // Adds the corner to the face's loop; face == face count starts a new
    // face. Other face indices are refused with a log line.
    void AddFaceCorner(int face, int corner);
    // Appends the face's corners (without the closing repeat) to list;
    // returns their number, 0 when the face has none.
    int GetFaceCorners(int face, DynArray<int>& list) const;
    // Files the face under each of its edges (vertex pairs) in EdgeFaces.
    void AddFaceEdges(int face);
    // The face other than f on the edge between vertices a and b in
    // EdgeFaces (-1 when the edge has no second face).
    int FaceAcrossEdge(int f, uint32_t a, uint32_t b);
    // Sets the four neighbours of every quad face from EdgeFaces (below
    // across corners 0-1, above 2-3, left 3-0, right 1-2).
    void LinkQuadNeighbours();
    // Rebuilds EdgeFaces from every face's corner loop and links each face
    // to the faces across its first four edges as the model import links
    // them (below, right, above, left in corner order; the last other face
    // listed under an edge wins, -1 where there is none). The flood fill of
    // the pen and the patch addressing walk these links, so a scene read
    // from a file needs them as much as an imported one.
    void BuildEdgeTable();
    // Each face linked to the faces across its first four loop edges in the
    // given edge-to-face table (the last other face listed wins, -1 where
    // there is none).
    void LinkFacesAcrossEdges(UniHash<UniKey2, int>& edges);
    // Takes the face out of EdgeFaces and drops its corner loop; the face
    // record stays for the caller to rebuild.
    void RemoveFaceTopology(int face);
    // Brings FaceIndexMap and FaceIndexUnmap up to date.
    void RefreshFaceIndexMaps();
    // Appends to FaceIndexUnmap, for each polygon index, the highest face
    // that FaceIndexMap maps to it (-1 for none); map values outside its
    // range are ignored.
    void AppendFaceIndexUnmap();
    // One more than the largest polygon index of PolygonCorners, 0 when empty.
    int CountPolygons() const;
    // The micro-vertex at (column, row) of face f's patch, following the
    // neighbour links when the position lies outside it. See patch_texel.cpp.
    PatchTexelRef ResolvePatchTexel(int f, int column, int row, PatchMicroVertex* substitute = nullptr,
                                    bool noSubstitute = false);
    // ResolvePatchTexel without substitute; when nothing is found, the
    // position clamped into face f.
    PatchTexelRef ResolvePatchTexelClamped(int f, int column, int row);
    // Recomputes ref's normal from its four neighbours when all four exist.
    void ComputeMicroVertexNormal(const PatchTexelRef& ref);
    // The cavity measure of micro-vertex (column, row) of face f: the mean
    // sine of elevation of the face's micro-vertices within the paint
    // modulation's CavityRadius (clamped to 2..10) above the point's tangent
    // plane; positive in hollows, negative on ridges, 0 on flat ground or
    // outside the face.
    float CavityAt(int f, int column, int row) const;

    // ---- Scene rendering: render-target textures, dirty faces, cell meshes

    // Creates the colour, normal and specular textures of the render targets.
    // start -1: those still missing, existing ones kept; an index: deletes and
    // recreates the textures of that render target and every one after it.
    // Render targets with UseExternalTexture get none.
    void CreateRenderTargets(int start);
    // Renders the dirty faces' texels into the textures of their render
    // targets. renderTarget -1 updates every render target and empties
    // DirtyFaces; an index updates that one only and keeps the set.
    // normalsOnly renders the normal texture only, on devices with a single
    // render target.
    void UpdateDirtyFaces(bool normalsOnly, int renderTarget);
    // Every cell mesh to be rebuilt (not built, changed) and the cells'
    // bounding boxes recomputed by the next frame step: the displaced view
    // follows a change of the texel depths this way.
    void MarkCellMeshesStale();
    // New texel budgets (patch_resize.cpp). target: the wanted texel total
    // of the render target's faces, 0 to keep the current total, -1 for the
    // texel-store form; renderTarget -1 resizes every render target. A render
    // target with a texel store (or target -1) gets a new store of its size,
    // built from its faces, with the old store's paint carried over; the
    // others get new patch sizes (quads only, at most 16,000 texels each) and
    // their layer data resampled. A change of at most 5000 texels only marks
    // the faces dirty. Clears the undo store when sizes change.
    void ResizeTexelPatches(int target, int renderTarget);
    void ResizeTexelPatchesOf(int target, int renderTarget, bool releasePrevious);
    // The texel-store form for one render target; with releasePrevious the
    // old store is deleted after its paint was carried over.
    void ResizeTexelGrid(int renderTarget, bool releasePrevious);

    // Drops the meshes of cells with an out-of-date mesh and builds those of
    // cells that have faces but no mesh.
    void CreateMeshes();
    // Every cell mesh is built again (CreateMeshes after marking them all out
    // of date).
    void RebuildAllCellMeshes();
    // Every face is shown where its sub-object and its material are shown,
    // hidden elsewhere; then every cell mesh is built again.
    void ShowAllFaces();
    // The per-frame upkeep of the cell meshes: out-of-date meshes are
    // refilled in place while a button is held, stale ones replaced after.
    void RefreshCellMeshes();
    // Recomputes the vertices of a cell mesh in place from the current scene
    // (positions, normals or tangent frames, texture coordinates) by their
    // vertex codes, then uploads the mesh (always, also when nothing was
    // written). Texel-store meshes tessellated by SubPatchLevel get no new
    // vertices.
    void FillCellMeshVertices(CellDrawEntry& entry);
    // Recomputes each face's visible flag from its sub-object and material
    // and rebuilds every mesh (on the current scene).
    void RefreshFaceVisibility();
    // Builds the render meshes of a cell of CoarseCellFaces for one render
    // target and adds them to CellDrawEntries under the cell's key, each up
    // to date (Built 1), not stale and of its draw pass (Kind). -1 builds
    // every render target in order and then -2, the faces without one, whose
    // entry is added even when empty so that the cell counts as built. Main
    // thread only (the builders share their scratch lists).
    void BuildCellMeshes(const UniKey3& cell, int renderTarget);
    // The view shader of pass 0, 1 or 2 (by the view mode, DrawVariant and
    // the active tool), bound, with its scene constants set; -1 when it did
    // not compile. The first call compiles all 21 variants.
    int SelectViewShader(int pass);
    // Draws the cell meshes in their three passes into the current target
    // with the current camera, then the face edges (View menu "wireframe")
    // and, while N and U are held, the corners' tangent frames.
    void DrawScene();
    // The low-poly view: the imported polygons, one mesh per render target,
    // rebuilt after CreateMeshes (not while the left button is held), then
    // the polygon edges when the View menu shows the wireframe. choiceIsOne:
    // current positions; otherwise (and while a UV set is marked) the
    // imported ones.
    void DrawLowPoly(bool choiceIsOne);
    // Calls fn once for every face of a set: kind 0 all faces, 1 DirtyFaces,
    // 2 the stroke's face list. Runs on the workers of the parallel runs
    // (at most 32, the caller being worker 0) when multi-core use is on;
    // fn reaches the scene through CurrentPaintScene, which points here for
    // the pass. A span above 0 shows the progress box from progressStart to
    // progressStart + progressSpan percent about 30 times (kind 0).
    void ForEachFaceParallel(int kind, void (*fn)(int face), float progressStart, float progressSpan);
    // True while a ForEachFaceParallel pass runs (on any scene): its bodies
    // may read the face tables without a lock, so none may be rehashed then.
    static bool FacePassRunning();
    // Composites every face of the set of ForEachFaceParallel from its layers
    // (CompositeFaceLayers), and rebuilds the faces' patches (BuildFacePatch).
    void CompositeAllFaces(int kind, float progressStart, float progressSpan);
    // Moves every texel of a layer (-1: the second layer of the list; none
    // with fewer than two) distance along its micro-vertex's direction, and
    // the micro-vertex with it, then rebuilds the patches.
    void OffsetTexelsAlongDirection(float distance, int layerId);
    void BuildAllFacePatches(int kind, float progressStart, float progressSpan);

    // ---- Surface sampling on faces (surface_sampling.cpp)
    // The point of the surface along the edge between vertices a and b that
    // lies farthest from the straight edge (eight samples), with its
    // parameter from a and its normal; (0, 0, 0) and nothing written when the
    // edge is not found (a face's first four sides only).
    comms::cVec3 FindEdgeBulge(int a, int b, float* parameter, comms::cVec3* normal);
    // The surface point at fraction x from vertex a towards b along their
    // edge, and its normal; (0, 0, 0) and nothing written when not found.
    comms::cVec3 EvaluateEdgePoint(int a, int b, float x, comms::cVec3* normal);
    // The tangent frame at a micro-vertex, bilinear over the face's first
    // four corners; while a map export runs the normal is the micro-vertex's
    // base normal and tangent and bitangent are made orthogonal to it.
    void GetTexelFrame(const PatchTexelRef& ref, comms::cVec3* tangent, comms::cVec3* normal,
                       comms::cVec3* bitangent);
    // Signed curvature at a micro-vertex from the ring of micro-vertices
    // around it (CurvatureRingRadius); 0 when it cannot be estimated.
    float EstimateCurvature(int face, int column, int row);
    // (centre u, centre v, 0, radius) of the face in texture space, and
    // (centre x, y, z, radius) in space (vertex units); all zero for a face
    // without corners.
    comms::cVec4 GetFaceUVCircle(int face) const;
    comms::cVec4 GetFaceSphere(int face) const;
    // The position and normal of the face's surface at patch parameter (s, t):
    // the patch sample where the face has micro-vertices, else (and where the
    // sample lacks a point) the bilinear blend of its first four corners.
    comms::cVec3 SampleFaceSurface(int face, float s, float t, comms::cVec3* normal);
    // The position (and, where asked, the shading normal, neither
    // normalised) of a face's patch at (u, v) in 0..1, bilinear between the
    // four nearest micro-vertices; returns position. Needs the four points:
    // nothing is written when one is missing.
    comms::cVec3* SamplePatchPosition(comms::cVec3* position, int face, float u, float v, comms::cVec3* normal);
    // Bilinear sample of a face's patch at face parameters (s, t) in 0..1:
    // position, normal, packed colour and alpha byte; any output may be null.
    // Where the patch lacks one of the four points: the origin, the normal
    // (0, 0, 1), grey 0xFF808080 and alpha 0.
    void SampleFacePatch(int face, float s, float t, comms::cVec3* position, comms::cVec3* normal, uint32_t* colour,
                         uint8_t* alpha);
    // One layer's paint on a face's micro-vertices at face parameters
    // (s, t) in 0..1 (each scaled by the patch size less 0.5 and floored),
    // bilinear between the four nearest records. False, out untouched, when
    // the face has no patch or no block of the layer.
    bool MicroVertexLayerAt(int face, float s, float t, int layerId, LayerMicroVertex& out) const;

    // ---- Geometry passes and patch samplers (geometry_passes.cpp)
    // Normals by NormalsCalculationMethod (0 area-weighted, 1 one vote per
    // face, other values keep them; locked normals always stay) and every
    // corner's tangent and bitangent from the tangent generator. table is
    // the face-corner table (callers pass FaceCorners). rawTangents false:
    // unit frames orthogonal to the normal and to each other; true: the
    // generator's lengths, orthogonalised by TBN_Normalisation.
    void RebuildFromFaceMap(const UniHash<int, int>& table, bool rawTangents);
    // The corner normals of patched faces from their base normals at the
    // patch corners, then the tangent frames with those normals kept.
    void NormalsFromPatches();
    // The samplers read a face's patch at (u, v) in 0..1, patch points at
    // texel centres (u = (i + 0.5) / W gives point i), bilinear and carried
    // across the shared edges into the neighbours' patches (clamped at open
    // borders, except SampleDetailSurface).
    // Position, shading normal (not normalised), colour and opacity byte;
    // the defaults (0, (0, 0, 1), 0xFF808080, 0) and false without a patch.
    bool SamplePatchShading(int face, float u, float v, comms::cVec3* position, comms::cVec3* normal,
                            uint32_t* colour, uint8_t* opacity);
    // Everything, normals normalised; the same defaults without a patch.
    void SamplePatch(int face, float u, float v, comms::cVec3* position, comms::cVec3* normal, uint32_t* colour,
                     float* opacity, comms::cVec3* baseNormal, float* freeze);
    // Normalised base normal; (0, 0, 0) without a patch.
    comms::cVec3* SamplePatchBaseNormal(comms::cVec3* out, int face, float u, float v);
    float SamplePatchFreeze(int face, float u, float v);
    // The detailed surface without clamping; beyond an open edge the
    // bilinear blend of the face's first four corner vertices.
    comms::cVec3* SampleDetailSurface(comms::cVec3* out, int face, float u, float v);
    // A layer's record at (u, v), creating the faces' blocks of the layer
    // where missing.
    void SampleLayerPoint(int face, int layerId, float u, float v, LayerMicroVertex& out);
    // The blended displacement vector of one layer; faces without the layer
    // count as zero.
    comms::cVec3* SampleReferenceSurface(comms::cVec3* out, int face, float u, float v, int layerId);
    // The current layer at (u, v) into point, its blocks made where missing:
    // the displacement with wantVector; the coverage and the colour with
    // wantRGB or wantAlpha, the old colour bytes kept where they are not
    // asked for; the patch's freeze value where freeze is given.
    void SampleCurrentLayerPoint(int face, float u, float v, LayerMicroVertex& point, bool wantVector, bool wantRGB,
                                 bool wantAlpha, float* freeze);
    // The current layer at (u, v); faces without its data count as the
    // default point (no displacement, colour 0x00808080, no coverage).
    void SampleCurrentLayerPointIfAny(int face, float u, float v, LayerMicroVertex& out);
    // No reader asks for the current layer's depth along the base normal or
    // for patch positions moved by the layer's texel record, so there are no
    // samplers for those two.

    // ---- The model into the scene: build, Ptex planes, welding, merge

    // Fills an empty scene (after Clear) from a polygon mesh: vertex maps,
    // sub-objects, materials, texture sets, vertices, normals, shared corners
    // and faces. The mesh's polygon stream is cleaned in place (polygons of
    // fewer than three corners, with a repeated vertex unless
    // KeepRepeatedVertices, or naming a vertex outside the mesh are dropped;
    // a stream that runs short ends it) and its texture coordinate and
    // normal lists may grow to the indices its corners name. An index that
    // lies further beyond its list than the stream has corners, or is
    // negative other than -1, counts as missing. uvWasMissing becomes true
    // (never false) when a corner named a texture coordinate beyond the
    // list. Sub-objects and materials that have to be made up are named
    // defaultName.
    void BuildFromPolyMesh(comms::PolyMesh& mesh, const char* defaultName, bool& uvWasMissing);
    // Shelf-packs the rectangles (texels without border; each grows by 2 in
    // place) into new Ptex planes, each with its render target, texture set
    // and material; placements gets one entry per rectangle.
    void PackPtexTiles(DynArray<PtexTileSize>& sizes, DynArray<PtexTilePlacement>& placements);
    // Gives the sub-face lists of the listed faces new rectangles in fresh
    // pages (PackPtexTiles): the render targets, texture sets and materials
    // of those faces are dropped (faces sharing them join the list), the
    // grid corners get their new texture coordinates, and the faces are
    // rendered into the new pages. Indices of render targets, texture sets
    // and materials kept outside the scene are stale afterwards.
    void RelayoutSubFaceLists(DynArray<int>& faceList);
    // Takes the shape of a mesh file with this model's UV layout into the
    // current layer as per-texel displacement: the file's polygons of each
    // material are rendered as positions into the texture space of the
    // render target the material names, and every micro-vertex of that
    // target's quad faces takes the position there (minus layer 0's vector
    // unless the current layer is layer 0). False when the file could not be
    // read; nothing changes then.
    bool MorphFromMeshFile(const char* fileName);
    // Finds room for one rectangle (texels without border) in the Ptex
    // planes, appending a plane when none has room. Fills the four edges and
    // the render target of the result only.
    PtexTilePlacement AllocatePtexTile(int width, int height);
    // Merges the vertices of identical positions (the merged ones stay,
    // unused) and refiles the edges when any was merged.
    void WeldVertices();
    // The start value of CellSize for a box: its diagonal / 50, or / 100
    // when the scene has more than 300,000 faces.
    float ComputeCellSize(const comms::cBounds& box) const;
    // Appends incoming's geometry, faces, paint and elements behind the
    // scene's own (indices shifted, names made unique, layers matched by
    // LayerID) and rebuilds the derived tables. Element objects and buffers
    // are moved, so incoming can be destroyed afterwards. The caller keeps
    // and restores CurrentLayerId.
    void MergeFrom(PaintScene& incoming);
    // full: Normals from the faces, every face weighing the same, locked
    // normals kept (true). Otherwise the rebuild from the face map does it
    // and its answer is returned.
    bool ComputeVertexNormals(bool full);
    // Clears the GPU textures of every render target that does not show an
    // external texture to transparent black.
    void ClearRenderTextures();
    // Hooks of the loader that take no action.
    void CreatePointsCorrespondence();
    void AfterLoadHook();

    // ---- Model imports (model_import.cpp, micro_vertex_import.cpp,
    // uv_layout_import.cpp). source, when given, is a scene already loaded
    // whose shift and scale values the new model takes over.

    // Mode flags of an import: the geometry is complete; subdivided vertices
    // snap onto the sculpted surface; the model is placed to merge into
    // another scene (the last two are set by callers and kept by Clear).
    bool GeometryReady = false;
    bool SnapSubdivision = false;
    bool PlacementMerge = false;
    // The model file the scene was imported from.
    comms::cStr SourceFileName;

    // The model for painting per pixel: the "ImportForDP" question, then one
    // texture (texel store) per texture set. False when the file cannot be
    // read, has no faces, or the question is cancelled.
    bool ImportModel(PaintScene* source, const char* path);
    // New geometry from a model file, keeping the paint: the layer stack
    // stays as it is (the same layer objects), the render targets take their
    // old sizes, and the paint of the old texel stores moves tile by tile
    // into the new stores' tiles of the same coordinates. A file that does
    // not load with faces changes nothing; an import that is cancelled or
    // fails brings the scene back from a safety copy saved first. True when
    // the new geometry was taken (scene/file/replace_geometry.cpp).
    bool ReplaceGeometry(const char* path);
    // The model as a reference object with its colour texture (or grey), no
    // question; a file that cannot be read leaves the scene empty.
    void ImportReferenceModel(PaintScene* source, const char* path);
    // The model for painting on micro-vertices (ptex: one texel rectangle per
    // quad face). False when the file cannot be read, has no faces, or the
    // question is cancelled.
    bool ImportModelForMicroVertices(const char* path, PaintScene* source, bool ptex);
    // Micro-vertices for a budget in polygons, spread by texture area.
    void BuildMicroVertices(double budget, bool smooth);
    // Micro-vertices of the Ptex groups: a power-of-two texel rectangle per
    // quad, packed into texture atlases; overrides (width, height per group)
    // replace the computed sizes where given and valid.
    void BuildPtexMicroVertices(const DynArray<std::pair<int, int>>& overrides, double budget, bool smooth);
    // Replaces the corner texture coordinates with those of another file of
    // the same model (optionally subdivided to match). False when the file
    // cannot be read or does not match.
    bool ImportUVLayout(const char* path);
    // Resets the four neighbour links, grid counts and flags of every face and
    // links faces across their first four edges.
    void LinkFaceNeighbours();
    // The shift that centres the bounds axis by axis (an axis whose minimum is
    // exactly 0 keeps 0); keeps the unshifted positions and moves every
    // position by minus the shift.
    void PlaceModel(const PaintScene* source, bool centre);

    // ---- Layer images of the layer stack files (layer_stack_images.cpp).
    // Images are TextureWidth x TextureHeight, rows from the top, of the
    // current render target's texel store (ActiveTextureSet), or rasterised
    // from the faces of the current texture set when it keeps none; null
    // when the store's size differs or the memory cannot be had. Free with
    // delete[].
    // TextureWidth and TextureHeight from the current render target's store.
    void SyncTextureSize();
    uint32_t* RenderLayerColorImage(int layerId);
    uint32_t* RenderLayerSpecularImage(int layerId);
    float* RenderLayerDepthImage(int layerId);
    // Writes an image of the texture size into the layer; false when the
    // current render target has no texel store of that size (a depth image
    // of the export size goes onto the faces when there is no store).
    bool WriteLayerColor(int layerId, const uint32_t* image, int width, int height);
    bool WriteLayerSpecular(int layerId, const uint32_t* image, int width, int height);
    bool WriteLayerDepth(int layerId, const float* image, int width, int height);
    // An image of TextureWidth x TextureHeight pixels 0xAARRGGBB (top row
    // first) over the current texture set into the layer: through its texel
    // store when it has one, else over every quad face (with filterFaces only
    // those of the current material or texture set), each texel sampled at
    // its texture coordinate. With a previous image only texels whose pixel
    // differs are written; a face block left without paint is dropped. The
    // colour import writes colour and coverage, the specular import the
    // specular byte (grey times alpha). The layer is recomposited.
    void ImportLayerColorImage(int layerId, bool filterFaces, const uint32_t* image, const uint32_t* previous);
    void ImportLayerSpecularImage(int layerId, bool filterFaces, const uint32_t* image, const uint32_t* previous);

    // ---- The screen bake and its way back (screen_bake.cpp,
    // screen_writeback.cpp; scene/picks/screen_bake.h).
    // Fills bake with what the current view shows of the visible faces in
    // the window (x, y, width, height) of a screen of screenWidth x
    // screenHeight pixels (all in the pixels of the image to be made).
    void BakeScreen(ScreenBake& bake, int x, int y, int width, int height, int screenWidth, int screenHeight);
    // A layer as the bake saw it: colour with its coverage in the alpha byte,
    // 0 where nothing was seen. New width x height array (delete[]).
    uint32_t* BakeLayerImage(const ScreenBake& bake, int layerId);
    // Grey diffuse shading by two lights fixed to the camera, and with
    // specularOut the grey specular image too. New arrays (delete[]).
    uint32_t* BakeLightmap(const ScreenBake& bake, uint32_t** specularOut);
    // An edited screen image of a bake (width x height, top row first) into
    // a layer: every visible, paintable point whose depth agrees with the
    // bake's depth buffer, that faces the eye and falls on a pixel that
    // differs from before (when given) takes the image colour by its weight.
    // Faces written are left in DirtyFaces, grid tiles in their changed sets.
    void ProjectImageToLayer(int layerId, int width, int height, const comms::cMat4& view, const float* depth,
                             const uint32_t* after, const uint32_t* before);

    // ---- Texture maps of the current texture set (texture_maps.cpp).
    // Every map is TextureWidth x TextureHeight, read from the current
    // render target's texel store when it keeps one, else rasterised face by
    // face in texture space (faces overlapping in texture space: the more
    // painted face wins). restrict keeps to the faces of ActiveMaterial or
    // ActiveTextureSet. Empty texels are border-filled, the image saved with
    // red in the first byte; true when a file was written.
    // TextureWidth and TextureHeight of the current texture set.
    void UpdateExportSize();
    bool ExportColorMap(const char* path, bool restrict);
    // The colour map as ExportColorMap writes it, at TextureWidth x
    // TextureHeight (not the export size), as a new array (delete[]); null
    // without memory or size.
    uint32_t* RenderColorMapImage(bool restrict);
    bool ExportSpecularMap(const char* path, bool restrict);
    bool ExportSpecularColorMap(const char* path, bool restrict);
    bool ExportEmissiveMap(const char* path, bool restrict);
    bool ExportEmissivePowerMap(const char* path, bool restrict);
    // Object or tangent space (the tangent frames are rebuilt first).
    bool ExportNormalMap(const char* path, bool tangentSpace, bool restrict);
    // Either name may be null.
    void ExportColorAndSpecular(const char* colourPath, const char* specularPath, bool restrict);
    // One face into the slots attached to op (one colour slot per pass);
    // position and normal buffers may be null.
    void RasterizeFaceMaps(int face, float* positions, float* normals, RastPN& op, bool tangentSpace);
    // One face's data of one layer: colour (alpha = coverage), specularity
    // as opaque grey, and depth along the base normal (layer 0: the
    // surface's distance from the base layer's reference points).
    void RasterizeFaceLayerColor(int face, uint32_t* buffer, int layerId, RastPN& op);
    void RasterizeFaceLayerSpecular(int face, uint32_t* buffer, int layerId, RastPN& op);
    void RasterizeFaceLayerDepth(int face, float* buffer, int layerId, RastPN& op);
    // The per-face forms of the layer images below, for texture sets
    // without a texel store (null when the memory cannot be had; the depth
    // image also when the layer has no record).
    uint32_t* RasterLayerColorImage(int layerId, bool restrict);
    uint32_t* RasterLayerSpecularImage(int layerId, bool restrict);
    float* RasterLayerDepthImage(int layerId, bool restrict);

    // ---- Face deletion (face_deletion.cpp)
    // Deletes the listed faces (a Ptex sub-face takes its whole group) and
    // renumbers every array densely.
    void DeleteFaces(DynArray<int>& faces);
    void DeleteSubObjectFaces(int subObject);
    void DeleteMaterialFaces(int material);
    // Scales the layer's paint at each point by its freeze value.
    void DeleteUnfrozenParts(int layerId);
    // Drops the texture sets, materials, sub-objects and render targets that
    // no face uses, and renumbers.
    void RemoveUnusedElements();

    // ---- Geometry passes of the imports
    // The completion of one subdivision level: with smooth the Catmull-Clark
    // positions (open edges pinned with pin), else nothing.
    void FinishSubdivisionLevel(bool pin, DynArray<uint8_t>& markers, bool smooth);
    // Moves every vertex of this (imported, subdivided) scene along its
    // corner normals onto the global paint model, where the surface lies
    // within 200 times the vertex's longest edge; then rebuilds the normals.
    void SnapVerticesToScene();
    // One surface undo step of the faces changed since the last step, redo
    // flag set (the stroke end).
    void PushSurfaceUndoStep();
    // Writes an RGBA image into the current layer (restricted to the current
    // texture set; otherwise into every texture set).
    void WriteImageToCurrentLayer(comms::cImage& image, bool restrict);
    // Paints an RGBA picture into the current layer over the current texture
    // set: its colour becomes the layer's colour, its alpha the opacity. On a
    // texel store the picture is first scaled to the store's size.
    void LoadImageIntoLayer(comms::cImage& image);
    // The picture of a loaded texture (read again by its file name) into the
    // specular channel of the current layer; see ImportSpecularImage.
    void ImportSpecularMap(int texture, bool currentTargetOnly);
    // Recomposites the dirty faces and rebuilds their patches and their
    // neighbours', so that normals and corners agree across the edges.
    void RefreshDirtyFacePatches();
    // The picture of a loaded texture (read again by its file name, rows
    // reversed as a colour texture's) into the current layer: with restrict
    // on the current render target's faces only, else on every render
    // target. A picture that cannot be read changes nothing (a log line).
    void ImportTextureToLayer(int texture, bool restrict);
    // The per-face micro-vertex build of the micro-vertex import (its
    // finishing pass is BuildFacePatchWithBaseJob).
    void BuildFaceMicroVertices(int face);
};

// While set, BuildFromPolyMesh keeps polygons with a repeated vertex (the
// reference-mesh import and the retopology merge hold it around their work).
extern bool KeepRepeatedVertices;

// Slots of MRenderTarget::Textures.
inline constexpr int kColourTexture = 0;
inline constexpr int kNormalTexture = 1;
inline constexpr int kSpecularTexture = 2;

// The highest LayerID that a layer may carry.
inline constexpr int kMaxLayerId = 8192;

// The resize tool's largest budget, in millions of texels.
inline constexpr int kMaxMegatexels = 2000;
// A budget in millions of texels as the texel total of ResizeTexelPatches:
// clamped to 0..kMaxMegatexels (0 for values that are not positive).
int TexelTargetFromMegatexels(float megatexels);

// The application's scene.
extern PaintScene AppScene;
// The scene's reference length; the automatic retopology sets it to 32
// voxel lengths of the volume it remeshed (0 until something sets it).
extern float SceneReferenceLength;

// Samples a w x h layer block at the centres of an nw x nh grid, each sample
// as MicroVertexLayerAt gives it; zero records without a block.
void ResampleLayerGrid(const LayerMicroVertex* data, int w, int h, LayerMicroVertex* out, int nw, int nh);
// The scene being processed: AppScene, except while a parallel face pass runs
// over another scene. The paint tools and per-face functions work on it.
extern PaintScene* CurrentPaintScene;
// Held by PaintScene::EnsureFaceLayerData for its whole run.
extern std::atomic<uint8_t> FaceLayerDataLock;

// The part of emptying a scene that reaches outside it, run by Clear at its
// points of the clearing order. step names the point: 1 module caches, widget
// pointers and the selection list (always); 2 exchange answer files (the
// application's scene, state not kept; the scene has emptied
// LastSceneFilePath); 4 tools, dead widgets, measuring scales (state not
// kept); 6 the face-record counter (always); 8 further scene-file state
// (always, after the scene emptied CurrentSceneName of the application's
// scene); 9 the tool record and the face buffer cache (state not kept); 10
// the change counter (always); 14 the element panels, their redraw bit and
// dead widgets (state not kept; the scene has deleted its backup items and
// emptied the undo store). Of these, the exchange answer files (2), the
// tools' reset to "StdPen" with the measuring scales (4), the face buffer
// cache (9) and the element panels (14) are reset (scene_clear.cpp).
void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState);
// Fills FaceIndexMap of a scene with subdivision weights: for each face the
// polygon of the imported model it was made from (-1 none). True when the
// map was filled (false without polygons).
bool BuildSubdividedFaceMap(PaintScene& scene);
// The file name of the application's paint model (for the window title when
// no scene file is open): the file it was imported from, empty without faces.
std::string PaintModelFileName();
// Enters the slider value types and the element classes of the paint model
// in the class registry (first frame, before "default.aco").
void RegisterPaintSceneClasses();

}  // namespace scene

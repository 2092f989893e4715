#pragma once
// UV_map_Tool: the tool of the UV room. It owns the retopology and UV mesh
// being edited, the drawn strokes of the strokes work mode, the selection
// kind, the work mode and the background preview of one chart. The
// retopology tool derives from it and reuses all of it. One global instance
// lives from start-up to exit; GetUVMapTool gives the one in use.

#include <atomic>
#include <cstdint>
#include <vector>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "comms/core/threads.h"
#include "paint/tools/basic_tool.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/uv/clustered_mesh.h"
#include "scene/model/uv_tool_records.h"

namespace comms {
class BaseMesh;
class PolyMesh;
}  // namespace comms

namespace ui {
class BaseWidget;
}

namespace voxel {
class CubPrim;
}

namespace retopo {

class UV_map_Tool;

// The background unwrap of one chart for the UV preview. The worker works
// on a chart record filled on the main thread and touches neither the tool
// nor its mesh; the tool's frame step adopts the finished preview and the
// faces' stretch into the mesh while Keep holds and the mesh kept its face
// count.
struct ChartPreviewJob {
    int32_t Lead = 0;
    int32_t chartId = 0;
    ChartPreview* chart = nullptr;  // the finished preview, handed over once
    std::atomic<bool> busy{false};
    // Cleared whenever the mesh state is written or read: a preview that
    // finishes afterwards is discarded instead of stored into a cluster.
    bool Keep = true;
    int64_t thread = -1;  // -1 before the first job
    UV_map_Tool* tool = nullptr;
    // The worker's input and result.
    UnwrapCluster* work = nullptr;  // owned
    int32_t chartFaces = 0;
    int32_t faceCount = 0;  // the mesh's face count at the start
    std::vector<FaceStretch> stretch;
    comms::ThreadHandle worker = nullptr;

    ChartPreviewJob() = default;
    ~ChartPreviewJob();
    ChartPreviewJob(const ChartPreviewJob&) = delete;
    ChartPreviewJob& operator=(const ChartPreviewJob&) = delete;

    // Starts a worker for the chart of the tool's mesh unless one runs; a
    // finished preview not yet adopted is dropped.
    void Start(int chartId, UV_map_Tool* tool);
    // The worker's entry.
    static uint32_t Run(void* job);
    // The frame step: once the worker is done, stores its preview as the
    // chart's cache and its stretch into the faces; true when it did.
    bool Adopt();
    // Waits for a running worker.
    void Join();
};

// A 16-byte record of the retopology editor's blocks.
struct EditorRecord16 {
    float Values[4] = {0, 0, 0, 0};
};
static_assert(sizeof(EditorRecord16) == 16);

class UV_map_Tool : public paint::BasicTool {
    QUIL_REFLECTED(UV_map_Tool)
public:
    UV_map_Tool();
    ~UV_map_Tool() override;
    UV_map_Tool(const UV_map_Tool&) = delete;
    UV_map_Tool& operator=(const UV_map_Tool&) = delete;
    // Drops the pending placement: the mesh waiting to be imported, its
    // preview, and the moving of the selection.
    void FreeOverlayMesh();

    // The mesh was built from the paint object's UV sets and follows the
    // scene's face rebuilds.
    bool MeshFromScene = false;
    // The tool's draw step also draws the paint and voxel scenes (the
    // retopology tool).
    bool DrawsScene = false;
    // The UV view ignores the texture aspect.
    bool IgnoreAspect = false;
    // Selection kinds: the first click decides (TweakAuto), or vertices,
    // faces, edges.
    bool TweakAuto = false;
    bool TweakAutoPicked = false;  // cleared with TweakAuto when a state is read
    bool TweakVerts = false;
    bool TweakFaces = false;
    bool TweakEdges = false;
    bool TweakEdgeLoops = false;
    bool TweakEdgeRings = false;
    // The edge last given to the edge split preview.
    int32_t SplitPreviewEdge[2] = {0, 0};
    DynArray<int> EditorList;
    scene::DrawnStrokeSet Strokes;
    int32_t EdgeExtrudeMethod = 3;
    int32_t EditorInt = 0;
    bool KeepEdgesWhileSmoothing = true;
    float SnapForce = 45.0f;
    bool SoftSplines = false;
    float DragStart[2] = {0, 0};
    bool StraightDrag = false;
    int32_t NumCylinderSegments = 12;
    float AutoSplineDencity = 1.0f;
    // Offset along the vertex normals at which the mesh is drawn in 3D.
    float RetopoExtrusion = 0.0f;
    bool InvSymmDirection = false;
    bool EditorFlags[2] = {false, false};
    int32_t EditorInts[2] = {0, 0};
    int32_t EditorStep = 0;
    // What the UV view works on.
    bool uvVerts = false;
    bool uvEdges = false;
    bool uvFaces = false;
    bool uvBody = true;
    bool uvBrush = false;
    bool uvTweak = false;
    bool uvSelect = true;
    bool uvManipulate = true;
    ClusteredMesh Mesh;
    // The stored work mode, an index over "UVWORKMODE"; read through
    // GetWorkMode.
    int UV_WorkMode = 1;
    ui::BaseWidget* UVView = nullptr;
    void* EditorPointers[3] = {nullptr, nullptr, nullptr};
    comms::BaseMesh* RefMeshPreview = nullptr;  // owned
    comms::PolyMesh* RefMesh = nullptr;         // owned
    bool RefMeshPending = false;
    EditorRecord16 EditorBlockA[4];
    comms::cVec3 EditorVectors[3];
    EditorRecord16 EditorBlockB[4];
    _str EditorText;
    ChartPreviewJob PreviewJob;
    Delimiter PanelDelimiter;

    // The texture height over width of the current UV set; 1 with
    // IgnoreAspect, without a width, or beyond the paint object's list.
    float TextureAspect();
    // Deletes the reference mesh and its preview; no placement pending.
    void ReleaseReferenceMesh();
    // A reference mesh is placed and the gizmo reports a handle in use.
    bool RefMeshGizmoBusy();
    // The effective work mode: stored mode 14 becomes the mode chosen for the
    // held modifier keys.
    int GetWorkMode();
    // Re-seeds the kept clusters and rebuilds the rest from the seams.
    void RebuildFaceIndex() { Mesh.RebuildFaceIndex(); }
    // The groups panel's add button: a shown group named "RetopoGroup%d"
    // with the first free d (up to 9999; else unnamed) becomes the current
    // group. Pushes its undo step.
    void AddRetopoGroup();

    // Drawn strokes: an end within 8 pixels of the point is picked up to be
    // continued; the stroke being drawn is dropped; all go.
    void PickUpStrokeEnd(const comms::cVec3& point);
    void DropPickedStroke();
    void ClearStrokes();

    // ---- hooks of the tool base
    float GetOrderKey() override { return 15.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override;
    void OnDeactivate() override;
    // Adopts a finished chart preview.
    void ProcessInput() override;
    bool OnRightDoubleClick() override;
    const char* GetHintKey() override { return "UVMAP_TOOL_HINT"; }
    // The status line while the tool works.
    const char* GetWorkHintKey() override { return "UVMAP_TOOL_HINT"; }
    const char* GetNameKey() override { return "UVMAP_TOOL"; }
    const char* GetRoomName() override { return "UV"; }
    void RaiseToolFlag() override { Mesh.Changed = true; }
    bool AllowsAreaStrokes() override { return true; }
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override { return false; }
    bool AllowsLineStrokes() override { return false; }
    bool IsPointerOverHandle() override { return RefMeshGizmoBusy(); }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // Store files of kind "UV" ("*.uv"): the full mesh record and the drawn
    // strokes.
    void GetStoreKind(_str* kind, _str* extension) override;
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    // The "UVM1" chunk: the full mesh record alone.
    uint32_t GetSceneChunkTag() override { return kSceneChunkTag; }
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;

    static constexpr uint32_t kSceneChunkTag = 0x55564D31u;  // "UVM1"

    // ---- picks (retopo/uv/retopo_pick.cpp)
    // The work mode measures picks in world units against the pen radius:
    // every mode except 4, 5, 8, 9, 10, 11, 12, 14 and 15.
    virtual bool UsesPenRadius();
    // The size factor of edge picks: 2.5 in work modes 1 and 2, else 1.
    virtual float PickSizeFactor();
    // The mirror counterpart of a pick of the mesh under every mirror
    // combination of the flagged axes (the last one wins); empty with
    // symmetry off.
    RetopoPick MirrorPick(const RetopoPick& pick);
    // The pointer's place along the hovered edge, 0 to 1 from its smaller
    // vertex (0 without one); draws the split preview there and remembers
    // the edge in SplitPreviewEdge (retopo/uv/edge_rings.cpp).
    float HoveredEdgeParameter();
    // Rebuilds the mesh's PathVerts through its PathPoints when the points
    // or the path criteria changed (retopo/uv/vertex_paths.cpp).
    void UpdatePathVerts();

    bool active = false;

private:
    // The reflected commands of the tool's panel.
    void ClearClustersCommand();
    void ClearEdgesCommand();
    void AutoEdgesCommand();
    void ApplyUVCommand();
    void StoreUVCommand();
    void RestoreUVCommand();
};

// The global UV mapping tool.
UV_map_Tool& GlobalUVMapTool();
// The UV tool in use, never null: the active tool when it is a UV mapping
// tool (then remembered), else the one remembered last, else the global
// retopology tool.
UV_map_Tool* GetUVMapTool();
// Forgets the remembered tool (tests).
void ForgetRememberedUVTool();
// The global retopology tool. Absent: the global UV tool.
UV_map_Tool* GetRetopoTool();
// Enters the global UV tool into the tool registry as "uv_mapper_tool".
void RegisterUVMapTool();

// The defaults of a new face: shown, in the current group of the UV tool's
// mesh, UV set 0.
void InitClusteredFace(ClusteredFace& face);
// Rebuilds the global UV tool's mesh from the paint scene when it follows
// the scene.
void RebuildUVToolMeshFromScene();

// The outline of a face and a vertex marker, lifted along the normals by the
// UV tool's RetopoExtrusion.
void DrawFaceOutline(const ClusteredMesh& mesh, int face, uint32_t colour);
void DrawVertexMarker(const ClusteredMesh& mesh, int vertex, uint32_t colour);

// The axes of the box become the principal axes of the retopology
// selection (the box dialog's "ToLocalSpace").
void AlignBoxWithSelection(voxel::CubPrim& box);

// The program-wide gizmo of a reference mesh being placed: deleted when the
// UV tool has no reference mesh and none pending.
void ReleaseReferenceGizmo();
// A panel button's callback: the gizmo is released and the widget marked.
bool ReleaseGizmoAndMark();

// The three settings that stored work mode 14 turns into while Ctrl, Shift
// or both are held ("CTRL_Tool", "SHIFT_Tool", "CTRL_SHIFT_Tool").
extern int CtrlToolMode;
extern int ShiftToolMode;
extern int CtrlShiftToolMode;

}  // namespace retopo

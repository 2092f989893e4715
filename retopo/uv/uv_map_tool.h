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
#include "retopo/mesh/clustered_mesh.h"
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
    // preview, and the moving of the selection (retopo/mesh/mesh_import.cpp).
    void FreeOverlayMesh();
    // Starts a placement with the box dialog: the mesh file of path loaded,
    // brought into the paint model's space and shown until Enter imports it
    // (above 20,000 vertices only after a question); an empty path places
    // the selection, whose box turns with transform when one is given.
    void BeginPlacement(const char* path, const comms::cMat4* transform);
    // Enter during a placement: the selection keeps where it went; a mesh
    // file is imported through the box's transform, its vertices snapped
    // when the user says so.
    void FinishPlacement();
    // Closes the box dialog unless a placement is pending.
    void DropIdleGizmo();
    // The selection being placed follows the box's transform since it was
    // last applied; a drag of a box handle starts with a "TRUN" step.
    // Every frame.
    void FollowPlacementGizmo();
    // The file of the pending placement and the transform it is imported
    // with.
    _str PlacementPath;
    comms::cMat4 PlacementMatrix = comms::cMat4::Identity;
    // The box's transform when a selection placement began and when it was
    // last applied to the selection.
    comms::cMat4 PlacementStartTransform = comms::cMat4::Identity;
    comms::cMat4 AppliedGizmoMatrix = comms::cMat4::Identity;

    // The mesh was built from the paint object's UV sets and follows the
    // scene's face rebuilds.
    bool MeshFromScene = false;
    // The paint scene's topology (SceneTopologyOf) when the mesh was last
    // built from it or wrote its UV sets into it.
    uint64_t SceneTopology = 0;
    // The scene's vertex positions (display-scaled) as the mesh last took
    // them: a vertex the scene moved since then (a sculpt undone, a morph)
    // is moved in the mesh too, while one only the tool moved keeps its place.
    DynArray<comms::cVec3> ScenePositions;
    void RememberScenePositions();
    void FollowScenePositions();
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
    // Shift was held as the straight cut was pressed: the cut keeps to the
    // dominant screen axis of its drag.
    bool StraightAxisLock = false;
    // The far end of the straight cut: the pointer, reduced to the dominant
    // axis of its offset from DragStart under the axis lock.
    void StraightCutEnd(float out[2]) const;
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
    comms::BaseMesh* ImportPreviewMesh = nullptr;  // owned
    comms::PolyMesh* PendingImportMesh = nullptr;         // owned
    bool TransformingSelection = false;
    EditorRecord16 EditorBlockA[4];
    comms::cVec3 EditorVectors[3];
    EditorRecord16 EditorBlockB[4];
    _str EditorText;
    ChartPreviewJob PreviewJob;
    Delimiter PanelDelimiter;

    // The texture height over width of the current UV set; 1 with
    // IgnoreAspect, without a width, or beyond the paint object's list.
    float TextureAspect();
    // A placement runs and a handle of its box is under the pointer or
    // dragged.
    bool IsGizmoBusy();
    // The effective work mode: stored mode 14 becomes the mode chosen for the
    // held modifier keys.
    int GetWorkMode();
    // Re-seeds the kept clusters and rebuilds the rest from the seams.
    void RebuildFaceIndex() { Mesh.RebuildFaceIndex(); }
    // The groups panel's add button: a shown group named "RetopoGroup%d"
    // with the first free d (up to 9999; else unnamed) becomes the current
    // group. Pushes its undo step.
    void AddRetopoGroup();
    // The crease angle dialog, then the sharp edges become seams and the
    // edge selection is emptied (retopo/tool/retopo_placement.cpp).
    void MarkSharpEdgesAsSeams();

    // What lies under the pointer joins the selection (vertices, edges,
    // faces by the element switches, each with its neighbours inside the
    // pen radius): a gesture's first pick over nothing without modifiers
    // empties it, Shift adds, Ctrl removes (retopo/uv/pointer_selection.cpp).
    void SelectHovered(bool startOfGesture);
    // The UV elements inside the selection shape just drawn, whose bounds
    // are rect {x, y, width, height} in window pixels; false when the
    // shape lies wholly outside the UV preview.
    bool SelectUVByShape(const float rect[4]);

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
    // The scene's drawable meshes were made again (after an undo, a merge,
    // an import, a face or UV change): the mesh is marked changed; a mesh
    // that follows the scene is built again from it when the scene's faces,
    // corners or vertices are no longer the ones it was built from. A scene
    // whose topology stayed (faces hidden, UVs written by this tool) leaves
    // the mesh and its selection as they are.
    void OnSceneMeshesCreated() override;
    // Adopts a finished chart preview.
    void ProcessInput() override;
    bool OnRightDoubleClick() override;
    // ---- keys, double clicks and the UV preview press (retopo/uv/key_hooks.cpp)
    // The placement's box first, then the keys of the work modes; true when
    // the key was taken.
    bool OnKeyDown(int key) override;
    // The select mode grows the selection to its whole piece (at most 1000
    // rounds); path points go; the quads mode presses again; the UV modes
    // select the UV island under the pointer.
    bool OnLeftDoubleClick() override;
    // The UV edge loop under the pointer in the UV modes.
    bool OnMiddleDoubleClick() override;
    // The scene reset: the placement ends, the mesh and strokes go (the
    // retopology mesh stays while a model is opened), the current UV set
    // becomes 0.
    void ResetState() override;
    const char* GetHintKey() override { return "UVMAP_TOOL_HINT"; }
    // The status line while the tool works.
    const char* GetWorkHintKey() override;
    const char* GetNameKey() override { return "UVMAP_TOOL"; }
    const char* GetRoomName() override { return "UV"; }
    void RaiseToolFlag() override { Mesh.Changed = true; }
    bool AllowsAreaStrokes() override { return true; }
    // A selection shape drawn over the UV preview selects its UV elements:
    // the shape buffers go, an outline shape (lasso, contour, spline) is
    // rasterised again for the inside test, then SelectUVByShape
    // (retopo/uv/pointer_selection.cpp).
    void DoDab(float x, float y, float width, float height) override;
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override { return false; }
    bool AllowsLineStrokes() override { return false; }
    bool IsPointerOverHandle() override { return IsGizmoBusy(); }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The UV sets, the element switches, the checker and the brush options
    // (retopo/uv/uv_pen_panel.cpp).
    void BuildPenPanel() override;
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
    virtual bool PicksIn3D();
    // The options bar shows the pen radius only in the modes that use it.
    bool ShowsRadiusControls() override { return PicksIn3D(); }
    // The size factor of edge picks: 2.5 in work modes 1 and 2, else 1.
    virtual float PickSizeFactor();

    // ---- work modes (retopo/uv/work_modes.cpp); each answers for the
    // effective mode of GetWorkMode.
    virtual bool PicksEdges();           // modes 1, 2, 3
    virtual bool PicksVertices();        // never
    virtual bool PicksFaces();           // modes below 3
    virtual bool PreviewsEdgeRing();     // never
    virtual bool PreviewsEdgeLoop();     // mode 2, or mode 1 with Shift
    virtual bool IsSplitEdgesMode();     // mode 8
    // Modes 6 and 7, or 13 moving vertices or edges.
    virtual bool DragsVertices();
    // The right button held, or DragsVertices.
    virtual bool PreviewsAffectedVertices();
    // Mode 11, a right-button slide, or 13 moving edges.
    virtual bool SlidesEdges();
    virtual bool BuildsPolygon();        // modes 3 and 4
    virtual bool IsDeleteEdgesMode();    // mode 9
    virtual bool IsCollapseEdgesMode();  // mode 10
    virtual bool IsBrushTweakMode();     // mode 7
    virtual bool IsBrushRelaxStroke();   // mode 7 with Shift
    // The selections persist between frames instead of following the hover.
    virtual bool KeepsSelection();
    virtual bool AllowsMeshEdits();      // always
    virtual bool IsAddPointsMode();
    virtual bool IsAddCapsMode();
    // Steps step places (-1 Up, +1 Down) through the tool's order of work
    // modes; false when the tool has none.
    virtual bool StepWorkMode(int step);
    virtual void ToggleToolWindow();
    // In the modes that do not pick in 3D, the world radius that spans 8
    // pixels at the cursor point; the radius stays where that is not finite.
    void FixedCursorRadius(float* radius);
    // The placement gizmo's key handling; false (key not taken) without one.
    bool ForwardKeyToPlacementGizmo(int key);
    // Right-button navigation over the model is free of the tool's own
    // right-button work: dragging the hovered vertex, the selection, or
    // closing the cell of points under the pointer into a face.
    bool AllowsRightNavigation();
    // In the points mode, the open points around p that a right press there
    // closes into a face, in their order (3 with Shift held, else 4); false
    // (corners emptied) where no face would be made.
    bool PointsFaceAt(const comms::cVec3& p, DynArray<int>& corners);
    // The UV preview window is shown and under the pointer.
    bool PointerOverToolWindow();

    // The move switch of the selection mode and the right-button slide.
    int32_t SelectionMove = 0;
    bool RightButtonSlide = false;

    // ---- the right button (retopo/uv/secondary_hooks.cpp)
    // The press: path points go, the points mode makes a face from the open
    // points around the cursor (false then), other modes start a right drag
    // of the element under the pointer. True when consumed.
    bool OnRightButtonDown() override;
    // The release: the caps mode closes the nearest hole with one face; a
    // single dragged vertex lands on a vertex within 16 pixels and welds
    // (true then); a temporary selection of the press is dropped.
    bool OnRightButtonUp() override;
    // The press selected what it drags; the release drops it again.
    bool RightPressSelected = false;

    // ---- the left button and the pointer moves (retopo/uv/pointer_hooks.cpp)
    // The press edits by work mode; true when consumed.
    bool OnLeftButtonDown() override;
    // Carries the selection drag (true), tweak and slide drags and strokes on.
    bool OnMouseMove() override;
    // Ends strokes and drags: a single dragged vertex lands on a vertex
    // within 12 pixels and welds; a slide welds the ends of its edges. True
    // only over the UV preview window.
    bool OnLeftButtonUp() override;
    // A click of the polygon and quad modes on the chain: closes it into a
    // face, cuts a face from vertex to vertex or from edge to edge, or fixes
    // the point under the cursor. True after a cut through faces.
    bool ChainClick();
    // A press of the strokes mode: on the surface a knot drag, a pick, a
    // split, a join or a new point (Ctrl); off it a straight line starts.
    void StrokePress(bool onSurface, const comms::cVec3& point);
    // Set by a selection click, cleared by the first move without the left
    // button.
    bool SelectionDragActive = false;
    // The surface point where a drag began, or where the last move ended.
    comms::cVec3 DragAnchor{0, 0, 0};

    // ---- framework answers of the work modes
    paint::ToolIcon GetIcon() override;
    int GetPenPanelState() override;
    int GetMenuState() override;
    int GetMemberMask() override;
    // Eight quick-access preset slots instead of the usual ten.
    int GetModeTypeCount() override { return 8; }
    Enumerator* GetModeList() override;
    int SetMode(int i) override;
    int GetModeIndex() override;
    // The command buttons of the UV element chosen, and a pressed one
    // (retopo/uv/uv_commands.cpp).
    Enumerator* GetCommandList() override;
    void RunCommand(int i) override;
    void AdjustCursorRadius(float* radius) override { FixedCursorRadius(radius); }
    // The navigation asks this of the bindings of the right button over the
    // model (and of the pen tweaks); off the model they stay free.
    bool AllowsPenGestures() override { return AllowsRightNavigation(); }

    // ---- the per-frame hook (retopo/uv/uv_frame_hook.cpp), run by
    // ProcessInput: the unwrap at a mode change, the preview window, the
    // groups, the path prompts, the UV element conversions, brush and tweak.
    void RunFrameHook();
    // The "RetopoGroups" panel, built again when the groups' layout changed
    // or the panel was closed.
    void UpdateGroupsPanel();
    ui::BaseWidget* GroupsPanel = nullptr;

    // ---- the UV preview window (retopo/uv/uv_preview_window.cpp)
    // Creates the window "UV_PREV" unless it exists (when the user closed
    // it, the next call makes a new one) and hides it in the modes above 2
    // unless it is docked.
    void CreatePreviewWindow();
    // Shows or hides the floating window of the preview; a docked one stays.
    void ShowPreviewWindow(bool visible);
    // Takes the preview away when its tool is put down: hidden, left to the
    // widget sweep with the floating window it stands alone in, forgotten.
    void ClosePreviewWindow();
    // Where the preview's floating window was put, by the tool column width
    // of the time (-1: not followed: docked, moved by the person or none).
    int PreviewColumn = -1;
    float PreviewPlacedX = 0;
    // The window's paint callback: the layout, selection, pointer
    // highlights, brush and transform control; false (the kit draws on).
    bool DrawPreviewWindow();
    // The window's press: a handle under the pointer starts its drag
    // (after an undo step), else the press goes to the mesh at its UV point.
    bool OnUVPreviewPress();
    // The wheel over the window zooms the preview (a notch as a 40-pixel
    // zoom drag) instead of changing the pen; true when it did.
    bool OnUVPreviewWheel();
    // "UV_PREV" of the "Popups" menu: the window made when missing, then
    // handled as a click on its dock header.
    bool PopupsPreviewItem();
    void AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) override;

    // ---- the viewport draw step (retopo/uv/viewport_draw.cpp)
    void RenderScene() override;
    void DrawPlacementPreview();
    bool SplitPreviewKeyFlag = false;
    bool SplitPreviewActive = false;
    float SplitFraction = 0;
    int32_t DragState = 0;
    // Set by the extrude command: the border-edge extrusion follows the cursor.
    int32_t ExtrudeArmed = 0;
    // The vertex a dragged vertex would merge into this frame, -1 none.
    int32_t MergeTarget = -1;

    // ---- construction previews (retopo/uv/construction_previews.cpp)
    // Caps, added points, the polygon or quad being built and the stroke
    // segment, each in its mode; the polygon's last point follows the pointer.
    void DrawConstructionPreviews();
    // The quad strip's new corners (PendingChain of 5) towards the point.
    void UpdateQuadPreview(const comms::cVec3& point);
    // The polygon's floating point at the point; closes on the first point.
    void UpdateFloatingPoint(const comms::cVec3& point);
    // The polygon under construction; the last entry follows the pointer.
    DynArray<CutPoint> PendingChain;
    // One face through a closed chain (its last point on its first): points
    // closer than 0.01 to the one before count once, at least three corners
    // are needed, free points become vertices and keep their new index.
    // Under symmetry with ShowMirrored off the mirrored chain first
    // (retopo/mesh/face_creation.cpp).
    void AddChainPolygon(DynArray<CutPoint>& chain, bool isMirrorCall = false);
    // Which new corner of the two-point quad is fixed: 0 none, 1 or 2.
    int32_t QuadCornerState = 0;
    // The pen radius taken when a quad strip starts or a polygon closes.
    float ClosedQuadRadius = 0;
    // The mirror counterpart of a pick of the mesh under every mirror
    // combination of the flagged axes (the last one wins); empty with
    // symmetry off.
    RetopoPick MirrorPick(const RetopoPick& pick);
    // The pointer's place along the hovered edge, 0 to 1 from its smaller
    // vertex (0 without one); draws the split preview there and remembers
    // the edge in SplitPreviewEdge (retopo/mesh/edge_rings.cpp).
    float HoveredEdgeParameter();
    // Rebuilds the mesh's PathVerts through its PathPoints when the points
    // or the path criteria changed (retopo/mesh/vertex_paths.cpp).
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

// The shortest walk over boundary and loose edges (at most depth + 1 of
// them) from start to target; its points are appended to chain and its
// length (plus lengthSoFar) returned, or FLT_MAX when none is found. At the
// last level the first neighbour that is not the target ends the search.
float BoundaryPathSearch(ClusteredMesh& mesh, int start, int target, DynArray<CutPoint>& chain, int depth,
                         float lengthSoFar);
// A point of the chain stands on or beside a vertex that is gone: beyond
// the vertex list or parked (as deletes and undo steps leave the vertices
// they took away).
bool ChainRefersToGoneVertices(const ClusteredMesh& mesh, const DynArray<CutPoint>& chain);

// The global UV mapping tool.
UV_map_Tool& GlobalUVMapTool();
// The UV tool in use, never null: the active tool when it is a UV mapping
// tool (then remembered), else the one remembered last, else the global
// retopology tool.
UV_map_Tool* GetUVMapTool();
// Forgets the remembered tool: the retopology tool answers again until a UV
// tool is used (the program's end).
void ForgetRememberedUVTool();
// The global retopology tool (retopo/tool/retopo_room_tool.cpp).
UV_map_Tool* GetRetopoTool();
// Enters the global UV tool into the tool registry as "uv_mapper_tool".
void RegisterUVMapTool();

// The defaults of a new face: shown, in the current group of the UV tool's
// mesh, UV set 0.
void InitClusteredFace(ClusteredFace& face);
// Rebuilds the global UV tool's mesh from the paint scene when it follows
// the scene.
void RebuildUVToolMeshFromScene();
// The counts of the paint scene's faces, corners, vertices and face rings,
// folded into one value: it changes with any change of the scene's faces.
uint64_t SceneTopologyOf(const scene::PaintScene& s);
// Set by a mesh while it writes its UV sets into the paint scene, cleared
// after: the rebuild of the scene's meshes that follows is the mesh's own,
// so the tool that owns it keeps its mesh and selection.
extern const ClusteredMesh* MeshWritingScene;

// The outline of a face and a vertex marker, lifted along the normals by the
// UV tool's RetopoExtrusion.
void DrawFaceOutline(const ClusteredMesh& mesh, int face, uint32_t colour);
void DrawVertexMarker(const ClusteredMesh& mesh, int vertex, uint32_t colour);

// The axes of the box become the principal axes of the retopology
// selection (the box dialog's "ToLocalSpace").
void AlignBoxWithSelection(voxel::CubPrim& box);

// A polygon mesh copied into the mesh: each source group becomes a new
// shown group under a name no group has (trailing digits replaced by 1 ..
// 999), positions go into the paint model's space and through transform
// (a mirroring one reverses the corner order), v becomes 1 - v, edges where
// three or more distinct UVs meet become seams, and with snap the new
// vertices go onto the sculpture. Polygons naming vertices the source lacks
// are dropped, and a polygon naming UVs it lacks gets no UVs. True, also
// for a null source (nothing changes). Pushes no undo step.
bool ImportMeshToRetopo(ClusteredMesh& mesh, const comms::PolyMesh* source, const comms::cMat4* transform, bool snap);
// The placement's questions are asked (off for scripted imports).
extern bool PlacementQuestions;

// The three settings that stored work mode 14 turns into while Ctrl, Shift
// or both are held ("CTRL_Tool", "SHIFT_Tool", "CTRL_SHIFT_Tool").
extern int CtrlToolMode;
extern int ShiftToolMode;
extern int CtrlShiftToolMode;

}  // namespace retopo

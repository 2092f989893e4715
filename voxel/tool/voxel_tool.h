#pragma once
// The voxel sculpt tool: what other folders ask of it, its program-wide state
// and the part of the tool object that keeps its settings consistent. The
// tool's input, modes, panels and drawing join the object with the rest of
// the voxel tool.

#include <cstdint>

#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ui/kit/object_browser.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "ui/kit/curve.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/pick_params.h"
#include "voxel/primitives/primitives.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// The voxel tool's current mode word.
int VoxelToolMode();
// The sub-mode of the current mode (its option list's choice): "ExtrudeDir"
// in modes 50 and 51 (mode 52 its own copy), "TRN_MODE" in mode 16, else 0.
int VoxelToolSubMode();

// The scene's two measurement scale factors, used when scene sizes are shown
// in units; the options set them to 1.
extern float MeasurementScales[2];

// The viewport light direction used by the shading (not normalised); the
// options copy it from and to "LightDirX", "LightDirY", "LightDirZ".
extern float LightDirection[3];
// The light colour of the scene shaders ((1, 1, 1, 1) at start), and the
// shadow map's transform and texture (-1 none), set by the turntable and
// shadow passes.
extern float SceneLightColor[4];
extern comms::cMat4 ShadowMapTransform;
extern int ShadowMapTexture;

// The voxel pick's include-hidden switch: the pick also hits hidden faces
// while it is on. Off at start.
extern bool PickIncludesHidden;
// A pick is suspended (no pick is made). Off at start.
extern bool PickSuspended;
// Refreshes the voxel layer-tree widget (voxel/layers/layer_panel.cpp).
void RefreshVoxelLayerTree();

// The custom voxel tool presets: loaded once per run; the settings of the
// current custom tool stored.
void ReloadCustomToolPresets();
void SaveCurrentCustomToolPreset();

// ---- program-wide state of the tool

// The tool mode: 0-60 built-in modes (21 and 22 transform, 23 array, 24
// axial clones), 189 and above a registered extension.
extern int CurrentVoxMode;
// Back to the mode a new process starts in, without an extension (the end of
// a program run: a run started again in this process starts there).
void ResetVoxelToolMode();
// The tool's secondary mode number (the ruler's kind in mode 14, 0 at start).
extern int CurrentVoxSubMode;
// "DrawOnPlane": the screen-area strokes of the modes that allow it draw on
// the picked plane instead of the surface.
extern bool DrawOnPlane;
// Copies of the axial-clone mode ("NumAxialClones", 2..16 in the panel).
extern int NumAxialClones;
// The tool's two axis points (world space): the axis of the axial clones.
extern comms::cVec3 AxialAxisStart, AxialAxisEnd;
// "ClickToPickObject": a click picks the object under the cursor in the
// transform modes.
extern bool ClickToPickObject;
// The volumes that the array and axial-clone modes copy, filled by the tool.
extern DynArray<VolumeObject*> CloneTargetVolumes;
bool IsCloneTargetVolume(const VolumeObject* volume);

// The branch under the pointer found by the tool's last surface pick; null
// when the pick found none.
extern VoxTreeBranch* LastSurfacePickBranch;

// The transform gizmo's frame, read by the transform modes 21 and 22.
struct VoxelGizmoFrame {
    comms::cVec3 pivot{0, 0, 0};
    comms::cVec3 axisX{1, 0, 0}, axisY{0, 1, 0}, axisZ{0, 0, 1};
};
extern VoxelGizmoFrame GizmoFrame;

// The flatten-flow curve of the flattening surface brushes.
extern ui::One2DCurve FlattenFlowCurve;

// The settings of the array mode.
class WrapToolParams : public BaseClass {
public:
    static constexpr const char* kClassName = "WrapToolParams";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new WrapToolParams(); }
    ClassRecord* GetClassRecord() override {
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
        return record;
    }
    bool HasMembers() override { return true; }
    // "WrapType", the two switches, then the bend members (mask 1) and the
    // twist members (mask 2); "WrapSegments", "StepScale" and "SelfOverlap"
    // are listed for both.
    void RegisterMembers() override;
    // 1 << WrapType: the members of the chosen wrap.
    int GetMemberMask() override { return 1 << (WrapType & 31); }

    // Appends one volume-to-world transform per copy (WrapSegments of them,
    // raised to 1 when not positive): the volume's transform followed by the
    // copy's bend or twist. Without a usable step length (ExtentMax -
    // ExtentMin not positive) every copy is the volume's own transform.
    void BuildInstances(VolumeObject* volume, DynArray<comms::cMat4>& out);
    // The wrapped position of a point (the point itself without a usable
    // step length).
    comms::cVec3 WrapPoint(float x, float y, float z) const;
    // Applies the wrap to the volume: with MergeToSeparateInstances the
    // volume re-voxelised from its surface and one instance layer per
    // further copy, otherwise every copy merged into the volume and into
    // its child layers.
    void Apply(VolumeObject* volume);
    // The live wrap of the volume's cell meshes from their rest positions.
    // With checkForChanges: nothing while the left button is held (unless
    // PreviewImmediately), else a recompute when the settings, the gizmo's
    // pivots or the volume changed. With recompute: the frame and the
    // extent measured from the gizmo and the rest vertices first. The shown
    // child layers follow.
    void UpdatePreview(VolumeObject* volume, bool checkForChanges, bool recompute);

    int WrapType = 0;  // 0 "WRAP_BEND", 1 "WRAP_TWIST"
    bool MergeToSeparateInstances = false;
    bool PreviewImmediately = false;
    int WrapSegments = 1;
    float StartAngle = -180.0f;  // degrees, bend
    float EndAngle = 180.0f;     // degrees, bend: reached after WrapSegments steps
    float TwistAngle = 0.0f;     // degrees per step, twist
    float ForwardStep = 0.0f;    // bend: advance along the axis per step
    float StepScale = 1.0f;      // scale per step (a floor of 0.001 applies)
    // Measured by the tool: the extent along the measuring axis (shrunk by
    // SelfOverlap / 200 of its length at each end), the frame (AxisW the wrap
    // axis) and the pivot.
    float ExtentMin = 0.0f, ExtentMax = 0.0f;
    float SelfOverlap = 0.0f;
    comms::cVec3 AxisU{1, 0, 0}, AxisV{0, 1, 0}, AxisW{0, 0, 1};
    comms::cVec3 Origin{0, 0, 0};
    // The preview's change key, and a counter that forces a new preview
    // when raised.
    int32_t ChangeKey = 0;
    int32_t ChangeCounter = 0;
};

// The voxel tool's mode lists: "VOXMODES" (voxel mode or no volume),
// "VOXSURFMODES" (surface mode) and "VOXSURFMODES2" (surface mode, cached).
// Each is filled on first use and completed with the extensions' entries;
// the surface lists come from the source list "VOXSURFMODES0".
// InvalidateModeLists empties the four so that they are built again and
// renumbers the extensions from 189 in list order.
Enumerator* VoxelModeList();
Enumerator* SurfaceModeList();
Enumerator* CachedSurfaceModeList();
// The list of the current volume's state.
Enumerator* CurrentModeList();
void InvalidateModeLists();
// Counts the calls of InvalidateModeLists: the tool's panels rebuild when it
// changes.
extern int ExtensionChangeCount;

// After an edit: the world box of the volume's changed cells (a cell's mesh
// bounds where it has vertices, else its centre, cell x 8 + 4) becomes the
// region of the last edit, and the scene bounds grow to hold it. Nothing
// when no cell is marked changed.
void RecordEditBounds(VolumeObject& volume);
extern comms::cBounds LastEditBounds;

// Mode classes.
bool InSurfaceMode(const VolumeObject* volume);
bool IsCachedVolume(const VolumeObject* volume);
bool IsSurfaceToolActive();
bool SurfaceWorkOnVoxels();
bool CanInvertAction();
bool WorksOnSurface();
bool ContinuesFromFirstPoint();
bool UsesStrokePlane();

// The per-mode "InvertToolAction" flag; a mode outside 0..4095 reads 0 and
// is not written.
extern uint8_t InvertActionByMode[4096];
bool InvertActionOfMode(int mode);
void SetInvertActionOfMode(int mode, bool on);
// Whether the current extension of the active voxel tool asks for the dab
// radius to follow the pen pressure (the general brush's "radiusVariation").
bool ExtensionVariesRadius();

// The mode to return to when the current volume leaves or enters surface
// mode (0 and 41 at start).
extern int LastVoxelMode, LastSurfaceMode;
// 0: merge objects by pen strokes ("MRG_PEN"); 1: with a transform
// ("MRG_TRANSFORM", at start).
extern int MergeMode;
// How often the merge asked "KEEP_SCALE_QUESTION" since the last ReleaseWork.
extern int MergeScaleAsked;
// True while the waiting merge object is a piece cut or copied out of the
// sculpture itself (Clone, Cut & clone), false for a model from a file.
extern bool MergeObjectFromSculpture;
// The companion of CurrentVolume that every loop over volumes saves and
// restores with it.
extern VolumeObject* CurrentVolumeAlt;
// The frame's visible instances, refilled at the start of each frame.
extern InstanceList VisibleInstances;
// Set by the first apply by Enter of the run; never cleared.
extern bool AppliedByEnter;
// Raised for the whole of a simple import (a model placed, scaled and
// applied at once by the File menu, a drop or a script).
extern bool SimpleImportActive;
// The tool's operation flag: input runs during a curve stroke.
extern bool VoxelToolOperation;
// The stored scene bounding box.
extern comms::cBounds VoxelSceneBounds;

// The key of a mode's tool preset: "VOXTOOL_#" and the extension's preset
// name, or the mode number in two digits.
std::string ModePresetKey(int mode, VoxelExtension* extension);

class VoxelSculptTool : public paint::BasicTool {
    QUIL_REFLECTED(VoxelSculptTool)
    VoxelSculptTool();
    ~VoxelSculptTool() override;
    VoxelSculptTool(const VoxelSculptTool&) = delete;
    VoxelSculptTool& operator=(const VoxelSculptTool&) = delete;

    // Between OnActivate and OnDeactivate.
    uint8_t Active = 0;
    // Set at construction and by ReleaseWork: the next activation puts the
    // box handle at the origin.
    uint8_t NeedsPivotReset = 1;
    CurveSet Curves;      // every mode but 39
    CurveSet TextCurves;  // mode 39 (text)
    CurveSet SpareCurves;
    StrightHandlers SHandler;  // the transform gizmo with its pose list
    CubPrim CHandler;          // the box handle
    // The tool's own handle scheme: shown in the placement modes, where it
    // runs the box handle's placer as its child (TogglePlacerScheme).
    WidgetsScheme PlacerScheme;
    WrapToolParams WrapParams;
    PickPlaneParams PickPlParams;
    // The tool's two object browsers: the meshes of the curves and the
    // models to merge.
    app::ObjBrowser CurveMeshBrowser, ModelBrowser;
    // Set while the tool reads or writes its settings file: every member
    // takes part.
    uint8_t SavingAllMembers = 0;
    // The item last picked in the options panel.
    BaseClass* PickedPanelItem = nullptr;

    // The curve set of the current mode.
    CurveSet& ModeCurves() { return CurrentVoxMode == 39 ? TextCurves : Curves; }

    // Reads "ToolsPresets/VoxelToolSets.xml" (on activation); a flatten-flow
    // curve with no points or more than 16 becomes the straight line.
    void LoadToolSets();
    // Writes the settings file with every member.
    void SaveToolSets();
    // Gives the flatten-flow curve the current mode's (or extension's)
    // default end values.
    void ResetFlowCurve();
    // Makes current the primitive whose preset key follows the
    // "$VoxelSculptTool::" prefix of the widget being handled.
    void OnPrimitiveButton();
    // Puts the primitive being edited back into the primitive list, resets
    // the reflected members and sets "ClickToPickObject" again.
    void ResetMembers(void* obj) override;

    // ---- hiding and freezing of surface-mode vertices. The selector -1
    // names every volume, -2 - i the volume at index i of VolumeList; only
    // shown volumes take part. Each changed cell is backed up first and
    // marked mesh-edited.
    void HideSurfaceVertices(int selector);
    void UnhideSurfaceVertices(int selector);
    void FreezeSurfaceVertices(int selector);
    // Every shown volume, in surface mode or not.
    void UnfreezeSurfaceVertices();
    // Every shown volume in surface mode; backup copies every meshed cell.
    void InvertSurfaceFreeze(bool backup);
    // Freeze from the alpha of a paint layer's vertex colours (alpha x 256,
    // 255 fully frozen); cells without the layer are freed (or frozen with
    // invert).
    void FreezeSurfaceFromLayer(int layer, bool invert);
    // Hidden vertices become free, all others hidden.
    void InvertHiddenSurfaceVertices(bool backup);
    // Blurs the surface freeze around a world point (radius in world units,
    // strength the blur amount) in every shown volume, once per enabled
    // mirror copy.
    void SmoothFreezeDab(const comms::cVec3& point, float radius, float strength);
    // Blurs (1) or sharpens (-0.5) the surface freeze of the shown volumes.
    void BlurFreeze(float amount);
    // Grows or shrinks the frozen surface of the shown volumes by one vertex.
    void GrowFreeze(bool shrink);
    // Hides (or, with unhide, shows) the surface under the current pen dab or
    // inside the current screen-area shape.
    void HideUnderPen(bool unhide);

    // Appends NumAxialClones transforms of the current volume turned by
    // 360 / n degrees about the axis; relative gives each relative to the
    // volume (the first then is the identity).
    void GetAxialCloneTransforms(DynArray<comms::cMat4>& out, bool relative);
    // The axial copies made real: instance layers (MergeAxialAsInstances,
    // with an undo step), else the volume and its child volumes refilled
    // with all their turned copies (backups kept for the caller's step).
    // Without copies the volume stays as it is.
    void MergeAxialCopies(VolumeObject* volume);

    // A new empty volume layer under the branch (the root when null), made
    // current; the new volume.
    VolumeObject* AddNewVolume(VoxTreeBranch* branch = nullptr);

    // ---- modes
    // Switches to the mode; notify lets the switch finish the pending work
    // of the mode being left (merge, wrap, axial copies).
    void SelectMode(int mode, bool notify);
    // The mode an action set itself, given back by its redo: the mode and
    // the settings it had when its undo left it, with none of the switch's
    // side effects (no panel shown, the pen bar and the stroke kind kept).
    void SetModeAsActionDid(int mode);
    // "IncRes": doubles the resolution of the current volume after a
    // question that names the memory it needs.
    void IncreaseResolution();
    // The memory estimate of IncreaseResolution in bytes, and its question.
    static uint64_t ResolutionMemoryEstimate(const VolumeObject& volume);
    static std::string ResolutionQuestion(uint64_t bytes);
    // Opens the resample command for the current volume's branch; the branch.
    VoxTreeBranch* ResampleCurrent();

    // ---- input
    // The surface pick of the frame (voxel/data/cursor_point.h): screenPoint
    // carries the cursor's window coordinates in and receives the world
    // point when one is found.
    void PickSurfacePoint(comms::cVec3& screenPoint);
    // The framework's cursor pick: the surface pick at the cursor while the
    // tool is active.
    void PickAt(float x, float y) override;
    // The press in the curve modes 33 and 39 with the secondary button.
    bool OnCurveSecondaryPress();
    // Once per frame from the input step: which of the move, rotate and
    // scale gizmos exist, the placer scheme and the pose gizmo.
    void UpdateTransformGizmos();
    // One smoothing dab of the given kind (0..8) on the current volume.
    void SmoothStep(int kind, float x, float y, float z, float radius);

    // ---- state queries
    bool IsActionInverted();
    bool IsTransformMode();
    bool HasGizmoCurvePoint();
    bool HasGizmoWholeCurve();
    bool UsesTransformGizmo();
    bool IsPointerOnToolHandle();
    bool ShowsSurfaceCursor();
    bool AllowsRadiusDrag();

    // ---- the framework's operations
    int GetMemberMask() override;
    float GetOrderKey() override { return 17.0f; }
    bool OnLeftButtonDown() override;
    bool OnLeftButtonUp() override;
    bool OnRightButtonDown() override;
    bool OnRightButtonUp() override;
    bool OnMiddleButtonDown() override;
    bool OnMiddleButtonUp() override;
    bool OnKeyDown(int key) override;
    // The frame's input: the stroke's dabs to the operation of the mode.
    void ProcessInput() override;
    // The dab of a spline stroke (x, y, radius, pressure) or of a finished
    // screen-area stroke (x, y, width, height): one operation of the mode;
    // the branch's result, 0 when nothing was done.
    int AreaDab(float a, float b, float c, float d);
    void DoDab(float a, float b, float c, float d) override;
    bool IsActive() override { return Active != 0; }
    void OnActivate() override;
    void OnDeactivate() override;
    // ReleaseWork: drops the transient work of the tool.
    void ResetState() override;
    bool AllowsModeSwitch() override;
    const char* GetHintKey() override { return "VOX_SCULPT_TOOL_HINT"; }
    const char* GetWorkHintKey() override;
    const char* GetNameKey() override { return "VOX_SCULPT_TOOL"; }
    paint::ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The pen bar of the current mode.
    void BuildPenPanel() override;
    // The area shape; the key of the pen panel's shape: surface mode, the
    // extension count, cached.
    int GetPenPanelState() override;
    int GetMenuState() override;
    const char* GetRoomName() override { return "Voxels"; }
    bool UsesStrokeOffset() override;
    bool AllowsAreaStrokes() override;
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override;
    bool AllowsLineStrokes() override;
    bool OnlyAreaStrokes() override { return RequiresAreaStroke(); }
    bool TracksStrokeDirection() override { return false; }
    bool UsesGenericStroke() override { return true; }
    void GetRadiusCurveRange(float out[2]) override;
    void GetDepthCurveRange(float out[2]) override;
    uint32_t GetSceneChunkTag() override;
    int GetSceneChunkCount() override;
    // Chunk 0 "VOL3": the volume record (int32 -1 without a current volume);
    // chunk 1 "VCSH": the cache files of parked volumes; further chunks
    // belong to the extensions in their order.
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
    void OnExit() override { SaveToolSets(); }
    bool WritesChunkDirectly() override { return true; }
    bool DrawsSceneNow() override { return false; }
    // The tool's drawing of the voxel room: a pending rebuild started, then
    // the voxel frame step.
    void RenderScene() override { DrawFrame(); }
    // Once per frame: the options panel rebuilt when the tool's state
    // changed, PrepareFrame, the volumes refreshed and drawn, the guide of
    // the two-point transpose and the preview of a pending mesh.
    void DrawFrame();
    // Before the volumes are drawn: the placement of the model of modes 31
    // and 40 (with the pending pivot request) and its screen area, and the
    // curves of the curve modes.
    void PrepareFrame();
    // Set while the tool draws in the view; DrawFrame does nothing without.
    uint8_t DrawingEnabled = 1;
    // What the options panel was last built for (see DrawFrame).
    int stateSignature = 0;
    // Where the model of modes 31 and 40 sits this frame (model to world).
    static comms::cMat4 placementMatrix;
    // A pivot request of the placement (1 the model origin onto the pivot,
    // 2 or 10 the pivot onto the model's area centre, 3 or 11 onto its box
    // centre), carried out and cleared by the next frame; and the pivot.
    static int pivotRequest;
    static comms::cVec3 pivot;
    // What the tool shows over the volumes, after their colour pass with
    // the global transform at identity; ends with the scene's overlay.
    void DrawToolOverlays();
    void GetObjectTransform(comms::cMat4* out) override;
    bool SnapsCursorToSurface() override;
    bool TracksCursorPoint() override;
    void AdjustDab(float*, float*) override {}
    bool AllowsPenGestures() override;
    bool AllowsRightDragGesture() override;
    bool AllowsKind4Gesture() override;
    bool PicksVoxelSurface() override { return true; }
    void VoxelStateHook(comms::cVec3* point) override { ProjectToBrushPlane(point); }
    // Mode 4: moves the world point onto the brush plane picked along the
    // stroke normal (the nearest plane, the farthest with the action
    // inverted); other modes leave it alone.
    void ProjectToBrushPlane(comms::cVec3* point);
    Enumerator* GetModeList() override { return CurrentModeList(); }
    int SetMode(int i) override;
    int GetModeIndex() override;
    void GetSelectionBox(comms::cBounds* out) override;
    bool ShowsTexturesMenu() override { return false; }
    bool ShowsLayersMenu() override { return false; }
    bool ShowsFreezeMenu() override { return false; }
    bool ShowsHideMenu() override { return false; }
    // The room menu "Voxels" ("VOXMENU"); nothing is added to the bar's x
    // beyond the title's own advance.
    int AddRoomMenus(ui::BaseWidget* bar, int count) override;
    // The "Popups" menu's shortcuts "Models" and "Splines": each makes its
    // panel when needed and opens it as a click on its dock header does
    // (voxel/layers/panel_shortcuts.cpp).
    void AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) override;
    // The per-frame refresh of the layer panel: rebuilt when the tree, a
    // volume name or the customising mode changed, or on request.
    void UpdateLayerPanel();
    // The status bar's line, and the hint box of a custom surface shader
    // (voxel/tool/status_line.h).
    void GetStatisticsLine(char* buffer, int capacity) override;
    bool DrawItemPreview(const char* identifier, float x, float y) override;
    bool GetItemPreviewSize(const char* identifier, int* width, int* height) override;
    bool CanAutoFocus() override { return false; }
    bool IsPointerOverHandle() override;
    void GetFocusBounds(float out[6]) override;
    bool SpotPenFlag() override;
    bool VoxelFrameQueryA() override;
    bool VoxelFrameQueryB() override;
    float GetDabSpacing() override;
    int GetStrokeFlags() override;
    bool RequiresAreaStroke();

    // ---- volume commands (voxel/render/shader_menu.cpp)
    // The shader panel tile's pop-up for the shader at the index.
    void ShowShaderMenu(int index);
    // A pending rebuild of the current volume's samples from its surface run
    // (voxel mode), the three gizmo matrices reset (either mode).
    void FinishPendingRebuild();
    // The pending regions' normals normalised: the current volume, with
    // ThroughAllVolumes every shown volume that is not an instance.
    void NormalizePendingRegions();

    // ---- commands of the options panel
    void NewInstance();
    void NewMirrorInstance();
    void NewMirrorX();
    void NewMirrorY();
    void NewMirrorZ();
    void NewInverse();
    void Apply();
    void UnInstanceAll();
    void UnInstanceThis();
    void UnInstanceLikeThis();
    void AutoScale();
    void SelectMergeMesh();
    void SubdivideMergeMesh();
    void MergeByPen();
    void MergeByTransform();
    void CloseMergeMesh();
    void PickRetopoMesh();
    // The ray under the cursor against a polygon mesh (voxel/core/surface_ray.h).
    static bool PickPolygonMesh(const comms::PolyMesh& mesh, comms::cVec3& point, comms::cVec3& normal);
    void StartCloth();
    void ResetClothRun();
    void DropToRetopo();
    void ResetClothPlane();
    void PauseCloth();
    void EndCloth();
    void DropProfileMesh();
    void NewCurve();
    void ResetCurveScale();
    void ResetCurveAngles();
    void ToggleCurveHardness();
    void ToggleCurveClosed();
    void DeleteCurve();
    void DeleteCurvePoint();
    void ClearCurves();
    void ExportCurves();
    void SaveCurves();
    void LoadCurves();
    void EditCurvePoints();
    void HowToUseSketch();
    void ApplySketch();
    void ChooseXRefImage();
    void ChooseYRefImage();
    void ChooseZRefImage();
    void ClearCurrentRef();
    void FillCurrentRef();
    void ResetSketch();
    // "ClearSelection" and Ctrl+D in mode 16: the pose selection of the
    // current volume (with ThroughAllVolumes of every shown volume) is
    // emptied; the cells that showed it are backed up for one undo step.
    void ClearPoseSelection();
    void InvertPoseSelection();
    void StorePoseSelection();
    void RecallPoseSelection();
    void SmoothPoseSelection();
    void MorePrimitives();
    void PrimitiveUsage();
    void RefreshPrimitives();

private:
    // The mode's member mask without the saving rule.
    int ModeMemberMask();
    // The answer of RequiresAreaStroke before the mode changed, and the
    // shape and stroke kind kept for the switch back.
    int keptShapeMode_ = 0;
    int keptStrokeMode_ = 0;
};

// The one voxel tool.
VoxelSculptTool& GetVoxelTool();
// "ToolsPresets/VoxelToolSets.xml" in the user data folder; for reading, the
// copy beside the program while the user has none.
std::string VoxelToolSetsFile(bool forWriting);

// The message that a cached (proxy) volume cannot be edited ("ProxyWarning",
// one "Ok" button); the pressed button.
int ShowProxyWarning();

// Computes the gizmo frame of the current branch once (modes 21 and 22) and
// publishes it.
void UpdateGizmoFrame();

}  // namespace voxel

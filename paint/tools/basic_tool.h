#pragma once
// BasicTool: the base of every interactive tool. The viewport, the frame step,
// the menus and panels, the scene file and the undo store reach a tool only
// through these virtual operations; each has a harmless base answer (false, 0,
// empty text, nothing), so a tool overrides only what it needs.
//
// Texts returned by the name and hint operations are language keys; an empty
// text means none. Tools are global singletons registered once in the tool
// registry (paint/tools/tool_registry.h) and never unregistered.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"

class BinStream;
class Enumerator;

namespace ui {
class BaseWidget;
}

namespace paint {

// An icon of a tool list: a cell of an icon sheet texture.
struct ToolIcon {
    const char* sheet = "";  // file name of the sheet texture
    int columns = 0;         // sheet width / 32
    int rows = 0;            // sheet height / 32
    int index = 0;
};

// The order key of tools that do not choose one: after every tool that does.
constexpr float kBaseOrderKey = 100000.0f;
// Spline and pen dabs: distance between dabs as a fraction of the pen radius.
constexpr float kBaseDabSpacing = 0.333f;

class BasicTool : public BaseClass {
public:
    BasicTool() = default;
    ~BasicTool() override = default;

    // The registry name ("StdPen", "Airbrush", ...); set at registration.
    _str name;
    // Index of the tool's room in the top bar's room list; the top bar sets
    // it when it builds the list. Until then every tool counts as a tool of
    // the first room.
    int roomIndex = 0;
    // The scene chunk the next chunk operation refers to.
    int chunkIndex = 0;
    // While ReadSceneChunk runs: the position in its stream where the
    // chunk's payload ends (-1 when not known).
    int chunkEnd = -1;
    // Grows by one each time the frame step switches to this tool.
    int activationCount = 0;
    // Tools that stay active in the view beside the current tool: they get
    // viewport input before it and their per-frame hooks every frame.
    bool staysActive = false;
    // The tool's own "InvertToolAction" toggle.
    bool invertAction = false;
    // Registered by derived tools to draw separators in their option panels.
    Delimiter separator;

    void SetChunkIndex(int i) { chunkIndex = i; }

    // ---- ordering and input ----
    virtual float GetOrderKey();
    virtual bool OnLeftButtonDown();
    virtual bool OnLeftButtonUp();
    virtual bool OnRightButtonDown();
    virtual bool OnRightButtonUp();
    virtual bool OnMiddleButtonDown();
    virtual bool OnMiddleButtonUp();
    virtual bool OnMouseMove();
    virtual bool OnLeftDoubleClick();
    virtual bool OnRightDoubleClick();
    virtual bool OnMiddleDoubleClick();
    virtual bool OnKeyDown(int key);
    virtual bool OnShortcutKey(int key);

    // ---- activation and per-frame work ----
    virtual bool IsActive();
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void ProcessInput();
    virtual void DrawOverlay();
    virtual void RunOperation();
    virtual void ResetState();
    virtual bool AllowsModeSwitch();

    // ---- the tool's face in the interface ----
    virtual const char* GetHintKey();
    virtual const char* GetWorkHintKey();
    virtual const char* GetNameKey();
    virtual ToolIcon GetIcon();
    virtual int GetCategory();
    // Fills the options panel; the answer is passed on by RebuildToolPanel.
    virtual bool BuildOptionsPanel(ui::BaseWidget* panel);
    virtual int GetPenPanelState();
    virtual int GetMenuState();
    virtual int GetOptionsPanelState();
    virtual bool AllowsInvert();
    virtual void BuildPenPanel();
    virtual bool ShowsPatternInCursor();
    virtual bool ShowsPenPreview();
    virtual bool ShowsMaskOpacityInCursor();
    virtual bool ShowsDepthProfileInCursor();
    virtual bool WorksOnHiddenFaces();
    virtual bool UsesColourDependence();
    virtual void RaiseToolFlag();

    // ---- broadcasts after the hide commands ----
    virtual void OnUnhideObject();
    virtual void OnInvertHide();
    virtual void OnExpandHide();
    virtual void OnContractHide();
    virtual void OnDeleteHidden();

    // ---- tool lists, rooms and menu commands ----
    virtual bool IsListed();
    virtual const char* GetRoomName();
    virtual int GetMenuCommandCount();
    virtual void RunMenuCommand(int i);
    virtual int GetMenuCommandMenu(int i);
    virtual const char* GetMenuCommandCaption(int i);
    // An empty hint makes the entry a separator.
    virtual const char* GetMenuCommandHint(int i);
    // Virtual-key code and the Shift, Ctrl and Alt flags of command i.
    virtual bool GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt);

    // ---- pen bar and picking ----
    virtual bool KeepsSpecialPen();
    virtual bool UsesStripsRow();
    virtual bool UsesMaterialsRow();
    virtual bool UsesPenChannel(int row);
    // After the paint model was picked under the pointer (view pixels).
    virtual void PickAt(float x, float y);
    // Asked first in every frame: true makes this frame's shape rectangles
    // and area masks grow by half the border width on every side.
    virtual bool UsesStrokeOffset();

    // ---- stroke-mode selector ----
    virtual bool AllowsAreaStrokes();
    virtual bool AllowsSourcePolyStroke();
    virtual bool AllowsPreviewStrokes();
    virtual bool AllowsLineStrokes();
    virtual bool OnlyAreaStrokes();

    // ---- operations and strokes ----
    virtual void DoDab(float x, float y, float width, float height);
    virtual bool TracksStrokeDirection();
    virtual bool UsesGenericStroke();
    virtual bool AllowsUndo();

    // ---- default (start, end) of the five pressure curves ----
    virtual void GetRadiusCurveRange(float out[2]);
    virtual void GetDepthCurveRange(float out[2]);
    virtual void GetOpacityCurveRange(float out[2]);
    virtual void GetSpecularCurveRange(float out[2]);
    virtual void GetSmoothingCurveRange(float out[2]);

    // ---- store files and scene chunks ----
    virtual void GetStoreKind(_str* kind, _str* extension);
    virtual void SaveStoreFile(const char* path);
    virtual bool LoadStoreFile(const char* path);
    virtual bool EditsVertices();
    virtual void PrepareForSave();
    virtual void RenderScene();
    virtual void WriteSceneChunk(BinStream* stream);
    // 0: the chunk at the current chunk index is not written.
    virtual uint32_t GetSceneChunkTag();
    virtual void ReadSceneChunk(BinStream* stream);
    virtual void OnSceneMeshesCreated();
    virtual void OnFreezeChanged();
    virtual bool IgnoresShiftConstraint();
    virtual bool ShiftPressConstrains();
    virtual bool LocksRadiusVariation();
    virtual bool HandlesSplineStroke();
    virtual void OnExit();
    virtual bool WritesChunkDirectly();
    virtual int GetSceneChunkCount();

    // ---- view, transform and cursor ----
    virtual bool DrawsSceneNow();
    virtual void GetObjectTransform(comms::cMat4* out);
    virtual bool SnapsCursorToSurface();
    virtual bool TracksCursorPoint();
    virtual void AdjustDab(float* a, float* b);
    virtual bool AllowsPenGestures();
    virtual bool AllowsRightDragGesture();
    virtual bool AllowsKind4Gesture();
    virtual bool PicksVoxelSurface();
    virtual void VoxelStateHook(comms::cVec3* point);

    // ---- modes and command lists ----
    // Entries whose text begins with "*" are headings, not modes.
    virtual Enumerator* GetModeList();
    virtual int SetMode(int i);
    virtual int GetModeIndex();
    virtual Enumerator* GetCommandList();
    virtual const char* GetCurrentModeName();
    virtual int SelectModeByName(const char* text);
    virtual void RunCommand(int i);
    virtual void GetSelectionBox(comms::cBounds* out);

    // ---- menus, overlays and previews ----
    virtual bool ShowsTexturesMenu();
    virtual bool ShowsLayersMenu();
    virtual bool ShowsFreezeMenu();
    virtual bool ShowsHideMenu();
    virtual int AddRoomMenus(ui::BaseWidget* bar, int count);
    virtual bool IsPointerOverHandle();
    virtual void DrawWorldOverlay();
    // Writes at most capacity bytes, the terminating zero included.
    virtual void GetStatisticsLine(char* buffer, int capacity);
    virtual bool VetoesVoxelView();
    virtual int GetModeTypeCount();
    virtual Enumerator* GetModeListAgain();
    // ---- the quick menu ----
    // The tool's icon stands on the colour wheel's circle: the tools the
    // tools panel lists.
    virtual bool ShowInRoundMenu();
    // Columns of the quick-access panel (its slot row); the mode type count.
    virtual int QuickSlotCount();
    // Changes whenever the tool's mode or command list changes: the open
    // quick-access panel is rebuilt then.
    virtual int ModeListKey();
    virtual void AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName);
    virtual void AddMenuItems(ui::BaseWidget* menu, const char* menuName);
    virtual bool DrawItemPreview(const char* identifier, float x, float y);
    virtual bool GetItemPreviewSize(const char* identifier, int* width, int* height);
    virtual bool CanAutoFocus();
    // Minimum x, y, z, maximum x, y, z.
    virtual void GetFocusBounds(float out[6]);
    virtual bool UsesVoxelPickRule();
    virtual bool ShowsRetopoItem();
    virtual bool IsRadiusFixed();
    virtual void AdjustCursorRadius(float* radius);
    virtual bool ShowsRadiusControls();
    virtual bool SpotPenFlag();
    virtual bool VoxelFrameQueryA();
    virtual bool AllowsMapTypeChoice();
    virtual bool SpareFlagA();
    virtual bool SpareFlagB();
    virtual bool VoxelFrameQueryB();
    virtual float GetDabSpacing();
    virtual int GetStrokeFlags();
    // Dab segments may be bent into curves (true unless a tool refuses).
    virtual bool ToolAllowsCurves();
};

// The base of tools that stay active in the view beside the current tool.
class ActiveBasicTool : public BasicTool {
public:
    ActiveBasicTool() { staysActive = true; }
    // Never picked from a tool list: it works beside the current tool.
    bool IsListed() override { return false; }
};

// The stroke-mode selector's entries.
constexpr int kStrokeModeCount = 19;
// Whether the tool offers entry `entry` (0-18) of the stroke-mode selector.
bool ToolAllowsStrokeMode(BasicTool& tool, int entry);

}  // namespace paint

#pragma once
// SculptTool edits the vertices of the paint model directly: it drags
// points, transforms a vertex selection, draws, collapses, expands, follows,
// flattens and smooths the surface. Its settings are program-wide values.

#include <cstdint>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

namespace ui {
class BaseWidget;
}
namespace scene {
class PaintScene;
}
namespace comms {
class CMoveTool;
class CRotateTool;
class CScaleTool;
}  // namespace comms

namespace paint {

extern int SculptMode;        // "SCULPT_MODE", 3 at start
extern int SelTransformMode;  // 0 select, 1 with gradient, 2 move, 3 rotate, 4 scale, 5 select object
extern int SculptMoveMode;    // "MoveMode" in "DRAGPOINT_MODE", 1 at start
extern float SculptHardness;  // "scp.Hardness", 0.1 .. 3
extern bool SculptShowSelection;
// A transformation of the selection is being dragged.
extern bool SculptTransformDragging;

// The sculpt selection: one weight per vertex of the paint model with its
// handles (paint/sculpt/sculpt_engine.h). Start prepares it for the model,
// End brings the painted texels in line with the moved vertices (final:
// the tool is left; otherwise before an export, the geometry kept), Reset
// releases everything.
void SculptSelectionStart();
void SculptSelectionEnd(bool final);
void SculptSelectionReset();
void SculptSelectionFromFreeze();
void SculptSelectionSmooth(int passes, bool record);
void SculptSelectionWiden();
void SculptSelectionExpand();
void SculptSelectionContract();
void SculptSelectionClear();
void SculptSelectionGrow(float factor);
void SculptSelectionDeleteHandles();

// The pen radius (world units) at which the brushes reach the model's
// vertices: twice the median length of its edges, at most 200; 0 for a
// model without edges. The tool starts with it the first time it is used
// on a model whose polygons are larger than the pen.
float SculptReachRadius(const scene::PaintScene& s);

// Fills "SCULPT_MODE", "SELTRANSFORM_MODE", "DRAGPOINT_MODE" and the mode
// list "SCULPTMODES" when they are empty.
void EnsureSculptLists();
// Marks the mode buttons of the sculpt tool's panel: the "$SCULP" frames by
// the sculpt mode, the "SELTRANSFORM_" frames by the selection-transform
// mode.
void MarkSculptModeButtons(ui::BaseWidget* panel);

class SculptTool : public BasicTool {
    QUIL_REFLECTED(SculptTool)
public:
    SculptTool();

    bool active = false;
    // The pen radius still has to be fitted to the model (the tool has no
    // pen of its own yet): done by the first frame that has a model.
    bool radiusFitPending = false;
    // The gizmos, present only while wanted.
    comms::CMoveTool* moveGizmo = nullptr;
    comms::CRotateTool* rotateGizmo = nullptr;
    comms::CScaleTool* scaleGizmo = nullptr;

    // The press: handles, gradient clicks, object selection, then a drag
    // where one may start; true when a drag started.
    bool OnLeftButtonDown() override;
    bool OnKeyDown(int key) override;
    void ProcessInput() override;
    ToolIcon GetIcon() override;
    void DoDab(float x, float y, float width, float height) override;
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;

    bool CanDrag() const;
    bool WantsMoveGizmo() const;
    bool WantsRotateGizmo() const;
    bool WantsScaleGizmo() const;
    // World point the gizmos are created at.
    comms::cVec3 GizmoPivot() const;
    void OffsetFromGizmo(const comms::cVec3& p);
    // The operation of one frame while the button is held or a gizmo shows.
    void ApplyFrame();
    void RemoveGizmos();

    // 2 while transforming a selection (mode 1), 4 while dragging points
    // (mode 2), else 1.
    int GetMemberMask() override { return SculptMode == 1 ? 2 : (SculptMode == 2 ? 4 : 1); }
    float GetOrderKey() override { return 14.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override;
    void OnDeactivate() override;
    void ResetState() override { SculptSelectionReset(); }
    const char* GetHintKey() override { return "SCULPT_TOOL_HINT"; }
    const char* GetWorkHintKey() override;
    const char* GetNameKey() override { return "SCULPT_TOOL"; }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    bool ShowsPenPreview() override { return true; }
    const char* GetRoomName() override { return "Sculpt"; }
    bool UsesStripsRow() override { return false; }
    bool UsesPenChannel(int row) override { return row == 0; }
    bool AllowsAreaStrokes() override { return SculptMode == 1 && SelTransformMode == 0; }
    bool AllowsSourcePolyStroke() override { return false; }
    bool TracksStrokeDirection() override { return false; }
    bool UsesGenericStroke() override { return !SculptTransformDragging; }
    // Handle files ("Handler", "roi") while dragging points, else vertex
    // selections ("VertSelection", "vsel").
    void GetStoreKind(_str* kind, _str* extension) override;
    bool EditsVertices() override { return true; }
    void PrepareForSave() override { SculptSelectionEnd(false); }
    void OnFreezeChanged() override { SculptSelectionFromFreeze(); }
    bool LocksRadiusVariation() override;
    Enumerator* GetModeList() override;
    int SetMode(int i) override;
    int GetModeIndex() override { return SculptMode; }
    int GetModeTypeCount() override { return 5; }
    // Segments stay straight.
    bool ToolAllowsCurves() override { return false; }

    // The panel commands.
    void SelectMode() { SelTransformMode = 0; }
    void SelectGradientMode() { SelTransformMode = 1; }
    void SelectObjectMode() { SelTransformMode = 5; }
    void MoveMode() { SelTransformMode = 2; }
    void RotateMode() { SelTransformMode = 3; }
    void ScaleMode() { SelTransformMode = 4; }
    void Smooth() { SculptSelectionSmooth(1, true); }
    void Wide() { SculptSelectionWiden(); }
    void Expand() { SculptSelectionExpand(); }
    void Contract() { SculptSelectionContract(); }
    void ClearSelection() { SculptSelectionClear(); }
    void GrowSelection() { SculptSelectionGrow(1.1f); }
    void DeleteHandles() { SculptSelectionDeleteHandles(); }
    void Store();
    void Restore();
    // The panel's callback: marks the mode buttons.
    bool MarkButtons(ui::BaseWidget* panel) {
        MarkSculptModeButtons(panel);
        return false;
    }
};

SculptTool& GetSculptTool();

// Starts a drag of the selection at a world point: the snapshot is taken and
// the drag offset starts at zero.
void BeginSculptDrag(const comms::cVec3& worldPoint);
// The ray under the pointer (origin, direction; world units); false without
// a camera.
bool SculptPointerRay(comms::cVec3& origin, comms::cVec3& direction);

// The tool's per-gesture state, shared with the engine's transforms.
struct SculptToolState {
    bool dragging = false;
    bool gizmoMoved = false;
    int gradientClicks = 0;
    comms::cVec3 gradientPoints[2];
    comms::cVec3 dragStart{0, 0, 0};
    comms::cVec3 dragStartScreen{0, 0, 0};
    comms::cVec3 gizmoPivot{0, 0, 0};
    comms::cVec3 gizmoPosition{0, 0, 0};
    comms::cVec3 lastGizmoPosition{0, 0, 0};
    comms::cAngles angles{0, 0, 0};
    comms::cAngles lastAngles{0, 0, 0};
    comms::cVec3 scale{1, 1, 1};
    comms::cVec3 lastScale{1, 1, 1};
    int lastStateKey = 0;
    int lastPanelKey = 0;
};
extern SculptToolState SculptState;

// Every coordinate of a and b differs by at most tolerance.
bool NearlyEqual(const comms::cVec3& a, const comms::cVec3& b, float tolerance);

}  // namespace paint

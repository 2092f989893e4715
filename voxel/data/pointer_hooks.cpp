// The voxel tool's pointer presses: the left, middle and secondary buttons
// in the curve modes 33 and 39, the presses of the other modes, the curve
// commands of the options panel (each writes a voxel undo step first, so
// that undo restores the curves) and the cloth and retopology buttons.
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/render/mesh.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/data/cursor_point.h"
#include "voxel/render/tool_frame.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr int kKeyE = 'E', kKeyR = 'R';

bool CurveMode(int mode) { return mode == 33 || mode == 39; }

void CurveUndoStep() { WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr); }

void MousePosition(float out[2]) {
    out[0] = out[1] = 0;
    app::GetCursorPos2D(out);
}

// The settings byte a press copies into the curve set.
uint8_t CurveSettingsByte() { return JaggedLineByDefault ? 1 : 0; }

void SetDragOrigin(CurveSet& set) {
    if (set.currentPoint < 0 || set.currentPoint >= set.points.Count()) return;
    const float* p = set.points[set.currentPoint].position;
    for (int i = 0; i < 3; ++i) set.dragOrigin[i] = p[i];
}

void StartDrag(CurveSet& set, const float mouse[2]) {
    set.editState = 1;
    set.dragStart[0] = mouse[0];
    set.dragStart[1] = mouse[1];
}

// The branches switched to by a click in the transform modes.
int ClickSwitchCount = 0;

}  // namespace

bool VoxelSculptTool::OnLeftButtonDown() {
    const int mode = CurrentVoxMode;
    if (mode == 16 || mode == 17 || mode == 21) TakePointListSnapshot();
    if (CurrentVoxExtension && CurrentVoxExtension->OnPrimaryPress()) return true;
    // The primitive's handles, then the gizmo, then the tool's own scheme.
    if (mode == 38 && CurrentPrimitive.object) CurrentPrimitive.object->PlacerPress();
    if (SHandler.Active && SHandler.OnMouseDown()) return true;
    if (PlacerScheme.shown) PlacerScheme.OnMouseDown();

    if (!CurveMode(mode)) {
        // The tool keeps no input lock of its own, and the cloth mode starts
        // and runs from its buttons, not from a press.
        // Pose: a press on the volume places the first point of the
        // selection line (the sphere's centre); the second follows the
        // pointer and the release selects. The custom and object shapes
        // select by their drag instead.
        // A press that comes with the pointer's move to it (the first one
        // after the tool is chosen from its panel) finds the cursor state of
        // the last frame taken where the pointer was before, off the volume,
        // and the frame's own pick keeps that point while the button is
        // held: unless that state was taken at the press, the point is
        // picked at the press itself.
        if (mode == 16 && TRN_MODE >= 0 && TRN_MODE <= 2 && !app::IsUiCapturingInput()) {
            float at[2];
            MousePosition(at);
            const bool taken = VoxelCursor.screenValid && std::fabs(VoxelCursor.screen[0] - at[0]) < 0.5f &&
                               std::fabs(VoxelCursor.screen[1] - at[1]) < 0.5f;
            comms::cVec3 point = VoxelCursor.point;
            bool on = false;
            if (!taken) on = SurfacePointAt(at[0], at[1], point);
            if (!on && VoxelCursor.onSurface) on = true, point = VoxelCursor.point;
            if (on) StartTransposePick(point);
        }
        if ((mode == 21 || mode == 22) && ClickToPickObject) {
            if (VoxTreeBranch* picked = PickedShownBranch()) {
                SetCurrentBranch(picked, false);
                LastSurfacePickBranch = nullptr;
                ++ClickSwitchCount;
            }
        }
        return false;
    }

    CurveSet& set = ModeCurves();
    CurveUndoStep();
    set.currentCurve = -1;
    float mouse[2];
    MousePosition(mouse);
    const bool select = app::IsKeyPressed(kKeyR) || app::IsShiftPressed() != CurvInvertShiftAction;
    set.anchorPoint = -1;
    if (select) {
        const CurveSet::PickResult hit = set.PickNearest(mouse[0], mouse[1]);
        int farEnd = -1, nearEnd = -1;
        if (hit.point < 0 && set.PickSegment(mouse[0], mouse[1], farEnd, nearEnd)) {
            // A segment: its nearer end is dragged with everything beyond
            // it, its farther end stays as the anchor.
            set.pressSettings = CurveSettingsByte();
            StartDrag(set, mouse);
            set.currentPoint = nearEnd;
            set.anchorPoint = farEnd;
            for (int c = 0; c < set.CurveCount() && set.currentCurve < 0; ++c)
                for (const CurveKnot& k : set.curves[c]->Knots)
                    if (k.Point() == nearEnd) set.currentCurve = c;
            SetDragOrigin(set);
            return true;
        }
        if (!hit.hit) return true;
        set.pressSettings = CurveSettingsByte();
        StartDrag(set, mouse);
        set.currentPoint = hit.point;
        set.currentCurve = hit.curve;
    } else {
        if (set.currentPoint >= 0 && set.editState != 1 && !set.PickNearest(mouse[0], mouse[1]).hit) return true;
        set.pressSettings = CurveSettingsByte();
        const int added = set.AddPointAtCursor(mouse[0], mouse[1], paint::PenRadius);
        set.appendedByPress = added >= 0 && set.editState != 3 ? 1 : 0;
        if (added >= 0 && app::IsKeyPressed(kKeyE)) {
            const float* q = set.points[added].position;
            comms::cVec3 s(q[0], q[1], q[2]);
            paint::WorldToScreen(s);
            const comms::cVec2 at = ui::PointerToScreen(mouse[0], mouse[1]);
            const float d = std::hypot(s.x - at.x, s.y - at.y);
            set.tangentFlag = 1;
            set.tangentLength = d > 0 && std::isfinite(d) ? d : 1.0f;
        }
        if (set.editState != 3) set.editState = 1;
        set.dragStart[0] = mouse[0];
        set.dragStart[1] = mouse[1];
        if (set.currentPoint < 0) return true;
    }
    SetDragOrigin(set);
    return true;
}

bool VoxelSculptTool::OnMiddleButtonDown() {
    if (CurrentVoxExtension && CurrentVoxExtension->OnMiddlePress()) return true;
    if (app::IsAltPressed() || app::IsUiCapturingInput()) return false;
    if (!CurveMode(CurrentVoxMode)) return false;
    CurveSet& set = ModeCurves();
    float mouse[2];
    MousePosition(mouse);
    const CurveSet::PickResult hit = set.PickNearest(mouse[0], mouse[1]);
    if (!hit.hit) return false;
    CurveUndoStep();
    set.currentCurve = -1;
    set.pressSettings = CurveSettingsByte();
    set.AddPointAtCursor(mouse[0], mouse[1], paint::PenRadius);
    StartDrag(set, mouse);
    set.currentCurve = hit.curve;
    if (hit.point >= 0) set.currentPoint = hit.point;
    if (set.currentPoint >= 0) SetDragOrigin(set);
    // The widget goes on with the press.
    return false;
}

bool VoxelSculptTool::OnRightButtonDown() {
    if (CurrentVoxExtension && CurrentVoxExtension->OnSecondaryPress()) return true;
    if (!AllowsUndo() || app::IsAltPressed() || app::IsUiCapturingInput()) return false;
    // A picked point of the cutting reference under the cursor is taken
    // for dragging: while the button is held it follows the pointer.
    if (SelectPickedPointUnderCursor()) return true;
    return OnCurveSecondaryPress();
}

bool VoxelSculptTool::OnCurveSecondaryPress() {
    if (!AllowsUndo() || app::IsAltPressed() || app::IsUiCapturingInput()) return false;
    if (!CurveMode(CurrentVoxMode)) return false;
    CurveSet& set = ModeCurves();
    float mouse[2];
    MousePosition(mouse);
    const CurveSet::PickResult hit = set.PickNearest(mouse[0], mouse[1]);
    if (!hit.hit) return false;
    if (hit.point < 0) {
        // A curve without a point: selected as a whole.
        set.currentCurve = hit.curve;
        set.currentPoint = -1;
        return true;
    }
    // The point's radius follows the pointer while the button is held (the
    // drag writes its own undo step).
    set.currentCurve = hit.curve;
    set.BeginRadiusDrag();
    set.pressSettings = CurveSettingsByte();
    return true;
}

// ---- curve commands

void VoxelSculptTool::NewCurve() {
    CurveSet& set = ModeCurves();
    CurveUndoStep();
    set.NewCurve();
    set.currentPoint = -1;
}

void VoxelSculptTool::DropProfileMesh() {
    CurveUndoStep();
    // The plain tube again, on the mode's curves and on the stroke's.
    ModeCurves().SetProfileMesh(nullptr);
    SpareCurves.SetProfileMesh(nullptr);
}

void VoxelSculptTool::ResetCurveScale() {
    CurveSet& set = ModeCurves();
    if (!set.Current()) return;
    CurveUndoStep();
    set.ScaleKnots(set.currentCurve, -1, 1.0f, true);
}

void VoxelSculptTool::ResetCurveAngles() {
    CurveSet& set = ModeCurves();
    if (!set.Current()) return;
    CurveUndoStep();
    set.SetKnotAngles(set.currentCurve, -1, 0.0f, true);
}

void VoxelSculptTool::DeleteCurve() {
    CurveSet& set = ModeCurves();
    if (!set.Current()) return;
    CurveUndoStep();
    set.DeleteCurve(set.currentCurve);
    set.currentCurve = -1;
    set.currentPoint = -1;
}

void VoxelSculptTool::DeleteCurvePoint() {
    CurveSet& set = ModeCurves();
    CurveUndoStep();
    if (!set.Current() || set.currentPoint < 0) return;
    set.DeletePoint(set.currentPoint);
    set.currentPoint = -1;
}

// ---- cloth and retopology buttons

void VoxelSculptTool::EndCloth() {
    if (!ClothState.mesh) return;
    comms::PolyMesh* mesh = MergeObject.mesh ? MergeObject.mesh : ClothState.mesh;
    delete MergeObject.preview;
    MergeObject.preview = BuildPreviewMeshLarge(*mesh);
    MeshProjectedAreas(*mesh, MergeObject.projectedAreas);
    ResetTransformState();
    ClothState.mesh = nullptr;
    ShiftX = ShiftY = ShiftZ = 0;
    ResetGizmo();
}

void VoxelSculptTool::DropToRetopo() {
    if (MergeObject.mesh) {
        retopo::PushRetopoUndo(0);
        // The placed mesh is already where it shows: the import takes it
        // with the scene's scale and shift both neutral (a shift left in
        // place would set the retopology mesh off by it).
        float& scale = scene::AppScene.DisplayScale;
        comms::cVec3& shift = scene::AppScene.ModelShift;
        const float keptScale = scale;
        const comms::cVec3 keptShift = shift;
        scale = 1.0f;
        shift = comms::cVec3(0, 0, 0);
        retopo::ImportPolyMeshToRetopo(*MergeObject.mesh);
        scale = keptScale;
        shift = keptShift;
    }
    paint::ActivateToolByName("RetopoTool");
}

}  // namespace voxel

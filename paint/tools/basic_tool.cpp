#include "paint/tools/basic_tool.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "ClassEngine/baseclass.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "ui/panels/panels.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

namespace {

bool VoxelsShownInPaintRoom() { return ui::ShowVoxelsInPaintRoom; }

bool IsHeading(const char* text) { return text && text[0] == '*'; }

}  // namespace

// ---- ordering and input ----
float BasicTool::GetOrderKey() { return kBaseOrderKey; }
bool BasicTool::OnLeftButtonDown() { return false; }
bool BasicTool::OnLeftButtonUp() { return false; }
bool BasicTool::OnRightButtonDown() { return false; }
bool BasicTool::OnRightButtonUp() { return false; }
bool BasicTool::OnMiddleButtonDown() { return false; }
bool BasicTool::OnMiddleButtonUp() { return false; }
bool BasicTool::OnMouseMove() { return false; }
bool BasicTool::OnLeftDoubleClick() { return false; }
bool BasicTool::OnRightDoubleClick() { return false; }
bool BasicTool::OnMiddleDoubleClick() { return false; }
bool BasicTool::OnKeyDown(int) { return false; }
bool BasicTool::OnShortcutKey(int) { return false; }

// ---- activation and per-frame work ----
bool BasicTool::IsActive() { return false; }
void BasicTool::OnActivate() {}
void BasicTool::OnDeactivate() {}
void BasicTool::ProcessInput() {}
void BasicTool::DrawOverlay() {}
void BasicTool::RunOperation() {}
void BasicTool::ResetState() {}
bool BasicTool::AllowsModeSwitch() { return true; }

// ---- face in the interface ----
const char* BasicTool::GetHintKey() { return ""; }
const char* BasicTool::GetWorkHintKey() { return ""; }
const char* BasicTool::GetNameKey() { return ""; }
ToolIcon BasicTool::GetIcon() { return GetDefaultToolIcon(); }
int BasicTool::GetCategory() { return 0; }
bool BasicTool::BuildOptionsPanel(ui::BaseWidget*) { return false; }
int BasicTool::GetPenPanelState() { return 0; }
int BasicTool::GetMenuState() { return 0; }
int BasicTool::GetOptionsPanelState() { return 0; }
bool BasicTool::AllowsInvert() { return false; }
void BasicTool::BuildPenPanel() {
    ui::ShowStandardPenSections();
}
bool BasicTool::ShowsPatternInCursor() { return false; }
bool BasicTool::ShowsPenPreview() { return false; }
bool BasicTool::ShowsMaskOpacityInCursor() { return false; }
bool BasicTool::ShowsDepthProfileInCursor() { return false; }
bool BasicTool::WorksOnHiddenFaces() { return false; }
bool BasicTool::UsesColourDependence() { return false; }
void BasicTool::RaiseToolFlag() {}

void BasicTool::OnUnhideObject() {}
void BasicTool::OnInvertHide() {}
void BasicTool::OnExpandHide() {}
void BasicTool::OnContractHide() {}
void BasicTool::OnDeleteHidden() {}

// ---- lists, rooms, menu commands ----
bool BasicTool::IsListed() { return true; }
const char* BasicTool::GetRoomName() { return "Paint"; }
int BasicTool::GetMenuCommandCount() { return 0; }
void BasicTool::RunMenuCommand(int) {}
int BasicTool::GetMenuCommandMenu(int) { return GetCategory(); }
const char* BasicTool::GetMenuCommandCaption(int) { return ""; }
const char* BasicTool::GetMenuCommandHint(int) { return ""; }
bool BasicTool::GetMenuCommandHotKey(int, int*, bool*, bool*, bool*) { return false; }

// ---- pen bar and picking ----
bool BasicTool::KeepsSpecialPen() { return true; }
bool BasicTool::UsesStripsRow() { return true; }
bool BasicTool::UsesMaterialsRow() { return true; }
bool BasicTool::UsesPenChannel(int) { return true; }

void BasicTool::PickAt(float x, float y) {
    if (voxel::PickSuspended || !PicksVoxelSurface()) return;
    BasicTool* voxel = FindToolByName(kVoxelToolName);
    if (!voxel || voxel == this) return;
    const bool hidden = GetActiveTool()->WorksOnHiddenFaces();
    const bool previous = voxel::PickIncludesHidden;
    if (hidden) voxel::PickIncludesHidden = true;
    voxel->PickAt(x, y);
    if (hidden) voxel::PickIncludesHidden = previous;
}

bool BasicTool::UsesStrokeOffset() { return false; }

// ---- stroke-mode selector ----
bool BasicTool::AllowsAreaStrokes() { return true; }
bool BasicTool::AllowsSourcePolyStroke() { return true; }
bool BasicTool::AllowsPreviewStrokes() { return true; }
bool BasicTool::AllowsLineStrokes() { return true; }
bool BasicTool::OnlyAreaStrokes() { return false; }

// ---- operations and strokes ----
void BasicTool::DoDab(float, float, float, float) {}
bool BasicTool::TracksStrokeDirection() { return true; }
bool BasicTool::UsesGenericStroke() { return true; }
bool BasicTool::AllowsUndo() { return true; }

void BasicTool::GetRadiusCurveRange(float out[2]) {
    // The current pen shape's zero-pressure radius; a new pen shape's 0.15
    // without one.
    out[0] = CurrentPen ? CurrentPen->ZeroPressureRadius : 0.15f;
    out[1] = 1.0f;
}
void BasicTool::GetDepthCurveRange(float out[2]) { out[0] = 0.0f, out[1] = 1.0f; }
void BasicTool::GetOpacityCurveRange(float out[2]) { out[0] = 0.0f, out[1] = 1.0f; }
void BasicTool::GetSpecularCurveRange(float out[2]) { out[0] = 0.0f, out[1] = 1.0f; }
void BasicTool::GetSmoothingCurveRange(float out[2]) { out[0] = 0.0f, out[1] = 1.0f; }

// ---- store files and scene chunks ----
void BasicTool::GetStoreKind(_str*, _str*) {}
void BasicTool::SaveStoreFile(const char*) {}
bool BasicTool::LoadStoreFile(const char*) { return false; }
bool BasicTool::EditsVertices() { return false; }
void BasicTool::PrepareForSave() {}

void BasicTool::RenderScene() {
    // The View menu's "VIEW_LOWPOLY" (key 6) draws the polygon model itself;
    // the menu only ever sets it on or off, so the low-poly view gets the
    // value 1.
    if (ui::ViewLowPoly)
        scene::DrawPaintModelAlternative(true);
    else
        scene::DrawPaintModel();
    if (VoxelsShownInPaintRoom() && roomIndex == 0) {
        voxel::RefreshVoxelLayerTree();
        BasicTool* voxel = FindToolByName(kVoxelToolName);
        if (voxel && voxel != this) voxel->RenderScene();
    }
}

void BasicTool::WriteSceneChunk(BinStream*) {}
uint32_t BasicTool::GetSceneChunkTag() { return 0; }
void BasicTool::ReadSceneChunk(BinStream*) {}
void BasicTool::OnSceneMeshesCreated() {}
void BasicTool::OnFreezeChanged() {}
bool BasicTool::IgnoresShiftConstraint() { return false; }
bool BasicTool::ShiftPressConstrains() { return false; }
bool BasicTool::LocksRadiusVariation() { return false; }
bool BasicTool::HandlesSplineStroke() { return false; }
void BasicTool::OnExit() {}
bool BasicTool::WritesChunkDirectly() { return false; }
int BasicTool::GetSceneChunkCount() { return 1; }

// ---- view, transform and cursor ----
bool BasicTool::DrawsSceneNow() {
    const bool voxelVolume = voxel::CurrentVolume != nullptr;
    return !(VoxelsShownInPaintRoom() && roomIndex == 0 && voxelVolume && scene::AppScene.Faces.Count() == 0);
}

void BasicTool::GetObjectTransform(comms::cMat4* out) {
    // The paint model keeps its placement in its positions: its world
    // matrix is the identity.
    out->SetIdentity();
}

bool BasicTool::SnapsCursorToSurface() { return true; }
bool BasicTool::TracksCursorPoint() { return true; }
void BasicTool::AdjustDab(float*, float*) {}
bool BasicTool::AllowsPenGestures() { return true; }
bool BasicTool::AllowsRightDragGesture() { return true; }
bool BasicTool::AllowsKind4Gesture() { return true; }
bool BasicTool::PicksVoxelSurface() { return VoxelsShownInPaintRoom(); }
void BasicTool::VoxelStateHook(comms::cVec3*) {}

// ---- modes and command lists ----
Enumerator* BasicTool::GetModeList() { return nullptr; }
int BasicTool::SetMode(int) { return 0; }
int BasicTool::GetModeIndex() { return 0; }
Enumerator* BasicTool::GetCommandList() { return nullptr; }

const char* BasicTool::GetCurrentModeName() {
    Enumerator* list = GetModeList();
    if (!list) return "";
    const int wanted = GetModeIndex();
    int position = 0;
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) {
        const char* text = list->GetName(i);
        if (IsHeading(text)) continue;
        if (position == wanted) return text ? text : "";
        ++position;
    }
    return "";
}

int BasicTool::SelectModeByName(const char* text) {
    Enumerator* list = GetModeList();
    if (!list) return 0;
    const int n = list->GetCount();
    int position = 0;
    for (int i = 0; i < n; ++i) {
        const char* entry = list->GetName(i);
        if (IsHeading(entry)) continue;
        if (entry && text && strcasecmp(entry, text) == 0) return SetMode(position);
        ++position;
    }
    return n;
}

void BasicTool::RunCommand(int) {}

void BasicTool::GetSelectionBox(comms::cBounds* out) {
    // The paint model keeps no selection box of its own: the box stays empty.
    out->SetEmpty();
    const scene::PaintScene& s = scene::AppScene;
    const float scale = s.DisplayScale;
    for (comms::cVec3* corner : {&out->min, &out->max})
        for (int a = 0; a < 3; ++a) (*corner)[a] = ((*corner)[a] + s.ModelShift[a]) * scale;
}

// ---- menus, overlays and previews ----
bool BasicTool::ShowsTexturesMenu() { return true; }
bool BasicTool::ShowsLayersMenu() { return true; }
bool BasicTool::ShowsFreezeMenu() { return true; }
bool BasicTool::ShowsHideMenu() { return true; }
int BasicTool::AddRoomMenus(ui::BaseWidget*, int) { return -1; }
bool BasicTool::IsPointerOverHandle() { return false; }
void BasicTool::DrawWorldOverlay() {}
void BasicTool::GetStatisticsLine(char*, int) {}
bool BasicTool::VetoesVoxelView() { return false; }
int BasicTool::GetModeTypeCount() { return 10; }
bool BasicTool::ShowInRoundMenu() { return IsListed(); }
int BasicTool::QuickSlotCount() { return GetModeTypeCount(); }
int BasicTool::ModeListKey() {
    uint32_t key = 0;
    for (Enumerator* list : {GetModeList(), GetCommandList()})
        if (list) key = key * 31u + uint32_t(reinterpret_cast<uintptr_t>(list)) + uint32_t(list->GetCount()) * 7u;
    return int(key);
}
Enumerator* BasicTool::GetModeListAgain() { return GetModeList(); }
void BasicTool::AddActiveMenuItems(ui::BaseWidget*, const char*) {}
void BasicTool::AddMenuItems(ui::BaseWidget*, const char*) {}
bool BasicTool::DrawItemPreview(const char*, float, float) { return false; }
bool BasicTool::GetItemPreviewSize(const char*, int*, int*) { return false; }
bool BasicTool::CanAutoFocus() { return true; }

void BasicTool::GetFocusBounds(float out[6]) {
    comms::cBounds box = comms::cBounds::Empty();
    const scene::PaintScene& s = scene::AppScene;
    if (s.Bounds.max.x - s.Bounds.min.x > 0) {
        for (const scene::SceneVertex& v : s.Vertices) box.Extend(v.Position);
        box.min = box.min * s.DisplayScale;
        box.max = box.max * s.DisplayScale;
    }
    if (VoxelsShownInPaintRoom()) voxel::UniteVoxelBounds(box);
    if (box.min.x > box.max.x || box.min.y > box.max.y) {
        box.min.Set(-100.0f, -100.0f, -100.0f);
        box.max.Set(100.0f, 100.0f, 100.0f);
    }
    out[0] = box.min.x, out[1] = box.min.y, out[2] = box.min.z;
    out[3] = box.max.x, out[4] = box.max.y, out[5] = box.max.z;
}

bool BasicTool::UsesVoxelPickRule() { return false; }
bool BasicTool::ShowsRetopoItem() { return false; }
bool BasicTool::IsRadiusFixed() { return false; }
void BasicTool::AdjustCursorRadius(float*) {}
bool BasicTool::ShowsRadiusControls() { return true; }
bool BasicTool::SpotPenFlag() { return false; }
bool BasicTool::VoxelFrameQueryA() { return true; }
bool BasicTool::AllowsMapTypeChoice() { return true; }
bool BasicTool::SpareFlagA() { return false; }
bool BasicTool::SpareFlagB() { return false; }
bool BasicTool::VoxelFrameQueryB() { return true; }
float BasicTool::GetDabSpacing() { return kBaseDabSpacing; }
int BasicTool::GetStrokeFlags() { return 1; }
bool BasicTool::ToolAllowsCurves() { return true; }

// ---- stroke-mode selector ----

bool ToolAllowsStrokeMode(BasicTool& tool, int entry) {
    if (entry < 0 || entry >= kStrokeModeCount) return false;
    const bool area = entry >= 11 && entry <= 17;
    if (tool.OnlyAreaStrokes() && !area) return false;
    if (area) return tool.AllowsAreaStrokes();
    switch (entry) {
    case 6:
    case 7:
        return tool.AllowsLineStrokes();
    case 8:
        return tool.GetStrokeFlags() != 0;
    case 9:
    case 10:
        return tool.AllowsPreviewStrokes();
    case 18:
        return tool.AllowsSourcePolyStroke() && tool.GetStrokeFlags() != 0;
    default:
        return true;
    }
}

}  // namespace paint

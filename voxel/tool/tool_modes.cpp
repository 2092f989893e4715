// The voxel tool's modes: the three mode lists, the classes of modes, the
// switch of modes with its side effects, the commands in the mode lists, and
// the tool's activation, deactivation and release of work.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/dialog_utils.h"
#include "paint/strokes/modificators.h"
#include "voxel/brush/tool_ops.h"
#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/tools/stroke_helpers.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/surface_notice.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/volume_pick.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "voxel/brush/cloth.h"
#include "voxel/tool/frame_input.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/settings/param_records.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/brush/tool_input.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/tool/voxel_tool.h"
#include "ui/options/presets.h"

namespace voxel {

// Carve takes matter away unless Ctrl is held (or its "invert" box is
// cleared): its dab builds up where the flag is clear.
uint8_t InvertActionByMode[4096] = {0, 0, 0, 0, 1};
int LastVoxelMode = 0, LastSurfaceMode = 41;
int MergeMode = 1;
VolumeObject* CurrentVolumeAlt = nullptr;
InstanceList VisibleInstances;
bool AppliedByEnter = false;
int WrapUseCount = 0;
bool SimpleImportActive = false;
bool VoxelToolOperation = false;
comms::cBounds VoxelSceneBounds({0, 0, 0}, {0, 0, 0});

bool VoxelOperationFlag() { return VoxelToolOperation; }

bool InvertActionOfMode(int mode) { return mode >= 0 && mode < 4096 && InvertActionByMode[mode] != 0; }

void SetInvertActionOfMode(int mode, bool on) {
    if (mode >= 0 && mode < 4096) InvertActionByMode[mode] = on ? 1 : 0;
}

void ReloadCustomToolPresets() { paint::LoadCustomPresets(); }
void SaveCurrentCustomToolPreset() { paint::SaveCurrentExtensionPreset(); }

// ---------------------------------------------------------------------------
// Mode lists

namespace {

struct ModeEntry {
    const char* key;
    int value;
    bool beta;  // listed only with "ShowBetaTools"
};

constexpr ModeEntry kVoxelModes[] = {
    {"*Voxels", -1, false},          {"SCULP_GROW", 0, false},       {"SCULPT_SMOOTH", 1, false},
    {"SCULP_FILL", 2, false},        {"SCULP_CLAY", 3, false},       {"SCULPT_CARVE", 4, false},
    {"SCULPT_ALPGROW", 5, false},    {"SCULPT_BUILD", 6, false},     {"SCULPT_EXTRUDE", 7, false},
    {"SCULP_SPHERE", 8, false},      {"SCULPT_BRANCH", 9, false},    {"SCULPT_RASPFILE", 10, false},
    {"SCULP_VXPLANE", 11, false},    {"SCULP_VXPINCH", 12, false},   {"SCULP_VXFOLLOW", 13, false},
    {"*Adjust", -2, false},          {"SCULPT_MEASURE", 14, false},  {"SCULPT_PICK", 15, false},
    {"SCULPT_TRANSPOSE", 16, false}, {"SCULP_MOVE", 17, false},      {"SCULP_HIDE", 18, false},
    {"SCULP_CLHIDE", 19, false},     {"SCULPT_COPY", 20, false},     {"SCULPT_TRANSFORM", 21, false},
    {"SCULP_INST", 22, false},       {"SCULP_WRAP", 23, false},      {"SCULPT_AXIAL", 24, false},
    {"SCULPT_BARELIEF", 25, false},  {"Undercuts", 26, true},        {"*Objects", -3, false},
    {"SCULPT_LOGO", 27, false},      {"SCULPT_CUTNCLONE", 28, false}, {"SCULPT_CLONE", 29, false},
    {"SCULPT_RECTSPLIT", 30, false}, {"SCULP_MERGE", 31, false},     {"SCULP_SKETCH", 32, false},
    {"SCULP_CURVES", 33, false},     {"SCULP_SPSTROKE", 34, false},  {"SCULP_FREESP", 35, false},
    {"SCULP_TUBE", 36, false},       {"SCULP_MUSCLE", 37, false},    {"SCULP_PRIM", 38, false},
    {"SCULP_TEXT", 39, false},       {"SCULP_CLOTH", 40, false},     {"*Surface", -4, false},
    {"SCULPT_DRAW", 41, false},      {"SCULPT_PINCH", 42, false},    {"SCULP_FOLLOW", 43, false},
    {"SCULP_PLANE", 44, false},      {"SCULP_SCLAY", 46, false},     {"SCULPT_RAPID", 55, false},
    {"*Commands", -5, false},        {"IncRes", 61, false},          {"Resample", 62, false},
    {"Clear", 63, false},            {"SmAll", 64, false},
};

// The source of both surface lists; a key beginning with "~" goes, without
// it, into the uncached list only.
constexpr ModeEntry kSurfaceModes[] = {
    {"*Surface", -2, false},         {"SCULPT_DRAW", 41, false},     {"SCULPT_SMOOTH", 1, false},
    {"SCULPT_PINCH", 42, false},     {"SCULP_FOLLOW", 43, false},    {"SCULP_PLANE", 44, false},
    {"SCULP_PLANE2", 45, false},     {"SCULP_SCLAY", 46, false},     {"BUILDUP", 47, false},
    {"SCULP_SFILL", 48, false},      {"SCULP_INFLATE", 49, false},   {"SCULP_SFEXTRUDE0", 50, false},
    {"SCULP_SFEXTRUDE", 51, false},  {"SCULP_SFEXTRUDEA", 52, false}, {"SCULP_SFREEZE", 53, false},
    {"SurfHide", 54, false},         {"SCULPT_RAPID", 55, false},    {"RAPID2", 56, false},
    {"SCULPT_CLAWS", 57, false},     {"CLAWS2", 58, false},          {"SCULPT_MUD", 59, false},
    {"MUD2", 60, false},             {"*LC", -3, true},              {"*Adjust", -4, false},
    {"SCULPT_MEASURE", 14, false},   {"SCULPT_PICK", 15, false},     {"SCULPT_TRANSPOSE", 16, false},
    {"SCULP_MOVE", 17, false},       {"SCULPT_TRANSFORM", 21, false}, {"SCULP_INST", 22, false},
    {"~SCULPT_BARELIEF", 25, false}, {"~Undercuts", 26, true},       {"*Objects", -5, true},
    {"~SCULPT_LOGO", 27, true},      {"~SCULP_MERGE", 31, true},     {"~SCULP_CURVES", 33, true},
    {"~SCULP_SPSTROKE", 34, true},   {"~SCULP_FREESP", 35, true},    {"~SCULP_TUBE", 36, true},
    {"~SCULP_MUSCLE", 37, true},     {"~SCULP_PRIM", 38, true},      {"~SCULP_TEXT", 39, true},
    {"*Commands", -6, false},        {"Resample", 62, false},        {"Clear", 63, false},
    {"SmAll", 64, false},
};

Enumerator* FillVoxelList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("VOXMODES");
    if (e->GetCount() > 0) return e;
    for (const ModeEntry& m : kVoxelModes)
        if (!m.beta || ui::opt::ShowBetaTools) e->Add(m.key, m.value);
    AddExtensionsToModeList(*e, ModeListKind::Voxel);
    return e;
}

Enumerator* FillSurfaceList(bool cached) {
    Enumerator* e = cached ? EnumeratorRegistry::GetOrCreate("VOXSURFMODES2")
                           : EnumeratorRegistry::GetOrCreate("VOXSURFMODES");
    if (e->GetCount() > 0) return e;
    // The source list keeps the "~" of the entries that need a volume that
    // can go back to voxels.
    Enumerator* source = EnumeratorRegistry::GetOrCreate("VOXSURFMODES0");
    if (source->GetCount() == 0)
        for (const ModeEntry& m : kSurfaceModes)
            if (!m.beta || ui::opt::ShowBetaTools) source->Add(m.key, m.value);
    for (int i = 0; i < source->GetCount(); ++i) {
        const char* key = source->GetName(i);
        const bool uncachedOnly = key && key[0] == '~';
        if (!key || (uncachedOnly && cached)) continue;
        e->Add(uncachedOnly ? key + 1 : key, source->GetValue(i));
    }
    AddExtensionsToModeList(*e, cached ? ModeListKind::CachedSurface : ModeListKind::Surface);
    return e;
}

bool InList(int mode, std::initializer_list<int> modes) {
    for (int m : modes)
        if (m == mode) return true;
    return false;
}

}  // namespace

Enumerator* VoxelModeList() { return FillVoxelList(); }
Enumerator* SurfaceModeList() { return FillSurfaceList(false); }
Enumerator* CachedSurfaceModeList() { return FillSurfaceList(true); }

Enumerator* CurrentModeList() {
    if (!CurrentVolume || !InSurfaceMode(CurrentVolume)) return VoxelModeList();
    return IsCachedVolume(CurrentVolume) ? CachedSurfaceModeList() : SurfaceModeList();
}

int ExtensionChangeCount = 0;

void InvalidateModeLists() {
    for (const char* name : {"VOXMODES", "VOXSURFMODES0", "VOXSURFMODES", "VOXSURFMODES2"})
        EnumeratorRegistry::GetOrCreate(name)->Clear();
    ++ExtensionChangeCount;
}

// ---------------------------------------------------------------------------
// Mode classes

bool InSurfaceMode(const VolumeObject* volume) { return volume && volume->surfaceMode != 0; }
bool IsCachedVolume(const VolumeObject* volume) { return volume && volume->proxy != 0; }

bool IsSurfaceToolActive() {
    if (!CurrentVolume) return false;
    if (CurrentVoxExtension) return CurrentVoxExtension->InSurfaceList();
    const int m = CurrentVoxMode;
    if (m == 16 || m == 17 || (m >= 41 && m <= 60)) return true;
    if (InList(m, {1, 14, 15, 21, 22, 25, 26, 27, 31}) || (m >= 33 && m <= 40)) return InSurfaceMode(CurrentVolume);
    return false;
}

bool SurfaceWorkOnVoxels() {
    const int m = CurrentVoxMode;
    return CurrentVolume && !InSurfaceMode(CurrentVolume) && m != 17 && IsSurfaceToolActive() && m != 14 &&
           m != 15 && m != 16;
}

bool CanInvertAction() {
    if (CurrentVoxExtension) return CurrentVoxExtension->CanInvertAction();
    const int m = CurrentVoxMode;
    if (m >= 4096 || m < 0) return false;
    return m == 0 || (m >= 2 && m <= 12) || (m >= 18 && m <= 20) || m == 31 || m == 36 || m == 37 || m == 41 ||
           m == 42 || (m >= 45 && m <= 60);
}

bool WorksOnSurface() {
    if (CurrentVoxExtension) return CurrentVoxExtension->AvailableInSurfaceMode();
    return IsSurfaceToolActive() || InList(CurrentVoxMode, {5, 6, 7});
}

bool ContinuesFromFirstPoint() {
    if (CurrentVoxExtension) return CurrentVoxExtension->ContinuesFromFirstPoint();
    return CurrentVoxMode == 8 && voxel::ContinueFromFirstPoint;
}

bool UsesStrokePlane() {
    if (CurrentVoxExtension) return CurrentVoxExtension->UsesStrokePlane();
    const int m = CurrentVoxMode;
    return m == 44 || m == 45 || (m >= 55 && m <= 60);
}

// ---------------------------------------------------------------------------
// The switch of modes

bool& SurfaceToolsNoticeShown() {
    static bool shown = false;
    return shown;
}

// The notice is pending once per run: the flag is set at start and nothing
// sets it again, so it shows at most once; hints off silences it as it does
// the tool's other hints. The mode switch calls it only when the work has
// just turned to the voxel surfaces.
void ShowSurfaceToolsNotice() {
    bool& shown = SurfaceToolsNoticeShown();
    if (shown || ui::opt::DontShowSurfaceHint || !ui::opt::ShowHints) return;
    shown = true;
    ShowSurfHintClass record;
    ui::ShowModalDialog("SURF_TOOLS_HINT", " ", ui::DialogButtonsOk, 0, &record);
}

std::string ModePresetKey(int mode, VoxelExtension* extension) {
    if (extension) return "VOXTOOL_#" + paint::ExtensionPresetName(extension);
    char text[32];
    std::snprintf(text, sizeof text, "VOXTOOL_#%02d", mode);
    return text;
}

namespace {

bool IsCurveMode(int m) { return m >= 33 && m <= 35; }

// The vertices of every cell mesh as they are now become the meshes'
// initial positions.
void StoreInitialPositions(VolumeObject& v) {
    ForEachVolumeCell(v, [](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) cell->mesh->vertices.CopyTo(cell->mesh->baseVertices);
    });
}

// Runs fn with CurrentVolume set to each target volume of mode 16, then
// puts the current volumes back.
template <class F>
void ForEachTransposeTarget(F fn) {
    VolumeObject* saved = CurrentVolume;
    VolumeObject* savedAlt = CurrentVolumeAlt;
    if (ThroughAllVolumes) {
        // Ghost volumes take no part in actions.
        for (int i = 0; i < VisibleInstances.Count(); ++i) {
            VolumeInstance& e = VisibleInstances[i];
            if (!e.volume || (e.branch && e.branch->Ghost)) continue;
            CurrentVolume = e.volume;
            fn(e.volume);
        }
    } else if (VoxTreeBranch* b = CurrentVoxTreeBranch(); b && b->volume) {
        CurrentVolume = b->volume;
        fn(b->volume);
    }
    CurrentVolume = saved;
    CurrentVolumeAlt = savedAlt;
}

}  // namespace

void VoxelSculptTool::SelectMode(int mode, bool notify) {
    // 1: a curve stroke's points survive the switch.
    const bool keepCurve = paint::StrokeMode == 20;
    const std::vector<float> curve = keepCurve ? paint::CopyCurvePoints() : std::vector<float>();
    // 2: the cell links of the last stroke belong to it alone.
    ClearVolumeSideTables();
    if (mode == CurrentVoxMode) return;
    const int old = CurrentVoxMode;
    VoxelExtension* oldExtension = CurrentVoxExtension;

    // 4: the settings of the mode being left.
    ui::SaveToolPreset(ModePresetKey(old, oldExtension).c_str());
    // 5
    if (oldExtension) {
        paint::SaveExtensionBackup(oldExtension);
        oldExtension->OnDeactivate();
        paint::SetSmoothStroke(oldExtension->SavedSmoothStroke, oldExtension->SavedStrokeSmoothing);
        CurrentVoxExtension = nullptr;
    }
    // 6
    if (old == 40) EndCloth();
    // 7
    const bool wasSurfaceWork = SurfaceWorkOnVoxels();
    const bool wasSurfaceTool = IsSurfaceToolActive() && old != 16;
    const bool leftPanelMode = InList(old, {9, 10, 27, 31, 33, 39});
    // 8
    if (ClothState.mesh) EndCloth();
    WaitForSurfaceJob();
    // 9
    CurrentVoxExtension = oldExtension;  // the mode being left answers
    const bool wasArea = RequiresAreaStroke();
    CurrentVoxExtension = nullptr;
    if (CurrentVolume) CurrentVolume->FinishPendingRegion();
    VoxelToolOperation = false;
    // 10
    if (old == 16) {
        ForEachTransposeTarget([](VolumeObject* v) {
            if (!InSurfaceMode(v)) WriteBackSurfaceEdit(v);
            v->FinishPendingRegion();
        });
    }
    // 11
    if (old == 32) {
        ShowSketchReferences(false);
        ClearSketchReferences();
    }
    if (old == 24) ResetGizmo();

    // 12
    CurrentVoxMode = mode;
    if (mode >= kFirstExtensionMode) {
        if (VoxelExtension* e = FindExtensionByMode(mode)) {
            CurrentVoxExtension = e;
            e->SavedSmoothStroke = paint::SmoothStrokeOn();
            e->SavedStrokeSmoothing = paint::SmoothStrokeAmount();
            float forced = 0;
            if (e->GetForcedSmoothing(forced)) paint::SetSmoothStroke(true, forced);
            paint::LoadExtensionBackup(e);
            e->OnActivate();
        }
    }
    // 13
    const bool isSurfaceTool = IsSurfaceToolActive() && mode != 16;
    if (wasSurfaceTool && !IsSurfaceToolActive() && CurrentVolume && HasUnwrittenSurfaceEdit(CurrentVolume))
        WriteBackSurfaceEdit(CurrentVolume);
    // 14
    SaveToolSets();
    // 15
    if (leftPanelMode) {
        ++VoxelChangeCounter;
        paint::RefreshMenusAndPenPanel();
    }
    // 16: the pen panel's smoothing degree stays as the user set it.
    const float smoothing = paint::SmoothDegree;
    ui::ApplyToolPreset(ModePresetKey(mode, CurrentVoxExtension).c_str());
    paint::SmoothDegree = smoothing;
    // 17
    if (mode == 32) {
        ShowSketchReferences(true);
        if (!AnySketchReference()) ClearSketchReferences();
    }
    // 18: the area shape and the stroke kind change places.
    const bool isArea = RequiresAreaStroke();
    if (wasArea && !isArea) {
        paint::ShapeMode = 0;
        paint::StrokeMode = keptStrokeMode_;
    } else if (!wasArea && isArea && paint::ShapeMode == 0) {
        // Until the user chose a shape for the area tools, a drag draws the
        // outline of the area: without a shape it would draw no area at all.
        paint::ShapeMode = keptShapeMode_ != 0 ? keptShapeMode_ : paint::kShapeContour;
        paint::StrokeMode = 0;
    }
    if (isArea) keptShapeMode_ = paint::ShapeMode;
    else keptStrokeMode_ = paint::StrokeMode;
    // 19
    if (mode == 40) {
        if (!MergeObjectLoaded()) LoadMergeObject("Samples/planeGridFall.obj");
        MergeMode = 1;
    }
    // 20
    if (mode == 21 || mode == 22) UpdateGizmoFrame();
    // 21
    EnsureDockedPanels();
    if (mode == 31) ShowModelsPanel();
    if (IsCurveMode(mode) && !IsCurveMode(old)) ShowSplinesPanel();
    // 22-23: the work left pending in the mode being left.
    if (notify && !AppliedByEnter) {
        const auto ask = [](const char* key) {
            return RetopoWizardSwitchesModes() || app::AskYesNo(key, "");
        };
        if (old == 31 && MergeMode == 1 && MergeObjectLoaded() && MergeObjectHasPoints() &&
            ask("NOTHING_MERGED_HINT"))
            MergeObjectIntoVolume(app::IsCtrlPressed() != InvertActionOfMode(mode) ? 1 : 0);
        if (old == 23 && ask("NOTHING_APPLIED_HINT")) ApplyWrap(CurrentVolume);
        if (old == 24 && ask("NOTHING_APPLIED_HINT")) ApplyAxialCopies();
    }
    // The wrap ends after its apply question, so that a yes applies the bent
    // preview; without it the preview's vertices go back to rest.
    if (old == 23) FinishWrap(CurrentVolume);
    // 24
    if (mode == 23) ++WrapUseCount;
    if (wasSurfaceTool != isSurfaceTool) {
        ++VoxelChangeCounter;
        if (wasSurfaceTool && CurrentVolume) CurrentVolume->ClearSurfaceFreeze();
    }
    // 25
    bool tell = notify;
    if (CurrentVoxExtension && CurrentVoxExtension->SuppressesSurfaceNotice()) tell = false;
    if (tell && !wasSurfaceWork && SurfaceWorkOnVoxels()) ShowSurfaceToolsNotice();
    // 26
    if (mode == 52) {
        for (int i = 0; i < VolumeList.Count(); ++i) {
            VolumeObject* v = VolumeList[i];
            if (v && InSurfaceMode(v) && v->vertexIdPool.lastIssued > 0) StoreInitialPositions(*v);
        }
    }
    if (mode == 21 || mode == 22) UpdateGizmoFrame();
    ResetFlowCurve();
    // 27
    if (keepCurve) paint::RestoreCurvePoints(curve);
}

void VoxelSculptTool::SetModeAsActionDid(int mode) {
    if (mode == CurrentVoxMode || mode >= kFirstExtensionMode) return SelectMode(mode, false);
    CurrentVoxMode = mode;
    ui::ApplyToolPreset(ModePresetKey(mode, nullptr).c_str());
}

int VoxelSculptTool::SetMode(int i) {
    Enumerator* list = CurrentModeList();
    int count = 0;
    for (int k = 0; k < list->GetCount(); ++k) {
        const int value = list->GetValue(k);
        if (value < 0) continue;
        if (count++ != i) continue;
        switch (value) {
            case 61: IncreaseResolution(); break;
            case 62: ResampleCurrent(); break;
            case 63: ClearCurrentVolume(); break;
            case 64: SmoothAllVolumes(); break;
            default: SelectMode(value, true); break;
        }
        return 0;
    }
    return 0;
}

int VoxelSculptTool::GetModeIndex() {
    if (!CurrentVolume) return 0;
    Enumerator* list = CurrentModeList();
    int count = 0;
    for (int k = 0; k < list->GetCount(); ++k) {
        const int value = list->GetValue(k);
        if (value < 0) continue;
        if (value == CurrentVoxMode) return count;
        ++count;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Resolution

uint64_t VoxelSculptTool::ResolutionMemoryEstimate(const VolumeObject& volume) {
    uint64_t bytes = 0;
    VolumeObject::CellTable::Iterator it;
    auto& cells = const_cast<VolumeObject&>(volume).cells;
    cells.Begin(it);
    for (int n = cells.NextIndex(it); n >= 0; n = cells.NextIndex(it)) {
        const VoxelCell* cell = cells.NodeAt(n)->value;
        if (!cell) continue;
        if (const CellMesh* mesh = cell->mesh) {
            bytes += 12656;
            bytes += 224ull * uint64_t(mesh->vertices.Count()) + 32;
            bytes += 16ull * uint64_t(mesh->baseVertices.Count()) + 32;
        } else {
            bytes += (cell->flags & 0x03) == 0x03 ? 12080 : 288;
        }
    }
    return bytes;
}

std::string VoxelSculptTool::ResolutionQuestion(uint64_t bytes) {
    char number[32];
    std::snprintf(number, sizeof number, "%d", int(double(bytes) / 1000000.0));
    std::string text = ui::GetLocalizedText("NOT_UNDOABLE");
    text += "\n\n";
    text += ui::GetLocalizedText("NeedMemory");
    text += ": ";
    text += number;
    text += " Mb";
    return text;
}

void VoxelSculptTool::IncreaseResolution() {
    if (!CurrentVolume) return;
    if (InSurfaceMode(CurrentVolume)) {
        ResampleCurrent();
        return;
    }
    const std::string text = ResolutionQuestion(ResolutionMemoryEstimate(*CurrentVolume));
    if (!app::AskYesNo(text.c_str(), "")) return;
    if (HasUnwrittenSurfaceEdit(CurrentVolume)) WriteBackSurfaceEdit(CurrentVolume);
    ResetGizmo();
    DoubleResolution(CurrentVolume);
    ++VoxelChangeCounter;
}

VoxTreeBranch* VoxelSculptTool::ResampleCurrent() {
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    if (b && b->volume) OpenResample(b);
    return b;
}

// ---------------------------------------------------------------------------
// Activation and release of work

void VoxelSculptTool::OnActivate() {
    ResetGizmo();
    LoadToolSets();
    if (NeedsPivotReset) {
        CHandler.CP.Pos.Set(0, 0, 0);
        NeedsPivotReset = 0;
    }
    Active = 1;
    ++VoxelChangeCounter;
    LoadCustomSurfaceShaders();
    FreeVoxelTempBuffers();
    EnsureDockedPanels();
}

namespace {
void MarkNamedWidgets(ui::BaseWidget* w, const std::string& name) {
    if (!w || w->Dead) return;
    if (w->Name == name || w->Name == name + "_SINGLE") {
        w->MarkDead();
        return;
    }
    for (ui::BaseWidget* c : w->Children) MarkNamedWidgets(c, name);
}
}  // namespace

void MarkToolParamWidgets() {
    for (int room = 0; room <= 5; ++room) {
        const std::string name = "TOOL_PARAM" + std::to_string(room);
        MarkNamedWidgets(ui::DockRoot(), name);
        MarkNamedWidgets(ui::MainWindowWidget(), name);
    }
}

void VoxelSculptTool::OnDeactivate() {
    ++VoxelChangeCounter;
    RetopoGuideDabs = false;
    FreezeMaskPick = false;
    SaveToolSets();
    RemoveToolManipulators();
    Active = 0;
    MarkToolParamWidgets();
    // A scene without voxel work gives its work up: one volume at most, and
    // no cell of the current volume inside the matter or holding a surface.
    if (!HasVoxelContent()) ResetState();
}

void VoxelSculptTool::ResetState() {
    NeedsPivotReset = 1;
    EndCloth();
    if (CurrentVoxExtension) CurrentVoxExtension->ReleaseWork();
    ClearRulerPoints();
    MergeScaleAsked = 0;
    WaitForSurfaceJob();
    VisibleInstances.Free();
    CHandler.CP.placement[3].SetIdentity();
    CHandler.CP.Pos.Set(0, 0, 0);
    if (!SceneLoading()) {
        DropLayerPanel();
        VoxLayerTree.ChildObjects.ResetMembers(&VoxLayerTree.ChildObjects);
        VolumeList.ResetMembers(&VolumeList);
        CurrentVolume = nullptr;
        CurrentVolumeAlt = nullptr;
    }
    // The primitive lists (six preset folders read, every shape made) are
    // built once here, by deleting the merge object: a second build would
    // give the same lists. Put away in a pass over every tool, the tool is
    // reset twice in a row; the second reset keeps the first one's lists.
    static int builtInPass = 0;
    const int pass = paint::ToolResetPassId();
    DeleteMergeObject(pass == 0 || pass != builtInPass);
    builtInPass = pass;
    TextCurves.Clear();
    Curves.Clear();
    // A pick point of the work given up means nothing to the next scene.
    VoxelPickPoint = comms::cVec3(0, 0, 0);
    FreeGpuStaging();
}

}  // namespace voxel

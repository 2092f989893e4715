// The extension list of the voxel tool: registration and mode numbers, the
// default parameter panel, the entries of the mode lists and the fit
// extension's place in the list.
#include "voxel/settings/extension.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "voxel/extensions/fit_extension.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/settings/saver_chunks.h"
#include "voxel/brush/tool_input.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

VoxelExtension* CurrentVoxExtension = nullptr;
ClassArray<VoxelExtension> VoxelExtensionList;

bool VoxelExtension::ShowParams(ui::BaseWidget* panel) {
    if (GetMemberCount() == 0) return false;
    ui::BuildToolParamsPanel(panel, "VOX_SCULPT_TOOL", this);
    return true;
}

bool VoxelExtension::AvailableInSurfaceMode() { return CurrentVolume && CurrentVolume->surfaceMode; }

int VoxelExtensionCount() { return VoxelExtensionList.Count(); }

VoxelExtension* VoxelExtensionAt(int i) {
    return i >= 0 && i < VoxelExtensionList.Count() ? VoxelExtensionList[i] : nullptr;
}

namespace {

// The built-in extensions by class, in the order that fixes their mode
// numbers: row n owns mode 189 + n whether or not its class is built, so a
// mode number stored in a preset names the same tool in every build.
constexpr const char* kBuiltInRows[] = {
    "MeshInVCellSaver", "ColorInVCellSaver", "OldColorSaver", "VoxIndentTool", "VoxLayerTool",
    "VoxExtrudeTool",   "BridgeTool",        "ReconstructTool", "PaintHoleTool", "PinHoles",
    "RefSaver",         "HookBase",          "CleanClay",     "GeneralBrush",  "WrinkleClay",
    "FlattenClay",      "Ripple",            "SwirlClay",     "InflateClay",   "SmudgeClay",
    "TubeClay",         "SnakeClay",         "ExtrudeClay",   "CreaseClay",    "BuildClay",
    "ZidoDozi",         "TSmooth",           "FitExtension",  "CutterExt",     "BlobExt",
    "CloseHoleExt"};
constexpr int kBuiltInRowCount = int(sizeof kBuiltInRows / sizeof kBuiltInRows[0]);
static_assert(kBuiltInRowCount == kFirstCustomExtensionMode - kFirstExtensionMode);

bool gRegisteringBuiltIns = false;
bool gBuiltInsPending = true;

bool ModeTaken(int mode) {
    for (int i = 0; i < VoxelExtensionList.Count(); ++i)
        if (VoxelExtensionList[i] && VoxelExtensionList[i]->ModeId == mode) return true;
    return false;
}

}  // namespace

int BuiltInExtensionMode(const char* className) {
    for (int i = 0; className && i < kBuiltInRowCount; ++i)
        if (std::strcmp(kBuiltInRows[i], className) == 0) return kFirstExtensionMode + i;
    return 0;
}

void RegisterVoxelExtension(VoxelExtension* extension) {
    if (!extension) return;
    int highest = kFirstExtensionMode - 1;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i) {
        if (VoxelExtensionList[i] == extension) return;
        if (VoxelExtensionList[i]) highest = std::max(highest, VoxelExtensionList[i]->ModeId);
    }
    // A built-in takes its row; anything else the next number after every
    // one given so far (and never one below 189 + the list's length).
    const int row = gRegisteringBuiltIns ? BuiltInExtensionMode(extension->GetClassName()) : 0;
    if (row && !ModeTaken(row))
        extension->ModeId = row;
    else
        extension->ModeId = std::max(kFirstExtensionMode + VoxelExtensionList.Count(), highest + 1);
    VoxelExtensionList.Add(extension);
    // A new custom tool shows in the mode lists at once.
    InvalidateModeLists();
}

VoxelExtension* FindExtensionByMode(int mode) {
    if (mode < kFirstExtensionMode) return nullptr;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i) {
        VoxelExtension* e = VoxelExtensionList[i];
        if (e && e->ModeId == mode) return e;
    }
    return nullptr;
}

const char* VoxelExtensionNameString(VoxelExtension* extension) {
    return extension ? extension->Caption.c_str() : "";
}

void SetVoxelExtensionNameString(VoxelExtension* extension, const char* text) {
    if (extension) extension->Caption.Set(text ? text : "");
}

const char* VoxelExtensionBuiltInName(VoxelExtension* extension) {
    return extension ? extension->GetName() : "";
}

const char* VoxelExtensionDisplayName(VoxelExtension* extension) {
    if (!extension) return "";
    if (*extension->Caption.c_str()) return extension->Caption.c_str();
    const char* builtIn = extension->GetName();
    return builtIn ? builtIn : "";
}

VoxelExtension* GetActiveExtension() {
    if (CurrentVoxExtension) return nullptr;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i) {
        VoxelExtension* e = VoxelExtensionList[i];
        if (e && e->IsAttachedToMode(CurrentVoxMode)) return e;
    }
    return nullptr;
}

void AddExtensionsToModeList(Enumerator& list, ModeListKind kind) {
    MergeExtensionsIntoList(list, kind == ModeListKind::Voxel, kind != ModeListKind::Voxel,
                            kind == ModeListKind::CachedSurface);
}

// ---------------------------------------------------------------------------
// The fit extension in the list: its record lives with the application, the
// list holds this adapter that answers for it.

namespace {

class FitExtension : public VoxelExtension {
public:
    explicit FitExtension(app::FitExt* fit) : fit_(fit) {}
    const char* GetClassName() const override { return "FitExtension"; }

    const char* GetName() override { return fit_->ToolNameKey(); }
    const char* GetHintKey() override { return fit_->HintKey(); }
    int VoxelListAnchor() override { return fit_->IntegerQuery1(); }
    int SurfaceListAnchor() override { return fit_->IntegerQuery2(); }
    bool ShowParams(ui::BaseWidget* panel) override {
        if (fit_->GetMemberCount() == 0) return false;
        ui::BuildToolParamsPanel(panel, "VOX_SCULPT_TOOL", fit_);
        return true;
    }
    void OnFrame() override { fit_->FrameStep(); }
    void EditInstanceList(InstanceList& list) override { FitAddInstances(fit_, list); }
    bool OnPrimaryPress() override { return fit_->PointerPress(); }
    // A release ends a drag and is left to the tool.
    bool OnPrimaryRelease() override {
        fit_->PointerRelease();
        return false;
    }
    bool AcceptsPointerInput() override { return fit_->BooleanQuery1(); }
    void ReleaseWork() override { fit_->Reset(); }
    bool PenOptionQueryA() override { return fit_->BooleanQuery2(); }
    bool NeedsVertexIds() override { return fit_->BooleanQuery3(); }
    bool ShowsThroughAllVolumes() override { return fit_->BooleanQuery4(); }
    bool ShowsRadiusVariation() override { return fit_->BooleanQuery5(); }
    bool AvailableInSurfaceMode() override { return fit_->AvailableInSurfaceMode(); }
    int StrokeFlags() override { return fit_->StrokeFlags(); }
    int GetChunkCount() override { return fit_->SceneChunkCount(); }
    uint32_t GetChunkTag(int i) override { return fit_->SceneChunkTag(i); }
    void LoadChunk(int, BinStream& stream) override {
        const int64_t bytes = ToolChunkBytes(stream);
        fit_->LoadSceneChunk(&stream, int(bytes >= 0 ? bytes : stream.Size() - stream.ReadPos()));
    }
    void SaveChunk(int, BinStream& stream) override { fit_->SaveSceneChunk(&stream); }

private:
    app::FitExt* fit_;
};

}  // namespace

void RegisterBuiltInExtensions() {
    // Once per run; an emptied list (only tests empty it) takes them again.
    if (!gBuiltInsPending && VoxelExtensionList.Count() > 0) return;
    gBuiltInsPending = false;
    gRegisteringBuiltIns = true;
    RegisterBuiltInExtensionsInOrder();
    gRegisteringBuiltIns = false;
}

void RegisterFitExtension(app::FitExt* extension) {
    if (!extension) return;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i)
        if (dynamic_cast<FitExtension*>(VoxelExtensionList[i])) return;
    RegisterVoxelExtension(new FitExtension(extension));
}

}  // namespace voxel

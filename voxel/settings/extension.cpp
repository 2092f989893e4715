// The extension list of the voxel tool: registration and mode numbers, the
// default parameter panel, the entries of the mode lists and the fit
// extension's place in the list.
#include "voxel/settings/extension.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "app/fitext.h"
#include "ui/options/option_values.h"
#include "ui/menus/panels.h"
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

void RegisterVoxelExtension(VoxelExtension* extension) {
    if (!extension) return;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i)
        if (VoxelExtensionList[i] == extension) return;
    extension->ModeId = kFirstExtensionMode + VoxelExtensionList.Count();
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

void RegisterFitExtension(app::FitExt* extension) {
    if (!extension) return;
    for (int i = 0; i < VoxelExtensionList.Count(); ++i)
        if (dynamic_cast<FitExtension*>(VoxelExtensionList[i])) return;
    RegisterVoxelExtension(new FitExtension(extension));
}

}  // namespace voxel

// The voxel room's menu "Voxels".
#include <string>

#include "app/startup/version_banner.h"
#include "ui/menus/menu_bar.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/menus/scene_units.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/render/layer_visibility.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/room_services.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/volume_cache.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_menu.h"
#include "voxel/core/surface_holes.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// A single widget, made on the first call and kept until the program ends, stands behind each
// callback this menu creates, so the pointer the callbacks are given cannot go stale while the
// items exist.
ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

using Command = void (*)();

// The layer panel is invalidated after the command has returned, so its redraw sees the new state.
// This happens even when the command found nothing to do, such as "ClearScene" without a volume.
bool Run(Command command) {
    command();
    InvalidateLayerPanel();
    return true;
}

// The key serves both as label and as stem of the hint key: "Resample" gives "Resample_HINT".
// Command is a plain function pointer, so the lambdas passed here cannot capture; they read
// CurrentVolume when the item is chosen, not when the menu is built.
ui::TextWidget* Action(ui::TextMenu* menu, const char* key, Command command) {
    return ui::AddCommandItem(menu, key, (std::string(key) + "_HINT").c_str(), ui::NewCallback(Gate(), &Run, command));
}

// Returns true even when the guard refused the command. Unlike Run, it leaves the layer panel
// alone.
bool RunSurface(Command command) {
    RunSurfaceCommandGuarded(command);
    return true;
}

// Works as a paint callback: the item being painted is found through the current widget, and its
// colour is set again at each paint, so a changed FontColor1 shows without rebuilding the menu.
bool SurfaceItemPaint() {
    auto* item = dynamic_cast<ui::TextWidget*>(ui::GetCurrentWidget());
    if (item) {
        item->OwnColour2 = true;
        item->TextColour = VoxelMenuItemColour(uint32_t(ui::opt::FontColor1));
    }
    return false;
}

void SurfaceAction(ui::TextMenu* menu, const char* key, Command command) {
    ui::TextWidget* item =
        ui::AddCommandItem(menu, key, (std::string(key) + "_HINT").c_str(), ui::NewCallback(Gate(), &RunSurface, command));
    if (item) item->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &SurfaceItemPaint));
}

// The item gets the address of the setting itself, so the target has to outlive the menu; pass
// globals, not locals.
void Check(ui::TextMenu* menu, const char* key, bool* target) {
    ui::AddCheckItem(menu, key, (std::string(key) + "_HINT").c_str(), target);
}

VoxTreeBranch* CurrentBranchOrNull() { return CurrentVoxTreeBranch(); }

}  // namespace

void RunSurfaceCommandGuarded(void (*command)()) {
    // Tested before the mode, so a cached volume brings up the warning whichever mode it is in,
    // while a volume in voxel mode is passed over silently.
    if (IsCachedVolume(CurrentVolume)) {
        ShowProxyWarning();
        return;
    }
    if (CurrentVolume && InSurfaceMode(CurrentVolume)) command();
}

void SmoothObject() {
    VolumeObject* v = CurrentVolume;
    if (!v) return;
    if (InSurfaceMode(v)) {
        RunLayerParamCommand(CurrentBranchOrNull(), "SmoothObject");
        return;
    }
    // A pending edit is finished first, so that the smoothing below starts from its result.
    if (v->changedMark) {
        v->FinishSurfaceEdit(0);
        // The gizmo's working matrices held the edit just finished.
        VoxelTransforms.first.SetIdentity();
        VoxelTransforms.second.SetIdentity();
        VoxelTransforms.third.SetIdentity();
    }
    SmoothAllVolumes();
}

void DeleteHiddenCompanion() {
    VolumeObject* v = CurrentVolume;
    if (!v || InSurfaceMode(v) || !v->hiddenCompanion) return;
    // Only the companion's cells go; the object stays attached to the volume.
    EmptyVolumeCells(v->hiddenCompanion);
}

int VoxelSculptTool::AddRoomMenus(ui::BaseWidget*, int) {
    ui::TextMenu* menu = ui::AddMenuBarTitle("Voxels", "VOXMENU");
    if (!menu) return 0;
    BuildVoxelMenu(menu);
    return 0;
}

void BuildVoxelMenu(ui::TextMenu* menu) {
    Action(menu, "ShowStatistics", [] { ShowVolumeStatistics(); });
    Action(menu, "DefineUnits", [] { ui::DefineUnits(); });
    Action(menu, "DefineScaleCorrespondence", [] { ui::DefineScaleCorrespondence(); });
    Action(menu, "IncreaseResolution", [] { GetVoxelTool().IncreaseResolution(); });
    Action(menu, "Resample", [] { GetVoxelTool().ResampleCurrent(); });
    Action(menu, "MakeSymm", [] { MakeSymmetric(); });
    // Read once, while the menu is built. Both separators belong to the group, so without it
    // "MakeSymm" is followed directly by "ClearScene" and no doubled line appears.
    if (ui::opt::ShowBetaTools) {
        menu->AddSeparator();
        SurfaceAction(menu, "Shell", [] { RunLayerParamCommand(CurrentBranchOrNull(), "Shell"); });
        // CurrentVolume is passed on untested here and below, because RunSurface calls the command
        // only with a current volume in surface mode.
        SurfaceAction(menu, "CleanSurface", [] { RunSurfaceCommand(CurrentVolume, "CleanSurface"); });
        SurfaceAction(menu, "CloseSurfHoles", [] { CloseSurfaceHolesCommand(CurrentVolume); });
        SurfaceAction(menu, "LegacyFix", [] { RunSurfaceCommand(CurrentVolume, "LegacyFix"); });
        SurfaceAction(menu, "DeleteHidden", [] { RunSurfaceCommand(CurrentVolume, "DeleteHidden"); });
        SurfaceAction(menu, "Decimate", [] { RunSurfaceCommand(CurrentVolume, "Decimate"); });
        SurfaceAction(menu, "CleanupMemory", [] { CleanupMemoryCommand(); });
        SurfaceAction(menu, "RemoveSelfIntersections", [] { RemoveSurfaceSelfIntersections(); });
        SurfaceAction(menu, "Decompose", [] { DecomposeSurface(); });
        menu->AddSeparator();
    }
    // These act on the current volume; without one they do nothing.
    Action(menu, "ClearScene", [] {
        if (CurrentVolume) ClearCurrentVolume();
    });
    Action(menu, "SmoothObject", [] { SmoothObject(); });
    Action(menu, "UnhideAll", [] {
        if (CurrentVolume) UnhideAll();
    });
    Action(menu, "InvertHide", [] {
        if (CurrentVolume) InvertHide();
    });
    // Shares its key with the beta group's item. This one returns at once in surface mode and the
    // other runs only there, so at most one of them acts on a given volume.
    Action(menu, "DeleteHidden", [] { DeleteHiddenCompanion(); });
    Action(menu, "SeparateHidden", [] {
        if (CurrentVolume) SeparateHidden(CurrentBranchOrNull());
    });
    Action(menu, "HideButCurrent", [] {
        if (VoxTreeBranch* b = CurrentBranchOrNull()) ToggleShowOnly(b);
    });
    menu->AddSeparator();
    Action(menu, "ToggleCachingVolume", [] { ToggleVolumeCache(CurrentVolume); });
    Action(menu, "UnCacheVisible", [] { RestoreVisibleVolumes(); });
    Action(menu, "CacheVisible", [] { CacheVisibleVolumes(); });
    Action(menu, "ClearAllCache", [] { ClearAllCache(); });
    if (ui::TextWidget* item = menu->AddTextItem("CacheVisualisation", "CacheVisualisation_HINT")) {
        if (ui::TextMenu* sub = menu->AttachSubMenu(item, "CacheVisualisation")) {
            // The position in the table is the value stored in CacheVisualisation: "Reduce8X" sets
            // 3, "Decimate2X" sets 4. Reordering the names would change what a stored value
            // selects, and a new entry needs the loop bound raised too.
            static const char* const kKeys[8] = {"DontShowCache", "Reduce2X",   "Reduce4X",   "Reduce8X",
                                                 "Decimate2X",    "Decimate4X", "Decimate8X", "Decimate16X"};
            for (int i = 0; i < 8; ++i)
                ui::AddValueItem(sub, kKeys[i], (std::string(kKeys[i]) + "_HINT").c_str(), &CacheVisualisation, i);
        }
    }
    AddVoxelMenuExtensions(menu, nullptr);
    menu->AddSeparator();
    Check(menu, "CastShadows", &CastShadows);
    Check(menu, "Multicore", &ui::opt::UseMultiCore);
    Check(menu, "IncrementalRender", &IncrementalRender);
    Check(menu, "SkipRendering", &SkipSurfaceRendering);
    // Without the CUDA path the two settings keep their values but have no item here to change
    // them.
    if (app::BuildHasCudaPath()) {
        Check(menu, "UseCUDA", &UseCUDA);
        Check(menu, "CudaSmoothBoost", &CudaSmoothBoost);
    }
    Check(menu, "Highlight", &HighlightCurrentVolume);
    Check(menu, "AccurateSmoothing", &AccurateSmoothing);
    Check(menu, "MoveBasedGrowth", &MoveBasedGrowth);
}

}  // namespace voxel

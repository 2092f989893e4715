// The placement road's ends: the tool's own handle scheme switched, run and
// asked each frame, and the primitive being placed merged into the current
// volume by Enter.
#include "voxel/primitives/primitives.h"
#include "voxel/primitives/transform_gizmos.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

void TogglePlacerScheme(bool on) {
    VoxelSculptTool& tool = GetVoxelTool();
    tool.PlacerScheme.shown = on ? 1 : 0;
}

bool PlacerSchemeBusy() {
    WidgetsScheme& scheme = GetVoxelTool().PlacerScheme;
    return scheme.shown && scheme.IsAnyHandleDragged();
}

void HandlesFrameUpdate() {
    VoxelSculptTool& tool = GetVoxelTool();
    WidgetsScheme& scheme = tool.PlacerScheme;
    scheme.child = tool.CHandler.GetPlacer();
    scheme.Process();
}

void ApplyCurrentPrimitive(int mode) {
    BasePrim* shape = CurrentPrimitive.object;
    if (!shape || !CurrentVolume) return;
    VolumeObject& volume = *CurrentVolume;
    shape->MergeIntoVolume(&volume, mode);
    RecordEditBounds(volume);
}

}  // namespace voxel

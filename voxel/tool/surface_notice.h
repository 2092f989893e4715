#pragma once
// The once-a-run state of the "SURF_TOOLS_HINT" notice (ShowSurfaceToolsNotice
// in voxel/tool/tool_services.h).

namespace voxel {

// Whether the notice has shown in this run; a test sets it back to start a
// run afresh.
bool& SurfaceToolsNoticeShown();

}  // namespace voxel

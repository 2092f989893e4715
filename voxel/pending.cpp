// Services of the voxel folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include <cfloat>

#include "paint/strokes/stroke_state.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/extensions/box_tree.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/cell_set.h"
#include "voxel/tool/command_services.h"
#include "voxel/brush/cloth.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/extensions/curve_build.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/settings/extension.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/data/shader_params.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/turntable.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_frame.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/tool_frame.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_frame.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/tool/area_dab.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/ruler.h"
#include "voxel/tool/curve_frame.h"
#include "voxel/tool/gizmo_commands.h"
#include "comms/io/polymesh.h"
#include "voxel/tool/volume_layers.h"
#include "voxel/data/volume_savers.h"
#include "voxel/tool/vox_tree.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/data/cursor_point.h"
#include "voxel/primitives/transform_gizmos.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/param_commands.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/clay_brushes.h"

namespace voxel {

// Will let an edited fit object draw itself, preview the pending mesh and
// carry out a change of the placed model.
bool DrawEditedFitObject() { return false; }
void DrawPendingMeshPreview() {}
bool ModelChangePending() { return false; }
void CarryOutModelChange() {}

// Will tell that a voxel stroke leaves the octree bounds for later.
bool BoundsDeferredByStroke() { return false; }

// ---- services of the voxel tool's mode switch and activation

// Will revert the preview stroke on the voxel surfaces.
void RevertVoxelPreview() {}
// Will refresh a branch in the tool's browser.
void RefreshBranchInBrowser(VoxTreeBranch*) {}
// Will clean a volume up by size after a repair import.
void VolumeObject::SizeCleanUp(float, int) {}
// Will open the resample command.
// Will refresh the paint tool's surface state and route the long conversion
// back to voxels.
void RefreshPaintToolSurfaceState() {}
bool NeedsLongConversion(VolumeObject*) { return false; }
void OpenConversionProgress(VoxTreeBranch*) {}
// Will mark the tool-parameter widgets for rebuilding.
void MarkToolParamWidgets() {}

// ---- commands of the voxel tool's options panel, not built yet: nothing

// ---- brush dabs

// Will tell the spline replay that the voxel tool works along the view.
bool ViewDirectionBrushActive() { return false; }

// Will express the cutting tools' reference shape in a volume's space; no
// shape is picked yet.
// Will evaluate the sculpt tool's primitive: until then there is none.
float PrimitiveFieldAt(float, float, float) { return 0; }
// Will run one symmetry copy of the two-point segment operation and of the
// point operation; until then none changes the volume.
void TwoPointOpCopy(const comms::cMat4&) {}
void PointOpCopy(const comms::cMat4&) {}
// Will draw the point operation's marker.
void VolumeObject::DrawPointMarker(const comms::cVec3&, const comms::cVec3&) {}
// Will draw the brush ring at a surface point.
int VolumeObject::DrawBrushCursor(const comms::cVec3&, const comms::cVec3&, float, int) { return 0; }
// Will tell that the current tool state takes a gathered cell's surface
// whole; until then only cells with a vertex in reach are taken.
bool WholeSurfaceAffected() { return false; }

// Will run the volume's view-direction dab: until then it changes nothing.
void VolumeObject::DirectionDab(const comms::cVec3&, float, int) {}
// Will place things on the tool's placement surface: until then it gives no
// point.
bool PlacementSurfacePoint(comms::cVec3&, comms::cVec3&) { return false; }

// Will trace the path across the model between two screen points: until
// then no point is traced.
void TraceSurfacePath(const float*, const float*, DynArray<comms::cVec3>&) {}

}  // namespace voxel

// Services of the voxel folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent. The
// callers' steps name them; what each does is not written down yet.
#include "paint/pens/pen_shape.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/volume.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/tool_frame.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// ---- the voxel tool's frame

// Will let a fit object under edit draw itself and take the frame (the fit
// extension draws its markers in its own frame step and takes no frame).
bool DrawEditedFitObject() { return false; }
// Will carry out a change of the placed model on the current volume (nothing
// raises one yet: a model picked in a browser or a dock is loaded at once).
bool ModelChangePending() { return false; }
void CarryOutModelChange() {}

// ---- the layer tree and the surface mode

// Will clean a volume up by size after a repair import; what the threshold
// and the limit measure is not settled.
void VolumeObject::SizeCleanUp(float, int) {}
// Will refresh the paint room tool's surface state after entering surface
// mode (tools of kinds 14 and 15; no tool reports a kind yet).
void RefreshPaintToolSurfaceState() {}
// Will tell which volumes go back to voxels by the long conversion, and open
// its progress; until then every volume goes back at once.
bool NeedsLongConversion(VolumeObject*) { return false; }
void OpenConversionProgress(VoxTreeBranch*) {}

// ---- brush dabs and what they ask of the tool

// Will tell the spline replay that the voxel tool's brush works along the
// view.
bool ViewDirectionBrushActive() { return false; }
// Will evaluate the current primitive's distance field: until then there is
// none.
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

}  // namespace voxel

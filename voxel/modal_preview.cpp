// Whether a modal dialog with a live preview is open, for the frame step.
#include "paint/layer_ops.h"
#include "voxel/voxel_frame.h"

namespace voxel {

bool ModalPreviewOpen() { return paint::LayerOpPreviewShown(); }

}  // namespace voxel

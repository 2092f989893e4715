// Whether a modal dialog with a live preview is open, for the frame step.
#include "paint/layers/layer_ops.h"
#include "voxel/render/voxel_frame.h"

namespace voxel {

bool ModalPreviewOpen() { return paint::LayerOpPreviewShown(); }

}  // namespace voxel

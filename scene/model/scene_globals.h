#pragma once
// Process-wide objects of the paint model besides AppScene. Each is made
// before the program entry, in the order they are listed here, and
// destroyed in reverse order. LastCursorPosition (press_position.h) and
// FaceLayerDataLock (paint_scene.h) come first and last; the standard
// button rows of the modal dialog are ui's (modal_dialog.h).

#include "ClassEngine/dynarray.h"
#include "comms/core/str.h"

namespace paint {
class PatternImage;
class PensFolder;
class DepthClamper;
class RemoveSpikes;
class ChannelsCopier;
}  // namespace paint

namespace scene {

// The voxel sculpt tool's face work record followed by three words (0 at
// start); defined with that record.
struct FaceScratchRecord;

// The pen library folder shared by the paint room's and the voxel room's
// panels; defined with the pen libraries.
extern paint::PensFolder PenLibraryFolder;
// Values a paint-room panel appends; the first goes once it holds more than
// 500.
extern DynArray<int> PanelValueHistory;
// The picture "textures\grey.dds", loaded when a model is loaded.
extern paint::PatternImage GreyPattern;
// Text kept by the paint room's dialog builder.
extern comms::cStr PanelText;
// Work record of the face-patch builder and the cell filing.
extern FaceScratchRecord FaceScratch;
// Settings of the depth clamp, the spike removal and the channel copy
// between layers, shown in their dialogs; defined with the layer
// adjustments (depth clamp: LayerToClamp 0, MinDepth -30, MaxDepth 30; spike
// removal: LayerToCleanup 0, MinDepthToCheck 1).
extern paint::DepthClamper DepthClamperSettings;
extern paint::RemoveSpikes RemoveSpikesSettings;
extern paint::ChannelsCopier ChannelsCopierSettings;

}  // namespace scene

#pragma once
// Commands of the volume layers: layers made from a layer (a coarser copy, an
// empty copy of the same space, the hidden part), the symmetric make, the
// switch between voxel and surface mode, the per-frame upkeep of a layer row
// and the extraction of a volume's surface at a polygon density.

#include <string>

namespace comms {
class PolyMesh;
}
namespace ui {
class BaseWidget;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// "CloneDegrade": after an undo step, a new layer "<name>_degrade" right
// after the branch whose voxels are twice as large, the branch's volume
// resampled into it; it becomes current. Null without a volume or parent.
VoxTreeBranch* CloneDegrade(VoxTreeBranch* branch);
// "CloneSpace": a new empty layer "<name>_space_copy" in the branch's space
// right after it (with undo: an undo step first, the transform mode chosen
// and the layer made current). Null without a volume or parent.
VoxTreeBranch* CloneSpace(VoxTreeBranch* branch, bool withUndo);
// "SeparateHidden": the hidden part of the branch's volume moves into a new
// layer "<name>_Hidden" after it. Null when the volume hides nothing.
VoxTreeBranch* SeparateHidden(VoxTreeBranch* branch);
// "MakeSymm": the current volume made symmetric; a cached one shows
// "ProxyWarning" and is left alone.
void MakeSymmetric();
// Brings the volume into surface mode (nothing when it is there already or
// null); the paint room's surface state follows for its tools 14 and 15.
void EnsureSurfaceMode(VolumeObject* volume);

// The row label of a layer: the name, with the scale when the branch's
// second axis is not about 1 ("[%.01f]%s" above 1, "[%dx]%s" below); a
// cached volume, a scale of 0 or less, or one whose inverse overflows an int
// shows the bare name.
std::string LayerItemLabel(const VoxTreeBranch& branch);
// The per-frame upkeep of the branch's row: the surface checkbox and the
// volume's mode brought in line, the label and colours of the row widget
// (may be null) set. Always false.
bool SyncLayerItem(VoxTreeBranch* branch, ui::BaseWidget* row);

// The volume's surface at about `target` triangles (a target of 0 or less
// keeps the resolution) exported into mesh with the export kind. True.
bool ExtractMeshAtDensity(VolumeObject* volume, int kind, float target, comms::PolyMesh& mesh);

// "MergeObject": waits for the background conversion, chooses the merge
// mode and opens a mesh to merge.
void MergeObjectCommand();

}  // namespace voxel

#pragma once
// What the layers show and what the volumes hide: showing all or part of the
// layer tree, the show-only and ghost-others toggles, the hidden space of a
// volume (a companion volume "<name>_HiddenSpace" that keeps the matter the
// user hid), unhiding and inverting the hidden matter, and the inversion of
// the pose selection and of the vertex marks of surface meshes. Every
// command stores a voxel undo step.

#include <vector>

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// "ShowAll" / "ShowSubtree": every layer with a volume (of the whole tree or
// of the branch's subtree) is shown.
void ShowAllLayers();
void ShowSubtree(VoxTreeBranch* branch);
// Alt on "Visible" (and "HideButCurrent" for the current layer): the first
// use shows the branch and its ancestors alone and remembers the layers it
// hid; the second shows exactly those again.
void ToggleShowOnly(VoxTreeBranch* branch);
// Alt on "Ghost": the first use ghosts every other shown layer, the second
// takes the ghosting back from exactly those.
void ToggleGhostOthers(VoxTreeBranch* branch);
// The layer panel's edit of a branch member; see VoxTreeBranch::OnMemberChanged.
bool ApplyBranchMemberChange(VoxTreeBranch& branch, const char* member, bool alt);

// The volume's hidden space, made when missing (not shown, in VolumeList);
// it takes the volume's placement.
VolumeObject* EnsureHiddenSpace(VolumeObject& volume);
// Before a dab of the hide brush: the volume the dab takes matter from and
// the one it puts it into (the hidden space when hiding, else the reverse).
struct HiddenSpaceDab {
    VolumeObject* from = nullptr;
    VolumeObject* to = nullptr;
};
HiddenSpaceDab PrepareHiddenSpace(VolumeObject& volume, bool hiding);
// "UnhideAll" on the current volume: hidden-cell and hidden-vertex marks
// cleared, the hidden space merged back.
void UnhideAll();
// Adds the hidden space's samples into the volume (saturating at 65535) and
// empties it; nothing for a volume without one or parked in the cache. True
// when a sample changed (an undo step was then written).
bool MergeHiddenSpace(VolumeObject& volume);
// "InvertHide" on the current volume: in surface mode the vertex marks, in
// tool mode 19 the hidden-cell marks, else the contents of the volume and
// its hidden space change places.
void InvertHide();

// The pose selection (the vertex weights carried in the normals' length)
// of each volume becomes 1 - weight, with one "LOCL" step that runs the same
// inversion on the same volumes again.
void InvertPoseSelectionOf(const std::vector<VolumeObject*>& volumes);
// The current volume and every other selected layer's volume that is not an
// instance, each once.
std::vector<VolumeObject*> PoseSelectionTargets();
// With the hide-marks setting on, InvertHide; otherwise the mark weights of
// the volume's surface vertices are inverted (hidden vertices stay hidden).
void InvertVertexMarks(VolumeObject& volume);

// The voxel tool's keys of these commands: Ctrl+X unhides, Ctrl+Shift+X
// inverts the hidden matter. True when the key was taken.
bool HandleVisibilityKey(int key, bool ctrl, bool shift);

}  // namespace voxel

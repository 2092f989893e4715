#pragma once
// The dock panel "VoxTree" of the volume layer tree: the tree shown through
// the class-tree panel with a toolbar of ten buttons, the decoration of each
// branch's row and the pop-up menu of a branch.

#include <cstdint>

#include "ClassEngine/baseclass.h"

namespace ui {
class BaseWidget;
class TextMenu;
}  // namespace ui

namespace voxel {

class VoxTreeBranch;

// The fingerprint of the layer tree and the volume names the panel was
// built for; -1 has it rebuilt on the next refresh.
extern int LayerPanelRevision;
inline void InvalidateLayerPanel() { LayerPanelRevision = -1; }
// The layout hash of the tree + the customising byte + the sum over every
// volume name of (character code x position).
int ComputeLayerPanelRevision();
// How often the panel was built in this run.
extern int LayerPanelBuildCount;
// Takes the panel down at once: its rows point into the tree, so a tree
// emptied outside the voxel tool's own refresh takes the panel with it; the
// next refresh builds it anew.
void DropLayerPanel();

// The toolbar's press of button i (0..9).
void PressLayerPanelButton(int index);
// Decorates the row widget of one member of a branch.
void SetupTreeRow(VoxTreeBranch* branch, const char* member, ui::BaseWidget* row);
// A pop-up is requested on the branch's row: true when it is shown or may
// be; false for a branch no longer in the tree, one whose volume is not
// current, or an instance.
bool OpenBranchMenu(VoxTreeBranch* branch, ui::TextMenu* menu);
// Fills the menu with the branch's commands (nothing when the branch is not
// in the tree).
void BuildBranchMenu(VoxTreeBranch* branch, ui::TextMenu* menu);
// "MergeCloud": brush dabs along the points of a point-cloud source, each
// scaled by CloudScale, of radius CloudSphereRadius ("PointsCloudParams").
class CloudParams : public BaseClass {
    QUIL_REFLECTED(CloudParams)
public:
    float CloudScale = 1.0f;
    float CloudSphereRadius = 3.0f;
};
CloudParams& PointCloudSettings();
void MergePointCloud(VoxTreeBranch* branch);

}  // namespace voxel

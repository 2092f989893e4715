// New volumes and their layers.
#include <cstring>

#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Creates voxel volumes and hangs them in the layer tree. A request without a branch goes to the
// root; the branch then writes an undo step, makes the child branch and has AddVolume build the
// volume, adopt it into VolumeList and make it current. A transform the volume rejects is replaced
// by the identity.
int32_t AddVolume(const comms::cMat4& transform, const char* name) {
    auto* v = new VolumeObject();
    v->name.Set(name ? name : "");
    v->shaderParams.SetShaderByName("mcubes");
    v->volumeId = FreshVolumeId(v->volumeId);
    comms::cMat4 m = transform;
    if (!v->SetTransform(m)) m.SetIdentity(), v->SetTransform(m);
    VolumeList.AdoptElement(v);
    MakeVolumeCurrent(v);
    return v->volumeId;
}

VoxTreeBranch* VoxTreeBranch::AddChildVolume(const comms::cMat4& m, const char* name) {
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    auto* b = new VoxTreeBranch();
    b->Level = Level + 1;
    b->SetBranchTransform(m);
    if (name && *name) b->Name.Set(name);
    b->VobID = AddVolume(m, b->Name.c_str());
    // AddVolume returns just the id, so the volume is taken from the end of VolumeList, where it
    // was adopted.
    b->volume = VolumeList[VolumeList.Count() - 1];
    ChildObjects.AdoptElement(b);
    return b;
}

void VoxTreeBranch::AddChildVolume() { GetVoxelTool().AddNewVolume(this); }

VolumeObject* VoxelSculptTool::AddNewVolume(VoxTreeBranch* branch) {
    comms::cMat4 identity;
    identity.SetIdentity();
    return (branch ? branch : &VoxLayerTree)->AddChildVolume(identity, nullptr)->volume;
}

}  // namespace voxel

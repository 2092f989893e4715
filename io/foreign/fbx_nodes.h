#pragma once
// Helpers of the FBX mesh reader: the kit matrix as 16 floats, the walk that
// collects the mesh nodes of a scene with their global transforms, and the
// pass that gives every group of a finished mesh its own copies of the
// materials it shares with other groups.

#include <vector>

#include "platform/fbx/fbx_kit.h"

namespace comms {
class PolyMesh;
}

namespace paint {

// One node of the scene that shows a mesh (references into the kit's scene,
// not owned).
struct MeshNodeEntry {
    fbxkit::AMatrix Transform;  // global transform at the default pose
    const fbxkit::MeshAttribute* Mesh = nullptr;
    const fbxkit::Node* Node = nullptr;
};

// out[4i + j] = element (i, j), row by row.
void FbxMatrixToFloats(const fbxkit::AMatrix& m, float out[16]);
// Appends an entry for every descendant of node that has a mesh attribute,
// depth first (a node before its descendants); node itself is not examined.
void CollectFbxMeshNodes(const fbxkit::Node* node, std::vector<MeshNodeEntry>& entries);
// The group that uses a material first keeps it; every other group gets one
// fresh copy (named after the material with the group number appended),
// shared by all its polygons. The group of a polygon is the high 16 bits of
// its material word (signed), the group count the larger of the mesh's
// object and UV set counts.
void SplitMaterialsByGroup(comms::PolyMesh& mesh);

}  // namespace paint

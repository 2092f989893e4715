#pragma once
// The FBX mesh codec of the mesh codec registry ("Fbx"): polygon meshes read
// from and written to FBX files through the FBX scene kit.

#include "comms/io/meshio.h"
#include "platform/fbx/fbx_kit.h"

namespace comms {

class cMeshFbx : public cMeshCodec {
public:
    // Always a mesh: one that cannot be read gives an empty mesh with one
    // material (logged).
    PolyMesh* Decode(cFile& file) override;
    // Writes through the temporary file "Temp/_temp.fbx" of the user data
    // folder, copied into the output and deleted.
    void Encode(PolyMesh& mesh, cFile& file) override;
};

// The mesh nodes of the scene appended to the mesh, one object per node:
// control points welded per node on their exact values and placed by the
// node's global transform, normals by polygon vertex, vertex colours, the
// first UV set of each layer, materials by name with their connected
// textures and then the layers' texture elements; afterwards each material
// serves one UV set, and the mesh has at least one material. With modelPath
// (the file read) the maps are found as every model import finds them
// (FindMapFile: the relative name from the model's folder, the full name,
// the name alone beside the model).
void ConvertFbxMeshScene(const fbxkit::MeshScene& scene, PolyMesh& mesh, const char* modelPath = nullptr);

// The mesh as a scene of the kit: a node per object with polygons, a layer
// per UV set the object uses, Phong materials with their file textures; the
// mesh gets normals first when it has none. The file textures name their
// maps from the folder of modelPath as well (ReferToMap).
void BuildFbxMeshScene(PolyMesh& mesh, fbxkit::MeshScene& scene, const char* modelPath = nullptr);

}  // namespace comms

#pragma once
// The Collada mesh codec of the mesh codec registry ("dae").

#include "comms/io/meshio.h"
#include "platform/collada/collada_document.h"

struct aiScene;

namespace comms {

class FCMeshCodec : public cMeshCodec {
public:
    // Null for an empty file or one the kit cannot read.
    PolyMesh* Decode(cFile& file) override;
    void Encode(PolyMesh& mesh, cFile& file) override;
};

// The instanced geometries of the imported document appended to the mesh:
// one object per instance (named after its geometry), placed by its node's
// world transform, positions and normals welded across the document on
// their exact values, texture coordinates squeezed into 0..1, materials by
// name ("default" when the first instance binds none), and the morph of the
// first morphed geometry of the document. False when a geometry is unusable.
bool ConvertColladaScene(const aiScene& scene, PolyMesh& mesh);

// The mesh as a document: a material, effect and images per mesh material, a
// geometry per object with polygons, a morph controller per geometry when the
// mesh has morph targets, and the nodes of the scene "Quillom-Scene". False
// (nothing built) for a mesh without positions. The mesh ends as it began.
// The images name their maps from the folder of modelPath when they lie in
// it or below (ReferToMap).
bool BuildColladaDocument(PolyMesh& mesh, daekit::Document& doc, const char* modelPath = nullptr);

}  // namespace comms

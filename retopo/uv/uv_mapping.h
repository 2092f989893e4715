#pragma once
// What the model imports ask of UV mapping: unwrapping the paint model,
// re-laying overlapping UV clusters, and the clustered mesh through which an
// imported UV layout reaches the scene (not built yet: retopo/pending.cpp).

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace scene {
class PaintScene;
}

namespace retopo {

// Unwraps every texture set of the scene for a texture aspect
// (height / width); smooth: the unwrap is to be subdivided afterwards.
// Absent: the UVs stay.
void UnwrapPaintSceneUVs(scene::PaintScene& scene, bool smooth, float aspect);
// Re-lays the UV clusters of the scene that overlap. Absent: nothing moves.
void RepackOverlappingUVClusters(scene::PaintScene& scene);

// One UV entry of the clustered mesh: the position it belongs to and its
// texture coordinate.
struct ClusterUV {
    int Position;
    comms::cVec2 UV;
};

// The UV tool's mesh of texture-space clusters.
class ClusteredMesh {
public:
    DynArray<ClusterUV> FirstUVs;
    DynArray<ClusterUV> SecondUVs;
    UniHash<int, int> FaceCorners;  // face -> entries of the UV lists, closed loops
    // The vertex positions (world), the flag that they changed since the
    // mesh was last drawn, the mark byte of each face record and the
    // vertices each record names (record -> vertex, several values a key).
    DynArray<comms::cVec3> Positions;
    bool Changed = false;
    DynArray<uint8_t> RecordMarks;
    UniHash<int, int> RecordVertices;

    // Fills the clusters from the scene's faces. Absent: nothing filled.
    void BuildFromPaintScene(scene::PaintScene& scene, int mode);
    // Drops the meshes drawn in the UV views. Absent: nothing held.
    void DropDrawMeshes();
    // Writes the mesh's UV sets into the application's scene and resamples
    // the paint; false when it refuses. Absent: refused.
    bool ApplyUVSetsToScene(int a, int b, int c);
    // Fills mesh with the clustered mesh's faces, positions and texture
    // coordinates under the given name; false when it holds nothing. Absent:
    // false.
    bool ExportToMesh(comms::PolyMesh& mesh, const char* name);
};

// The retopology tool's mesh; null when it has none. Absent: null.
ClusteredMesh* RetopoMesh();

// The UV tool's mesh when it holds one of the scene; null otherwise.
// Absent: null.
ClusteredMesh* UVToolMesh();

}  // namespace retopo

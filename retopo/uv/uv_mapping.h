#pragma once
// What the model imports ask of UV mapping: unwrapping the paint model,
// re-laying overlapping UV clusters, and the clustered mesh through which an
// imported UV layout reaches the scene.

#include "retopo/uv/clustered_mesh.h"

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

// The retopology tool's mesh; null when it has none. Absent: null.
ClusteredMesh* RetopoMesh();

// The UV tool's mesh when it holds one of the scene; null otherwise.
// Absent: null.
ClusteredMesh* UVToolMesh();

}  // namespace retopo

#pragma once
// What the model imports ask of UV mapping: unwrapping the paint model,
// re-laying overlapping UV clusters, and the clustered mesh through which an
// imported UV layout reaches the scene.

#include "retopo/mesh/clustered_mesh.h"

namespace comms {
class PolyMesh;
}

namespace scene {
class PaintScene;
}

namespace retopo {

// Unwraps every texture set of the scene for a texture aspect
// (height / width); smooth: the unwrap is to be subdivided afterwards
// (retopo/uv/uv_auto_layout.cpp).
void UnwrapPaintSceneUVs(scene::PaintScene& scene, bool smooth, float aspect);
// Re-lays the UV clusters of the scene that overlap (retopo/uv/uv_repack.cpp).
void RepackOverlappingUVClusters(scene::PaintScene& scene);

// The retopology tool's mesh (retopo/tool/retopo_room_tool.cpp).
ClusteredMesh* RetopoMesh();

// The UV tool's mesh while it follows the scene (the tool's MeshFromScene);
// null otherwise.
ClusteredMesh* UVToolMesh();

// Replaces the mesh's content with the paint scene's polygons: positions
// times the scene scale, one UV vertex per corner (v flipped), one UV set
// per render target, seams where the texture coordinates break, charts
// grown between them. onlyTextured leaves the faces on no render target or
// on one without a texture without rings.
void BuildFromPaintScene(ClusteredMesh& mesh, scene::PaintScene& scene, bool onlyTextured);
// Replaces the mesh's content with the polygon mesh's positions and
// polygons, without UVs. The walk stops at a polygon that runs past the
// list.
void BuildFromPolyMesh(ClusteredMesh& mesh, const comms::PolyMesh& poly);

}  // namespace retopo

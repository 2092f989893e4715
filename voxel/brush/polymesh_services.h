#pragma once
// Polygon mesh services of the voxel room: dropping unused objects and
// materials, splitting a mesh into its edge-connected pieces, appending a
// welded surface, loading a mesh into the boolean engine and back, and the
// vertex colours of an "RGBA" vertex map. Meshes come from files: polygons
// naming a vertex outside the mesh are skipped with one log line.

#include <cstdint>
#include <vector>

namespace comms {
class PolyMesh;
}

namespace voxel {

class CsgMesh;
struct ExtractedMesh;

// Objects no polygon uses go, unless their name holds "NewInstance|";
// polygons are renumbered when one went.
void DropUnusedObjects(comms::PolyMesh& mesh);
// Materials no polygon uses go (the material word's high 16 bits stay).
void DropUnusedMaterials(comms::PolyMesh& mesh);
void DropUnusedObjectsAndMaterials(comms::PolyMesh& mesh);
// One object "object%d" per piece of polygons joined by edges that run in
// opposite directions, numbered by their first polygon.
void SplitIntoConnectedObjects(comms::PolyMesh& mesh);
// The visible triangles of the surface as a new object "mesh" with a new
// material "mtl" (the polygons keep material word 0); all its positions
// are appended.
void AppendToPolyMesh(const ExtractedMesh& extracted, comms::PolyMesh& mesh);

// The polygons as triangles of the boolean mesh at 2048 x positions (x the
// caller's fit factor): vertex i of the mesh is vertex i of the target;
// unless keepAll, vertices within one grid step of 1/(2048 x) are welded to
// the first. Polygons of more than 7 corners are fanned round an added centre.
void LoadPolyMeshIntoBooleanMesh(const comms::PolyMesh& mesh, CsgMesh& target, bool keepAll, float x);
// The weld of LoadPolyMeshIntoBooleanMesh: r[i] = the first vertex in the
// same grid cell of size 1/s (cells by floor of position x s).
void WeldVerticesOnGrid(const comms::PolyMesh& mesh, float s, std::vector<int>& r);
// The boolean result as a polygon mesh of one new object and material:
// positions times scale / 2048 (deleted vertices stay at the origin),
// triangles in use in their order (flipWinding exchanges the last two).
void BooleanMeshToPolyMesh(const CsgMesh& result, comms::PolyMesh& mesh, bool flipWinding, float scale);
// Packed colours from the mesh's "RGBA" vertex maps when it has none:
// opaque grey where the map says nothing; values outside 0..1 are ignored.
void FillVertexColoursFromRgbaMap(comms::PolyMesh& mesh);

}  // namespace voxel

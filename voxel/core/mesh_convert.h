#pragma once
// Traffic between volumes and polygon meshes that belongs to the volume
// core: the per-cell append of a cell mesh to a welded ExtractedMesh, the
// thickening of an open polygon mesh into a closed shell and the smoothing
// of a quad mesh. The writers of polygon meshes into a volume and the export
// into the boolean engine are members of VolumeObject (volume.h).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
struct CellMesh;
struct ExtractedMesh;

// Appends the cell mesh in *slot (cell x, y, z of the volume) to `out`, its
// positions taken through m, welding every vertex with one appended before
// under the same key: the vertex id (top bit cleared) when the mesh carries
// ids, else the world lattice edge; a vertex on no lattice edge in a mesh
// without ids is never welded. With out.withColours the first colour layer's
// colour (grey without layers) goes along, and while out.layerMap exists a
// weight record for every further layer the map exports. Under a mirroring m
// the triangles are reversed. Each vertex's output index is also appended to
// `list` when given. Triangles naming a vertex beyond the mesh are left out.
void AppendCellMesh(VolumeObject* volume, int32_t x, int32_t y, int32_t z, CellMesh** slot, ExtractedMesh& out,
                    const comms::cMat4& m, DynArray<int32_t>* list);

// An open mesh (some edge without its reverse) becomes a closed shell: the
// positions are copied `thickness` along minus the vertex normals, the copies
// of the polygons face the other way, and every open edge gets a side quad. A
// closed mesh is left as it is.
void SolidifyOpenPolyMesh(comms::PolyMesh& mesh, float thickness);

// Four corner indices per quad into the position list.
struct QuadMesh {
    DynArray<int32_t> corners;
    DynArray<comms::cVec3> positions;
};

// Each iteration moves every vertex to (its position + the sums of the
// corners of its quads) / (1 + 4 x its quad count). Quads naming a position
// outside the list are left out.
void SmoothQuadMesh(QuadMesh& mesh, int iterations);

}  // namespace voxel

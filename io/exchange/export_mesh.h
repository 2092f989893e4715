#pragma once
// The paint model as the exchange mesh of the model export, built in two
// halves around the export's material and map step.

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}
namespace scene {
class PaintScene;
}

namespace io {

class ExportOpt;

// What the first half leaves for the second.
struct ExportMeshState {
    bool lowPoly = false;       // the low-poly corner table is the working table
    bool importedList = false;  // the imported polygons and UVs were taken as they are
    int faces = 0, uvs = 0, positions = 0, normals = 0;
    DynArray<comms::cVec3> sources;  // one source position per exported position
};

// Positions, UVs, normals, UV-set names, objects, vertex maps and morph
// targets of the model with the options given; no polygons, no materials.
// mode as the model export's.
ExportMeshState BuildExportMesh(scene::PaintScene& scene, comms::PolyMesh& mesh, int mode, const ExportOpt& options);
// Polygons, measurement scale, node blocks, weight maps, the voxel fallback
// of an empty model, per-face texel grids, the coarse cage and the UV tiles;
// path decides only whether the voxel fallback writes STL.
void FinishExportMesh(scene::PaintScene& scene, comms::PolyMesh& mesh, ExportMeshState& state, const char* path,
                      const ExportOpt& options);

}  // namespace io

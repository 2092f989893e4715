#pragma once
// The paint model as a subdivided OBJ file: every face cut into 2x2, 4x4 or
// 8x8 quads whose corners lie on the sculpted surface, with an MTL library
// of one material per UV set and each set's colour texture beside it.
// (ExportPaintObjectObj in model_import.h is the entry.)

#include <string>
#include <vector>

#include "comms/core/math.h"

namespace scene {
class PaintScene;
}

namespace io {

// One MTL entry: the UV set and its texture file.
struct MtlEntry {
    int uvSet = 0;
    std::string textureFile;
};

// One entry per UV set, its file "<folder><obj name>_<set name><extension>"
// (the OBJ path's own extension when extension is null).
std::vector<MtlEntry> CollectMtlEntries(const scene::PaintScene& scene, const char* objPath, const char* extension);
// Writes the MTL file beside the OBJ and each UV set's colour texture;
// mtlName gets the MTL's bare file name. False when the MTL could not be
// written (the textures are then not written either).
bool WritePaintObjectMtl(scene::PaintScene& scene, const char* objPath, std::string& mtlName, bool restrictToSet);
// The unit surface normal of a face at face parameters (u, v), blended from
// the four nearest micro-vertices (clamped to the face).
comms::cVec3 SurfaceNormalAt(scene::PaintScene& scene, int face, float u, float v);

}  // namespace io

#pragma once
// The engine settings' resource tools: reports of unused and reserved
// resources, the particle texture import and the tablet copies of the
// textures. The settings buttons reach them through the widget library's
// hook table, which the theme's installer fills.

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms {

// The report of one resource kind ("Resources": 0 Materials, 1 Textures,
// 2 Models, 3 Anims, 4 Cameras, 5 BSP, 6 Sounds), written to the log.
void ListUnused(int resourceKind);
// Files of that extension under the folder that no scene file under
// "Xmls/Scene" names: "Unused <label> (<n>):" and one file a line.
void ListUnusedFiles(const char* folder, const char* label, const char* extension, bool showLog);
// The texture and material reports.
void ListUnusedTextures();
void ListUnusedMaterials();
// The texture import of particle textures (kind 5, default options).
void ImportParticle();
// "Textures" pictures (dds, bmp) as PVR copies under "Textures/IPAD/...";
// normal maps ("_n.dds") are skipped when asked. The number written.
int CompressTexturesIPAD(bool ignoreNormalMaps);
// The tablet copy's path of a listed texture: "IPAD/" behind the first
// separator and the extension "pvr"; empty for a path without separator.
cStr IpadTexturePath(const char* listed);

// The report texts are built here and written to the log as plain text.

}  // namespace comms

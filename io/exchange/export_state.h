#pragma once
// State of an export in progress that other folders read.

#include "scene/mesh/displacement_maps.h"

namespace io {

// Set while the second and later textures of one export are saved, cleared
// when the export ends.
extern bool ExportLaterItemFlag;

// The export option "UseLwoSubpatch": LightWave exports write their polygons
// as subdivision patches.
extern bool UseLwoSubpatch;
// Set by the exchange bridge before an export for an application that needs
// full texture paths; off, exported models name their textures by file name.
extern bool NeedFullTexturePath;
// Set while the model goes back to the application that asked for it: the
// model export shows no dialog.
extern bool SilentExport;

// Set while the model export handles a displacement map: the displacement
// writers show no coefficient or information boxes (the writers' own switch).
using scene::QuietExport;

// The file name of the displacement export in progress (empty when none),
// set by the displacement export commands around each file.
const char* DisplacementExportFileName();
void SetDisplacementExportFileName(const char* name);

// The copy tool's four external-editor commands: 0 the current layer, 1 all
// layers, 2 all specular layers, 3 the projection (layer_exchange.cpp).
void EditInExternalEditor(int command);

}  // namespace io

/*
 * Defines the switches an export sets for other code and keeps the displacement file name in a
 * string made on first use.
 */
#include "io/exchange/export_state.h"
#include "io/exchange/map_files.h"

#include <string>

namespace io {

namespace {
std::string& DisplacementFile() {
    static auto* name = new std::string();
    return *name;
}
}  // namespace

const char* DisplacementExportFileName() { return DisplacementFile().c_str(); }
// Null is stored as an empty name.
void SetDisplacementExportFileName(const char* name) { DisplacementFile() = name ? name : ""; }

bool ExportLaterItemFlag = false;
bool UseLwoSubpatch = false;
bool NeedFullTexturePath = false;
bool SilentExport = false;
bool QuietExport = false;
bool MapExportFirstLayerOnly = false;

}  // namespace io

// Services of the io folder that are declared but not built yet: each gives
// the answer its callers take while the service is absent.
#include "io/exchange/brush_import.h"
#include "io/exchange/export_state.h"
#include "io/foreign/foreign_codecs.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"

namespace io {

// Will write the paint model out and read Ptex channels into it.
bool ExportPaintObjectObj(scene::PaintScene&, const char*, int, int) { return false; }
bool RunModelExport(scene::PaintScene&, const char*, int) { return false; }
bool ImportPtexChannelFile(scene::PaintScene&, const char*, int) { return false; }
// Will read, write and set the export options record.
void LoadExportOptions() {}
void SaveExportOptions() {}
void SetExportOption(const char*, int) {}
void SetExportOptionName(const char*, const char*) {}

// Will import the outlines of SVG and EPS files.
bool ImportSvgOutline(const char*, paint::StrokePointList_t&, const float*) { return false; }
bool ImportEpsOutline(const char*, paint::StrokePointList_t&, const float*) { return false; }

// Will give the displaced surface point of a patched face.
bool DisplacedPointAt(scene::PaintScene&, int, float, float, comms::cVec3&) { return false; }
// Will rebuild the paint model's mesh arrays from its face corner table.
bool RebuildFromFaceMap(scene::PaintScene&, int, int) { return false; }
// Will import normal and displacement maps into the paint model.
void ImportNormalMap(scene::PaintScene&, const char*, bool, bool) {}
void ImportDisplacementMap(scene::PaintScene&, const char*, float, bool, bool) {}
// Will build and free the global box tree of the surface.
void BuildSurfaceBoxes() {}
void FreeSurfaceBoxes() {}

// Will write the brush tips of an ABR file as pictures.
int ReadAbrBrushes(const uint8_t*, size_t, const char*, const char*) { return 0; }

// Will count the triangles of the voxel volumes' cell meshes.
int CountVolumeTriangles() { return 0; }

// Will write and read the paint model's maps and layer files.
bool ExportColorTexture(scene::PaintScene&, const char*, bool) { return false; }
bool ExportNormalMap(scene::PaintScene&, const char*, bool, bool) { return false; }
bool ExportEmissivePower(scene::PaintScene&, const char*) { return false; }
bool ExportEmissive(scene::PaintScene&, const char*) { return false; }
bool ExportColorSpecular(scene::PaintScene&, const char*) { return false; }
bool ExportSpecular(scene::PaintScene&, const char*) { return false; }
bool ExportTangentNormalMap(scene::PaintScene&, const char*) { return false; }
bool ExportLayerSet(scene::PaintScene&, const char*) { return false; }
bool ImportLayerSet(scene::PaintScene&, const char*) { return false; }
bool ImportImageIntoLayer(scene::PaintScene&, int, const char*) { return false; }
bool ExportPtexChannelFile(scene::PaintScene&, const char*, int) { return false; }
// Will write and read displacement maps; until then the coefficient stays 1.
float ExportVectorDisplacement(scene::PaintScene&, const char*, ui::VDispParams&) { return 1.0f; }
float ExportLayerDisplacement(scene::PaintScene&, const char*, ui::VDispParams&) { return 1.0f; }
float ExportLayersDisplacement(scene::PaintScene&, const char*, ui::VDispParams&) { return 1.0f; }
bool ImportVectorDisplacement(scene::PaintScene&, const char*, float, ui::VDispParams&) { return false; }
bool ImportDisplacement(scene::PaintScene&, const char*, float, ui::VDispParams&) { return false; }

// Will send layers to the external image editor.
void EditInExternalEditor(int) {}

}  // namespace io

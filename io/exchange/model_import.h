#pragma once
// What the paint model asks of the model import and export.

#include "comms/core/math.h"

class BaseClass;

namespace scene {
class PaintScene;
}

namespace io {

// The displaced surface point (vertex units) of a face with a texel patch at
// patch parameter (s, t); false when there is none (no micro-vertices), the
// caller then keeping the triangle point (io/exchange/map_export.cpp).
bool DisplacedPointAt(scene::PaintScene& scene, int face, float s, float t, comms::cVec3& out);
// The model import dialog's list of texture-set size records (a ClassArray)
// and the remembered copy of its first entry; false while no import dialog
// is open (io/exchange/import_settings.cpp).
bool ImportTextureSizeRecords(BaseClass** uvSets, BaseClass** remembered);
// The global box tree of the surface (io/exchange/surface_boxes.cpp): a box
// around every visible face of the application's scene (world units) and
// every triangle of the shown volumes' cell meshes; built (again), and
// freed. Read-only between the two, so parallel searches may share it.
void BuildSurfaceBoxes();
void FreeSurfaceBoxes();
// The nearest surface point through the tree, with the answers of
// PaintScene::FindClosestSurfacePoint (faces count only while no volume
// holds cells): false while no tree is built; else point becomes the nearest
// point found and distance its world distance, scene::kRayMiss when nothing
// lies within 100000.
bool NearestPointInSurfaceBoxes(comms::cVec3& point, float& distance);
// The triangles of every voxel volume's cell meshes (index count / 3),
// each volume counted once however many instances show it.
int CountVolumeTriangles();
// Rebuilds the paint model's mesh arrays from its face corner table (sizes
// from the largest indices, adjacency refilled, normals renormalised); the
// two flags as the import passes them (the second keeps the tangent
// generator's raw lengths, the first is not used). True.
bool RebuildFromFaceMap(scene::PaintScene& scene, int flagA, int flagB);
// Appends a record to the import options' list of texture sets, named
// uvSetName, with the texture sizes of the record at copyFrom (built in
// import_settings.cpp).
void AppendImportUVSetRecord(const char* uvSetName, int copyFrom);
// A normal map file into the scene's normal layer; dontAsk skips the
// question, restrict keeps to the current texture set; nothing is read when
// the question is cancelled or the file is no picture; false only for a
// file that cannot be read as a picture (io/exchange/normal_map_import.cpp).
bool ImportNormalMap(scene::PaintScene& scene, const char* path, bool dontAsk, bool restrict);
// A displacement map file: values times scale (absolute: taken as they are,
// else relative to mid grey), through scene::ImportDisplacementMap; false
// when the file cannot be read.
bool ImportDisplacementMap(scene::PaintScene& scene, const char* path, float scale, bool restrict, bool absolute);

// Writes the paint model as an OBJ file, each face subdivided (level 2: 4
// faces per face, 1: 16, 0: 64); the last value as the File menu passes it.
// False, nothing written, without a path or for a level out of 0..3
// (io/exchange/obj_writer.cpp).
bool ExportPaintObjectObj(scene::PaintScene& scene, const char* path, int level, int flags);
// The model export to a writable mesh format (mode 0 the model, 1 its UV
// layout, 2 the model for another application; io/exchange/model_export.cpp);
// false without a path.
bool RunModelExport(scene::PaintScene& scene, const char* path, int mode);
// Reads a Ptex file and imports one of its channels (0 colour, 1 specular,
// 2 displacement, 3 absolute position, 4 vector displacement) into the
// model (io/foreign/ptex_maps.cpp); false when the file was not imported.
bool ImportPtexChannelFile(scene::PaintScene& scene, const char* path, int channel);

// The export options record: read from and written back to "Export.xml",
// and one member set by its name, to a number or to the name of a value of
// its list (io/exchange/export_options.cpp); an unknown member sets nothing.
void LoadExportOptions();
void SaveExportOptions();
void SetExportOption(const char* member, int value);
void SetExportOptionName(const char* member, const char* valueName);

}  // namespace io

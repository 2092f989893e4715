#pragma once
// The volumes written out as meshes: the binary STL of the cell triangles
// and the codec mesh of the surfaces.

#include <string>

#include "comms/core/math.h"

class BinStream;
namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

struct VoxMeshExportOptions {
    bool extractFlag = true;   // false for names with ".stl"
    bool currentOnly = false;  // the current volume alone, else the scene's list
    comms::PolyMesh* mesh = nullptr;  // filled; the caller's
    comms::cMat4 transform = comms::cMat4::Identity;  // after each volume's world matrix
    bool merge = false;
    float reduction = 0;
    bool skipIfEmpty = false;
};

// Scene units: the measure scale over the scene's display scale, then the
// scene's shift.
comms::cMat4 SceneUnitsTransform();
// The 80-byte header, the triangle count and 50 bytes per cell triangle
// (facet normal, three corners, attribute 2), through each volume's world
// matrix and the transform; under "SwapYZ" every vector as (z, x, y).
bool WriteVoxelStl(VolumeObject* current, bool currentOnly, BinStream& stream, const comms::cMat4& transform);
// The cell triangles as a codec mesh: material "VoxMtl", one object per
// volume named after its layer ("Mesh" without one). False when there is
// nothing to export.
bool VolumesToMesh(VolumeObject* current, const VoxMeshExportOptions& options);
// A file by its name: ".stl" (any case) asks "SIMPLIFY_MESH_QUEST" and
// without a yes writes the binary STL; else the codec of the extension.
bool ExportVolumesToFile(const char* fileName, bool currentOnly, const comms::cMat4& transform);
// "ExportScene" (0), "ExportObject" (1), "ExportDenseQuads" (2) with the save
// dialog, its folder remembered under "ExpObj".
bool ExportVolumesWithDialog(int mode, const comms::cMat4& transform, const char* folder);
// "ExportPatternForMerge": the layer's surface into the model library of
// the kind (0 objects, 1 splines, 2 retopology models) as "<name>.obj" or
// the first free "<name>_NN.obj"; false when every name is taken.
bool ExportLayerToModelLibrary(VoxTreeBranch* branch, int kind);
// A layer name as a file name: "/", "\" and ".." taken out ("Layer" when
// nothing is left).
std::string CleanLayerFileName(const char* name);
// folder + name + ".obj", else the first free "_%02d.obj" of 1 to 999;
// empty when all are taken.
std::string FreeLibraryFileName(const std::string& folder, const char* layerName);

}  // namespace voxel

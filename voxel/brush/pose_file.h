#pragma once
// The ".pose" file: the pose selection of every volume (the weights kept in
// its merged surface mesh and shown in its cell-mesh normals) with the pose
// tool's transform state, and its recall onto the same volumes.

#include <cstddef>
#include <cstdint>

class BinStream;

namespace voxel {

// Writes the file's bytes, tag "POSE" first.
void WritePoseSelection(BinStream& stream);
// Reads a pose file back onto the volumes. The whole file is checked first
// (tag, volume ids, every cell's vertex and index counts, every weight
// section against the meshes as they are now); a file that does not fit
// changes nothing and gives false.
bool RecallPoseSelection(const uint8_t* data, size_t size);
bool RecallPoseSelection(const char* path);

class VolumeObject;
// Takes the weights the volume's cell meshes show into its pose selection,
// unless it holds one already (a selection that undo or redo put back).
void GatherPoseSelection(VolumeObject& volume);

}  // namespace voxel

#pragma once
// The automatic quad meshes of the voxel layers: the surface of a volume
// traced along the voxel grid into mostly four-sided faces, and the File
// menu's export that cleans them up and writes one file for every layer.

namespace comms {
class PolyMesh;
}

namespace voxel {
class VolumeObject;
}

namespace retopo {

// Appends to out the faces traced along the grid edges of the volume's
// surface (in the volume's own space, then multiplied by matrix, 16 floats,
// row vectors), with one object record and one material named name. A
// volume without surface appends only the object and the material.
void BuildProjectedQuadMesh(voxel::VolumeObject& volume, comms::PolyMesh& out, const char* name,
                            const float matrix[16]);

// The projected and cleaned quad mesh of one volume at half its resolution,
// in world space, appended to out.
void AppendProjectedQuadsOfVolume(voxel::VolumeObject& volume, const char* name, comms::PolyMesh& out);

}  // namespace retopo

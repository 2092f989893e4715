#pragma once
// The working mesh of a surface-mode edit: the cell meshes of a volume welded
// into one editable surface by their volume-wide vertex ids, and the passes
// that bring the cell meshes in line afterwards. Not built yet
// (voxel/pending.cpp gives the absent answers: nothing done).

namespace voxel {

class VolumeObject;
struct CellTriSet;

class SurfaceEditMesh {
public:
    VolumeObject* volume = nullptr;

    // Empties the working mesh, keeping its storage.
    void Clear();
    // Releases its storage.
    void Destroy();
    // Takes in every cell mesh of the volume.
    void BuildWholeVolume(VolumeObject& volume);
    // Closes the loops of open edges shorter than maxLoop with faired faces;
    // with protectPinned an edge between two pinned boundary vertices is no
    // hole edge.
    void CloseHoles(bool protectPinned, float fairing, int maxLoop);
    // Takes in the volume's cell meshes cut along the field (values above
    // 0.5 inside are cut away); the cells involved are added to the set.
    void BuildFromVolumeWithField(VolumeObject& volume, float (*field)(float x, float y, float z), CellTriSet& cells);
    // Writes the working mesh back into the cells of the set.
    void WriteBack(CellTriSet& cells);
};

// The final per-triangle pass over the cells of the set after a write-back.
void RunParallelTrianglePass(CellTriSet& cells);

// Numbers the unnumbered vertices of the cell meshes that have ids and gives
// their vertices new normals, summed per vertex id across cells.
void RecomputeVolumeNormals(VolumeObject& volume);
// Drops degenerate triangles from every meshed cell of the volume.
void CompactVolumeTriangles(VolumeObject& volume);

}  // namespace voxel

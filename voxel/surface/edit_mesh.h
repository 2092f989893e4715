#pragma once
// The working mesh of a surface-mode edit: the cell meshes of a volume welded
// into one editable surface by their volume-wide vertex ids, and the passes
// that bring the cell meshes in line afterwards. Not built yet
// (voxel/pending.cpp gives the absent answers: nothing done).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/unihash.h"

namespace voxel {

class VolumeObject;
struct CellTriSet;

// Value of the edge table: two words of the engine and a float.
struct EditEdgeValue {
    uint32_t a = 0, b = 0;
    float weight = 0.0f;
};
// Value of the vertex table: a record of the engine and a small count.
struct EditVertexValue {
    void* record = nullptr;
    uint16_t count = 0;
};
struct EditTriple {
    uint32_t v[3] = {0, 0, 0};
};

class SurfaceEditMesh {
public:
    // The members are declared in the order they are built, so that they are
    // torn down in the reverse: table 6, the index arrays (second first),
    // tables 5 to 1, and last the node pool.
    BlockPool nodes;  // 44-byte nodes, 256 a block
    VolumeObject* volume = nullptr;
    UniHash<UniKey2, EditEdgeValue> edges{3517};
    UniHash<uint32_t, EditVertexValue> vertexRecords{3517};
    UniHash<uint32_t, uint32_t> table3{3517};
    UniHash<uint32_t, EditTriple> table4{3517};
    UniHash<uint32_t, uint32_t> table5{3517};
    uint8_t flag = 0;
    DynArray<int32_t> indices1;
    DynArray<int32_t> indices2;
    uint32_t word1 = 0;
    int32_t counter = 0;
    uint32_t word2 = 0;
    UniHash<uint32_t, uint32_t> table6{3517};

    static constexpr int kNodeBytes = 44;

    SurfaceEditMesh() { nodes.Init(kNodeBytes); }
    SurfaceEditMesh(const SurfaceEditMesh&) = delete;
    SurfaceEditMesh& operator=(const SurfaceEditMesh&) = delete;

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

#pragma once
// Whole-surface views of a volume's cell meshes: the flat snapshot of every
// cell mesh, and the colour-layer values of the meshes keyed by vertex id.
// VolumeObject::AssignVertexIds gives the ids these rely on.

#include <cstdint>
#include <memory>
#include <vector>

#include "ClassEngine/unihash.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

class VolumeObject;

// An append-only list kept in chunks of N elements; elements never move.
template <class T, int N>
class ChunkedList {
public:
    int Count() const { return count_; }
    void Add(const T& v) {
        if (count_ % N == 0 && count_ / N == int(chunks_.size())) chunks_.emplace_back(new T[N]);
        chunks_[count_ / N][count_ % N] = v;
        ++count_;
    }
    T& operator[](int i) { return chunks_[i / N][i % N]; }
    const T& operator[](int i) const { return chunks_[i / N][i % N]; }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    int count_ = 0;
};

// (layer key, value) of a vertex id in the colour table.
struct LayerValue {
    int32_t key;
    uint32_t value;
};
// Vertex id -> (layer key, value), several entries per id.
using LayerValueTable = UniHash<uint32_t, LayerValue>;

// Enters the mesh's colour layers, last layer first: every vertex's colour
// under its id (bit 31 cleared) with the layer's key, and, for a layer whose
// Specular holds a value per vertex, that value under key + 0x10001. A mesh
// without ids enters nothing.
void RegisterCellMeshLayers(LayerValueTable& table, const CellMesh& mesh);

// A flat copy of all cell meshes of one volume, cell after cell in the order
// of the cell table. It owns its copies and does not follow later edits.
class VolumeSurfaceSnapshot {
public:
    explicit VolumeSurfaceSnapshot(VolumeObject& volume);
    VolumeSurfaceSnapshot(const VolumeSurfaceSnapshot&) = delete;
    VolumeSurfaceSnapshot& operator=(const VolumeSurfaceSnapshot&) = delete;

    ChunkedList<CellVertex, 16384> vertices;
    int vertexCount = 0;
    // Three per triangle: the corners' ids (bit 31 cleared), only for meshes
    // with ids; and the corners' positions in `vertices`, for every mesh.
    // Triangles with a corner beyond their mesh's vertices (or ids) are left
    // out of both.
    ChunkedList<uint32_t, 131072> idCorners;
    ChunkedList<uint32_t, 131072> indexCorners;
    LayerValueTable colours{100001};
};

}  // namespace voxel

#pragma once
// The surface colour cache a volume may own: painted triangle meshes with
// their colour layers, baked back onto a rebuilt surface.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "comms/core/math.h"

#include "ClassEngine/dynarray.h"
#include "ClassEngine/pool.h"
#include "voxel/core/volume.h"
#include "voxel/extensions/box_tree.h"

namespace voxel {

class VolumeObject;
struct CellMesh;

// One vertex of a volume's surface cache: its volume-space position and its
// integer weight (the marking; above 10 counts as marked).
struct SurfaceCacheVertex {
    comms::cVec3 position{0, 0, 0};
    int32_t weight = 0;
};

// One cell mesh copied into a cache: positions already placed by the
// matrix given to AddCellMesh, the triangle corners as they were, and the
// colour layers (colours and second colours per vertex).
struct CachedColorLayer {
    int32_t key = 0;
    std::vector<uint32_t> colors;
    std::vector<uint32_t> second;  // may be empty
};
struct CachedMesh {
    std::vector<comms::cVec3> positions;
    std::vector<uint16_t> indices;
    std::vector<CachedColorLayer> layers;
};

// A snapshot of painted triangle meshes with a box tree over their
// triangles. Bake projects every vertex of a rebuilt surface along its
// normal onto the snapshot and writes the colours found there. A volume may
// own one (its marked vertices also serve the cage fit); commands make
// temporary ones.
class SurfaceCache {
public:
    SurfaceCache();
    ~SurfaceCache();
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    DynArray<SurfaceCacheVertex> vertices;
    DynArray<int32_t> triangles;
    DynArray<int32_t> selection;
    float scale = 40.0f;

    std::vector<CachedMesh> meshes;
    BlockPool nodePool;
    BoxTreeNode* root = nullptr;
    VolumeObject* owner = nullptr;  // the volume baked onto last
    // Half the length of the normal ray through each vertex (cache space).
    float probeDistance = 40.0f;

    // Frees the meshes and the tree.
    void Clear();
    // Releases every tree node; no root.
    void ResetTree();
    // A copy of the mesh placed by m (nothing for a mesh without vertices or
    // triangles); AddVolume copies every meshed cell in cell-table order.
    void AddCellMesh(const CellMesh& mesh, const comms::cMat4& m);
    void AddVolume(VolumeObject& volume, const comms::cMat4& m);
    // Builds the tree over the cached triangles (each box grown by 1/32 of
    // its extent on every side).
    void Prepare();
    // Prepare, then the colours interpolated under every vertex of the
    // target's cell meshes (m maps target vertices into the cache's space),
    // one task per cell mesh. A vertex whose ray meets nothing keeps its
    // colours; each written cell gets its undo backup first.
    void Bake(VolumeObject& target, const comms::cMat4& m);
    // The bake of one cell mesh of the target at the cell's coordinates.
    void BakeCellMesh(CellMesh& mesh, const CellKey& cell, const comms::cMat4& m);
};

// Deletes a volume's cache; null is ignored.
void DeleteSurfaceCache(SurfaceCache* cache);

// The smoothing step of the transpose mode: the volume's pose selection is
// smoothed around a point (volume space) with the radius and strength
// (MergedSurfaceMesh::OperateAtPoint).
void SmoothSurfaceCache(VolumeObject* volume, const comms::cVec3& point, float radius, float strength);

// A cache part as scene files keep it: the 16-bit triangle vertex indices,
// the vertex records (three floats, x y z, per vertex) and the colour-layer
// entries, each a paint layer id with its colours and second values.
struct SurfaceCacheLayer {
    int32_t LayerId = 0;
    std::vector<uint32_t> Colors;
    std::vector<uint32_t> Specular;
};
struct SurfaceCachePart {
    std::vector<uint16_t> Indices;
    std::vector<float> Positions;
    std::vector<SurfaceCacheLayer> Layers;
};
// The parts of a cache in mesh order (each layer one entry with its colours
// and second colours); none for null.
std::vector<SurfaceCachePart> SurfaceCacheParts(const SurfaceCache* cache);
// A new cache holding the parts (a part's short colour arrays are padded
// with 0 to its vertex count; corners beyond the vertices drop their
// triangle).
SurfaceCache* MakeSurfaceCache(std::vector<SurfaceCachePart>&& parts);
// A temporary cache of the volume's surface placed by the matrix (null when
// the volume has no meshed cell), and its colours baked back onto the
// volume's new surface through the volume's transform, every painted cell
// then marked changed. Null is ignored.
SurfaceCache* CaptureSurfaceColours(VolumeObject& volume, const comms::cMat4& placement);
void PaintBackSurfaceColours(VolumeObject& volume, SurfaceCache* cache);

// ---- carry-over of vertex paint across a rebuilt surface

// Colours kept by volume-wide vertex id (bit 31 cleared) or by vertex
// position. A stored layer key of 65537 or more names the second colours
// of layer key - 65537.
struct CarriedColour {
    int32_t key;
    uint32_t colour;
};
class ColoursById {
public:
    void Insert(uint32_t id, CarriedColour c) { table_.emplace(id & kVertexIdMask, c); }
    template <class F>
    void ForEach(uint32_t id, F&& f) const {
        auto [a, b] = table_.equal_range(id & kVertexIdMask);
        for (; a != b; ++a) f(a->second);
    }
    size_t Size() const { return table_.size(); }

private:
    std::unordered_multimap<uint32_t, CarriedColour> table_;
};
class ColoursByPosition {
public:
    struct Node {
        comms::cVec3 position;
        CarriedColour value;
    };
    explicit ColoursByPosition(uint32_t buckets = 4099) : buckets_(buckets ? buckets : 1) {}
    // The bucket of the half-unit grid cell of the position.
    uint32_t BucketOf(const comms::cVec3& p) const;
    void Insert(const comms::cVec3& p, CarriedColour c) { buckets_[BucketOf(p)].push_back({p, c}); }
    const std::vector<Node>& Bucket(const comms::cVec3& p) const { return buckets_[BucketOf(p)]; }

private:
    std::vector<std::vector<Node>> buckets_;
};
void StoreColorsById(ColoursById& table, const CellMesh& mesh);
void RestoreColorsById(const ColoursById& table, CellMesh& mesh);
// The matrix places the vertices unless it is the identity (within 1e-6).
// A vertex takes every value stored at the nearest stored position, when
// that lies within 1.5.
void StoreColorsByPosition(ColoursByPosition& table, const CellMesh& mesh, const comms::cMat4& m);
void RestoreColorsByPosition(const ColoursByPosition& table, CellMesh& mesh, const comms::cMat4& m);
void StoreVolumeColorsByPosition(ColoursByPosition& table, VolumeObject& volume, const comms::cMat4& m);
void RestoreVolumeColorsByPosition(const ColoursByPosition& table, VolumeObject& volume, const comms::cMat4& m);

}  // namespace voxel

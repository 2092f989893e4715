#pragma once
// The surface colour cache a volume may own: painted triangle meshes with
// their colour layers, baked back onto a rebuilt surface.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"

#include "ClassEngine/dynarray.h"

namespace voxel {

class VolumeObject;

// One vertex of a volume's surface cache: its volume-space position and its
// integer weight (the marking; above 10 counts as marked).
struct SurfaceCacheVertex {
    comms::cVec3 position{0, 0, 0};
    int32_t weight = 0;
};

// The surface cache of a volume: its vertices, its triangles (three vertex
// indices each) and its selection list; created empty with its own scale.
class SurfaceCache {
public:
    DynArray<SurfaceCacheVertex> vertices;
    DynArray<int32_t> triangles;
    DynArray<int32_t> selection;
    float scale = 40.0f;
};

// Deletes a volume's cache; null is ignored.
void DeleteSurfaceCache(SurfaceCache* cache);

// Smooths the volume's surface cache around a point (volume space) with the
// radius and strength. Absent: nothing.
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
// The parts of a cache in part order; none for null. Not built yet
// (voxel/pending.cpp): none.
std::vector<SurfaceCachePart> SurfaceCacheParts(const SurfaceCache* cache);
// A new cache holding the parts. Not built yet: null, the parts dropped.
SurfaceCache* MakeSurfaceCache(std::vector<SurfaceCachePart>&& parts);
// A temporary cache of the volume's surface colour placed by the matrix,
// and its colours painted back onto the volume's new surface. Absent: no
// cache (null), nothing painted.
SurfaceCache* CaptureSurfaceColours(VolumeObject& volume, const comms::cMat4& placement);
void PaintBackSurfaceColours(VolumeObject& volume, SurfaceCache* cache);

}  // namespace voxel

#pragma once
// The voxel surface as the texture bakers see it: the ray that finds the
// surface, the colour, specular and normal of the sculpture at a world
// point (the CPU counterpart of the surface shaders), the list of separate
// contributions per paint layer and per volume, and an openness estimate.
// Everything here only reads volumes, pictures and the shown-volume list, so
// the bake's workers may call it at once while none of those change.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"

namespace voxel {

class VolumeObject;
struct CellMesh;

// Where a bake ray met the surface. The cell-mesh part is set when the hit
// lies on a cell-mesh triangle (the index's ray test).
struct SurfaceHit {
    comms::cVec3 point{0, 0, 0};
    comms::cVec3 point2{0, 0, 0};  // the same point, kept twice
    comms::cVec3 normal{0, 0, 0};
    VolumeObject* volume = nullptr;
    bool hit = false;
    const CellMesh* mesh = nullptr;  // the hit triangle's mesh, null when none
    int corner = 0;                  // its first entry in the mesh's index list
    float u = 0, v = 0;              // barycentric coordinates in that triangle
};

// One contribution to the colour at a point: a paint layer of the hit mesh
// (volume null, its layer key) or a volume (key -1).
struct SurfaceContribution {
    float normal[3];
    float colour[4];  // 0..255, packed order
    float specular;
    float weight;
    VolumeObject* volume;
    int32_t layer;
};

// A list with room for 16 contributions before it allocates.
class SurfaceContributionList {
public:
    int Count() const { return count_; }
    SurfaceContribution& operator[](int i) { return i < kInline ? inline_[i] : heap_[size_t(i - kInline)]; }
    const SurfaceContribution& operator[](int i) const {
        return i < kInline ? inline_[i] : heap_[size_t(i - kInline)];
    }
    void Add(const SurfaceContribution& c) {
        if (count_ < kInline) inline_[count_] = c;
        else heap_.push_back(c);
        ++count_;
    }
    void Clear() {
        count_ = 0;
        heap_.clear();
    }

private:
    static constexpr int kInline = 16;
    SurfaceContribution inline_[kInline];
    std::vector<SurfaceContribution> heap_;
    int count_ = 0;
};

// The colour blended over every entry of the shown-volume list at a world
// point, each weighted by (density / 32768)^64; alpha 255, black where no
// volume holds matter (then normal and specular are left as they are).
// normal, when given, is the input normal (the shared reference point
// stands in without it) and receives the blended unit surface normal.
uint32_t BlendSurfaceColor(const comms::cVec3& pWorld, int* specularOut, comms::cVec3* normal, const SurfaceHit* hit);
// Appends the paint-layer records of the hit mesh and one record per volume
// with matter at the point (weight (density / 32768)^16 above 0.001, the
// volume records divided by their weight sum); normal receives the mean
// volume normal (zero when no volume contributed), not normalised.
void CollectSurfaceContributions(const comms::cVec3& pWorld, SurfaceContributionList& list, comms::cVec3& normal,
                                 const SurfaceHit* hit);
// How open the surroundings of a world point are over 128 ball offsets of
// the radius: 0..1, 0.5 where they are as solid as the point.
float SurfaceOpennessAt(const comms::cVec3& p, float radius);
// The bake ray from origin along direction within the length: through the
// world triangle index when it is built, else the field search of the
// current volume (the max search with maxSearch, else the soft one).
bool PickBakeSurface(const comms::cVec3& origin, const comms::cVec3& direction, float length, SurfaceHit& hit,
                     bool maxSearch);
// Rebuilds the world triangle index of the shown volumes before a bake
// (smoothed with smooth); it stays empty unless a shown volume is in surface
// mode.
void RebuildBakeIndex(bool smooth);

}  // namespace voxel

#pragma once
// Rasterising polygon meshes into volumes: the volume rasteriser VolRastr
// records, per lattice column, the depths where triangles cross it, and the
// three-axis job runs one rasteriser per axis on two threads plus the
// caller. The crossings of a column, sorted and resolved, feed the cell
// merge (MeshMergeTarget, mesh_merge.h).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace voxel {

// One crossing of a column: depth along the ray and its kind (bit 0: the ray
// enters the solid; 2 and 3 are virtual crossings whose distances count 100
// times; 255 a crossing of unknown direction).
struct DepthEntry {
    float depth;
    uint16_t flags;
    uint16_t zero;
};
static_assert(sizeof(DepthEntry) == 8);

// Column key (the two lattice coordinates across the ray) -> one node per
// crossing, in the order recorded.
using DepthEntryTable = UniHash<UniKey2, DepthEntry>;

// A resolved column: its crossings sorted by depth.
struct DepthColumn {
    const DepthEntry* entries;
    int32_t count;
};
using DepthColumnTable = UniHash<UniKey2, DepthColumn>;

// -t, t, -100 t and 100 t for kinds 0, 1, 2 and 3; 0 for any other kind.
inline float SignedCrossingDistance(float t, int kind) {
    switch (kind) {
        case 0: return -t;
        case 1: return t;
        case 2: return -100.0f * t;
        case 3: return 100.0f * t;
        default: return 0.0f;
    }
}

class VolRastr final : public scene::RasterOpGeo {
public:
    VolRastr(DepthEntryTable* target, bool facingGiven, int32_t facing, bool invertFacing)
        : target(target), facingGiven(facingGiven), facing(facing), invertFacing(invertFacing) {}
    ~VolRastr() = default;

    DepthEntryTable* target;
    uint8_t facingGiven;  // the facing value stays as set
    int32_t facing;       // 0 back, 1 front; 256 and other values special
    uint8_t invertFacing;

    // Records {depth, flags} under column (x, y): flags = the facing value
    // when it is 0..254, 3 for 256, else 2.
    void OnPixel(int x, int y, float depth, float, float) override;
    // Corners (x, y, depth); unless the facing is given it is the projected
    // winding (counter-clockwise front), inverted with invertFacing.
    void RasterizePlain(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c);
    // Corners in fixed point with 14 fractional bits, each with its depth.
    void RasterizeValued(const int32_t a[2], float da, const int32_t b[2], float db, const int32_t c[2], float dc);
};

// The batch of triangles rasterised along the three axes at once.
struct TriangleRasterJob {
    // Plain triangles: three corners x, y, z each; an optional facing value
    // per triangle (a triangle past the list keeps the previous value).
    DynArray<float> plain;
    DynArray<int32_t> plainFacing;
    // Triangles in fixed point, 1/16384 lattice unit: 9 words each.
    DynArray<int32_t> valued;
    DynArray<int32_t> valuedFacing;
    uint8_t facingGiven = 0;
    int32_t facing = 1;
    uint8_t invertFacing = 0;
    // One sub-target per axis: 0 columns (x, y) along z, 1 (x, z) along y,
    // 2 (z, y) along x.
    DepthEntryTable* targets[3] = {nullptr, nullptr, nullptr};
    int32_t counters[3] = {0, 0, 0};

    int PlainCount() const { return plain.Count() / 9; }
    int ValuedCount() const { return valued.Count() / 9; }
    void AddPlain(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c);

    // Rasterises both queues into the axis's sub-target with the triangle's
    // coordinates permuted for the axis.
    void RasterAxis(int axis);
    // Axes 1 and 2 on two started threads, axis 0 on the caller; both joined,
    // then the counters are zeroed and the queues emptied (storage kept).
    void RunThreeAxes();
};

// The job RunThreeAxes works, published while it runs.
extern TriangleRasterJob* CurrentRasterJob;

}  // namespace voxel

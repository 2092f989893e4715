#pragma once
// Small records of the mesh-into-volume code: the integer lattice key that
// the volume code's hash tables use, the voxel tool's staged mesh, the
// double-precision point of the mesh-into-volume code, the program-wide
// voxelizer and a volume's welded surface vertex list.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "voxel/settings/tables.h"
#include "voxel/layers/voxeliser.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

struct VoxelCell;

// A point of the lattice as four 16-bit integers.
struct LatticeKey {
    int16_t x = 0, y = 0, z = 0, w = 0;

    // Each coordinate is v * scale rounded to the nearest integer (a value
    // halfway between two goes to the even one); w = 0. A coordinate that is
    // not finite gives 0.
    static LatticeKey FromPoint(const float v[3], float scale);
    // w + (y << 14) + (z << 24) + (x << 4), wrapping in 32 bits.
    uint32_t Hash() const;
    bool Equals(const LatticeKey& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator==(const LatticeKey& o) const { return Equals(o); }
};
static_assert(sizeof(LatticeKey) == 8);

// A point in double precision, as the mesh-into-volume code reads it.
struct DVec3 {
    int32_t dimension = 3;
    double v[3] = {0, 0, 0};

    DVec3() = default;
    DVec3(double x, double y, double z) : v{x, y, z} {}
};

// The voxelizer record of the merge, subtract and voxelize operations.
using MeshVoxelizer = Voxeliser;
// The one voxelizer that lives for the run; the operations build further
// ones as locals.
extern MeshVoxelizer SharedVoxelizer;

// The mesh the voxel tool keeps staged, with the saved vertex positions of
// the mesh (three floats each).
struct StagedMesh {
    comms::PolyMesh* mesh = nullptr;  // not owned
    DynArray<int32_t> indices;
    DynArray<float> savedPositions;
    DynArray<int32_t> extra;
    comms::cList<int32_t> items;
    uint8_t flag = 0;
    uint8_t toggled = 0;  // flipped by a voxel tool command
    UniHash<UniKey1, int32_t> table{kTableBuckets};

    StagedMesh() = default;
    ~StagedMesh() { Release(); }
    StagedMesh(const StagedMesh&) = delete;
    StagedMesh& operator=(const StagedMesh&) = delete;
    // Frees the table, the list and the three arrays; safe to repeat.
    void Release();
};
extern StagedMesh TheStagedMesh;

// The welded vertex list of a volume's surface: the cell whose vertices
// follow, the lookups of welded vertices by volume-wide id and by lattice
// edge code, and the welded vertices.
struct SurfaceWeld {
    void* volume = nullptr;
    VoxelCell* cell = nullptr;
    int32_t cx = 0, cy = 0, cz = 0;
    int32_t cellFlags = 0;
    UniHash<UniKey1, int32_t> byId{kTableBuckets};
    DynArray<int32_t> cellIndices;
    DynArray<int32_t> cellCodes;
    UniHash<UniKey2, int32_t> byEdge{kTableBuckets};
    DynArray<comms::cVec3> vertices;

    SurfaceWeld() = default;
    ~SurfaceWeld() { Release(); }
    SurfaceWeld(const SurfaceWeld&) = delete;
    SurfaceWeld& operator=(const SurfaceWeld&) = delete;
    // Frees the welded vertices, the edge table, the two arrays and the id
    // table, in that order; a released record can be released again.
    void Release();
};

}  // namespace voxel

#pragma once
// Program-wide state of UV mapping built at start-up: the chart colour
// palette, the UV view's pan, the vertex batches of the UV view meshes, the
// work lists of the retopology editor, the locks of the mirror-edge caches,
// the packer's orientation tables and the distance rings.

#include <atomic>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace retopo {

// The colours charts are drawn in (ARGB); grown on demand.
extern DynArray<uint32_t> ChartColors;
// Grows the palette to at least count colours; the colours already there
// stay.
void GrowChartColors(int count);

// The UV view's pan in UV units.
extern comms::cVec2 UVViewPan;

// One vertex of the UV view's batches: position and ARGB colour.
struct UVBatchVertex {
    float x, y, z;
    uint32_t Colour;
};
static_assert(sizeof(UVBatchVertex) == 16);
extern comms::cList<UVBatchVertex> TriangleBatch;
extern comms::cList<UVBatchVertex> LineBatch;

// The retopology editor's work list and the face-pattern matcher's index
// list.
extern DynArray<int> RetopoWorkList;
extern DynArray<int> MatchIndexList;
// Empties the matcher's index list.
void ResetMatchLists();

// Guard the parallel mirror-edge task and the mirror-edge cache.
extern std::atomic<uint8_t> MirrorEdgeTaskLock;
extern std::atomic<uint8_t> MirrorEdgeCacheLock;

// 2x2 integer orientations (row major) of the island packer: the four it
// tries, and the one it keeps when turning is not allowed.
extern const int kFourOrientations[4][4];
extern const int kOneOrientation[1][4];

// The integer 2D offsets grouped by rounded distance: ring r holds every
// (dx, dy) whose distance rounds to r, for r below 100.
struct RingCell {
    int32_t dx, dy;
};
static_assert(sizeof(RingCell) == 8);
constexpr int kDistanceRingCount = 100;
constexpr const char* kDistanceRingFile = "Temp/RCells2_100.dat";
// Filled on first need from the cache file in the user data folder (taken
// only with a sound header and size) or computed and the file rewritten.
const comms::cList<comms::cList<RingCell>>& DistanceRings();
// The work of the first call on a given file: true when the rings came from
// the file.
bool LoadOrBuildDistanceRings(const char* path, comms::cList<comms::cList<RingCell>>& rings);

}  // namespace retopo

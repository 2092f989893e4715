#pragma once
// Pixel offsets of the rings around a point: ring r lists the integer offsets
// (dx, dy) whose approximate distance from the centre rounds to r, sorted by
// angle so that walking a ring goes round the circle. Built once from a
// 101x101 square of candidates, kept in the cache file "Temp/rrad.dat".

#include <cstdint>

#include "comms/core/list.h"

namespace app {

struct RingOffset {
    int32_t dx, dy;
};
static_assert(sizeof(RingOffset) == 8, "an offset is two 32-bit words in the cache file");

constexpr int kRingCount = 50;
constexpr const char* kRingOffsetFile = "Temp/rrad.dat";

// Indexed by radius 0..49; empty until LoadOrBuildRingOffsets.
extern comms::cList<comms::cList<RingOffset>> RingOffsetTable;

// Fills RingOffsetTable from the cache file, or builds it and rewrites the
// file when the file is missing or damaged. Only the first call works.
void LoadOrBuildRingOffsets();

// The work of one call on the given file, without the once-flag: true when
// the table came from the file, false when it was built (and the file written).
bool LoadOrBuildRingOffsetsFrom(const char* path, comms::cList<comms::cList<RingOffset>>& table);

// Builds the 50 rings without any file.
void BuildRingOffsets(comms::cList<comms::cList<RingOffset>>& table);

void SwapOffsetPairs(RingOffset& a, RingOffset& b);

}  // namespace app

#pragma once
// The loose priority queue of the surface remeshing passes: candidates (two
// vertex indices and a length) are grouped by the whole part of 20 times the
// natural logarithm of the length and the lowest group is served first; the
// newest entry of a group comes out first. And the vector projection the
// same passes use.

#include <cstdint>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {

class LogLevelQueue {
public:
    struct Entry {
        float value = 0;
        int32_t first = -1;
        int32_t second = -1;
        int32_t level = 0;
    };
    // Levels at or above this are never served.
    static constexpr int32_t kLevelLimit = 1000;

    // trunc(20 * ln x) in single precision; -200 for 0.
    static int32_t Level(float x);
    void Push(int32_t first, int32_t second, float x);
    // The next entry: the lowest level below kLevelLimit that holds one, its
    // newest entry; the "none" entry (both ints -1) when nothing is left.
    Entry Pop();
    int Count() const { return entries_.NodesInUse(); }

private:
    UniHash<int32_t, Entry> entries_;
    int32_t lowest_ = 1000000;  // no entry lies below; never raised by a pop
};

// The component of a along the direction v: (a.v / v.v) v.
comms::cVec3 ProjectOnto(const comms::cVec3& a, const comms::cVec3& v);

}  // namespace voxel

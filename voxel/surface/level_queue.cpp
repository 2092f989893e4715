/*
 * Groups entries by a logarithmic level of their length and serves the lowest level first,
 * scanning up from a floor that pushes lower and pops leave alone.
 */
#include "voxel/surface/level_queue.h"

#include <cmath>

namespace voxel {

int32_t LogLevelQueue::Level(float x) {
    if (x == 0.0f) return -200;
    return int32_t(std::trunc(float(std::log(x)) * 20.0f));
}

void LogLevelQueue::Push(int32_t first, int32_t second, float x) {
    const int32_t level = Level(x);
    if (level < lowest_) lowest_ = level;
    entries_.PushFront(level, Entry{x, first, second, level});
}

LogLevelQueue::Entry LogLevelQueue::Pop() {
    for (int32_t level = lowest_; level < kLevelLimit; ++level) {
        if (const Entry* e = entries_.Get(level)) {
            // Copied before RemoveNth takes the entry out, since e points into the table.
            const Entry out = *e;
            entries_.RemoveNth(level, 0);
            return out;
        }
    }
    return Entry{};
}

comms::cVec3 ProjectOnto(const comms::cVec3& a, const comms::cVec3& v) {
    const float s = a.Dot(v) / v.Dot(v);
    return v * s;
}

}  // namespace voxel

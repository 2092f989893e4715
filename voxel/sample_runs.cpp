/*
 * Packs 16-bit samples as a first value followed by blocks, each a control byte that stands for a
 * run of repeats or announces a list of differences. The sample count is not stored, so the reader
 * must be given the writer's count.
 */
#include "voxel/sample_runs.h"

#include <vector>

#include "ClassEngine/binstream.h"

namespace voxel {

namespace {

// The two ranges share one byte: up to 219 is a repeat count, and 220 + 35 = 255 is the largest
// difference block. Change them together.
constexpr int kMaxRepeat = 219;
constexpr int kDifferenceBase = 220;
constexpr int kMaxDifferences = 35;

inline void Put16(uint8_t*& out, uint16_t v) {
    *out++ = uint8_t(v);
    *out++ = uint8_t(v >> 8);
}

}  // namespace

void WriteSampleRuns(BinStream& stream, const uint16_t* values, int count) {
    if (count <= 0) return;
    // Worst case: two bytes per value and one control byte per 35 values.
    std::vector<uint8_t> buffer(size_t(count) * 2 + size_t(count) / kMaxDifferences + 8);
    uint8_t* out = buffer.data();
    Put16(out, values[0]);
    int p = 1;
    while (p < count) {
        int r = 0;
        while (p + r < count && r < kMaxRepeat && values[p + r] == values[p + r - 1]) ++r;
        if (r > 0) {
            *out++ = uint8_t(r);
            p += r;
            continue;
        }
        // k is at least 1 here, since no repeat was found. For example 5, 5, 5, 7, 6 becomes 5,
        // control 2, control 222, then differences 2 and 65535 (-1 wrapped to 16 bits).
        int k = 0;
        while (p + k < count && k < kMaxDifferences && values[p + k] != values[p + k - 1]) ++k;
        *out++ = uint8_t(kDifferenceBase + k);
        for (int i = 0; i < k; ++i) Put16(out, uint16_t(values[p + i] - values[p + i - 1]));
        p += k;
    }
    stream.Write(buffer.data(), int(out - buffer.data()));
}

bool ReadSampleRuns(BinStream& stream, uint16_t* values, int count) {
    if (count <= 0) return true;
    values[0] = stream.ReadWORD();
    int p = 1;
    while (p < count) {
        if (stream.ReadPos() >= stream.Size()) return false;
        const int n = stream.ReadBYTE();
        if (stream.ReadPos() >= stream.Size()) return false;
        if (n < kDifferenceBase) {
            const uint16_t v = values[p - 1];
            // Clips a run that would pass the end of values.
            const int end = p + n < count ? p + n : count;
            for (; p < end; ++p) values[p] = v;
        } else {
            for (int k = n - kDifferenceBase; k > 0 && p < count; --k, ++p)
                values[p] = uint16_t(values[p - 1] + stream.ReadWORD());
        }
    }
    return true;
}

}  // namespace voxel

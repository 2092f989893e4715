/*
 * Packs 16-bit samples into repeat and difference runs and unpacks them again. The writer builds
 * the whole code in a buffer and passes it to the stream in one call. The reader decodes from the
 * stream's bytes when it exposes them, otherwise through its read calls; both paths apply the same
 * control-byte checks, so change them together.
 */
#include "voxel/cells/sample_runs.h"

#include <vector>

#include "ClassEngine/binstream.h"

namespace voxel {

namespace {

constexpr int kMaxRepeat = 219;
constexpr int kDifferenceBase = 220;
// 220 + 35 = 255, the largest control value a byte can hold.
constexpr int kMaxDifferences = 35;

inline void Put16(uint8_t*& out, uint16_t v) {
    *out++ = uint8_t(v);
    *out++ = uint8_t(v >> 8);
}

}  // namespace

void WriteSampleRuns(BinStream& stream, const uint16_t* values, int count) {
    if (count <= 0) return;
    // Worst case: two bytes per value and one control byte per 35 values; a
    // cell's block fits the stack buffer.
    const size_t worst = size_t(count) * 2 + size_t(count) / kMaxDifferences + 8;
    // A count of 729 needs 1458 + 20 + 8 = 1486 bytes, exactly this size; larger counts use the
    // heap.
    uint8_t local[2 * 729 + 729 / kMaxDifferences + 8];
    std::vector<uint8_t> heap;
    if (worst > sizeof local) heap.resize(worst);
    uint8_t* const start = worst > sizeof local ? heap.data() : local;
    uint8_t* out = start;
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
        // With no repeat at p, the first difference is certain, so k is at least 1 and p advances.
        // For 7, 7, 7, 9 the code is word 7, byte 2, byte 221, word 2.
        int k = 0;
        while (p + k < count && k < kMaxDifferences && values[p + k] != values[p + k - 1]) ++k;
        *out++ = uint8_t(kDifferenceBase + k);
        // Differences wrap: 5 to 3 is stored as 65534, and the reader's 16-bit addition gives 3
        // again.
        for (int i = 0; i < k; ++i) Put16(out, uint16_t(values[p + i] - values[p + i - 1]));
        p += k;
    }
    stream.Write(start, int(out - start));
}

namespace {

// The same decoding straight from a memory stream's bytes.
bool ReadSampleRunsFromMemory(BinStream& stream, const uint8_t* data, uint16_t* values, int count) {
    const int size = stream.Size();
    int at = stream.ReadPos();
    auto word = [&]() -> uint16_t {
        // A cut-off word reads as 0, repeating the previous value, and moves to the end so that
        // the next control-byte check stops.
        if (at + 2 > size) {
            at = size;
            return 0;
        }
        const uint16_t v = uint16_t(data[at] | (data[at + 1] << 8));
        at += 2;
        return v;
    };
    values[0] = word();
    int p = 1;
    bool ok = true;
    while (p < count) {
        if (at >= size) {
            ok = false;
            break;
        }
        const int n = data[at++];
        if (at >= size) {
            ok = false;
            break;
        }
        if (n < kDifferenceBase) {
            const uint16_t v = values[p - 1];
            const int end = p + n < count ? p + n : count;
            for (; p < end; ++p) values[p] = v;
        } else {
            for (int k = n - kDifferenceBase; k > 0 && p < count; --k, ++p) values[p] = uint16_t(values[p - 1] + word());
        }
    }
    // Decoding advanced only the local position, so the stream must be moved past the consumed
    // bytes, also after a failure.
    stream.SetReadPos(at);
    return ok;
}

}  // namespace

bool ReadSampleRuns(BinStream& stream, uint16_t* values, int count) {
    // Matches the writer, which emits nothing for such a count.
    if (count <= 0) return true;
    if (const uint8_t* data = stream.Data()) return ReadSampleRunsFromMemory(stream, data, values, count);
    values[0] = stream.ReadWORD();
    int p = 1;
    while (p < count) {
        if (stream.ReadPos() >= stream.Size()) return false;
        const int n = stream.ReadBYTE();
        if (stream.ReadPos() >= stream.Size()) return false;
        if (n < kDifferenceBase) {
            const uint16_t v = values[p - 1];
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

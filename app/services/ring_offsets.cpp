#include "app/services/ring_offsets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"

namespace app {

comms::cList<comms::cList<RingOffset>> RingOffsetTable;

namespace {

bool g_ringsDone = false;

// The ring of an offset: the table follows the bit-pattern square root of
// dx^2 + dy^2, a few per cent off the true root.
int RingOf(int dx, int dy) {
    float s = static_cast<float>(dx * dx + dy * dy);
    int32_t i;
    std::memcpy(&i, &s, 4);
    i = ((i - 0x800000) >> 1) + 0x20000000;
    float q;
    std::memcpy(&q, &i, 4);
    float v = static_cast<float>(static_cast<double>(q) + 0.4);
    v = static_cast<float>(static_cast<double>(v) - 0.49999999999);
    return static_cast<int>(std::nearbyint(v));
}

int32_t ReadInt(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// Reads the rings of a file whose checksum matched. Every count is checked
// against the bytes that remain and every offset against its ring; a file
// that does not hold exactly the 50 rings is refused so that the table is
// rebuilt.
bool ParseRings(const uint8_t* data, int size, comms::cList<comms::cList<RingOffset>>& table) {
    int pos = 4;
    if (size - pos < 4) return false;
    const int32_t ringCount = ReadInt(data + pos);
    pos += 4;
    if (ringCount != kRingCount) return false;
    table.Free();
    table.SetCount(kRingCount);
    for (int r = 0; r < kRingCount; ++r) {
        if (size - pos < 4) return false;
        const int32_t count = ReadInt(data + pos);
        pos += 4;
        if (count < 0 || count > (size - pos) / 8) return false;
        comms::cList<RingOffset>& ring = table[r];
        ring.SetCount(count);
        for (int k = 0; k < count; ++k, pos += 8) {
            // Every offset lies on its own ring: the brushes step through
            // pixels by these offsets.
            const RingOffset o{ReadInt(data + pos), ReadInt(data + pos + 4)};
            if (o.dx < -50 || o.dx > 50 || o.dy < -50 || o.dy > 50 || RingOf(o.dx, o.dy) != r) return false;
            ring[k] = o;
        }
    }
    return true;
}

}  // namespace

void SwapOffsetPairs(RingOffset& a, RingOffset& b) {
    RingOffset t = a;
    a = b;
    b = t;
}

void BuildRingOffsets(comms::cList<comms::cList<RingOffset>>& table) {
    table.Free();
    table.SetCount(kRingCount);
    for (int dy = -50; dy <= 50; ++dy)
        for (int dx = -50; dx <= 50; ++dx) {
            const int r = RingOf(dx, dy);
            if (r >= 0 && r < kRingCount) table[r].Add(RingOffset{dx, dy});
        }
    // Each ring in ascending angle, offsets of equal angle kept in their
    // order (a stable sort).
    std::vector<std::pair<double, RingOffset>> byAngle;
    for (int r = 1; r < kRingCount; ++r) {
        comms::cList<RingOffset>& ring = table[r];
        byAngle.clear();
        for (int k = 0; k < ring.count; ++k)
            byAngle.emplace_back(std::atan2(double(ring[k].dx), double(ring[k].dy)), ring[k]);
        std::stable_sort(byAngle.begin(), byAngle.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int k = 0; k < ring.count; ++k) ring[k] = byAngle[size_t(k)].second;
    }
}

bool LoadOrBuildRingOffsetsFrom(const char* path, comms::cList<comms::cList<RingOffset>>& table) {
    {
        MemoryBinStream file;
        file.Open(path);
        const int size = file.Size();
        if (size > 32 && static_cast<uint32_t>(file.Checksum(4)) == static_cast<uint32_t>(ReadInt(file.Data()))) {
            if (ParseRings(file.Data(), size, table)) return true;
        }
    }
    BuildRingOffsets(table);
    MemoryBinStream out;
    out.WriteDWORD(0);
    out.WriteDWORD(kRingCount);
    for (int r = 0; r < kRingCount; ++r) {
        out.WriteDWORD(table[r].count);
        for (const RingOffset& o : table[r]) {
            out.WriteDWORD(o.dx);
            out.WriteDWORD(o.dy);
        }
    }
    const int checksum = out.Checksum(4);
    out.SetWritePos(0);
    out.WriteDWORD(checksum);
    out.SaveAs(path);
    return false;
}

void LoadOrBuildRingOffsets() {
    if (g_ringsDone) return;
    g_ringsDone = true;
    // The cache lives in the user data folder, never beside wherever the program was started.
    const std::string path = UserDataPath(kRingOffsetFile);
    LoadOrBuildRingOffsetsFrom(path.c_str(), RingOffsetTable);
}

}  // namespace app

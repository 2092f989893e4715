/*
 * Defines the state the UV tools share, makes chart colours on demand, and supplies a table of
 * grid offsets grouped by rounded distance from the centre. The first request for the table reads
 * it from a file in the user data folder, or computes and saves it when that file does not fit;
 * later requests return the same table. The flag guarding this is a plain bool, so the first
 * request must finish before other threads ask.
 */
#include "retopo/uv/uv_globals.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "paint/pens/colour_ops.h"
#include "paint/strokes/packed_colour.h"

namespace retopo {

// Built in this order, destroyed in the reverse.
const int kFourOrientations[4][4] = {{1, 0, 0, -1}, {0, 1, 1, 0}, {0, -1, -1, 0}, {-1, 0, 0, 1}};
// Read as a 2x2 matrix this is the identity; the four above each have determinant -1, so they
// mirror.
const int kOneOrientation[1][4] = {{1, 0, 0, 1}};
DynArray<uint32_t> ChartColors;
comms::cVec2 UVViewPan(0, 0);
std::atomic<uint8_t> MirrorEdgeTaskLock{0};
comms::cList<UVBatchVertex> TriangleBatch;
comms::cList<UVBatchVertex> LineBatch;
DynArray<int> RetopoWorkList;
DynArray<int> MatchIndexList;
std::atomic<uint8_t> MirrorEdgeCacheLock{0};

void GrowChartColors(int count) {
    // Hues 107 degrees apart, full saturation and value, opaque.
    for (int i = ChartColors.Count(); i < count; ++i) {
        float hsv[3] = {float((i * 107) % 360), 1.0f, 255.0f}, bgr[3];
        paint::HsvToRgb(hsv, bgr);
        ChartColors.Add(paint::PackColor(bgr[0], bgr[1], bgr[2], 0.0f) | 0xFF000000u);
    }
}

void ResetMatchLists() { MatchIndexList.Free(); }

namespace {

comms::cList<comms::cList<RingCell>> Rings;
bool RingsDone = false;

constexpr uint32_t kRingFileTag = 0x52433130u;  // "RC10"

void BuildDistanceRings(comms::cList<comms::cList<RingCell>>& rings) {
    rings.Free();
    rings.SetCount(kDistanceRingCount);
    const int n = kDistanceRingCount;
    for (int dy = -n; dy <= n; ++dy)
        for (int dx = -n; dx <= n; ++dx) {
            // Rounding puts each offset in one ring: (1, 1) is 1.41 away and joins ring 1, which
            // holds 8 cells. Offsets in the square's corners that round to n or more are left out.
            const long r = std::lround(std::sqrt(double(dx * dx + dy * dy)));
            if (r < n) rings[int(r)].Add(RingCell{dx, dy});
        }
}

int32_t ReadInt(const uint8_t* p) {
    // Assembled from bytes, so neither alignment nor the machine's byte order matters.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The file: tag, ring count, the count of every ring, then the cells.
// Refused unless the header holds 100 rings whose counts match what a
// computed table holds and the size is exactly what they need.
bool ParseRingFile(const uint8_t* data, int size, comms::cList<comms::cList<RingCell>>& rings) {
    const int header = 8 + 4 * kDistanceRingCount;
    if (!data || size < header || uint32_t(ReadInt(data)) != kRingFileTag || ReadInt(data + 4) != kDistanceRingCount)
        return false;
    comms::cList<comms::cList<RingCell>> expected;
    BuildDistanceRings(expected);
    int64_t cells = 0;
    for (int r = 0; r < kDistanceRingCount; ++r) {
        const int32_t count = ReadInt(data + 8 + 4 * r);
        if (count != expected[r].count) return false;
        cells += count;
    }
    // An exact size match keeps the reading loop below inside the data. The caller's table is
    // untouched until this last check has passed.
    if (int64_t(header) + cells * 8 != size) return false;
    rings.Free();
    rings.SetCount(kDistanceRingCount);
    int pos = header;
    for (int r = 0; r < kDistanceRingCount; ++r) {
        comms::cList<RingCell>& ring = rings[r];
        ring.SetCount(expected[r].count);
        for (int k = 0; k < ring.count; ++k, pos += 8) ring[k] = RingCell{ReadInt(data + pos), ReadInt(data + pos + 4)};
    }
    return true;
}

}  // namespace

bool LoadOrBuildDistanceRings(const char* path, comms::cList<comms::cList<RingCell>>& rings) {
    {
        // The inner scope ends the reading stream before the same path is written.
        MemoryBinStream file;
        file.Open(path);
        if (ParseRingFile(file.Data(), file.Size(), rings)) return true;
    }
    BuildDistanceRings(rings);
    // Must write the layout ParseRingFile reads. A failed save goes unnoticed here and only means
    // computing again next time.
    MemoryBinStream out;
    out.WriteDWORD(int(kRingFileTag));
    out.WriteDWORD(kDistanceRingCount);
    for (int r = 0; r < kDistanceRingCount; ++r) out.WriteDWORD(rings[r].count);
    for (int r = 0; r < kDistanceRingCount; ++r)
        for (const RingCell& c : rings[r]) {
            out.WriteDWORD(c.dx);
            out.WriteDWORD(c.dy);
        }
    out.SaveAs(path);
    // False means computed rather than read; the table is filled either way.
    return false;
}

const comms::cList<comms::cList<RingCell>>& DistanceRings() {
    if (!RingsDone) {
        // Set once for the whole run, since the load below always leaves a full table.
        RingsDone = true;
        const std::string path = app::UserDataPath(kDistanceRingFile);
        LoadOrBuildDistanceRings(path.c_str(), Rings);
    }
    return Rings;
}

}  // namespace retopo

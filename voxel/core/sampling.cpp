// Reads and writes of single samples: trilinear and lattice-line reads at
// continuous points, lattice reads and writes, and the repair of a cell's
// shared upper border.
#include <cmath>

#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Cell coordinate and continuous local coordinate t in [0, 8] of one axis.
// False for a value that names no cell (not finite, or beyond the int
// range): it is never turned into an index.
inline bool AxisOf(float v, float invEdge, float edge, int32_t& cell, float& t) {
    const float q = v * invEdge;
    if (!(q >= -2147483648.0f && q < 2147483648.0f)) return false;
    // floor(q) without a library call; the integer part of a float is a
    // float itself, so float(c) is exact.
    int32_t c = int32_t(q);
    if (float(c) > q) --c;
    cell = c;
    t = edge * (q - float(c));
    return true;
}

// The cell of a volume-space point and the point's local coordinates.
inline bool Locate(float x, float y, float z, int32_t cellEdge, int32_t c[3], float t[3]) {
    const float edge = float(cellEdge), inv = 1.0f / edge;
    return AxisOf(x, inv, edge, c[0], t[0]) && AxisOf(y, inv, edge, c[1], t[1]) && AxisOf(z, inv, edge, c[2], t[2]);
}

inline int Index(int i, int j, int k) { return i + kSamplesPerEdge * (j + kSamplesPerEdge * k); }

// Trilinear interpolation inside one cell at local coordinates t.
float Interpolate(const VoxelCell* cell, const float t[3]) {
    if (!cell->samples) return cell->uniform;
    int i[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        i[a] = int(t[a]);
        f[a] = t[a] - float(i[a]);
    }
    const uint16_t* s = cell->samples;
    if (f[0] == 0 && f[1] == 0 && f[2] == 0) return s[Index(i[0], i[1], i[2])];
    // x/8 - cx may round up to 1 for a point just below a cell border, which
    // gives t = 8: interpolate from 7 with weight 1, the same value.
    for (int a = 0; a < 3; ++a)
        if (i[a] > kSamplesPerEdge - 2) {
            i[a] = kSamplesPerEdge - 2;
            f[a] = 1.0f;
        }
    const int base = Index(i[0], i[1], i[2]);
    constexpr int dy = kSamplesPerEdge, dz = kSamplesPerEdge * kSamplesPerEdge;
    const float s000 = s[base], s100 = s[base + 1], s010 = s[base + dy], s110 = s[base + dy + 1];
    const float s001 = s[base + dz], s101 = s[base + dz + 1], s011 = s[base + dz + dy],
                s111 = s[base + dz + dy + 1];
    const float fx = f[0], fy = f[1], fz = f[2];
    const float c0 = s000 + (s100 - s000) * fx + (s010 - s000) * fy + (s110 - s100 - s010 + s000) * fx * fy;
    const float c1 = s001 + (s101 - s001) * fx + (s011 - s001) * fy + (s111 - s101 - s011 + s001) * fx * fy;
    return c0 + (c1 - c0) * fz;
}

// Stands in for a sample that cannot be had; one per thread, writes lost.
thread_local uint16_t ScratchSample = 0;

}  // namespace

float VolumeObject::SampleTrilinear(float x, float y, float z, bool fromBackup) {
    int32_t c[3];
    float t[3];
    if (!Locate(x, y, z, cellEdge, c, t)) return 0;
    VoxelCell* cell = fromBackup ? GetOriginalCell(c[0], c[1], c[2]) : FindCell(c[0], c[1], c[2]);
    return cell ? Interpolate(cell, t) : 0.0f;
}

float VolumeObject::SampleTrilinearCached(float x, float y, float z, bool fromBackup, SampleCache& cache) {
    int32_t c[3];
    float t[3];
    if (!Locate(x, y, z, cellEdge, c, t)) return 0;
    if (c[0] != cache.cx || c[1] != cache.cy || c[2] != cache.cz) {
        VoxelCell* cell = FindCell(c[0], c[1], c[2]);
        if (fromBackup && cell && cell->backup) cell = cell->backup;
        cache.cx = c[0], cache.cy = c[1], cache.cz = c[2];
        cache.cell = cell;
    }
    return cache.cell ? Interpolate(cache.cell, t) : 0.0f;
}

float VolumeObject::SampleAxisLine(float x, float y, float z, SampleCache& cache) {
    int32_t c[3];
    float t[3];
    if (!Locate(x, y, z, cellEdge, c, t)) return 0;
    if (c[0] != cache.cx || c[1] != cache.cy || c[2] != cache.cz) {
        VoxelCell* cell = FindCell(c[0], c[1], c[2]);
        if (!cell && fallbackVolume) cell = fallbackVolume->FindCell(c[0], c[1], c[2]);
        cache.cx = c[0], cache.cy = c[1], cache.cz = c[2];
        cache.cell = cell;
    }
    return ReadAxisLine(cache.cell, t);
}

uint16_t VolumeObject::GetLatticeSample(int32_t lx, int32_t ly, int32_t lz, SampleCache& cache, bool fromBackup) {
    const int32_t cx = lx >> cellEdgeLog2, cy = ly >> cellEdgeLog2, cz = lz >> cellEdgeLog2;
    if (cx != cache.cx || cy != cache.cy || cz != cache.cz) {
        VoxelCell* cell = FindCell(cx, cy, cz);
        if (fromBackup && cell && cell->backup) cell = cell->backup;
        cache.cx = cx, cache.cy = cy, cache.cz = cz;
        cache.cell = cell;
    }
    const VoxelCell* cell = cache.cell;
    if (!cell) return 0;
    if (!cell->samples) return cell->uniform;
    const int32_t m = cellEdge - 1;
    return cell->samples[Index(lx & m, ly & m, lz & m)];
}

// The cell got or created, marked changed and given samples.
VoxelCell* VolumeObject::CellForWrite(int32_t cx, int32_t cy, int32_t cz, bool backup) {
    VoxelCell* cell = GetCell(cx, cy, cz, true, backup, false);
    if (!cell) return nullptr;
    MarkCellChanged(cx, cy, cz, false, false);
    if (!cell->samples || (cell->flags & kCellFillPending)) cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
    return cell;
}

uint16_t* VolumeObject::GetLatticeSampleForWrite(int32_t lx, int32_t ly, int32_t lz, SampleCache& cache) {
    const int32_t cx = lx >> cellEdgeLog2, cy = ly >> cellEdgeLog2, cz = lz >> cellEdgeLog2;
    // A cache filled by a read may hold no cell, or one without samples:
    // both count as a miss here.
    if (cx != cache.cx || cy != cache.cy || cz != cache.cz || !cache.cell || !cache.cell->samples) {
        cache.cx = cx, cache.cy = cy, cache.cz = cz;
        cache.cell = CellForWrite(cx, cy, cz, false);
    }
    VoxelCell* cell = cache.cell;
    if (!cell || !cell->samples) return &ScratchSample;
    const int32_t m = cellEdge - 1;
    return &cell->samples[Index(lx & m, ly & m, lz & m)];
}

void VolumeObject::SetLatticeSample(int32_t lx, int32_t ly, int32_t lz, uint16_t value, SampleCache& cache) {
    const int32_t cx = lx >> cellEdgeLog2, cy = ly >> cellEdgeLog2, cz = lz >> cellEdgeLog2;
    if (cx != cache.cx || cy != cache.cy || cz != cache.cz || !cache.cell || !cache.cell->samples) {
        cache.cx = cx, cache.cy = cy, cache.cz = cz;
        cache.cell = CellForWrite(cx, cy, cz, true);
    }
    VoxelCell* cell = cache.cell;
    if (!cell || !cell->samples) return;
    const int32_t m = cellEdge - 1;
    const int a = lx & m, b = ly & m, c = lz & m;
    cell->samples[Index(a, b, c)] = value;
    if (a != 0 && b != 0 && c != 0) return;
    // The point also lies on the upper border of the lower neighbours along
    // every axis where its local coordinate is 0.
    const int edge = cellEdge;
    for (int k = 0; k <= (c == 0 ? 1 : 0); ++k)
        for (int j = 0; j <= (b == 0 ? 1 : 0); ++j)
            for (int i = 0; i <= (a == 0 ? 1 : 0); ++i) {
                if (i == 0 && j == 0 && k == 0) continue;
                VoxelCell* n = CellForWrite(WrapSub(cx, i), WrapSub(cy, j), WrapSub(cz, k), true);
                if (!n || !n->samples) continue;
                n->samples[Index(a + edge * i, b + edge * j, c + edge * k)] = value;
            }
}

void VolumeObject::SyncHighBorder(int32_t cx, int32_t cy, int32_t cz, VolumeObject* other) {
    VoxelCell* cell = GetCell(cx, cy, cz, false, true, false);
    if (!cell) return;
    const uint16_t u = cell->uniform;
    constexpr int n = kSamplesPerEdge, last = kSamplesPerEdge - 1;
    for (int p = 1; p < 8; ++p) {
        const int dx = p & 1, dy = (p >> 1) & 1, dz = (p >> 2) & 1;
        const int32_t nx = WrapAdd(cx, dx), ny = WrapAdd(cy, dy), nz = WrapAdd(cz, dz);
        const VoxelCell* from = GetCell(nx, ny, nz, false, true, false);
        // Only read from the other volume: its cells are not this edit's.
        if (!from && other) from = other->FindCell(nx, ny, nz);
        if (!from) continue;
        bool changed = false;
        // Copies the neighbour's sample at (i, j, k) into the cell at the
        // same local point moved by 8 along the neighbour's offset axes.
        auto copy = [&](int i, int j, int k) {
            const uint16_t v = from->SampleAt(Index(i, j, k));
            const int to = Index(i + last * dx, j + last * dy, k + last * dz);
            if (v == (cell->samples ? cell->samples[to] : u)) return;
            if (!cell->samples) cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
            cell->samples[to] = v;
            changed = true;
        };
        // Along the axes without offset the whole shared face or edge is
        // copied: 0..7 on a face (its border rows come from the edge and
        // corner neighbours), 0..8 along an edge.
        const int span = (dx + dy + dz == 1) ? last : n;
        const int ri = dx ? 1 : span, rj = dy ? 1 : span, rk = dz ? 1 : span;
        for (int k = 0; k < rk; ++k)
            for (int j = 0; j < rj; ++j)
                for (int i = 0; i < ri; ++i) copy(i, j, k);
        if (changed) MarkCellChanged(nx, ny, nz, false, false);
    }
    MarkCellChanged(cx, cy, cz, false, false);
}

}  // namespace voxel

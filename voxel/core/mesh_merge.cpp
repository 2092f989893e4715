// Crossings along three axes turned into the samples of a cell.
#include "voxel/core/mesh_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "voxel/core/volume.h"

namespace voxel {

// Turns the crossings recorded on axis-aligned rays into 16-bit samples and merges them into a
// cell. MergeCell drives the work: RayValues gives each sample one signed distance per axis,
// Combine reduces the three to one, and ToSample scales it to 0 .. 65535. The result is then
// joined with the cell's old samples as the mode says, or blended with them beside marked
// neighbours. This switch is shared by all targets and makes Combine take the plain minimum of the
// axes.
uint8_t SingleLayerCrossings = 0;

namespace {

// Far below the -10 limit in Combine, so an axis without crossings drops out there.
constexpr float kNoValue = -1e9f;
constexpr int kEdge = kSamplesPerEdge;

// The nine signed distances (ramp units) of the samples m .. m + 8 on one
// ray; kNoValue without crossings.
void RayValues(const DepthColumn* column, int32_t m, float rampUnit, float out[kEdge]) {
    if (!column || column->count <= 0 || !column->entries) {
        for (int i = 0; i < kEdge; ++i) out[i] = kNoValue;
        return;
    }
    const DepthEntry* e = column->entries;
    const int n = column->count;
    const float fm = float(m);
    // Finds the first crossing at or after sample m, which needs the entries in ascending depth.
    int v = 0;
    while (v < n && !(e[v].depth >= fm)) ++v;
    float prev, next;
    int pk, nk;
    if (v == n) {
        // Every crossing lies before the cell.
        prev = e[n - 1].depth;
        pk = e[n - 1].flags;
        next = fm + 128;
        nk = (~pk & 1) | 2;
    } else {
        next = e[v].depth;
        nk = e[v].flags;
        if (v > 0) {
            prev = e[v - 1].depth;
            pk = e[v - 1].flags;
        } else {
            prev = fm - 128;
            pk = (~nk & 1) | 2;
        }
    }
    // Each turn either writes a sample or steps over a crossing. It ends because the last crossing
    // used lies at m + 128, past every sample.
    int32_t d = m;
    while (d < m + kEdge) {
        const float fd = float(d);
        // A sample exactly on a crossing steps past it and is measured from it as the previous
        // one.
        if (next > fd) {
            const float d1 = SignedCrossingDistance(fd - prev, pk) * rampUnit;
            const float d2 = SignedCrossingDistance(fd - next, nk) * rampUnit;
            out[d - m] = (pk & 1) ? std::min(d1, d2) : std::max(d1, d2);
            ++d;
            continue;
        }
        // The sample reached the next crossing: step past it.
        ++v;
        prev = next;
        pk = nk;
        if (v < n) {
            next = e[v].depth;
            nk = e[v].flags;
        } else {
            next = fm + 128;
            nk = (~pk & 1) | 2;
        }
    }
}

// The combined signed distance of one sample from its three axis values.
float Combine(float a0, float a1, float a2) {
    if (SingleLayerCrossings) return std::min({a0, a1, a2}) - 1.0f;
    float v[3];
    int n = 0;
    // Axes at -10 or lower are ignored, so a distant or missing surface along one axis does not
    // influence the others.
    if (a0 > -10.0f) v[n++] = a0;
    if (a1 > -10.0f) v[n++] = a1;
    if (a2 > -10.0f) v[n++] = a2;
    if (n == 0) return -100000.0f;
    // Largest magnitude first.
    auto order = [&](int i, int j) {
        if (std::fabs(v[j]) > std::fabs(v[i])) std::swap(v[i], v[j]);
    };
    float h;
    if (n == 3) {
        // The formula gives the same magnitude in any order; sorting matters for the sign, which
        // comes from the value of largest magnitude.
        order(0, 1), order(0, 2), order(1, 2);
        const float aa = v[0] * v[0], bb = v[1] * v[1], cc = v[2] * v[2];
        const float q = aa * bb + aa * cc + bb * cc;
        // Two or three values of 0 would be 0 / 0: the sample is on the surface.
        h = q > 0 ? v[0] * v[1] * v[2] / std::sqrt(q) : 0.0f;
    } else if (n == 2) {
        order(0, 1);
        const float q = v[0] * v[0] + v[1] * v[1];
        // Distance to the line that cuts the two axes at these values: 3 and 4 give 12 / 5 = 2.4.
        // With 4 and -3 it is also +2.4, as 4 decides the sign.
        h = q > 0 ? v[0] * v[1] / std::sqrt(q) : 0.0f;
    } else {
        h = v[0];
    }
    h = std::fabs(h);
    return v[0] < 0 ? -h : h;
}

uint16_t ToSample(float h) {
    // The surface, h = 0, becomes 32767. Values from 0.5 up saturate, and those from -0.5 down, as
    // well as NaN, give 0.
    const float s = (h + 0.5f) * 65535.0f;
    if (!(s > 0)) return 0;
    if (s >= 65535.0f) return 65535;
    return uint16_t(s);
}

// Corner i = x + 2y + 4z of the cell touched by a neighbour at offset
// (dx, dy, dz): on every axis the offset is <= 0 for coordinate 0 and >= 0
// for coordinate 1.
int TouchedCorners(int dx, int dy, int dz) {
    // Offset (1, 0, 0) touches the corners with x = 1, which are bits 1, 3, 5 and 7; (1, 1, 1)
    // touches corner 7 alone.
    int bits = 0;
    const int o[3] = {dx, dy, dz};
    for (int i = 0; i < 8; ++i) {
        bool touched = true;
        for (int a = 0; a < 3; ++a) {
            const int c = (i >> a) & 1;
            touched &= c == 0 ? o[a] <= 0 : o[a] >= 0;
        }
        if (touched) bits |= 1 << i;
    }
    return bits;
}

}  // namespace

// Returns whether the cell was changed. Marked cells are left as they are, and a missing ray table
// counts as rays without crossings.
bool MeshMergeTarget::MergeCell(VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) const {
    if (!cell || !volume || (cell->flags & kCellMark2)) return false;
    const float rampUnit = 1.0f / (4.0f * scale);
    // values[axis][sample]: axis 0 z-rays, 1 y-rays, 2 x-rays.
    float values[3][kSamplesPerCell];
    const int32_t bx = cx * 8, by = cy * 8, bz = cz * 8;
    float ray[kEdge];
    for (int a = 0; a < kEdge; ++a)
        for (int b = 0; b < kEdge; ++b) {
            // z-ray through (x = a, y = b).
            const DepthColumn* z = alongZ ? alongZ->Get(UniKey2(uint32_t(bx + a), uint32_t(by + b))) : nullptr;
            RayValues(z, bz, rampUnit, ray);
            for (int k = 0; k < kEdge; ++k) values[0][a + kEdge * b + 81 * k] = ray[k];
            // y-ray through (x = a, z = b).
            const DepthColumn* y = alongY ? alongY->Get(UniKey2(uint32_t(bx + a), uint32_t(bz + b))) : nullptr;
            RayValues(y, by, rampUnit, ray);
            for (int k = 0; k < kEdge; ++k) values[1][a + kEdge * k + 81 * b] = ray[k];
            // x-ray through (z = a, y = b).
            const DepthColumn* x = alongX ? alongX->Get(UniKey2(uint32_t(bz + a), uint32_t(by + b))) : nullptr;
            RayValues(x, bx, rampUnit, ray);
            // All three axes store to the same layout x + 9y + 81z. The x-ray at z = 2, y = 1 puts
            // its sample 3 at 3 + 9 + 162 = 174.
            for (int k = 0; k < kEdge; ++k) values[2][k + kEdge * b + 81 * a] = ray[k];
        }
    uint16_t fresh[kSamplesPerCell];
    uint16_t largest = 0;
    for (int i = 0; i < kSamplesPerCell; ++i) {
        fresh[i] = ToSample(Combine(values[0][i], values[1][i], values[2][i]));
        largest = std::max(largest, fresh[i]);
    }
    if (largest == 0) {
        // With nothing but zeros to merge, only mode 2, the minimum, can alter a cell, and not one
        // that is already uniformly 0.
        if (mode != 2 || (!cell->samples && cell->uniform == 0)) return false;
        cell->EnsureSamples(kAllocateSamples | kFillSamples, true);
        std::memset(cell->samples, 0, kSampleBlockBytes);
        cell->CompactIfUniform(true, true);
        return true;
    }
    int corners = 0;
    if (mode == 0)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy && !dz) continue;
                    const VoxelCell* n = volume->FindCell(WrapAdd(cx, dx), WrapAdd(cy, dy), WrapAdd(cz, dz));
                    if (n && (n->flags & kCellMark2)) corners |= TouchedCorners(dx, dy, dz);
                }
    cell->EnsureSamples(kAllocateSamples | kFillSamples, true);
    uint16_t* s = cell->samples;
    bool changed = false;
    int w[8];
    // Weight of the old sample at each corner, with 16384 standing for 1.
    for (int i = 0; i < 8; ++i) w[i] = (corners >> i) & 1 ? 16384 : 0;
    for (int z = 0; z < kEdge; ++z)
        for (int y = 0; y < kEdge; ++y)
            for (int x = 0; x < kEdge; ++x) {
                const int i = x + kEdge * y + 81 * z;
                const int old = s[i], add = fresh[i];
                int value;
                if (corners) {
                    // The two outermost samples on each side share the full corner weight, and the
                    // ramp runs over the six steps between them.
                    const int u = std::clamp(x - 1, 0, 6), v = std::clamp(y - 1, 0, 6), t = std::clamp(z - 1, 0, 6);
                    const int c0 = w[0] + ((w[1] - w[0]) * u + (w[2] - w[0]) * v + (w[3] - w[1] - w[2] + w[0]) * u * v / 6) / 6;
                    const int c1 = w[4] + ((w[5] - w[4]) * u + (w[6] - w[4]) * v + (w[7] - w[5] - w[6] + w[4]) * u * v / 6) / 6;
                    const int weight = c0 + (c1 - c0) * t / 6;
                    // Beside a marked neighbour at +x, x = 4 gives u = 3 and weight 8192, so old
                    // 60000 and fresh 0 make 30000. The sum stays within 16384 * 65535, which fits
                    // an int.
                    value = ((16384 - weight) * add + weight * old) / 16384;
                } else {
                    switch (mode) {
                        case 0: value = std::max(old, add); break;
                        // Old 60000 and fresh 50000 leave min(60000, 15535) = 15535.
                        case 1: value = std::min(old, 65535 - add); break;
                        case 2: value = std::min(old, add); break;
                        // The fresh sample counts twice: 20000 + 2 * 15000 = 50000.
                        case 3: value = std::min(old + 2 * add, 65535); break;
                        default: value = old; break;
                    }
                }
                if (value != old) {
                    s[i] = uint16_t(value);
                    changed = true;
                }
            }
    // Done even when nothing changed, since EnsureSamples was called for the cell either way.
    cell->CompactIfUniform(true, true);
    return changed;
}

}  // namespace voxel

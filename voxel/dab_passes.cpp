// Per-cell sample rewrite passes that read the neighbourhood of each sample:
// move (drag), six-neighbour averaging, directional raise, smoothing with
// contrast, and erosion. All but the erosion write the cell's pending block,
// so that every read of the pass sees the volume as it was before it; the
// operation swaps the blocks in afterwards (SwapPendingBlocks).
#include <cmath>

#include "voxel/volume.h"

namespace voxel {

namespace {

constexpr int kN = kSamplesPerEdge;
inline int Index(int l, int j, int k) { return l + kN * (j + kN * k); }

inline uint16_t Truncated(float v) {
    if (!(v > 0)) return 0;
    if (v >= 65535.0f) return 65535;
    return uint16_t(v);
}

// The frame shared by the pending-block bodies: rule(P, L, old index) gives
// the new sample or -1 to keep the old one.
template <class Rule>
VoxelCell* RewriteIntoPending(VolumeObject* volume, int32_t x, int32_t y, int32_t z, bool markChanges, Rule rule) {
    // The operation created and backed up every listed cell before the pass;
    // a worker never inserts into the cell table (a missing cell is skipped).
    VoxelCell* cell = volume->GetCell(x, y, z, false, true, false);
    if (!cell || !cell->editBlock) return cell;
    VoxelCell scratch{};
    scratch.Init(volume);
    scratch.samples = cell->editBlock;
    scratch.uniform = cell->uniform;
    scratch.samplesPerEdge = cell->samplesPerEdge;
    const uint16_t* old = (cell->flags & kCellFillPending) ? nullptr : cell->samples;
    bool changed = false;
    for (int k = 0; k < kN; ++k)
        for (int j = 0; j < kN; ++j)
            for (int l = 0; l < kN; ++l) {
                const int i = Index(l, j, k);
                const uint16_t s = old ? old[i] : cell->uniform;
                const int32_t lx = x * 8 + l, ly = y * 8 + j, lz = z * 8 + k;
                const int32_t r = rule(comms::cVec3(float(lx), float(ly), float(lz)), lx, ly, lz, l, j, k, s);
                const uint16_t v = r < 0 ? s : uint16_t(r);
                changed |= v != s;
                scratch.samples[i] = v;
            }
    scratch.CompactIfUniform(false, false);
    cell->editBlock = scratch.samples;
    constexpr uint8_t kCopied = kCellOutside | kCellInside | kCellEqualKept;
    cell->flags = uint8_t((cell->flags & ~kCopied) | (scratch.flags & kCopied));
    // The uniform value stays: other cells of the pass read it as this
    // cell's current samples; the swap afterwards takes the new one.
    scratch.samples = nullptr;
    scratch.ReleaseContents();
    if (markChanges && changed) cell->flags |= kCellChanged;
    return cell;
}

// The six neighbours at distance s along the axes: from the cell's own
// samples where the neighbour lies in the cell, else from the volume.
float NeighbourSum(VolumeObject* volume, const VoxelCell* cell, const uint16_t* own, int l, int j, int k, int32_t lx,
                   int32_t ly, int32_t lz, int s, SampleCache& cache) {
    const int local[3] = {l, j, k};
    const int32_t lattice[3] = {lx, ly, lz};
    int32_t sum = 0;
    for (int a = 0; a < 3; ++a)
        for (int sign = -1; sign <= 1; sign += 2) {
            int n[3] = {local[0], local[1], local[2]};
            n[a] += sign * s;
            if (n[a] >= 0 && n[a] < kN) {
                sum += own ? own[Index(n[0], n[1], n[2])] : cell->uniform;
            } else {
                int32_t p[3] = {lattice[0], lattice[1], lattice[2]};
                p[a] += sign * s;
                sum += volume->GetLatticeSample(p[0], p[1], p[2], cache, false);
            }
        }
    return float(sum);
}

inline const uint16_t* OwnSamples(const VoxelCell* cell) {
    return (cell->flags & kCellFillPending) ? nullptr : cell->samples;
}

// The weight 1 - t^2 of a point at distance |C - P| over the radius, 0 or
// less outside.
inline float RadialWeight(const comms::cVec3& p, float radius) {
    const float t = CurrentDab.centre.Distance(p) / radius;
    return 1 - t * t;
}

}  // namespace

VoxelCell* ApplyFieldToEditBlock(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const DabFunction f = CurrentDab.function;
    const int32_t type = CurrentDab.type;
    const bool relative = CurrentDab.relative != 0;
    return RewriteIntoPending(volume, x, y, z, true,
                              [&](const comms::cVec3& p, int32_t, int32_t, int32_t, int, int, int, uint16_t s) -> int32_t {
                                  return CombineDabSample(s, f(p.x, p.y, p.z), type, relative);
                              });
}

VoxelCell* VolumeObject::MoveCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const comms::cVec3 c = CurrentDab.centre;
    const float radius = CellPass.radius, strength = CellPass.strength;
    const comms::cVec3 offset = CellPass.moveOffset;
    return RewriteIntoPending(volume, x, y, z, true,
                              [&](const comms::cVec3& p, int32_t, int32_t, int32_t, int, int, int, uint16_t) -> int32_t {
                                  float w = RadialWeight(p, radius);
                                  if (!(w > 0)) return -1;
                                  w *= w;
                                  const float a = std::fmin(1.0f, w * strength * 0.2f);
                                  const comms::cVec3 q = c + (p - c) * (1 - a) + offset * w;
                                  return Truncated(volume->SampleTrilinear(q.x, q.y, q.z, false));
                              });
}

VoxelCell* VolumeObject::AverageCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const int s = CellPass.smoothStep;
    SampleCache cache;
    VoxelCell* cell = volume->FindCell(x, y, z);
    return RewriteIntoPending(
        volume, x, y, z, true,
        [&](const comms::cVec3&, int32_t lx, int32_t ly, int32_t lz, int l, int j, int k, uint16_t) -> int32_t {
            return int32_t(NeighbourSum(volume, cell, OwnSamples(cell), l, j, k, lx, ly, lz, s, cache)) / 6;
        });
}

VoxelCell* VolumeObject::RaiseCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const float k = CellPass.smoothStep == 2 ? 0.8f : 1.0f;
    const float radius = CellPass.radius * k;
    const comms::cVec3 v1 = CellPass.planeVector1, v2 = CellPass.planeVector2;
    SampleCache caches[4];
    return RewriteIntoPending(volume, x, y, z, false,
                              [&](const comms::cVec3& p, int32_t, int32_t, int32_t, int, int, int, uint16_t s) -> int32_t {
                                  float w = RadialWeight(p, radius);
                                  if (!(w > 0)) return -1;
                                  w *= w;
                                  const comms::cVec3 q[4] = {p + v1, p - v1, p + v2, p - v2};
                                  float m = 0;
                                  for (int i = 0; i < 4; ++i)
                                      m += volume->SampleTrilinearCached(q[i].x, q[i].y, q[i].z, false, caches[i]);
                                  m *= 0.25f;
                                  const float b = m * w + float(s) * (1 - w);
                                  return b > float(s) ? Truncated(b) : -1;
                              });
}

VoxelCell* VolumeObject::SmoothCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const CellPassParams& pp = CellPass;
    const float strength = pp.strength;
    float factor = pp.smoothFactor1;
    const bool ownStrength = strength != 0 || (pp.smoothMode != 0 && pp.radius > 1);
    if (!ownStrength) factor *= pp.smoothFactor2;
    if (factor > 1) factor = 1;
    const float bias = strength < 0 ? std::floor(-strength * 65535.0f / 40.0f) : 0.0f;
    const int step = pp.smoothStep;
    const float contrast = step == 2 ? 1.1f : 1.035f;
    const float radius = pp.radius * (step == 2 ? 0.8f : 1.0f);
    const int mode = pp.smoothMode;
    SampleCache cache;
    VoxelCell* cell = volume->FindCell(x, y, z);
    return RewriteIntoPending(
        volume, x, y, z, true,
        [&](const comms::cVec3& p, int32_t lx, int32_t ly, int32_t lz, int l, int j, int k, uint16_t s) -> int32_t {
            float w = RadialWeight(p, radius);
            if (!(w > 0)) return -1;
            w = w * w * factor;
            const float sum = NeighbourSum(volume, cell, OwnSamples(cell), l, j, k, lx, ly, lz, step, cache);
            float avg = sum / (6 + strength);
            avg = (avg - 32768.0f) * contrast + 32768.0f;
            const uint16_t v = Truncated(avg * w + bias * w + float(s) * (1 - w));
            if (mode == 1) return v > s ? v : s;
            if (mode == -1) return v < s ? v : s;
            return v;
        });
}

VoxelCell* VolumeObject::ErodeCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    VoxelCell* cell = volume->GetCell(x, y, z, false, false, false);
    if (!cell || !cell->samples) return cell;
    const int32_t* dist = CellPass.erosion;
    SampleCache cache;
    for (int k = 0; k < kN; ++k)
        for (int j = 0; j < kN; ++j)
            for (int l = 0; l < kN; ++l) {
                const int32_t lx = x * 8 + l, ly = y * 8 + j, lz = z * 8 + k;
                uint16_t m = 65535;
                for (int oz = -1; oz <= 1; ++oz)
                    for (int oy = -1; oy <= 1; ++oy)
                        for (int ox = -1; ox <= 1; ++ox) {
                            const int nonZero = (ox != 0) + (oy != 0) + (oz != 0);
                            if (nonZero == 0) continue;
                            const int32_t d = dist[nonZero - 1];
                            const uint16_t s = volume->GetLatticeSample(lx + ox * d, ly + oy * d, lz + oz * d, cache, true);
                            if (s < m) m = s;
                        }
                uint16_t& s = cell->samples[Index(l, j, k)];
                s = s > m ? uint16_t(s - m) : 0;
            }
    return cell;
}

}  // namespace voxel

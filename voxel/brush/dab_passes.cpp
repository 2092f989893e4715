// Per-cell sample rewrite passes that read the neighbourhood of each sample:
// move (drag), six-neighbour averaging, directional raise, smoothing with
// contrast, and erosion. All but the erosion write the cell's pending block,
// so that every read of the pass sees the volume as it was before it; the
// operation swaps the blocks in afterwards (SwapPendingBlocks).
#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "voxel/core/volume.h"

namespace voxel {

namespace {

constexpr int kN = kSamplesPerEdge;
inline int Index(int l, int j, int k) { return l + kN * (j + kN * k); }

inline uint16_t Truncated(float v) {
    if (!(v > 0)) return 0;
    if (v >= 65535.0f) return 65535;
    return uint16_t(v);
}

// The ball a radial rule can change samples in: the rule leaves every
// sample outside it as it was, so a row of the cell is asked only along the
// stretch the ball covers (and not at all for a radius of 0).
struct RuleBall {
    comms::cVec3 centre;
    float radius;
};

// The stretch [first, last) of l in row (j, k) of cell (x, y, z) that may lie
// within the ball: one sample of slack on each side, and the radius widened
// past the rounding of the rules' own distances.
inline void RowWithin(const RuleBall& ball, int32_t x, int32_t y, int32_t z, int j, int k, int& first, int& last) {
    if (!(ball.radius > 0)) {
        first = last = 0;
        return;
    }
    const float reach = ball.radius * 1.001f + 0.01f;
    const float dy = float(y * 8 + j) - ball.centre.y, dz = float(z * 8 + k) - ball.centre.z;
    const float rest = reach * reach - dy * dy - dz * dz;
    if (!(rest > 0)) {
        first = last = 0;
        return;
    }
    const float h = std::sqrt(rest), from = ball.centre.x - float(x * 8);
    first = std::clamp(int(std::floor(from - h)) - 1, 0, kN);
    last = std::clamp(int(std::ceil(from + h)) + 2, 0, kN);
}

// The frame shared by the pending-block bodies, a row at a time:
// rows(out, j, k, first, last) rewrites samples first .. last - 1 of row
// (j, k) in the pending block (which holds the old samples on entry) and
// tells whether any changed; with a ball, only the stretch of each row that
// may lie in it is handed over.
template <class Rows>
VoxelCell* RewriteRowsIntoPending(VolumeObject* volume, int32_t x, int32_t y, int32_t z, bool markChanges, Rows rows,
                                  const RuleBall* ball = nullptr) {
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
    uint16_t* out = scratch.samples;
    bool changed = false;
    for (int k = 0; k < kN; ++k)
        for (int j = 0; j < kN; ++j) {
            const int row = Index(0, j, k);
            int first = 0, last = kN;
            if (ball) RowWithin(*ball, x, y, z, j, k, first, last);
            if (old)
                std::memcpy(out + row, old + row, sizeof(uint16_t) * kN);
            else
                std::fill(out + row, out + row + kN, cell->uniform);
            if (first < last && rows(out + row, j, k, first, last)) changed = true;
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

// The same, a sample at a time: rule(P, L, old index) gives the new sample
// or -1 to keep the old one.
template <class Rule>
VoxelCell* RewriteIntoPending(VolumeObject* volume, int32_t x, int32_t y, int32_t z, bool markChanges, Rule rule,
                              const RuleBall* ball = nullptr) {
    return RewriteRowsIntoPending(
        volume, x, y, z, markChanges,
        [&](uint16_t* out, int j, int k, int first, int last) {
            bool changed = false;
            for (int l = first; l < last; ++l) {
                const uint16_t s = out[l];
                const int32_t lx = x * 8 + l, ly = y * 8 + j, lz = z * 8 + k;
                const int32_t r = rule(comms::cVec3(float(lx), float(ly), float(lz)), lx, ly, lz, l, j, k, s);
                const uint16_t v = r < 0 ? s : uint16_t(r);
                changed |= v != s;
                out[l] = v;
            }
            return changed;
        },
        ball);
}

inline const uint16_t* OwnSamples(const VoxelCell* cell) {
    return (cell->flags & kCellFillPending) ? nullptr : cell->samples;
}

// The samples a six-neighbour rule reads around one cell, gathered once per
// cell: the cell's own 9 x 9 x 9 (its current block, or its uniform value)
// and, beyond each face, the layers up to distance s read as the lattice
// read does (from the cell that holds the lattice point, 0 where none is).
class CrossNeighbourhood {
public:
    static constexpr int kPad = 2, kDim = kN + 2 * kPad;

    void Gather(VolumeObject* volume, const VoxelCell* cell, int32_t x, int32_t y, int32_t z, int s) {
        const uint16_t* own = OwnSamples(cell);
        for (int k = 0; k < kN; ++k)
            for (int j = 0; j < kN; ++j) {
                uint16_t* row = value_ + Slot(0, j, k);
                if (own)
                    std::memcpy(row, own + Index(0, j, k), sizeof(uint16_t) * kN);
                else
                    std::fill(row, row + kN, cell->uniform);
            }
        // Per axis and local coordinate -s .. 8 + s: the neighbour (-1, 0, 1)
        // whose sample it is and the index in that neighbour.
        const int32_t home[3] = {x, y, z};
        const int32_t shift = volume->cellEdgeLog2, mask = volume->cellEdge - 1;
        int8_t side[3][kDim];
        int8_t local[3][kDim];
        for (int a = 0; a < 3; ++a)
            for (int n = -s; n < kN + s; ++n) {
                const int32_t lattice = home[a] * 8 + n;
                const int32_t d = (lattice >> shift) - home[a];
                if (d < -1 || d > 1) {
                    GatherByLattice(volume, x, y, z, s);  // a cell edge other than 8
                    return;
                }
                side[a][n + kPad] = int8_t(d);
                local[a][n + kPad] = int8_t(lattice & mask);
            }
        const VoxelCell* near[27];
        for (int dz = -1, i = 0; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx, ++i) near[i] = volume->FindCell(x + dx, y + dy, z + dz);
        for (int d = 1; d <= s; ++d)
            for (int n : {-d, kN - 1 + d}) {
                Layer<0, 1, 2>(near, n, side, local);
                Layer<1, 0, 2>(near, n, side, local);
                Layer<2, 0, 1>(near, n, side, local);
            }
    }
    // The layer at n along axis A beyond a face, over 0 .. 8 along B (inner)
    // and C: each stretch of B from the one cell that holds it.
    template <int A, int B, int C>
    void Layer(const VoxelCell* const near[27], int n, const int8_t side[3][kDim], const int8_t local[3][kDim]) {
        constexpr int kStride[3] = {1, kN, kN * kN}, kSlotStride[3] = {1, kDim, kDim * kDim};
        constexpr int kNear[3] = {1, 3, 9};
        const int sa = side[A][n + kPad];
        const int baseIndex = local[A][n + kPad] * kStride[A];
        uint16_t* layer = value_ + (n + kPad) * kSlotStride[A] + kPad * kSlotStride[B] + kPad * kSlotStride[C];
        for (int u = 0; u < kN; ++u) {
            const int nearRow = 13 + sa * kNear[A] + side[C][u + kPad] * kNear[C];
            const int rowIndex = baseIndex + local[C][u + kPad] * kStride[C];
            uint16_t* to = layer + u * kSlotStride[C];
            for (int w = 0; w < kN;) {
                const int sb = side[B][w + kPad];
                int end = w + 1;
                while (end < kN && side[B][end + kPad] == sb) ++end;
                const VoxelCell* cell = near[nearRow + sb * kNear[B]];
                if (!cell || !cell->samples) {
                    const uint16_t v = cell ? cell->uniform : 0;
                    for (; w < end; ++w) to[w * kSlotStride[B]] = v;
                } else {
                    const uint16_t* from = cell->samples + rowIndex;
                    for (; w < end; ++w) to[w * kSlotStride[B]] = from[local[B][w + kPad] * kStride[B]];
                }
            }
        }
    }
    // The layers beyond the faces through the volume's lattice read.
    void GatherByLattice(VolumeObject* volume, int32_t x, int32_t y, int32_t z, int s) {
        SampleCache cache;
        auto read = [&](int l, int j, int k) {
            return volume->GetLatticeSample(x * 8 + l, y * 8 + j, z * 8 + k, cache, false);
        };
        for (int d = 1; d <= s; ++d)
            for (int n : {-d, kN - 1 + d})
                for (int u = 0; u < kN; ++u)
                    for (int w = 0; w < kN; ++w) {
                        value_[Slot(n, w, u)] = read(n, w, u);
                        value_[Slot(w, n, u)] = read(w, n, u);
                        value_[Slot(w, u, n)] = read(w, u, n);
                    }
    }

    // Whether every sample beyond the faces, up to distance s, is u.
    bool FacesAll(uint16_t u, int s) const {
        for (int d = 1; d <= s; ++d)
            for (int n : {-d, kN - 1 + d})
                for (int a = 0; a < kN; ++a)
                    for (int b = 0; b < kN; ++b)
                        if (value_[Slot(n, b, a)] != u || value_[Slot(b, n, a)] != u || value_[Slot(b, a, n)] != u)
                            return false;
        return true;
    }

    // Row (j, k) from local l = 0 on, and the strides of j and k.
    const uint16_t* Row(int j, int k) const { return value_ + Slot(0, j, k); }
    static constexpr int kStrideJ = kDim, kStrideK = kDim * kDim;

    // The 32-bit sum of the six samples at distance s from local (l, j, k).
    int32_t Sum(int l, int j, int k, int s) const {
        const int at = Slot(l, j, k), dy = kDim * s, dz = kDim * kDim * s;
        return int32_t(value_[at - s]) + value_[at + s] + value_[at - dy] + value_[at + dy] + value_[at - dz] +
               value_[at + dz];
    }

private:
    static int Slot(int l, int j, int k) { return (l + kPad) + kDim * ((j + kPad) + kDim * (k + kPad)); }
    uint16_t value_[kDim * kDim * kDim];
};

// The smoothing rule on one row of a cell: per sample l of [first, last),
// the weight w = 1 - t^2 of its distance t over the radius and, where w is
// above 0, the six-neighbour mean at distance step pushed by the contrast,
// mixed with the old sample by w^2 factor, biased, clamped to 0..65535 and
// limited by the mode (1: never lower, -1: never higher). Eight samples at a
// time where the processor allows, with the very operations of one.
struct SmoothRowRule {
    comms::cVec3 centre;
    float radius, factor, divisor, contrast, bias;
    int mode, step;

    // The weights of row (j, k) of cell (x, y, z), all nine; whether any of
    // those in [first, last) is above 0.
    bool Weights(int32_t x, int32_t y, int32_t z, int j, int k, int first, int last, float* weight) const {
        const float dy = centre.y - float(y * 8 + j), dz = centre.z - float(z * 8 + k);
        const float yy = dy * dy, zz = dz * dz;
        int l = 0;
#ifdef __SSE2__
        const __m128 cx = _mm_set1_ps(centre.x), vyy = _mm_set1_ps(yy), vzz = _mm_set1_ps(zz),
                     vr = _mm_set1_ps(radius), one = _mm_set1_ps(1.0f);
        for (; l + 4 <= kN; l += 4) {
            const __m128 px = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x * 8 + l), _mm_setr_epi32(0, 1, 2, 3)));
            const __m128 dx = _mm_sub_ps(cx, px);
            const __m128 t = _mm_div_ps(_mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vyy), vzz)), vr);
            _mm_storeu_ps(weight + l, _mm_sub_ps(one, _mm_mul_ps(t, t)));
        }
#endif
        for (; l < kN; ++l) {
            const float dx = centre.x - float(x * 8 + l);
            const float t = std::sqrt(dx * dx + yy + zz) / radius;
            weight[l] = 1 - t * t;
        }
        bool any = false;
        for (l = first; l < last; ++l) any |= weight[l] > 0;
        return any;
    }

    // One sample: rows = centre, below, above, back, front.
    uint16_t At(const uint16_t* const rows[5], int l, float weight, uint16_t s) const {
        const float w = weight * weight * factor;
        const int32_t sum = int32_t(rows[0][l - step]) + rows[0][l + step] + rows[1][l] + rows[2][l] + rows[3][l] +
                            rows[4][l];
        float avg = float(sum) / divisor;
        avg = (avg - 32768.0f) * contrast + 32768.0f;
        const float f = avg * w + bias * w + float(s) * (1 - w);
        uint16_t v = f > 0 ? (f >= 65535.0f ? uint16_t(65535) : uint16_t(int32_t(f))) : uint16_t(0);
        v = mode == 1 ? (v > s ? v : s) : mode == -1 ? (v < s ? v : s) : v;
        return weight > 0 ? v : s;
    }

    // The row rewritten in out; whether any sample changed.
    bool Apply(uint16_t* out, const uint16_t* const rows[5], const float* weight, int first, int last) const {
        bool changed = false;
        int l = first;
#ifdef __SSE2__
        if (first == 0 && last >= 8) {
            const __m128i zero = _mm_setzero_si128(), flip = _mm_set1_epi16(int16_t(0x8000));
            auto wide = [&](const uint16_t* p, bool high) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                return high ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero);
            };
            const __m128 vfactor = _mm_set1_ps(factor), vdiv = _mm_set1_ps(divisor), vcon = _mm_set1_ps(contrast),
                         vmid = _mm_set1_ps(32768.0f), vbias = _mm_set1_ps(bias), one = _mm_set1_ps(1.0f),
                         top = _mm_set1_ps(65535.0f), fzero = _mm_setzero_ps();
            __m128i halves[2];
            int differs = 0;
            for (int h = 0; h < 2; ++h) {
                const bool high = h == 1;
                const __m128 wt = _mm_loadu_ps(weight + 4 * h);
                const __m128 w = _mm_mul_ps(_mm_mul_ps(wt, wt), vfactor);
                __m128i sum = _mm_add_epi32(wide(rows[0] - step, high), wide(rows[0] + step, high));
                sum = _mm_add_epi32(sum, wide(rows[1], high));
                sum = _mm_add_epi32(sum, wide(rows[2], high));
                sum = _mm_add_epi32(sum, wide(rows[3], high));
                sum = _mm_add_epi32(sum, wide(rows[4], high));
                __m128 avg = _mm_div_ps(_mm_cvtepi32_ps(sum), vdiv);
                avg = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(avg, vmid), vcon), vmid);
                const __m128i s = wide(out, high);
                const __m128 f = _mm_add_ps(_mm_add_ps(_mm_mul_ps(avg, w), _mm_mul_ps(vbias, w)),
                                            _mm_mul_ps(_mm_cvtepi32_ps(s), _mm_sub_ps(one, w)));
                // f > 0 ? (f >= 65535 ? 65535 : int(f)) : 0
                const __m128i big = _mm_castps_si128(_mm_cmpge_ps(f, top));
                const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(f, fzero));
                __m128i v = _mm_or_si128(_mm_and_si128(big, _mm_set1_epi32(65535)),
                                         _mm_andnot_si128(big, _mm_cvttps_epi32(f)));
                v = _mm_and_si128(positive, v);
                if (mode == 1 || mode == -1) {
                    const __m128i above = _mm_cmpgt_epi32(v, s);
                    const __m128i keep = mode == 1 ? _mm_andnot_si128(above, _mm_set1_epi32(-1)) : above;
                    v = _mm_or_si128(_mm_and_si128(keep, s), _mm_andnot_si128(keep, v));
                }
                const __m128i within = _mm_castps_si128(_mm_cmpgt_ps(wt, fzero));
                v = _mm_or_si128(_mm_and_si128(within, v), _mm_andnot_si128(within, s));
                differs |= _mm_movemask_epi8(_mm_cmpeq_epi32(v, s)) ^ 0xFFFF;
                // Biased into the signed range so that the signed pack keeps it.
                halves[h] = _mm_sub_epi32(v, _mm_set1_epi32(32768));
            }
            const __m128i packed = _mm_xor_si128(_mm_packs_epi32(halves[0], halves[1]), flip);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
            changed = differs != 0;
            l = 8;
        }
#endif
        for (; l < last; ++l) {
            const uint16_t s = out[l];
            const uint16_t v = At(rows, l, weight[l], s);
            changed |= v != s;
            out[l] = v;
        }
        return changed;
    }
};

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
    const int s = CellPass.smoothStep == 2 ? 2 : 1;
    VoxelCell* cell = volume->FindCell(x, y, z);
    thread_local CrossNeighbourhood around;
    bool gathered = false;
    return RewriteIntoPending(
        volume, x, y, z, true,
        [&](const comms::cVec3&, int32_t, int32_t, int32_t, int l, int j, int k, uint16_t) -> int32_t {
            if (!gathered) around.Gather(volume, cell, x, y, z, s), gathered = true;
            return around.Sum(l, j, k, s) / 6;
        });
}

VoxelCell* VolumeObject::RaiseCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const float k = CellPass.smoothStep == 2 ? 0.8f : 1.0f;
    const float radius = CellPass.radius * k;
    const comms::cVec3 v1 = CellPass.planeVector1, v2 = CellPass.planeVector2;
    const RuleBall ball{CurrentDab.centre, radius};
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
                              },
                              &ball);
}

VoxelCell* VolumeObject::SmoothCellPass(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    const CellPassParams& pp = CellPass;
    const float strength = pp.strength;
    float factor = pp.smoothFactor1;
    const bool ownStrength = strength != 0 || (pp.smoothMode != 0 && pp.radius > 1);
    if (!ownStrength) factor *= pp.smoothFactor2;
    if (factor > 1) factor = 1;
    const float bias = strength < 0 ? std::floor(-strength * 65535.0f / 40.0f) : 0.0f;
    const int step = pp.smoothStep == 2 ? 2 : 1;
    const float contrast = step == 2 ? 1.1f : 1.035f;
    const float radius = pp.radius * (step == 2 ? 0.8f : 1.0f);
    const int mode = pp.smoothMode;
    VoxelCell* cell = volume->FindCell(x, y, z);
    // The neighbourhood is gathered at the first sample within the radius:
    // a cell the radius misses is copied as it is.
    thread_local CrossNeighbourhood around;
    bool gathered = false;
    RuleBall ball{CurrentDab.centre, radius};
    // A uniform cell wholly within the radius, amid samples of its own value,
    // whose rule value lies beyond the clamp at that value for every weight
    // the cell holds (an inside cell pushed further in, an outside cell
    // pushed further out), keeps every sample: nothing is asked. The margin
    // of 0.5 lies far above the rounding of the rule's few operations.
    if (cell && cell->editBlock && !OwnSamples(cell) && (cell->uniform == 0 || cell->uniform == 65535)) {
        const uint16_t u = cell->uniform;
        float far2 = 0;
        const float centre[3] = {ball.centre.x, ball.centre.y, ball.centre.z};
        const int32_t at[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            const float d = std::fmax(std::fabs(float(at[a] * 8) - centre[a]), std::fabs(float(at[a] * 8 + 8) - centre[a]));
            far2 += d * d;
        }
        const float t = (std::sqrt(far2) * 1.001f + 0.01f) / radius;
        if (t < 1) {
            const float low = (1 - t * t) * (1 - t * t) * factor * 0.999f;
            float avg = float(6 * int32_t(u)) / (6 + strength);
            avg = (avg - 32768.0f) * contrast + 32768.0f;
            const float past = u ? (avg + bias - 65535.0f) * low : -(avg + bias) * low;
            if (past >= 0.5f) {
                around.Gather(volume, cell, x, y, z, step);
                gathered = true;
                if (around.FacesAll(u, step)) ball.radius = 0;
            }
        }
    }
    // Row by row: the weights first (the distance as RadialWeight takes it,
    // the same operations in the same order), then the rule where a weight
    // is above 0.
    SmoothRowRule rule;
    rule.centre = CurrentDab.centre;
    rule.radius = radius;
    rule.factor = factor;
    rule.divisor = 6 + strength;
    rule.contrast = contrast;
    rule.bias = bias;
    rule.mode = mode;
    rule.step = step;
    return RewriteRowsIntoPending(
        volume, x, y, z, true,
        [&](uint16_t* out, int j, int k, int first, int last) {
            float weight[kN];
            if (!rule.Weights(x, y, z, j, k, first, last, weight)) return false;
            if (!gathered) around.Gather(volume, cell, x, y, z, step), gathered = true;
            const uint16_t* centre = around.Row(j, k);
            const uint16_t* rows[5] = {centre, centre - step * CrossNeighbourhood::kStrideJ,
                                       centre + step * CrossNeighbourhood::kStrideJ,
                                       centre - step * CrossNeighbourhood::kStrideK,
                                       centre + step * CrossNeighbourhood::kStrideK};
            return rule.Apply(out, rows, weight, first, last);
        },
        &ball);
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

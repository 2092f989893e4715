// Region passes: the weighted-field blend, the capsule transfer between two
// volumes, resolution doubling and the picture fill, each a per-cell body
// of VolumeObject::RunCellPass with the serial set-up and tidy-up around it.
#include <cmath>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"

namespace voxel {

// Rewrites the density samples of cells, either from a function, a capsule, their own coarser
// backup or a set of pictures. The per-cell bodies take only a volume and a cell position, so
// their other input travels through the globals here and must be in place before RunCellPass
// starts. ApplyWeightedField and TransferCapsule do this themselves: they publish RegionPass,
// prepare the cells, run the body, tidy the blocks and clear the pointers. UpsampleCell instead
// needs BuildUpsampleKernel to have run and backups to exist, and FillCellFromPictures reads
// ProjectedPictures. As the records are shared, two operations using the same one must not
// overlap.
RegionPassParams RegionPass;
// One neighbour list per parity of the fine sample: bit 0 of the index is set for odd x, bit 1 for
// odd y, bit 2 for odd z.
UpsampleClass UpsampleKernel[8];
PictureSet ProjectedPictures;

namespace {

constexpr int kCellSamples = kSamplesPerEdge * kSamplesPerEdge * kSamplesPerEdge;

// NaN fails the first comparison and becomes 0.
inline float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
// The 64-bit argument lets sums and differences of samples be clamped before they are narrowed.
inline int32_t ClampSample(int64_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : int32_t(v); }
// x runs fastest, then y, then z. Loops that count n upwards instead of calling this rely on the
// same order. With 8 samples per edge, (1, 2, 3) is 1 + 8 * (2 + 8 * 3) = 209.
inline int SampleIndex(int i, int j, int k) { return i + kSamplesPerEdge * (j + kSamplesPerEdge * k); }

// The work list of the capsule transfer, emptied by every call.
DynArray<CellKey> TransferCells;

}  // namespace

// ---- per-cell bodies

VoxelCell* BlendFieldIntoCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    VoxelCell* c = volume->GetCell(x, y, z, true, true, false);
    if (!c) return nullptr;
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    const RegionPassParams& p = RegionPass;
    if (!p.field || !c->samples) return c;
    const float ox = float(x * volume->cellEdge), oy = float(y * volume->cellEdge), oz = float(z * volume->cellEdge);
    bool changed = false;
    uint16_t* s = c->samples;
    int n = 0;
    for (int k = 0; k < kSamplesPerEdge; ++k)
        for (int j = 0; j < kSamplesPerEdge; ++j)
            for (int i = 0; i < kSamplesPerEdge; ++i, ++n) {
                const FieldWeight f = p.field(ox + float(i), oy + float(j), oz + float(k));
                const float v = float(s[n]) / 65535.0f;
                // (blend) * 65535 with the old sample's share taken as it
                // is, so that a weight of 0 keeps every sample exactly.
                const float keep = (1.0f - f.weight) * float(s[n]);
                // Subtracting blends towards the smaller of the old value and 1 - value; a union
                // blends towards value but keeps the old sample if that is larger, so it never
                // lowers one. With old 0.4, value 0.8 and weight 0.5 a union gives 0.6, while
                // subtracting aims at 0.2 and gives 0.3.
                int32_t next;
                if (p.operation != kDabUnion) {
                    const float w = std::fmin(v, 1.0f - f.value);
                    next = ClampSample(int64_t(w * f.weight * 65535.0f + keep));
                } else {
                    const float b = f.value * f.weight * 65535.0f + keep;
                    // The range is tested as float, because converting an out-of-range float to
                    // int is undefined.
                    const int32_t m = b > 0 ? (b < 65535.0f ? int32_t(b) : 65535) : 0;
                    next = s[n] > m ? s[n] : m;
                }
                if (next != s[n]) changed = true, s[n] = uint16_t(next);
            }
    c->CompactIfUniform(false, false);
    if (changed) c->flags |= kCellChanged;
    return c;
}

// Moves material inside the capsule from the source cell to the destination cell at the same
// position. Both cells must already have sample blocks, which TransferCapsule arranges; otherwise
// the position is skipped. The return value is null even after a transfer.
VoxelCell* TransferCapsuleCell(VolumeObject*, int32_t x, int32_t y, int32_t z) {
    const RegionPassParams& p = RegionPass;
    if (!p.source || !p.destination) return nullptr;
    VoxelCell* a = p.source->GetCell(x, y, z, false, false, false);
    VoxelCell* b = p.destination->GetCell(x, y, z, false, false, false);
    if (!a || !b || !a->samples || !b->samples) return nullptr;
    const comms::cVec3 delta = p.p1 - p.p0;
    const float d = delta.Length();
    // For a capsule of zero length the axis stays zero, so w is 0 for every sample and the first
    // branch below treats it as a sphere of radius r0 around p0.
    const comms::cVec3 axis = d > 0 ? delta / d : delta;
    const int edge = p.destination->cellEdge;
    int n = 0;
    for (int k = 0; k < kSamplesPerEdge; ++k)
        for (int j = 0; j < kSamplesPerEdge; ++j)
            for (int i = 0; i < kSamplesPerEdge; ++i, ++n) {
                comms::cVec3 q(float(x * edge + i), float(y * edge + j), float(z * edge + k));
                const float w = axis.Dot(q - p.p0);
                float dist, f;
                if (w <= 0) {
                    dist = (p.p0 - q).Length(), f = 0;
                } else if (w >= d) {
                    dist = (p.p1 - q).Length(), f = 1;
                } else {
                    f = w / d;
                    // Sliding q back along the axis into the plane through p0 turns its distance
                    // to p0 into the distance from the axis. The pattern call below receives this
                    // shifted point.
                    q -= axis * w;
                    dist = (p.p0 - q).Length();
                }
                const float r = (1 - f) * p.r0 + f * p.r1;
                // The ramp is four units wide: with the 0.5 added below, it is 0 two units inside
                // the surface, 0.5 on it and 1 two units outside. Only the negative, inner part is
                // scaled by the pattern.
                float shape = (dist - r) * 0.25f;
                if (shape < 0) shape *= EvalBrushPatterns(q, nullptr, true);
                const int32_t e = int32_t(Clamp01(shape + 0.5f) * 65535.0f);
                const int32_t old = a->samples[n];
                // The source is cut down to e and the difference goes to the destination. For old
                // 50000 and e 20000 the source keeps 20000 and the destination gains 30000,
                // limited to 65535 in total.
                const int32_t kept = old < e ? old : e;
                a->samples[n] = uint16_t(kept);
                b->samples[n] = uint16_t(ClampSample(int64_t(b->samples[n]) + old - kept));
            }
    return nullptr;
}

// ---- the two region operations

void VolumeObject::TransferCapsule(VolumeObject* destination, const comms::cVec3& a, const comms::cVec3& b,
                                   float radiusA, float radiusB) {
    // Within a single volume the amount taken from a cell would go straight back into it, so that
    // case ends here.
    if (!destination || destination == this) return;
    const comms::cVec3 lo = comms::cVec3::Min(a - comms::cVec3(radiusA, radiusA, radiusA),
                                              b - comms::cVec3(radiusB, radiusB, radiusB)) -
                            comms::cVec3(8, 8, 8);
    const comms::cVec3 hi = comms::cVec3::Max(a + comms::cVec3(radiusA, radiusA, radiusA),
                                              b + comms::cVec3(radiusB, radiusB, radiusB)) +
                            comms::cVec3(8, 8, 8);
    int32_t c0[3], c1[3];
    for (int i = 0; i < 3; ++i) {
        // A box that is not finite, or far beyond any sculpt, changes nothing.
        if (!(std::fabs(lo[i]) < 1e8f) || !(std::fabs(hi[i]) < 1e8f)) return;
        // Floor keeps negative positions in the right cell: with a cellEdge of 8, -3 belongs to
        // cell -1, where truncation would give 0.
        c0[i] = int32_t(std::floor(lo[i] / float(cellEdge)));
        c1[i] = int32_t(std::floor(hi[i] / float(cellEdge)));
        if (c1[i] - c0[i] > 1000) return;
    }
    // All three axes have passed their checks by now, so a rejected box leaves the shared record
    // and both volumes untouched.
    RegionPassParams& p = RegionPass;
    p.source = this, p.destination = destination;
    p.p0 = a, p.p1 = b, p.r0 = radiusA, p.r1 = radiusB;
    TransferCells.RemoveRange(0, TransferCells.Count());
    for (int32_t z = c0[2]; z <= c1[2]; ++z)
        for (int32_t y = c0[1]; y <= c1[1]; ++y)
            for (int32_t x = c0[0]; x <= c1[0]; ++x) {
                TransferCells.Add(CellKey{x, y, z});
                // Blocks are allocated and filled here, before the pass, because the body only
                // looks cells up and skips a pair in which either lacks samples.
                VoxelCell* s = GetCell(x, y, z, false, true, false);
                VoxelCell* d = destination->GetCell(x, y, z, true, true, false);
                if (s) s->EnsureSamples(kAllocateSamples | kFillSamples, false);
                if (d) d->EnsureSamples(kAllocateSamples | kFillSamples, false);
                // Every cell found in the box is marked, whether or not the capsule reaches its
                // samples.
                if (s) MarkCellChanged(x, y, z, false, false);
                if (d) destination->MarkCellChanged(x, y, z, false, false);
            }
    RunCellPass(TransferCells, TransferCapsuleCell);
    for (int i = 0; i < TransferCells.Count(); ++i) {
        const CellKey& k = TransferCells[i];
        if (VoxelCell* s = FindCell(k.x, k.y, k.z)) s->CompactIfUniform(true, false);
        if (VoxelCell* d = destination->FindCell(k.x, k.y, k.z)) d->CompactIfUniform(true, false);
    }
    // With these cleared, TransferCapsuleCell returns at once if it runs without a new set-up.
    p.source = p.destination = nullptr;
}

// Works in two stages: a coarse probe of the field selects the cells worth visiting, then
// BlendFieldIntoCell evaluates the field at every sample of those cells. Blocks are released and
// changes reported after the pass, on the calling thread.
void VolumeObject::ApplyWeightedField(WeightedFieldFunction field, float cx, float cy, float cz, const DabBox& box,
                                      bool subtract, int mode) {
    if (!field) return;
    RegionPassParams& p = RegionPass;
    const float g = float(rampWidth);
    int32_t lo[3], hi[3], n[3];
    for (int i = 0; i < 3; ++i) {
        const float a = (box.min[i] - g) / float(cellEdge), b = (box.max[i] + g) / float(cellEdge);
        // Written as negated comparisons so that NaN is rejected as well, before the conversion to
        // int.
        if (!(std::fabs(a) < 1e8f) || !(std::fabs(b) < 1e8f)) return;
        lo[i] = int32_t(std::floor(a));
        hi[i] = int32_t(std::floor(b));
        // One more than the number of cells, since the selection below also reads the next cell on
        // the plus side. A box from cell 3 to cell 5 gives 4. An inverted box gives less than 2
        // and is refused, and the upper limit bounds the probe array to a million entries.
        n[i] = hi[i] - lo[i] + 2;
        if (n[i] > 100 || n[i] < 2) return;
    }
    p.field = field;
    p.centre.Set(cx, cy, cz);
    p.box = box;
    p.operation = subtract ? kDabSubtract : kDabUnion;
    p.mode = mode;

    // Coarse probe: the field's largest positive value over 8 points per cell.
    std::vector<float> coarse(size_t(n[0]) * size_t(n[1]) * size_t(n[2]));
    const int e = cellEdge;
    int at = 0;
    for (int32_t z = lo[2]; z <= hi[2] + 1; ++z)
        for (int32_t y = lo[1]; y <= hi[1] + 1; ++y)
            for (int32_t x = lo[0]; x <= hi[0] + 1; ++x, ++at) {
                // Starting from 0 means that negative values and NaN count as no contribution.
                float m = 0;
                for (int c = 0; c < 2; ++c)
                    for (int b = 0; b < 2; ++b)
                        for (int a = 0; a < 2; ++a) {
                            const float v = field(float(e * x + 4 * a), float(e * y + 4 * b), float(e * z + 4 * c)).value;
                            if (v > m) m = v;
                        }
                coarse[at] = m;
            }
    auto coarseAt = [&](int32_t x, int32_t y, int32_t z) {
        return coarse[(x - lo[0]) + n[0] * ((y - lo[1]) + n[1] * (z - lo[2]))];
    };

    DynArray<CellKey> list;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                bool touched = false;
                // A cell is taken if its own probes or those of its seven plus-side neighbours are
                // positive. The neighbours' first probes lie on this cell's far faces, which its
                // own probes at offsets 0 and 4 do not reach.
                for (int d = 0; d < 8 && !touched; ++d)
                    touched = coarseAt(x + (d & 1), y + ((d >> 1) & 1), z + (d >> 2)) > 0;
                if (!touched) continue;
                list.Add(CellKey{x, y, z});
                // Only allocation is requested here; the body asks for the fill as well.
                if (VoxelCell* c = GetCell(x, y, z, true, true, false)) c->EnsureSamples(kAllocateSamples, false);
            }
    RunCellPass(list, BlendFieldIntoCell);
    for (int i = 0; i < list.Count(); ++i) {
        const CellKey& k = list[i];
        VoxelCell* c = FindCell(k.x, k.y, k.z);
        if (!c) continue;
        // The flag is cleared together with the block, and the pointer set to null, so the block
        // is freed once.
        if ((c->flags & kCellEqualKept) && c->samples) {
            FreeSampleBlock(c->samples);
            c->samples = nullptr;
            c->flags &= uint8_t(~kCellEqualKept);
        }
        // The body sets kCellChanged when a sample really differs, so a cell the blend left as it
        // was gains no mark from it.
        if (c->flags & kCellChanged) MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    p.field = nullptr;
}

// ---- resolution doubling

void BuildUpsampleKernel() {
    for (int cls = 0; cls < 8; ++cls) {
        const int px = cls & 1, py = (cls >> 1) & 1, pz = cls >> 2;
        UpsampleClass& c = UpsampleKernel[cls];
        c.count = 0;
        for (int dz = -3; dz <= 4; ++dz)
            for (int dy = -3; dy <= 4; ++dy)
                for (int dx = -3; dx <= 4; ++dx) {
                    // The squared distance in fine steps between the fine sample and a coarse one,
                    // which is why dx is doubled and the parity subtracted. The weight 12 - d
                    // falls to 0 at the rim. For class 0 that gives the centre 12, its 6 face
                    // neighbours 8 and the 12 edge neighbours 4, together 108. The longest list,
                    // with all three parities odd, has 32 entries.
                    const int d = (2 * dx - px) * (2 * dx - px) + (2 * dy - py) * (2 * dy - py) +
                                  (2 * dz - pz) * (2 * dz - pz);
                    if (d >= 12 || c.count >= 64) continue;
                    int32_t* e = c.entries[c.count++];
                    e[0] = dx, e[1] = dy, e[2] = dz, e[3] = 12 - d;
                }
    }
}

// Fills the up to eight cells at doubled coordinates that cover cell (x, y, z). It reads only
// backup copies, because the live cells it writes share the table with the coarse ones and may be
// the source of another call. The cell needs a backup with a sample block, and children that do
// not exist are skipped rather than created.
VoxelCell* VolumeObject::UpsampleCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    VoxelCell* c = volume->GetCell(x, y, z, false, true, false);
    if (!c || !c->backup || !c->backup->samples) return nullptr;
    const VoxelCell* b = c->backup;
    if (UpsampleKernel[0].count == 0) return nullptr;  // the kernel is built before the pass
    const int h = kSamplesPerEdge / 2;
    const int e = volume->cellEdge;
    // The backup copies of the 27 neighbours, looked up on first use.
    const VoxelCell* near[27];
    bool looked[27] = {};
    near[13] = b, looked[13] = true;
    auto coarseSample = [&](int32_t lx, int32_t ly, int32_t lz) -> int32_t {
        // The shift and the mask below agree for negative positions: -1 is sample 7 of cell -1.
        // The kernel reaches at most 2 samples, so the cell is one of the 27 around (x, y, z),
        // with slot 13 in the centre.
        const int32_t ncx = lx >> 3, ncy = ly >> 3, ncz = lz >> 3;
        const int slot = (ncx - x + 1) + 3 * ((ncy - y + 1) + 3 * (ncz - z + 1));
        if (!looked[slot]) {
            const VoxelCell* n = volume->FindCell(ncx, ncy, ncz);
            near[slot] = n ? n->backup : nullptr;
            looked[slot] = true;
        }
        const VoxelCell* n = near[slot];
        // A neighbour without a backup reads as empty; one without a block supplies its uniform
        // value.
        if (!n) return 0;
        if (!n->samples) return n->uniform;
        return n->samples[SampleIndex(lx & 7, ly & 7, lz & 7)];
    };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const int32_t chx = 2 * x + k, chy = 2 * y + j, chz = 2 * z + i;
                VoxelCell* child;
                {
                    // Lookup and block exchange happen under the lock; the long fill below runs
                    // outside it.
                    SpinLock::Scoped guard(&CellTableLock);
                    child = volume->FindCell(chx, chy, chz);
                    if (!child) continue;
                    uint16_t* fresh = volume->AllocSampleBlock();
                    if (child->samples) volume->FreeSampleBlock(child->samples);
                    child->samples = fresh;
                }
                child->flags &= uint8_t(~(kCellChanged | kCellFillPending));
                uint16_t* out = child->samples;
                int n = 0;
                for (int Z = 0; Z < kSamplesPerEdge; ++Z)
                    for (int Y = 0; Y < kSamplesPerEdge; ++Y)
                        for (int X = 0; X < kSamplesPerEdge; ++X, ++n) {
                            // Each child covers half of the parent per axis: with h = 4, sample X
                            // = 5 of the child k = 1 lies in coarse sample 2 + 4 = 6.
                            const int bx = (X >> 1) + k * h, by = (Y >> 1) + j * h, bz = (Z >> 1) + i * h;
                            const int32_t t = b->samples[SampleIndex(bx, by, bz)];
                            // Nearly empty and nearly full samples are snapped to the ends of the
                            // range without running the kernel.
                            if (t <= 100) {
                                out[n] = 0;
                                continue;
                            }
                            if (t >= 65000) {
                                out[n] = 65535;
                                continue;
                            }
                            const int32_t lx = x * e + bx, ly = y * e + by, lz = z * e + bz;
                            const UpsampleClass& cls = UpsampleKernel[(X & 1) + 2 * (Y & 1) + 4 * (Z & 1)];
                            int64_t sum = 0, weights = 0;
                            for (int q = 0; q < cls.count; ++q) {
                                const int32_t* en = cls.entries[q];
                                sum += int64_t(en[3]) * coarseSample(lx + en[0], ly + en[1], lz + en[2]);
                                weights += en[3];
                            }
                            // Doubling the contrast around 32768 keeps the surface ramp as many
                            // samples wide as before, though a sample now spans half the distance.
                            // An average of 32768 stays, 40000 becomes 47232, and 10000 would be
                            // -12768 and is clamped to 0.
                            out[n] = uint16_t(ClampSample(weights ? (sum / weights) * 2 - 32768 : 0));
                        }
                child->CompactIfUniform(true, true);
            }
    return c;
}

// ---- pictures

float SampleFloatImageBilinear(const float* image, int32_t width, int32_t height, float u, float v) {
    constexpr float kOutside = -1000000.0f;
    if (!image || width < 2 || height < 2) return kOutside;
    const float fx = u * float(width), fy = v * float(height);
    // The upper limits leave room for the right and lower neighbours: with a width of 4, fx stays
    // below 3, so ix is at most 2 and column 3 is the last one read. NaN coordinates are rejected
    // too.
    if (!(fx >= 0) || !(fy >= 0) || !(fx < float(width - 1)) || !(fy < float(height - 1))) return kOutside;
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float ax = fx - float(ix), ay = fy - float(iy);
    const float* row = image + size_t(iy) * size_t(width) + ix;
    const float top = row[0] * (1 - ax) + row[1] * ax;
    const float bottom = row[width] * (1 - ax) + row[width + 1] * ax;
    return top * (1 - ay) + bottom * ay;
}

// A smooth step that gives 0.5 at t = 0.5 and about 0.92 at t = 1. It levels off where the sine
// peaks, near t = -0.285 and t = 1.285, and returns 0 for NaN.
float SineStep(float t) {
    const float a = 2.0f * (t - 0.5f);
    if (a < -1.5707964f) return 0;
    if (a > 1.5707964f) return 1;
    if (!(a == a)) return 0;
    return (std::sin(a) + 1.0f) * 0.5f;
}

// Raises the samples of one cell to the combined value of the pictures and never lowers one. The
// cell is visited in 64 interleaved rounds of stride 4, so that the first round already spans it
// coarsely. The return value is null on success as well.
VoxelCell* VolumeObject::FillCellFromPictures(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    VoxelCell* c = volume->GetCell(x, y, z, true, true, true);
    if (!c) return nullptr;
    c->EnsureSamples(kAllocateSamples | kFillSamples, true);
    if (!c->samples) return nullptr;
    const PictureSet& set = ProjectedPictures;
    const float s = set.softness;
    const int e = volume->cellEdge;
    uint16_t* out = c->samples;
    int32_t lo = 65535, hi = 0;
    for (int si = 0; si < 4; ++si)
        for (int sj = 0; sj < 4; ++sj)
            for (int sk = 0; sk < 4; ++sk) {
                const bool first = si == 0 && sj == 0 && sk == 0;
                // The first round decides: if its values were all equal, lo and hi stay equal and
                // the other rounds reuse that value without reading the pictures. Otherwise the
                // range can only widen, and every sample is evaluated.
                const bool flat = !first && lo == hi;
                for (int Z = si; Z < kSamplesPerEdge; Z += 4)
                    for (int Y = sj; Y < kSamplesPerEdge; Y += 4)
                        for (int X = sk; X < kSamplesPerEdge; X += 4) {
                            uint16_t& sample = out[SampleIndex(X, Y, Z)];
                            if (flat) {
                                if (sample < lo) sample = uint16_t(lo);
                                continue;
                            }
                            const comms::cVec3 l(float(x * e + X), float(y * e + Y), float(z * e + Z));
                            float u = 1;
                            for (const ProjectedPicture* p : set.slots) {
                                // An empty slot leaves u alone and so sets no limit.
                                if (!p) continue;
                                const comms::cVec4 q = p->matrix.TransformPoint(l);
                                // The transformed origin maps to the middle of the picture. v is
                                // flipped, so a larger q.y reads an earlier row.
                                const float d = SampleFloatImageBilinear(p->pixels, p->width, p->height, q.x + 0.5f,
                                                                         0.5f - q.y);
                                // Both variants intersect the pictures, as a product of soft steps
                                // or as a hard minimum, and a picture value of 0 gives 0.5.
                                // Outside a picture the large negative value returned by the
                                // sampler pulls the minimum far below 0, which is clamped later.
                                if (s != 0)
                                    u *= SineStep(d / s + 0.5f);
                                else
                                    u = std::fmin(u, d + 0.5f);
                            }
                            // Stretches the product around 0.5 by the softness: with s = 4, 0.6
                            // becomes 0.9.
                            if (s != 0) u = Clamp01(s * (u - 0.5f) + 0.5f);
                            const int32_t value = ClampSample(int64_t(Clamp01(u) * 65535.0f));
                            if (value > sample) sample = uint16_t(value);
                            if (value < lo) lo = value;
                            if (value > hi) hi = value;
                        }
            }
    c->CompactIfUniform(true, true);
    return nullptr;
}

}  // namespace voxel

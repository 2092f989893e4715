/*
 * Builds three random tables and answers the lookups that patterns make into them: a periodic cube
 * of noise, a periodic square table of fractal noise, and a jitter table that displaces the
 * centres of a sphere lattice. The cube and the square are both roughened by midpoint
 * displacement, then read back with interpolation between neighbouring entries. The shared tables
 * are built once, on first use or through PrepareNoiseTables, and lookups after that only read
 * them. A few stateless helpers for distances, a ring profile and random offsets complete the set.
 */
#include "paint/fill/noise_tables.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>

#include "app/reports/debug_picture.h"
#include "comms/core/log.h"
#include "scene/mesh/raster_op.h"

namespace paint {

namespace {

// r / 32768 for a fresh draw, in [0, 1].
float UnitDraw() { return float(comms::RandomIntInRange(0, 32768)) / 32768.0f; }

// C++ % keeps the sign of the dividend, so a negative remainder is moved up one period: with n =
// 64, i = -1 gives 63 and i = 64 gives 0. n must not be 0.
inline int Wrap(int i, int n) {
    int r = i % n;
    return r < 0 ? r + n : r;
}

// The integer part of a sample coordinate: a - 0.49999999999 rounded to the
// nearest integer.
inline int FloorOf(float a) { return scene::CellOf(a); }

// Uses floor rather than truncation, so negative input stays periodic: -0.25 gives 0.75.
inline float Frac(float x) { return x - std::floor(x); }

}  // namespace

// ---------------------------------------------------------------------------
// NoiseLattice

NoiseLattice::~NoiseLattice() { delete[] values; }

// Indices may lie outside the cube on either side, since each axis wraps by itself. The null test
// comes first because a lattice without values may also have an edge of 0, which Wrap cannot
// divide by.
float NoiseLattice::Get(int i, int j, int k) const {
    if (!values) return 0.0f;
    const int n = edge;
    return values[Wrap(i, n) + Wrap(j, n) * n + Wrap(k, n) * n * n];
}

void NoiseLattice::Set(int i, int j, int k, float value) {
    if (!values) return;
    const int n = edge;
    values[Wrap(i, n) + Wrap(j, n) * n + Wrap(k, n) * n * n] = value;
}

// Edge and resolution start out equal, which is what lets Sample take its quick path. The values
// are all 0 until Generate runs.
void NoiseLattice::Init(int n) {
    edge = n;
    resolution = n;
    Clear();
}

// Drops the old values first, so after a failure the pointer is null and Get, Set and Sample fall
// back to their empty-lattice answers. New values are uninitialised, so the caller has to fill
// them.
bool NoiseLattice::Allocate() {
    delete[] values;
    values = nullptr;
    if (edge <= 0) return false;
    const int64_t count = int64_t(edge) * edge * edge;
    // The limit also keeps the int index arithmetic of Get and Set in range. An edge of 1023
    // passes; 1024 gives exactly 2^30 and is refused.
    if (count >= (int64_t(1) << 30)) {
        comms::LogMessage("NoiseLattice: an edge of %d is too large, the lattice stays empty", edge);
        return false;
    }
    values = new (std::nothrow) float[size_t(count)];
    if (!values) comms::LogMessage("NoiseLattice: no memory for an edge of %d", edge);
    return values != nullptr;
}

void NoiseLattice::Clear() {
    if (!Allocate()) return;
    const int64_t count = int64_t(edge) * edge * edge;
    for (int64_t i = 0; i < count; ++i) values[i] = 0.0f;
}

// Every entry first gets its own draw, then ever finer passes replace the points between the
// coarse corners by averages plus a shrinking offset. For an edge of 64 the steps are 8, 4 and 2
// with offsets up to 0.5, 0.25 and 0.125 either way. An edge below 16 gets no pass and stays plain
// random. Results are not clamped, so they can leave 0..1.
void NoiseLattice::Generate() {
    if (!Allocate()) return;
    const int n = edge;
    const int64_t count = int64_t(n) * n * n;
    for (int64_t i = 0; i < count; ++i) values[i] = UnitDraw();

    float d = 2.0f;
    int e = (n / 4) / 2;
    for (;;) {
        d *= 0.5f;
        const int f = e / 2;
        if (e < 2) break;
        auto offset = [&] { return (UnitDraw() - 0.5f) * d; };
        for (int x = 0; x < n; x += e)
            for (int y = 0; y < n; y += e)
                for (int z = 0; z < n; z += e) {
                    // At the far side x1, y1 or z1 can equal n. Get and Set wrap it to 0, so
                    // opposite faces share their points and the noise tiles without a seam.
                    const int x1 = x + e, y1 = y + e, z1 = z + e;
                    const int xm = x + f, ym = y + f, zm = z + f;
                    auto mid2 = [&](int ax, int ay, int az, int bx, int by, int bz) {
                        return (Get(ax, ay, az) + Get(bx, by, bz)) * 0.5f;
                    };
                    // The twelve edge midpoints: four along x, four along y,
                    // four along z.
                    for (int b = 0; b < 2; ++b)
                        for (int c = 0; c < 2; ++c) {
                            const int yy = b ? y1 : y, zz = c ? z1 : z;
                            Set(xm, yy, zz, mid2(x, yy, zz, x1, yy, zz) + offset());
                        }
                    for (int a = 0; a < 2; ++a)
                        for (int c = 0; c < 2; ++c) {
                            const int xx = a ? x1 : x, zz = c ? z1 : z;
                            Set(xx, ym, zz, mid2(xx, y, zz, xx, y1, zz) + offset());
                        }
                    for (int a = 0; a < 2; ++a)
                        for (int b = 0; b < 2; ++b) {
                            const int xx = a ? x1 : x, yy = b ? y1 : y;
                            Set(xx, yy, zm, mid2(xx, yy, z, xx, yy, z1) + offset());
                        }
                    // The six face centres from the faces' corners.
                    for (int a = 0; a < 2; ++a) {
                        const int xx = a ? x1 : x;
                        const float m = (Get(xx, y, z) + Get(xx, y1, z) + Get(xx, y, z1) + Get(xx, y1, z1)) * 0.25f;
                        Set(xx, ym, zm, m + offset());
                    }
                    for (int b = 0; b < 2; ++b) {
                        const int yy = b ? y1 : y;
                        const float m = (Get(x, yy, z) + Get(x1, yy, z) + Get(x, yy, z1) + Get(x1, yy, z1)) * 0.25f;
                        Set(xm, yy, zm, m + offset());
                    }
                    for (int c = 0; c < 2; ++c) {
                        const int zz = c ? z1 : z;
                        const float m = (Get(x, y, zz) + Get(x1, y, zz) + Get(x, y1, zz) + Get(x1, y1, zz)) * 0.25f;
                        Set(xm, ym, zz, m + offset());
                    }
                    // The centre from the eight corners.
                    float sum = 0.0f;
                    for (int a = 0; a < 2; ++a)
                        for (int b = 0; b < 2; ++b)
                            for (int c = 0; c < 2; ++c) sum += Get(a ? x1 : x, b ? y1 : y, c ? z1 : z);
                    Set(xm, ym, zm, sum * 0.125f + offset());
                }
        e /= 2;
    }
}

// Trilinear lookup with period 1 on each axis: a bilinear blend in x and y on two neighbouring z
// layers, then a linear blend between them.
float NoiseLattice::Sample(float x, float y, float z) const {
    if (!values) return 0.0f;
    const float s = float(resolution);
    const float a = s * Frac(x), b = s * Frac(y), c = s * Frac(z);
    const int i = FloorOf(a), j = FloorOf(b), k = FloorOf(c);
    const float fx = a - float(i), fy = b - float(j), fz = c - float(k);
    const int n = edge;
    int i0, i1, j0, j1, k0, k1;
    // An index can reach n itself, because Frac of a tiny negative number rounds to 1.0 in float;
    // n is therefore folded to 0 below. This path avoids six divisions per sample. A resolution
    // that differs from the edge goes through Wrap instead.
    if (resolution == n && i >= 0 && j >= 0 && k >= 0 && i <= n && j <= n && k <= n) {
        // The usual case: every index is already within one period.
        i0 = i == n ? 0 : i;
        j0 = j == n ? 0 : j;
        k0 = k == n ? 0 : k;
        i1 = i0 + 1 == n ? 0 : i0 + 1;
        j1 = j0 + 1 == n ? 0 : j0 + 1;
        k1 = k0 + 1 == n ? 0 : k0 + 1;
    } else {
        i0 = Wrap(i, n), i1 = Wrap(i + 1, n);
        j0 = Wrap(j, n), j1 = Wrap(j + 1, n);
        k0 = Wrap(k, n), k1 = Wrap(k + 1, n);
    }
    const float* row00 = values + size_t(j0) * n + size_t(k0) * n * n;
    const float* row10 = values + size_t(j1) * n + size_t(k0) * n * n;
    const float* row01 = values + size_t(j0) * n + size_t(k1) * n * n;
    const float* row11 = values + size_t(j1) * n + size_t(k1) * n * n;
    auto layer = [&](const float* r0, const float* r1) {
        const float v00 = r0[i0], v10 = r0[i1], v01 = r1[i0], v11 = r1[i1];
        // Bilinear form with the corner terms gathered: fx = fy = 0 gives v00, and fx = fy = 1
        // gives v11.
        return (v10 - v00) * fx + v00 + (v01 - v00) * fy + (v11 + v00 - v10 - v01) * fx * fy;
    };
    const float b0 = layer(row00, row10);
    const float b1 = layer(row01, row11);
    return b0 + (b1 - b0) * fz;
}

// Sums four octaves. The finer ones are centred by subtracting 0.5, so they add detail without
// shifting the mean; if all four samples are 1 the result is 1.4375, so callers cannot count on
// 0..1. The uneven multipliers keep the octaves from lining up and repeating together at every
// whole unit.
float NoiseLattice::Fractal(float x, float y, float z) const {
    const float n0 = Sample(x, y, z);
    const float n1 = Sample(2.213f * x, 2.134f * y, 1.97f * z);
    const float n2 = Sample(4.213f * x, 4.134f * y, 3.97f * z);
    const float n3 = Sample(8.213f * x, 8.134f * y, 7.97f * z);
    return n0 + (n1 - 0.5f) * 0.5f + (n2 - 0.5f) * 0.25f + (n3 - 0.5f) * 0.125f;
}

NoiseLattice& NoiseVolume() {
    // Initialising a function-local static is thread-safe, so concurrent first callers wait for
    // one finished lattice.
    static NoiseLattice* lattice = [] {
        auto* l = new NoiseLattice();  // lives until exit
        l->Init(64);
        l->Generate();
        return l;
    }();
    return *lattice;
}

// ---------------------------------------------------------------------------
// FractalTable

namespace FractalTable {

namespace {

float g_table[kSize * kSize];
std::once_flag g_built;

}  // namespace

// Writes outside the table are dropped, whereas Get wraps. Build relies on the pair: a far-edge
// point is skipped here and read back from the opposite edge.
void Set(int x, int y, float value) {
    if (x < 0 || x >= kSize || y < 0 || y >= kSize) return;
    g_table[x + kSize * y] = value;
}

// Masking replaces the modulo and also handles negative indices (-1 becomes kSize - 1), which
// holds only while kSize is a power of two.
float Get(int x, int y) { return g_table[(x & (kSize - 1)) + kSize * (y & (kSize - 1))]; }

// Seeds a coarse grid of spacing kSize >> shift, then halves the spacing until every entry is
// filled, and finally scales and smooths the table. It must not call Sample, which runs it inside
// call_once.
void Build(int shift) {
    if (shift < 0 || shift > 9) shift = 4;
    int a = kSize >> shift;
    for (int x = 0; x < kSize; x += a)
        for (int y = 0; y < kSize; y += a) Set(x, y, float(RandomOffset(8192)));
    float b = 8192.0f;
    for (;;) {
        const int c = a / 2;
        // The offset bound shrinks to 45 percent per halving: 3686 in the first pass, then 1658. A
        // smaller factor would give a smoother table.
        b *= 0.45f;
        if (a < 2) break;
        const int h = int(b);
        for (int x = 0; x < kSize; x += a)
            for (int y = 0; y < kSize; y += a) {
                Set(x + c, y, (Get(x, y) + Get(x + a, y)) * 0.5f + float(RandomOffset(h)));
                Set(x + c, y + a, (Get(x, y + a) + Get(x + a, y + a)) * 0.5f + float(RandomOffset(h)));
                Set(x, y + c, (Get(x, y) + Get(x, y + a)) * 0.5f + float(RandomOffset(h)));
                Set(x + a, y + c, (Get(x + a, y) + Get(x + a, y + a)) * 0.5f + float(RandomOffset(h)));
                // The centre averages the four edge midpoints, so these have to be set before it.
                Set(x + c, y + c,
                    (Get(x + c, y) + Get(x + c, y + a) + Get(x, y + c) + Get(x + a, y + c)) * 0.25f +
                        float(RandomOffset(h)));
            }
        a = c;
    }

    int largest = -100000, smallest = 100000;
    for (float v : g_table) {
        const int t = int(v);
        if (t > largest) largest = t;
        if (t < smallest) smallest = t;
    }
    // A flat table would give a range of 0; 1 avoids the division by zero.
    const float range = largest > smallest ? float(largest - smallest) : 1.0f;
    for (float& v : g_table) v = (v - float(smallest)) / range;

    // Smooths in place, so the left and upper neighbours usually enter already averaged and the
    // scan order affects the result. Wrapping in Get keeps the edges matching.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            g_table[x + kSize * y] =
                (Get(x, y) + Get(x + 1, y) + Get(x - 1, y) + Get(x, y + 1) + Get(x, y - 1)) * 0.2f;

    app::WriteDebugPicture("fr.bmp", g_table, kSize, kSize);
}

// Bilinear lookup with period 1 in u and v. No Frac is needed, as the masks wrap the cell indices
// while fx and fy come from the unwrapped ones.
float Sample(float u, float v) {
    std::call_once(g_built, [] { Build(4); });
    const float a = float(kSize) * u, b = float(kSize) * v;
    const int i = FloorOf(a), j = FloorOf(b);
    const float fx = a - float(i), fy = b - float(j);
    const int i1 = (i + 1) & (kSize - 1), j1 = (j + 1) & (kSize - 1);
    const float v00 = Get(i, j), v10 = Get(i1, j), v01 = Get(i, j1), v11 = Get(i1, j1);
    return (v10 - v00) * fx + v00 + (v01 - v00) * fy + (v11 + v00 - v10 - v01) * fx * fy;
}

// Each component reads a different pair of coordinates, and the constant shifts keep the three
// from repeating one another when coordinates coincide. Subtracting 0.5 centres them around 0.
comms::cVec3 Vector(float x, float y, float z) {
    return {Sample(x, z) - 0.5f, Sample(x + 0.3987f, y + 0.2341f) - 0.5f, Sample(y + 0.7987f, z + 0.4341f) - 0.5f};
}

}  // namespace FractalTable

// ---------------------------------------------------------------------------
// The lattice of the sphere patterns

const float kLatticeR = std::sqrt(3.0f);
// With R and L the lattice steps (1, 0, 0), (1/2, R/2, 0) and (1/2, 1/(2R), L) all have length 1;
// for the third, 1/4 + 1/12 + 2/3 = 1. That is the close packing of equal spheres.
const float kLatticeL = std::sqrt(0.6666667f);

const float* JitterTable() {
    static const float* table = [] {
        auto* t = new float[1024];  // lives until exit
        // The cosine of a random integer, divided by 3, keeps each entry within -1/3..1/3. The
        // size of 1024 has to match the mask 1023 used by the lookup.
        for (int i = 0; i < 1024; ++i) t[i] = float(std::cos(double(comms::RandomIntInRange(0, 32768)))) / 3.0f;
        return t;
    }();
    return table;
}

namespace {

// Distance from p to the nearest lattice centre, measured after scaling p by 3. p = (1/3, 0, 0)
// becomes (1, 0, 0), falls on cell i = 1, j = k = 0, and gives about 0.
template <bool kJitter>
float NearestLatticeDistance(const comms::cVec3& p, float s) {
    const float R = kLatticeR, L = kLatticeL;
    const float qx = 3.0f * p.x, qy = 3.0f * p.y, qz = 3.0f * p.z;
    // Inverts the centre formula of the loop below, in the order k, j, i because each step needs
    // the ones before it. Changing one formula means changing the other.
    const float kf = qz / L;
    const float jf = (qy - kf / (2.0f * R)) * 2.0f / R;
    const float iF = qx - (jf + kf) / 2.0f;
    // Far points (or no number) have no meaningful cell: search around 0.
    auto cell = [](float v) { return std::fabs(v) < 1.0e8f ? int(std::lround(v)) : 0; };
    const int i0 = cell(iF), j0 = cell(jf), k0 = cell(kf);
    const float* T = kJitter ? JitterTable() : nullptr;
    // The entry of n as a signed 32-bit integer, wrapping as it does.
    auto jitter = [T](uint32_t n) { return T[n & 1023u]; };
    float best = 10000.0f;
    for (int i = i0 - 1; i <= i0 + 1; ++i)
        for (int j = j0 - 1; j <= j0 + 1; ++j)
            for (int k = k0 - 1; k <= k0 + 1; ++k) {
                float cx = float(i) + float(j + k) / 2.0f;
                float cy = float(j) * R / 2.0f + float(k) / (2.0f * R);
                float cz = float(k) * L;
                if constexpr (kJitter) {
                    // The hash depends only on the centre's own indices, so a centre moves the
                    // same way whichever cell the search starts from. Unsigned arithmetic lets
                    // negative indices and large products wrap with defined results.
                    const uint32_t ui = uint32_t(i), uj = uint32_t(j), uk = uint32_t(k);
                    cx += s * jitter(ui * uj);
                    cy += s * jitter(uj * uk + ui);
                    cz += s * jitter(uk * uj + ui * uj + uk);
                }
                const float dx = qx - cx, dy = qy - cy, dz = qz - cz;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (d < best) best = d;
            }
    // Remains 10000 when no centre was nearer, as happens for a point that is not a number.
    return best;
}

}  // namespace

float JitteredLatticeDistance(const comms::cVec3& p, float s) { return NearestLatticeDistance<true>(p, s); }

float LatticeDistance(const comms::cVec3& p) { return NearestLatticeDistance<false>(p, 0.0f); }

// A sawtooth of period 6 that climbs from 0 to 1 over the first 85 percent and drops back over the
// rest: t = 2.55 and t = 5.55 both give about 0.5.
float RingProfile(float t) {
    const float f = Frac(t / 6.0f);
    const float top = 0.85f;
    if (f > top) return 1.0f - (f - top) / (1.0f - top);
    return f / top;
}

// Touches each table once so that its construction happens here and not in the middle of a later
// lookup. The sampled value is irrelevant, and repeated calls build nothing again.
void PrepareNoiseTables() {
    NoiseVolume();
    JitterTable();
    FractalTable::Sample(0.0f, 0.0f);
}

// Maps a draw of 0..32768 onto -a..a: 0 gives -a, 16384 gives 0 and 32768 gives a. The product is
// taken in 64 bits so that a large a does not overflow.
int RandomOffset(int a) {
    const int64_t r = comms::RandomIntInRange(0, 32768);
    return int((int64_t(a) * r) >> 14) - a;
}

float SegmentDistance(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& p) {
    const comms::cVec3 u = b - a, w = p - a;
    const float t = u.Dot(w);
    // t is the projection scaled by the squared length. Coincident ends give t = 0 and leave here,
    // so the division below never sees uu = 0. For a = (0, 0, 0), b = (4, 0, 0), p = (1, 3, 0), t
    // = 4 and uu = 16, the foot is (1, 0, 0) and the distance 3.
    if (t <= 0.0f) return w.Length();
    const float uu = u.Dot(u);
    if (t >= uu) return (p - b).Length();
    return (w - u * (t / uu)).Length();
}

}  // namespace paint

// Procedural noise of the surface brushes (see noise.h): lattice gradient
// noise, classic and improved Perlin noise, Voronoi distances, cell noise and
// their fractal sum. Constant tables only; no state, safe on any thread.
#include "voxel/extensions/noise.h"

#include <cmath>
#include <cstdint>

namespace voxel {

namespace {

// Filled from a fixed seed, so the noise is the same in each run.
struct NoiseTables {
    // The second copy lets lookups add to a hash without wrapping: 255 + 255 + 1 = 511 is the
    // highest index ImprovedPerlinNoise reaches.
    uint8_t perm[512];         // a permutation of 0..255, stored twice
    float grad[256][3];        // unit gradient vectors
    float feature[256][3];     // feature point offsets in 0..1
    uint8_t classicPerm[514];  // the classic noise's byte table
    float classicGrad[514][3];

    NoiseTables() {
        static const uint8_t head[16] = {162, 160, 25, 59, 248, 235, 170, 238, 243, 28, 103, 40, 29, 237, 0, 222};
        static const float gradHead[3][3] = {
            {0.337830f, 0.715698f, -0.611206f}, {-0.944031f, -0.326599f, -0.045624f}, {-0.101074f, -0.416443f, -0.903503f}};
        static const float featureHead[3][3] = {
            {0.536902f, 0.020915f, 0.501445f}, {0.216316f, 0.517036f, 0.822466f}, {0.965315f, 0.377313f, 0.678764f}};
        // The shuffle, the gradients and the feature offsets draw from this one sequence in turn,
        // so an added, dropped or reordered draw changes all entries after it.
        uint32_t seed = 0x2545F491u;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;  // 24 bits
        };
        // 24 bits fit a float exactly, so the result stays below 1.
        auto unit = [&]() { return float(next()) / 16777216.0f; };
        // The given head, then the other values shuffled.
        bool used[256] = {};
        uint8_t rest[256];
        int n = 0;
        for (uint8_t h : head) used[h] = true;
        for (int v = 0; v < 256; ++v)
            if (!used[v]) rest[n++] = uint8_t(v);
        // Shuffles the 240 values not in the head by swapping each with one at or below it, so
        // perm stays a permutation.
        for (int i = n - 1; i > 0; --i) {
            const int j = int(next() % uint32_t(i + 1));
            const uint8_t t = rest[i];
            rest[i] = rest[j];
            rest[j] = t;
        }
        for (int i = 0; i < 16; ++i) perm[i] = head[i];
        for (int i = 0; i < n; ++i) perm[16 + i] = rest[i];
        for (int i = 0; i < 256; ++i) perm[256 + i] = perm[i];
        for (int i = 0; i < 256; ++i) {
            if (i < 3) {
                for (int k = 0; k < 3; ++k) grad[i][k] = gradHead[i][k], feature[i][k] = featureHead[i][k];
                continue;
            }
            float g[3], len2;
            // Points outside the unit sphere are drawn again, which keeps the directions even
            // instead of crowding towards the cube's corners; points near the centre are too short
            // to normalise well.
            do {
                for (float& c : g) c = 2.0f * unit() - 1.0f;
                len2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
            } while (len2 > 1.0f || len2 < 1e-4f);
            const float inv = 1.0f / std::sqrt(len2);
            for (int k = 0; k < 3; ++k) grad[i][k] = g[k] * inv, feature[i][k] = unit();
        }
        for (int i = 0; i < 514; ++i) {
            classicPerm[i] = perm[i % 256];
            for (int k = 0; k < 3; ++k) classicGrad[i][k] = grad[i % 256][k];
        }
    }
};
// Filled during static initialisation, so static objects in other files must not call the noise
// from their constructors. It is only read afterwards, which lets threads share it.
const NoiseTables Tables;

// Floor, not a plain cast: -0.5 belongs to cell -1, while a cast would put it in cell 0.
inline int Cell(float v) { return int(std::floor(v)); }
// Also right for negative cells: -1 becomes 255, so the lattice repeats every 256 cells in both
// directions.
inline int Wrap(int v) { return v & 255; }
inline int Hash3(int x, int y, int z) {
    const uint8_t* P = Tables.perm;
    return P[Wrap(P[Wrap(P[Wrap(x)] + y)] + z)];
}

// Sums the gradients of the eight cell corners, each dotted with the offset from its corner and
// weighted by nearness. At a lattice point the sum is 0 and the result 0.5.
float LatticeNoise(float x, float y, float z) {
    const int ix = Cell(x), iy = Cell(y), iz = Cell(z);
    const float o[3] = {x - float(ix), y - float(iy), z - float(iz)};
    const float j[3] = {o[0] - 1, o[1] - 1, o[2] - 1};
    float w[3][2];
    for (int a = 0; a < 3; ++a) {
        w[a][0] = 1 - 3 * o[a] * o[a] + 2 * o[a] * o[a] * o[a];
        // The sign of the cubic term flips because j is negative. The two weights add up to 1: for
        // o = 0.25 they are 0.84375 and 0.15625.
        w[a][1] = 1 - 3 * j[a] * j[a] - 2 * j[a] * j[a] * j[a];
    }
    float sum = 0;
    for (int c = 0; c < 8; ++c) {
        // The bits of c pick the corner: c = 5 is x + 1, y, z + 1.
        const int cx = c & 1, cy = (c >> 1) & 1, cz = (c >> 2) & 1;
        const float* g = Tables.grad[Hash3(ix + cx, iy + cy, iz + cz)];
        const float dx = cx ? j[0] : o[0], dy = cy ? j[1] : o[1], dz = cz ? j[2] : o[2];
        sum += w[0][cx] * w[1][cy] * w[2][cz] * (g[0] * dx + g[1] * dy + g[2] * dz);
    }
    const float r = 0.5f + sum;
    return r < 0 ? 0.0f : r > 1 ? 1.0f : r;
}

float ClassicPerlinNoise(float x, float y, float z) {
    const uint8_t* p = Tables.classicPerm;
    auto setup = [](float v, int& b0, int& b1, float& r0, float& r1) {
        // Part of the pattern: 10000 & 255 is 16, so x = 0 falls in lattice cell 16, and the
        // fraction is rounded to steps of about 0.001. Another offset would give different noise.
        const float t = v + 10000.0f;
        const float f = std::floor(t);
        b0 = int(int64_t(f)) & 255;
        b1 = (b0 + 1) & 255;
        r0 = t - f;
        r1 = r0 - 1.0f;
    };
    int bx0, bx1, by0, by1, bz0, bz1;
    float rx0, rx1, ry0, ry1, rz0, rz1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    setup(z, bz0, bz1, rz0, rz1);
    // Hashes x, then y; z is added at the gradient lookup. The sums stay at or below 510, inside
    // the 514 entries.
    const int i = p[bx0], jj = p[bx1];
    const int b00 = p[i + by0], b10 = p[jj + by0], b01 = p[i + by1], b11 = p[jj + by1];
    auto curve = [](float t) { return t * t * (3.0f - 2.0f * t); };
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    auto at = [&](int h, float rx, float ry, float rz) {
        const float* g = Tables.classicGrad[h];
        return rx * g[0] + ry * g[1] + rz * g[2];
    };
    const float sx = curve(rx0), sy = curve(ry0), sz = curve(rz0);
    float u, v, a, b, c, d;
    u = at(b00 + bz0, rx0, ry0, rz0);
    v = at(b10 + bz0, rx1, ry0, rz0);
    a = lerp(sx, u, v);
    u = at(b01 + bz0, rx0, ry1, rz0);
    v = at(b11 + bz0, rx1, ry1, rz0);
    b = lerp(sx, u, v);
    c = lerp(sy, a, b);
    u = at(b00 + bz1, rx0, ry0, rz1);
    v = at(b10 + bz1, rx1, ry0, rz1);
    a = lerp(sx, u, v);
    u = at(b01 + bz1, rx0, ry1, rz1);
    v = at(b11 + bz1, rx1, ry1, rz1);
    b = lerp(sx, u, v);
    d = lerp(sy, a, b);
    // c and d are the results on the two z planes. The value is signed and not clamped; Basis
    // shifts it.
    return 1.5f * lerp(sz, c, d);
}

float ImprovedPerlinNoise(float x, float y, float z) {
    const uint8_t* P = Tables.perm;
    // The cells must be taken before the next lines reduce the coordinates to their fractions.
    const int X = Wrap(Cell(x)), Y = Wrap(Cell(y)), Z = Wrap(Cell(z));
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    // Slope and curvature are zero at 0 and 1, so neighbouring cells join smoothly.
    auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    auto grad = [](int hash, float gx, float gy, float gz) {
        // The low four bits choose the direction, with no table: h = 5 gives u = x and v = z with
        // u negated, so -x + z.
        const int h = hash & 15;
        const float u = h < 8 ? gx : gy;
        const float v = h < 4 ? gy : (h == 12 || h == 14) ? gx : gz;
        return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
    };
    const float u = fade(x), v = fade(y), w = fade(z);
    const int A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    const int B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, grad(P[AA], x, y, z), grad(P[BA], x - 1, y, z)),
                     lerp(u, grad(P[AB], x, y - 1, z), grad(P[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(P[AA + 1], x, y, z - 1), grad(P[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(P[AB + 1], x, y - 1, z - 1), grad(P[BB + 1], x - 1, y - 1, z - 1))));
}

// The four smallest distances to the feature points of the 27 cells around.
void VoronoiDistances(float x, float y, float z, float F[4]) {
    // Large start values; the 27 candidates replace all four at finite coordinates.
    F[0] = F[1] = F[2] = F[3] = 1e10f;
    const int fx = Cell(x), fy = Cell(y), fz = Cell(z);
    for (int i = fx - 1; i <= fx + 1; ++i)
        for (int j = fy - 1; j <= fy + 1; ++j)
            for (int k = fz - 1; k <= fz + 1; ++k) {
                // The hash takes the cell as z, y, x here, unlike LatticeNoise; swapping the order
                // would move the points.
                const float* f = Tables.feature[Hash3(k, j, i)];
                const float dx = float(i) + f[0] - x, dy = float(j) + f[1] - y, dz = float(k) + f[2] - z;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Inserts d in ascending order: 0.4 into 0.2, 0.5, 0.7, 0.9 gives 0.2, 0.4, 0.5,
                // 0.7. An equal distance takes the next place, so ties are kept.
                if (d < F[0]) {
                    F[3] = F[2], F[2] = F[1], F[1] = F[0], F[0] = d;
                } else if (d < F[1]) {
                    F[3] = F[2], F[2] = F[1], F[1] = d;
                } else if (d < F[2]) {
                    F[3] = F[2], F[2] = d;
                } else if (d < F[3]) {
                    F[3] = d;
                }
            }
}

float CellNoise(float x, float y, float z) {
    // One value for the whole cell. Unsigned arithmetic makes overflow wrap in a defined way; cell
    // (0, 0, 0) gives about 0.32.
    int32_t n = int32_t(uint32_t(Cell(x)) + 1301u * uint32_t(Cell(y)) + 314159u * uint32_t(Cell(z)));
    uint32_t u = uint32_t(n);
    u ^= u << 13;
    const uint32_t c = u * (u * u * 15731u + 789221u) + 1376312589u;
    return float(double(c) / 4294967296.0);
}

// The unsigned form of a basis.
float Basis(int basis, float x, float y, float z) {
    switch (basis) {
        // The two Perlin forms are centred on 0, so they are moved to be centred on 0.5.
        case 1: return 0.5f + 0.5f * ClassicPerlinNoise(x, y, z);
        case 2: return 0.5f + 0.5f * ImprovedPerlinNoise(x, y, z);
        case 3: case 4: case 5: case 6: case 7: case 8: {
            float F[4];
            VoronoiDistances(x, y, z, F);
            // Bases 3 to 6 pick F[0] to F[3]. These are plain distances and may exceed 1.
            if (basis <= 6) return F[basis - 3];
            if (basis == 7) return F[1] - F[0];
            // Zero where two feature points are equally near, and 1 from a difference of 0.1 on:
            // 0.03 gives 0.3.
            const float t = 10.0f * (F[1] - F[0]);
            return t < 1.0f ? t : 1.0f;
        }
        case 14: return CellNoise(x, y, z);
        default: return LatticeNoise(x, y, z);
    }
}

}  // namespace

float NoiseTurbulence(float size, float x, float y, float z, int depth, bool hard, int basis) {
    // Must match the default case of Basis: any number without a case of its own is lattice noise
    // and gets the shift. The shift comes before the scaling, so at size 4 it moves the noise by
    // 0.25.
    const bool lattice = !(basis >= 1 && basis <= 8) && basis != 14;
    if (lattice) x += 1, y += 1, z += 1;
    if (size != 0) {
        const float s = 1.0f / size;
        x *= s, y *= s, z *= s;
    }
    // Octaves beyond 30 would overflow the weights; more add nothing visible.
    if (depth < 0) depth = 0;
    if (depth > 30) depth = 30;
    float sum = 0, amplitude = 1, frequency = 1;
    for (int i = 0; i <= depth; ++i) {
        float t = Basis(basis, frequency * x, frequency * y, frequency * z);
        // Folds the value at 0.5, which becomes 0, while 0 and 1 both become 1; this makes sharp
        // creases.
        if (hard) t = std::fabs(2.0f * t - 1.0f);
        sum += t * amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    // Divides by the sum of the weights, so depth doesn't change the range: at depth 2 they add up
    // to 1.75, and the factor is 4 / 7.
    return sum * float(1u << depth) / float((2ull << depth) - 1);
}

}  // namespace voxel

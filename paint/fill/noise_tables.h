#pragma once
// The procedural noise sources of the fill patterns: a periodic cube of noise
// values that the fractal patterns sample, a 512 x 512 fractal height table
// that the wood patterns sample, and two small helpers that sit with them.
//
// Random draws come from the program's one generator (comms::RandomIntInRange,
// which includes both ends), so r / 32768 lies in [0, 1].

#include "comms/core/math.h"

namespace paint {

// A cube of edge x edge x edge floats; point (i, j, k) is stored at
// i + j * edge + k * edge * edge. Get and Set wrap every coordinate into
// 0..edge - 1, so the lattice repeats.
class NoiseLattice {
public:
    NoiseLattice() = default;
    NoiseLattice(const NoiseLattice&) = delete;
    NoiseLattice& operator=(const NoiseLattice&) = delete;
    ~NoiseLattice();

    float* values = nullptr;  // owned, null while the lattice is empty
    int edge = 0;
    int resolution = 0;  // lattice cells per unit of pattern space

    bool IsEmpty() const { return values == nullptr; }
    // 0 for an empty lattice.
    float Get(int i, int j, int k) const;
    // Nothing for an empty lattice.
    void Set(int i, int j, int k, float value);

    // edge = resolution = n, then Clear.
    void Init(int n);
    // A fresh block of edge³ zeros; an edge of 0 or less, or a block of 2^30
    // values or more, leaves the lattice empty (with a log line).
    void Clear();
    // Random values refined by midpoint displacement: every point starts as
    // r / 32768; then cubes of side e = (edge / 4) / 2, halving while e >= 2,
    // get their edge midpoints, face centres and centre from the mean of
    // their corners plus a random offset that halves with each pass. A
    // lattice of edge below 16 keeps its first random values.
    void Generate();
    // Trilinear value at a point of pattern space, period 1 on every axis.
    float Sample(float x, float y, float z) const;
    // Four octaves of Sample.
    float Fractal(float x, float y, float z) const;

private:
    bool Allocate();
};

// The lattice of the fractal patterns: edge 64, generated once, on first use,
// whichever thread asks first; its values never change afterwards.
NoiseLattice& NoiseVolume();

// The fractal height table of the wood patterns: 512 x 512 floats, value
// (x, y) at x + 512 * y.
namespace FractalTable {

constexpr int kSize = 512;

// Stores the value when 0 <= x, y < 512; otherwise nothing.
void Set(int x, int y, float value);
// The value at (x mod 512, y mod 512).
float Get(int x, int y);
// Two-dimensional midpoint displacement from a start step of 512 >> shift,
// then normalised to 0..1 (by the integer parts of the extremes), smoothed
// once in place and written as the grey picture "fr.bmp".
void Build(int shift);
// Builds the table with shift 4 on first use (once, whichever thread asks
// first), then the bilinear value at (512 u, 512 v), wrapping.
float Sample(float u, float v);
// (Sample(x, z) - 0.5, Sample(x + 0.3987, y + 0.2341) - 0.5,
//  Sample(y + 0.7987, z + 0.4341) - 0.5).
comms::cVec3 Vector(float x, float y, float z);

}  // namespace FractalTable

// The close-packed (face-centred cubic) lattice of unit spacing: point
// (i, j, k) lies at (i + (j + k) / 2, j R / 2 + k / (2 R), k L), R = sqrt(3),
// L = sqrt(2 / 3).
extern const float kLatticeR;
extern const float kLatticeL;

// 1024 random jitters cos(n) / 3, n = r(0, 32768), drawn on first use (once,
// whichever thread asks first).
const float* JitterTable();
// Distance from 3p to the nearest point of the lattice, each candidate moved
// by s times its jitter entries (27 candidates around the estimated cell).
float JitteredLatticeDistance(const comms::cVec3& p, float s);
// The same search without jitter: the table is not needed.
float LatticeDistance(const comms::cVec3& p);
// The wood ring profile: f = frac(t / 6); rises as f / 0.85, then falls back
// to 0 over the last 0.15 of the period.
float RingProfile(float t);
// Builds every table the patterns build on first use (noise volume, jitter
// table, fractal table). The fill calls it before its parallel passes so
// that the workers only read them.
void PrepareNoiseTables();

// (a * r) >> 14 minus a for a random r in 0..32768: an integer in [-a, a].
int RandomOffset(int a);
// Distance from p to the segment from a to b.
float SegmentDistance(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& p);

}  // namespace paint

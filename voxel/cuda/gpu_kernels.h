/*
 * Changes the samples of a batch of cells by a dab or by smoothing, and turns the batch into
 * vertices, indices and normals. A body works out its record and lattice point from the thread
 * coordinates, so threads share nothing but the bound textures, the constants, nCells and the
 * output arrays. Meshing is a chain: status, encoding of the active records, classification,
 * prefix sums, per-record counts, offsets, triangulation, normals, where a stage reads what
 * earlier ones wrote. Reads that cross into a neighbouring cell need the cell hash built over the
 * same batch beforehand.
 */
#pragma once
// The bodies of the brush device's kernels, one call per device thread.
// They read cells through the module's textures and the cell hash, and the
// dab through its constants; the CPU launches of the device stand-in call
// them for every (block, thread) of a launch.

#include <cmath>
#include <cstdint>

#include "platform/cuda/cuda.h"
#include "voxel/cuda/gpu_device.h"

namespace voxel::gpu {

using cuda::ThreadCoords;

// ---- launch arguments

struct FieldArgs {
    // Changed in place. The sphere, segment and carve kernels read the old sample from here, while
    // the displacement kernels take theirs from the bound textures.
    CuRawCell* Ptr;
    bool Subtract;
};
struct SmoothArgs {
    // Receives the result, while the samples are read through the textures. It has to be another
    // buffer than the bound one, or threads would average neighbours that are already smoothed.
    CuRawCell* Dest;
    // AddValue joins the 6 in the divisor of the neighbour average, so a positive value lowers the
    // average and shrinks the solid. The mod factor scales the falloff before it is capped at 1.
    float Degree, AddValue, mod;
    int AddMode;
};
struct StatusArgs {
    CuRawCell* Ptr;
    int Total;
    uint32_t* pState;
};
struct HashArgs {
    const CuRawCell* Ptr;
    uint32_t* Dest;
    int Num;
};
struct EncodeArgs {
    // May be the status array itself, as SimpleEncodeBody never writes ahead of the entries it has
    // already fetched.
    uint32_t* Dest;
    const uint32_t* Srs;
    int Num;
};
struct ClassifyArgs {
    const CuRawCell* Ptr;
    uint8_t* Edges;
    uint16_t* Faces;
};
struct SummArgs {
    const CuRawCell* Ptr;
    const uint8_t* EdgesB;
    uint16_t* Edges;
    uint16_t* Faces;
    int Total;
};
struct SpaceArgs {
    const CuRawCell* Ptr;
    const uint16_t* Faces;
    const uint16_t* Edges;
    // Index count per record, from the voxel prefix sums; EResult gets the vertex count, from the
    // edge prefix sums.
    uint32_t* FResult;
    uint32_t* EResult;
    int Total;
};
struct Summ2Args {
    uint32_t* Dest1;
    uint32_t* Dest2;
    int Num;
};
struct TriangulationArgs {
    const CuRawCell* Ptr;
    const uint32_t* ESpace;  // vertex offsets
    const uint32_t* FSpace;  // index offsets
    const uint16_t* Edges;   // edge prefix sums
    const uint16_t* Faces;   // voxel prefix sums
    uint16_t* IdxTable;
    float* VertTable;
    int Num;
};
struct NormalArgs {
    // Seven floats a vertex: the position is read from words 0 to 2, the normal goes to words 3 to
    // 5, and word 6 is left alone.
    float* buf;
    int Num;
};
struct AverageArgs {
    DevFloat4* Res;
    int num;
};

constexpr int kRecordTexels = 740;   // 16-bit texels a record
constexpr int kRecordTexels4 = 185;  // 4 x 16-bit texels a record
// Three edges for each of the 729 lattice points make 2187 markers, rounded up to a multiple of 8
// because the prefix sum fetches 8 markers a texel.
constexpr int kEdgeMarkersPerRecord = 2192;
constexpr int kVoxelsPerRecord = 512;
// Halfway between 32767 and 32768, so no 16-bit sample lies exactly on the surface and the split
// agrees with the status pass, which tests against 32768.
constexpr float kLevel = 32767.5f;

// ---- small vector helpers

struct V3 {
    float x, y, z;
};
inline V3 MakeV3(const DevFloat3& v) { return V3{v.x, v.y, v.z}; }
inline V3 operator+(V3 a, V3 b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return V3{a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged instead of dividing by zero. A flat field therefore yields a
// zero normal, which UpdateCellMeshesFromBatch recognises by its length.
inline V3 Normalised(V3 a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1.0f / l) : a;
}
inline float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- cells through the textures

inline uint16_t RecordSample(const DeviceTextures& t, int r, int index) {
    // The 16 bytes ahead of the samples are 8 texels of 16 bits. The index is x + 9y + 81z and is
    // not checked, so an index past 728 would read padding or the next record.
    return t.cuCellsTex.Fetch(int64_t(r) * kRecordTexels + 8 + index);
}
inline void RecordCoords(const DeviceTextures& t, int r, int32_t c[3]) {
    const DevUShort4 a = t.cuCellsTex4.Fetch(int64_t(r) * kRecordTexels4);
    const DevUShort4 b = t.cuCellsTex4.Fetch(int64_t(r) * kRecordTexels4 + 1);
    // Each 32-bit coordinate is joined from two 16-bit halves, low half first. Going through
    // uint32_t keeps negative coordinates intact. The last two parts of the second texel are the
    // flags and the uniform value, not coordinates.
    c[0] = int32_t(uint32_t(a.x) | uint32_t(a.y) << 16);
    c[1] = int32_t(uint32_t(a.z) | uint32_t(a.w) << 16);
    c[2] = int32_t(uint32_t(b.x) | uint32_t(b.y) << 16);
}
inline uint32_t HashSlot(int32_t x, int32_t y, int32_t z) {
    // The low five bits of each coordinate select one of 32768 slots, also for negative values: -1
    // gives 31. Two cells share a slot only when they differ by a multiple of 32 on every axis,
    // which the batch extent of 30 rules out within one batch.
    return (uint32_t(z & 31) * 32 + uint32_t(y & 31)) * 32 + uint32_t(x & 31);
}
// The batch record of the cell, -1 when the cell is not in the batch.
inline int FindRecord(const BrushDevice& d, int32_t x, int32_t y, int32_t z) {
    const uint32_t e = d.textures.cuCellOfsTex.Fetch(HashSlot(x, y, z));
    // Entries hold the record number plus one, so 0 means an empty slot, and an entry beyond
    // nCells is rejected before it is used as a record.
    if (e == 0 || int(e) > d.nCells) return -1;
    const int r = int(e) - 1;
    int32_t c[3];
    RecordCoords(d.textures, r, c);
    // The slot alone proves nothing: a cell 32 further along an axis maps to the same one, so the
    // stored coordinates have to match as well.
    return c[0] == x && c[1] == y && c[2] == z ? r : -1;
}
// The shift rounds towards minus infinity, where a division would round towards zero: -1 belongs
// to cell -1, but -1 / 8 is 0.
inline int32_t FloorDiv8(int32_t v) { return v >> 3; }

// The sample at a volume lattice point: from the record when the point lies
// in it, else from the batch cell holding it; false when no batch cell does.
inline bool LatticeSample(const BrushDevice& d, int r, const int32_t cell[3], int32_t lx, int32_t ly, int32_t lz,
                          float& out) {
    const int32_t l[3] = {lx - 8 * cell[0], ly - 8 * cell[1], lz - 8 * cell[2]};
    // Local 8 counts as inside, because a record also holds the first sample layer of the next
    // cell. In cell 2, point 24 is local 8 and read here, while 25 goes to cell 3 as local 1.
    if (l[0] >= 0 && l[0] <= 8 && l[1] >= 0 && l[1] <= 8 && l[2] >= 0 && l[2] <= 8) {
        out = RecordSample(d.textures, r, l[0] + 9 * l[1] + 81 * l[2]);
        return true;
    }
    const int32_t c[3] = {FloorDiv8(lx), FloorDiv8(ly), FloorDiv8(lz)};
    const int o = FindRecord(d, c[0], c[1], c[2]);
    if (o < 0) return false;
    out = RecordSample(d.textures, o, (lx - 8 * c[0]) + 9 * (ly - 8 * c[1]) + 81 * (lz - 8 * c[2]));
    return true;
}

// ---- the dab's texture weights

inline float Project(const float m[16], float x, float y, float z, float w, float& ox, float& oy, float& oz) {
    // Leaves the division by the returned homogeneous w to the caller, who has to guard against
    // zero.
    ox = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    oy = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    oz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    return x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

// The material and mask weights at a volume point (spSub bits 2 to 4).
inline float TextureWeights(const BrushDevice& d, V3 p) {
    const DeviceConstants& k = d.constants;
    // With neither texture selected the dab has full weight and the projection is skipped.
    if (!(k.spSub & (kSubMaterial | kSubMask))) return 1.0f;
    float x, y, z;
    float w = Project(k.spScreenMatrix, p.x, p.y, p.z, 1, x, y, z);
    if (w == 0) w = 1e-20f;
    x /= w, y /= w, z /= w;
    // Maps -1 .. 1 to 0 .. 2 spProjCX, and likewise for y but flipped, so y = 1 becomes 0. The
    // ScrToUV matrices expect these coordinates.
    const float X = k.spProjCX * (x + 1), Y = k.spProjCY * (1 - y), Z = z;
    float weight = 1.0f;
    if (k.spSub & kSubMaterial) {
        float u, v, q;
        float h = Project(k.ScrToUV1, X, Y, Z, 1, u, v, q);
        if (h == 0) h = 1e-20f;
        u /= h, v /= h;
        // With the clamp bit, a point outside the unit square gets weight 0, so the dab does
        // nothing there, whatever the mask says.
        if ((k.spSub & kSubClampMaterial) && (u < 0 || u > 1 || v < 0 || v > 1)) return 0.0f;
        weight *= d.textures.cuMtlTexture.Fetch(u, v);
    }
    if (k.spSub & kSubMask) {
        float u, v, q;
        float h = Project(k.ScrToUV2, X, Y, Z, 1, u, v, q);
        if (h == 0) h = 1e-20f;
        weight *= d.textures.cuMaskTexture.Fetch(u / h, v / h);
    }
    return weight;
}

// The carve frame at d = p - spCenter.
struct CarveFrame {
    // Here u is the position along the stroke from 0 to 1, h the signed height along the normal n,
    // and R the radius at u. The in-plane coordinates a and b are in units of R, so r2 < 1 means
    // inside the footprint.
    float u, aspect, h, R, a, b, r2;
    V3 n;
};
inline CarveFrame MakeCarveFrame(const DeviceConstants& k, V3 dv, float radiusScale) {
    CarveFrame f;
    const V3 dir = MakeV3(k.spDir);
    const float len = k.spLength != 0 ? k.spLength : 1e-10f;
    // Clamping makes points beyond either end use that end's radius, aspect and normal, which
    // closes the stroke with a full footprint at both ends.
    f.u = Clampf(Dot(dv, dir) / len, 0, 1);
    f.aspect = k.spAspect1 + k.spAspectD * f.u;
    if (f.aspect < 0) f.aspect = 0;
    f.n = Normalised(MakeV3(k.spN1) + MakeV3(k.spDN) * f.u);
    const V3 q = dv - dir * (f.u * k.spLength);
    f.h = Dot(q, f.n);
    // Taking out the part along n first keeps height from leaking into a and b when the blended
    // normal is not square to spT and spB.
    const V3 qp = q - f.n * f.h;
    f.R = radiusScale * (k.spRadius + k.spDr * f.u);
    const float R = f.R != 0 ? f.R : 1e-10f;
    f.a = Dot(qp, MakeV3(k.spT)) / R;
    f.b = Dot(qp, MakeV3(k.spB)) / R;
    f.r2 = f.a * f.a + f.b * f.b;
    return f;
}
inline float PenAt(const BrushDevice& d, float a, float b) {
    // Footprint coordinates run from -1 to 1 and picture coordinates from 0 to 1, so the dab
    // centre reads the middle of the pen picture.
    return d.textures.cuPenTexture.Fetch((a + 1) * 0.5f, (b + 1) * 0.5f);
}

// ---- field kernels: grid (n, 9), block (9, 9), one thread a sample

enum FieldKind { kSphere, kSegment, kCarve, kExtrude, kPinch, kShift };

// Adding keeps the larger of sample and tool value; subtracting keeps the smaller of the sample
// and the tool's complement. With v = 40000 the limit is 25535, so a sample of 50000 drops to
// 25535 and one of 10000 stays. A v of 0 changes nothing either way.
inline void Combine(uint16_t& s, float v, bool subtract) {
    const float c = Clampf(v, 0, 65535);
    const uint16_t m = uint16_t(c);
    if (subtract) {
        const uint16_t lim = uint16_t(65535 - m);
        if (s > lim) s = lim;
    } else if (s < m) {
        s = m;
    }
}

// The source field (the cell views' buffer) at a displaced point,
// trilinear from the cell holding floor(q); false when that cell is not in
// the batch.
inline bool DisplacedSample(const BrushDevice& d, V3 q, float& out) {
    // Converting a float beyond the int32_t range is undefined, so far points are refused first.
    // The negated test also catches NaN, for which the comparisons are false.
    if (!(std::fabs(q.x) < 1e9f && std::fabs(q.y) < 1e9f && std::fabs(q.z) < 1e9f)) return false;
    const float fx = std::floor(q.x), fy = std::floor(q.y), fz = std::floor(q.z);
    const int32_t ix = int32_t(fx), iy = int32_t(fy), iz = int32_t(fz);
    const int32_t c[3] = {FloorDiv8(ix), FloorDiv8(iy), FloorDiv8(iz)};
    const int r = FindRecord(d, c[0], c[1], c[2]);
    if (r < 0) return false;
    const int lx = ix - 8 * c[0], ly = iy - 8 * c[1], lz = iz - 8 * c[2];
    const float tx = q.x - fx, ty = q.y - fy, tz = q.z - fz;
    const int base = lx + 9 * ly + 81 * lz;
    // The local coordinates are 0 to 7, so adding 1 reaches at most 8 and all eight corners come
    // from a single record with one hash lookup.
    auto s = [&](int dx, int dy, int dz) { return float(RecordSample(d.textures, r, base + dx + 9 * dy + 81 * dz)); };
    const float x00 = s(0, 0, 0) + (s(1, 0, 0) - s(0, 0, 0)) * tx;
    const float x10 = s(0, 1, 0) + (s(1, 1, 0) - s(0, 1, 0)) * tx;
    const float x01 = s(0, 0, 1) + (s(1, 0, 1) - s(0, 0, 1)) * tx;
    const float x11 = s(0, 1, 1) + (s(1, 1, 1) - s(0, 1, 1)) * tx;
    const float y0 = x00 + (x10 - x00) * ty, y1 = x01 + (x11 - x01) * ty;
    out = y0 + (y1 - y0) * tz;
    return true;
}

inline void FieldKernel(FieldKind kind, const BrushDevice& d, const ThreadCoords& t, const FieldArgs& a) {
    const int r = int(t.blockIdx.x);
    if (r >= d.nCells) return;
    const int lx = int(t.threadIdx.x), ly = int(t.threadIdx.y), lz = int(t.blockIdx.y);
    if (lx > 8 || ly > 8 || lz > 8) return;
    CuRawCell& cell = a.Ptr[r];
    const int index = lx + 9 * ly + 81 * lz;
    // A face sample is stored in both cells that touch it. Both copies compute the same p here, so
    // copies that were equal stay equal and the surface does not crack between cells.
    const V3 p{float(8 * cell.x + lx), float(8 * cell.y + ly), float(8 * cell.z + lz)};
    const DeviceConstants& k = d.constants;
    const V3 dv = p - MakeV3(k.spCenter);
    uint16_t& s = cell.samples[index];
    switch (kind) {
        case kSphere: {
            const float R = k.spRadius != 0 ? k.spRadius : 1e-10f;
            // The term dist² / R - R is zero on the sphere and changes by about 2 per unit near
            // it. For R = 10, distance 10 gives 32768, distance 9 about 48333 and distance 11
            // about 15565.
            Combine(s, 32768 - 8192 * (Dot(dv, dv) / R - R), a.Subtract);
            return;
        }
        case kSegment: {
            const V3 dir = MakeV3(k.spDir);
            const float len = k.spLength != 0 ? k.spLength : 1e-10f;
            // The nearest axis point, held between the ends, gives a capsule whose radius runs
            // from spRadius to spRadius + spDr.
            const float tt = Clampf(Dot(dv, dir), 0, k.spLength);
            float R = k.spRadius + k.spDr * tt / len;
            if (R < 0.01f) R = 0.01f;
            const V3 q = dv - dir * tt;
            Combine(s, 32768 - 8192 * (Dot(q, q) / R - R), a.Subtract);
            return;
        }
        case kCarve: {
            const CarveFrame f = MakeCarveFrame(k, dv, 1.0f);
            float depth = f.r2 < 1 ? f.R * PenAt(d, f.a, f.b) * TextureWeights(d, p) : 0.0f;
            // The allowance grows towards the rim, so shallow pen values fade out before r2
            // reaches 1. Outside the footprint it makes the depth negative, which ends in the
            // early return below.
            depth = depth - 0.1f * f.R * f.r2;
            if (depth < 0) depth = 0;
            if (depth == 0) return;  // v = 0 leaves the sample as it is
            float top = depth * f.aspect, bottom = -top;
            // The slab normally reaches equally far to both sides of the stroke plane. When
            // bounded, one side is fixed at 2 units and kSubCarveSide chooses which one keeps the
            // pen depth.
            if (k.spSub & kSubBounded) {
                if (k.spSub & kSubCarveSide)
                    bottom = -2;
                else
                    top = 2;
            }
            // The factor 16383.75 saturates a sample two units from the surface: 32768 + 2 *
            // 16383.75 is just over 65535. The smaller of wall and slab is the intersection of the
            // two shapes.
            const float wall = 32768 + 16383.75f * f.R * (1 - std::sqrt(f.r2));
            const float slab = 32768 + 16383.75f * std::fmin(f.h - bottom, top - f.h);
            Combine(s, std::fmin(wall, slab), a.Subtract);
            return;
        }
        default:
            break;
    }
    // The displacement kernels: the source copy (cell views on B) at p + D.
    V3 D{0, 0, 0};
    if (kind == kExtrude) {
        const CarveFrame f = MakeCarveFrame(k, dv, 0.9f);
        const float R = f.R != 0 ? f.R : 1e-10f;
        const float hn = f.h / R;
        const float w = 1 - hn * hn;
        float amount = 0;
        // The order matters: w > 0 has to hold before the division by w * w, and it also shuts out
        // heights below -R, which hn < 1 lets through.
        if (hn < 1 && f.r2 < 1 && w > 0 && f.r2 / (w * w) < 1) {
            const float pen = PenAt(d, f.a / w, f.b / w) * TextureWeights(d, p);
            // Scaling by w narrows the pen footprint with height, and the second limit brings the
            // amount down to 0 where r2 reaches w, so the displacement ends without a step.
            amount = w * std::fmin(f.R * pen, std::fmax(2 * f.R * (w - f.r2), 0.0f));
        }
        // Uses the unclamped aspect, unlike f.aspect: a negative one reverses the direction
        // instead of stopping at 0.
        amount *= k.spAspect1 + k.spAspectD * f.u;
        D = f.n * amount;
    } else if (kind == kPinch) {
        const V3 dir = MakeV3(k.spDir);
        const float len = k.spLength != 0 ? k.spLength : 1e-10f;
        const float tt = Clampf(Dot(dv, dir), 0, k.spLength);
        float R = k.spRadius + k.spDr * tt / len;
        if (R < 0.01f) R = 0.01f;
        const V3 q = dv - dir * tt;
        float kk = std::sqrt(Dot(q, q)) / R;
        if (kk > 1) kk = 1;
        // Zero on the axis and at the radius, and largest halfway: kk = 0.5 gives 0.0625 of
        // spPinchDegree. The field therefore joins the untouched surroundings smoothly.
        const float sc = k.spPinchDegree * kk * kk * (1 - kk) * (1 - kk);
        D = (MakeV3(k.spPinchShift) + q) * sc;
    } else {  // kShift
        const CarveFrame f = MakeCarveFrame(k, dv, 1.0f);
        const float R = f.R != 0 ? f.R : 1e-10f;
        const float hn = f.h / R;
        float sc = 0;
        if (hn < 1 && f.r2 < 1) {
            const float pen = PenAt(d, f.a, f.b) * TextureWeights(d, p);
            sc = (1 - hn * hn) * std::fmin(pen, std::fmax(f.R * (1 - hn * hn - f.r2), 0.0f));
        }
        sc *= f.aspect;
        D = MakeV3(k.spPinchShift) * sc;
    }
    float v;
    // Reading the old field at p + D moves the shape by -D. When the source cell is not in the
    // batch, the sample keeps its present value.
    if (!DisplacedSample(d, p + D, v)) return;
    s = uint16_t(Clampf(v, 0, 65535));
}

// ---- smoothing kernels: grid (n, 9), block (9, 9)

enum SmoothKind { kSmooth, kSmooth2X, kSmoothAM, kSmoothAM2X };

// Blends a sample with the average of its six axis neighbours, weighted by the distance from the
// dab centre. The 2X kinds take neighbours two steps away, and the AM kinds can only raise a
// sample.
inline void SmoothKernelBody(SmoothKind kind, const BrushDevice& d, const ThreadCoords& t, const SmoothArgs& a) {
    const int r = int(t.blockIdx.x);
    if (r >= d.nCells) return;
    const int lx = int(t.threadIdx.x), ly = int(t.threadIdx.y), lz = int(t.blockIdx.y);
    if (lx > 8 || ly > 8 || lz > 8) return;
    int32_t cell[3];
    RecordCoords(d.textures, r, cell);
    const int32_t px = 8 * cell[0] + lx, py = 8 * cell[1] + ly, pz = 8 * cell[2] + lz;
    const DeviceConstants& k = d.constants;
    const V3 p{float(px), float(py), float(pz)};
    const V3 dv = p - MakeV3(k.spCenter);
    const float dist = std::sqrt(Dot(dv, dv));
    const float R = kind == kSmooth2X ? 0.9f * k.spRadius : k.spRadius;
    // Also turns away a zero radius, so the division by R further down is not reached with 0.
    if (!(dist < R)) return;
    const int step = (kind == kSmooth2X || kind == kSmoothAM2X) ? 2 : 1;
    const float c = RecordSample(d.textures, r, lx + 9 * ly + 81 * lz);
    float S = 0;
    const int32_t off[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        float v;
        // A neighbour outside the batch leaves the destination sample untouched rather than
        // averaging fewer values, which would distort the edge of the batch.
        if (!LatticeSample(d, r, cell, px + off[i][0] * step, py + off[i][1] * step, pz + off[i][2] * step, v))
            return;
        S += v;
    }
    const float avg = S / (6 + a.AddValue);
    const float rr = dist / R;
    // The falloff is flat where the product exceeds 1. With mod = 2, half the radius gives 1.5,
    // capped to 1, while 0.9 of it gives 0.38 and a weight of about 0.144 Degree.
    float m = a.mod * (1 - rr * rr);
    if (m > 1) m = 1;
    const float w = a.Degree * m * m * TextureWeights(d, p);
    uint16_t& out = a.Dest[r].samples[lx + 9 * ly + 81 * lz];
    if (kind == kSmooth || kind == kSmooth2X) {
        const float gain = kind == kSmooth2X ? 1.1f : 1.035f;
        // The gain pushes the average away from 32768: at full weight an average of 42768 becomes
        // 43118 with 1.035.
        out = uint16_t(Clampf(c * (1 - w) + w * (32768 + gain * (avg - 32768)), 0, 65535));
    } else {
        const uint16_t v = uint16_t(Clampf(32768 + 1.001f * (c * (1 - w) + w * avg - 32768), 0, 65535));
        // Compares with what the destination holds, not with the source sample, so material is
        // added but never removed there.
        if (v > out) out = v;
    }
}

// ---- per-record kernels: (n + 63) / 64 blocks of 64 threads

inline int RecordThread(const ThreadCoords& t) { return int(t.blockIdx.x * t.blockDim.x + t.threadIdx.x); }

inline void CalcStatusBody(const ThreadCoords& t, const StatusArgs& a) {
    const int i = RecordThread(t);
    if (i >= a.Total) return;
    CuRawCell& c = a.Ptr[i];
    const uint16_t first = c.samples[0];
    bool below = false, above = false, equal = true;
    for (int s = 0; s < 729; ++s) {
        const uint16_t v = c.samples[s];
        if (v < 32768)
            below = true;
        else
            above = true;
        if (v != first) equal = false;
    }
    // The bits are added to those already present, so a status bit set before this pass survives
    // it.
    c.flags = uint16_t(c.flags | (below ? kCuStatusOutside : 0) | (above ? kCuStatusInside : 0) |
                       (equal ? kCuStatusUniform : 0));
    // Stored whether or not the record is uniform, so it means something only together with
    // kCuStatusUniform. Values from 32768 up turn negative, 65535 into -1, and need a cast back to
    // uint16_t.
    c.uniform = int16_t(first);
    // Marks only records the surface passes through; SimpleEncodeBody gathers these for the
    // meshing kernels.
    a.pState[i] = (below && above) ? 1u : 0u;
}

inline void SetInitHashBody(const ThreadCoords& t, const HashArgs& a) {
    const int i = RecordThread(t);
    if (i >= a.Num) return;
    // Adding 1 leaves 0 free for an empty slot, which is why the table has to be cleared before
    // the launch.
    a.Dest[HashSlot(a.Ptr[i].x, a.Ptr[i].y, a.Ptr[i].z)] = uint32_t(i + 1);
}

// One thread: the indices of the non-zero statuses to the front of Dest, and
// their count - 1 into entry Num - 1.
inline void SimpleEncodeBody(const BrushDevice& d, const ThreadCoords& t, const EncodeArgs& a) {
    if (t.blockIdx.x != 0 || t.threadIdx.x != 0 || a.Num <= 0) return;
    uint32_t count = 0;
    for (int i = 0; i < a.Num; i += 4) {
        // Four statuses are fetched before any of them can be overwritten, and count never passes
        // i + j, so encoding in place loses nothing.
        const DevUInt4 s = d.textures.cuUint4Tex1.Fetch(i / 4);
        const uint32_t v[4] = {s.x, s.y, s.z, s.w};
        for (int j = 0; j < 4 && i + j < a.Num; ++j)
            if (v[j]) a.Dest[count++] = uint32_t(i + j);
    }
    // Statuses 0, 1, 1, 0, 1 give the list 1, 2, 4 and a last entry of 2. When every record is
    // active, the last index is Num - 1, the same value as the count less one, so nothing is lost.
    // With none active it wraps to 0xFFFFFFFF.
    a.Dest[a.Num - 1] = count - 1;
}

inline int CaseIndex(const DeviceTextures& t, int r, int x, int y, int z, uint16_t corner[8]) {
    int index = 0;
    for (int c = 0; c < 8; ++c) {
        // Corners run around the lower face as (0,0), (1,0), (1,1), (0,1), then around the upper
        // one. The case tables rely on this order, in which y does not simply follow bit 1.
        const int cx = x + ((c == 1 || c == 2 || c == 5 || c == 6) ? 1 : 0);
        const int cy = y + ((c == 2 || c == 3 || c == 6 || c == 7) ? 1 : 0);
        const int cz = z + (c >= 4 ? 1 : 0);
        corner[c] = RecordSample(t, r, cx + 9 * cy + 81 * cz);
        // A set bit means a corner outside the solid, so case 0 is wholly inside and case 255
        // wholly outside.
        if (float(corner[c]) < kLevel) index |= 1 << c;
    }
    return index;
}

// grid (active, 8), block (8, 8): the voxel's corner count and its edge
// markers.
inline void ClassifyBody(const BrushDevice& d, const ThreadCoords& t, const ClassifyArgs& a) {
    // The grid counts active records only; the encoded status list turns the position into the
    // batch record.
    const int r = int(d.textures.cuUsageTex.Fetch(t.blockIdx.x));
    if (r < 0 || r >= d.nCells) return;
    const int x = int(t.threadIdx.x), y = int(t.threadIdx.y), z = int(t.blockIdx.y);
    uint16_t corner[8];
    const int cs = CaseIndex(d.textures, r, x, y, z, corner);
    const int voxel = x + 8 * y + 64 * z;
    // A case has 16 table entries: the number of triangle corners first, then up to 15 edge
    // offsets.
    const int count = d.textures.cuEdgesOffsetTex.Fetch(cs * 16);
    a.Faces[int64_t(r) * kVoxelsPerRecord + voxel] = uint16_t(count);
    const int base = 3 * (x + 9 * y + 81 * z);
    // Voxels that share an edge mark the same byte with the same 1, so their threads need no
    // coordination and the edge yields one vertex.
    for (int j = 0; j < count && j < 15; ++j)
        a.Edges[int64_t(r) * kEdgeMarkersPerRecord + base + d.textures.cuEdgesOffsetTex.Fetch(cs * 16 + 1 + j)] = 1;
}

// 64 threads a block, two blocks per 64 active records: odd blocks the
// voxel prefix sums, even blocks the edge prefix sums (both inclusive).
inline void SummBody(const BrushDevice& d, const ThreadCoords& t, const SummArgs& a) {
    // Blocks 2p and 2p + 1 serve the same 64 records. Active record 70, for example, is thread 6
    // of blocks 2 and 3.
    const int pair = int(t.blockIdx.x) / 2;
    const bool odd = (t.blockIdx.x & 1) != 0;
    const int active = pair * 64 + int(t.threadIdx.x);
    if (active >= a.Total) return;
    const int r = int(d.textures.cuUsageTex.Fetch(active));
    if (r < 0 || r >= d.nCells) return;
    uint32_t sum = 0;
    if (odd) {
        for (int i = 0; i < kVoxelsPerRecord / 8; ++i) {
            const DevUInt4 q = d.textures.cuFace8List.Fetch(int64_t(r) * (kVoxelsPerRecord / 8) + i);
            const uint32_t w[4] = {q.x, q.y, q.z, q.w};
            for (int j = 0; j < 4; ++j) {
                // Two 16-bit counts share a word, the earlier voxel in the low half. The sum stays
                // within 16 bits, as 512 voxels of at most 15 corners make 7680.
                sum += w[j] & 0xFFFF;
                a.Faces[int64_t(r) * kVoxelsPerRecord + i * 8 + 2 * j] = uint16_t(sum);
                sum += w[j] >> 16;
                a.Faces[int64_t(r) * kVoxelsPerRecord + i * 8 + 2 * j + 1] = uint16_t(sum);
            }
        }
    } else {
        for (int i = 0; i < kEdgeMarkersPerRecord / 8; ++i) {
            const DevUShort4 q = d.textures.cuEdge8List.Fetch(int64_t(r) * (kEdgeMarkersPerRecord / 8) + i);
            const uint16_t w[4] = {q.x, q.y, q.z, q.w};
            for (int j = 0; j < 4; ++j) {
                sum += w[j] & 0xFF;
                // At a marked edge the inclusive sum is the vertex number within the record,
                // counted from 1; TriangulationBody reads it as such.
                a.Edges[int64_t(r) * kEdgeMarkersPerRecord + i * 8 + 2 * j] = uint16_t(sum);
                sum += w[j] >> 8;
                a.Edges[int64_t(r) * kEdgeMarkersPerRecord + i * 8 + 2 * j + 1] = uint16_t(sum);
            }
        }
    }
}

inline void SpaceBody(const ThreadCoords& t, const SpaceArgs& a) {
    const int i = RecordThread(t);
    if (i >= a.Total) return;
    const uint16_t f = a.Ptr[i].flags;
    const bool both = (f & kCuStatusOutside) && (f & kCuStatusInside);
    // The last inclusive sum is the record's total. Edge entry 2186 is the last one in use, the
    // rest being padding. Records without a surface get 0 and still need their entry, since the
    // offsets run over the whole batch.
    a.FResult[i] = both ? a.Faces[int64_t(i) * kVoxelsPerRecord + 511] : 0;
    a.EResult[i] = both ? a.Edges[int64_t(i) * kEdgeMarkersPerRecord + 2186] : 0;
}

// Two blocks of one thread: the exclusive prefix sums of the index counts
// (block 0) and of the vertex counts (block 1).
inline void Summ2Body(const BrushDevice& d, const ThreadCoords& t, const Summ2Args& a) {
    const cuda::Texture1D<DevUInt4>& tex = t.blockIdx.x == 0 ? d.textures.cuUint4Tex1 : d.textures.cuUint4Tex2;
    uint32_t* out = t.blockIdx.x == 0 ? a.Dest1 : a.Dest2;
    uint32_t sum = 0;
    for (int i = 0; i < a.Num; i += 4) {
        const DevUInt4 q = tex.Fetch(i / 4);
        const uint32_t v[4] = {q.x, q.y, q.z, q.w};
        for (int j = 0; j < 4 && i + j < a.Num; ++j) {
            // Stored before adding, so counts 5, 0, 7 give offsets 0, 5, 5. The grand total is
            // then the last offset plus the last count.
            out[i + j] = sum;
            sum += v[j];
        }
    }
}

// grid (active, 8), block (8, 8): the voxel's vertices and indices.
inline void TriangulationBody(const BrushDevice& d, const ThreadCoords& t, const TriangulationArgs& a) {
    const int r = int(d.textures.cuUsageTex.Fetch(t.blockIdx.x));
    if (r < 0 || r >= d.nCells) return;
    const int x = int(t.threadIdx.x), y = int(t.threadIdx.y), z = int(t.blockIdx.y);
    const int voxel = x + 8 * y + 64 * z;
    const uint16_t* faces = a.Faces + int64_t(r) * kVoxelsPerRecord;
    const uint16_t* edges = a.Edges + int64_t(r) * kEdgeMarkersPerRecord;
    // The voxel's own corner count is recovered from neighbouring prefix sums; voxel 0 has no
    // predecessor. Most voxels hold no surface and stop here, before any sample is fetched.
    const int k = faces[voxel] - (voxel > 0 ? faces[voxel - 1] : 0);
    if (k <= 0) return;
    uint16_t corner[8];
    const int cs = CaseIndex(d.textures, r, x, y, z, corner);
    int32_t cell[3];
    RecordCoords(d.textures, r, cell);
    const int local = x + 9 * y + 81 * z;
    for (int j = 0; j < k && j < 15; ++j) {
        const DevInt2 pc = d.textures.cuVertexPairTex.Fetch(cs * 16 + 1 + j);
        const int e = pc.x, pair = pc.y;
        const int L = edges[3 * local + e];
        // L counts from 1, so 1 is taken off. Voxels sharing an edge find the same L and thus
        // write the same vertex slot.
        const uint32_t slot = a.ESpace[r] + uint32_t(L) - 1;
        const int c0 = pair & 7, c1 = (pair >> 3) & 7;
        auto cornerIndex = [](int bits) {
            // The pair code numbers corners by bits x, y, z, while corner[] runs around each face,
            // so 2 and 3, and 6 and 7, change places.
            static const int kBitsToCorner[8] = {0, 1, 3, 2, 4, 5, 7, 6};
            return kBitsToCorner[bits];
        };
        const float s0 = corner[cornerIndex(c0)], s1 = corner[cornerIndex(c1)];
        const V3 P0{float(8 * cell[0] + x + (c0 & 1)), float(8 * cell[1] + y + ((c0 >> 1) & 1)),
                    float(8 * cell[2] + z + ((c0 >> 2) & 1))};
        const V3 P1{float(8 * cell[0] + x + (c1 & 1)), float(8 * cell[1] + y + ((c1 >> 1) & 1)),
                    float(8 * cell[2] + z + ((c1 >> 2) & 1))};
        const float ds = s1 - s0 != 0 ? s1 - s0 : 1e-10f;
        // Linear interpolation to the level. With s0 = 20000 and s1 = 40000 the point lies 12767.5
        // / 20000, about 0.64, of the way from P0 to P1.
        const V3 pos = (P1 * (kLevel - s0) + P0 * (s1 - kLevel)) * (1.0f / ds);
        float* v = a.VertTable + int64_t(slot) * 7;
        v[0] = pos.x, v[1] = pos.y, v[2] = pos.z;
        // Zero until VertsNormalsBody fills it in.
        v[3] = v[4] = v[5] = 0;
        const int32_t code = d.textures.cuEdgeTex.Fetch(local + (pair >> 6));
        uint32_t bits = uint32_t(code);
        float word;
        static_assert(sizeof(word) == sizeof(bits));
        // Copies the bits of the edge code unchanged; a conversion to float would alter large
        // codes. Readers have to take the word back as an integer.
        __builtin_memcpy(&word, &bits, 4);
        v[6] = word;
        // Relative to the record's first vertex, which keeps it within 16 bits; only the position
        // in the index table uses the batch-wide offset.
        a.IdxTable[a.FSpace[r] + uint32_t(faces[voxel] - k + j)] = uint16_t(L - 1);
    }
}

// The normal's field read: a lattice sample from the batch cell that holds
// it (a local 0 may come from the cell below as its local 8).
// The last cell looked up by a thread's normal reads.
struct RecordCache {
    int32_t c[3] = {0, 0, 0};
    // A miss is cached as -1, so it needs a different mark from an empty cache.
    int r = -2;  // -2 nothing cached
};

inline int CachedRecord(const BrushDevice& d, RecordCache& cache, int32_t x, int32_t y, int32_t z) {
    // The reads for one vertex stay within a few cells, so comparing the last coordinates saves
    // most of the hash lookups, repeated misses included.
    if (cache.r != -2 && cache.c[0] == x && cache.c[1] == y && cache.c[2] == z) return cache.r;
    cache.c[0] = x, cache.c[1] = y, cache.c[2] = z;
    cache.r = FindRecord(d, x, y, z);
    return cache.r;
}

inline bool NormalSample(const BrushDevice& d, RecordCache& cache, int32_t lx, int32_t ly, int32_t lz, float& out) {
    const int32_t l[3] = {lx, ly, lz};
    int32_t c[3], loc[3];
    int zeroAxes[3], nz = 0;
    for (int i = 0; i < 3; ++i) {
        c[i] = FloorDiv8(l[i]);
        loc[i] = l[i] - 8 * c[i];
        if (loc[i] == 0) zeroAxes[nz++] = i;
    }
    // A point with local 0 on some axes is also local 8 of the cells below on those axes, giving
    // up to eight owners. Point 16 is local 0 of cell 2, or local 8 of cell 1 when cell 2 is not
    // in the batch.
    for (int combo = 0; combo < (1 << nz); ++combo) {
        int32_t cc[3] = {c[0], c[1], c[2]}, ll[3] = {loc[0], loc[1], loc[2]};
        for (int b = 0; b < nz; ++b)
            if (combo & (1 << b)) --cc[zeroAxes[b]], ll[zeroAxes[b]] = 8;
        const int r = CachedRecord(d, cache, cc[0], cc[1], cc[2]);
        if (r >= 0) {
            out = RecordSample(d.textures, r, ll[0] + 9 * ll[1] + 81 * ll[2]);
            return true;
        }
    }
    return false;
}

inline bool NormalValue(const BrushDevice& d, RecordCache& cache, V3 p, float& out) {
    float f[3] = {p.x, p.y, p.z};
    int32_t i[3];
    for (int a = 0; a < 3; ++a) {
        const float fl = std::floor(f[a]);
        i[a] = int32_t(fl);
        f[a] -= fl;
        // Vertices lie on lattice edges, so two fractions should be 0 or nearly so. Snapping
        // removes rounding noise: 3.995 becomes lattice point 4 with fraction 0.
        if (f[a] < 0.01f) f[a] = 0;
        if (f[a] > 0.99f) ++i[a], f[a] = 0;
    }
    float v, s;
    // Four samples are needed even where a fraction is 0, so one absent neighbour makes the whole
    // read fail.
    if (!NormalSample(d, cache, i[0], i[1], i[2], v)) return false;
    if (!NormalSample(d, cache, i[0] + 1, i[1], i[2], s)) return false;
    // The axes are blended one after another from the base sample and its three axis neighbours.
    // This is cheaper than a trilinear read and equal to it when at most one fraction is non-zero.
    v += f[0] * (s - v);
    if (!NormalSample(d, cache, i[0], i[1] + 1, i[2], s)) return false;
    v += f[1] * (s - v);
    if (!NormalSample(d, cache, i[0], i[1], i[2] + 1, s)) return false;
    v += f[2] * (s - v);
    out = v;
    return true;
}

inline void VertsNormalsBody(const BrushDevice& d, const ThreadCoords& t, const NormalArgs& a) {
    const int i = RecordThread(t);
    if (i >= a.Num) return;
    float* v = a.buf + int64_t(i) * 7;
    const V3 p{v[0], v[1], v[2]};
    float c, x, y, z;
    RecordCache cache;
    // Forward differences over one unit, so the normal points towards rising samples. The four
    // reads share the cache.
    if (!NormalValue(d, cache, p, c) || !NormalValue(d, cache, p + V3{1, 0, 0}, x) ||
        !NormalValue(d, cache, p + V3{0, 1, 0}, y) || !NormalValue(d, cache, p + V3{0, 0, 1}, z)) {
        // A zero normal marks the vertex as unresolved: UpdateCellMeshesFromBatch queues it by its
        // length, and RepairQueuedNormals computes it from the volume.
        v[3] = v[4] = v[5] = 0;
        return;
    }
    const V3 n = Normalised(V3{x - c, y - c, z - c});
    v[3] = n.x, v[4] = n.y, v[5] = n.z;
}

}  // namespace voxel::gpu

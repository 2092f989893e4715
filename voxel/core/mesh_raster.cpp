// The volume rasteriser's crossing records and the three-axis raster job.
#include "voxel/core/mesh_raster.h"

#include <algorithm>
#include <cmath>

#include "comms/core/threads.h"

namespace voxel {

TriangleRasterJob* CurrentRasterJob = nullptr;

void VolRastr::OnPixel(int x, int y, float depth, float, float) {
    if (!target) return;
    const uint32_t f = uint32_t(facing);
    const uint16_t flags = f <= 254 ? uint16_t(f) : f == 256 ? uint16_t(3) : uint16_t(2);
    target->Add(UniKey2(uint32_t(x), uint32_t(y)), DepthEntry{depth, flags, 0});
}

void VolRastr::RasterizePlain(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c) {
    if (!facingGiven) {
        const bool front = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) > 0;
        facing = front != (invertFacing != 0) ? 1 : 0;
    }
    // A triangle with an edge above 16 units is cut into n x n pieces, all
    // with the whole triangle's facing, so that the scan converter's spans
    // stay short.
    const float s = std::max({(b - a).LengthSq(), (c - b).LengthSq(), (a - c).LengthSq()});
    if (s <= 256.0f) {
        RasterizeTriangle(a, b, c);
        return;
    }
    const int n = int(std::floor(std::sqrt(s) / 16.0f + 1.0f));
    const comms::cVec3 e1 = b - a, e2 = c - a;
    const float inv = 1.0f / float(n);
    auto P = [&](int i, int j) { return a + e1 * (float(i) * inv) + e2 * (float(j) * inv); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            RasterizeTriangle(P(i - j, j), P(i - j + 1, j), P(i - j, j + 1));
            if (i < n - 1) RasterizeTriangle(P(i - j + 1, j), P(i - j + 1, j + 1), P(i - j, j + 1));
        }
}

void VolRastr::RasterizeValued(const int32_t a[2], float da, const int32_t b[2], float db, const int32_t c[2],
                               float dc) {
    if (!facingGiven) {
        const double cross = double(b[0] - a[0]) * double(c[1] - a[1]) - double(c[0] - a[0]) * double(b[1] - a[1]);
        facing = (cross > 0) != (invertFacing != 0) ? 1 : 0;
    }
    scene::FixedTriangle t;
    t.v[0] = {a[0], a[1], 0, da};
    t.v[1] = {b[0], b[1], 0, db};
    t.v[2] = {c[0], c[1], 0, dc};
    t.fractionBits = 14;
    RasterizeTriangleFixed(t);
}

void TriangleRasterJob::AddPlain(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c) {
    for (const comms::cVec3* p : {&a, &b, &c}) {
        plain.Add(p->x);
        plain.Add(p->y);
        plain.Add(p->z);
    }
}

namespace {

// The corner's coordinates in the axis's order: (x, y, z), (x, z, y), (z, y, x).
template <class T>
void Permute(int axis, const T* p, T out[3]) {
    static const int kOrder[3][3] = {{0, 1, 2}, {0, 2, 1}, {2, 1, 0}};
    for (int i = 0; i < 3; ++i) out[i] = p[kOrder[axis][i]];
}

uint32_t RunAxis(void* parameter) {
    const int axis = int(reinterpret_cast<intptr_t>(parameter));
    if (CurrentRasterJob) CurrentRasterJob->RasterAxis(axis);
    return 0;
}

}  // namespace

void TriangleRasterJob::RasterAxis(int axis) {
    if (axis < 0 || axis > 2) return;
    VolRastr r(targets[axis], facingGiven != 0, facing, invertFacing != 0);
    // Axes 1 and 2 swap two coordinates, which mirrors the triangle; taking
    // the first two corners the other way round keeps its facing.
    static const int kCorners[3][3] = {{0, 1, 2}, {1, 0, 2}, {1, 0, 2}};
    const int* order = kCorners[axis];
    const int plainCount = PlainCount();
    for (int t = 0; t < plainCount; ++t) {
        if (t < plainFacing.Count()) r.facing = plainFacing[t];
        comms::cVec3 c[3];
        for (int k = 0; k < 3; ++k) {
            float q[3];
            Permute(axis, plain.At(9 * t + 3 * order[k]), q);
            c[k].Set(q[0], q[1], q[2]);
        }
        r.RasterizePlain(c[0], c[1], c[2]);
    }
    const int valuedCount = ValuedCount();
    for (int t = 0; t < valuedCount; ++t) {
        if (t < valuedFacing.Count()) r.facing = valuedFacing[t];
        int32_t c[3][3];
        for (int k = 0; k < 3; ++k) Permute(axis, valued.At(9 * t + 3 * order[k]), c[k]);
        r.RasterizeValued(c[0], float(c[0][2]) / 16384.0f, c[1], float(c[1][2]) / 16384.0f, c[2],
                          float(c[2][2]) / 16384.0f);
    }
}

void TriangleRasterJob::RunThreeAxes() {
    CurrentRasterJob = this;
    comms::ThreadHandle second = comms::ThreadStart(RunAxis, reinterpret_cast<void*>(intptr_t(1)), false);
    comms::ThreadHandle third = comms::ThreadStart(RunAxis, reinterpret_cast<void*>(intptr_t(2)), false);
    RasterAxis(0);
    // A thread that could not be started leaves its axis to the caller.
    if (second)
        comms::ThreadJoin(&second);
    else
        RasterAxis(1);
    if (third)
        comms::ThreadJoin(&third);
    else
        RasterAxis(2);
    CurrentRasterJob = nullptr;
    counters[0] = counters[1] = counters[2] = 0;
    plain.NValues = 0;
    plainFacing.NValues = 0;
    valued.NValues = 0;
    valuedFacing.NValues = 0;
}

}  // namespace voxel

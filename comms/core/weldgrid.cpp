#include "comms/core/weldgrid.h"

#include <cmath>

namespace comms {

namespace {

// floor(v) as an int, saturated so that the neighbour steps (+-1) and the
// halving stay defined; NaN goes to cell 0 (it never welds anyway).
inline int32_t Quantise(float v) {
    constexpr double kLimit = 1073741824.0;  // 2^30
    double q = std::floor(double(v));
    if (!(q == q)) return 0;
    if (q > kLimit) q = kLimit;
    if (q < -kLimit) q = -kLimit;
    return int32_t(q);
}

}  // namespace

void PointWeldGrid::Init(int expected, float tol) {
    tolerance = tol;
    scale = 0.25f / tol;
    if (scale == 0.0f || !std::isfinite(scale)) scale = 1.0f;
    cells.Free();
    cells.Rehash(expected > 0 ? expected : 32);  // no buckets yet: only sets the count
    points.NValues = 0;
    count = 0;
}

namespace {

// The cells to visit on one axis: the point's own cell and the neighbour
// nearer to it. The neighbour is left out when the point lies a full
// tolerance or more from their shared edge, since nothing in it can then be
// close enough; the margin covers the rounding of coordinate x scale.
inline void AxisCells(float v, int32_t q, float scale, float tolerance, int32_t* first, int32_t* last) {
    *first = (q - 1) >> 1;
    *last = (q + 1) >> 1;
    constexpr int32_t kSaturated = (1 << 30) - 4;
    if (q <= -kSaturated || q >= kSaturated || !(v == v)) return;
    const int32_t own = q >> 1;
    const double margin = 1.0 / double(1 << 22);
    if (*last > own) {  // the neighbour above
        const double edge = 2.0 * double(own + 1) / double(scale);
        if (edge - std::fabs(edge) * margin - double(v) >= double(tolerance)) *last = own;
    } else if (*first < own) {  // the neighbour below
        const double edge = 2.0 * double(own) / double(scale);
        if (double(v) - (edge + std::fabs(edge) * margin) >= double(tolerance)) *first = own;
    }
}

}  // namespace

int PointWeldGrid::Search(float x, float y, float z, int tag) const {
    const int32_t qx = Quantise(x * scale), qy = Quantise(y * scale), qz = Quantise(z * scale);
    int best = -1;
    float limit = tolerance * tolerance;
    const uint32_t t = uint32_t(tag);
    int32_t x0, x1, y0, y1, z0, z1;
    AxisCells(x, qx, scale, tolerance, &x0, &x1);
    AxisCells(y, qy, scale, tolerance, &y0, &y1);
    AxisCells(z, qz, scale, tolerance, &z0, &z1);
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cy = y0; cy <= y1; ++cy)
            for (int32_t cz = z0; cz <= z1; ++cz) {
                UniHash<UniKey4, int>::Iterator it;
                cells.BeginKey(UniKey4(uint32_t(cx), uint32_t(cy), uint32_t(cz), t), it);
                while (const int* index = cells.NextValue(it)) {
                    const cVec3& p = points.Values[*index];
                    const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
                    const float d = dx * dx + dy * dy + dz * dz;
                    if (d < limit) {
                        best = *index;
                        limit = d;
                    }
                }
            }
    return best;
}

int PointWeldGrid::FindNearest(float x, float y, float z, int tag) const { return Search(x, y, z, tag); }

int PointWeldGrid::FindOrAdd(float x, float y, float z, int tag) {
    const int best = Search(x, y, z, tag);
    return best == -1 ? Add(x, y, z, tag) : best;
}

int PointWeldGrid::Add(float x, float y, float z, int tag) {
    const int index = count++;
    points.Add(cVec3(x, y, z));
    const int32_t qx = Quantise(x * scale), qy = Quantise(y * scale), qz = Quantise(z * scale);
    cells.Add(UniKey4(uint32_t(qx >> 1), uint32_t(qy >> 1), uint32_t(qz >> 1), uint32_t(tag)), index);
    return index;
}

}  // namespace comms

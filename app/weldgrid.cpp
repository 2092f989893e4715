/*
 * Merges points closer than a tolerance into one index. FindOrAdd hashes a position to a coarse
 * cell, searches the adjoining cells for the nearest point with the same tag, and appends a new
 * one if none is near enough. Init must run first, as the cell keys depend on its scale.
 */
#include "app/weldgrid.h"

#include <cmath>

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
    // Zero tolerance makes the scale infinite; 1 keeps the cells usable, though nothing then
    // welds.
    if (scale == 0.0f || !std::isfinite(scale)) scale = 1.0f;
    cells.Free();
    cells.Rehash(expected > 0 ? expected : 32);  // no buckets yet: only sets the count
    points.NValues = 0;
    count = 0;
}

int PointWeldGrid::FindOrAdd(float x, float y, float z, int tag) {
    const int32_t qx = Quantise(x * scale), qy = Quantise(y * scale), qz = Quantise(z * scale);
    int best = -1;
    float limit = tolerance * tolerance;
    const uint32_t t = uint32_t(tag);
    // A match lies at most one step away, so two cells per axis suffice: x = 5 at scale 0.5 gives
    // qx = 2, hence cells 0 and 1.
    for (int32_t cx = (qx - 1) >> 1; cx <= (qx + 1) >> 1; ++cx)
        for (int32_t cy = (qy - 1) >> 1; cy <= (qy + 1) >> 1; ++cy)
            for (int32_t cz = (qz - 1) >> 1; cz <= (qz + 1) >> 1; ++cz) {
                UniHash<UniKey4, int>::Iterator it;
                cells.BeginKey(UniKey4(uint32_t(cx), uint32_t(cy), uint32_t(cz), t), it);
                while (const int* index = cells.NextValue(it)) {
                    const comms::cVec3& p = points.Values[*index];
                    const float dx = p.x - x, dy = p.y - y, dz = p.z - z;
                    const float d = dx * dx + dy * dy + dz * dz;
                    // Strict, so a distance equal to the tolerance, or NaN, never matches.
                    if (d < limit) {
                        best = *index;
                        limit = d;
                    }
                }
            }
    if (best == -1) {
        best = count++;
        points.Add(comms::cVec3(x, y, z));
        cells.Add(UniKey4(uint32_t(qx >> 1), uint32_t(qy >> 1), uint32_t(qz >> 1), t), best);
    }
    return best;
}

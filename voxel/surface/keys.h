#pragma once
// Small keys of the surface engine: a sorted triple of vertex indices and
// the edge between two neighbouring lattice points.

#include <cstdint>

#include "comms/core/math.h"

namespace voxel {

// Three vertex indices kept in ascending (unsigned) order.
struct TriKey {
    uint32_t v[3] = {0, 0, 0};

    TriKey() = default;
    TriKey(uint32_t a, uint32_t b, uint32_t c) : v{a, b, c} { Sort(); }
    void Clear() { v[0] = v[1] = v[2] = 0; }
    // Two passes, each ordering the first pair and then the second.
    void Sort() {
        for (int pass = 0; pass < 2; ++pass) {
            if (v[1] < v[0]) Swap(0, 1);
            if (v[2] < v[1]) Swap(1, 2);
        }
    }
    bool operator==(const TriKey& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
    uint32_t Hash() const { return v[0] * 73856093u ^ v[1] * 19349663u ^ v[2] * 83492791u; }

private:
    void Swap(int i, int j) {
        const uint32_t t = v[i];
        v[i] = v[j];
        v[j] = t;
    }
};
static_assert(sizeof(TriKey) == 12);

// The edge between two lattice points that are neighbours along one axis:
// its lower end point and its axis (0 x, 1 y, 2 z).
struct LatticeEdge {
    int16_t x = 0, y = 0, z = 0, axis = 0;

    void FromPoints(const int16_t a[3], const int16_t b[3]) {
        x = a[0] < b[0] ? a[0] : b[0];
        y = a[1] < b[1] ? a[1] : b[1];
        z = a[2] < b[2] ? a[2] : b[2];
        axis = a[0] != b[0] ? 0 : a[1] != b[1] ? 1 : 0;
        if (a[2] != b[2]) axis = 2;
    }
    bool operator==(const LatticeEdge& o) const { return x == o.x && y == o.y && z == o.z && axis == o.axis; }
    uint32_t Hash() const {
        return uint32_t(uint16_t(x)) * 73856093u ^ uint32_t(uint16_t(y)) * 19349663u ^
               uint32_t(uint16_t(z)) * 83492791u ^ uint32_t(axis);
    }
};
static_assert(sizeof(LatticeEdge) == 8);

// out = v normalised with the bit-pattern inverse square root and one
// Newton step (cVec3::FastNormalize); v itself when its squared length is
// not positive. Returns out.
inline comms::cVec3& FastNormalized(comms::cVec3& out, const comms::cVec3& v) {
    out = v;
    out.FastNormalize();
    return out;
}

}  // namespace voxel

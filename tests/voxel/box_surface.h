#pragma once
// The triangles of a closed box surface from lo to hi: every side an n x n
// grid of quads cut along a diagonal, wound counter-clockwise seen from
// outside (as the polygoniser winds them). vertex(p) makes the vertex at p
// (once per lattice point) and gives its handle; triangle(a, b, c) receives
// each triangle by handles.

#include <map>
#include <tuple>

#include "comms/core/math.h"

namespace voxel::testing {

template <class Vertex, class Triangle>
void BoxSurface(const comms::cVec3& lo, const comms::cVec3& hi, int n, Vertex vertex, Triangle triangle) {
    using Handle = decltype(vertex(lo));
    std::map<std::tuple<int, int, int>, Handle> made;
    auto at = [&](int i, int j, int k) {
        auto [it, fresh] = made.try_emplace({i, j, k}, Handle{});
        if (fresh)
            it->second = vertex(comms::cVec3(lo.x + (hi.x - lo.x) * float(i) / float(n),
                                             lo.y + (hi.y - lo.y) * float(j) / float(n),
                                             lo.z + (hi.z - lo.z) * float(k) / float(n)));
        return it->second;
    };
    for (int a = 0; a < 3; ++a)
        for (int side : {0, n}) {
            const int u = (a + 1) % 3, v = (a + 2) % 3;
            for (int p = 0; p < n; ++p)
                for (int q = 0; q < n; ++q) {
                    auto corner = [&](int du, int dv) {
                        int c[3];
                        c[a] = side, c[u] = p + du, c[v] = q + dv;
                        return at(c[0], c[1], c[2]);
                    };
                    const Handle c00 = corner(0, 0), c10 = corner(1, 0), c11 = corner(1, 1), c01 = corner(0, 1);
                    if (side == n) {
                        triangle(c00, c10, c11);
                        triangle(c00, c11, c01);
                    } else {
                        triangle(c00, c11, c10);
                        triangle(c00, c01, c11);
                    }
                }
        }
}

}  // namespace voxel::testing

#pragma once
// Closed and open triangle surfaces for the cross-field retopology tests.

#include <cmath>

#include "retopo/auto/retopo_input_mesh.h"
#include "voxel/core/extracted_mesh.h"

namespace retopo::fixture {

// A cube of n x n cells per side pushed onto a sphere of radius r (r = 0:
// the cube itself), two triangles per cell, wound outward, welded.
inline void CubeSphere(voxel::ExtractedMesh& out, int n, float r) {
    auto vertex = [&](float x, float y, float z) {
        comms::cVec3 p(x, y, z);
        if (r > 0) p = p.Normalized() * r;
        for (int i = 0; i < out.positions.count; ++i)
            if (out.positions[i].DistanceSq(p) < 1e-8f) return i;
        return out.positions.Add(p);
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    int c[4];
                    for (int k = 0; k < 4; ++k) {
                        const float a = -1 + 2.0f * float(i + (k == 1 || k == 2)) / float(n);
                        const float b = -1 + 2.0f * float(j + (k >= 2)) / float(n);
                        float p[3];
                        p[axis] = float(side);
                        p[(axis + 1) % 3] = a;
                        p[(axis + 2) % 3] = b;
                        c[k] = vertex(p[0], p[1], p[2]);
                    }
                    const int q[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
                    for (const auto& t : q)
                        for (int k = 0; k < 3; ++k) out.indices.Add(side > 0 ? t[k] : t[2 - k]);
                }
}

// A UV sphere of radius r with one vertex per pole (z the pole axis),
// segments x rings cells, wound outward.
inline void UvSphere(voxel::ExtractedMesh& out, int segments, int rings, float r) {
    constexpr float kPi = 3.14159265f;
    const int north = out.positions.Add(comms::cVec3(0, 0, r));
    for (int j = 1; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const float th = kPi * float(j) / float(rings), ph = 2 * kPi * float(i) / float(segments);
            out.positions.Add(comms::cVec3(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph),
                                           r * std::cos(th)));
        }
    const int south = out.positions.Add(comms::cVec3(0, 0, -r));
    auto ring = [&](int j, int i) { return north + 1 + (j - 1) * segments + i % segments; };
    auto triangle = [&](int a, int b, int c) {
        for (int v : {a, b, c}) out.indices.Add(v);
    };
    for (int i = 0; i < segments; ++i) {
        triangle(north, ring(1, i), ring(1, i + 1));
        for (int j = 1; j + 1 < rings; ++j) {
            triangle(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1));
            triangle(ring(j, i), ring(j + 1, i + 1), ring(j, i + 1));
        }
        triangle(south, ring(rings - 1, i + 1), ring(rings - 1, i));
    }
}

// A flat n x n grid of unit cells in the z = 0 plane, facing +z.
inline void FlatGrid(voxel::ExtractedMesh& out, int n, float cell = 1.0f) {
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) out.positions.Add(comms::cVec3(float(i) * cell, float(j) * cell, 0));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            for (int v : {a, b, c, a, c, d}) out.indices.Add(v);
        }
}

}  // namespace retopo::fixture

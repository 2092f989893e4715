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

#pragma once
// Closed shapes the automatic retopology was not tuned on, as plain
// positions and triangles: UV spheres, tubes round closed curves (a torus
// knot) and spheres displaced by a bumpy radius. Shared by the retopology
// tests and the retopology benchmark.

#include <array>
#include <cmath>
#include <vector>

#include "comms/core/math.h"
#include "tests/retopo/auto/cross_field_fixture.h"

namespace retopo::shapes {

using comms::cVec3;
constexpr float kPi = 3.14159265f;

struct Shape {
    std::vector<cVec3> positions;
    std::vector<std::array<int, 3>> triangles;
    int Add(const cVec3& p) {
        positions.push_back(p);
        return int(positions.size()) - 1;
    }
};

// A UV sphere with one vertex per pole (z the pole axis).
inline Shape UvSphere(int segments, int rings, float radius) {
    voxel::ExtractedMesh m;
    fixture::UvSphere(m, segments, rings, radius);
    Shape s;
    s.positions.assign(m.positions.begin(), m.positions.end());
    for (int t = 0; t + 2 < m.indices.count; t += 3)
        s.triangles.push_back({m.indices[t], m.indices[t + 1], m.indices[t + 2]});
    return s;
}

// A tube of the given radius round a closed curve, rings x sides cells.
template <class Curve>
Shape Tube(const Curve& curve, int rings, int sides, float tube) {
    Shape s;
    for (int i = 0; i < rings; ++i) {
        const float t = 2 * kPi * float(i) / float(rings), dt = 1e-3f;
        const cVec3 p = curve(t), tangent = (curve(t + dt) - curve(t - dt)).Normalized();
        cVec3 n = cVec3::Cross(tangent, cVec3(0, 0, 1));
        if (n.LengthSq() < 1e-4f) n = cVec3::Cross(tangent, cVec3(1, 0, 0));
        n.Normalize();
        const cVec3 b = cVec3::Cross(tangent, n);
        for (int j = 0; j < sides; ++j) {
            const float a = 2 * kPi * float(j) / float(sides);
            s.Add(p + (n * std::cos(a) + b * std::sin(a)) * tube);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = i * sides + j, b = ((i + 1) % rings) * sides + j;
            const int c = ((i + 1) % rings) * sides + (j + 1) % sides, d = i * sides + (j + 1) % sides;
            s.triangles.push_back({a, b, c});
            s.triangles.push_back({a, c, d});
        }
    return s;
}

// A (2, 3) torus knot, 2 x rings x sides triangles.
inline Shape TorusKnot(int rings, int sides) {
    return Tube(
        [](float t) {
            const float r = 2 + std::cos(3 * t);
            return cVec3(r * std::cos(2 * t), r * std::sin(2 * t), -std::sin(3 * t)) * 12.0f;
        },
        rings, sides, 4.0f);
}

// Every vertex moved along its direction from the centre by f(direction).
template <class Radius>
Shape Displaced(Shape s, const Radius& radius) {
    for (cVec3& p : s.positions) p = p.Normalized() * radius(p.Normalized());
    return s;
}

// A UV sphere of radius 30 with bumps of 8 % of its radius.
inline Shape BumpySphere(int segments, int rings) {
    return Displaced(UvSphere(segments, rings, 30), [](const cVec3& d) {
        return 30 * (1 + 0.08f * std::sin(7 * d.x) * std::sin(7 * d.y) * std::sin(7 * d.z));
    });
}

}  // namespace retopo::shapes

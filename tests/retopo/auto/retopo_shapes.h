#pragma once
// Closed shapes the automatic retopology was not tuned on, as plain
// positions and triangles: UV spheres, tubes round closed curves (a torus
// knot) and spheres displaced by a bumpy radius. Shared by the retopology
// tests and the retopology benchmark.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "retopo/auto/retopo_input_mesh.h"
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

// A rock: a UV sphere of radius 30 whose radius wanders by up to about
// 15 % over several octaves of uneven waves, as a displaced, weathered
// stone looks.
inline Shape RockySphere(int segments, int rings) {
    return Displaced(UvSphere(segments, rings, 30), [](const cVec3& d) {
        float r = 1;
        float amplitude = 0.07f, frequency = 2.3f;
        for (int octave = 0; octave < 4; ++octave) {
            const float o = float(octave) * 1.7f;
            r += amplitude * std::sin(frequency * d.x + o) * std::sin(frequency * 1.13f * d.y + 2 * o) *
                 std::sin(frequency * 0.91f * d.z + 0.5f + o);
            r += 0.5f * amplitude * std::sin(frequency * 1.7f * (d.x + d.y) + o) * std::cos(frequency * 1.3f * d.z - o);
            amplitude *= 0.5f, frequency *= 2.1f;
        }
        return 30 * r;
    });
}

namespace detail {
// Gradient noise in [0, 1] at p: a hashed unit gradient at each lattice
// point, blended with the quintic fade.
inline float GradientNoise(const cVec3& p) {
    auto hash = [](int x, int y, int z) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
        h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
        return h;
    };
    auto gradient = [&](int x, int y, int z) {
        const uint32_t h = hash(x, y, z);
        const float a = float(h & 0xffffu) / 65535.0f * 2 * kPi;
        const float c = float(h >> 16) / 65535.0f * 2 - 1, s = std::sqrt(std::max(0.0f, 1 - c * c));
        return cVec3(s * std::cos(a), s * std::sin(a), c);
    };
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const int x0 = int(std::floor(p.x)), y0 = int(std::floor(p.y)), z0 = int(std::floor(p.z));
    const cVec3 f(p.x - float(x0), p.y - float(y0), p.z - float(z0));
    const float u = fade(f.x), v = fade(f.y), w = fade(f.z);
    float sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int dx = i & 1, dy = (i >> 1) & 1, dz = i >> 2;
        const float weight = (dx ? u : 1 - u) * (dy ? v : 1 - v) * (dz ? w : 1 - w);
        sum += weight * gradient(x0 + dx, y0 + dy, z0 + dz).Dot(f - cVec3(float(dx), float(dy), float(dz)));
    }
    return std::clamp(0.5f + 0.5f * sum * 1.15f, 0.0f, 1.0f);
}
}  // namespace detail

// A rock with sharp creases: a UV sphere of radius 30 pushed out along its
// directions by "hard" cloud noise (each octave folded, |2n - 1|, so that
// its valleys are V-shaped), four octaves of halving weight, a quarter of
// the radius from lowest to highest, as a displace modifier makes it.
inline Shape HardNoiseRock(int segments, int rings) {
    return Displaced(UvSphere(segments, rings, 30), [](const cVec3& d) {
        float value = 0, amplitude = 1, total = 0;
        cVec3 q = (d + cVec3(14, 3, 0)) * (1 / 0.35f);
        for (int octave = 0; octave < 4; ++octave) {
            value += amplitude * std::fabs(2 * detail::GradientNoise(q) - 1);
            total += amplitude;
            amplitude *= 0.5f, q = q * 2.0f;
        }
        return 30 * (1 + 0.25f * (value / total - 0.5f));
    });
}

namespace detail {
inline float Bump(const cVec3& d, const cVec3& centre, float width) {
    const float c = d.Dot(centre.Normalized());
    return std::exp((c - 1) / (width * width));
}
}  // namespace detail

// The radius factor of a Suzanne-like head along the unit direction d: y
// up, the face towards +z, with a nose, brow ridges, eye sockets, a mouth,
// a chin and large ears.
inline float HeadRadius(const cVec3& d) {
    using detail::Bump;
    float r = 1.0f;
    r += 0.12f * std::max(d.y, 0.0f) * std::max(d.y, 0.0f);                    // a taller cranium
    r -= 0.10f * std::max(-d.y, 0.0f) * (1 - std::max(d.z, 0.0f));            // narrower below
    r += 0.30f * Bump(d, cVec3(0, -0.05f, 1), 0.16f);                         // nose
    r += 0.10f * Bump(d, cVec3(0, -0.3f, 1), 0.3f);                           // muzzle
    for (float side : {-1.0f, 1.0f}) {
        r += 0.07f * Bump(d, cVec3(0.33f * side, 0.32f, 0.9f), 0.2f);          // brow ridge
        r -= 0.06f * Bump(d, cVec3(0.32f * side, 0.15f, 0.93f), 0.12f);        // eye socket
        r += 0.55f * Bump(d, cVec3(side, 0.15f, -0.1f), 0.22f);                // ear
        r += 0.05f * Bump(d, cVec3(0.5f * side, -0.1f, 0.85f), 0.2f);          // cheek
    }
    r -= 0.05f * Bump(d, cVec3(0, -0.45f, 0.9f), 0.12f);                      // mouth
    r += 0.06f * Bump(d, cVec3(0, -0.7f, 0.7f), 0.2f);                        // chin
    return r;
}

// The head remeshed evenly: a cube's faces of n x n cells each, two
// triangles a cell, pushed onto the sphere by equal angles and out to the
// head's radius (radius 40), wound outwards.
inline Shape Head(int n) {
    Shape s;
    std::vector<int> index(size_t((n + 1) * (n + 1) * (n + 1)), -1);
    auto vertex = [&](int a, int b, int c) {
        int& slot = index[size_t(a + (n + 1) * (b + (n + 1) * c))];
        if (slot < 0) {
            auto cube = [n](int i) { return std::tan((float(i) / float(n) * 2 - 1) * kPi / 4); };
            const cVec3 d = cVec3(cube(a), cube(b), cube(c)).Normalized();
            slot = s.Add(d * (40 * HeadRadius(d)));
        }
        return slot;
    };
    auto triangle = [&](int a, int b, int c) {
        const cVec3 &p = s.positions[size_t(a)], &q = s.positions[size_t(b)], &r = s.positions[size_t(c)];
        if (cVec3::Cross(q - p, r - p).Dot(p + q + r) < 0) std::swap(b, c);  // outwards
        s.triangles.push_back({a, b, c});
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {0, n})
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    auto at = [&](int u, int v) {
                        std::array<int, 3> k{};
                        k[size_t(axis)] = side, k[size_t(axis + 1) % 3] = u, k[size_t(axis + 2) % 3] = v;
                        return vertex(k[0], k[1], k[2]);
                    };
                    const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    triangle(a, b, c);
                    triangle(a, c, d);
                }
    return s;
}

// The factor that takes a surface given in any unit (a file's millimetres
// or metres) into the engine's working units, where its lengths (the
// curvature radius of 3, the guide strokes' reach, the grid of the quad
// extraction) were chosen for the temporary volume's voxels: the wanted
// quads then have an edge of kWorkingQuadEdge whatever the model's size:
// 4 voxels, as the wizard's defaults give them (a temporary surface of
// 180,000 triangles, 3000 polygons wanted). 1 when there is no area or no
// polygon count to go by.
constexpr float kWorkingQuadEdge = 4.0f;
inline float WorkingScale(const RetopoInputMesh& surface, int approxPolycount) {
    const comms::cList<int32_t>& indices = surface.mesh.indices;
    const int vertices = surface.mesh.positions.count;
    double area = 0;
    for (int t = 0; t + 2 < indices.count; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertices || b >= vertices || c >= vertices) continue;
        const comms::cVec3& p = surface.mesh.positions[a];
        const comms::cVec3 n = comms::cVec3::Cross(surface.mesh.positions[b] - p, surface.mesh.positions[c] - p);
        area += 0.5 * std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    }
    if (approxPolycount <= 0 || !(area > 0) || !std::isfinite(area)) return 1.0f;
    const double quadEdge = std::sqrt(area / approxPolycount);
    const double scale = kWorkingQuadEdge / quadEdge;
    return std::isfinite(scale) && scale > 0 ? float(scale) : 1.0f;
}

}  // namespace retopo::shapes

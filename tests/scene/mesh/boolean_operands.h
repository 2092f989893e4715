// Closed operand meshes for the mesh boolean tests: plain vertex and
// triangle lists (counter-clockwise seen from outside), free of the
// program's types so that a reference program can build the very same
// meshes.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace boolean_operands {

struct Mesh {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;
};

constexpr double kPi = 3.14159265358979323846;

inline int Point(Mesh& m, double x, double y, double z) {
    m.points.push_back({float(x), float(y), float(z)});
    return int(m.points.size()) - 1;
}

inline void Quad(Mesh& m, int a, int b, int c, int d) {
    m.triangles.push_back({a, b, c});
    m.triangles.push_back({a, c, d});
}

inline Mesh Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    Mesh m;
    for (int i = 0; i < 8; ++i) Point(m, i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    Quad(m, 0, 2, 3, 1);  // z0
    Quad(m, 4, 5, 7, 6);  // z1
    Quad(m, 0, 1, 5, 4);  // y0
    Quad(m, 2, 6, 7, 3);  // y1
    Quad(m, 0, 4, 6, 2);  // x0
    Quad(m, 1, 3, 7, 5);  // x1
    return m;
}

// A prism of n sides about the z axis through (cx, cy): corners on the
// circle of radius r, the first at angle phase; caps fanned from their
// centres.
inline Mesh Cylinder(int n, double cx, double cy, double r, double z0, double z1, double phase) {
    Mesh m;
    const int bottom = Point(m, cx, cy, z0), top = Point(m, cx, cy, z1);
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * kPi * i / n;
        Point(m, cx + r * std::cos(a), cy + r * std::sin(a), z0);
        Point(m, cx + r * std::cos(a), cy + r * std::sin(a), z1);
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const int b0 = 2 + 2 * i, t0 = b0 + 1, b1 = 2 + 2 * j, t1 = b1 + 1;
        Quad(m, b0, b1, t1, t0);
        m.triangles.push_back({bottom, b1, b0});
        m.triangles.push_back({top, t0, t1});
    }
    return m;
}

// The area of the cylinder's n-sided cross-section.
inline double PrismArea(int n, double r) { return 0.5 * n * r * r * std::sin(2 * kPi / n); }

// A torus about the z axis through c: ring radius R, tube radius r.
inline Mesh Torus(double cx, double cy, double cz, double R, double r, int around, int tube) {
    Mesh m;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double u = 2 * kPi * i / around, v = 2 * kPi * j / tube;
            const double w = R + r * std::cos(v);
            Point(m, cx + w * std::cos(u), cy + w * std::sin(u), cz + r * std::sin(v));
        }
    auto at = [&](int i, int j) { return (i % around) * tube + (j % tube); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) Quad(m, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

// A subdivided icosahedron: its corners (not yet on the sphere) and its
// triangles, each level splitting every triangle in four.
inline void SubdividedIcosahedron(int levels, std::vector<std::array<double, 3>>& p,
                                  std::vector<std::array<int, 3>>& f) {
    const double t = (1 + std::sqrt(5.0)) / 2;
    p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
         {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
         {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
         {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (int l = 0; l < levels; ++l) {
        std::vector<std::array<int, 3>> next;
        std::map<std::pair<int, int>, int> mids;
        auto mid = [&](int a, int b) {
            if (a > b) std::swap(a, b);
            const auto found = mids.find({a, b});
            if (found != mids.end()) return found->second;
            p.push_back({(p[a][0] + p[b][0]) / 2, (p[a][1] + p[b][1]) / 2, (p[a][2] + p[b][2]) / 2});
            return mids[{a, b}] = int(p.size()) - 1;
        };
        for (const auto& tri : f) {
            const int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
            next.push_back({tri[0], a, c});
            next.push_back({tri[1], b, a});
            next.push_back({tri[2], c, b});
            next.push_back({a, b, c});
        }
        f = next;
    }
}

// A closed blob shaped like a head: a subdivided icosahedron, stretched
// and dented.
inline Mesh Blob(int levels) {
    Mesh m;
    std::vector<std::array<double, 3>> p;
    SubdividedIcosahedron(levels, p, m.triangles);
    for (const auto& q : p) {
        const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        const double x = q[0] / len, y = q[1] / len, z = q[2] / len;
        const double r = 1 + 0.12 * std::sin(3 * x + 1) * std::cos(2 * y) - 0.1 * std::exp(-8 * (z - 0.3) * (z - 0.3)) * (y > 0);
        Point(m, 0.42 * r * x, 0.5 * r * y, 0.55 * r * z);
    }
    return m;
}

// A geodesic sphere of radius r about c: 20 x 4^levels triangles.
inline Mesh GeodesicSphere(int levels, double cx, double cy, double cz, double r) {
    Mesh m;
    std::vector<std::array<double, 3>> p;
    SubdividedIcosahedron(levels, p, m.triangles);
    for (const auto& q : p) {
        const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        Point(m, cx + r * q[0] / len, cy + r * q[1] / len, cz + r * q[2] / len);
    }
    return m;
}

inline void Move(Mesh& m, double dx, double dy, double dz) {
    for (auto& q : m.points) q = {float(q[0] + dx), float(q[1] + dy), float(q[2] + dz)};
}

}  // namespace boolean_operands

#pragma once
// What a user sees of an automatic retopology: how far the result lies from
// the input and the input from the result (point to triangle, on a sample),
// how many faces it has and whether any face folds over against its
// neighbours. Shared by the retopology tests and the benchmark.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comms/core/math.h"

namespace retopo::coverage {

using comms::cVec3;

struct Triangles {
    std::vector<cVec3> positions;
    std::vector<std::array<int, 3>> triangles;
};

// The point of triangle (a, b, c) nearest to p.
inline cVec3 ClosestOnTriangle(const cVec3& p, const cVec3& a, const cVec3& b, const cVec3& c) {
    const cVec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const cVec3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const cVec3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Triangles filed in cubic cells by their bounding boxes; the distance from
// a point to the nearest one, searched in growing shells of cells.
class TriangleGrid {
public:
    TriangleGrid(const Triangles& t, float cell) : t_(t), cell_(cell) {
        for (int i = 0; i < int(t.triangles.size()); ++i) {
            cVec3 lo = t.positions[size_t(t.triangles[size_t(i)][0])], hi = lo;
            for (int k = 1; k < 3; ++k) {
                const cVec3& p = t.positions[size_t(t.triangles[size_t(i)][size_t(k)])];
                for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
            }
            const auto l = Key(lo), h = Key(hi);
            for (int z = l[2]; z <= h[2]; ++z)
                for (int y = l[1]; y <= h[1]; ++y)
                    for (int x = l[0]; x <= h[0]; ++x) cells_[Hash({x, y, z})].push_back(i);
        }
    }
    // The nearest distance, or limit when nothing lies nearer.
    float Distance(const cVec3& p, float limit) const {
        const auto k = Key(p);
        float best = limit * limit;
        const int rings = int(std::ceil(limit / cell_)) + 1;
        for (int r = 0; r <= rings; ++r) {
            // A shell r cells out holds nothing nearer than (r - 1) cells.
            if (r > 1 && float(r - 1) * cell_ * float(r - 1) * cell_ > best) break;
            for (int z = -r; z <= r; ++z)
                for (int y = -r; y <= r; ++y)
                    for (int x = -r; x <= r; ++x) {
                        if (std::max({std::abs(x), std::abs(y), std::abs(z)}) != r) continue;
                        const auto it = cells_.find(Hash({k[0] + x, k[1] + y, k[2] + z}));
                        if (it == cells_.end()) continue;
                        for (int i : it->second) {
                            const auto& tri = t_.triangles[size_t(i)];
                            const cVec3 q = ClosestOnTriangle(p, t_.positions[size_t(tri[0])],
                                                              t_.positions[size_t(tri[1])],
                                                              t_.positions[size_t(tri[2])]);
                            best = std::min(best, p.DistanceSq(q));
                        }
                    }
        }
        return std::sqrt(best);
    }

private:
    std::array<int, 3> Key(const cVec3& p) const {
        return {int(std::floor(p.x / cell_)), int(std::floor(p.y / cell_)), int(std::floor(p.z / cell_))};
    }
    static int64_t Hash(const std::array<int, 3>& k) {
        return (int64_t(k[0]) * 73856093) ^ (int64_t(k[1]) * 19349663) ^ (int64_t(k[2]) * 83492791);
    }
    const Triangles& t_;
    float cell_;
    std::unordered_map<int64_t, std::vector<int>> cells_;
};

// The sample points of a surface: its vertices and its triangles' centroids,
// at most about `most` of them, evenly strided.
inline std::vector<cVec3> Samples(const Triangles& t, size_t most) {
    std::vector<cVec3> all;
    for (const cVec3& p : t.positions) all.push_back(p);
    for (const auto& tri : t.triangles)
        all.push_back((t.positions[size_t(tri[0])] + t.positions[size_t(tri[1])] + t.positions[size_t(tri[2])]) *
                      (1.0f / 3));
    if (all.size() <= most) return all;
    std::vector<cVec3> some;
    const double step = double(all.size()) / double(most);
    for (double i = 0; i < double(all.size()); i += step) some.push_back(all[size_t(i)]);
    return some;
}

inline float Diagonal(const Triangles& t) {
    if (t.positions.empty()) return 0;
    cVec3 lo = t.positions[0], hi = lo;
    for (const cVec3& p : t.positions)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    return (hi - lo).Length();
}

// The largest distance from a sample of `from` to the surface `to`.
inline float LargestDistance(const Triangles& from, const Triangles& to, float cell, float limit) {
    const TriangleGrid grid(to, cell);
    float worst = 0;
    for (const cVec3& p : Samples(from, 20000)) worst = std::max(worst, grid.Distance(p, limit));
    return worst;
}

struct Figures {
    int faces = 0;
    float inputToResult = 0, resultToInput = 0;  // shares of the input's diagonal
    int folded = 0;                              // edges whose two faces turn against each other
};

// Polygons are given as corner lists; each is fanned into triangles for the
// distances. A fold is an edge shared by two polygons whose normals point
// more than 120 degrees apart.
inline Figures Measure(const Triangles& input, const std::vector<cVec3>& positions,
                       const std::vector<std::vector<int>>& polygons) {
    Figures f;
    f.faces = int(polygons.size());
    Triangles result;
    result.positions = positions;
    std::vector<cVec3> normals;
    std::map<std::pair<int, int>, std::vector<int>> edgeFaces;
    for (const std::vector<int>& p : polygons) {
        cVec3 n(0, 0, 0);
        for (size_t k = 0; k < p.size(); ++k) {
            const cVec3 &a = positions[size_t(p[k])], &b = positions[size_t(p[(k + 1) % p.size()])];
            n += cVec3::Cross(a, b);
            edgeFaces[{std::min(p[k], p[(k + 1) % p.size()]), std::max(p[k], p[(k + 1) % p.size()])}].push_back(
                int(normals.size()));
        }
        normals.push_back(n.Normalized());
        for (size_t k = 1; k + 1 < p.size(); ++k) result.triangles.push_back({p[0], p[k], p[k + 1]});
    }
    for (const auto& [edge, list] : edgeFaces)
        if (list.size() == 2 && normals[size_t(list[0])].Dot(normals[size_t(list[1])]) < -0.5f) ++f.folded;
    const float diagonal = Diagonal(input);
    if (diagonal <= 0 || result.triangles.empty()) {
        f.inputToResult = f.resultToInput = 1;
        return f;
    }
    const float cell = diagonal / 64, limit = diagonal;
    f.inputToResult = LargestDistance(input, result, cell, limit) / diagonal;
    f.resultToInput = LargestDistance(result, input, cell, limit) / diagonal;
    return f;
}

}  // namespace retopo::coverage

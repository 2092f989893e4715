#pragma once
// Small polygon meshes for the repair and quadrangulation tests, and the
// questions the tests ask of them.

#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "comms/io/polymesh.h"

namespace retopo::fixture {

inline void AddPolygon(comms::PolyMesh& m, std::initializer_list<int> corners) {
    m.AddHeader(int(corners.size()), 0, 0);
    for (int v : corners) m.AddCorner(v, -1, -1);
}
inline void AddPolygon(comms::PolyMesh& m, const std::vector<int>& corners) {
    m.AddHeader(int(corners.size()), 0, 0);
    for (int v : corners) m.AddCorner(v, -1, -1);
}

inline std::vector<std::vector<int>> Polygons(const comms::PolyMesh& m) {
    std::vector<std::vector<int>> out;
    for (int h = 0; h < m.polygons.count;) {
        const int n = m.polygons[h].a;
        std::vector<int> c;
        for (int k = 1; k <= n; ++k) c.push_back(m.polygons[h + k].a);
        out.push_back(c);
        h += n + 1;
    }
    return out;
}

// Directed edge -> times used.
inline std::map<std::pair<int, int>, int> DirectedEdges(const comms::PolyMesh& m) {
    std::map<std::pair<int, int>, int> edges;
    for (const std::vector<int>& c : Polygons(m))
        for (size_t k = 0; k < c.size(); ++k) ++edges[{c[k], c[(k + 1) % c.size()]}];
    return edges;
}

// Every directed edge once, with its reverse: closed and consistently wound.
inline bool ClosedAndOriented(const comms::PolyMesh& m) {
    const auto edges = DirectedEdges(m);
    for (const auto& [e, count] : edges)
        if (count != 1 || !edges.count({e.second, e.first})) return false;
    return !edges.empty();
}

// An n-sided prism around the z axis: bottom ring 0 .. n-1, top ring
// n .. 2n-1, side quads, and the caps unless left out; wound outward.
inline void Prism(comms::PolyMesh& m, int n, bool bottom = true, bool top = true, float r = 10.0f) {
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            m.positions.Add(comms::cVec3(r * std::cos(a), r * std::sin(a), ring ? 5.0f : 0.0f));
        }
    for (int i = 0; i < n; ++i) AddPolygon(m, {i, (i + 1) % n, n + (i + 1) % n, n + i});
    std::vector<int> cap;
    if (bottom) {
        for (int i = n - 1; i >= 0; --i) cap.push_back(i);
        AddPolygon(m, cap);
    }
    if (top) {
        cap.clear();
        for (int i = 0; i < n; ++i) cap.push_back(n + i);
        AddPolygon(m, cap);
    }
}

// A triangulated latitude-longitude sphere about the origin, wound outward.
inline void Sphere(comms::PolyMesh& m, int longitudes, int latitudes, float r) {
    m.positions.Add(comms::cVec3(0, 0, r));
    for (int j = 1; j < latitudes; ++j) {
        const float t = 3.14159265f * float(j) / float(latitudes);
        for (int i = 0; i < longitudes; ++i) {
            const float a = 6.2831853f * (float(i) + 0.5f) / float(longitudes);
            m.positions.Add(comms::cVec3(r * std::sin(t) * std::cos(a), r * std::sin(t) * std::sin(a), r * std::cos(t)));
        }
    }
    const int south = m.positions.Add(comms::cVec3(0, 0, -r));
    auto at = [&](int j, int i) { return 1 + (j - 1) * longitudes + (i % longitudes); };
    for (int i = 0; i < longitudes; ++i) AddPolygon(m, {0, at(1, i), at(1, i + 1)});
    for (int j = 1; j + 1 < latitudes; ++j)
        for (int i = 0; i < longitudes; ++i) {
            AddPolygon(m, {at(j, i), at(j + 1, i), at(j + 1, i + 1)});
            AddPolygon(m, {at(j, i), at(j + 1, i + 1), at(j, i + 1)});
        }
    for (int i = 0; i < longitudes; ++i) AddPolygon(m, {south, at(latitudes - 1, i + 1), at(latitudes - 1, i)});
}

}  // namespace retopo::fixture

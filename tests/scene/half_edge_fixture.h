/*
 * Builds indexed triangle lists in memory and hands each back as an ExtractedMesh by value. Each
 * shape generator works out its positions and corner indices, then passes them to one shared
 * packer. Triangles share vertices by index, so neighbours can be matched along an edge without
 * comparing positions.
 */
#pragma once
// Small triangle meshes for the half-edge mesh tests.

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "comms/core/math.h"
#include "voxel/core/extracted_mesh.h"

namespace scene::test {

// Copies both lists in order and checks nothing: indices must come in threes and stay below the
// number of positions. Only these two arrays are filled here.
inline voxel::ExtractedMesh MakeMesh(const std::vector<comms::cVec3>& positions, const std::vector<int>& indices) {
    voxel::ExtractedMesh mesh;
    for (const comms::cVec3& p : positions) mesh.positions.Add(p);
    for (int i : indices) mesh.indices.Add(i);
    return mesh;
}

// A closed tetrahedron with outward faces.
inline voxel::ExtractedMesh Tetrahedron(float offset = 0) {
    // The offset moves the shape along x only.
    return MakeMesh({{offset, 0, 0}, {offset + 1, 0, 0}, {offset, 1, 0}, {offset, 0, 1}},
                    {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
}

// A flat (w + 1) x (h + 1) grid in the xy plane, each cell split along the
// same diagonal: every interior vertex has valence 6.
inline voxel::ExtractedMesh Grid(int w, int h) {
    std::vector<comms::cVec3> p;
    std::vector<int> t;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) p.push_back({float(x), float(y), 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With w = 2, cell (1, 0) gives a = 1, b = 2, c = 4, d = 5; both triangles run
            // anticlockwise seen from +z and share the diagonal a-d.
            int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            t.insert(t.end(), {a, b, d, a, d, c});
        }
    return MakeMesh(p, t);
}

// The unit icosahedron subdivided `levels` times, projected onto the sphere.
inline voxel::ExtractedMesh Icosphere(int levels) {
    const float g = (1 + std::sqrt(5.0f)) / 2;
    std::vector<comms::cVec3> p = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                                   {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    std::vector<int> t = {0, 11, 5, 0, 5, 1,  0, 1, 7,   0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2,
                          10, 7, 6, 7, 1, 8,  3, 9, 4,   3, 4, 2,  3, 2, 6,   3, 6, 8, 3, 8, 9,  4, 9, 5,
                          2, 4, 11, 6, 2, 10, 8, 6, 7,   9, 8, 1};
    for (comms::cVec3& v : p) v.Normalize();
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            // The two triangles at an edge walk it in opposite directions, so the key is sorted to
            // give both the same midpoint; separate copies would open the surface.
            auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            comms::cVec3 m = (p[size_t(a)] + p[size_t(b)]) * 0.5f;
            m.Normalize();
            p.push_back(m);
            return mid[key] = int(p.size()) - 1;
        };
        std::vector<int> next;
        for (size_t i = 0; i < t.size(); i += 3) {
            int a = t[i], b = t[i + 1], c = t[i + 2];
            int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the middle one keep the parent's winding. One level turns
            // 20 triangles into 80 and 12 vertices into 42.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        t.swap(next);
    }
    return MakeMesh(p, t);
}

}  // namespace scene::test

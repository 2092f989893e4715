#pragma once
// Checks on polygon meshes that many tests share.

#include <map>
#include <utility>

#include "comms/io/polymesh.h"

namespace testing_support {

// True when the mesh has polygons and every directed polygon edge is used
// once and its reverse once (a closed, consistently wound surface).
inline bool IsClosedPolyMesh(const comms::PolyMesh& m) {
    std::map<std::pair<int, int>, int> edges;
    for (int i = 0; i < m.polygons.count;) {
        const int n = m.polygons[i].a;
        if (n <= 0 || i + n >= m.polygons.count) return false;
        for (int k = 0; k < n; ++k) ++edges[{m.polygons[i + 1 + k].a, m.polygons[i + 1 + (k + 1) % n].a}];
        i += n + 1;
    }
    for (const auto& [e, count] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (count != 1 || back == edges.end() || back->second != 1) return false;
    }
    return !edges.empty();
}

}  // namespace testing_support

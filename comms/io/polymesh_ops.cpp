#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comms/core/log.h"
#include "comms/io/polymesh.h"

namespace comms {

namespace {

// Whether every corner of the polygon at header h names a position.
bool CornersInRange(const PolyMesh& mesh, int h) {
    const int n = mesh.polygons[h].a, positions = mesh.positions.count;
    for (int k = h + 1; k <= h + n; ++k) {
        const int v = mesh.polygons[k].a;
        if (v < 0 || v >= positions) return false;
    }
    return true;
}

// Counts the skipped polygons of one call and logs them once at the end.
struct SkipLog {
    const PolyMesh& mesh;
    const char* operation;
    int skipped = 0;
    bool broken = false;
    ~SkipLog() {
        if (skipped)
            LogMessage("%s: %d polygon(s) of mesh \"%s\" name positions outside its list; skipped", operation,
                       skipped, mesh.name.c_str());
        if (broken)
            LogMessage("%s: the polygon list of mesh \"%s\" ends inside a polygon; the rest is ignored", operation,
                       mesh.name.c_str());
    }
};

// Runs fn(h) for every whole polygon whose corners are in range.
template <class Fn>
void ForEachValidPolygon(const PolyMesh& mesh, SkipLog& log, Fn fn) {
    log.broken = !ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (CornersInRange(mesh, h))
            fn(h);
        else
            ++log.skipped;
    });
}

}  // namespace

bool PolyMesh::IsAllTriangles() const {
    // A stream that ends inside a polygon is not all triangles: Triangulate
    // then rebuilds it without the broken end.
    bool all = true;
    const bool whole = ForEachRawPolygon(polygons, [&](int h, int) { all = all && polygons[h].a == 3; });
    return all && whole;
}

void PolyMesh::TriangulateTo(cList<RawPolyRecord>& out) const {
    out.Reset();
    out.GrowIfNeeded(polygons.count);
    SkipLog log{*this, "Triangulate"};
    // Where each quad's two triangles went, with the polygon's header.
    std::vector<std::pair<int, int>> quads;
    ForEachValidPolygon(*this, log, [&](int h) {
        const RawPolyRecord* p = polygons.items + h;
        const int n = p[0].a;
        if (n < 3) return;
        const RawPolyRecord header{3, p[0].b, p[0].c};
        auto add = [&](int i, int j, int k) {
            out.Add(header);
            out.Add(p[1 + i]);
            out.Add(p[1 + j]);
            out.Add(p[1 + k]);
        };
        if (n == 4) {
            quads.emplace_back(out.count, h);
            const float d02 = positions[p[1].a].Distance(positions[p[3].a]);
            const float d13 = positions[p[2].a].Distance(positions[p[4].a]);
            if (d13 * 1.01f > d02) {
                add(0, 1, 2);
                add(2, 3, 0);
            } else {
                add(1, 2, 3);
                add(3, 0, 1);
            }
            return;
        }
        for (int k = 1; k <= n - 2; ++k) add(0, k, k + 1);
    });
    if (quads.empty()) return;
    // Two folded quads that share three corners (as on a mirror plane) would
    // both give the triangle of those corners: such a quad is split on its
    // other diagonal, so that no triangle is written twice.
    struct TriangleHash {
        size_t operator()(const std::array<int, 3>& t) const {
            return (size_t(uint32_t(t[0])) * 0x9E3779B97F4A7C15ull) ^ (size_t(uint32_t(t[1])) * 0xC2B2AE3D27D4EB4Full) ^
                   size_t(uint32_t(t[2]));
        }
    };
    auto key = [&](int at) {
        std::array<int, 3> t = {out[at + 1].a, out[at + 2].a, out[at + 3].a};
        std::sort(t.begin(), t.end());
        return t;
    };
    std::unordered_map<std::array<int, 3>, int, TriangleHash> uses;
    uses.reserve(size_t(out.count / 4));
    for (int at = 0; at < out.count; at += 4) ++uses[key(at)];
    for (const auto& [at, h] : quads) {
        const std::array<int, 3> a = key(at), b = key(at + 4);
        if (uses[a] < 2 && uses[b] < 2) continue;
        const RawPolyRecord* p = polygons.items + h;
        const bool onFirst = out[at + 1].a == p[1].a;  // split on c0-c2 now
        const int order[2][6] = {{1, 2, 3, 3, 0, 1}, {0, 1, 2, 2, 3, 0}};
        const int* o = order[onFirst ? 0 : 1];
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k) out[at + 4 * t + 1 + k] = p[1 + o[3 * t + k]];
        const std::array<int, 3> c = key(at), d = key(at + 4);
        if (uses[c] > 0 || uses[d] > 0) {
            // The other split repeats a triangle as well: the first one stays.
            const int* back = order[onFirst ? 1 : 0];
            for (int t = 0; t < 2; ++t)
                for (int k = 0; k < 3; ++k) out[at + 4 * t + 1 + k] = p[1 + back[3 * t + k]];
            continue;
        }
        --uses[a], --uses[b];
        ++uses[c], ++uses[d];
    }
}

void PolyMesh::Triangulate() {
    if (IsAllTriangles()) return;
    cList<RawPolyRecord> out;
    TriangulateTo(out);
    polygons = std::move(out);
}

void PolyMesh::ComputeNormals() {
    normals.Reset();
    if (positions.count == 0) return;
    normals.SetCount(positions.count, cVec3::Zero);
    SkipLog log{*this, "ComputeNormals"};
    ForEachRawPolygon(polygons, [&](int h, int) {
        RawPolyRecord* p = polygons.items + h;
        const int n = p[0].a;
        if (!CornersInRange(*this, h)) {
            // The corners keep no normal index into the new list.
            for (int k = 1; k <= n; ++k) p[k].c = -1;
            ++log.skipped;
            return;
        }
        for (int k = 1; k <= n; ++k) p[k].c = p[k].a;
        if (n < 3) return;
        cVec3 c = cVec3::Zero;
        for (int k = 1; k <= n; ++k) c += positions[p[k].a];
        c *= 1.0f / float(n);
        for (int k = 0; k < n; ++k) {
            const int v = p[1 + k].a, w = p[1 + (k + 1) % n].a;
            normals[v] += cVec3::Cross(positions[v] - c, positions[w] - c);
        }
    });
    for (cVec3& v : normals) v.NormalizeOr(cVec3::AxisZ);
}

void PolyMesh::RemoveUnusedVertices() {
    const int old = positions.count;
    cList<int> map;
    map.SetCount(old, -1);
    // Corners outside the list (of broken polygons) stay outside it: their
    // indices are past the old end or negative, and the list only shrinks.
    // The broken polygons are counted on the first walk only: on the second
    // the list is already shorter while the corners still hold old indices.
    SkipLog log{*this, "RemoveUnusedVertices"};
    auto eachCorner = [&](bool count, auto fn) {
        log.broken = !ForEachRawPolygon(polygons, [&](int h, int) {
            if (count && !CornersInRange(*this, h)) ++log.skipped;
            for (int k = h + 1; k <= h + polygons[h].a; ++k)
                if (polygons[k].a >= 0 && polygons[k].a < old) fn(polygons[k].a);
        });
    };
    eachCorner(true, [&](int& v) { map[v] = 0; });
    int kept = 0;
    for (int i = 0; i < old; ++i) {
        if (map[i] < 0) continue;
        if (kept != i) positions[kept] = positions[i];
        map[i] = kept++;
    }
    positions.count = kept;
    eachCorner(false, [&](int& v) { v = map[v]; });
}

void PolyMesh::ReverseWinding() {
    ForEachRawPolygon(polygons, [&](int h, int) {
        RawPolyRecord* c = polygons.items + h + 1;
        const int n = polygons[h].a;
        for (int i = 0; i < n / 2; ++i) std::swap(c[i], c[n - 1 - i]);
    });
}

void PolyMesh::Clear() {
    positions.Reset();
    uvs.Reset();
    normals.Reset();
    bytes.Reset();
    polygons.Reset();
    name = "";
}

float VectorAngle(const cVec3& a, const cVec3& b) {
    const float d = a.Normalized().Dot(b.Normalized());
    return std::acos(d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d));
}

}  // namespace comms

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

// The cage is the mesh whose one Catmull-Clark step puts every vertex where
// the mesh has it now: with S the vertex rule of that step (a vertex of
// valence k with m faces moves to ((k - 3) P + 2 R + F) / k, R the mean of
// its edge midpoints and F the mean of its face centres), the new positions
// P minimise |S P - X|^2 (conjugate gradients on the normal equations, from
// X). Vertices on a border, and those no polygon uses, keep their place.
void PolyMesh::FitCoarseCage() {
    const int n = positions.count;
    if (n == 0) return;
    struct Weight {
        int column;
        float value;
    };
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(n)), faces(static_cast<size_t>(n));
    std::vector<std::vector<int>> faceCorners;
    std::map<std::pair<int, int>, int> edgeUses;
    {
        SkipLog log{*this, "FitCoarseCage"};
        ForEachValidPolygon(*this, log, [&](int h) {
            const int count = polygons[h].a;
            if (count < 3) return;
            std::vector<int> corners;
            for (int k = 1; k <= count; ++k) corners.push_back(polygons[h + k].a);
            const int f = int(faceCorners.size());
            for (int k = 0; k < count; ++k) {
                const int a = corners[size_t(k)], b = corners[size_t((k + 1) % count)];
                if (a == b) continue;
                ++edgeUses[{std::min(a, b), std::max(a, b)}];
                for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                    std::vector<int>& list = neighbours[size_t(from)];
                    if (std::find(list.begin(), list.end(), to) == list.end()) list.push_back(to);
                }
                std::vector<int>& fl = faces[size_t(a)];
                if (fl.empty() || fl.back() != f) fl.push_back(f);
            }
            faceCorners.push_back(std::move(corners));
        });
    }
    std::vector<bool> fixed(size_t(n), false);
    for (const auto& [edge, uses] : edgeUses)
        if (uses != 2) fixed[size_t(edge.first)] = fixed[size_t(edge.second)] = true;
    // The rows of S.
    std::vector<std::vector<Weight>> rows(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) {
        const std::vector<int>& nb = neighbours[size_t(v)];
        const std::vector<int>& fs = faces[size_t(v)];
        std::vector<Weight>& row = rows[size_t(v)];
        if (fixed[size_t(v)] || nb.size() < 3 || fs.empty()) {
            row.push_back({v, 1.0f});
            continue;
        }
        const float k = float(nb.size()), m = float(fs.size());
        std::map<int, float> w;
        w[v] += (k - 3) / k + 1.0f / k;  // the own share of the edge midpoints
        for (int u : nb) w[u] += 1.0f / (k * k);
        for (int f : fs) {
            const std::vector<int>& c = faceCorners[size_t(f)];
            for (int u : c) w[u] += 1.0f / (k * m * float(c.size()));
        }
        for (const auto& [column, value] : w) row.push_back({column, value});
    }
    auto apply = [&](const std::vector<cVec3>& in, std::vector<cVec3>& out) {
        for (int v = 0; v < n; ++v) {
            cVec3 sum = cVec3::Zero;
            for (const Weight& e : rows[size_t(v)]) sum += in[size_t(e.column)] * e.value;
            out[size_t(v)] = sum;
        }
    };
    auto applyTransposed = [&](const std::vector<cVec3>& in, std::vector<cVec3>& out) {
        std::fill(out.begin(), out.end(), cVec3::Zero);
        for (int v = 0; v < n; ++v)
            for (const Weight& e : rows[size_t(v)]) out[size_t(e.column)] += in[size_t(v)] * e.value;
    };
    auto dot = [](const std::vector<cVec3>& a, const std::vector<cVec3>& b) {
        double d = 0;
        for (size_t i = 0; i < a.size(); ++i) d += double(a[i].Dot(b[i]));
        return d;
    };
    std::vector<cVec3> x(positions.items, positions.items + n), target = x;
    std::vector<cVec3> sx(static_cast<size_t>(n)), r(static_cast<size_t>(n)), p(static_cast<size_t>(n)), sp(static_cast<size_t>(n)), q(static_cast<size_t>(n));
    // r = S^T (X - S x), the residual of the normal equations.
    apply(x, sx);
    for (int v = 0; v < n; ++v) sx[size_t(v)] = target[size_t(v)] - sx[size_t(v)];
    applyTransposed(sx, r);
    p = r;
    double rr = dot(r, r);
    const double start = rr;
    for (int iteration = 0; iteration < 4 * n + 50 && rr > start * 1e-14 && rr > 1e-30; ++iteration) {
        apply(p, sp);
        applyTransposed(sp, q);
        const double pq = dot(p, q);
        if (!(pq > 0)) break;
        const float alpha = float(rr / pq);
        for (int v = 0; v < n; ++v) {
            x[size_t(v)] += p[size_t(v)] * alpha;
            r[size_t(v)] -= q[size_t(v)] * alpha;
        }
        const double next = dot(r, r);
        const float beta = float(next / rr);
        rr = next;
        for (int v = 0; v < n; ++v) p[size_t(v)] = r[size_t(v)] + p[size_t(v)] * beta;
    }
    for (int v = 0; v < n; ++v)
        if (std::isfinite(x[size_t(v)].x) && std::isfinite(x[size_t(v)].y) && std::isfinite(x[size_t(v)].z))
            positions[v] = x[size_t(v)];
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

// Quad refinement: counts of inner points settled along strips of quads,
// sharp edges found from face normals, then each quad split into its grid.
#include "voxel/primitives/quad_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "comms/io/polymesh.h"

namespace voxel {

using comms::cVec3;

namespace {

// Counts only grow and are capped, so the spreading normally settles well before this many passes.
// If it stops here first, the counts reached so far are used as they are.
constexpr int kMaxPasses = 100;
// The cosine of about 26 degrees: faces whose normals differ by more than that meet at a sharp
// edge.
constexpr float kSharpDot = 0.9f;
// Measured in segments, not world units: a support point lies a tenth of one segment from its end.
constexpr float kSupport = 0.1f;
// Counts are capped so that a tiny step cannot ask for a mesh that fills
// memory.
constexpr int kMaxCount = 1024;

// A key for a directed edge, so (3, 7) and (7, 3) differ. The cast of b to unsigned keeps a sign
// extension from overwriting the upper half that holds a.
uint64_t Ordered(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }
// The smaller index goes first, so both quads on an edge find the same entry whichever way they
// walk it.
uint64_t Unordered(int a, int b) { return a < b ? Ordered(a, b) : Ordered(b, a); }

// Sums the cross products of the four triangles round the centre, so a bent quad still gets one
// averaged normal. A collapsed quad returns zero; its dot product with any finite normal is 0,
// which makes the edges it shares with other quads sharp.
cVec3 FaceNormal(const comms::PolyMesh& mesh, const int v[4]) {
    cVec3 c(0, 0, 0);
    for (int k = 0; k < 4; ++k) c += mesh.positions[v[k]];
    c = c * 0.25f;
    cVec3 n(0, 0, 0);
    for (int k = 0; k < 4; ++k)
        n += cVec3::Cross(mesh.positions[v[(k + 1) % 4]] - c, mesh.positions[v[k]] - c);
    const float l = n.Length();
    return l > 0 ? n * (1.0f / l) : n;
}

// The fraction of point i (1..k) strictly inside a side of k inner points,
// with a support point beside a sharp start (s) or end (e).
float Fraction(int i, int k, int s, int e) {
    // Only the n ordinary points divide the side evenly. For k = 4 with both ends sharp, n is 2
    // and the fractions are 0.033, 0.333, 0.667 and 0.967. Callers pass k of at least 2, so n + 1
    // is never zero.
    const int n = k - s - e;
    if (i == 1 && s) return kSupport / float(n + 1);
    if (i == k && e) return (float(n + 1) - kSupport) / float(n + 1);
    return float(i - s) / float(n + 1);
}

}  // namespace

void RefineQuadMesh(comms::PolyMesh& mesh, const comms::cMat4& m, float step) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(step > 0) || !std::isfinite(step)) return;
    // The quads' stream positions; any other polygon (or a broken stream)
    // leaves the mesh as it is.
    std::vector<int> quads;
    // Everything is checked before the first write, so a return from this loop leaves the mesh
    // untouched. A quad takes five records: a header whose a is 4, then four corner indices.
    for (int i = 0; i < mesh.polygons.count;) {
        if (mesh.polygons[i].a != 4 || i + 4 >= mesh.polygons.count) return;
        for (int k = 1; k <= 4; ++k) {
            const int v = mesh.polygons[i + k].a;
            if (v < 0 || v >= mesh.positions.count) return;
        }
        quads.push_back(i);
        i += 5;
    }
    if (quads.empty()) return;
    // Corners are read by stream position, not through a pointer, because the stream grows in step
    // 3. A quad's own records are overwritten only in its own turn, so later quads still read
    // their original corners.
    auto corners = [&](int q, int v[4]) {
        for (int k = 0; k < 4; ++k) v[k] = mesh.polygons[q + 1 + k].a;
    };

    // 1. Counts spread across opposite edges until they settle.
    std::unordered_map<uint64_t, int> counts;
    std::unordered_map<uint64_t, std::vector<int>> faces;
    // The inner points an edge asks for by its length in the world. With a length of 3.2 and a
    // step of 1, floor(2.7) gives 2.
    auto wanted = [&](int a, int b) {
        const float l = (m.TransformPoint(mesh.positions[a]).ToVec3() - m.TransformPoint(mesh.positions[b]).ToVec3())
                            .Length();
        const float c = std::floor(l / step - 0.5f);
        // The clamp comes before the conversion, since converting an out-of-range float to int is
        // undefined. An edge shorter than half a step would give -1 and becomes 0.
        return std::isfinite(c) ? int(std::clamp(c, 0.0f, float(kMaxCount))) : 0;
    };
    // Raising one edge can raise the opposite edge of a quad already visited, so passes repeat
    // until one changes nothing.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool changed = false;
        for (int q : quads) {
            int v[4];
            corners(q, v);
            for (int pair = 0; pair < 2; ++pair) {
                // Pair 0 is sides 0-1 and 2-3, pair 1 is sides 1-2 and 3-0. Opposite sides must
                // agree for the grid to close.
                const int e[2][2] = {{v[pair], v[pair + 1]}, {v[pair + 2], v[(pair + 3) % 4]}};
                int C = 0;
                for (const auto& edge : e) {
                    const uint64_t key = Unordered(edge[0], edge[1]);
                    std::vector<int>& f = faces[key];
                    // Later passes meet the same quad again, and it must be listed only once per
                    // edge.
                    if (std::find(f.begin(), f.end(), q) == f.end()) f.push_back(q);
                    int c = wanted(edge[0], edge[1]);
                    auto it = counts.find(key);
                    if (it != counts.end()) c = std::max(c, it->second);
                    C = std::max(C, c);
                }
                for (const auto& edge : e) {
                    // Both edges take the larger demand: 2 against 5 makes both 5. A new entry
                    // counts as a change, so a second pass confirms the first.
                    auto [it, fresh] = counts.try_emplace(Unordered(edge[0], edge[1]), C);
                    if (fresh || it->second != C) changed = true;
                    it->second = C;
                }
            }
        }
        if (!changed) break;
    }

    // 2. Sharp edges between faces that meet at a crease.
    std::unordered_map<uint64_t, cVec3> normals;
    for (int q : quads) {
        int v[4];
        corners(q, v);
        normals[uint64_t(q)] = FaceNormal(mesh, v);
    }
    std::unordered_map<uint64_t, bool> sharp;
    for (const auto& [key, f] : faces) {
        bool s = false;
        // One pair over the limit is enough, which also covers edges with more than two faces. A
        // border edge has a single face and is never sharp.
        for (size_t i = 0; i < f.size() && !s; ++i)
            for (size_t j = i + 1; j < f.size() && !s; ++j) s = normals[f[i]].Dot(normals[f[j]]) < kSharpDot;
        if (s) sharp[key] = true;
    }
    auto isSharp = [&](int a, int b) { return sharp.count(Unordered(a, b)) != 0; };

    // 3. Every quad split into its grid; sides shared with a split
    // neighbour reuse its points in reverse.
    // Room for all that is added, made once.
    {
        // Summed in 64 bits, because the totals may exceed an int. The first cell reuses the
        // quad's own records, hence the minus one: with counts of 0 there are 9 cells, and 8 new
        // ones take 40 records.
        long long points = mesh.positions.count, records = mesh.polygons.count;
        for (const auto& [key, c] : counts) points += c + 2;
        for (int q : quads) {
            int v[4];
            corners(q, v);
            const long long m1 = counts[Unordered(v[0], v[1])] + 2, o1 = counts[Unordered(v[1], v[2])] + 2;
            points += m1 * o1;
            records += ((m1 + 1) * (o1 + 1) - 1) * 5;
        }
        if (points < (1LL << 31) && records < (1LL << 31)) {
            mesh.positions.SetCapacity(int(points));
            mesh.polygons.SetCapacity(int(records));
        }
    }
    std::unordered_map<uint64_t, std::vector<int>> edgePoints;
    for (int q : quads) {
        int v[4];
        corners(q, v);
        // The two extra points leave room for a support point at each end; at an end that is not
        // sharp, the extra point joins the even spacing.
        const int m1 = counts[Unordered(v[0], v[1])] + 2, o1 = counts[Unordered(v[1], v[2])] + 2;
        const int s01 = isSharp(v[0], v[1]), s12 = isSharp(v[1], v[2]), s23 = isSharp(v[2], v[3]),
                  s30 = isSharp(v[3], v[0]);
        const int sideSharp[4] = {s01, s12, s23, s30};
        std::vector<int> sides[4];
        for (int s = 0; s < 4; ++s) {
            const int a = v[s], b = v[(s + 1) % 4];
            const int k = (s % 2 == 0) ? m1 : o1;
            std::vector<int>& side = sides[s];
            side.push_back(a);
            // A neighbour wound the same way walks the shared edge from b to a, so its points are
            // looked up under that key and taken backwards. They are reused only if their number
            // fits this side.
            auto back = edgePoints.find(Ordered(b, a));
            if (back != edgePoints.end() && int(back->second.size()) == k) {
                side.insert(side.end(), back->second.rbegin(), back->second.rend());
            } else {
                // The adjoining sides decide the support points here: the loop beside a sharp edge
                // crosses the sides that meet it.
                const int S = sideSharp[(s + 3) % 4], E = sideSharp[(s + 1) % 4];
                // Taken as copies, because the loop below appends to the same array.
                const cVec3 A = mesh.positions[a], B = mesh.positions[b];
                std::vector<int>& made = edgePoints[Ordered(a, b)];
                made.clear();
                for (int i = 1; i <= k; ++i) {
                    made.push_back(mesh.positions.Add(A + (B - A) * Fraction(i, k, S, E)));
                    side.push_back(made.back());
                }
            }
            side.push_back(b);
        }
        const cVec3 P0 = mesh.positions[v[0]], P1 = mesh.positions[v[1]], P2 = mesh.positions[v[2]],
                    P3 = mesh.positions[v[3]];
        const int W = m1 + 2, H = o1 + 2;
        std::vector<int> grid(size_t(W) * H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                // Sides 2 and 3 run against i and j, so they are read from their far end. Border
                // nodes come from the sides, which keeps neighbouring quads welded.
                int& g = grid[size_t(j) * W + i];
                if (i == 0)
                    g = sides[3][o1 + 1 - j];
                else if (i == m1 + 1)
                    g = sides[1][j];
                else if (j == 0)
                    g = sides[0][i];
                else if (j == o1 + 1)
                    g = sides[2][m1 + 1 - i];
                else {
                    // The same fractions as on the sides, so inner rows line up with the border
                    // points.
                    const float u = Fraction(i, m1, s30, s12), w = Fraction(j, o1, s01, s23);
                    // Bilinear blend of the four corners; at u = w = 1 the terms reduce to P2.
                    g = mesh.positions.Add(P0 + (P1 - P0) * u + (P3 - P0) * w + (P0 - P1 + P2 - P3) * (u * w));
                }
            }
        bool first = true;
        for (int j = 0; j <= o1; ++j)
            for (int i = 0; i <= m1; ++i) {
                const int cell[4] = {grid[size_t(j) * W + i], grid[size_t(j) * W + i + 1],
                                     grid[size_t(j + 1) * W + i + 1], grid[size_t(j + 1) * W + i]};
                // The first cell takes over the original quad's records, so nothing has to be
                // removed from the stream.
                if (first) {
                    for (int k = 0; k < 4; ++k) mesh.polygons[q + 1 + k].a = cell[k];
                    first = false;
                    continue;
                }
                mesh.AddHeader(4, 0, 0);
                for (int c : cell) mesh.AddCorner(c);
            }
    }
}

}  // namespace voxel

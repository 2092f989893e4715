/*
 * Edits a polygon mesh with the help of two side tables: a map from directed edges to the face
 * that runs along them, and a corner count per vertex. Attach fills both, so it comes before the
 * other operations. Splits and collapses take a face's edges out of the map, rewrite the stream
 * and enter the changed faces again. The pentagon and triangle fixes use the map to cross strips
 * of quads and then collapse the edges they crossed. Relaxing and projecting move positions and
 * leave both tables alone, while compacting and subdividing empty the map and shift the offsets.
 */
#include "retopo/tool/quad_mesh_cleaner.h"

#include <algorithm>
#include <cstring>

#include "comms/core/math.h"
#include "comms/io/polymesh.h"
#include "voxel/brush/surface_probes.h"

namespace retopo {

using comms::cVec3;

namespace {

// Visits every polygon header of the stream below offset end (with -1 the
// stream's size as it grows during the walk); empty headers are skipped.
template <class Visit>
void WalkFaces(comms::PolyMesh& m, int end, Visit visit) {
    // The size is read again at each turn, so faces appended by visit are reached too unless end
    // bounds the walk.
    for (int a = 0; a < (end < 0 ? m.polygons.count : end);) {
        const int n = m.polygons[a].a;
        // A removed or shortened face leaves zeros behind, and stepping over them one triple at a
        // time leads to the next header.
        if (n <= 0 || a + n >= m.polygons.count) {
            ++a;
            continue;
        }
        visit(a, n);
        // n was read before visit ran, so the step is right even if visit removed the face or took
        // a corner from it.
        a += n + 1;
    }
}

}  // namespace

int QuadMeshCleaner::CornerCount(int offset) const {
    if (!mesh || offset < 0 || offset >= mesh->polygons.count) return 0;
    const int n = mesh->polygons[offset].a;
    return n > 0 && offset + n < mesh->polygons.count ? n : 0;
}

int QuadMeshCleaner::Corner(int offset, int i) const {
    const int n = CornerCount(offset);
    if (n == 0) return -1;
    // Wraps in both directions: in a pentagon, i = -1 becomes (-1 + 5) % 5 = 4, the last corner.
    i = ((i % n) + n) % n;
    return mesh->polygons[offset + 1 + i].a;
}

float QuadMeshCleaner::Distance(int a, int b) const {
    const auto& p = mesh->positions;
    if (a < 0 || b < 0 || a >= p.count || b >= p.count) return 0;
    return (p[a] - p[b]).Length();
}

int QuadMeshCleaner::FaceOfEdge(int from, int to) const {
    const auto it = edges.find(Key(from, to));
    return it == edges.end() ? -1 : it->second;
}

void QuadMeshCleaner::Attach(comms::PolyMesh& m) {
    mesh = &m;
    valence.assign(size_t(std::max(0, m.positions.count)), 0);
    edges.clear();
    edges.reserve(size_t(m.positions.count + 1));
    WalkFaces(m, -1, [&](int a, int n) {
        for (int i = 0; i < n; ++i) {
            const int v = Corner(a, i);
            edges[Key(v, Corner(a, i + 1))] = a;
            if (v >= 0 && v < int(valence.size())) ++valence[size_t(v)];
        }
    });
}

void QuadMeshCleaner::RemoveFace(int offset) {
    // Edges and valences are left as they are. RemoveFaceEdges has to come first, since it finds
    // its keys through the corners zeroed here.
    const int n = CornerCount(offset);
    for (int i = 0; i <= n; ++i) mesh->polygons[offset + i].a = 0;
}

void QuadMeshCleaner::CompactFaces() {
    auto& p = mesh->polygons;
    int w = 0;
    WalkFaces(*mesh, -1, [&](int a, int n) {
        // w never passes a, so copying forward in place overwrites nothing that is still to be
        // read.
        for (int i = 0; i <= n; ++i) p[w + i] = p[a + i];
        w += n + 1;
    });
    p.count = w;
    // The table's offsets went with the move.
    edges.clear();
}

void QuadMeshCleaner::AddFaceEdges(int offset) {
    const int n = CornerCount(offset);
    for (int i = 0; i < n; ++i) edges[Key(Corner(offset, i), Corner(offset, i + 1))] = offset;
}

void QuadMeshCleaner::RemoveFaceEdges(int offset) {
    const int n = CornerCount(offset);
    for (int i = 0; i < n; ++i) {
        const auto it = edges.find(Key(Corner(offset, i), Corner(offset, i + 1)));
        // The entry may belong to another face by now and then stays.
        if (it != edges.end() && it->second == offset) edges.erase(it);
    }
}

int QuadMeshCleaner::AppendFace(int n, int material, int object) {
    const int at = mesh->AddHeader(n, material, object);
    for (int i = 0; i < n; ++i) mesh->AddCorner(0, -1, -1);
    return at;
}

void QuadMeshCleaner::CollapseEdge(int kept, int merged) {
    auto& pos = mesh->positions;
    if (kept < 0 || merged < 0 || kept >= pos.count || merged >= pos.count || kept == merged) return;
    const int f0 = FaceOfEdge(kept, merged);
    const cVec3 mid = (pos[kept] + pos[merged]) * 0.5f;
    pos[merged] = mid;
    pos[kept] = mid;
    if (f0 < 0) return;
    // The polygons around the merged vertex, walking across the edge that
    // leaves it in each.
    std::vector<int> around;
    // In a face the edge leaving merged goes to u, so the next face holds u -> merged. The walk
    // ends when it returns to f0, at a border or after 20 faces.
    for (int f = f0, steps = 0; f >= 0 && steps < 20; ++steps) {
        around.push_back(f);
        const int n = CornerCount(f);
        int u = -1;
        for (int i = 0; i < n; ++i)
            if (Corner(f, i) == merged) u = Corner(f, i + 1);
        if (u < 0) break;
        const int next = FaceOfEdge(u, merged);
        if (next < 0 || next == f0) break;
        f = next;
    }
    // The two faces on the edge counted for both vertices: with valences 4 and 3 the kept one gets
    // 4 + 3 - 2 = 5.
    if (kept < int(valence.size()) && merged < int(valence.size())) valence[size_t(kept)] += valence[size_t(merged)] - 2;
    // The old keys go before a corner is renamed, as they could not be found afterwards.
    for (int f : around) RemoveFaceEdges(f);
    auto& p = mesh->polygons;
    for (int f : around) {
        const int n = CornerCount(f);
        if (n == 0) continue;
        for (int i = 0; i < n; ++i)
            if (p[f + 1 + i].a == merged) p[f + 1 + i].a = kept;
        int first = -1, second = -1;
        for (int i = 0; i < n; ++i)
            if (p[f + 1 + i].a == kept) (first < 0 ? first : second) = i;
        if (second < 0) continue;
        if (n == 3) {
            const int third = p[f + 1 + (3 - first - second)].a;
            RemoveFace(f);
            if (kept < int(valence.size())) --valence[size_t(kept)];
            if (third >= 0 && third < int(valence.size())) --valence[size_t(third)];
            continue;
        }
        // Closes the gap of the second copy of kept. With copies at 1 and 2 in a pentagon, corners
        // 3 and 4 move down and the header becomes 4; the zeroed last triple lets walks pass over
        // the spare place.
        for (int i = second; i < n - 1; ++i) p[f + 1 + i] = p[f + 2 + i];
        p[f + n] = comms::RawPolyRecord{0, 0, 0};
        p[f].a = n - 1;
    }
    for (int f : around)
        if (CornerCount(f) > 0) AddFaceEdges(f);
}

int QuadMeshCleaner::SplitFaceOnce(int offset) {
    const int n = CornerCount(offset);
    if (n < 6) return -1;
    std::vector<int> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) c[size_t(i)] = Corner(offset, i);
    const int material = mesh->polygons[offset].b, object = mesh->polygons[offset].c;
    auto at = [&](int i) { return c[size_t(((i % n) + n) % n)]; };
    int best = -100000, bestI = 0;
    for (int i = 0; i < n / 2; ++i) {
        const int a = at(i), b = at(i + 3);
        int s = 0;
        for (int v : {a, b}) {
            // The cut adds one to the valence of both ends, so ends of 3 are favoured and ends of
            // 5 avoided. Ends of valence 3 and 4 at distance 2.5 score 100 - 2.5, cut to 97; on a
            // tie the earlier start wins.
            if (Valence(v) == 3) s += 100;
            if (Valence(v) == 5) s -= 200;
        }
        s = int(float(s) - Distance(a, b));
        if (s > best) {
            best = s;
            bestI = i;
        }
    }
    const int i = bestI;
    RemoveFaceEdges(offset);
    const int quad = AppendFace(4, material, object);
    for (int k = 0; k < 4; ++k) mesh->polygons[quad + 1 + k].a = at(i + k);
    AddFaceEdges(quad);
    if (at(i) < int(valence.size())) ++valence[size_t(at(i))];
    const int rest = AppendFace(n - 2, material, object);
    // The rest begins at i + 3 and closes at i: for i = 0 a heptagon gives the quad 0 1 2 3 and
    // the pentagon 3 4 5 6 0.
    for (int k = 0; k < n - 2; ++k) mesh->polygons[rest + 1 + k].a = at(i + 3 + k);
    AddFaceEdges(rest);
    if (at(i + 3) < int(valence.size())) ++valence[size_t(at(i + 3))];
    RemoveFace(offset);
    return rest;
}

void QuadMeshCleaner::SplitLargeFaces() {
    WalkFaces(*mesh, -1, [&](int a, int n) {
        if (n <= 4) return;
        // Two corners go with each quad: 9 becomes 7, then 5, where -1 ends the loop. A pentagon
        // ends it at once and stays.
        for (int r = SplitFaceOnce(a); r != -1;) r = SplitFaceOnce(r);
    });
}

void QuadMeshCleaner::SplitHexagon(int offset, bool preferPoles) {
    if (CornerCount(offset) != 6) return;
    int c[6];
    for (int i = 0; i < 6; ++i) c[i] = Corner(offset, i);
    auto at = [&](int i) { return c[((i % 6) + 6) % 6]; };
    const int material = mesh->polygons[offset].b, object = mesh->polygons[offset].c;
    auto setValence = [&](int v, int value, bool add) {
        if (v < 0 || v >= int(valence.size())) return;
        valence[size_t(v)] = add ? valence[size_t(v)] + value : value;
    };
    auto twoQuads = [&](int h) {
        RemoveFaceEdges(offset);
        for (int start : {h, h + 3}) {
            const int q = AppendFace(4, material, object);
            for (int k = 0; k < 4; ++k) mesh->polygons[q + 1 + k].a = at(start + k);
            AddFaceEdges(q);
        }
    };
    if (preferPoles) {
        int s = -1;
        // Three alternate corners of valence 3 are joined to a new centre point, which raises them
        // to 4 and leaves the centre with 3.
        if (Valence(c[0]) == 3 && Valence(c[2]) == 3 && Valence(c[4]) == 3)
            s = 0;
        else if (Valence(c[1]) == 3 && Valence(c[3]) == 3 && Valence(c[5]) == 3)
            s = 1;
        if (s >= 0) {
            RemoveFaceEdges(offset);
            cVec3 centre(0, 0, 0);
            for (int v : c) centre += mesh->positions[v];
            const int mid = mesh->positions.Add(centre / 6.0f);
            valence.push_back(3);
            for (int m = 0; m < 3; ++m) {
                const int q = AppendFace(4, material, object);
                const int ring[4] = {at(s + 2 * m), at(s + 2 * m + 1), at(s + 2 * m + 2), mid};
                for (int k = 0; k < 4; ++k) mesh->polygons[q + 1 + k].a = ring[k];
                AddFaceEdges(q);
            }
            for (int m = 0; m < 3; ++m) setValence(at(s + 2 * m), 4, false);
            RemoveFace(offset);
            return;
        }
        for (int h = 0; h < 3; ++h) {
            if (Valence(at(h)) != 3 || Valence(at(h + 3)) != 3) continue;
            twoQuads(h);
            setValence(at(h), 4, false);
            setValence(at(h + 3), 4, false);
            RemoveFace(offset);
            return;
        }
        // With preferPoles a hexagon that has neither pattern is left whole.
        return;
    }
    // Without preferPoles one of the three diagonals is always cut. Its ends gain one instead of
    // being set to 4, as their valence need not be 3.
    int best = -100000, bestH = 0;
    for (int h = 0; h < 3; ++h) {
        int s = (Valence(at(h)) == 3 ? 100 : 0) + (Valence(at(h + 3)) == 3 ? 100 : 0);
        s = int(float(s) - Distance(at(h), at(h + 3)));
        if (s > best) {
            best = s;
            bestH = h;
        }
    }
    twoQuads(bestH);
    setValence(at(bestH), 1, true);
    setValence(at(bestH + 3), 1, true);
    RemoveFace(offset);
}

void QuadMeshCleaner::SmoothAndSplitHexagons() {
    Relax(0.3f);
    WalkFaces(*mesh, -1, [&](int a, int) { SplitHexagon(a, true); });
}

void QuadMeshCleaner::CollapseChain(const Chain& chain) {
    // Each quad between two chain edges loses a corner to the first collapse, becomes a triangle
    // and vanishes with the second.
    for (const auto& [a, b] : chain) CollapseEdge(a, b);
}

// Walks each chain across quads, one edge a step, until one reaches a
// pentagon or triangle, which is collapsed along it; keep(step, x, y, a, b)
// says whether a chain ending in (x, y) goes on to the opposite edge (a, b).
bool QuadMeshCleaner::WalkChains(std::vector<Chain>& chains, int depth,
                                 const std::function<bool(int, int, int, int, int)>& keep) {
    std::vector<char> activeChain(chains.size(), 1);
    for (int step = 0; step < depth; ++step)
        for (size_t c = 0; c < chains.size(); ++c) {
            if (!activeChain[c]) continue;
            const auto [x, y] = chains[c].back();
            // The chain edge runs x -> y in the face it came from, so the face beyond holds y ->
            // x.
            const int f = FaceOfEdge(y, x);
            const int n = CornerCount(f);
            // The chains grow in turns, so the first irregular face found is one of the nearest.
            // The collapse turns a pentagon into a quad and removes a triangle.
            if (n == 5 || n == 3) {
                CollapseChain(chains[c]);
                return true;
            }
            if (n != 4) continue;
            int k = 0;
            while (k < 4 && Corner(f, k) != y) ++k;
            // The quad reads y, x, a, b, so a lies next to x and b next to y; the kept side of the
            // chain stays the same throughout.
            const int a = Corner(f, k + 2), b = Corner(f, k + 3);
            if (!keep(step, x, y, a, b)) {
                activeChain[c] = 0;
                continue;
            }
            chains[c].push_back({a, b});
        }
    return false;
}

bool QuadMeshCleaner::FixPentagon(int offset, int depth) {
    if (CornerCount(offset) != 5) return false;
    int i = -1;
    for (int k = 0; k < 5 && i < 0; ++k)
        if (Valence(Corner(offset, k)) == 3) i = k;
    if (i < 0) return false;
    const int v = Corner(offset, i), p = Corner(offset, i - 1), q = Corner(offset, i + 1);
    std::vector<Chain> chains;
    if (Valence(p) == 4) chains.push_back({{p, v}});
    if (Valence(q) == 4) chains.push_back({{v, q}});
    if (chains.empty()) return false;
    // Beyond the first step a chain goes on only between vertices of valence 4.
    return WalkChains(chains, depth, [&](int step, int x, int y, int, int) {
        return step == 0 || (Valence(y) == 4 && Valence(x) == 4);
    });
}

int QuadMeshCleaner::FixPentagons(int depth) {
    int fixed = 0;
    WalkFaces(*mesh, -1, [&](int a, int n) {
        // Counts the starting faces: a pair of pentagons mended by one chain adds 1, and the
        // partner, a quad by then, is not tried when the walk gets there.
        if (n == 5 && CornerCount(a) == 5 && FixPentagon(a, depth)) ++fixed;
    });
    return fixed;
}

bool QuadMeshCleaner::FixTriangle(int offset, int depth) {
    if (CornerCount(offset) != 3) return false;
    std::vector<Chain> chains;
    for (int k = 0; k < 3; ++k) chains.push_back({{Corner(offset, k), Corner(offset, k + 1)}});
    // A chain goes on while the next edge's ends have 3 to 5 edges between them beyond the quad's.
    return WalkChains(chains, depth, [&](int, int, int, int a, int b) {
        // This is the valence an inner edge of the chain leaves: 4 and 4 give 6 at the merge, then
        // 4 once the quads on both sides are gone. 3 and 3 would leave 2 and stop the chain.
        const int sum = Valence(a) + Valence(b) - 4;
        return sum >= 3 && sum <= 5;
    });
}

int QuadMeshCleaner::FixTriangles(int depth) {
    int fixed = 0;
    WalkFaces(*mesh, -1, [&](int a, int n) {
        if (n == 3 && CornerCount(a) == 3 && FixTriangle(a, depth)) ++fixed;
    });
    return fixed;
}

void QuadMeshCleaner::Relax(float factor) {
    auto& pos = mesh->positions;
    std::vector<cVec3> sum(size_t(pos.count), cVec3(0, 0, 0));
    std::vector<int> count(size_t(pos.count), 0);
    WalkFaces(*mesh, -1, [&](int a, int n) {
        cVec3 s(0, 0, 0);
        for (int i = 0; i < n; ++i) {
            const int v = Corner(a, i);
            if (v >= 0 && v < pos.count) s += pos[v];
        }
        for (int i = 0; i < n; ++i) {
            const int v = Corner(a, i);
            if (v < 0 || v >= pos.count) continue;
            // A vertex is among its own corners, which damps the move. Between four quads the
            // average takes 16 corners: 4 are the vertex itself, 8 come from the edge neighbours
            // and 4 from the diagonal ones.
            sum[size_t(v)] += s;
            count[size_t(v)] += n;
        }
    });
    // A vertex no polygon uses has no average and keeps its place.
    for (int v = 0; v < pos.count; ++v)
        if (count[size_t(v)] > 0) pos[v] = pos[v] * (1.0f - factor) + sum[size_t(v)] / float(count[size_t(v)]) * factor;
}

void QuadMeshCleaner::SubdivideToQuads(bool rebuildEdges) {
    edges.clear();
    auto& pos = mesh->positions;
    std::unordered_map<uint64_t, int> midpoints;
    midpoints.reserve(size_t(pos.count + 1));
    // The end is fixed here so that the appended quads are not divided again.
    const int end = mesh->polygons.count;
    std::vector<int> ring, mids;
    WalkFaces(*mesh, end, [&](int a, int n) {
        ring.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) ring[size_t(i)] = Corner(a, i);
        for (int v : ring)
            if (v < 0 || v >= pos.count) return;
        const int material = mesh->polygons[a].b, object = mesh->polygons[a].c;
        mids.assign(size_t(n), 0);
        cVec3 centre(0, 0, 0);
        for (int i = 0; i < n; ++i) {
            const int p = ring[size_t(i)], q = ring[size_t((i + 1) % n)];
            centre += pos[p];
            // The smaller index first makes the key the same from both faces, so they share one
            // midpoint and no crack opens.
            const uint64_t key = Key(std::min(p, q), std::max(p, q));
            auto it = midpoints.find(key);
            if (it == midpoints.end()) it = midpoints.emplace(key, pos.Add((pos[p] + pos[q]) * 0.5f)).first;
            mids[size_t(i)] = it->second;
        }
        const int c = pos.Add(centre / float(n));
        for (int i = 0; i < n; ++i) {
            const int q = AppendFace(4, material, object);
            const int quad[4] = {ring[size_t(i)], mids[size_t(i)], c, mids[size_t((i + n - 1) % n)]};
            for (int k = 0; k < 4; ++k) mesh->polygons[q + 1 + k].a = quad[k];
        }
        RemoveFace(a);
    });
    CompactFaces();
    // New points have no valence and read as 0, so Attach is needed before an operation that
    // relies on valences.
    if (rebuildEdges) WalkFaces(*mesh, -1, [&](int a, int) { AddFaceEdges(a); });
}

void QuadMeshCleaner::ProjectOntoVolume(voxel::VolumeObject& volume, const float matrix[16]) {
    comms::cMat4 m, inverse;
    std::memcpy(m.m, matrix, sizeof m.m);
    // A matrix without an inverse offers no way back, so nothing moves.
    if (!comms::cMat4::Invert(m, inverse)) return;
    auto& pos = mesh->positions;
    for (int v = 0; v < pos.count; ++v) {
        const comms::cVec4 inVolume = m.TransformPoint(pos[v]);
        cVec3 p(inVolume.x, inVolume.y, inVolume.z);
        p = voxel::ProjectPointToSurface(p, volume);
        p = voxel::ProjectPointToSurface(p, volume);
        const comms::cVec4 back = inverse.TransformPoint(p);
        pos[v] = cVec3(back.x, back.y, back.z);
    }
}

}  // namespace retopo

// Vertex-moving passes of the model preparation: Catmull-Clark positions
// after a linear split, and relaxing along the normals.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "comms/core/log.h"
#include "scene/model/paint_scene.h"

namespace scene {

using comms::cVec3;

namespace {

// A neighbour entry packs a vertex index into its low 28 bits and the edge's flags into the top
// two. An index must therefore be masked before use, and the vertex count must stay below 1 << 28.
constexpr uint32_t kCreaseBit = 1u << 31;
constexpr uint32_t kOpenBit = 1u << 30;
constexpr uint32_t kIndexMask = (1u << 28) - 1;
constexpr int kMaxVertices = 1 << 28;

// Ordering the ends makes the key independent of direction, so two faces running along an edge in
// opposite ways meet in one entry: (7, 3) and (3, 7) both give 3 in the high half and 7 in the
// low.
uint64_t EdgeKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

// The different normal indices at the edge's ends (only whether there are
// more than two matters, so three are kept) and the face sides using it.
struct EdgeInfo {
    uint32_t normals[3];
    int normalCount = 0;
    int uses = 0;
    void AddNormal(uint32_t n) {
        for (int i = 0; i < normalCount; ++i)
            if (normals[i] == n) return;
        if (normalCount < 3) normals[normalCount++] = n;
    }
    // An edge smooth across both faces has one normal index per end, two in all. If one side uses
    // {5, 6} and the other {5, 9}, there are three and the edge is a crease. Indices are compared,
    // not directions. An edge used by a single face side counts as a crease too.
    bool Crease() const { return normalCount > 2 || uses == 1; }
};

// The corners of every face without the closing repeat; faces with a corner
// out of range are left out.
std::vector<std::vector<int>> FaceLoops(const PaintScene& s) {
    // The result keeps one entry per face, so positions match face numbers; a rejected face has an
    // empty loop, which later passes walk over without effect.
    std::vector<std::vector<int>> loops(static_cast<size_t>(s.Faces.NValues));
    DynArray<int> list;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        list.NValues = 0;
        s.GetFaceCorners(f, list);
        bool valid = list.NValues >= 2;
        for (int c : list)
            valid = valid && c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues);
        if (valid) loops[size_t(f)].assign(list.Values, list.Values + list.NValues);
    }
    return loops;
}

std::unordered_map<uint64_t, EdgeInfo> EdgeTable(const PaintScene& s, const std::vector<std::vector<int>>& loops) {
    std::unordered_map<uint64_t, EdgeInfo> edges;
    size_t sides = 0;
    for (const std::vector<int>& loop : loops) sides += loop.size();
    edges.reserve(sides);
    for (const std::vector<int>& loop : loops) {
        const int m = int(loop.size());
        for (int j = 0; j < m; ++j) {
            // The previous corner wraps around, so j = 0 pairs the last corner with the first and
            // covers the closing edge.
            const FaceCorner& p = s.Corners[loop[size_t((j + m - 1) % m)]];
            const FaceCorner& c = s.Corners[loop[size_t(j)]];
            EdgeInfo& e = edges[EdgeKey(p.VertexIndex, c.VertexIndex)];
            e.AddNormal(p.NormalIndex);
            e.AddNormal(c.NormalIndex);
            ++e.uses;
        }
    }
    return edges;
}

}  // namespace

// Expects a mesh already split linearly, with markers telling old vertices from edge and face
// ones. Middle vertices move first, and cage vertices are then computed from the moved ones, so
// the two passes cannot be swapped. Vertices marked as face points are left where they are.
void PaintScene::SmoothSubdivision(const DynArray<uint8_t>& markers, bool pinOpenEdges) {
    const int vertexCount = Vertices.NValues;
    if (vertexCount >= kMaxVertices) {
        comms::LogMessage("Subdivision smoothing refused: %d vertices exceed its index range", vertexCount);
        return;
    }
    const std::vector<std::vector<int>> loops = FaceLoops(*this);
    const std::unordered_map<uint64_t, EdgeInfo> edges = EdgeTable(*this, loops);
    std::vector<std::vector<uint32_t>> neighbours(static_cast<size_t>(vertexCount));
    std::vector<std::vector<uint32_t>> diagonals(static_cast<size_t>(vertexCount));
    auto addOnce = [](std::vector<uint32_t>& list, uint32_t value) {
        if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    };
    for (const std::vector<int>& loop : loops) {
        const int m = int(loop.size());
        for (int j = 0; j < m; ++j) {
            const uint32_t c = Corners[loop[size_t(j)]].VertexIndex;
            // Two corners on is the opposite corner of a quad; after a split, that is the face
            // point as seen from a cage vertex. A quad yields each pair twice, hence addOnce.
            const uint32_t q = Corners[loop[size_t((j + 2) % m)]].VertexIndex;
            addOnce(diagonals[c], q);
            addOnce(diagonals[q], c);
        }
    }
    auto findNeighbour = [](const std::vector<uint32_t>& list, uint32_t v) {
        for (uint32_t e : list)
            if ((e & kIndexMask) == v) return true;
        return false;
    };
    for (const std::vector<int>& loop : loops) {
        const int m = int(loop.size());
        for (int j = 0; j < m; ++j) {
            const uint32_t p = Corners[loop[size_t((j + m - 1) % m)]].VertexIndex;
            const uint32_t c = Corners[loop[size_t(j)]].VertexIndex;
            const EdgeInfo& e = edges.at(EdgeKey(p, c));
            uint32_t tag = e.Crease() ? kCreaseBit : 0;
            if (pinOpenEdges && e.uses == 1) tag |= kOpenBit;
            if (!findNeighbour(neighbours[c], p)) neighbours[c].push_back(p | tag);
            if (!findNeighbour(neighbours[p], c)) neighbours[p].push_back(c | tag);
        }
    }
    const int marked = std::min(markers.NValues, vertexCount);
    // Vertices beyond the end of the marker list count as old ones.
    auto marker = [&](int v) { return v < marked ? markers[v] : uint8_t(0); };

    // Edge middle vertices.
    std::vector<cVec3> positions(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) positions[size_t(v)] = Vertices[v].Position;
    for (int v = 0; v < vertexCount; ++v) {
        if (marker(v) != 1 || neighbours[size_t(v)].empty()) continue;
        cVec3 creased(0, 0, 0), all(0, 0, 0);
        int nc = 0, na = 0;
        for (uint32_t e : neighbours[size_t(v)]) {
            const cVec3& p = Vertices[int(e & kIndexMask)].Position;
            all += p, ++na;
            if (e & kCreaseBit) creased += p, ++nc;
        }
        // On a smooth edge the neighbours are its two ends and the two face points, so their plain
        // mean is the Catmull-Clark edge point. On a crease only the neighbours along it count,
        // which keeps the middle on the crease line.
        positions[size_t(v)] = nc > 0 ? creased / float(nc) : all / float(na);
    }
    for (int v = 0; v < vertexCount; ++v) Vertices[v].Position = positions[size_t(v)];

    // Cage vertices, from the moved middle vertices.
    for (int v = 0; v < vertexCount; ++v) {
        if (marker(v) != 0) continue;
        const std::vector<uint32_t>& list = neighbours[size_t(v)];
        int creases = 0, open = 0;
        for (uint32_t e : list) creases += (e & kCreaseBit) ? 1 : 0, open += (e & kOpenBit) ? 1 : 0;
        // An open edge adds 10, so one pinned open edge is enough to hold the vertex. Without
        // pinning, a border vertex with two open edges has k = 2 and is smoothed along the border;
        // three or more creases make a fixed corner.
        const int k = creases + 10 * open, e = int(list.size());
        if (k >= 3 || e == 0) continue;
        cVec3 S(0, 0, 0);
        float w = 0;
        for (uint32_t x : list) {
            if (k == 2 && !(x & kCreaseBit)) continue;
            S += Vertices[int(x & kIndexMask)].Position * 4.0f;
            w += 4;
        }
        // Four times the moved edge points less the face points gives the Catmull-Clark sum of
        // face points and doubled edge middles. For four quads w = 16 - 4 = 12, so S is divided by
        // 4 below and p gets weight 4 - 3 = 1.
        if (k < 2)
            for (uint32_t d : diagonals[size_t(v)]) S -= Vertices[int(d)].Position, w -= 1;
        const cVec3 p = Vertices[v].Position;
        // Along a crease the two neighbours weigh 4 each and the vertex 6, out of 14: with p at 0
        // and neighbours at 7 and 0, the result is 28 / 14 = 2.
        if (k == 2)
            positions[size_t(v)] = (S + p * 6.0f) / (w + 6);
        else if (w != 0)
            positions[size_t(v)] = (S / (w / 3) + p * float(e - 3)) / float(e);
    }
    for (int v = 0; v < vertexCount; ++v)
        if (marker(v) == 0) Vertices[v].Position = positions[size_t(v)];
    ComputeVertexNormals(true);
}

// Moves each free vertex towards the mean of its neighbours, but only along its normal, so the
// surface evens out without sliding sideways. The three rounds use the normals stored on entry,
// since they are recomputed only at the end.
void PaintScene::RelaxAlongNormals() {
    const int vertexCount = Vertices.NValues;
    const std::vector<std::vector<int>> loops = FaceLoops(*this);
    const std::unordered_map<uint64_t, EdgeInfo> edges = EdgeTable(*this, loops);
    std::vector<uint8_t> fixed(static_cast<size_t>(vertexCount), 0);
    // Both ends of a crease or open edge are held, which keeps sharp lines and borders in place.
    for (const auto& [key, e] : edges)
        if (e.Crease()) fixed[size_t(key >> 32)] = fixed[size_t(key & 0xFFFFFFFFu)] = 1;
    std::vector<cVec3> sums(static_cast<size_t>(vertexCount));
    std::vector<cVec3> normals(static_cast<size_t>(vertexCount));
    std::vector<int> counts(static_cast<size_t>(vertexCount));
    auto normalOf = [&](const FaceCorner& c) {
        // A missing normal becomes zero, which makes the projected step zero and leaves the vertex
        // where it is.
        return c.NormalIndex < uint32_t(Normals.NValues) ? Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
    };
    for (int round = 0; round < 3; ++round) {
        std::fill(sums.begin(), sums.end(), cVec3(0, 0, 0));
        std::fill(counts.begin(), counts.end(), 0);
        for (const std::vector<int>& loop : loops) {
            const int m = int(loop.size());
            for (int j = 0; j < m; ++j) {
                const FaceCorner& p = Corners[loop[size_t((j + m - 1) % m)]];
                const FaceCorner& c = Corners[loop[size_t(j)]];
                const uint32_t vp = p.VertexIndex, vc = c.VertexIndex;
                // An edge is visited once per face using it, so a neighbour across an edge shared
                // by two faces counts twice in both the sum and the count. Where corners carry
                // different normals, the last one visited is used.
                if (!fixed[vp]) sums[vp] += Vertices[int(vc)].Position, ++counts[vp], normals[vp] = normalOf(p);
                if (!fixed[vc]) sums[vc] += Vertices[int(vp)].Position, ++counts[vc], normals[vc] = normalOf(c);
            }
        }
        for (int v = 0; v < vertexCount; ++v) {
            // Held vertices and those in no face have no neighbours counted; skipping them avoids
            // a division by zero.
            if (counts[size_t(v)] == 0) continue;
            const cVec3 d = sums[size_t(v)] / float(counts[size_t(v)]) - Vertices[v].Position;
            const cVec3& n = normals[size_t(v)];
            // With d = (1, 0, 2) and n = (0, 0, 1) the vertex moves by (0, 0, 2). All sums are
            // complete before this loop starts, so the order of the vertices does not matter
            // within a round.
            Vertices[v].Position += n * d.Dot(n);
        }
    }
    ComputeVertexNormals(true);
}

// Without smoothing the linear split stays as it is, and the vertex normals are not recomputed
// here either.
void PaintScene::FinishSubdivisionLevel(bool pin, DynArray<uint8_t>& markers, bool smooth) {
    if (smooth) SmoothSubdivision(markers, pin);
}

}  // namespace scene

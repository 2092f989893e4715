// The automatic seams by axes: every face labelled with the nearest of six
// axes, the labels smoothed, regions of a few faces joined to their
// neighbours, and seams between the labels. The same labelling cuts a
// closed chart open before it is unwrapped.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec3;

namespace {

// +y, +z, +x, -y, -z, -x.
const cVec3 kAxes[6] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}};
// A face may carry an axis's label only when its normal leans towards the
// axis by more than this.
constexpr float kAxisRule = 0.3f;
// A region of fewer faces than this, and of less than kSmallRegionShare of
// the labelled surface, joins a neighbouring region: an island of a few
// faces is a sliver to paint on and to pack.
constexpr int kSmallRegionFaces = 10;
constexpr double kSmallRegionShare = 0.02;

// The faces being labelled, their sides and their labels.
struct Labelling {
    ClusteredMesh& mesh;
    const FaceSideTable& table;
    const std::vector<char>& considered;
    std::vector<int> label;

    int Faces() const { return mesh.Faces.NValues; }
    const FaceNeighbour* Sides(int f, int& n) const {
        n = int(table.First[size_t(f) + 1] - table.First[size_t(f)]);
        return table.Sides.data() + table.First[size_t(f)];
    }
    bool Considered(int f) const { return f >= 0 && f < Faces() && considered[size_t(f)]; }
    bool AcrossSeam(const FaceNeighbour& side) const { return mesh.SeamEdges.Get(EdgeKey(side.A, side.B)) != nullptr; }
};

// Steps of the labelling: every face takes its nearest axis, the considered
// faces then the axis of the best score with their neighbours' bonus, and
// the labels are smoothed where the neighbours agree.
void LabelByAxes(Labelling& l) {
    const int F = l.Faces();
    ClusteredMesh& m = l.mesh;
    auto bestAxis = [&](int f, const float* bonus) {
        float best = -10;
        int label = 0;
        for (int k = 0; k < 6; ++k) {
            const float dot = m.Faces[f].Normal.Dot(kAxes[k]);
            const float score = dot + (bonus && dot > kAxisRule ? bonus[k] : 0.0f);
            if (score > best) best = score, label = k;
        }
        return label;
    };
    l.label.assign(size_t(F), 0);
    for (int f = 0; f < F; ++f) l.label[size_t(f)] = bestAxis(f, nullptr);
    // Edges with exactly two faces reward each face with its neighbour's axis.
    std::vector<float> bonus(size_t(F) * 6, 0.0f);
    DynArray<int> ring, pair;
    for (int f = 0; f < F; ++f) {
        m.GetFaceVertRing(f, ring);
        for (int i = 0; i < ring.NValues; ++i) {
            const int u = ring[i], w = ring[(i + 1) % ring.NValues];
            pair.NValues = 0;
            ForEachRingEntry(m.EdgeFaces, EdgeKey(u, w), [&](int g) { pair.Add(g); });
            if (pair.NValues != 2 || pair[0] != f) continue;  // each edge once, from its first face
            const int g = pair[1];
            if (g < 0 || g >= F) continue;
            bonus[size_t(f) * 6 + size_t(l.label[size_t(g)])] += 0.2f;
            bonus[size_t(g) * 6 + size_t(l.label[size_t(f)])] += 0.2f;
        }
    }
    for (int f = 0; f < F; ++f)
        if (l.Considered(f)) l.label[size_t(f)] = bestAxis(f, &bonus[size_t(f) * 6]);
    for (int pass = 0; pass < 21; ++pass) {
        bool changed = false;
        for (int f = 0; f < F; ++f) {
            if (!l.Considered(f)) continue;
            int n = 0;
            const FaceNeighbour* sides = l.Sides(f, n);
            if (n == 0 || n >= 5) continue;
            int counts[6] = {0, 0, 0, 0, 0, 0};
            for (int k = 0; k < n; ++k) ++counts[l.label[size_t(sides[k].Face)]];
            int common = -1;
            for (int k = 0; k < n; ++k) {
                const int c = l.label[size_t(sides[k].Face)];
                if (common == -1 || counts[c] > counts[common]) common = c;
            }
            const int own = l.label[size_t(f)];
            if (common == own) continue;
            if ((counts[common] >= n - 1 || counts[own] == 0) && m.Faces[f].Normal.Dot(kAxes[common]) > kAxisRule) {
                l.label[size_t(f)] = common;
                changed = true;
            }
        }
        if (!changed) break;
    }
}

// The connected regions of one label among the considered faces (not
// across a marked seam): each face's region, and each region's faces.
struct Regions {
    std::vector<int> of;
    std::vector<std::vector<int>> faces;
};

void FindRegions(const Labelling& l, Regions& r) {
    const int F = l.Faces();
    r.of.assign(size_t(F), -1);
    r.faces.clear();
    std::vector<int> queue;
    for (int seed = 0; seed < F; ++seed) {
        if (!l.Considered(seed) || r.of[size_t(seed)] != -1) continue;
        const int id = int(r.faces.size());
        r.faces.emplace_back();
        queue.assign(1, seed);
        r.of[size_t(seed)] = id;
        for (size_t q = 0; q < queue.size(); ++q) {
            const int f = queue[q];
            r.faces.back().push_back(f);
            int n = 0;
            const FaceNeighbour* sides = l.Sides(f, n);
            for (int k = 0; k < n; ++k) {
                const int g = sides[k].Face;
                if (!l.Considered(g) || r.of[size_t(g)] != -1 || l.label[size_t(g)] != l.label[size_t(f)] ||
                    l.AcrossSeam(sides[k]))
                    continue;
                r.of[size_t(g)] = id;
                queue.push_back(g);
            }
        }
    }
}

// Regions of a few faces take the label of the neighbour they share the
// longest border with, among the labels their faces lean towards by the
// labelling's rule (any neighbour when none does). A region stays when it
// is the last of its label in a piece of the surface that would otherwise
// be left with one label: a closed piece must keep a seam.
void JoinSmallRegions(Labelling& l) {
    ClusteredMesh& m = l.mesh;
    const int F = l.Faces();
    double total = 0;
    for (int f = 0; f < F; ++f)
        if (l.Considered(f)) total += m.GetFaceArea(f);
    if (!(total > 0)) return;
    Regions r;
    FindRegions(l, r);
    // The pieces of surface (considered faces joined across any side that
    // is not a seam) and the count of regions of each label in each.
    std::vector<int> piece(size_t(F), -1);
    std::vector<std::array<int, 6>> labelsIn;
    {
        std::vector<int> queue;
        for (int seed = 0; seed < F; ++seed) {
            if (!l.Considered(seed) || piece[size_t(seed)] != -1) continue;
            const int id = int(labelsIn.size());
            labelsIn.push_back({0, 0, 0, 0, 0, 0});
            queue.assign(1, seed);
            piece[size_t(seed)] = id;
            for (size_t q = 0; q < queue.size(); ++q) {
                int n = 0;
                const FaceNeighbour* sides = l.Sides(queue[q], n);
                for (int k = 0; k < n; ++k) {
                    const int g = sides[k].Face;
                    if (!l.Considered(g) || piece[size_t(g)] != -1 || l.AcrossSeam(sides[k])) continue;
                    piece[size_t(g)] = id;
                    queue.push_back(g);
                }
            }
        }
        for (const std::vector<int>& faces : r.faces) ++labelsIn[size_t(piece[size_t(faces[0])])][size_t(l.label[size_t(faces[0])])];
    }
    std::vector<int> order;
    for (int i = 0; i < int(r.faces.size()); ++i) {
        if (int(r.faces[size_t(i)].size()) >= kSmallRegionFaces) continue;
        double area = 0;
        for (int f : r.faces[size_t(i)]) area += m.GetFaceArea(f);
        if (area < kSmallRegionShare * total) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return r.faces[size_t(a)].size() < r.faces[size_t(b)].size(); });
    for (int i : order) {
        const std::vector<int>& faces = r.faces[size_t(i)];
        const int own = l.label[size_t(faces[0])];
        // The border shared with each other label, and the region's normal.
        int border[6] = {0, 0, 0, 0, 0, 0};
        cVec3 normal(0, 0, 0);
        for (int f : faces) {
            normal += m.Faces[f].Normal * m.GetFaceArea(f);
            int n = 0;
            const FaceNeighbour* sides = l.Sides(f, n);
            for (int k = 0; k < n; ++k) {
                const int g = sides[k].Face;
                if (!l.Considered(g) || l.AcrossSeam(sides[k]) || l.label[size_t(g)] == own) continue;
                ++border[l.label[size_t(g)]];
            }
        }
        int best = -1;
        for (int pass = 0; pass < 2 && best < 0; ++pass)
            for (int k = 0; k < 6; ++k) {
                if (border[k] == 0 || (pass == 0 && !(normal.Normalized().Dot(kAxes[k]) > kAxisRule))) continue;
                if (best < 0 || border[k] > border[best]) best = k;
            }
        if (best < 0) continue;
        std::array<int, 6>& counts = labelsIn[size_t(piece[size_t(faces[0])])];
        int kinds = 0;
        for (int k = 0; k < 6; ++k) kinds += counts[size_t(k)] > 0;
        if (counts[size_t(own)] == 1 && kinds <= 2) continue;
        --counts[size_t(own)];
        for (int f : faces) l.label[size_t(f)] = best;
    }
}

}  // namespace

void ClusteredMesh::AutoSeamsByAxes(bool allFaces) {
    ClearSeams();
    const int F = Faces.NValues;
    // The labels, the seams and the clusters change labels, never the faces'
    // sides: each face's neighbours are looked up once for all of them.
    FaceSideTable table;
    CollectFaceSides(table);
    std::vector<char> considered(size_t(F), 0);
    for (int f = 0; f < F; ++f)
        considered[size_t(f)] = allFaces || (Faces[f].UVSet == CurUVSet && Faces[f].Group == CurGroup);
    Labelling l{*this, table, considered, {}};
    LabelByAxes(l);
    JoinSmallRegions(l);
    for (int f = 0; f < F; ++f) Faces[f].Cluster = Faces[f].Axis = l.label[size_t(f)];
    for (int f = 0; f < F; ++f) {
        if (!considered[size_t(f)]) continue;
        for (int64_t k = table.First[size_t(f)]; k < table.First[size_t(f) + 1]; ++k) {
            const FaceNeighbour& nb = table.Sides[size_t(k)];
            if (Faces[nb.Face].Cluster == Faces[f].Cluster) continue;
            if (!allFaces && Faces[nb.Face].UVSet != CurUVSet) continue;
            SeamEdges.AddIfMissing(EdgeKey(nb.A, nb.B), 1);
        }
    }
    FreeClusterCaches();
    Clusters.Free();
    ClearClusters();
    BuildClusters(&SeamEdges, &table);
    Changed = true;
}

int ClusteredMesh::CutClosedCharts(std::vector<char>& charts, std::vector<int>* pieceOf) {
    const int F = Faces.NValues;
    auto wanted = [&](int c) { return c >= 1 && size_t(c) < charts.size() && charts[size_t(c)]; };
    // A chart is closed when none of its edges is a border: every edge has
    // two faces of the chart and is no seam.
    std::vector<char> open(charts.size(), 0);
    std::vector<char> present(charts.size(), 0);
    DynArray<int> ring;
    for (int f = 0; f < F; ++f) {
        const int c = Faces[f].Cluster;
        if (!wanted(c)) continue;
        const int n = GetFaceVertRing(f, ring);
        if (n < 3) continue;
        present[size_t(c)] = 1;
        if (open[size_t(c)]) continue;
        for (int i = 0; i < n && !open[size_t(c)]; ++i) {
            const UniKey2 key = EdgeKey(ring[i], ring[(i + 1) % n]);
            int count = 0;
            bool other = false;
            ForEachRingEntry(EdgeFaces, key, [&](int g) {
                ++count;
                if (g != f && (g < 0 || g >= F || Faces[g].Cluster != c)) other = true;
            });
            if (count != 2 || other || SeamEdges.Get(key)) open[size_t(c)] = 1;
        }
    }
    std::vector<char> considered(size_t(F), 0);
    int cut = 0;
    for (size_t c = 1; c < charts.size(); ++c)
        if (charts[c] && present[c] && !open[c]) ++cut;
    if (cut == 0) return 0;
    for (int f = 0; f < F; ++f) {
        const int c = Faces[f].Cluster;
        considered[size_t(f)] = wanted(c) && present[size_t(c)] && !open[size_t(c)] && GetFaceVertRing(f, ring) >= 3;
    }

    FaceSideTable table;
    CollectFaceSides(table);
    Labelling l{*this, table, considered, {}};
    LabelByAxes(l);
    JoinSmallRegions(l);
    for (int f = 0; f < F; ++f) {
        if (!considered[size_t(f)]) continue;
        Faces[f].Axis = l.label[size_t(f)];
        for (int64_t k = table.First[size_t(f)]; k < table.First[size_t(f) + 1]; ++k) {
            const FaceNeighbour& nb = table.Sides[size_t(k)];
            if (!considered[size_t(nb.Face)] || l.label[size_t(nb.Face)] == l.label[size_t(f)]) continue;
            SeamEdges.AddIfMissing(EdgeKey(nb.A, nb.B), 1);
        }
    }
    // The pieces of each cut chart: its record's seed keeps the chart's id,
    // the other pieces become new charts, marked like the chart they came
    // from. The other charts keep their ids.
    std::vector<int> original(size_t(F), 0);
    for (int f = 0; f < F; ++f)
        if (considered[size_t(f)]) original[size_t(f)] = Faces[f].Cluster;
    std::vector<char> seeded(charts.size(), 0);
    for (int c = 1; c <= Clusters.NValues && size_t(c) < charts.size(); ++c) {
        const int seed = Clusters[c - 1].SeedFace;
        if (seed >= 0 && seed < F && considered[size_t(seed)] && Faces[seed].Cluster == c) seeded[size_t(c)] = 1;
    }
    for (int f = 0; f < F; ++f) {
        if (!considered[size_t(f)]) continue;
        const int c = Faces[f].Cluster;
        if (seeded[size_t(c)] == 1 && Clusters[c - 1].SeedFace == f) continue;
        if (!seeded[size_t(c)]) {
            // No record seeds this chart: its first face keeps the id.
            seeded[size_t(c)] = 2;
            continue;
        }
        Faces[f].Cluster = -1;
    }
    FreeClusterCaches();
    BuildClusters(&SeamEdges, &table);
    if (pieceOf) pieceOf->clear();
    for (int f = 0; f < F; ++f) {
        if (!considered[size_t(f)]) continue;
        const int c = Faces[f].Cluster;
        if (c < 1) continue;
        if (size_t(c) >= charts.size()) charts.resize(size_t(c) + 1, 0);
        charts[size_t(c)] = 1;
        if (!pieceOf) continue;
        if (pieceOf->size() <= size_t(c)) pieceOf->resize(size_t(c) + 1, 0);
        (*pieceOf)[size_t(c)] = original[size_t(f)];
    }
    Changed = true;
    return cut;
}

}  // namespace retopo

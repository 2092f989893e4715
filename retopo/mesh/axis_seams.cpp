// The automatic seams by axes: every face labelled with the nearest of six
// axes, the labels smoothed, regions of a few faces joined to their
// neighbours, and seams between the labels. The same labelling cuts a
// closed chart open before it is unwrapped.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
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

// Borders along edge loops. Where the nearest axis turns across a grid of
// quads at a slant, the border between two labels steps from quad to quad.
// Each border between two labels, from one meeting point of labels to the
// next, is laid again along the path between its ends that turns least at
// the quads' regular vertices (a straight way across such a vertex is an
// edge loop going on), keeps near where the two axes divide, and runs only
// through faces that may carry either label by the labelling's rule; the
// faces between the old border and the new one change sides.
class BorderStraightener {
public:
    explicit BorderStraightener(Labelling& l) : l_(l), m_(l.mesh) {}

    void Run() {
        if (!PrepareVertices()) return;
        // A border laid again changes only the faces between its old and its
        // new way, none of them beside a third label: the other borders
        // stay as they were, and only the border edges are found again
        // after each. A few rounds, as a border laid again may open the way
        // for another.
        for (int round = 0; round < 3; ++round) {
            FindBorders(true);
            bool moved = false;
            for (const Chain& chain : chains_) moved = Relay(chain) || moved;
            if (!moved) break;
        }
    }

private:
    struct Chain {
        int a = -1, b = -1;   // the two labels
        int s = -1, t = -1;   // its ends
        std::vector<UniKey2> edges;
    };
    struct VertexInfo {
        bool regular = false;        // four quads around an inner vertex
        int around[4] = {-1, -1, -1, -1};  // its neighbours, opposite ones two apart
    };

    Labelling& l_;
    ClusteredMesh& m_;
    std::vector<VertexInfo> vertices_;
    std::vector<Chain> chains_;
    // Border edge -> its two faces.
    UniHash<UniKey2, IntPair> border_{1024};

    int Label(int f) const { return l_.label[size_t(f)]; }
    float Dot(int f, int label) const { return m_.Faces[f].Normal.Dot(kAxes[label]); }

    // The faces on edge (u, w): true when there are exactly two.
    bool TwoFaces(const UniKey2& key, int& f, int& g) const {
        f = g = -1;
        int n = 0;
        ForEachRingEntry(m_.EdgeFaces, key, [&](int h) {
            if (n == 0) f = h;
            if (n == 1) g = h;
            ++n;
        });
        return n == 2 && f >= 0 && g >= 0 && f < l_.Faces() && g < l_.Faces();
    }

    bool PrepareVertices() {
        const int V = m_.Positions.NValues;
        vertices_.assign(size_t(V), VertexInfo{});
        DynArray<int> ring;
        int quads = 0, considered = 0;
        for (int f = 0; f < l_.Faces(); ++f)
            if (l_.Considered(f)) ++considered, quads += m_.GetFaceVertRing(f, ring) == 4;
        // A border on triangles has no loops to follow.
        if (considered == 0 || quads * 10 < considered * 7) return false;
        std::vector<int> near;
        for (int v = 0; v < V; ++v) {
            near.clear();
            ForEachRingEntry(m_.VertNeighbours, v, [&](int w) { near.push_back(w); });
            if (near.size() != 4) continue;
            // Inner, with four quads: each edge has two faces, each a quad.
            bool inner = true;
            int faceOf[4][2];
            for (int k = 0; k < 4 && inner; ++k) {
                int f, g;
                inner = TwoFaces(EdgeKey(v, near[size_t(k)]), f, g) && m_.GetFaceVertRing(f, ring) == 4 &&
                        m_.GetFaceVertRing(g, ring) == 4;
                faceOf[k][0] = f, faceOf[k][1] = g;
            }
            if (!inner) continue;
            // Order them round the vertex: neighbours k and k + 1 share a face.
            int order[4] = {0, -1, -1, -1};
            bool used[4] = {true, false, false, false};
            for (int step = 1; step < 4; ++step) {
                const int p = order[step - 1];
                for (int k = 0; k < 4 && order[step] < 0; ++k) {
                    if (used[k]) continue;
                    const bool shares = faceOf[k][0] == faceOf[p][0] || faceOf[k][0] == faceOf[p][1] ||
                                        faceOf[k][1] == faceOf[p][0] || faceOf[k][1] == faceOf[p][1];
                    if (shares) order[step] = k, used[k] = true;
                }
                if (order[step] < 0) break;
            }
            if (order[3] < 0) continue;
            VertexInfo& info = vertices_[size_t(v)];
            info.regular = true;
            for (int k = 0; k < 4; ++k) info.around[k] = near[size_t(order[k])];
        }
        return true;
    }

    // The neighbour of v straight across from u at a regular vertex, -1
    // elsewhere.
    int Straight(int v, int u) const {
        const VertexInfo& info = vertices_[size_t(v)];
        if (!info.regular) return -1;
        for (int k = 0; k < 4; ++k)
            if (info.around[k] == u) return info.around[(k + 2) % 4];
        return -1;
    }

    // The edge between two considered faces of labels that may meet here.
    bool Movable(const UniKey2& key, int& f, int& g) const {
        if (!TwoFaces(key, f, g) || !l_.Considered(f) || !l_.Considered(g)) return false;
        return !m_.SeamEdges.Get(key);
    }

    // The border edges, and with chains the borders from end to end.
    void FindBorders(bool chains) {
        border_.Free();
        border_.Rehash(uint32_t(l_.Faces()) + 32);
        if (chains) chains_.clear();
        // Vertices where the border cannot pass: it ends there.
        std::vector<int> count(vertices_.size(), 0);
        std::vector<char> pinned(vertices_.size(), 0);
        DynArray<int> ring;
        for (int f = 0; f < l_.Faces(); ++f) {
            if (!l_.Considered(f)) continue;
            const int n = m_.GetFaceVertRing(f, ring);
            for (int i = 0; i < n; ++i) {
                const int u = ring[i], w = ring[(i + 1) % n];
                const UniKey2 key = EdgeKey(u, w);
                int a, b;
                if (!Movable(key, a, b)) {
                    pinned[size_t(u)] = pinned[size_t(w)] = 1;
                    continue;
                }
                if (Label(a) == Label(b) || border_.Get(key)) continue;
                border_.Add(key, IntPair{a, b});
                ++count[size_t(key.k1)], ++count[size_t(key.k2)];
            }
        }
        if (!chains) return;
        // Chains of one pair of labels through vertices with two border
        // edges of that pair and no other border.
        UniHash<UniKey2, int> taken(uint32_t(border_.NodesInUse()) + 32);
        auto pairOf = [&](const UniKey2& key) {
            const IntPair* p = border_.Get(key);
            const int x = Label(p->a), y = Label(p->b);
            return IntPair{std::min(x, y), std::max(x, y)};
        };
        auto through = [&](int v) { return !pinned[size_t(v)] && count[size_t(v)] == 2; };
        // The other border edge at v, of the same pair.
        auto next = [&](int v, const UniKey2& from, UniKey2& out) {
            bool found = false;
            const IntPair pair = pairOf(from);
            ForEachRingEntry(m_.VertNeighbours, v, [&](int w) {
                const UniKey2 key = EdgeKey(v, w);
                if (found || key == from || !border_.Get(key)) return;
                const IntPair q = pairOf(key);
                if (q.a == pair.a && q.b == pair.b) out = key, found = true;
            });
            return found;
        };
        decltype(border_)::Iterator it;
        border_.Begin(it);
        while (const auto* node = border_.NextNode(it)) {
            if (taken.Get(node->key)) continue;
            Chain chain;
            const IntPair pair = pairOf(node->key);
            chain.a = pair.a, chain.b = pair.b;
            std::vector<UniKey2> forward, backward;
            taken.Add(node->key, 1);
            int ends[2] = {int(node->key.k1), int(node->key.k2)};
            bool loop = false;
            for (int side = 0; side < 2 && !loop; ++side) {
                std::vector<UniKey2>& out = side == 0 ? forward : backward;
                UniKey2 at = node->key;
                int v = side == 0 ? int(node->key.k2) : int(node->key.k1);
                UniKey2 step;
                while (through(v) && next(v, at, step)) {
                    if (taken.Get(step)) {
                        loop = true;
                        break;
                    }
                    taken.Add(step, 1);
                    out.push_back(step);
                    v = int(step.k1) == v ? int(step.k2) : int(step.k1);
                    at = step;
                }
                ends[side] = v;
            }
            if (loop) continue;
            for (auto k = backward.rbegin(); k != backward.rend(); ++k) chain.edges.push_back(*k);
            chain.edges.push_back(node->key);
            chain.edges.insert(chain.edges.end(), forward.begin(), forward.end());
            chain.s = ends[1], chain.t = ends[0];
            if (chain.s == chain.t || chain.edges.size() < 3) continue;
            chains_.push_back(std::move(chain));
        }
        // Longest first.
        std::stable_sort(chains_.begin(), chains_.end(),
                         [](const Chain& x, const Chain& y) { return x.edges.size() > y.edges.size(); });
        pinned_.swap(pinned);
    }

    std::vector<char> pinned_;

    float Length(const UniKey2& key) const { return (m_.PositionOf(int(key.k1)) - m_.PositionOf(int(key.k2))).Length(); }

    // What an edge of the path costs: its length, more where its faces
    // lean clearly to one of the two axes.
    float EdgeCost(const UniKey2& key, int a, int b) const {
        int f, g;
        if (!TwoFaces(key, f, g)) return 1e30f;
        const float lean = 0.5f * (std::fabs(Dot(f, a) - Dot(f, b)) + std::fabs(Dot(g, a) - Dot(g, b)));
        return Length(key) * (1.0f + 2.0f * lean);
    }

    bool Relay(const Chain& chain) {
        const int a = chain.a, b = chain.b;
        auto mayCarry = [&](int f) {
            const int own = Label(f);
            return l_.Considered(f) && (own == a || own == b) && Dot(f, a) > kAxisRule && Dot(f, b) > kAxisRule;
        };
        UniHash<UniKey2, int> onChain(uint32_t(chain.edges.size()) * 2 + 16);
        float mean = 0;
        for (const UniKey2& key : chain.edges) onChain.Add(key, 1), mean += Length(key);
        mean /= float(chain.edges.size());
        if (!(mean > 0)) return false;
        const float turn = 1.5f * mean;
        // A vertex the path may cross: all its faces carry a or b, and no
        // border but this one's meets it, except at the two ends.
        auto open = [&](int v) {
            if (v == chain.s || v == chain.t) return true;
            if (pinned_[size_t(v)]) return false;
            bool ok = true;
            ForEachRingEntry(m_.VertNeighbours, v, [&](int w) {
                if (!ok) return;
                const UniKey2 key = EdgeKey(v, w);
                if (border_.Get(key) && !onChain.Get(key)) ok = false;
                int f, g;
                if (!TwoFaces(key, f, g)) {
                    ok = false;
                    return;
                }
                for (int h : {f, g})
                    if (!l_.Considered(h) || (Label(h) != a && Label(h) != b)) ok = false;
            });
            return ok;
        };
        auto usable = [&](const UniKey2& key) {
            if (onChain.Get(key)) return true;
            int f, g;
            return Movable(key, f, g) && mayCarry(f) && mayCarry(g);
        };
        // The cost of the present border, by the same measure.
        float present = 0;
        {
            int v = chain.s, previous = -1;
            for (const UniKey2& key : chain.edges) {
                const int w = int(key.k1) == v ? int(key.k2) : int(key.k1);
                present += EdgeCost(key, a, b);
                if (previous >= 0 && Straight(v, previous) != w) present += turn;
                previous = v;
                v = w;
            }
        }
        // Paths by their last edge (from, to), cheapest first.
        struct State {
            float cost;
            int from, to;
            bool operator>(const State& o) const { return cost > o.cost; }
        };
        std::vector<State> heap;
        UniHash<UniKey2, float> best(4096);
        UniHash<UniKey2, int> back(4096);  // directed edge -> the vertex before its start
        auto push = [&](float cost, int from, int to, int before) {
            const UniKey2 d{uint32_t(from), uint32_t(to)};
            if (const float* known = best.Get(d)) {
                if (*known <= cost) return;
                best.Replace(d, cost);
            } else {
                best.Add(d, cost);
            }
            back.Replace(d, before);
            heap.push_back(State{cost, from, to});
            std::push_heap(heap.begin(), heap.end(), std::greater<State>());
        };
        ForEachRingEntry(m_.VertNeighbours, chain.s, [&](int w) {
            const UniKey2 key = EdgeKey(chain.s, w);
            if (usable(key) && open(w)) push(EdgeCost(key, a, b), chain.s, w, -1);
        });
        int endFrom = -1;
        float found = 1e30f;
        int visits = 0;
        while (!heap.empty() && ++visits < 200000) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<State>());
            const State at = heap.back();
            heap.pop_back();
            const float* known = best.Get(UniKey2(uint32_t(at.from), uint32_t(at.to)));
            if (!known || *known < at.cost) continue;
            if (at.cost >= found) break;
            if (at.to == chain.t) {
                found = at.cost, endFrom = at.from;
                continue;
            }
            const int straight = Straight(at.to, at.from);
            ForEachRingEntry(m_.VertNeighbours, at.to, [&](int w) {
                if (w == at.from) return;
                const UniKey2 key = EdgeKey(at.to, w);
                if (!usable(key) || !open(w)) return;
                push(at.cost + EdgeCost(key, a, b) + (w == straight ? 0.0f : turn), at.to, w, at.from);
            });
        }
        if (endFrom < 0 || !(found < present - 0.5f * mean)) return false;
        // The new border's edges, from t back to s.
        UniHash<UniKey2, int> path(256);
        {
            int to = chain.t, from = endFrom, guard = 0;
            while (from >= 0 && ++guard < 1000000) {
                path.Replace(EdgeKey(from, to), 1);
                const int* before = back.Get(UniKey2(uint32_t(from), uint32_t(to)));
                to = from;
                from = before ? *before : -1;
            }
        }
        // The faces between the two borders: flooded from the faces along
        // the old border without crossing either border, any other border,
        // a seam or a face of another label, the pockets that lie wholly
        // among the faces that may carry both labels and reach the new
        // border change sides.
        std::vector<int> flips;
        UniHash<int, int> seen(1024);
        std::vector<int> pocket;
        for (const UniKey2& key : chain.edges) {
            const IntPair* faces = border_.Get(key);
            if (!faces) continue;
            for (int start : {faces->a, faces->b}) {
                if (seen.Get(start)) continue;
                pocket.assign(1, start);
                seen.Add(start, 1);
                bool inside = true, reachesPath = false;
                for (size_t q = 0; q < pocket.size() && pocket.size() < 100000; ++q) {
                    const int f = pocket[q];
                    if (!mayCarry(f)) inside = false;
                    int n = 0;
                    const FaceNeighbour* sides = l_.Sides(f, n);
                    for (int k = 0; k < n; ++k) {
                        const UniKey2 e = EdgeKey(sides[k].A, sides[k].B);
                        const int g = sides[k].Face;
                        // Beside a third label the pocket would move that
                        // border too.
                        if (!l_.Considered(g) || (Label(g) != a && Label(g) != b)) inside = false;
                        if (border_.Get(e) && !onChain.Get(e) && !path.Get(e)) inside = false;
                        if (path.Get(e)) {
                            reachesPath = true;
                            continue;
                        }
                        if (onChain.Get(e) || border_.Get(e) || l_.AcrossSeam(sides[k]) || !l_.Considered(g) ||
                            Label(g) != Label(f) || seen.Get(g))
                            continue;
                        seen.Add(g, 1);
                        pocket.push_back(g);
                    }
                }
                if (inside && reachesPath) flips.insert(flips.end(), pocket.begin(), pocket.end());
            }
        }
        if (flips.empty()) return false;
        for (int f : flips) l_.label[size_t(f)] = Label(f) == a ? b : a;
        // The border edges: the old way's go, the new way's come.
        for (const UniKey2& key : chain.edges)
            if (!path.Get(key)) border_.RemoveNth(key, -1);
        decltype(path)::Iterator it;
        path.Begin(it);
        while (const auto* node = path.NextNode(it)) {
            int f, g;
            if (!border_.Get(node->key) && TwoFaces(node->key, f, g) && Label(f) != Label(g))
                border_.Add(node->key, IntPair{f, g});
        }
        return true;
    }
};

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
    BorderStraightener(l).Run();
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
    BorderStraightener(l).Run();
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

// The constrained plane triangulation of a cut triangle. Every decision is
// an exact orientation or in-circle sign on the integer coordinates
// (products in 128 bits), so the result is a true triangulation whatever
// the points' layout; inputs it cannot take are handed back refused.
#include "voxel/extensions/csg_plane_triangulation.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace voxel {

namespace {

using i128 = __int128;

int Sign(i128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

class Builder {
public:
    Builder(std::span<const int64_t> xy, int64_t side) : xy_(xy), side_(side), n_(int(xy.size() / 2)) {}

    bool Run(std::span<const std::pair<int, int>> constraints, std::vector<PlaneTriangle>& out) {
        if (n_ < 3) return false;
        int corner[3] = {-1, -1, -1};  // (0, 0), (side, 0), (0, side)
        for (int i = 0; i < n_; ++i) {
            const int64_t x = X(i), y = Y(i);
            if (x < 0 || y < 0 || x > side_ - y) return false;
            const int c = (x == 0 && y == 0) ? 0 : (x == side_ && y == 0) ? 1 : (x == 0 && y == side_) ? 2 : -1;
            if (c >= 0) {
                if (corner[c] >= 0) return false;  // two points on one corner
                corner[c] = i;
            }
        }
        if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0) return false;
        vertexTri_.assign(size_t(n_), -1);
        // (0, 0), (side, 0), (0, side) turn counter-clockwise.
        NewTri(corner[0], corner[1], corner[2], -1, -1, -1);
        std::vector<int> order;
        order.reserve(size_t(n_));
        for (int i = 0; i < n_; ++i)
            if (i != corner[0] && i != corner[1] && i != corner[2]) order.push_back(i);
        SortAlongCurve(order);
        // A walk through a Delaunay triangulation ends; the budget only
        // guards against a fault.
        walkBudget_ = int64_t(n_) * 64 + 4096;
        int start = 0;
        for (const int p : order) {
            const int t = Insert(p, start);
            if (t < 0) return false;
            start = t;
        }
        for (const auto& [p, q] : constraints) {
            if (p < 0 || q < 0 || p >= n_ || q >= n_ || p == q) return false;
            if (!Constrain(p, q)) return false;
        }
        out.clear();
        out.reserve(tris_.size());
        for (const Tri& t : tris_) out.push_back({{t.v[0], t.v[2], t.v[1]}});
        return true;
    }

private:
    struct Tri {
        int v[3];  // counter-clockwise
        int n[3];  // the neighbour across the edge opposite v[k], or -1
    };

    int64_t X(int i) const { return xy_[size_t(i) * 2]; }
    int64_t Y(int i) const { return xy_[size_t(i) * 2 + 1]; }
    int Orient(int a, int b, int c) const {
        return Sign(i128(X(b) - X(a)) * (Y(c) - Y(a)) - i128(Y(b) - Y(a)) * (X(c) - X(a)));
    }
    // Whether d lies strictly inside the circle through the counter-clockwise
    // a, b, c. The differences stay below 2^28, so each product of three
    // stays below 2^112.
    bool InCircle(int a, int b, int c, int d) const {
        const i128 ax = X(a) - X(d), ay = Y(a) - Y(d), bx = X(b) - X(d), by = Y(b) - Y(d);
        const i128 cx = X(c) - X(d), cy = Y(c) - Y(d);
        const i128 a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const i128 det = a2 * (bx * cy - by * cx) - b2 * (ax * cy - ay * cx) + c2 * (ax * by - ay * bx);
        return det > 0;
    }

    int NewTri(int a, int b, int c, int na, int nb, int nc) {
        tris_.push_back({{a, b, c}, {na, nb, nc}});
        const int t = int(tris_.size()) - 1;
        vertexTri_[size_t(a)] = vertexTri_[size_t(b)] = vertexTri_[size_t(c)] = t;
        return t;
    }
    void SetTri(int t, int a, int b, int c, int na, int nb, int nc) {
        tris_[size_t(t)] = {{a, b, c}, {na, nb, nc}};
        vertexTri_[size_t(a)] = vertexTri_[size_t(b)] = vertexTri_[size_t(c)] = t;
    }
    void Repoint(int t, int from, int to) {
        if (t < 0) return;
        for (int& k : tris_[size_t(t)].n)
            if (k == from) k = to;
    }
    int IndexOf(int t, int v) const {
        const Tri& T = tris_[size_t(t)];
        return T.v[0] == v ? 0 : (T.v[1] == v ? 1 : 2);
    }

    // Hilbert order on a 2^16 grid over the triangle: consecutive points
    // lie close, so each walk is short.
    void SortAlongCurve(std::vector<int>& order) const {
        std::vector<uint64_t> key(static_cast<size_t>(n_));
        const int64_t span = std::max<int64_t>(side_, 1);
        for (const int i : order) {
            uint32_t x = uint32_t(i128(X(i)) * 65535 / span), y = uint32_t(i128(Y(i)) * 65535 / span);
            uint64_t d = 0;
            for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
                const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
                d += uint64_t(s) * s * ((3 * rx) ^ ry);
                if (ry == 0) {
                    if (rx == 1) x = s - 1 - (x & (s - 1)) + (x & ~(s - 1)), y = s - 1 - (y & (s - 1)) + (y & ~(s - 1));
                    std::swap(x, y);
                }
            }
            key[size_t(i)] = (d << 20) | uint64_t(i & 0xFFFFF);
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return key[size_t(a)] != key[size_t(b)] ? key[size_t(a)] < key[size_t(b)] : a < b;
        });
    }

    // Puts point p in; the triangle to start the next walk from, or -1.
    int Insert(int p, int t) {
        // Walk towards p: leave by an edge that p lies strictly beyond.
        for (;;) {
            if (--walkBudget_ < 0) return -1;
            const Tri& T = tris_[size_t(t)];
            int next = -1;
            for (int k = 0; k < 3; ++k)
                if (Orient(T.v[(k + 1) % 3], T.v[(k + 2) % 3], p) < 0) {
                    next = T.n[k];
                    break;
                }
            if (next < 0) break;
            t = next;
        }
        const Tri T = tris_[size_t(t)];
        int o[3], zeros = 0, edge = -1;
        for (int k = 0; k < 3; ++k) {
            o[k] = Orient(T.v[(k + 1) % 3], T.v[(k + 2) % 3], p);
            if (o[k] < 0) return -1;  // outside the triangle: cannot be
            if (o[k] == 0) ++zeros, edge = k;
        }
        if (zeros >= 2) return -1;  // on a point already there
        if (zeros == 0) {
            const int a = T.v[0], b = T.v[1], c = T.v[2];
            const int t1 = int(tris_.size()), t2 = t1 + 1;
            SetTri(t, a, b, p, t1, t2, T.n[2]);
            NewTri(b, c, p, t2, t, T.n[0]);
            NewTri(c, a, p, t, t1, T.n[1]);
            Repoint(T.n[0], t, t1);
            Repoint(T.n[1], t, t2);
            Legalize(t, p), Legalize(t1, p), Legalize(t2, p);
            return t;
        }
        // On the edge b-c opposite v[edge].
        const int i = edge, a = T.v[i], b = T.v[(i + 1) % 3], c = T.v[(i + 2) % 3];
        const int nAB = T.n[(i + 2) % 3], nCA = T.n[(i + 1) % 3], u = T.n[i];
        const int t1 = int(tris_.size());
        if (u < 0) {
            SetTri(t, a, b, p, -1, t1, nAB);
            NewTri(a, p, c, -1, nCA, t);
            Repoint(nCA, t, t1);
            Legalize(t, p), Legalize(t1, p);
            return t;
        }
        const Tri U = tris_[size_t(u)];
        const int j = (IndexOf(u, b) + 1) % 3;  // d's place: U turns d, c, b
        const int d = U.v[j];
        const int nDC = U.n[(j + 2) % 3], nBD = U.n[(j + 1) % 3];
        const int u1 = t1 + 1;
        SetTri(t, a, b, p, u1, t1, nAB);
        NewTri(a, p, c, u, nCA, t);
        SetTri(u, d, c, p, t1, u1, nDC);
        NewTri(d, p, b, t, nBD, u);
        Repoint(nCA, t, t1);
        Repoint(nBD, u, u1);
        Legalize(t, p), Legalize(t1, p), Legalize(u, p), Legalize(u1, p);
        return t;
    }

    // Flips the edge of t opposite v[i] with the triangle beyond; t becomes
    // (a, b, d) and the other (a, d, c), a = v[i] of t, d the far corner.
    // Returns the other's index.
    int Flip(int t, int i) {
        const Tri T = tris_[size_t(t)];
        const int u = T.n[i];
        const Tri U = tris_[size_t(u)];
        const int a = T.v[i], b = T.v[(i + 1) % 3], c = T.v[(i + 2) % 3];
        const int j = (IndexOf(u, b) + 1) % 3;
        const int d = U.v[j];
        const int nAB = T.n[(i + 2) % 3], nCA = T.n[(i + 1) % 3];
        const int nBD = U.n[(j + 1) % 3], nDC = U.n[(j + 2) % 3];
        SetTri(t, a, b, d, nBD, u, nAB);
        SetTri(u, a, d, c, nDC, nCA, t);
        Repoint(nBD, u, t);
        Repoint(nCA, t, u);
        return u;
    }

    // Restores the Delaunay condition around the new point p, starting with
    // the edge of t opposite p.
    void Legalize(int t0, int p) {
        stack_.clear();
        stack_.push_back(t0);
        while (!stack_.empty()) {
            const int t = stack_.back();
            stack_.pop_back();
            const int i = IndexOf(t, p);
            const int u = tris_[size_t(t)].n[i];
            if (u < 0) continue;
            const Tri& T = tris_[size_t(t)];
            const int d = tris_[size_t(u)].v[(IndexOf(u, T.v[(i + 1) % 3]) + 1) % 3];
            if (!InCircle(T.v[0], T.v[1], T.v[2], d)) continue;
            const int other = Flip(t, i);
            stack_.push_back(t);
            stack_.push_back(other);
        }
    }

    // A triangle with the edge a-b turning counter-clockwise (a then b), or
    // -1: found by turning about a.
    int TriWithEdge(int a, int b, int* at) const {
        const int first = vertexTri_[size_t(a)];
        for (int dir = 0; dir < 2; ++dir) {
            int t = first;
            for (int steps = 0; t >= 0 && steps < n_ * 2 + 8; ++steps) {
                const int k = IndexOf(t, a);
                const Tri& T = tris_[size_t(t)];
                if (T.v[(k + 1) % 3] == b) {
                    *at = k;
                    return t;
                }
                if (T.v[(k + 2) % 3] == b) {
                    *at = -1;  // b-a this way round: the other side holds a-b
                    const int u = T.n[(k + 1) % 3];
                    if (u < 0) return -1;
                    *at = IndexOf(u, a);
                    return u;
                }
                t = dir == 0 ? T.n[(k + 1) % 3] : T.n[(k + 2) % 3];
                if (t == first) return -1;
            }
        }
        return -1;
    }

    bool IsEdge(int a, int b) const {
        int at;
        return TriWithEdge(a, b, &at) >= 0 || TriWithEdge(b, a, &at) >= 0;
    }

    // Whether the open segments p-q and c-d cross at one inner point.
    bool Crosses(int p, int q, int c, int d) const {
        if (c == p || c == q || d == p || d == q) return false;
        return Orient(p, q, c) * Orient(p, q, d) < 0 && Orient(c, d, p) * Orient(c, d, q) < 0;
    }

    bool Constrain(int p, int q) {
        if (IsEdge(p, q)) return MarkConstrained(p, q);
        // The edges p-q crosses, in order from p: first the triangle about p
        // whose far edge it passes through.
        std::deque<std::pair<int, int>> crossing;
        int t = vertexTri_[size_t(p)], k = IndexOf(t, p);
        const int first = t;
        for (int steps = 0;; ++steps) {
            if (steps > n_ * 2 + 8) return false;
            const Tri& T = tris_[size_t(t)];
            const int b = T.v[(k + 1) % 3], c = T.v[(k + 2) % 3];
            const int ob = Orient(p, q, b), oc = Orient(p, q, c);
            if ((ob == 0 && Between(p, q, b)) || (oc == 0 && Between(p, q, c))) return false;  // a point on p-q
            if (ob < 0 && oc > 0) break;  // q lies beyond b-c, seen from p
            // Turn about p; across a border edge turn the other way from the
            // start.
            int next = T.n[(k + 1) % 3];
            if (next < 0) {
                // Go back to the start and turn the other way.
                t = first;
                for (int s2 = 0;; ++s2) {
                    if (s2 > n_ * 2 + 8) return false;
                    const int kk = IndexOf(t, p);
                    const Tri& W = tris_[size_t(t)];
                    const int bb = W.v[(kk + 1) % 3], cc = W.v[(kk + 2) % 3];
                    const int obb = Orient(p, q, bb), occ = Orient(p, q, cc);
                    if ((obb == 0 && Between(p, q, bb)) || (occ == 0 && Between(p, q, cc))) return false;
                    if (obb < 0 && occ > 0) break;
                    t = W.n[(kk + 2) % 3];
                    if (t < 0) return false;
                }
                k = IndexOf(t, p);
                break;
            }
            t = next, k = IndexOf(t, p);
            if (t == first) return false;
        }
        // Step across edges until q is reached.
        {
            int a = tris_[size_t(t)].v[(k + 1) % 3], b = tris_[size_t(t)].v[(k + 2) % 3];  // a right, b left
            for (int steps = 0;; ++steps) {
                if (steps > n_ * 4 + 8) return false;
                if (constrained_.count(Key(a, b))) return false;  // constraints that cross
                crossing.emplace_back(a, b);
                int at;
                const int u = TriWithEdge(b, a, &at);  // the triangle beyond a-b
                if (u < 0) return false;
                const int far = tris_[size_t(u)].v[(at + 2) % 3];
                if (far == q) break;
                const int o = Orient(p, q, far);
                if (o == 0) return false;  // a point on p-q
                if (o < 0)
                    a = far;
                else
                    b = far;
            }
        }
        // Flip the crossing edges away; one that cannot be flipped yet goes
        // to the back.
        int64_t budget = int64_t(crossing.size()) * int64_t(crossing.size()) * 4 + 64;
        while (!crossing.empty()) {
            if (--budget < 0) return false;
            const auto [a, b] = crossing.front();
            crossing.pop_front();
            int i;
            const int t1 = TriWithEdge(a, b, &i);
            if (t1 < 0) return false;
            // t1 = (a, b, c) after its turn; i is a's place.
            const Tri& T = tris_[size_t(t1)];
            const int c = T.v[(i + 2) % 3];
            const int u = T.n[(i + 2) % 3];
            if (u < 0) return false;
            const int d = tris_[size_t(u)].v[(IndexOf(u, a) + 1) % 3];
            // The quadrilateral a, d, b, c must be strictly convex.
            if (Orient(c, d, a) * Orient(c, d, b) >= 0) {
                crossing.emplace_back(a, b);
                continue;
            }
            Flip(t1, (i + 2) % 3);
            if (Crosses(p, q, c, d)) crossing.emplace_back(c, d);
        }
        return MarkConstrained(p, q);
    }

    bool Between(int p, int q, int r) const {
        // r on the line p-q: strictly inside the segment?
        const int64_t lo0 = std::min(X(p), X(q)), hi0 = std::max(X(p), X(q));
        const int64_t lo1 = std::min(Y(p), Y(q)), hi1 = std::max(Y(p), Y(q));
        if (X(r) < lo0 || X(r) > hi0 || Y(r) < lo1 || Y(r) > hi1) return false;
        return r != p && r != q;
    }

    static uint64_t Key(int a, int b) {
        if (a > b) std::swap(a, b);
        return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
    }
    bool MarkConstrained(int p, int q) {
        constrained_.insert(Key(p, q));
        return true;
    }

    std::span<const int64_t> xy_;
    int64_t side_;
    int n_;
    int64_t walkBudget_ = 0;
    std::vector<Tri> tris_;
    std::vector<int> vertexTri_;
    std::vector<int> stack_;
    std::unordered_set<uint64_t> constrained_;
};

}  // namespace

bool ConstrainedPlaneTriangulation(std::span<const int64_t> xy, int64_t side,
                                   std::span<const std::pair<int, int>> constraints,
                                   std::vector<PlaneTriangle>& triangles) {
    if (side <= 0 || side > (int64_t(1) << 28) || xy.size() % 2 != 0) return false;
    Builder builder(xy, side);
    return builder.Run(constraints, triangles);
}

}  // namespace voxel

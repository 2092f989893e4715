// The coarser working copy of a fine surface for the edge-loop retopology:
// edge collapses by quadric cost in passes (each pass ranks the edges once
// and collapses the cheapest that do not touch each other), and the nearest
// point search that puts the quads back onto the fine surface.

#include "retopo/auto/surface_decimation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace retopo {

using comms::cVec3;

namespace {

// The squared distance to a set of planes, each weighted by its triangle's
// area: p A p + 2 b p + c.
struct Quadric {
    double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0, b0 = 0, b1 = 0, b2 = 0, c = 0;

    void AddPlane(double nx, double ny, double nz, double d, double w) {
        a00 += w * nx * nx, a01 += w * nx * ny, a02 += w * nx * nz;
        a11 += w * ny * ny, a12 += w * ny * nz, a22 += w * nz * nz;
        b0 += w * d * nx, b1 += w * d * ny, b2 += w * d * nz;
        c += w * d * d;
    }
    void Add(const Quadric& q) {
        a00 += q.a00, a01 += q.a01, a02 += q.a02, a11 += q.a11, a12 += q.a12, a22 += q.a22;
        b0 += q.b0, b1 += q.b1, b2 += q.b2, c += q.c;
    }
    double Error(const cVec3& p) const {
        const double x = p.x, y = p.y, z = p.z;
        const double e = x * (a00 * x + 2 * (a01 * y + a02 * z + b0)) + y * (a11 * y + 2 * (a12 * z + b1)) +
                         z * (a22 * z + 2 * b2) + c;
        return e > 0 ? e : 0;
    }
};

struct Collapse {
    float cost;
    int32_t removed, kept;
};

// A new triangle's normal may turn at most this far from the old one
// (cosine), and a triangle whose shape falls below this quality (1 for an
// equilateral one) is refused unless it was worse before.
constexpr double kMostTurn = 0.25;
constexpr double kLeastQuality = 0.1;
// The most edges a kept vertex may end with (unless it had more before):
// the cross field turns poorly round a crowded fan.
constexpr int kMostValence = 10;
// The weight of an edge's length (to the fourth, as the quadric's area
// times squared distance) in its cost: where the surface bends gently the
// short edges go first, so that the copy's triangles come out of about one
// size (a UV sphere's pole fans go: left, they pinned the field), while a
// crease or a tight bend keeps its vertices by its quadric. Larger weights
// evened the triangles further and cut creases (a ridge's fin).
constexpr double kEvenness = 0.01;
// Passes after which the run ends whatever is left.
constexpr int kMostPasses = 200;
// The cost of a pass's collapses may reach this many times the cost of the
// collapse that would just meet the pass's share: many are passed over
// because they touch one taken before them.
constexpr float kPassErrorSlack = 1.5f;

double Quality(const cVec3& a, const cVec3& b, const cVec3& c, double twiceArea) {
    const double l = double((b - a).LengthSq()) + double((c - b).LengthSq()) + double((a - c).LengthSq());
    return l > 0 ? 2 * std::sqrt(3.0) * twiceArea / l : 0;
}

}  // namespace

void DecimateSurface(const comms::cList<cVec3>& positions, const comms::cList<int32_t>& indices, int targetTriangles,
                     const std::vector<uint8_t>& keep, comms::cList<cVec3>& outPositions,
                     comms::cList<int32_t>& outIndices) {
    const int nv = positions.count;
    std::vector<int32_t> tri;
    tri.reserve(size_t(indices.count));
    for (int t = 0; t + 2 < indices.count; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv || a == b || b == c || a == c) continue;
        tri.insert(tri.end(), {a, b, c});
    }
    const int nt = int(tri.size() / 3);
    int alive = nt;

    // Vertices that stay: borders, edges of three or more triangles, the
    // caller's.
    std::vector<uint8_t> locked(static_cast<size_t>(nv), 0);
    for (int v = 0; v < nv && v < int(keep.size()); ++v) locked[size_t(v)] = keep[size_t(v)] ? 1 : 0;
    {
        std::vector<uint64_t> edges;
        edges.reserve(size_t(3 * nt));
        for (int t = 0; t < nt; ++t)
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = uint32_t(tri[size_t(3 * t + k)]), b = uint32_t(tri[size_t(3 * t + (k + 1) % 3)]);
                edges.push_back(uint64_t(std::min(a, b)) << 32 | std::max(a, b));
            }
        std::sort(edges.begin(), edges.end());
        for (size_t i = 0; i < edges.size();) {
            size_t j = i + 1;
            while (j < edges.size() && edges[j] == edges[i]) ++j;
            if (j - i != 2) locked[size_t(edges[i] >> 32)] = locked[size_t(edges[i] & 0xFFFFFFFFu)] = 1;
            i = j;
        }
    }

    // Each vertex's quadric: the planes of its triangles.
    std::vector<Quadric> quadric(static_cast<size_t>(nv));
    for (int t = 0; t < nt; ++t) {
        const cVec3 &p0 = positions[tri[size_t(3 * t)]], &p1 = positions[tri[size_t(3 * t + 1)]],
                    &p2 = positions[tri[size_t(3 * t + 2)]];
        const double ux = double(p1.x) - p0.x, uy = double(p1.y) - p0.y, uz = double(p1.z) - p0.z;
        const double vx = double(p2.x) - p0.x, vy = double(p2.y) - p0.y, vz = double(p2.z) - p0.z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(len > 0)) continue;
        nx /= len, ny /= len, nz /= len;
        const double d = -(nx * p0.x + ny * p0.y + nz * p0.z);
        for (int k = 0; k < 3; ++k) quadric[size_t(tri[size_t(3 * t + k)])].AddPlane(nx, ny, nz, d, len / 2);
    }

    std::vector<int32_t> start(size_t(nv) + 1), around;  // each vertex's live triangles
    std::vector<int32_t> touched(size_t(nv), -1);        // the pass that removed a vertex or gave it triangles
    std::vector<Collapse> candidates;
    std::vector<int32_t> ringV, ringU;
    // A pass's fans are listed once; a collapse renames corners in place
    // and kills triangles, so the fans are read through the live corners,
    // and a fan that gained triangles (the kept vertex's) is not read again
    // in that pass.
    auto ring = [&](int v, std::vector<int32_t>& out) {
        out.clear();
        for (int32_t i = start[size_t(v)]; i < start[size_t(v) + 1]; ++i) {
            const int t = around[size_t(i)];
            if (tri[size_t(3 * t)] < 0) continue;
            for (int k = 0; k < 3; ++k) {
                const int w = tri[size_t(3 * t + k)];
                if (w != v && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
            }
        }
    };
    auto fanSize = [&](int v) {
        int n = 0;
        for (int32_t i = start[size_t(v)]; i < start[size_t(v) + 1]; ++i) n += tri[size_t(3 * around[size_t(i)])] >= 0;
        return n;
    };

    for (int pass = 0; pass < kMostPasses && alive > targetTriangles; ++pass) {
        std::fill(start.begin(), start.end(), 0);
        for (int t = 0; t < nt; ++t)
            if (tri[size_t(3 * t)] >= 0)
                for (int k = 0; k < 3; ++k) ++start[size_t(tri[size_t(3 * t + k)]) + 1];
        for (int v = 0; v < nv; ++v) start[size_t(v) + 1] += start[size_t(v)];
        around.assign(size_t(start[size_t(nv)]), 0);
        {
            std::vector<int32_t> fill(start.begin(), start.end() - 1);
            for (int t = 0; t < nt; ++t)
                if (tri[size_t(3 * t)] >= 0)
                    for (int k = 0; k < 3; ++k) around[size_t(fill[size_t(tri[size_t(3 * t + k)])]++)] = t;
        }
        // Every interior edge once (from the triangle that runs it from the
        // smaller index), in its cheaper direction.
        candidates.clear();
        for (int t = 0; t < nt; ++t) {
            if (tri[size_t(3 * t)] < 0) continue;
            for (int k = 0; k < 3; ++k) {
                const int a = tri[size_t(3 * t + k)], b = tri[size_t(3 * t + (k + 1) % 3)];
                if (a > b) continue;
                const bool removeA = !locked[size_t(a)], removeB = !locked[size_t(b)];
                if (!removeA && !removeB) continue;
                const double l2 = double((positions[a] - positions[b]).LengthSq()), even = kEvenness * l2 * l2;
                // An edge round a crowded fan (the two triangles' third
                // corners) is cheaper by that fan's surplus edges: taking
                // it gives the fan's vertex one edge fewer.
                int crowd = fanSize(tri[size_t(3 * t + (k + 2) % 3)]);
                for (int32_t i = start[size_t(a)]; i < start[size_t(a) + 1]; ++i) {
                    const int s = around[size_t(i)];
                    if (s == t) continue;
                    for (int j = 0; j < 3; ++j)
                        if (tri[size_t(3 * s + j)] == b && tri[size_t(3 * s + (j + 2) % 3)] == a)
                            crowd = std::max(crowd, fanSize(tri[size_t(3 * s + (j + 1) % 3)]));
                }
                const double relief = 1.0 + std::max(0, crowd - kMostValence + 2);
                const double ca = removeA ? (quadric[size_t(a)].Error(positions[b]) + even) / relief : DBL_MAX;
                const double cb = removeB ? (quadric[size_t(b)].Error(positions[a]) + even) / relief : DBL_MAX;
                if (ca <= cb)
                    candidates.push_back({float(ca), a, b});
                else
                    candidates.push_back({float(cb), b, a});
            }
        }
        if (candidates.empty()) break;
        const size_t goal = size_t((alive - targetTriangles + 1) / 2);
        float limit = FLT_MAX;
        if (goal < candidates.size()) {
            std::nth_element(candidates.begin(), candidates.begin() + long(goal), candidates.end(),
                             [](const Collapse& x, const Collapse& y) { return x.cost < y.cost; });
            limit = candidates[goal].cost * kPassErrorSlack;
            const auto end = std::partition(candidates.begin(), candidates.end(),
                                            [limit](const Collapse& c) { return c.cost <= limit; });
            candidates.erase(end, candidates.end());
        }
        // Equal costs in index order, so that a run repeats.
        std::sort(candidates.begin(), candidates.end(), [](const Collapse& x, const Collapse& y) {
            return x.cost != y.cost ? x.cost < y.cost : x.removed != y.removed ? x.removed < y.removed : x.kept < y.kept;
        });
        int done = 0;
        for (const Collapse& c : candidates) {
            if (alive <= targetTriangles) break;
            const int v = c.removed, u = c.kept;
            if (touched[size_t(v)] == pass || touched[size_t(u)] == pass) continue;
            // The two fans meet only at the edge's two triangles, and every
            // vertex keeps three edges at least.
            ring(v, ringV);
            ring(u, ringU);
            int common = 0;
            bool thin = false;
            for (int w : ringV)
                if (std::find(ringU.begin(), ringU.end(), w) != ringU.end()) {
                    ++common;
                    thin = thin || fanSize(w) <= 3;
                }
            const int joined = fanSize(u) + fanSize(v) - 4;
            if (common != 2 || thin || joined < 3 || joined > std::max(kMostValence, fanSize(u))) continue;
            // No triangle turns over or becomes a sliver.
            bool sound = true;
            int sharing = 0;
            for (int32_t i = start[size_t(v)]; i < start[size_t(v) + 1] && sound; ++i) {
                const int t = around[size_t(i)];
                const int* corner = &tri[size_t(3 * t)];
                if (corner[0] < 0) continue;
                if (corner[0] == u || corner[1] == u || corner[2] == u) {
                    ++sharing;
                    continue;
                }
                cVec3 p[3], q[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] = positions[corner[k]];
                    q[k] = corner[k] == v ? positions[u] : p[k];
                }
                const cVec3 before = cVec3::Cross(p[1] - p[0], p[2] - p[0]);
                const cVec3 after = cVec3::Cross(q[1] - q[0], q[2] - q[0]);
                const double lb = before.Length(), la = after.Length();
                if (!(la > 0) || double(before.Dot(after)) <= kMostTurn * lb * la) {
                    sound = false;
                    break;
                }
                const double qa = Quality(q[0], q[1], q[2], la);
                if (qa < kLeastQuality && qa < Quality(p[0], p[1], p[2], lb)) sound = false;
            }
            if (!sound || sharing != 2) continue;
            for (int32_t i = start[size_t(v)]; i < start[size_t(v) + 1]; ++i) {
                int* corner = &tri[size_t(3 * around[size_t(i)])];
                if (corner[0] < 0) continue;
                if (corner[0] == u || corner[1] == u || corner[2] == u) {
                    corner[0] = -1;
                    --alive;
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    if (corner[k] == v) corner[k] = u;
            }
            quadric[size_t(u)].Add(quadric[size_t(v)]);
            touched[size_t(v)] = touched[size_t(u)] = pass;
            ++done;
        }
        // A pass that took a twentieth of what was left or less has met
        // what the tests refuse (a model's poles and creases): the passes
        // after it would each read the whole mesh for a few more.
        if (size_t(done) * 20 < goal) break;
    }

    // The used vertices in input order.
    std::vector<int32_t> number(size_t(nv), -1);
    for (int t = 0; t < nt; ++t)
        if (tri[size_t(3 * t)] >= 0)
            for (int k = 0; k < 3; ++k) number[size_t(tri[size_t(3 * t + k)])] = 0;
    outPositions.Reset();
    for (int v = 0; v < nv; ++v)
        if (number[size_t(v)] == 0) number[size_t(v)] = outPositions.Add(positions[v]);
    outIndices.Reset();
    for (int t = 0; t < nt; ++t)
        if (tri[size_t(3 * t)] >= 0)
            for (int k = 0; k < 3; ++k) outIndices.Add(number[size_t(tri[size_t(3 * t + k)])]);
}

// ---------------------------------------------------------------------------

namespace {

cVec3 ClosestOnTriangle(const cVec3& p, const cVec3& a, const cVec3& b, const cVec3& c) {
    const cVec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const cVec3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const cVec3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

int CellOf(float x, float cell) { return int(std::floor(x / cell)); }

}  // namespace

int64_t SurfaceNearest::Key(int x, int y, int z) const {
    return (int64_t(x) & 0x1FFFFF) << 42 | (int64_t(y) & 0x1FFFFF) << 21 | (int64_t(z) & 0x1FFFFF);
}

SurfaceNearest::SurfaceNearest(const comms::cList<cVec3>& positions, const comms::cList<int32_t>& indices, float cell)
    : positions_(positions), indices_(indices), cell_(cell > 0 && std::isfinite(cell) ? cell : 1.0f) {
    std::vector<std::pair<int64_t, int32_t>> entries;
    const int n = positions.count;
    for (int t = 0; t + 2 < indices.count; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        int lo[3], hi[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float x0 = positions[a][axis], x1 = positions[b][axis], x2 = positions[c][axis];
            lo[axis] = CellOf(std::min({x0, x1, x2}), cell_);
            hi[axis] = CellOf(std::max({x0, x1, x2}), cell_);
        }
        // A triangle far larger than the cells is filed in its corners'
        // cells alone rather than in every cell of its box.
        if (int64_t(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1) > 4096) {
            for (int corner : {a, b, c})
                entries.emplace_back(Key(CellOf(positions[corner].x, cell_), CellOf(positions[corner].y, cell_),
                                         CellOf(positions[corner].z, cell_)),
                                     t / 3);
            continue;
        }
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) entries.emplace_back(Key(x, y, z), t / 3);
    }
    std::sort(entries.begin(), entries.end());
    triangles_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].first != entries[i - 1].first) {
            keys_.push_back(entries[i].first);
            starts_.push_back(int32_t(triangles_.size()));
        }
        triangles_.push_back(entries[i].second);
    }
    starts_.push_back(int32_t(triangles_.size()));
}

bool SurfaceNearest::Nearest(const cVec3& p, const cVec3& normal, float reach, cVec3& out) const {
    return NearestTriangle(p, normal, reach, out) >= 0;
}

int SurfaceNearest::NearestTriangle(const cVec3& p, const cVec3& normal, float reach, cVec3& out) const {
    const int rings = std::max(1, int(std::ceil(reach / cell_)));
    const int cx = CellOf(p.x, cell_), cy = CellOf(p.y, cell_), cz = CellOf(p.z, cell_);
    float best = reach * reach;
    int found = -1;
    const bool oriented = normal.LengthSq() > 0;
    // Shell by shell from the point's own cell; a cell whose box lies no
    // nearer than the best so far is passed over.
    auto gap = [&](int c, float x) {
        const float lo = float(c) * cell_, hi = lo + cell_;
        return x < lo ? lo - x : x > hi ? x - hi : 0.0f;
    };
    for (int r = 0; r <= rings; ++r)
        for (int z = cz - r; z <= cz + r; ++z)
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x) {
                    if (std::max({std::abs(x - cx), std::abs(y - cy), std::abs(z - cz)}) != r) continue;
                    const float gx = gap(x, p.x), gy = gap(y, p.y), gz = gap(z, p.z);
                    if (gx * gx + gy * gy + gz * gz >= best) continue;
                    const int64_t key = Key(x, y, z);
                    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
                    if (it == keys_.end() || *it != key) continue;
                    const size_t k = size_t(it - keys_.begin());
                    for (int32_t i = starts_[k]; i < starts_[k + 1]; ++i) {
                        const int t = 3 * triangles_[size_t(i)];
                        const cVec3 &a = positions_[indices_[t]], &b = positions_[indices_[t + 1]],
                                    &c = positions_[indices_[t + 2]];
                        if (oriented && cVec3::Cross(b - a, c - a).Dot(normal) < 0) continue;
                        const cVec3 q = ClosestOnTriangle(p, a, b, c);
                        const float d = (q - p).LengthSq();
                        if (d < best) {
                            best = d;
                            out = q;
                            found = t;
                        }
                    }
                }
    return found;
}

}  // namespace retopo

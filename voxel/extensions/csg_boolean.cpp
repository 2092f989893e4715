// The mesh boolean: one operation retries its run with the second operand
// shifted at random; a run merges both meshes, finds the exact crossings of
// edges with triangles on an integer grid, re-triangulates the cut
// triangles, keeps each operand's part behind the other's surface and
// doubles the seam between them (or, for a result handed on as a mesh,
// keeps it one shared line and repairs its rounding, csg_repair.cpp).
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "comms/core/log.h"
#include "voxel/extensions/csg_debug_canvas.h"
#include "voxel/extensions/csg_plane_triangulation.h"
#include "voxel/extensions/csg_work.h"
#include "voxel/extensions/int_box_tree.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/core/parallel.h"

namespace voxel {

namespace {

using comms::cVec3;
using i128 = __int128;

constexpr int kStageSlot = 4;
constexpr int kRuns = 5;
constexpr int kMaxContacts = 1000;
// Above this many points the crossing tests of a cut triangle's new edges
// go through a grid of its edges.
constexpr int kGridPoints = 48;
// Above this many points a cut triangle is triangulated by the constrained
// plane triangulation instead of the greedy edges.
constexpr int kFastPoints = 48;
// From this many points on, a cut triangle finds a point by its node
// through an index.
constexpr size_t kIndexedPoints = 32;
constexpr double kCollapseLimit = 3e-5;
constexpr float kLongCurveEdge = 512.0f;
constexpr float kSeamMove = 32.0f;
// A retry's shift of shared-seam operands, against their largest
// coordinate: three units of a 200000-unit operand.
constexpr float kRetryShiftOfSize = 1.5e-5f;
// Scaled coordinates beyond this are refused: the grid keeps 32-bit
// coordinates and the exact products stay in range.
constexpr float kLargestCoordinate = 1.0e9f;
// More near triangles than this share of all: the far ones are too few to
// be worth their own path, and every triangle is cut.
constexpr double kLargestNearShare = 0.6;
// The debug pictures of the last cut triangle, in the working folder.
constexpr const char* kDebugPictureBefore = "pic1.png";
constexpr const char* kDebugPictureAfter = "pic2.png";

uint64_t Key2(int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }
uint64_t SortedKey(int a, int b) { return a < b ? Key2(a, b) : Key2(b, a); }

cVec3 Unit(const cVec3& v) {
    const float len = v.Length();
    return len > 0 ? v * (1.0f / len) : cVec3(0, 0, 0);
}

// Stage timing of one run.
struct Stage {
    explicit Stage(const char* n) : name(n) { StartStageTimer(kStageSlot); }
    ~Stage() { StopStageTimer(name, kStageSlot); }
    const char* name;
};

void SortedCorners(const CsgTriangle& t, int out[3]) {
    out[0] = t.corners[0], out[1] = t.corners[1], out[2] = t.corners[2];
    std::sort(out, out + 3);
}

bool FiniteAndInRange(const CsgMesh& m) {
    for (int i = 0; i < m.vertices.Count(); ++i) {
        const cVec3& p = m.vertices[i].position;
        for (float c : {p.x, p.y, p.z})
            if (!(std::fabs(c) <= kLargestCoordinate)) return false;
    }
    return true;
}

// True when every edge of the mesh lies on exactly two live triangles.
bool EveryEdgeOnTwoTriangles(const CsgMesh& m) {
    for (int e = 0; e < m.EdgeSlots(); ++e) {
        if (!m.EdgeLive(e)) continue;
        int live = 0;
        for (int t : m.EdgeTriangles(e)) live += m.TriangleLive(t) ? 1 : 0;
        if (live != 2) return false;
    }
    return true;
}

}  // namespace

// ---- exact tests

double ExactSegmentTriangle(const int64_t p0[3], const int64_t d[3], const int64_t t0[3], const int64_t t1[3],
                            const int64_t t2[3], ExactHit& hit) {
    hit = ExactHit();
    i128 e1[3], e2[3], s[3], p[3], q[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = i128(t1[k]) - t0[k];
        e2[k] = i128(t2[k]) - t0[k];
        s[k] = i128(p0[k]) - t0[k];
    }
    auto cross = [](const i128 a[3], const i128 b[3], i128 r[3]) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const i128 a[3], const i128 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const i128 dd[3] = {d[0], d[1], d[2]};
    cross(dd, e2, p);
    const i128 det = dot(e1, p);
    if (det == 0) {
        i128 n[3];
        cross(e1, e2, n);
        if (dot(s, n) == 0 && (n[0] != 0 || n[1] != 0 || n[2] != 0)) hit.flags = kInPlane;
        return -1;
    }
    const i128 u = dot(s, p);
    cross(s, e1, q);
    const i128 v = dot(dd, q);
    const i128 tnum = dot(e2, q);
    if (det > 0) {
        if (u < 0 || u > det || v < 0 || u + v > det) return -1;
    } else {
        if (u > 0 || u < det || v > 0 || u + v < det) return -1;
    }
    const double fdet = double(det);
    hit.bary1 = int32_t(double(kCsgScale) * double(u) / fdet);
    hit.bary2 = int32_t(double(kCsgScale) * double(v) / fdet);
    if (u == 0) hit.flags |= kOnEdge20;
    if (v == 0) hit.flags |= kOnEdge01;
    if (u + v == det) {
        hit.flags |= kOnEdge12;
        hit.bary2 = int32_t(kCsgScale - hit.bary1);
    }
    if (tnum == 0) hit.flags |= kStartsOnTriangle;
    if (tnum == det) hit.flags |= kEndsOnTriangle;
    return double(tnum) / fdet;
}

bool SegmentsCross(const int64_t p[2], const int64_t q[2], const int64_t r[2], const int64_t t[2]) {
    auto same = [](const int64_t a[2], const int64_t b[2]) { return a[0] == b[0] && a[1] == b[1]; };
    if (same(p, r) || same(p, t) || same(q, r) || same(q, t)) return false;
    const i128 d1x = q[0] - p[0], d1y = q[1] - p[1], d2x = t[0] - r[0], d2y = t[1] - r[1];
    i128 den = d1x * d2y - d1y * d2x;
    if (den == 0) return false;
    const i128 wx = r[0] - p[0], wy = r[1] - p[1];
    i128 sNum = wx * d2y - wy * d2x;  // along PQ
    i128 uNum = wx * d1y - wy * d1x;  // along RT
    if (den < 0) den = -den, sNum = -sNum, uNum = -uNum;
    return sNum > 0 && sNum < den && uNum >= 0 && uNum <= den;
}

int BucketOf(double cost, double limit) {
    if (cost > limit) return 0;
    const double ratio = cost / limit;
    if (ratio == 0) return 19;
    const double k = -std::log(ratio) / std::log(1.5);
    return k >= 19 ? 19 : (k < 0 ? 0 : int(k));
}

// ---- the plane triangulator

// Whether a new edge P-Q is blocked by the edge R-T: they cross, unless
// they have the same end positions. Segments whose boxes are apart cannot
// cross.
bool BlockedBy(const int64_t* P, const int64_t* Q, const int64_t* R, const int64_t* T) {
    if (std::max(R[0], T[0]) < std::min(P[0], Q[0]) || std::min(R[0], T[0]) > std::max(P[0], Q[0]) ||
        std::max(R[1], T[1]) < std::min(P[1], Q[1]) || std::min(R[1], T[1]) > std::max(P[1], Q[1]))
        return false;
    const bool sameEnds = (R[0] == P[0] && R[1] == P[1] && T[0] == Q[0] && T[1] == Q[1]) ||
                          (R[0] == Q[0] && R[1] == Q[1] && T[0] == P[0] && T[1] == P[1]);
    return !sameEnds && SegmentsCross(P, Q, R, T);
}

// The edges of a cut triangle by the cells of a square grid over its
// plane coordinates that their boxes overlap, so that the crossing test of
// a new edge looks only at the edges near it. It gives the answer of a test
// against every edge.
class EdgeGrid {
public:
    EdgeGrid(const std::vector<FaceTriangulator::Point>& points, int cellsPerSide)
        : points_(points), side_(std::max(1, cellsPerSide)), cells_(size_t(side_) * size_t(side_)) {
        for (int k = 0; k < 2; ++k) {
            lo_[k] = INT64_MAX;
            int64_t hi = INT64_MIN;
            for (const FaceTriangulator::Point& p : points) lo_[k] = std::min(lo_[k], p.c[k]), hi = std::max(hi, p.c[k]);
            span_[k] = hi - lo_[k] + 1;
        }
    }

    void Add(int a, int b) {
        const int e = int(ends_.size());
        ends_.emplace_back(a, b);
        seen_.push_back(0);
        Along(a, b, [&](size_t cell) {
            cells_[cell].push_back(e);
            return false;
        });
    }

    // An edge of the grid that the segment p-q crosses (one with the same
    // end positions does not count), or -1.
    int Blocker(int p, int q) {
        ++query_;
        int found = -1;
        // From p's end on: a crossing, if any, is mostly found near p.
        Along(p, q, [&](size_t cell) {
            for (int e : cells_[cell]) {
                if (seen_[size_t(e)] == query_) continue;
                seen_[size_t(e)] = query_;
                if (Blocks(e, p, q)) return found = e, true;
            }
            return false;
        });
        return found;
    }

    bool Blocks(int e, int p, int q) const {
        return BlockedBy(points_[size_t(p)].c, points_[size_t(q)].c, points_[size_t(ends_[size_t(e)].first)].c,
                         points_[size_t(ends_[size_t(e)].second)].c);
    }

private:
    int Cell(double v, int k) const {
        const double c = std::floor((v - double(lo_[k])) * double(side_) / double(span_[k]));
        return int(std::clamp(c, 0.0, double(side_ - 1)));
    }
    // Calls visit on every cell the segment a-b passes through, column by
    // column from a's end, with one cell to spare on either side of its
    // path against rounding, until visit returns true.
    template <class Visit>
    bool Along(int a, int b, Visit&& visit) const {
        const double ax = double(points_[size_t(a)].c[0]), ay = double(points_[size_t(a)].c[1]);
        const double bx = double(points_[size_t(b)].c[0]), by = double(points_[size_t(b)].c[1]);
        const int ca = Cell(ax, 0), cb = Cell(bx, 0), dx = cb >= ca ? 1 : -1;
        const double width = double(span_[0]) / double(side_);
        for (int x = ca;; x += dx) {
            // The part of the segment over this column.
            double y0 = ay, y1 = by;
            if (ax != bx) {
                const double left = double(lo_[0]) + width * x, right = left + width;
                const double t0 = std::clamp((left - ax) / (bx - ax), 0.0, 1.0);
                const double t1 = std::clamp((right - ax) / (bx - ax), 0.0, 1.0);
                y0 = ay + (by - ay) * std::min(t0, t1);
                y1 = ay + (by - ay) * std::max(t0, t1);
            }
            int r0 = Cell(std::min(y0, y1), 1) - 1, r1 = Cell(std::max(y0, y1), 1) + 1;
            r0 = std::max(r0, 0), r1 = std::min(r1, side_ - 1);
            const bool up = by >= ay;
            for (int k = 0; k <= r1 - r0; ++k) {
                const int y = up ? r0 + k : r1 - k;
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, side_ - 1); ++xx)
                    if (visit(size_t(y) * size_t(side_) + size_t(xx))) return true;
            }
            if (x == cb) break;
        }
        return false;
    }

    const std::vector<FaceTriangulator::Point>& points_;
    int side_;
    int64_t lo_[2], span_[2];
    std::vector<std::vector<int>> cells_;
    std::vector<std::pair<int, int>> ends_;
    std::vector<uint32_t> seen_;
    uint32_t query_ = 0;
};

// The last edges found to block a new edge at a point. The greedy search
// tries many long edges from one point that the same few edges round it
// block; those are tried before the grid walk. Edges are never taken out
// while the search runs, so a remembered one still stands, and the answer
// is the grid's.
struct RecentBlockers {
    int edge[4] = {-1, -1, -1, -1};
    int next = 0;
};

bool BlockedByRecent(const EdgeGrid& grid, const std::vector<RecentBlockers>& recent, int p, int q) {
    for (const int point : {p, q})
        for (const int e : recent[size_t(point)].edge)
            if (e >= 0 && grid.Blocks(e, p, q)) return true;
    return false;
}

void RememberBlocker(std::vector<RecentBlockers>& recent, int point, int e) {
    RecentBlockers& r = recent[size_t(point)];
    r.edge[r.next] = e;
    r.next = (r.next + 1) % 4;
}

FaceTriangulator& SharedFaceTriangulator() {
    static FaceTriangulator* shared = new FaceTriangulator();
    return *shared;
}

void FaceTriangulator::Clear() {
    points.clear();
    output.clear();
    constraints.clear();
    edgeList_.clear();
    edgeSet_.clear();
    out_.clear();
    in_.clear();
    pointOfNode_.clear();
    DropGrid();
}

int FaceTriangulator::AddPoint(int64_t first, int64_t second, int node) {
    // A few points are looked through; many go through the index.
    if (points.size() < kIndexedPoints) {
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].node == node) return int(i);
    } else {
        if (pointOfNode_.size() != points.size()) {
            pointOfNode_.clear();
            for (size_t i = points.size(); i-- > 0;) pointOfNode_[points[i].node] = int32_t(i);
        }
        if (const auto found = pointOfNode_.find(node); found != pointOfNode_.end()) return found->second;
        pointOfNode_.emplace(node, int32_t(points.size()));
    }
    Point p{};
    p.c[0] = first, p.c[1] = second, p.c[2] = 0;
    p.weight = 1;
    p.node = node;
    const bool corner = (first == 0 && second == 0) || (first == kCsgScale && second == 0) ||
                        (first == 0 && second == kCsgScale);
    const bool border = first == 0 || second == 0 || first + second == kCsgScale;
    p.kind = corner ? 0 : (border ? 1 : 2);
    points.push_back(p);
    out_.emplace_back();
    in_.emplace_back();
    return int(points.size()) - 1;
}

bool FaceTriangulator::HasEdge(int a, int b) const { return edgeSet_.count(Key2(a, b)) != 0; }

void FaceTriangulator::AddEdge(int a, int b) {
    if (a == b || !edgeSet_.emplace(Key2(a, b), int(edgeList_.size())).second) return;
    edgeList_.push_back({a, b, true});
    if (gridOn_) GridAdd(int(edgeList_.size()) - 1);
    out_[size_t(a)].push_back(b);
    in_[size_t(b)].push_back(a);
}

void FaceTriangulator::RemoveEdge(int a, int b) {
    const auto found = edgeSet_.find(Key2(a, b));
    if (found == edgeSet_.end()) return;
    edgeList_[size_t(found->second)].live = false;
    edgeSet_.erase(found);
    auto drop = [](std::vector<int>& list, int v) {
        const auto it = std::find(list.begin(), list.end(), v);
        if (it != list.end()) list.erase(it);
    };
    drop(out_[size_t(a)], b);
    drop(in_[size_t(b)], a);
}

std::vector<std::pair<int, int>> FaceTriangulator::Edges() const {
    std::vector<std::pair<int, int>> live;
    for (const ListedEdge& e : edgeList_)
        if (e.live) live.emplace_back(e.a, e.b);
    return live;
}

namespace {
constexpr int kEdgeGridSide = 64;
constexpr size_t kEdgeGridEdges = 256;
// The grid cell of a plane coordinate; a coordinate off the face goes to
// the nearest cell, which keeps boxes that overlap in a common cell.
int EdgeGridCell(int64_t v) {
    return int(std::clamp<int64_t>(v, 0, kCsgScale) * kEdgeGridSide / (kCsgScale + 1));
}
}  // namespace

void FaceTriangulator::GridAdd(int e) {
    const int64_t* A = points[size_t(edgeList_[size_t(e)].a)].c;
    const int64_t* B = points[size_t(edgeList_[size_t(e)].b)].c;
    const int x0 = EdgeGridCell(std::min(A[0], B[0])), x1 = EdgeGridCell(std::max(A[0], B[0]));
    const int y0 = EdgeGridCell(std::min(A[1], B[1])), y1 = EdgeGridCell(std::max(A[1], B[1]));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) gridCells_[size_t(y * kEdgeGridSide + x)].push_back(e);
    gridSeen_.push_back(0);
}

void FaceTriangulator::DropGrid() {
    gridOn_ = false;
    gridCells_.clear();
    gridSeen_.clear();
    gridQuery_ = 0;
}

bool FaceTriangulator::CrossesAnyEdge(int p, int q, bool useGrid) {
    const int64_t* P = points[size_t(p)].c;
    const int64_t* Q = points[size_t(q)].c;
    if (useGrid && !gridOn_ && edgeList_.size() >= kEdgeGridEdges) {
        gridOn_ = true;
        gridCells_.assign(size_t(kEdgeGridSide) * kEdgeGridSide, {});
        gridSeen_.clear();
        for (size_t e = 0; e < edgeList_.size(); ++e) GridAdd(int(e));
    }
    if (!gridOn_) {
        for (const ListedEdge& e : edgeList_)
            if (e.live && BlockedBy(P, Q, points[size_t(e.a)].c, points[size_t(e.b)].c)) return true;
        return false;
    }
    // Every edge whose box meets P-Q's box lists in a cell of that box; the
    // answer is the full scan's.
    if (++gridQuery_ == 0) std::fill(gridSeen_.begin(), gridSeen_.end(), 0u), gridQuery_ = 1;
    const int x0 = EdgeGridCell(std::min(P[0], Q[0])), x1 = EdgeGridCell(std::max(P[0], Q[0]));
    const int y0 = EdgeGridCell(std::min(P[1], Q[1])), y1 = EdgeGridCell(std::max(P[1], Q[1]));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            for (const int i : gridCells_[size_t(y * kEdgeGridSide + x)]) {
                if (gridSeen_[size_t(i)] == gridQuery_) continue;
                gridSeen_[size_t(i)] = gridQuery_;
                const ListedEdge& e = edgeList_[size_t(i)];
                if (e.live && BlockedBy(P, Q, points[size_t(e.a)].c, points[size_t(e.b)].c)) return true;
            }
    return false;
}

void FaceTriangulator::AddConstraint(int p, int q, bool boundary) {
    if (p < 0 || q < 0 || p >= int(points.size()) || q >= int(points.size()) || p == q) return;
    constraints.emplace_back(p, q);
    const int64_t* P = points[size_t(p)].c;
    const int64_t* Q = points[size_t(q)].c;
    if (boundary) {
        bool forward;
        if (P[0] == 0 && Q[0] == 0)
            forward = P[1] < Q[1];
        else if (P[1] == 0 && Q[1] == 0)
            forward = P[0] > Q[0];
        else
            forward = P[0] < Q[0];
        if (forward)
            AddEdge(p, q);
        else
            AddEdge(q, p);
        return;
    }
    if (CrossesAnyEdge(p, q, true)) return;
    AddEdge(p, q);
    AddEdge(q, p);
}

void FaceTriangulator::Triangulate() {
    output.clear();
    // The separation below moves points: the grid is built again from the
    // new places when it is needed.
    DropGrid();
    const int n = int(points.size());
    if (n > 3) {
        // Distinct nodes on one plane position are pulled apart along their
        // edges; corners never move.
        for (int pass = 0; pass < 6; ++pass) {
            for (Point& p : points) {
                p.weight = 1;
                for (int k = 0; k < 3; ++k) p.work[k] = double(p.c[k]);
                p.duplicate = 0;
            }
            // Points on a shared position: a few by every pair, many in
            // position order.
            bool any = false;
            auto flag = [&](int i, int j) {
                if (points[size_t(i)].c[0] != points[size_t(j)].c[0] || points[size_t(i)].c[1] != points[size_t(j)].c[1])
                    return;
                points[size_t(i)].duplicate = points[size_t(j)].duplicate = 1;
                any = true;
            };
            if (n <= kFastPoints) {
                for (int i = 0; i < n; ++i)
                    for (int j = i + 1; j < n; ++j) flag(i, j);
            } else {
                std::vector<int> byPlace(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) byPlace[size_t(i)] = i;
                std::sort(byPlace.begin(), byPlace.end(), [&](int i, int j) {
                    const int64_t* a = points[size_t(i)].c;
                    const int64_t* b = points[size_t(j)].c;
                    return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
                });
                for (int k = 0; k + 1 < n; ++k) flag(byPlace[size_t(k)], byPlace[size_t(k + 1)]);
            }
            if (!any) break;
            for (const auto& e : Edges())
                for (int side = 0; side < 2; ++side) {
                    const int x = side ? e.second : e.first, y = side ? e.first : e.second;
                    Point& px = points[size_t(x)];
                    const Point& py = points[size_t(y)];
                    if (!px.duplicate || px.kind == 0 || px.kind < py.kind) continue;
                    for (int k = 0; k < 3; ++k) px.work[k] += 0.001 * double(py.c[k]);
                    px.weight += 0.001;
                }
            for (Point& p : points)
                if (p.duplicate)
                    for (int k = 0; k < 3; ++k) p.c[k] = int64_t(p.work[k] / p.weight);
        }
        // Many points: a constrained triangulation in about n log n steps.
        // Its diagonals differ from the greedy ones, but a face this cut
        // only needs a true triangulation holding its cuts; a layout it
        // refuses (points left on one position, a point inside a cut, cuts
        // crossing) takes the greedy way below as before.
        if (n > kFastPoints && TriangulateFast()) return;
        // Greedy edges, shortest first: first those that reach a corner,
        // then all. An edge that crosses others stays out, and since edges
        // only accumulate a pair refused once stays refused.
        struct Candidate {
            int64_t length;
            int i, j;
        };
        std::vector<Candidate> candidates;
        // Many points: the crossing tests go through a grid of the edges.
        std::unique_ptr<EdgeGrid> grid;
        std::vector<RecentBlockers> recent;
        if (n > kGridPoints) {
            recent.assign(size_t(n), RecentBlockers{});
            grid = std::make_unique<EdgeGrid>(points, int(std::sqrt(double(n))));
            for (const ListedEdge& e : edgeList_)
                if (e.live) grid->Add(e.a, e.b);
        }
        for (int pass = 0; pass < 2; ++pass) {
            candidates.clear();
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j) {
                    if (pass == 0 && points[size_t(i)].kind != 0 && points[size_t(j)].kind != 0) continue;
                    const int64_t* a = points[size_t(i)].c;
                    const int64_t* b = points[size_t(j)].c;
                    candidates.push_back({std::llabs(a[0] - b[0]) + std::llabs(a[1] - b[1]), i, j});
                }
            // Ties in the order the pairs were listed.
            std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
                return x.length != y.length ? x.length < y.length : (x.i != y.i ? x.i < y.i : x.j < y.j);
            });
            for (const Candidate& c : candidates) {
                // Both refusals are final, so the cheap one goes first.
                if (grid && BlockedByRecent(*grid, recent, c.i, c.j)) continue;
                if (HasEdge(c.i, c.j) || HasEdge(c.j, c.i)) continue;
                if (!grid) {
                    if (CrossesAnyEdge(c.i, c.j, false)) continue;
                } else if (const int e = grid->Blocker(c.i, c.j); e >= 0) {
                    RememberBlocker(recent, c.i, e);
                    RememberBlocker(recent, c.j, e);
                    continue;
                }
                if (grid) grid->Add(c.i, c.j);
                AddEdge(c.i, c.j);
                AddEdge(c.j, c.i);
            }
        }
    }
    // Triangles from directed cycles: first the ones of the corners'
    // orientation, then any left.
    const int passes = n == 3 ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        bool emitted = true;
        while (emitted) {
            emitted = false;
            for (const auto& e : Edges()) {
                const int a = e.first, b = e.second;
                if (!HasEdge(a, b)) continue;
                int found = -1;
                const int64_t* A = points[size_t(a)].c;
                const int64_t* B = points[size_t(b)].c;
                for (int c : out_[size_t(b)]) {
                    if (c == a || !HasEdge(c, a)) continue;
                    const int64_t* C = points[size_t(c)].c;
                    const i128 z = i128(B[0] - A[0]) * (C[1] - A[1]) - i128(B[1] - A[1]) * (C[0] - A[0]);
                    if (pass == 1) {
                        found = c;
                    } else if (z < 0) {
                        // Of the cycles on this side of (a, b), the one that
                        // holds no other point: its third corner comes first
                        // turning from b about a. A cycle around others
                        // would lay its triangle over theirs.
                        if (found >= 0) {
                            const int64_t* F = points[size_t(found)].c;
                            const i128 turn = i128(C[0] - A[0]) * (F[1] - A[1]) - i128(C[1] - A[1]) * (F[0] - A[0]);
                            if (turn >= 0) continue;
                        }
                        found = c;
                    }
                }
                if (found < 0) continue;
                RemoveEdge(a, b);
                RemoveEdge(b, found);
                RemoveEdge(found, a);
                output.push_back(points[size_t(a)].node);
                output.push_back(points[size_t(b)].node);
                output.push_back(points[size_t(found)].node);
                emitted = true;
            }
        }
        if (edgeSet_.empty()) break;
    }
    // Drop the removed edges from the ordered list (the grid's places in it
    // go with them).
    DropGrid();
    edgeList_.erase(std::remove_if(edgeList_.begin(), edgeList_.end(), [](const ListedEdge& e) { return !e.live; }),
                    edgeList_.end());
    for (size_t i = 0; i < edgeList_.size(); ++i) edgeSet_[Key2(edgeList_[i].a, edgeList_[i].b)] = int(i);
}

bool FaceTriangulator::TriangulateFast() {
    std::vector<int64_t> xy(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i) xy[i * 2] = points[i].c[0], xy[i * 2 + 1] = points[i].c[1];
    std::vector<std::pair<int, int>> edges;
    edges.reserve(edgeSet_.size());
    for (const ListedEdge& e : edgeList_)
        if (e.live && (e.a < e.b || !HasEdge(e.b, e.a))) edges.emplace_back(e.a, e.b);
    std::vector<PlaneTriangle> triangles;
    if (!ConstrainedPlaneTriangulation(xy, kCsgScale, edges, triangles)) return false;
    output.clear();
    output.reserve(triangles.size() * 3);
    for (const PlaneTriangle& t : triangles)
        for (const int v : t.v) output.push_back(points[size_t(v)].node);
    // Every edge went into a triangle.
    DropGrid();
    edgeList_.clear();
    edgeSet_.clear();
    for (auto& list : out_) list.clear();
    for (auto& list : in_) list.clear();
    return true;
}

// ---- the run

void CsgWork::Reset() {
    merged.Clear();
    result.Clear();
    nodeByEdgeTriangle.clear();
    nodesByEdge.clear();
    nodes.clear();
    segments.clear();
    segmentsByTriangle.clear();
    trianglesBySegment.clear();
    sideByTriangle.clear();
    sideVector.clear();
    crossingPairs.clear();
    grid.clear();
    groupMembers.clear();
    labels.clear();
    mergedEdgeHints.clear();
    curve.clear();
    fanList.clear();
    copies.clear();
    curveEdges.clear();
    placed.clear();
    mergedTriangleOf_.clear();
    resultStart_.clear();
    sourceOfResult_.clear();
    farEdges_.clear();
    farStack_.clear();
    labelsMet_ = false;
}

cVec3 CsgWork::GridPosition(int node) const {
    const CsgNode& n = nodes[size_t(node)];
    auto at = [&](int v) {
        const int32_t* g = &grid[size_t(v) * 3];
        return cVec3(float(g[0]), float(g[1]), float(g[2]));
    };
    if (n.kind == 0) return at(n.vertex);
    const float t = float(n.t);
    return at(merged.EdgeStart(n.edge)) * (1 - t) + at(merged.EdgeEnd(n.edge)) * t;
}

cVec3 CsgWork::GridNormal(int t) const {
    const int* c = merged.triangles[t].corners;
    double p[3][3];
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) p[k][a] = double(grid[size_t(c[k]) * 3 + size_t(a)]);
    double e1[3], e2[3];
    for (int a = 0; a < 3; ++a) e1[a] = p[1][a] - p[0][a], e2[a] = p[2][a] - p[0][a];
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0)) return merged.triangles[t].normal;
    return cVec3(float(n[0] / len), float(n[1] / len), float(n[2] / len));
}

void CsgWork::CrossingPlace(int node, double out[3]) const {
    const CsgNode& n = nodes[size_t(node)];
    const int ea = merged.EdgeStart(n.edge), eb = merged.EdgeEnd(n.edge);
    // The exact test tells where the edge meets the triangle on the grid;
    // an end it met there stays that end.
    if (n.t <= 0 || n.t >= 1) {
        const cVec3& q = placed[size_t(n.t <= 0 ? ea : eb)];
        for (int k = 0; k < 3; ++k) out[k] = q[k];
        return;
    }
    using L = long double;
    const cVec3& p0 = placed[size_t(ea)];
    const cVec3& p1 = placed[size_t(eb)];
    const int* c = merged.triangles[n.triangle].corners;
    const cVec3& q0 = placed[size_t(c[0])];
    const cVec3& q1 = placed[size_t(c[1])];
    const cVec3& q2 = placed[size_t(c[2])];
    L u[3], v[3], d[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = L(q1[k]) - L(q0[k]);
        v[k] = L(q2[k]) - L(q0[k]);
        d[k] = L(p1[k]) - L(p0[k]);
        w[k] = L(q0[k]) - L(p0[k]);
    }
    const L nx = u[1] * v[2] - u[2] * v[1], ny = u[2] * v[0] - u[0] * v[2], nz = u[0] * v[1] - u[1] * v[0];
    const L below = nx * d[0] + ny * d[1] + nz * d[2];
    L t = below != 0 ? (nx * w[0] + ny * w[1] + nz * w[2]) / below : L(n.t);
    // The grid said the edge crosses inside; a plane the snap tilted past
    // an end gives the grid's answer instead.
    if (!(t > 0 && t < 1)) t = L(n.t);
    for (int k = 0; k < 3; ++k) out[k] = double(L(p0[k]) + t * d[k]);
}

cVec3 CsgWork::NodePosition(int node) const {
    const float* p = nodes[size_t(node)].position;
    return cVec3(p[0], p[1], p[2]);
}

void CsgWork::Copy() {
    Stage stage("Copy");
    merged.Clear();
    merged.Reserve(meshA->vertices.Count() + meshB->vertices.Count(),
                   meshA->triangles.Count() + meshB->triangles.Count());
    meshA->AppendTo(merged, false);
    nA = merged.vertices.Count();
    tA = merged.triangles.Count();
    eA = merged.EdgeSlots();
    meshB->AppendTo(merged, true);
    operandsClosed = EveryEdgeOnTwoTriangles(merged);
}

void CsgWork::Refine() {
    Stage stage("Refine");
    const int nv = merged.vertices.Count(), nt = merged.triangles.Count();
    std::vector<uint8_t> marked(static_cast<size_t>(nv));
    std::vector<cVec3> sum(static_cast<size_t>(nv));
    std::vector<float> weight(static_cast<size_t>(nv));
    for (int pass = 0; pass < 4; ++pass) {
        std::fill(marked.begin(), marked.end(), 0);
        bool any = false;
        for (int t = 0; t < nt; ++t) {
            if (!merged.TriangleLive(t)) continue;
            const int* c = merged.triangles[t].corners;
            for (int k = 0; k < 3; ++k) {
                const int a = c[k], b = c[(k + 1) % 3];
                if (merged.vertices[a].position.DistanceSq(merged.vertices[b].position) < 36.0f) {
                    marked[size_t(a)] = marked[size_t(b)] = 1;
                    any = true;
                }
            }
        }
        if (!any) break;
        std::fill(sum.begin(), sum.end(), cVec3(0, 0, 0));
        std::fill(weight.begin(), weight.end(), 0.0f);
        for (int t = 0; t < nt; ++t) {
            if (!merged.TriangleLive(t)) continue;
            const int* c = merged.triangles[t].corners;
            const cVec3 centroid = (merged.vertices[c[0]].position + merged.vertices[c[1]].position +
                                    merged.vertices[c[2]].position) *
                                   0.33333334f;
            for (int k = 0; k < 3; ++k)
                if (marked[size_t(c[k])]) {
                    sum[size_t(c[k])] = sum[size_t(c[k])] + centroid;
                    weight[size_t(c[k])] += 1;
                }
        }
        for (int v = 0; v < nv; ++v)
            if (marked[size_t(v)] && weight[size_t(v)] > 0) {
                cVec3& p = merged.vertices[v].position;
                p = p * 0.99f + sum[size_t(v)] * (0.01f / weight[size_t(v)]);
            }
    }
    nodes.resize(size_t(nv));
    for (int v = 0; v < nv; ++v) {
        CsgNode& n = nodes[size_t(v)];
        n = CsgNode{};
        n.kind = 0;
        n.edge = n.triangle = -1;
        n.vertex = v;
        n.group = -1;
        const cVec3& p = merged.vertices[v].position;
        n.position[0] = p.x, n.position[1] = p.y, n.position[2] = p.z;
    }
    grid.resize(size_t(nv) * 3);
    for (int v = 0; v < nv; ++v) {
        const cVec3& p = merged.vertices[v].position;
        grid[size_t(v) * 3 + 0] = int32_t(std::floor(double(p.x) + 0.5));
        grid[size_t(v) * 3 + 1] = int32_t(std::floor(double(p.y) + 0.5));
        grid[size_t(v) * 3 + 2] = int32_t(std::floor(double(p.z) + 0.5));
    }
    for (int t = 0; t < nt; ++t) {
        if (!merged.TriangleLive(t)) continue;
        const int* c = merged.triangles[t].corners;
        for (int k = 0; k < 3; ++k) {
            int32_t* a = &grid[size_t(c[k]) * 3];
            const int32_t* b = &grid[size_t(c[(k + 1) % 3]) * 3];
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) continue;
            int step[3];
            for (int& s : step) s = (CsgRandomInt() & 1) ? 1 : -1;
            cVec3& p = merged.vertices[c[k]].position;
            for (int axis = 0; axis < 3; ++axis) a[axis] += step[axis];
            p = p + cVec3(float(step[0]), float(step[1]), float(step[2]));
        }
    }
    if (sharedSeam) {
        // The crossings are found and the cut triangles laid out on the grid
        // points; a vertex left off its grid point by up to half a unit puts
        // the cut pieces where the exact tests did not see them, and thin
        // pieces beside the curve then cross their neighbours. The vertices
        // go to their grid points (grid coordinates stay far inside the
        // float's exact integers). Their places as they came are kept: the
        // result goes out there, not on the grid points.
        placed.resize(size_t(nv));
        for (int v = 0; v < nv; ++v) placed[size_t(v)] = merged.vertices[v].position;
        for (int v = 0; v < nv; ++v) {
            const int32_t* g = &grid[size_t(v) * 3];
            merged.vertices[v].position = cVec3(float(g[0]), float(g[1]), float(g[2]));
            CsgNode& n = nodes[size_t(v)];
            n.position[0] = float(g[0]), n.position[1] = float(g[1]), n.position[2] = float(g[2]);
        }
    }
}

void CsgWork::FindCandidates(std::vector<std::pair<int, int>>& pairs) {
    const int nt = merged.triangles.Count(), ne = merged.EdgeSlots();
    // A triangles, B triangles, A edges, B edges: the boxes that reach into
    // the region where both meshes' boxes meet, in index order.
    std::vector<BoxEntry>* lists = boxLists_;
    auto point = [&](int v) {
        const int32_t* g = &grid[size_t(v) * 3];
        return IntVec3(g[0], g[1], g[2]);
    };
    auto grow = [](IntBox3& b) {
        b.Min.x -= 1, b.Min.y -= 1, b.Min.z -= 1;
        b.Max.x += 1, b.Max.y += 1, b.Max.z += 1;
    };
    auto addCorners = [](IntBox3& to, const IntBox3& b) {
        if (b.Min.x > b.Max.x) return;
        to.Extend(b.Min), to.Extend(b.Max);
    };
    {
        Stage stage("Create bmAB");
        // Blocks of triangles, then blocks of edges, one task each.
        constexpr int kBlock = 8192;
        const int tb = (nt + kBlock - 1) / kBlock, eb = (ne + kBlock - 1) / kBlock;
        std::vector<BoxEntry>& boxes = boxes_;
        boxes.resize(size_t(nt) + size_t(ne));
        std::vector<IntBox3> unionOfBlock(size_t(tb) * 2);
        auto range = [&](int b, int& first, int& last, int& base) {
            if (b < tb)
                first = b * kBlock, last = std::min(nt, first + kBlock), base = 0;
            else
                first = (b - tb) * kBlock, last = std::min(ne, first + kBlock), base = nt;
        };
        ParallelForRange(0, tb + eb, [&](int b) {
            int first, last, base;
            range(b, first, last, base);
            for (int i = first; i < last; ++i) {
                BoxEntry& e = boxes[size_t(base + i)];
                e.Box = IntBox3();
                e.Value = -1;
                if (b < tb) {
                    if (!merged.TriangleLive(i)) continue;
                    for (int c : merged.triangles[i].corners) e.Box.Extend(point(c));
                    grow(e.Box);
                    addCorners(unionOfBlock[size_t(b) * 2 + (i < tA ? 0 : 1)], e.Box);
                } else {
                    if (!merged.EdgeLive(i)) continue;
                    e.Box.Extend(point(merged.EdgeStart(i)));
                    e.Box.Extend(point(merged.EdgeEnd(i)));
                    grow(e.Box);
                }
                e.Value = i;
            }
        });
        IntBox3 unionA, unionB;
        for (int b = 0; b < tb; ++b) {
            addCorners(unionA, unionOfBlock[size_t(b) * 2]);
            addCorners(unionB, unionOfBlock[size_t(b) * 2 + 1]);
        }
        IntBox3 common;
        common.Min = IntVec3(std::max(unionA.Min.x, unionB.Min.x), std::max(unionA.Min.y, unionB.Min.y),
                             std::max(unionA.Min.z, unionB.Min.z));
        common.Max = IntVec3(std::min(unionA.Max.x, unionB.Max.x), std::min(unionA.Max.y, unionB.Max.y),
                             std::min(unionA.Max.z, unionB.Max.z));
        auto listOf = [&](int b, int i) { return b < tb ? (i < tA ? 0 : 1) : (i < eA ? 2 : 3); };
        // With the operands split, the lists hold the triangles that may be
        // cut and their edges, whether or not the far triangles are in the
        // run: the same lists in the same order either way, so the same
        // trees and crossings in the same order.
        const bool filtered = !split.flags[0].empty();
        auto mayBeCut = [&](int t) {
            int op = 0, at = t;
            if (copyThrough) {
                const int orig = mergedTriangleOf_[size_t(t)];
                op = orig >= meshA->triangles.Count() ? 1 : 0;
                at = orig - op * meshA->triangles.Count();
            } else if (t >= tA) {
                op = 1, at = t - tA;
            }
            return (split.flags[op][size_t(at)] & CsgOperandSplit::kPossiblyCut) != 0;
        };
        auto kept = [&](const BoxEntry& e, int b) {
            if (e.Value < 0) return false;
            if (!filtered) return BoxesOverlap(e.Box, common);
            if (b < tb) return mayBeCut(e.Value);
            for (int t : merged.EdgeTriangles(e.Value))
                if (mayBeCut(t)) return true;
            return false;
        };
        // Each block's share of each list, then each block writes its own
        // part, so the lists keep the index order.
        std::vector<int> counts(size_t(tb + eb) * 4, 0);
        ParallelForRange(0, tb + eb, [&](int b) {
            int first, last, base;
            range(b, first, last, base);
            for (int i = first; i < last; ++i)
                if (kept(boxes[size_t(base + i)], b)) ++counts[size_t(b) * 4 + size_t(listOf(b, i))];
        });
        std::vector<int> offsets(counts.size());
        for (int l = 0; l < 4; ++l) {
            int total = 0;
            for (int b = 0; b < tb + eb; ++b) {
                offsets[size_t(b) * 4 + size_t(l)] = total;
                total += counts[size_t(b) * 4 + size_t(l)];
            }
            lists[l].resize(size_t(total));
        }
        ParallelForRange(0, tb + eb, [&](int b) {
            int first, last, base;
            range(b, first, last, base);
            int at[4];
            for (int l = 0; l < 4; ++l) at[l] = offsets[size_t(b) * 4 + size_t(l)];
            for (int i = first; i < last; ++i) {
                const BoxEntry& e = boxes[size_t(base + i)];
                if (!kept(e, b)) continue;
                const int l = listOf(b, i);
                lists[l][size_t(at[l]++)] = e;
            }
        });
    }
    IntBoxTree* trees = trees_;
    {
        Stage stage("InitNodes");
        BoxEntry* items[4];
        int counts[4];
        for (int i = 0; i < 4; ++i) items[i] = lists[i].data(), counts[i] = int(lists[i].size());
        IntBoxTree::BuildMany(trees, items, counts, 4);
    }
    {
        Stage stage("IntersectNodes");
        DynArray<BoxItemPair> found;
        IntBoxTree::CollectPairs(&trees[0].Root, &trees[3].Root, found);
        IntBoxTree::CollectPairs(&trees[1].Root, &trees[2].Root, found);
        pairs.reserve(size_t(found.Count()));
        for (const BoxItemPair& p : found) pairs.emplace_back(p.First, p.Second);
        for (int i = 0; i < 4; ++i) trees[i].Release();
    }
}

bool CsgWork::Intersect(const std::vector<std::pair<int, int>>& pairs) {
    Stage stage("intersect");
    std::vector<CsgContact> contacts;
    auto g64 = [&](int v, int64_t out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = grid[size_t(v) * 3 + size_t(k)];
    };
    // The exact tests first, on the task pool; the walk below takes them in
    // the pairs' order.
    std::vector<ExactTest>& tests = exactTests_;
    tests.resize(pairs.size());
    constexpr int kBlock = 4096;
    ParallelForRange(0, int((pairs.size() + kBlock - 1) / kBlock), [&](int b) {
        const size_t last = std::min(pairs.size(), size_t(b + 1) * kBlock);
        for (size_t i = size_t(b) * kBlock; i < last; ++i) {
            const auto [z, e] = pairs[i];
            ExactTest& test = tests[i];
            test.t = -1;
            if (!merged.TriangleLive(z) || !merged.EdgeLive(e)) continue;
            int sorted[3];
            SortedCorners(merged.triangles[z], sorted);
            int64_t p0[3], p1[3], d[3], t0[3], t1[3], t2[3];
            g64(merged.EdgeStart(e), p0);
            g64(merged.EdgeEnd(e), p1);
            for (int k = 0; k < 3; ++k) d[k] = p1[k] - p0[k];
            g64(sorted[0], t0);
            g64(sorted[1], t1);
            g64(sorted[2], t2);
            test.t = ExactSegmentTriangle(p0, d, t0, t1, t2, test.hit);
        }
    });
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto [z, e] = pairs[i];
        if (!merged.TriangleLive(z) || !merged.EdgeLive(e)) continue;
        const int ea = merged.EdgeStart(e), eb = merged.EdgeEnd(e);
        int sorted[3];
        SortedCorners(merged.triangles[z], sorted);
        const ExactHit hit = tests[i].hit;
        const double t = tests[i].t;
        // Faces of the shared seam's operands that lie in one plane, as
        // they came: the cut cannot tell which of them goes, and the run
        // is retried with B shifted.
        if ((hit.flags & kInPlane) && sharedSeam && !shifted) return false;
        if (t < 0 || t > 1) continue;
        // A contact exactly on an edge of the triangle, at its corner, or at
        // an end of the edge joins the group of the contacts that touched
        // the same edge or end before, so that one point has one node. Where
        // such a point cannot be placed in a cut triangle the run fails and
        // is retried with B shifted; no vertex is moved here.
        int group = -1;
        if (hit.flags) {
            int touchedEdges[3][2], nEdges = 0, touchedEnds[2][2], nEnds = 0;
            auto edge = [&](int a, int b) {
                touchedEdges[nEdges][0] = a, touchedEdges[nEdges][1] = b;
                ++nEdges;
            };
            if (hit.flags & kOnEdge01) edge(sorted[0], sorted[1]);
            if (hit.flags & kOnEdge12) edge(sorted[1], sorted[2]);
            if (hit.flags & kOnEdge20) edge(sorted[0], sorted[2]);
            if (hit.flags & kStartsOnTriangle) touchedEnds[nEnds][0] = ea, touchedEnds[nEnds][1] = z, ++nEnds;
            if (hit.flags & kEndsOnTriangle) touchedEnds[nEnds][0] = eb, touchedEnds[nEnds][1] = z, ++nEnds;
            for (int i = 0; i < nEdges; ++i)
                for (const CsgContact& c : contacts) {
                    const bool cut = c.cutEdge[0] == touchedEdges[i][0] && c.cutEdge[1] == touchedEdges[i][1];
                    const bool touched =
                        c.touchedEdge[0] == touchedEdges[i][0] && c.touchedEdge[1] == touchedEdges[i][1];
                    if (cut || touched) group = c.group;
                }
            for (int i = 0; i < nEnds; ++i)
                for (const CsgContact& c : contacts)
                    if (c.touchedEnd[0] == touchedEnds[i][0] && c.touchedEnd[1] == touchedEnds[i][1]) group = c.group;
            if (group == -1) {
                group = int(nodes.size());
                CsgContact c{{-1, -1}, {-1, -1}, {-1, -1}, group};
                if (nEdges > 0) {
                    c.cutEdge[0] = ea, c.cutEdge[1] = eb;
                    c.touchedEdge[0] = touchedEdges[0][0], c.touchedEdge[1] = touchedEdges[0][1];
                } else {
                    c.touchedEnd[0] = touchedEnds[0][0], c.touchedEnd[1] = touchedEnds[0][1];
                }
                contacts.push_back(c);
                if (contacts.size() > size_t(kMaxContacts)) return false;
            }
        }
        CsgNode n{};
        n.kind = 1;
        n.edge = e;
        n.triangle = z;
        n.t = t;
        n.bary1 = hit.bary1;
        n.bary2 = hit.bary2;
        n.vertex = -1;
        n.group = group;
        // The shared seam's crossings are placed after the walk.
        if (!sharedSeam) {
            const cVec3 pos = merged.vertices[ea].position * float(1 - t) + merged.vertices[eb].position * float(t);
            n.position[0] = pos.x, n.position[1] = pos.y, n.position[2] = pos.z;
        }
        const int index = int(nodes.size());
        nodes.push_back(n);
        if (group != -1) groupMembers.Add(group, index);
        nodeByEdgeTriangle[Key2(e, z)] = index;
        nodesByEdge.Add(e, index);
        for (int tri : merged.EdgeTriangles(e)) crossingPairs.emplace_back(tri, z);
    }
    if (sharedSeam) {
        // Where each edge crosses its triangle's plane as the operands came,
        // rounded once. The grid points are up to half a unit off the
        // vertices of small coordinates (their floats are finer than the
        // grid), and a crossing placed on the grid segment kept that error:
        // the result lost volume against the exact boolean many times a
        // float's rounding.
        const int first = merged.vertices.Count(), count = int(nodes.size()) - first;
        constexpr int kPlaceBlock = 4096;
        ParallelForRange(0, (count + kPlaceBlock - 1) / kPlaceBlock, [&](int b) {
            const int last = std::min(first + count, first + (b + 1) * kPlaceBlock);
            for (int i = first + b * kPlaceBlock; i < last; ++i) {
                if (nodes[size_t(i)].kind != 1) continue;
                double at[3];
                CrossingPlace(i, at);
                for (int k = 0; k < 3; ++k) nodes[size_t(i)].position[k] = float(at[k]);
            }
        });
    }
    return true;
}

void CsgWork::CutSegments() {
    Stage stage("Phase001");
    segmentsByTriangle.Reset(merged.triangles.Count());
    std::unordered_set<uint64_t> seen;
    for (const auto& [a, b] : crossingPairs) {
        if (!seen.insert(SortedKey(a, b)).second) continue;
        std::vector<int> candidates;
        auto look = [&](int tri, int other) {
            for (int k = 0; k < 3; ++k) {
                const int e = merged.TriangleEdge(tri, k);
                if (e < 0) continue;
                if (const int32_t* node = nodeByEdgeTriangle.find(Key2(e, other))) candidates.push_back(*node);
            }
        };
        look(a, b);
        look(b, a);
        if (candidates.size() < 2) continue;
        std::vector<int> kept;
        for (int c : candidates) {
            const int g = nodes[size_t(c)].group;
            if (g != -1) {
                if (std::find(kept.begin(), kept.end(), g) != kept.end()) continue;
                kept.push_back(g);
            } else {
                kept.push_back(c);
            }
        }
        if (kept.size() < 2) continue;
        const int s = int(segments.size());
        segments.push_back(CsgSegment{a, b, kept.front(), kept.back(), 1, {0, 0, 0}});
        segmentsByTriangle.Add(a, s);
        segmentsByTriangle.Add(b, s);
    }
}

void CsgWork::EdgePieces() {
    Stage stage("Phase002");
    std::vector<std::pair<float, int>> entries;
    for (int g = 0; g < merged.EdgeSlots(); ++g) {
        if (!merged.EdgeLive(g)) continue;
        entries.clear();
        entries.emplace_back(0.0f, merged.EdgeStart(g));
        entries.emplace_back(1.0f, merged.EdgeEnd(g));
        if (const std::vector<int>* list = nodesByEdge.Find(g))
            for (int n : *list) entries.emplace_back(float(nodes[size_t(n)].t), n);
        if (entries.size() > 2) {
            for (bool swapped = true; swapped;) {
                swapped = false;
                for (size_t i = 0; i + 1 < entries.size(); ++i)
                    if (entries[i + 1].first < entries[i].first) {
                        std::swap(entries[i], entries[i + 1]);
                        swapped = true;
                    }
            }
        }
        const CsgEdgeTriangles& tris = merged.EdgeTriangles(g);
        const int t0 = tris.size() > 0 ? tris[0] : -1, t1 = tris.size() > 1 ? tris[1] : -1;
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            const int s = int(segments.size());
            segments.push_back(CsgSegment{t0, t1, entries[i].second, entries[i + 1].second, 0, {0, 0, 0}});
            if (t0 >= 0) segmentsByTriangle.Add(t0, s);
            if (t1 >= 0) segmentsByTriangle.Add(t1, s);
        }
    }
    segmentsByTriangle.Finish();
}

void CsgWork::TakeVertices() {
    Stage stage("Phase003");
    result.Reserve(int(nodes.size()), merged.triangles.Count() + merged.triangles.Count() / 4);
    for (int v = 0; v < merged.vertices.Count(); ++v) {
        const CsgVertex& src = merged.vertices[v];
        if (src.sourceId == -1) continue;
        // The shared seam's operand vertices go out where they came, off
        // their grid points.
        const cVec3& p = sharedSeam ? placed[size_t(v)] : src.position;
        result.AddVertex(p.x, p.y, p.z, v, src.sourceId, 0, 0);
    }
}

bool CsgWork::NodeFaceCoordinates(int node, int x, int64_t out[2]) const {
    const CsgNode& n = nodes[size_t(node)];
    int sorted[3];
    SortedCorners(merged.triangles[x], sorted);
    if (n.kind == 0) {
        if (n.vertex == sorted[0]) return out[0] = 0, out[1] = 0, true;
        if (n.vertex == sorted[1]) return out[0] = 0, out[1] = kCsgScale, true;
        if (n.vertex == sorted[2]) return out[0] = kCsgScale, out[1] = 0, true;
        return false;
    }
    if (n.triangle == x) return out[0] = n.bary2, out[1] = n.bary1, true;
    if (!merged.EdgeLive(n.edge)) return false;
    const int a = merged.EdgeStart(n.edge), b = merged.EdgeEnd(n.edge);
    const int64_t ts = int64_t(n.t * double(kCsgScale));
    auto is = [&](int p, int q) { return (a == p && b == q) || (a == q && b == p); };
    if (is(sorted[0], sorted[1])) {
        out[0] = 0;
        out[1] = a == sorted[0] ? ts : kCsgScale - ts;
        return true;
    }
    if (is(sorted[0], sorted[2])) {
        out[0] = a == sorted[0] ? ts : kCsgScale - ts;
        out[1] = 0;
        return true;
    }
    if (is(sorted[1], sorted[2])) {
        if (a == sorted[1])
            out[0] = ts, out[1] = kCsgScale - ts;
        else
            out[0] = kCsgScale - ts, out[1] = ts;
        return true;
    }
    return false;
}

bool CsgWork::Retriangulate() {
    Stage stage("Phase1");
    FaceTriangulator& tri = SharedFaceTriangulator();
    auto groupOf = [&](int n) { return nodes[size_t(n)].group != -1 ? nodes[size_t(n)].group : n; };
    auto place = [&](int n, int x, int64_t out[2]) {
        if (NodeFaceCoordinates(n, x, out)) return true;
        const std::vector<int>* members = groupMembers.Find(n);
        if (!members) return false;
        for (int m : *members)
            if (NodeFaceCoordinates(m, x, out)) return true;
        return false;
    };
    auto fill = [&](FaceTriangulator& face, int x) {
        face.Clear();
        for (int s : segmentsByTriangle[size_t(x)]) {
            const CsgSegment& seg = segments[size_t(s)];
            int64_t ca[2], cb[2];
            if (!place(seg.node0, x, ca) || !place(seg.node1, x, cb)) continue;
            const int a = groupOf(seg.node0), b = groupOf(seg.node1);
            if (a == b) continue;
            const int p = face.AddPoint(ca[0], ca[1], a), q = face.AddPoint(cb[0], cb[1], b);
            if (p != q) face.AddConstraint(p, q, !seg.isCut);
        }
    };
    const int nt = merged.triangles.Count();
    // The faces cut many times are triangulated apart from one another on
    // the workers (each alone decides its pieces); their pieces then go into
    // the result in face order, as one after the other would give them. The
    // few-times cut ones are done in the loop below: for them the hand-over
    // would cost more than it saves.
    struct FacePieces {
        std::vector<int32_t> nodes, output;
    };
    std::vector<int32_t> pieceOf(size_t(nt), -1);
    std::vector<FacePieces> pieces;
    if (!BooleanDebugPictures) {
        for (int x = 0; x < nt; ++x)
            if (merged.TriangleLive(x) && segmentsByTriangle[size_t(x)].size() > size_t(kGridPoints)) {
                pieceOf[size_t(x)] = int32_t(pieces.size());
                pieces.emplace_back();
            }
        std::vector<int32_t> faces(pieces.size());
        for (int x = 0; x < nt; ++x)
            if (pieceOf[size_t(x)] >= 0) faces[size_t(pieceOf[size_t(x)])] = x;
        ParallelForRange(0, int(faces.size()), [&](int k) {
            FaceTriangulator face;
            fill(face, faces[size_t(k)]);
            face.Triangulate();
            FacePieces& out = pieces[size_t(k)];
            for (const FaceTriangulator::Point& p : face.points) out.nodes.push_back(p.node);
            out.output = std::move(face.output);
        });
    }
    std::vector<int32_t> pointNodes;
    std::unordered_map<uint64_t, std::vector<int>> piecesByPair;
    std::vector<int> allPieces;
    labels.clear();
    mergedEdgeHints.clear();
    resultStart_.assign(size_t(nt) + 1, 0);
    for (int x = 0; x < nt; ++x) {
        resultStart_[size_t(x)] = result.triangles.Count();
        if (!merged.TriangleLive(x)) continue;
        const CsgTriangle& X = merged.triangles[x];
        const bool fromA = x < tA;
        const std::span<const int32_t> segs = segmentsByTriangle[size_t(x)];
        if (segs.size() == 3) {
            const int before = result.triangles.Count();
            const int added =
                result.AddTriangleLike(X.corners[0], X.corners[1], X.corners[2], X.tag, merged, x, mergedEdgeHints);
            if (openB && result.triangles.Count() > before) {
                labels.resize(size_t(result.triangles.Count()));
                labels[size_t(added)] |= fromA ? kUncutA : kUncutB;
            }
            continue;
        }
        const int32_t piece = pieceOf[size_t(x)];
        const std::vector<int32_t>* output;
        if (piece < 0) {
            fill(tri, x);
            pointNodes.clear();
            for (const FaceTriangulator::Point& p : tri.points) pointNodes.push_back(p.node);
        }
        const std::vector<int32_t>& faceNodes = piece < 0 ? pointNodes : pieces[size_t(piece)].nodes;
        for (const int node : faceNodes) {
            const CsgNode& n = nodes[size_t(node)];
            int source = 0;
            if (n.kind == 0 && n.vertex < result.vertices.Count()) {
                source = result.vertices[n.vertex].sourceId;
                if (source == -1) source = 0;
            }
            result.AddVertex(n.position[0], n.position[1], n.position[2], node, source, 0, 0);
        }
        if (piece < 0) {
            if (BooleanDebugPictures) {
                DrawTriangulatorEdges(tri);
                SaveDebugPicture(kDebugPictureBefore);
            }
            tri.Triangulate();
            if (BooleanDebugPictures) {
                DrawTriangulatorResult(tri);
                SaveDebugPicture(kDebugPictureAfter);
            }
            output = &tri.output;
        } else {
            output = &pieces[size_t(piece)].output;
        }
        auto failWithPicture = [&] {
            if (BooleanDebugPictures) {
                DrawTriangulatorResult(tri);
                SaveDebugPicture(kDebugPictureAfter);
            }
            return false;
        };
        int sorted[3] = {X.corners[0], X.corners[1], X.corners[2]};
        int swaps = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < 2; ++k)
                if (sorted[k] > sorted[k + 1]) {
                    std::swap(sorted[k], sorted[k + 1]);
                    ++swaps;
                }
        if (output->empty()) return false;
        const int first = result.triangles.Count();
        // The normal and the cut directions are taken on the grid, where the
        // pieces were cut, not from the unrounded positions.
        const cVec3 normal = GridNormal(x);
        const int tag = X.tag;
        for (size_t i = 0; i + 2 < output->size(); i += 3) {
            int a = (*output)[i], b = (*output)[i + 1], c = (*output)[i + 2];
            if (swaps & 1) std::swap(b, c);
            const int before = result.triangles.Count();
            const int added = result.AddTriangle(a, b, c, tag);
            if (result.triangles.Count() > before) result.triangles[added].normal = normal;
        }
        const int last = result.triangles.Count();
        // Many pieces: they are looked up by the pairs of groups at their
        // corners, each piece once under a pair, in piece order; few: all
        // are looked at.
        const bool indexed = last - first > kGridPoints;
        piecesByPair.clear();
        allPieces.clear();
        for (int t = first; t < last && !indexed; ++t) allPieces.push_back(t);
        for (int t = first; t < last && indexed; ++t) {
            const int* c = result.triangles[t].corners;
            const int g[3] = {groupOf(c[0]), groupOf(c[1]), groupOf(c[2])};
            for (int k = 0; k < 3; ++k) {
                const int u = g[k], v = g[(k + 1) % 3];
                if (u == v) continue;
                std::vector<int>& list = piecesByPair[SortedKey(u, v)];
                if (list.empty() || list.back() != t) list.push_back(t);
            }
        }
        for (int s : segs) {
            const CsgSegment& seg = segments[size_t(s)];
            if (!seg.isCut) continue;
            const int n0 = groupOf(seg.node0), n1 = groupOf(seg.node1);
            if (n0 == n1) continue;
            int match[2] = {-1, -1}, third[2] = {-1, -1}, count = 0;
            const std::vector<int>* candidates = &allPieces;
            if (indexed) {
                const auto listed = piecesByPair.find(SortedKey(n0, n1));
                if (listed == piecesByPair.end()) return failWithPicture();
                candidates = &listed->second;
            }
            for (const int t : *candidates) {
                const int* c = result.triangles[t].corners;
                int g[3] = {groupOf(c[0]), groupOf(c[1]), groupOf(c[2])};
                const bool has0 = g[0] == n0 || g[1] == n0 || g[2] == n0;
                const bool has1 = g[0] == n1 || g[1] == n1 || g[2] == n1;
                if (!has0 || !has1) continue;
                if (count == 2) return failWithPicture();
                match[count] = t;
                for (int k = 0; k < 3; ++k)
                    if (g[k] != n0 && g[k] != n1) third[count] = c[k];
                ++count;
            }
            if (count < 2 || third[0] < 0 || third[1] < 0) return failWithPicture();
            const int P = match[0], Q = match[1];
            trianglesBySegment.resize(segments.size());
            trianglesBySegment[size_t(s)].push_back(P);
            trianglesBySegment[size_t(s)].push_back(Q);
            sideByTriangle[P] = sideByTriangle[Q] = fromA ? 0 : 1;
            const cVec3 dir = Unit(GridPosition(n1) - GridPosition(n0));
            cVec3 m = cVec3::Cross(normal, dir);
            // The pieces are wound like their triangle, so the one that runs
            // along the cut from n0 to n1 lies to its left; the winding says
            // it exactly where the corners of a sliver piece would not.
            auto runsForward = [&](int t) {
                const int* c = result.triangles[t].corners;
                for (int k = 0; k < 3; ++k)
                    if (groupOf(c[k]) == n0 && groupOf(c[(k + 1) % 3]) == n1) return true;
                return false;
            };
            const bool qForward = runsForward(Q);
            if (qForward == runsForward(P)) {
                const cVec3 across = Unit(GridPosition(third[1]) - GridPosition(third[0]));
                if (m.Dot(across) < 0) m = m * -1.0f;
            } else if (!qForward) {
                m = m * -1.0f;
            }

            if (m.x != 0 || m.y != 0 || m.z != 0) {
                sideVector[Key2(Q, s)] = m;
                sideVector[Key2(P, s)] = m * -1.0f;
            }
        }
    }
    resultStart_[size_t(nt)] = result.triangles.Count();
    labels.resize(size_t(result.triangles.Count()));
    trianglesBySegment.resize(segments.size());
    if (copyThrough) {
        sourceOfResult_.assign(size_t(result.triangles.Count()), -1);
        for (int x = 0; x < nt; ++x)
            for (int r = resultStart_[size_t(x)]; r < resultStart_[size_t(x) + 1]; ++r) sourceOfResult_[size_t(r)] = x;
    }
    return true;
}

bool CsgWork::Seeds() {
    Stage stage("Phase2");
    // Slivers of the cut are not examined: their side vectors say little.
    // What counts as short is judged against the cut segments alone; with
    // the pieces of long uncut edges in the mean, whole runs of a fine cut
    // across a large face went unexamined and their sides unlabelled.
    double total = 0;
    int cuts = 0;
    for (const CsgSegment& s : segments) {
        if (!s.isCut) continue;
        total += (NodePosition(s.node1) - NodePosition(s.node0)).Length();
        ++cuts;
    }
    const double threshold = cuts == 0 ? 0 : total / double(cuts) / 10.0;
    struct Entry {
        int triangle, side;
        cVec3 vector, normal;
    };
    std::vector<Entry> entries;
    for (size_t s = 0; s < segments.size(); ++s) {
        const CsgSegment& seg = segments[s];
        if (!seg.isCut) continue;
        const double length = (NodePosition(seg.node1) - NodePosition(seg.node0)).Length();
        if (!(double(int64_t(length)) > threshold)) continue;
        entries.clear();
        for (int r : trianglesBySegment[s]) {
            const auto v = sideVector.find(Key2(r, int(s)));
            const auto side = sideByTriangle.find(r);
            if (v == sideVector.end() || side == sideByTriangle.end()) continue;
            if (entries.size() < 8) entries.push_back({r, side->second, v->second, result.triangles[r].normal});
        }
        if (entries.empty()) continue;
        int discards = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            for (size_t j = 0; j < entries.size(); ++j) {
                if (i == j || entries[i].side == entries[j].side) continue;
                const bool inFront = entries[i].normal.Dot(entries[j].vector) > 0;
                const bool drop = (inFront == (bDropSide != 0) && entries[j].side == 1) ||
                                  (inFront == (aDropSide != 0) && entries[j].side == 0);
                labels[size_t(entries[j].triangle)] |= drop ? kDiscard : kKeep;
                if (drop) ++discards;
            }
        if (entries.size() != 4 || discards != 4) return false;
    }
    return true;
}

bool CsgWork::Spread() {
    Stage stage("Phase3");
    const int nt = result.triangles.Count();
    std::vector<int> queue, next, openList;
    for (int t = 0; t < nt; ++t)
        if (labels[size_t(t)] & (kDiscard | kKeep)) queue.push_back(t);
    while (!queue.empty()) {
        next.clear();
        for (int y : queue) {
            const uint8_t label = labels[size_t(y)] & (kDiscard | kKeep);
            if (label == 0 || label == (kDiscard | kKeep)) return false;
            bool recorded = false;
            for (int k = 0; k < 3; ++k) {
                const CsgEdgeTriangles& tris = result.EdgeTriangles(result.TriangleEdge(y, k));
                if (tris.size() == 2) {
                    for (int z : tris)
                        if (z != y && !(labels[size_t(z)] & (kDiscard | kKeep))) {
                            labels[size_t(z)] |= label;
                            next.push_back(z);
                        } else if (copyThrough && z != y && (labels[size_t(z)] & (kDiscard | kKeep)) != label) {
                            // Which label wins would depend on the order the
                            // far triangles are reached in: the whole run
                            // decides.
                            labelsMet_ = true;
                            return false;
                        }
                } else if (tris.size() == 1 && openB && (labels[size_t(y)] & kUncutB) &&
                           !(labels[size_t(y)] & kOpen) && !recorded) {
                    labels[size_t(y)] |= kOpen;
                    openList.push_back(y);
                    recorded = true;
                }
            }
            // On across the far triangles next to it, and on from them.
            if (copyThrough && HasFarEdges(sourceOfResult_[size_t(y)]) && !SpreadAcrossFar(next, y)) {
                labelsMet_ = true;
                return false;
            }
        }
        queue.swap(next);
    }
    if (openB) {
        for (size_t i = 0; i < openList.size(); ++i) {
            const int y = openList[i];
            labels[size_t(y)] |= kDiscard;
            for (int k = 0; k < 3; ++k) {
                const CsgEdgeTriangles& tris = result.EdgeTriangles(result.TriangleEdge(y, k));
                if (tris.size() != 2) continue;
                for (int z : tris)
                    if (!(labels[size_t(z)] & (kOpen | kUncutA))) {
                        labels[size_t(z)] |= kOpen | kDiscard;
                        openList.push_back(z);
                    }
            }
        }
    }
    return true;
}

void CsgWork::Trim() {
    Stage stage("Phase4");
    for (int t = 0; t < int(labels.size()); ++t)
        if (labels[size_t(t)] & kDiscard) result.RemoveTriangle(t);
    std::vector<uint8_t> used(static_cast<size_t>(result.vertices.Count()));
    for (int t = 0; t < result.triangles.Count(); ++t)
        if (result.TriangleLive(t))
            for (int c : result.triangles[t].corners) used[size_t(c)] = 1;
    for (int v = 0; v < result.vertices.Count(); ++v)
        if (!used[size_t(v)]) result.KillVertex(v);
}

void CsgWork::RemoveFromCurve(int a) {
    const auto it = curve.find(a);
    if (it == curve.end()) return;
    const std::vector<int> neighbours = it->second;
    curve.erase(it);
    for (int n : neighbours) {
        const auto nt = curve.find(n);
        if (nt == curve.end()) continue;
        std::vector<int>& list = nt->second;
        list.erase(std::remove(list.begin(), list.end(), a), list.end());
    }
    if (neighbours.size() == 2) {
        curve[neighbours[0]].push_back(neighbours[1]);
        curve[neighbours[1]].push_back(neighbours[0]);
    }
}

void CsgWork::Collapse() {
    Stage stage("Collapse");
    for (const CsgSegment& s : segments) {
        if (!s.isCut) continue;
        curve[s.node0].push_back(s.node1);
        curve[s.node1].push_back(s.node0);
    }
    struct Item {
        int a, b, bucket;
        double cost;
    };
    std::vector<Item> buckets[20];
    auto valid = [&](int v) { return v >= 0 && v < result.vertices.Count(); };
    // Every sweep that queues an item takes a vertex out of the curve, so
    // the sweeps end; the cap only guards against a mesh outside the limits.
    for (int sweep = 0; sweep < 100000; ++sweep) {
        int queued = 0;
        for (const auto& [x, neighbours] : curve)
            for (int y : neighbours) {
                const int a = std::min(x, y), b = std::max(x, y);
                if (!valid(a) || !valid(b)) continue;
                if (!(result.vertices[a].position.DistanceSq(result.vertices[b].position) <
                      kLongCurveEdge * kLongCurveEdge))
                    continue;
                const double c = result.CollapseCost(a, b);
                if (!(c < kCollapseLimit)) continue;
                const int k = BucketOf(c, kCollapseLimit);
                buckets[k].push_back({a, b, k, c});
                ++queued;
            }
        if (queued == 0) break;
        for (int k = 19; k >= 0;) {
            if (buckets[k].empty()) {
                --k;
                continue;
            }
            Item item = buckets[k].back();
            buckets[k].pop_back();
            if (result.vertices[item.a].sourceId == -1 || result.vertices[item.b].sourceId == -1) continue;
            const double c = result.CollapseCost(item.a, item.b);
            if (!(c < kCollapseLimit)) continue;
            const int nk = BucketOf(c, kCollapseLimit);
            if (nk == item.bucket) {
                result.CollapseEdge(item.a, item.b);
                RemoveFromCurve(item.a);
            } else {
                item.bucket = nk;
                item.cost = c;
                buckets[nk].push_back(item);
                if (nk > k) k = nk;
            }
        }
    }
    // The seam: every curve vertex between two curve neighbours gets a copy
    // for each side of the curve.
    std::unordered_set<uint64_t> edgeSet;
    for (const auto& [x, neighbours] : curve)
        for (int y : neighbours)
            if (edgeSet.insert(SortedKey(x, y)).second) curveEdges.emplace_back(std::min(x, y), std::max(x, y));
    for (const auto& [u, w] : curveEdges)
        for (int v : {u, w}) {
            if (copies.count(v) || !valid(v) || curve[v].size() != 2) continue;
            const CsgVertex record = result.vertices[v];
            const int c0 = result.SetVertex(record, -1);
            const int c1 = result.SetVertex(record, -1);
            copies[v] = {c0, c1};
        }
    std::vector<int> fan, label;
    for (const auto& [x, neighbours] : curve) {
        if (neighbours.size() != 2 || !valid(x)) continue;
        result.CollectFan(x, neighbours[0], fan);
        const int n = int(fan.size());
        label.resize(size_t(n));
        for (int i = 0; i < n; ++i) label[size_t(i)] = i;
        const int centre = x;  // clang 14 cannot capture a structured binding
        auto offset = [&](int t, int step) {
            const int* c = result.triangles[t].corners;
            for (int k = 0; k < 3; ++k)
                if (c[k] == centre) return c[(k + step) % 3];
            return -1;
        };
        for (bool changed = true; changed && n > 0;) {
            changed = false;
            for (int i = 0; i < n; ++i) {
                const int j = (i + 1) % n;
                const int ti = fan[size_t(i)], tj = fan[size_t(j)];
                int w = -1;
                if (offset(ti, 1) == offset(tj, 2))
                    w = offset(ti, 1);
                else if (offset(ti, 2) == offset(tj, 1))
                    w = offset(ti, 2);
                if (w < 0 || edgeSet.count(SortedKey(x, w))) continue;
                if (label[size_t(i)] != label[size_t(j)]) {
                    const int m = std::min(label[size_t(i)], label[size_t(j)]);
                    label[size_t(i)] = label[size_t(j)] = m;
                    changed = true;
                }
            }
        }
        const auto copy = copies.find(x);
        if (n == 0 || copy == copies.end()) continue;
        for (int i = 0; i < n; ++i)
            fanList.push_back(
                {fan[size_t(i)], x, label[size_t(i)] == label[0] ? copy->second.first : copy->second.second});
    }
}

void CsgWork::Split() {
    Stage stage("Split");
    for (const FanEntry& f : fanList) {
        if (!result.TriangleLive(f.triangle)) continue;
        const CsgTriangle record = result.triangles[f.triangle];
        result.RemoveTriangle(f.triangle);
        int c[3] = {record.corners[0], record.corners[1], record.corners[2]};
        for (int& k : c)
            if (k == f.vertex) k = f.copy;
        result.SetTriangle(c[0], c[1], c[2], record.tag, f.triangle);
    }
    std::unordered_set<uint64_t> directed;
    for (const FanEntry& f : fanList) {
        if (!result.TriangleLive(f.triangle)) continue;
        const int* c = result.triangles[f.triangle].corners;
        for (int k = 0; k < 3; ++k) directed.insert(Key2(c[k], c[(k + 1) % 3]));
    }
    for (const auto& [u, w] : curveEdges) {
        const auto cu = copies.find(u), cw = copies.find(w);
        if (cu == copies.end() || cw == copies.end()) continue;
        const int u0 = cu->second.first, u1 = cu->second.second, w0 = cw->second.first, w1 = cw->second.second;
        const int tests[4][2] = {{u0, w1}, {u1, w0}, {u0, w0}, {u1, w1}};
        int found[4][2], count = 0;
        for (const auto& t : tests) {
            if (directed.count(Key2(t[0], t[1]))) found[count][0] = t[0], found[count][1] = t[1], ++count;
            if (directed.count(Key2(t[1], t[0]))) found[count][0] = t[1], found[count][1] = t[0], ++count;
            if (count >= 4) break;
        }
        if (count != 2) continue;
        const int a = found[0][0], b = found[0][1], c = found[1][0], d = found[1][1];
        const int strips[2][3] = {{d, b, a}, {d, c, b}};
        for (const auto& s : strips) {
            if (s[0] == s[1] || s[1] == s[2] || s[0] == s[2]) continue;
            result.AddTriangle(s[0], s[1], s[2], 0);
            for (int v : s) result.vertices[v].seamMark = 1;
        }
    }
    // Each copy moves towards the middle of its own triangles, at most 32
    // units; all averages come first.
    const int nv = result.vertices.Count();
    std::vector<cVec3> sum(static_cast<size_t>(nv), cVec3(0, 0, 0));
    std::vector<int> count(static_cast<size_t>(nv));
    for (int t = 0; t < result.triangles.Count(); ++t) {
        if (!result.TriangleLive(t)) continue;
        const int* c = result.triangles[t].corners;
        const cVec3 corners =
            result.vertices[c[0]].position + result.vertices[c[1]].position + result.vertices[c[2]].position;
        for (int k = 0; k < 3; ++k) {
            sum[size_t(c[k])] = sum[size_t(c[k])] + corners;
            count[size_t(c[k])] += 3;
        }
    }
    std::vector<std::pair<int, cVec3>> moves;
    for (const auto& [v, pair] : copies)
        for (int copy : {pair.first, pair.second}) {
            if (count[size_t(copy)] == 0) continue;
            cVec3 d = sum[size_t(copy)] * (1.0f / float(count[size_t(copy)])) - result.vertices[copy].position;
            const float len = d.Length();
            if (len > kSeamMove) d = d * (kSeamMove / len);
            moves.emplace_back(copy, d);
        }
    for (const auto& [copy, d] : moves) result.vertices[copy].position = result.vertices[copy].position + d;
}

CsgWork::RunEnd CsgWork::Run() {
    StartStageTimer(kStageSlot);
    if (copyThrough)
        CopyNear();
    else
        Copy();
    Refine();
    std::vector<std::pair<int, int>> pairs;
    FindCandidates(pairs);
    if (!Intersect(pairs)) return RunEnd::kFailed;
    CutSegments();
    EdgePieces();
    TakeVertices();
    if (!Retriangulate()) return RunEnd::kFailed;
    if (!Seeds()) return RunEnd::kFailed;
    if (!Spread()) return labelsMet_ ? RunEnd::kWhole : RunEnd::kFailed;
    Trim();
    if (sharedSeam && repairSeam) Repair();
    if (!sharedSeam) {
        Collapse();
        Split();
    }
    if (!result.CheckOrientation()) return RunEnd::kFailed;
    // Closed operands give a closed result. Faces that touch exactly (an
    // end of an edge on the other operand's face, with the faces around it
    // in one plane) can leave the cut open on one side while no directed
    // edge is doubled: such a run is retried with B shifted, like any other
    // failed run, rather than handing an open shell to the caller.
    const bool closed = copyThrough ? ClosedAcrossFar() : !operandsClosed || EveryEdgeOnTwoTriangles(result);
    return closed ? RunEnd::kDone : RunEnd::kFailed;
}

// ---- the operation

void CsgMesh::Boolean(CsgMesh& result, const CsgMesh& a, CsgMesh& b, bool keepAWhenApart, bool openB,
                      bool sharedSeam, int seamOptions) {
    result.failed = 0;
    if (b.vertices.Count() == 0) return;
    if (!FiniteAndInRange(a) || !FiniteAndInRange(b)) {
        // Beyond the exact grid: refused as a failed boolean.
        comms::LogMessage("Boolean: a coordinate is not finite or beyond %g units", double(kLargestCoordinate));
        a.CompactInto(result);
        result.failed = 1;
        return;
    }
    // The work record stays with the thread from one boolean to the next:
    // its tables keep their room, and a boolean of large operands does not
    // fault every table's pages in afresh.
    thread_local std::unique_ptr<CsgWork> kept;
    if (!kept) kept = std::make_unique<CsgWork>();
    CsgWork* work = kept.get();
    work->Reset();
    work->shifted = 0;
    work->bDropSide = work->aDropSide = 1;
    work->meshA = &a;
    work->meshB = &b;
    work->openB = openB ? 1 : 0;
    work->sharedSeam = sharedSeam ? 1 : 0;
    work->repairSeam = sharedSeam && (seamOptions & kSeamNoRepair) ? 0 : 1;
    const int runs = sharedSeam && (seamOptions & kSeamFirstRunOnly) ? 1 : kRuns;
    RestartCsgRandom();
    // The shift breaks shared planes for the first run. The shared seam's
    // caller hands the result on as a mesh, where the shift would stay in
    // B's part: its first run takes B where it lies (exact contacts make
    // contact records, and a run they leave open fails), and only a retry
    // shifts it.
    if (!sharedSeam) RandomShift(b, 3.0f);
    // A retry's shift is ten units at voxel size; operands handed over at a
    // larger scale (a finer grid) are shifted by as much of their size, or
    // the cut pieces of faces that lay on one another are too thin for the
    // cut triangles' plane coordinates.
    float retryShift = 10.0f;
    if (sharedSeam) {
        float largest = 0;
        for (const CsgMesh* m : {&a, static_cast<const CsgMesh*>(&b)})
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const cVec3& p = m->vertices[i].position;
                largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            }
        retryShift = std::max(retryShift, largest * kRetryShiftOfSize);
    }
    // The shared seam's large operands are split into the triangles near
    // each other and the far ones, which a run copies through where the
    // operands are closed and the result is handed over without edge
    // tables.
    const bool splits = sharedSeam && !openB;
    const bool mayCopyThrough = splits && !(seamOptions & kSeamWholeOperands) && !result.edgeTables;
    work->split.Clear();
    bool done = false;
    for (int run = 0; run < runs && !done; ++run) {
        work->copyThrough = 0;
        if (splits) SplitOperands(a, b, work->split);
        CsgOperandSplit& split = work->split;
        if (mayCopyThrough && !split.flags[0].empty() && split.nearTriangles > 0 &&
            split.nearTriangles <= kLargestNearShare * split.allTriangles) {
            if (!split.topologyKnown) {
                split.topologyKnown = true;
                if (!TrianglesAcross(a, split.across[0]) || !TrianglesAcross(b, split.across[1]))
                    split.across[0].clear(), split.across[1].clear();
            }
            work->copyThrough = split.across[0].empty() ? 0 : 1;
        }
        CsgWork::RunEnd end = work->Run();
        if (end == CsgWork::RunEnd::kWhole) {
            work->Reset();
            work->copyThrough = 0;
            end = work->Run();
        }
        done = end == CsgWork::RunEnd::kDone;
        if (!done && runs > 1) {
            work->Reset();
            RandomShift(b, retryShift);
            work->shifted = 1;
        }
    }
    const bool wholeA = !done || (keepAWhenApart && work->crossingPairs.empty());
    if (wholeA) a.AppendTo(work->result, false);
    if (done && !wholeA && work->copyThrough)
        work->AssembleInto(result);
    else
        work->result.CompactInto(result);
    if (!done) result.failed = 1;
    // A record grown by large operands is not kept: it would hold that much
    // memory for as long as the thread lives.
    constexpr int kLargestKeptTriangles = 1 << 20;
    if (a.triangles.Count() + b.triangles.Count() > kLargestKeptTriangles) kept.reset();
    // The stage times of the runs go to the program log as one entry.
    FlushStageTimes();
}

}  // namespace voxel

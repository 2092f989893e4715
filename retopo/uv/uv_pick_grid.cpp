// Picking in UV space over every element or over the candidates of the
// preview's bucket grid, and that grid.
#include "retopo/uv/uv_pick_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/services/small_services.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec2;

// Part of the key in PreviewPickGrid: when this count changes, the grid built under the old count
// is no longer handed out.
int PreviewLayoutBuilds = 0;

namespace {

constexpr float kVertexReach = 0.05f;  // PickUVVertex and the tweak pick
constexpr float kEdgeReach = 0.1f;     // the edge picks
// Bounds the grid's memory: with the extra cell added in Build, a side has at most 1025 cells, or
// 1,050,625 buckets in all.
constexpr int kMaxColumns = 1024;

bool FiniteUV(const UVVertex& t) { return std::isfinite(t.TexU) && std::isfinite(t.TexV); }

// The faces the UV edge picks consider: the current UV set's, and outside
// the retopology mesh only those whose paint face is shown (or that have
// none).
bool EdgePickFace(const ClusteredMesh& m, int f) {
    if (m.Faces[f].UVSet != m.CurUVSet) return false;
    if (m.RetopoMode) return true;
    scene::PaintScene* s = scene::CurrentPaintScene;
    if (!s) return true;
    const int pf = s->UnmapFaceIndex(f);
    return pf < 0 || pf >= s->Faces.NValues || s->Faces[pf].Visible != 0;
}

// Distance from p to the segment a b and the parameter of the nearest point.
float SegmentDistance(const cVec2& p, const cVec2& a, const cVec2& b, float& t) {
    const cVec2 e = b - a;
    const float l2 = e.x * e.x + e.y * e.y;
    // t is handed back unclamped while the distance uses the clamped value. For a = (0, 0), b =
    // (2, 0), p = (3, 1), t is 1.5 and the distance is measured to b, about 1.414. A side of no
    // length gives t = 0 and the distance to a.
    t = l2 > 0 ? ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / l2 : 0.0f;
    const float c = std::clamp(t, 0.0f, 1.0f);
    const cVec2 q = a + e * c - p;
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// Calls visit(f) for the faces, visit(t) for the UV vertices of c in
// ascending order.
template <typename Visit>
void ForFaces(const ClusteredMesh& m, const UVPickCandidates& c, Visit visit) {
    if (c.all) {
        for (int f = 0; f < m.Faces.NValues; ++f) visit(f);
        return;
    }
    for (int i = 0; i < c.faceCount; ++i) visit(c.faces[i]);
}
template <typename Visit>
void ForVerts(const ClusteredMesh& m, const UVPickCandidates& c, Visit visit) {
    if (c.all) {
        for (int t = 0; t < m.UVVerts.NValues; ++t) visit(t);
        return;
    }
    for (int i = 0; i < c.vertCount; ++i) visit(c.verts[i]);
}

// Whether the fan of face f holds p, by the barycentric weights of
// PickUVFace.
bool FanHolds(const ClusteredMesh& m, int f, const float p[2]) {
    const DynArray<UVVertex>& uvs = m.UVVerts;
    int first = -1, previous = -1, listed = 0;
    bool inside = false;
    ForEachRingEntry(m.FaceUVs, f, [&](int t) {
        if (inside) return;
        // An entry that repeats the first corner closes the ring and must not form a triangle. A
        // ring 4, 7, 9, 2 is tested as the triangles 4, 7, 9 and 4, 9, 2.
        if (listed > 0 && t == first) return;
        if (listed == 0) first = t;
        ++listed;
        if (listed >= 3 && first >= 0 && previous >= 0 && t >= 0 && first < uvs.NValues && previous < uvs.NValues &&
            t < uvs.NValues) {
            const float a[2] = {uvs[first].TexU, uvs[first].TexV};
            const float b[2] = {uvs[previous].TexU, uvs[previous].TexV};
            const float c[2] = {uvs[t].TexU, uvs[t].TexV};
            float w[3];
            app::Barycentric2D(w, a, b, c, p);
            // Strict tests: a point exactly on a triangle's side, the fan's inner diagonals
            // included, does not count as held.
            if (w[0] > 0 && w[1] > 0 && w[0] + w[1] < 1) inside = true;
        }
        previous = t;
    });
    return inside;
}

// The same by the determinant weights of the tweak pick.
bool FanHoldsByDeterminant(const ClusteredMesh& m, int f, const float p[2]) {
    const DynArray<UVVertex>& uvs = m.UVVerts;
    int first = -1, previous = -1, listed = 0;
    bool inside = false;
    ForEachRingEntry(m.FaceUVs, f, [&](int t) {
        if (listed > 0 && t == first) return;
        if (listed == 0) first = t;
        ++listed;
        if (!inside && listed >= 3 && first >= 0 && previous >= 0 && t >= 0 && first < uvs.NValues &&
            previous < uvs.NValues && t < uvs.NValues) {
            const cVec2 a = UVOf(uvs, first), b = UVOf(uvs, previous), c = UVOf(uvs, t);
            // Twice the signed area. Dividing by it cancels the sign, so both windings work: for
            // (0, 0), (1, 0), (0, 1) and the point (0.25, 0.25), both weights are 0.25 with det =
            // 1, and again with the last two corners swapped and det = -1.
            const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            // A triangle without area, or with a corner that is not finite, holds no point and
            // must not be divided by.
            if (det != 0 && std::isfinite(det)) {
                const float wb = ((p[0] - a.x) * (c.y - a.y) - (c.x - a.x) * (p[1] - a.y)) / det;
                const float wc = ((b.x - a.x) * (p[1] - a.y) - (p[0] - a.x) * (b.y - a.y)) / det;
                if (wb > 0 && wc > 0 && wb + wc < 1) inside = true;
            }
        }
        previous = t;
    });
    return inside;
}

// The margin by which a box is grown so that rounding in the tests above
// never finds a point outside it.
float Margin(float a, float b) { return 1e-4f + 1e-5f * std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

// ---------------------------------------------------------------------------
// The picks

int PickUVFaceAmong(const ClusteredMesh& m, float u, float v, const UVPickCandidates& c) {
    // Each later hit replaces the earlier one, so where faces overlap the highest index wins. This
    // depends on the candidates coming in ascending order.
    int hit = -1;
    const float p[2] = {u, v};
    ForFaces(m, c, [&](int f) {
        if (m.Faces[f].UVSet == m.CurUVSet && FanHolds(m, f, p)) hit = f;
    });
    return hit;
}

int PickUVVertexAmong(const ClusteredMesh& m, float u, float v, const UVPickCandidates& c) {
    // Starting at the reach makes it the limit: a vertex at exactly 0.05 is not found. Of equally
    // near vertices the lowest index stays, and a NaN distance fails the comparison.
    float best = kVertexReach;
    int found = -1;
    ForVerts(m, c, [&](int t) {
        if (m.UVVerts[t].UVSet != m.CurUVSet) return;
        const float du = m.UVVerts[t].TexU - u, dv = m.UVVerts[t].TexV - v;
        const float d = std::sqrt(du * du + dv * dv);
        if (d < best) best = d, found = t;
    });
    return found;
}

IntPair NearestUVEdgeAmong(const ClusteredMesh& m, float u, float v, bool inner, float& bestOut,
                           const UVPickCandidates& c) {
    IntPair best{-1, -1};
    float bestD = kEdgeReach;
    const cVec2 p(u, v);
    ForFaces(m, c, [&](int f) {
        if (!EdgePickFace(m, f)) return;
        int previous = -1;
        ForEachRingEntry(m.FaceUVs, f, [&](int t) {
            if (previous >= 0 && previous < m.UVVerts.NValues && t >= 0 && t < m.UVVerts.NValues &&
                FiniteUV(m.UVVerts[previous]) && FiniteUV(m.UVVerts[t])) {
                float s = 0;
                const float d = SegmentDistance(p, UVOf(m.UVVerts, previous), UVOf(m.UVVerts, t), s);
                // With inner set, only the part between 0.2 and 0.8 of a side's length counts,
                // which leaves the surroundings of its ends to the vertex pick.
                if (d < bestD && (!inner || (s > 0.2f && s < 0.8f))) {
                    bestD = d;
                    // Smaller index first, so a side shared by two faces gives the same pair
                    // whichever face finds it.
                    best = IntPair{std::min(previous, t), std::max(previous, t)};
                }
            }
            previous = t;
        });
    });
    // FLT_MAX rather than the reach, so a caller that compares distances cannot take a miss for a
    // near edge.
    bestOut = best.a >= 0 ? bestD : FLT_MAX;
    return best;
}

// Finds the nearest vertex, the face under the point and the nearest edge, then keeps the closest
// of the three; the fields of the others become -1. With a vertex at 0.04, the face's centre at
// 0.03 and an edge at 0.02, the edge is picked.
bool PickUVAmong(const ClusteredMesh& m, float u, float v, RetopoPick& pick, const UVPickCandidates& c) {
    int vertex = -1, face = -1;
    float best = FLT_MAX, nearest = kVertexReach;
    ForVerts(m, c, [&](int t) {
        if (m.UVVerts[t].UVSet != m.CurUVSet || !FiniteUV(m.UVVerts[t])) return;
        const float du = m.UVVerts[t].TexU - u, dv = m.UVVerts[t].TexV - v;
        const float d = std::sqrt(du * du + dv * dv);
        if (d < nearest) nearest = d, vertex = t;
    });
    // Without a vertex in reach best stays FLT_MAX, so a face under the point is then taken
    // however far away its centre is.
    if (vertex >= 0) best = nearest;
    const float p[2] = {u, v};
    int candidate = -1;
    ForFaces(m, c, [&](int f) {
        if (m.Faces[f].UVSet == m.CurUVSet && FanHoldsByDeterminant(m, f, p)) candidate = f;
    });
    if (candidate >= 0) {
        const cVec2 centre = m.GetFaceUVCenter(candidate);
        // A face competes with the distance to its centre, not with 0 for holding the point;
        // otherwise it would beat every vertex and edge around it.
        const float d = std::sqrt((centre.x - u) * (centre.x - u) + (centre.y - v) * (centre.y - v));
        if (d < best) best = d, face = candidate, vertex = -1;
    }
    float edgeDistance = FLT_MAX;
    IntPair edge = NearestUVEdgeAmong(m, u, v, true, edgeDistance, c);
    if (edge.a >= 0 && edgeDistance < best)
        vertex = face = -1;
    else
        edge = IntPair{-1, -1};
    pick.Vertex = vertex;
    pick.Face = face;
    pick.EdgeA = edge.a;
    pick.EdgeB = edge.b;
    return vertex >= 0 || face >= 0 || edge.a >= 0;
}

// The mesh's picks: through the preview's grid while one is lent to the
// mesh for the preview's drawing and no edit is pending, else the walks.
int ClusteredMesh::PickUVFace(float u, float v) const {
    // A non-zero shape mode turns this pick off with or without a grid. The vertex and edge picks
    // do the same, while PickUV has no such test.
    if (paint::ShapeMode != 0) return -1;
    if (PickGrid && !Changed) return PickGrid->Face(*this, u, v);
    return PickUVFaceAmong(*this, u, v, UVPickCandidates{});
}

int ClusteredMesh::PickUVVertex(float u, float v) const {
    if (paint::ShapeMode != 0) return -1;
    if (PickGrid && !Changed) return PickGrid->Vertex(*this, u, v);
    return PickUVVertexAmong(*this, u, v, UVPickCandidates{});
}

IntPair ClusteredMesh::PickUVEdge(float u, float v) const {
    if (paint::ShapeMode != 0) return IntPair{-1, -1};
    if (PickGrid && !Changed) return PickGrid->Edge(*this, u, v);
    float d = 0;
    // Unlike in PickUV, the whole length of a side counts here, its ends included; the distance
    // itself is dropped.
    return NearestUVEdgeAmong(*this, u, v, false, d, UVPickCandidates{});
}

bool ClusteredMesh::PickUV(float u, float v, RetopoPick& pick) const {
    if (PickGrid && !Changed) return PickGrid->Pick(*this, u, v, pick);
    return PickUVAmong(*this, u, v, pick, UVPickCandidates{});
}

// ---------------------------------------------------------------------------
// The grid

void UVPickGrid::Build(const ClusteredMesh& m) {
    *this = UVPickGrid();
    const DynArray<UVVertex>& uvs = m.UVVerts;
    // Each face's box over its finite corners (faces with a corner off the
    // finite plane are tested for every point), and the bounds of all.
    struct Box {
        float x0, y0, x1, y1;
    };
    // The starting box has x0 > x1, which marks a face without a box. Faces of other UV sets and
    // faces without a finite corner keep it and enter no bucket.
    std::vector<Box> boxes(size_t(m.Faces.NValues), Box{1, 1, 0, 0});
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    auto grow = [&](float x, float y) {
        lo[0] = std::min(lo[0], x), lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x), hi[1] = std::max(hi[1], y);
    };
    int faces = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        if (m.Faces[f].UVSet != m.CurUVSet) continue;
        Box b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        bool wide = false, any = false;
        ForEachRingEntry(m.FaceUVs, f, [&](int t) {
            if (t < 0 || t >= uvs.NValues) return;
            if (!FiniteUV(uvs[t])) {
                wide = true;
                return;
            }
            any = true;
            b.x0 = std::min(b.x0, uvs[t].TexU), b.y0 = std::min(b.y0, uvs[t].TexV);
            b.x1 = std::max(b.x1, uvs[t].TexU), b.y1 = std::max(b.y1, uvs[t].TexV);
        });
        // A face with finite and non-finite corners goes into this list and also gets a box from
        // the finite ones, so Near has to guard against listing it twice.
        if (wide) wideFaces_.push_back(f);
        if (!any) continue;
        const float mx = Margin(b.x0, b.x1), my = Margin(b.y0, b.y1);
        b.x0 -= mx, b.x1 += mx, b.y0 -= my, b.y1 += my;
        boxes[size_t(f)] = b;
        grow(b.x0, b.y0);
        grow(b.x1, b.y1);
        ++faces;
    }
    int verts = 0;
    for (int t = 0; t < uvs.NValues; ++t)
        if (uvs[t].UVSet == m.CurUVSet && FiniteUV(uvs[t])) grow(uvs[t].TexU, uvs[t].TexV), ++verts;
    // Sized before the early return because Near marks the wide faces in faceSeen_ even when the
    // grid has no cells.
    faceSeen_.assign(size_t(m.Faces.NValues), 0);
    vertSeen_.assign(size_t(uvs.NValues), 0);
    if (faces + verts == 0) return;

    min_[0] = lo[0], min_[1] = lo[1];
    const double w = double(hi[0]) - lo[0], h = double(hi[1]) - lo[1];
    // The lower bound keeps the cell size above zero when all points coincide.
    const double extent = std::max({w, h, 1e-6});
    // About as many cells as elements, laid along the longer side. With 10,000 faces, fewer
    // vertices and bounds of 1 by 0.5 there are 100 columns, a cell of 0.01 and, with the extra
    // cell for the upper edge, 101 by 51 buckets.
    const int columns = std::clamp(int(std::sqrt(double(std::max(faces, verts)))), 1, kMaxColumns);
    cell_ = float(extent / columns);
    if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
    nx_ = std::clamp(int(w / cell_) + 1, 1, kMaxColumns + 1);
    ny_ = std::clamp(int(h / cell_) + 1, 1, kMaxColumns + 1);

    // The buckets of each face and vertex, then counted and filled in index
    // order, so that every bucket lists ascending.
    struct Span {
        int r[4];
    };
    // The starting span ends before it begins, so the loops below run zero times for a face
    // without a box.
    std::vector<Span> faceSpans(size_t(m.Faces.NValues), Span{{0, 0, -1, -1}});
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const Box& b = boxes[size_t(f)];
        if (b.x0 <= b.x1 && !Range(b.x0, b.y0, b.x1, b.y1, faceSpans[size_t(f)].r)) faceSpans[size_t(f)].r[2] = -1;
    }
    std::vector<int> vertCell(size_t(uvs.NValues), -1);
    for (int t = 0; t < uvs.NValues; ++t) {
        int r[4];
        if (uvs[t].UVSet == m.CurUVSet && FiniteUV(uvs[t]) &&
            Range(uvs[t].TexU, uvs[t].TexV, uvs[t].TexU, uvs[t].TexV, r))
            vertCell[size_t(t)] = r[1] * nx_ + r[0];
    }
    const size_t cells = size_t(nx_) * size_t(ny_);
    // Counts go one place further on, so that the running sum turns them into starts: buckets with
    // 2, 0 and 3 faces give 0, 2, 2, 5, and bucket b owns the items from start[b] up to start[b +
    // 1].
    faceStart_.assign(cells + 1, 0);
    for (const Span& s : faceSpans)
        for (int y = s.r[1]; y <= s.r[3]; ++y)
            for (int x = s.r[0]; x <= s.r[2]; ++x) ++faceStart_[size_t(y) * size_t(nx_) + size_t(x) + 1];
    for (size_t i = 1; i <= cells; ++i) faceStart_[i] += faceStart_[i - 1];
    faceItems_.resize(size_t(faceStart_.back()));
    // Write positions are a copy, since faceStart_ must stay intact for the queries. A face is
    // entered in each bucket its box overlaps, 6 times for 3 by 2 cells.
    std::vector<int> next(faceStart_.begin(), faceStart_.end() - 1);
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const Span& s = faceSpans[size_t(f)];
        for (int y = s.r[1]; y <= s.r[3]; ++y)
            for (int x = s.r[0]; x <= s.r[2]; ++x) faceItems_[size_t(next[size_t(y) * size_t(nx_) + size_t(x)]++)] = f;
    }
    // The same two passes for the vertices, except that a vertex is a point and lies in one bucket
    // at most.
    vertStart_.assign(cells + 1, 0);
    for (int c : vertCell)
        if (c >= 0) ++vertStart_[size_t(c) + 1];
    for (size_t i = 1; i <= cells; ++i) vertStart_[i] += vertStart_[i - 1];
    vertItems_.resize(size_t(vertStart_.back()));
    next.assign(vertStart_.begin(), vertStart_.end() - 1);
    for (int t = 0; t < uvs.NValues; ++t)
        if (vertCell[size_t(t)] >= 0) vertItems_[size_t(next[size_t(vertCell[size_t(t)])]++)] = t;
}

bool UVPickGrid::Range(float x0, float y0, float x1, float y1, int r[4]) const {
    // Written as negated comparisons so that NaN fails as well. False means that the box misses
    // the grid, and r is then left unwritten.
    if (nx_ == 0 || !(x1 >= min_[0]) || !(y1 >= min_[1])) return false;
    const double gx0 = (double(x0) - min_[0]) / cell_, gy0 = (double(y0) - min_[1]) / cell_;
    const double gx1 = (double(x1) - min_[0]) / cell_, gy1 = (double(y1) - min_[1]) / cell_;
    if (!(gx0 < nx_) || !(gy0 < ny_)) return false;
    // A box that only partly overlaps is cut to the border cells: with min 0 and cell 0.1, x from
    // -0.05 to 0.12 gives columns 0 to 1. Clamping comes before the conversion because a large
    // double would not fit an int.
    r[0] = int(std::clamp(std::floor(gx0), 0.0, double(nx_ - 1)));
    r[1] = int(std::clamp(std::floor(gy0), 0.0, double(ny_ - 1)));
    r[2] = int(std::clamp(std::floor(gx1), 0.0, double(nx_ - 1)));
    r[3] = int(std::clamp(std::floor(gy1), 0.0, double(ny_ - 1)));
    return true;
}

void UVPickGrid::Gather(const std::vector<int>& start, const std::vector<int>& items, const int r[4], bool faces,
                        std::vector<int>& out) const {
    std::vector<uint32_t>& seen = faces ? faceSeen_ : vertSeen_;
    for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) {
            const size_t b = size_t(y) * size_t(nx_) + size_t(x);
            for (int i = start[b]; i < start[b + 1]; ++i) {
                const int k = items[size_t(i)];
                // A face lies in several buckets but may be listed only once. Marking it with the
                // current query's number saves clearing the marks between queries.
                if (seen[size_t(k)] == generation_) continue;
                seen[size_t(k)] = generation_;
                out.push_back(k);
            }
        }
}

// Collects the candidates whose buckets lie within reach of the point. Though const, it rewrites
// the marks and the two lists, and the result points into those lists: it holds only until the
// next call or Build, and queries on one grid must not overlap.
UVPickCandidates UVPickGrid::Near(float u, float v, float reach, bool faces, bool verts) const {
    nearFaces_.clear();
    nearVerts_.clear();
    // 0 is the value of a fresh mark, so it cannot serve as a query number; after a wrap, old
    // marks could also match new numbers.
    if (++generation_ == 0) {  // wrapped: forget every mark
        std::fill(faceSeen_.begin(), faceSeen_.end(), 0);
        std::fill(vertSeen_.begin(), vertSeen_.end(), 0);
        generation_ = 1;
    }
    const float m = reach + Margin(u, v);
    int r[4];
    if (std::isfinite(u) && std::isfinite(v) && Range(u - m, v - m, u + m, v + m, r)) {
        if (faces) Gather(faceStart_, faceItems_, r, true, nearFaces_);
        if (verts) Gather(vertStart_, vertItems_, r, false, nearVerts_);
    }
    // Wide faces may be missing from the buckets around the point, so every face query adds them,
    // even one outside the grid.
    if (faces)
        for (int f : wideFaces_)
            if (faceSeen_[size_t(f)] != generation_) faceSeen_[size_t(f)] = generation_, nearFaces_.push_back(f);
    // Gathering goes bucket by bucket and so mixes the indices. The picks settle overlaps and ties
    // by order, and only ascending lists give the same answer as the full walk.
    std::sort(nearFaces_.begin(), nearFaces_.end());
    std::sort(nearVerts_.begin(), nearVerts_.end());
    UVPickCandidates c;
    c.all = false;
    c.faces = nearFaces_.data();
    c.faceCount = int(nearFaces_.size());
    c.verts = nearVerts_.data();
    c.vertCount = int(nearVerts_.size());
    return c;
}

int UVPickGrid::Face(const ClusteredMesh& m, float u, float v) const {
    if (paint::ShapeMode != 0) return -1;
    // Reach 0 is enough, as a face that holds the point has it inside its box; Near still adds the
    // rounding margin.
    return PickUVFaceAmong(m, u, v, Near(u, v, 0, true, false));
}

int UVPickGrid::Vertex(const ClusteredMesh& m, float u, float v) const {
    if (paint::ShapeMode != 0) return -1;
    return PickUVVertexAmong(m, u, v, Near(u, v, kVertexReach, false, true));
}

IntPair UVPickGrid::Edge(const ClusteredMesh& m, float u, float v) const {
    if (paint::ShapeMode != 0) return IntPair{-1, -1};
    float d = 0;
    // Asks for faces, not vertices: a long side can pass close by while both its ends are far
    // away, but its face's box still comes within reach.
    return NearestUVEdgeAmong(m, u, v, false, d, Near(u, v, kEdgeReach, true, false));
}

bool UVPickGrid::Pick(const ClusteredMesh& m, float u, float v, RetopoPick& pick) const {
    // One gathering serves all three tests, so it takes the larger reach, 0.1, which covers the
    // 0.05 of the vertices.
    return PickUVAmong(m, u, v, pick, Near(u, v, kEdgeReach, true, true));
}

// Keeps a single grid for the last layout that stayed the same over two calls. The first call with
// a new layout returns null, the second builds the grid and later ones reuse it; on null the
// caller has to do without a grid. Another mesh or UV set takes the same grid over, which changes
// what an earlier returned pointer refers to.
const UVPickGrid* PreviewPickGrid(const ClusteredMesh& m) {
    struct Key {
        const ClusteredMesh* mesh = nullptr;
        int set = 0, stamp = 0, faces = 0, verts = 0, builds = -1;
        bool operator==(const Key&) const = default;
    };
    // Both keys start with a null mesh, which no real key has, so the empty grid cannot be taken
    // for a built one.
    static Key built, seen;
    static UVPickGrid grid;
    if (m.Changed) return nullptr;
    const Key key{&m, m.CurUVSet, m.GetUVStamp(), m.Faces.NValues, m.UVVerts.NValues, PreviewLayoutBuilds};
    if (key == built) return &grid;
    // A layout seen for the first time is walked: while it changes every
    // frame (a drag) no grid is made for it; once it stays, it gets one.
    if (!(key == seen)) {
        seen = key;
        return nullptr;
    }
    grid.Build(m);
    built = key;
    return &grid;
}

}  // namespace retopo

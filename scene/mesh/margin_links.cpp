#include "scene/mesh/margin_links.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "ClassEngine/spinlock.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/raster_op.h"
#include "voxel/extensions/int_box_tree.h"

namespace scene {

using comms::cVec3;

UniHash<UniKey2, SeamTransform> SeamTransformTable;

namespace {

struct Offset {
    int x, y;
};

constexpr Offset kNear8[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
constexpr Offset kNear20[20] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},   {-1, -1}, {1, -1},
                                {-1, 1}, {2, 0},  {2, -1}, {2, 1},  {-2, 0},  {-2, -1}, {-2, 1},
                                {-1, 2}, {1, 2},  {0, 2},  {-1, -2}, {1, -2}, {0, -2}};

struct Texel {
    int x, y;
};

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The locks of the tiles' link lists, a tile's chosen by its place in
// memory: the workers append a link for every margin texel, mostly to
// tiles of their own block, and one lock for all lists kept them waiting
// on each other. Each lock on a cache line of its own.
constexpr int kLinkLocks = 64;
struct alignas(64) PaddedLock {
    std::atomic<uint8_t> byte{0};
};
PaddedLock LinkLocks[kLinkLocks];

std::atomic<uint8_t>* LinkLockOf(const MicroVertexTile* tile) {
    return &LinkLocks[(reinterpret_cast<uintptr_t>(tile) / sizeof(MicroVertexTile)) % kLinkLocks].byte;
}

// a mod n. The neighbours lie up to two texels out, more than a store one or
// two texels across holds: one step back or forth is not always enough.
int Wrap(int a, int n) {
    if (a >= 0 && a < n) return a;
    return PositiveMod(a, n);
}

class Pass {
public:
    explicit Pass(const MarginLinkInputs& in) : in_(in) {}

    bool Covered(int x, int y) const { return in_.OwnerMap[size_t(y) * size_t(in_.Width) + size_t(x)] != -1; }

    // The first covered texel among t + o (o swapped to (o.y, o.x) with swap).
    template <size_t N>
    bool FirstCovered(Texel t, const Offset (&offsets)[N], bool swap, Texel& out) const {
        for (const Offset& o : offsets) {
            const int x = Wrap(t.x + (swap ? o.y : o.x), in_.Width), y = Wrap(t.y + (swap ? o.x : o.y), in_.Height);
            if (Covered(x, y)) {
                out = {x, y};
                return true;
            }
        }
        return false;
    }

    cVec3 UV(int corner) const {
        if (corner < 0 || corner >= in_.Scene->Corners.NValues) return cVec3(0, 0, 0);
        const FaceCorner& c = in_.Scene->Corners[corner];
        return cVec3(c.U, c.V, 0);
    }

    // The border edge nearest to the centre of n, the texture repeating; -1
    // when none lies in the query box.
    int NearestEdge(Texel n) {
        IntBox3 box;
        box.Extend(IntVec3(n.x - 2, n.y - 3, 0));
        box.Extend(IntVec3(n.x + 2, n.y + 2, 0));
        in_.EdgeIndex->Query(box, found_);
        const float pu = (float(n.x) + 0.5f) / float(in_.Width), pv = (float(n.y) + 0.5f) / float(in_.Height);
        int best = -1;
        float bestDistance = 0.0f;
        for (int item : found_) {
            if (item < 0 || item >= in_.BorderEdgeCount) continue;
            const cVec3 a = UV(int(in_.BorderEdges[item].k1)), b = UV(int(in_.BorderEdges[item].k2));
            const float du = std::floor((a.x + b.x) * 0.5f - pu + 0.5f), dv = std::floor((a.y + b.y) * 0.5f - pv + 0.5f);
            if (!(std::fabs(du) < 1e6f && std::fabs(dv) < 1e6f)) continue;  // no finite UV
            float t;
            const float d = paint::PointSegmentDistance2D(pu + du, pv + dv, a.x, a.y, b.x, b.y, t);
            if (best == -1 || d < bestDistance) best = item, bestDistance = d;
        }
        return best;
    }

    static bool Horizontal(const cVec3& a, const cVec3& b) { return std::fabs(b.x - a.x) > std::fabs(b.y - a.y); }

    void Append(Texel tileOf, DynArray<GridLink> MicroVertexTile::*list, Texel margin, Texel source,
                const float matrix[9]) {
        if (!in_.Grid->GetTileLocked(other_, tileOf.x, tileOf.y, false, false, false)) return;
        GridLink link;
        link.X = int16_t(margin.x);
        link.Y = int16_t(margin.y);
        link.SourceX = int16_t(source.x);
        link.SourceY = int16_t(source.y);
        for (int i = 0; i < 9; ++i) link.Matrix[i] = matrix[i];
        SpinLock::Scoped lock(LinkLockOf(other_.Tile));
        (other_.Tile->*list).Add(link);
    }

    void LinkTexel(Texel t) {
        Texel n, q;
        if (!FirstCovered(t, kNear20, false, n)) return;
        const int edge = NearestEdge(n);
        if (edge == -1) return;
        const UniKey2 ab = in_.BorderEdges[edge];
        if (!FirstCovered(t, kNear20, Horizontal(UV(int(ab.k1)), UV(int(ab.k2))), q)) return;

        if (!in_.Grid->GetTileLocked(own_, t.x, t.y, true, false, false)) return;
        GridTexel& texel = own_.Texel();
        MicroVertexTile* ownTile = own_.Tile;
        {
            GridLink link{int16_t(t.x), int16_t(t.y), int16_t(q.x), int16_t(q.y), {}};
            for (int i = 0; i < 9; ++i) link.Matrix[i] = kIdentity[i];
            SpinLock::Scoped lock(LinkLockOf(ownTile));
            ownTile->NearLinks.Add(link);
        }

        SeamTransform found;
        const SeamTransform* twin = nullptr;
        if (in_.TwinOfEdge) twin = in_.TwinOfEdge(edge, found) ? &found : nullptr;
        else if (in_.TwinEdges) twin = in_.TwinEdges->Get(ab);
        if (!twin) {
            texel.State = MarginState(q.x, q.y);
            Append(q, &MicroVertexTile::SourceLinks, t, q, kIdentity);
            return;
        }
        const float u = (float(t.x) + 0.5f) / float(in_.Width), v = (float(t.y) + 0.5f) / float(in_.Height);
        const float* m = twin->Matrix;
        const float su = float(in_.Width) * (u * m[0] + v * m[4] + m[12]);
        const float sv = float(in_.Height) * (u * m[1] + v * m[5] + m[13]);
        Texel r{0, 0};
        const bool mapped = std::fabs(su) < 1e9f && std::fabs(sv) < 1e9f;
        if (mapped) r = {PositiveMod(CellOf(su), in_.Width), PositiveMod(CellOf(sv), in_.Height)};
        if (mapped && Covered(r.x, r.y)) {
            texel.State = MarginState(r.x, r.y);
            float rotation[9];
            if (in_.Grid->GetTileLocked(source_, r.x, r.y, false, false, false) &&
                in_.Grid->GetTileLocked(near_, q.x, q.y, false, false, false)) {
                TexelFrameRotation(rotation, source_, near_);
            } else {
                for (int i = 0; i < 9; ++i) rotation[i] = kIdentity[i];
            }
            Append(r, &MicroVertexTile::SourceLinks, t, r, rotation);
            return;
        }
        // Across the seam onto an empty texel: the nearest covered one there,
        // the first four directions reversed along a horizontal twin edge.
        Texel s = q;
        if (mapped) {
            Offset order[8];
            const bool reverse = Horizontal(UV(twin->TwinA), UV(twin->TwinB));
            for (int i = 0; i < 8; ++i) order[i] = kNear8[reverse && i < 4 ? 3 - i : i];
            if (!FirstCovered(r, order, false, s)) s = q;
        }
        texel.State = MarginState(s.x, s.y);
        Append(q, &MicroVertexTile::SourceLinks, t, q, kIdentity);
    }

    void Run(int block) {
        const int perRow = in_.BlocksPerRow();
        const int x0 = (block % perRow) * 32, y0 = (block / perRow) * 32;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) {
                const int x = x0 + j, y = y0 + i;
                if (x >= in_.Width || y >= in_.Height || Covered(x, y)) continue;
                LinkTexel({x, y});
            }
    }

private:
    const MarginLinkInputs& in_;
    TileCursor own_, other_;
    // The tiles of a seam's source texel and of the covered texel next to
    // the margin, kept from one margin texel to the next: both texels are
    // covered, so their tiles were made by the raster before the pass and
    // a cursor that stays on one needs no lookup.
    TileCursor source_, near_;
    DynArray<int> found_;
};

struct Frame {
    cVec3 first, second, normal;
};

void Orthonormalise(cVec3& n, cVec3& t, cVec3& b) {
    n.Normalize();
    t -= n * t.Dot(n);
    t.Normalize();
    b -= n * b.Dot(n);
    b -= t * b.Dot(t);
    b.Normalize();
}

cVec3 Axis(const int16_t v[3]) { return cVec3(float(v[0]), float(v[1]), float(v[2])).Normalized(); }

}  // namespace

void MarginLinkJob(const MarginLinkInputs& in, int block) {
    if (!in.OwnerMap || !in.Grid || !in.Scene || in.Width <= 0 || in.Height <= 0) return;
    if (block < 0 || block >= in.BlockCount()) return;
    Pass pass(in);
    pass.Run(block);
}

void TexelFrameRotation(float matrix[9], const TileCursor& source, const TileCursor& own) {
    const TexelBuildFrame fr = source.Texel().BuildFrame(), fq = own.Texel().BuildFrame();
    cVec3 tr = Axis(fr.Tangent), br = Axis(fr.Bitangent);
    cVec3 tq = Axis(fq.Tangent), bq = Axis(fq.Bitangent);
    cVec3 nq = (-cVec3::Cross(tq, bq)).Normalized();
    if (fq.Handedness == 0) nq = -nq;
    cVec3 nr = nq;
    Orthonormalise(nq, tq, bq);
    Orthonormalise(nr, tr, br);
    Frame q{bq, tq, -nq}, r{br, tr, -nr};
    if (fr.Handedness == 0) r.first = -r.first, r.second = -r.second;
    if (fq.Handedness == 0) q.first = -q.first, q.second = -q.second;
    if (fr.Handedness != fq.Handedness) q.first = -q.first, r.first = -r.first;
    const cVec3 qa[3] = {q.first, q.second, q.normal}, ra[3] = {r.first, r.second, r.normal};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix[3 * i + j] = qa[i].Dot(ra[j]);
}

bool FaceUVFrame(const PaintScene& scene, int face, int cornerA, int cornerB, comms::cMat4& matrix) {
    matrix.SetIdentity();
    const int n = scene.Corners.NValues;
    if (cornerA < 0 || cornerA >= n || cornerB < 0 || cornerB >= n) return false;
    const auto position = [&](const FaceCorner& c) {
        return c.VertexIndex < uint32_t(scene.Vertices.NValues) ? scene.Vertices[int(c.VertexIndex)].Position
                                                                 : cVec3(0, 0, 0);
    };
    const FaceCorner& a = scene.Corners[cornerA];
    const FaceCorner& b = scene.Corners[cornerB];
    const cVec3 pa = position(a), pb = position(b);
    int best = -1;
    float largest = 0.0f;
    ForEachFaceCorner(scene, face, [&](int, int corner) {
        if (corner == cornerA || corner == cornerB || corner < 0 || corner >= n) return true;
        const FaceCorner& c = scene.Corners[corner];
        const cVec3 pc = position(c);
        if (cVec3::Cross(pb - pa, pc - pa) == cVec3(0, 0, 0)) return true;
        const float cross = (c.U - a.U) * (c.V - b.V) - (c.V - a.V) * (c.U - b.U);
        const float value = cross * cross;
        if (value > largest) largest = value, best = corner;
        return true;
    });
    if (best == -1 || !std::isfinite(largest)) return false;
    const FaceCorner& c = scene.Corners[best];
    const cVec3 pc = position(c);
    const cVec3 normal = cVec3::Cross(pc - pa, pc - pb).Normalized() * std::sqrt(largest);
    // Rows e1 = uv(B) - uv(A), e2 = uv(C) - uv(A), e3 = z go to d1, d2, d3:
    // L = E^-1 D.
    const float e1u = b.U - a.U, e1v = b.V - a.V, e2u = c.U - a.U, e2v = c.V - a.V;
    const float det = e1u * e2v - e1v * e2u;
    if (!(det != 0.0f) || !std::isfinite(det)) return false;
    const cVec3 d1 = pb - pa, d2 = pc - pa;
    const cVec3 row0 = (d1 * e2v - d2 * e1v) / det;
    const cVec3 row1 = (d2 * e1u - d1 * e2u) / det;
    comms::cMat4 m;
    m.SetIdentity();
    for (int k = 0; k < 3; ++k) {
        m.At(0, k) = row0[k];
        m.At(1, k) = row1[k];
        m.At(2, k) = normal[k];
        // Translation: pos(A) - uv(A) L.
        m.At(3, k) = pa[k] - a.U * row0[k] - a.V * row1[k];
    }
    matrix = m;
    return true;
}

}  // namespace scene

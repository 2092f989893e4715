// The pen across the face pairing: the mirror map from the face under the
// pointer onto its partner (for mirrored dabs and the drawn pick point), and
// the pen copy that pulls, weighted by the pen, each partner's paint into the
// faces under the dab.

#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "app/services/threader.h"
#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/topo_symm_math.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::PaintScene;

namespace {

// The four corner points of a pair in matching slots, display units. With
// overrides the positions moved during the stroke count.
bool PairCorners(const PaintScene& s, int face, bool overrides, cVec3 A[4], cVec3 B[4]) {
    const SymmPair* pair = Symm().PairTable.Get(face);
    if (!pair || pair->Partner < 0 || pair->Partner >= s.Faces.NValues || pair->CornerCount <= 0) return false;
    DynArray<int> ra, rb;
    FaceRing(s, face, ra);
    FaceRing(s, pair->Partner, rb);
    // A quad comes as five entries, its first corner repeated at the end, so faces of another
    // shape are refused here.
    if (ra.NValues != 5 || rb.NValues != 5) return false;
    auto position = [&](int v) {
        if (overrides)
            if (const paint::DisplacedVertex* d = paint::DabFaceSet.DisplacedVertices.Get(v))
                return d->Position * s.DisplayScale;
        return s.Vertices[v].Position * s.DisplayScale;
    };
    for (int k = 0; k < 4; ++k) {
        if (ra[k] < 0) return false;
        A[k] = position(ra[k]);
    }
    const int c = pair->CornerCount;
    for (int e = 0; e < 5; ++e) {
        if (rb[e] < 0) return false;
        // The partner's ring runs the other way round, so the slot falls as e rises. With c = 4
        // and Offset 0, e = 0, 1, 2, 3 go to slots 3, 2, 1, 0, and the closing entry e = 4 lands
        // on slot 3 again. Offset 1 turns this to 0, 3, 2, 1. The repeated modulo keeps the index
        // from going negative.
        const int slot = (((c + pair->Offset - e) % c + c) % c + 3) % 4;
        B[slot] = position(rb[e]);
    }
    return true;
}

// M = A^-1 B over the rows (Ak - A0, 1) and (Bk - B0, 1); false when A is
// singular (a planar quad), so no mirrored point is made up.
bool CornerMatrix(const cVec3 A[4], const cVec3 B[4], symm_math::M4& M) {
    symm_math::M4 a, b;
    for (int k = 0; k < 4; ++k) {
        // Row 0 is (0, 0, 0, 1) in both matrices and their last column is all ones, so the last
        // row and the last column of M also come out as (0, 0, 0, 1). M is therefore affine and
        // takes A[0] to B[0].
        const cVec3 da = A[k] - A[0], db = B[k] - B[0];
        const double ra[4] = {da.x, da.y, da.z, 1}, rb[4] = {db.x, db.y, db.z, 1};
        for (int j = 0; j < 4; ++j) a.m[4 * k + j] = ra[j], b.m[4 * k + j] = rb[j];
    }
    symm_math::M4 inv;
    if (!symm_math::Invert(a, inv)) return false;
    M = symm_math::Multiply(inv, b);
    return true;
}

void Transform(const cVec3& p, double w, const double m[16], double out[4]) {
    const double v[4] = {p.x, p.y, p.z, w};
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

}  // namespace

// Prefers the corner positions moved during the stroke and narrows the double result to the float
// matrix M. On failure the map keeps what it held before, so MapPoint and the others are
// meaningful only after a true.
bool MirrorMap::Build(PaintScene& s, int face) {
    cVec3 A[4], B[4];
    symm_math::M4 m;
    if (!PairCorners(s, face, true, A, B) || !CornerMatrix(A, B, m)) return false;
    for (int i = 0; i < 16; ++i) M.m[i] = float(m.m[i]);
    FaceOrigin = A[0];
    PartnerOrigin = B[0];
    return true;
}

bool MirrorMap::BuildForFaceUnderPointer(PaintScene& s) {
    const int f = s.PenHit.Face;
    return f >= 0 && f < s.Faces.NValues && Build(s, f);
}

// p is in display units, like the corners. M was built from offsets to the first corners, so p is
// taken relative to FaceOrigin, and PartnerOrigin is added back at the end.
cVec3 MirrorMap::MapPoint(const cVec3& p) const {
    double m[16], q[4];
    for (int i = 0; i < 16; ++i) m[i] = M.m[i];
    Transform(p - FaceOrigin, 1, m, q);
    if (q[3] != 0) q[0] /= q[3], q[1] /= q[3], q[2] /= q[3];
    return cVec3(float(q[0]), float(q[1]), float(q[2])) + PartnerOrigin;
}

// Maps p and a point 0.1 further along d, takes the difference and stretches it to the length of
// d, so a direction is turned but not scaled by the size ratio of the faces. For d = (0, 0, 2) the
// step e is (0, 0, 0.1) and the result has length 2 again. A zero d comes back as it is.
cVec3 MirrorMap::MapDirection(const cVec3& p, const cVec3& d) const {
    const float L = d.Length();
    if (L == 0) return d;
    const cVec3 e = d / (10.0f * L);
    double m[16], q0[4], q1[4];
    for (int i = 0; i < 16; ++i) m[i] = M.m[i];
    Transform(p - FaceOrigin, 1, m, q0);
    Transform(p - FaceOrigin + e, 1, m, q1);
    cVec3 r = cVec3(float(q1[0] - q0[0]), float(q1[1] - q0[1]), float(q1[2] - q0[2]));
    const float l = r.Length();
    return l > 0 ? r * (L / l) : r;
}

// Row i is the mapped direction of axis i, at unit length unless the map collapses it. The rows
// need not be perpendicular, since any skew between the two faces stays in them.
comms::cMat3 MirrorMap::MapFrame(const cVec3& p) const {
    comms::cMat3 f;
    f.SetRow(0, MapDirection(p, cVec3(1, 0, 0)));
    f.SetRow(1, MapDirection(p, cVec3(0, 1, 0)));
    f.SetRow(2, MapDirection(p, cVec3(0, 0, 1)));
    return f;
}

// Maps like MirrorMap, but from the stored vertex positions, without those moved during the
// stroke. The normal goes over as the difference between two mapped points, 0.001 of its length
// apart, and is brought to unit length. Either output may be null, and neither is written when
// false is returned.
bool MirrorPickPoint(PaintScene& s, const cVec3& point, const cVec3& normal, int face, cVec3* pointOut,
                     cVec3* normalOut) {
    if (face < 0 || face >= s.Faces.NValues) return false;
    cVec3 A[4], B[4];
    symm_math::M4 m;
    if (!PairCorners(s, face, false, A, B) || !CornerMatrix(A, B, m)) return false;
    double q0[4], q1[4];
    Transform(point - A[0], 1, m.m, q0);
    Transform(point - A[0] + normal * 0.001f, 1, m.m, q1);
    const cVec3 p0 = cVec3(float(q0[0]), float(q0[1]), float(q0[2]));
    cVec3 n = cVec3(float(q1[0] - q0[0]), float(q1[1] - q0[1]), float(q1[2] - q0[2]));
    const float l = n.Length();
    if (l > 0) n = n / l;
    if (pointOut) *pointOut = p0 + B[0];
    if (normalOut) *normalOut = n;
    return true;
}

// ---- the pen copy

namespace {

// What one pen copy step reads of the pen, set up once per step.
struct PenSetup {
    // When true, offsets are measured against the radius interpolated along the stroke, otherwise
    // against the fixed pen radius. PreparePen clears it for modes 1, 2, 3 and 6.
    bool radiusPerPosition = true;
    cVec3 side{1, 0, 0}, axis{0, 0, 1}, direction{0, 1, 0};
    bool mode7 = false, mode8 = false, mode9 = false;
};
// Written by PreparePen before any blending starts and only read after that, so the parallel tasks
// share it without a lock. PenCopyWeight takes its frame and mode from here, not from its
// arguments.
PenSetup g_pen;

void PreparePen() {
    const int mode = paint::StrokeMode;
    g_pen.radiusPerPosition = !(mode == 1 || mode == 2 || mode == 3 || mode == 6);
    paint::PenLocalFrame(g_pen.side, g_pen.axis, g_pen.direction, true);
    g_pen.mode9 = mode == 9;
    g_pen.mode8 = mode == 8;
    g_pen.mode7 = mode == 7;
}

// The displacement comes in separately so that the caller can first turn it into the target's
// frame. w has to lie between 0 and 1: 0 leaves the record as it is, 1 takes over the source
// values in full.
void Blend(LayerMicroVertex& to, const LayerMicroVertex& from, const cVec3& displacement, float w) {
    to.Displacement = to.Displacement * (1 - w) + displacement * w;
    to.Opacity = to.Opacity * (1 - w) + from.Opacity * w;
    to.Color = symm_math::BlendPacked(to.Color, from.Color, w);
}

// With create false, null tells that the face has no block on the current layer; PenCopyStep uses
// this to pass over pairs.
LayerMicroVertex* LayerData(PaintScene& s, int face, bool create) {
    scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, face, create);
    return b ? b->Data : nullptr;
}

}  // namespace

// Returns the weight, 0 to 1, with which a micro vertex takes its partner's paint: the radius at
// this place is found, positions outside the pen are rejected, then the pen sample, the mask and a
// radius ratio are multiplied. position is in scene units and is scaled with CurrentPaintScene,
// which PenCopyStep sets beforehand.
float PenCopyWeight(const cVec3& position, const cVec3& normal, float subtract) {
    const paint::StrokeState& st = paint::Stroke;
    const PaintScene& scene = scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
    const cVec3 P = position * scene.DisplayScale;
    float t = 0;
    const cVec3 o = paint::GetStrokeOffset(P, t);
    // t blends the radius over the stroke step: from 10 to 20, t = 0.25 gives 12.5. Without a
    // previous radius the current one stands alone. The floor of 1e-10 further down keeps the
    // later divisions away from zero.
    float e = st.PrevRadius + t * (st.Radius - st.PrevRadius);
    if (st.PrevRadius <= 0) e = st.Radius;
    if (st.MaxRadius > 0 && e > st.MaxRadius) e = st.MaxRadius;
    if (e < 1e-10f) e = 1e-10f;
    const float base = paint::PenRadius > 0 ? paint::PenRadius : e;
    const float r = g_pen.radiusPerPosition ? e : base;
    float sc = e;
    // The final weight is multiplied by r / sc, which is 1 when r and sc are both e. Mode 7 with
    // base 10 and e 20 gives sc = 20 / 10 * 20 = 40, a factor of 0.5. In mode 8 sc reaches 0 when
    // r equals base, which is caught before the division.
    if (g_pen.mode7) sc = r / base * e;
    if (g_pen.mode8) sc = (base - r) * 2.0f / (st.Radius + 0.0001f) * sc;
    float x = 0, y = 0, depth = 1;
    if (!g_pen.mode9) {
        x = o.Dot(g_pen.side) / r;
        y = o.Dot(g_pen.direction) / r;
        const float z = o.Dot(g_pen.axis) / r;
        depth = 1 - z * z;
    }
    // Keeps what lies within r of the pen along its axis and within r across it. Mode 9 leaves x,
    // y and depth at 0, 0 and 1, so each position passes and the pen is sampled at its centre. The
    // negated tests also drop NaN.
    if (!(depth > 0) || !(std::sqrt(x * x + y * y) < 1)) return 0.0f;
    if (st.CullBackfaces && normal.Dot(st.ViewDir) > 0) return 0.0f;
    float strength = 1.0f;
    if (paint::CurrentPen) {
        float colour[4] = {1, 1, 1, 1}, factors[4] = {1, 1, 0, 0};
        paint::CurrentPen->ColorAndSpecular(x, y, colour, factors, 0);
        // PenCopyStep passes the Freeze value as subtract, so 1 blocks the copy and 0.25 lets
        // three quarters of the pen's strength through.
        strength = colour[3] * (1.0f - subtract);
    }
    strength *= paint::PenMaskFactor(P, normal);
    if (!(sc != 0)) return 0.0f;
    const float w = strength * (r / sc);
    return w < 0 ? 0.0f : (w > 1 ? 1.0f : w);
}

// The order of the stages matters: collect the visible pairs, resample partners with a different
// grid into buffers, blend matching grids in place, and only then blend the buffers. Filled before
// anything is blended, the buffers hold the partner's paint as it was before this step.
// CurrentPaintScene is swapped for s meanwhile and has to be put back on each way out after that.
void PenCopyStep(PaintScene& s) {
    SymmState& st = Symm();
    if (st.RedFaces.NValues == 0) return;
    PreparePen();
    PaintScene* saved = scene::CurrentPaintScene;
    scene::CurrentPaintScene = &s;
    const DynArray<int>& faces = paint::DabFaceSet.Faces;
    const int faceCount = s.Faces.NValues;

    struct Pair {
        int f, p, offset;
    };
    std::vector<Pair> pairs;
    for (int f : faces) {
        if (f < 0 || f >= faceCount) continue;
        const SymmPair* pr = st.PairTable.Get(f);
        if (!pr || pr->Partner < 0 || pr->Partner >= faceCount) continue;
        const int p = pr->Partner;
        if (!s.Faces[f].Visible || !s.Faces[p].Visible) continue;
        // One painted side is enough to create the block on both, so that an unpainted face can be
        // blended into or from. A pair without a block on either side gets none and is passed over
        // later.
        if (LayerData(s, f, false) || LayerData(s, p, false)) {
            LayerData(s, f, true);
            LayerData(s, p, true);
        }
        pairs.push_back({f, p, pr->Offset});
    }

    struct Queued {
        int face;
        std::vector<LayerMicroVertex> records;
    };
    std::vector<Queued> queued;
    for (const Pair& q : pairs) {
        const FacePatch& a = s.Faces[q.f];
        if (!LayerData(s, q.f, false) || !LayerData(s, q.p, false) || GridsMatch(s.Faces[q.p], a, q.offset)) continue;
        queued.push_back({q.f, std::vector<LayerMicroVertex>(size_t(a.Width) * size_t(a.Height))});
        ResampleFacePatch(s, queued.back().records.data(), a.Width, a.Height, q.p, FlagsForOffset(q.offset));
    }

    struct Direct {
        int f, p, offset;
        LayerMicroVertex* df;
        const LayerMicroVertex* dp;
        CornerFramePatch frames;
    };
    std::vector<Direct> direct;
    const int under = s.PenHit.Face;
    for (const Pair& q : pairs) {
        if (g_pen.mode9) {
            // Without a face under the pointer nothing is copied; the queued
            // buffers go unwritten.
            if (under < 0 || under >= faceCount) {
                scene::CurrentPaintScene = saved;
                return;
            }
            // The weight ignores distance in mode 9, so this test is what limits the direct copy
            // to faces sharing the mapped index of the face under the pointer.
            if (s.MapFaceIndex(under) != s.MapFaceIndex(q.f)) continue;
        }
        LayerMicroVertex* df = LayerData(s, q.f, false);
        LayerMicroVertex* dp = LayerData(s, q.p, false);
        if (!df || !dp) continue;
        s.EnsureFaceLayerData(q.f);
        s.SetFaceDirty(q.p);
        s.SetFaceDirty(q.f);
        // Both pointers are taken again so that Direct keeps addresses fetched after
        // EnsureFaceLayerData has run.
        df = LayerData(s, q.f, false);
        dp = LayerData(s, q.p, false);
        const FacePatch& ff = s.Faces[q.f];
        const FacePatch& fp = s.Faces[q.p];
        // Texels are copied before the grid test, so a pair with unequal grids gets them too,
        // although its records go through the queue.
        if (ff.TexelList && fp.TexelList) CopyFaceTexels(s, q.p, q.f, true, q.offset);
        if (!GridsMatch(fp, ff, q.offset) || !ff.MicroVertices || !fp.MicroVertices) continue;
        Direct d;
        if (!GatherCornerFrames(s, d.frames, q.f)) continue;
        d.f = q.f, d.p = q.p, d.offset = q.offset, d.df = df, d.dp = dp;
        direct.push_back(d);
    }
    // The records of each face are written by one task; the faces are
    // distinct, their partners only read.
    auto blendFace = [&](const Direct& d) {
        const FacePatch& ff = s.Faces[d.f];
        const FacePatch& fp = s.Faces[d.p];
        const SymmFlags flags = FlagsForOffset(d.offset);
        const int W = fp.Width, H = fp.Height, TW = ff.Width, TH = ff.Height;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // x, y walk the partner's grid and tx, ty the target's. The swap comes first
                // because the flips use the target's size: on an 8 x 8 grid with Z and X set, (1,
                // 5) becomes (5, 1) and then (2, 1).
                int tx = x, ty = y;
                if (flags.Z) std::swap(tx, ty);
                if (flags.X) tx = TW - 1 - tx;
                if (flags.Y) ty = TH - 1 - ty;
                if (tx < 0 || ty < 0 || tx >= TW || ty >= TH) continue;
                const scene::PatchMicroVertex& mv = ff.MicroVertices[ty * TW + tx];
                const float w = PenCopyWeight(mv.Position, mv.Normal, mv.Freeze);
                if (!(w > 0)) continue;
                float fr[9];
                // The frame is taken at the centre of the cell: with TW = 8 the first column sits
                // at 0.0625 and the last at 0.9375.
                InterpolateCornerFrame(d.frames, (float(tx) + 0.5f) / float(TW), (float(ty) + 0.5f) / float(TH), fr);
                const LayerMicroVertex& from = d.dp[y * W + x];
                Blend(d.df[ty * TW + tx], from, symm_math::TimesFrame(from.Displacement, fr), w);
            }
    };
    if (app::WorkerCount != 1 && ui::opt::UseMultiCore) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, direct.size()), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i != r.end(); ++i) blendFace(direct[i]);
        });
    } else {
        for (const Direct& d : direct) blendFace(d);
    }

    for (Queued& q : queued) {
        s.EnsureFaceLayerData(q.face);
        LayerMicroVertex* d = LayerData(s, q.face, true);
        const FacePatch& f = s.Faces[q.face];
        if (!d || !f.MicroVertices) continue;
        // The buffer was sized and resampled to this face's own grid, so record n belongs to micro
        // vertex n, and the weight is taken at the target's position as in the direct blend.
        for (size_t n = 0; n < q.records.size(); ++n) {
            const scene::PatchMicroVertex& mv = f.MicroVertices[n];
            const float w = PenCopyWeight(mv.Position, mv.Normal, mv.Freeze);
            if (w > 0) Blend(d[n], q.records[n], q.records[n].Displacement, w);
        }
    }
    scene::CurrentPaintScene = saved;
    RefreshAfterSymmetricCopy(s, 2);
}

}  // namespace retopo

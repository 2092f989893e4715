// UV editing in the UV view: the mirror links of UV vertices, picking in UV
// space, the brush pull, moving, turning and scaling the UV selection, the
// relax entry, the vertex marker and the soft selection under the pen.
#include "retopo/uv/uv_editing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "app/inputquery.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/clustered_mesh.h"
#include "retopo/uv/ring_walk.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec2;

bool PreserveEdges = false;

namespace {

bool SymmetryOn() { return (paint::SymmetryFlags & 7) != 0; }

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
    t = l2 > 0 ? ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / l2 : 0.0f;
    const float c = std::clamp(t, 0.0f, 1.0f);
    const cVec2 q = a + e * c - p;
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// The nearest UV edge of the picked faces within 0.1; inner: only those
// whose nearest point lies strictly between 20% and 80% of the edge.
IntPair NearestUVEdge(const ClusteredMesh& m, float u, float v, bool inner, float& bestOut) {
    IntPair best{-1, -1};
    float bestD = 0.1f;
    const cVec2 p(u, v);
    for (int f = 0; f < m.Faces.NValues; ++f) {
        if (!EdgePickFace(m, f)) continue;
        int previous = -1;
        ForEachRingEntry(m.FaceUVs, f, [&](int t) {
            if (previous >= 0 && previous < m.UVVerts.NValues && t >= 0 && t < m.UVVerts.NValues &&
                FiniteUV(m.UVVerts[previous]) && FiniteUV(m.UVVerts[t])) {
                float s = 0;
                const float d = SegmentDistance(p, UVOf(m.UVVerts, previous), UVOf(m.UVVerts, t), s);
                if (d < bestD && (!inner || (s > 0.2f && s < 0.8f))) {
                    bestD = d;
                    best = IntPair{std::min(previous, t), std::max(previous, t)};
                }
            }
            previous = t;
        });
    }
    bestOut = best.a >= 0 ? bestD : FLT_MAX;
    return best;
}

cVec2 PointerInWindow() {
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    return ui::PointerToScreen(pointer[0], pointer[1]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mirror links

const MirrorUVLink* ClusteredMesh::GetUVMirror(int uv) {
    if (!SymmetryOn() || uv < 0 || uv >= UVVerts.NValues) return nullptr;
    if (const MirrorUVLink* known = UVMirrors.Get(uv)) return known;
    int face = -1;
    for (int f = 0; f < Faces.NValues && face < 0; ++f)
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (t == uv) face = f;
        });
    if (face < 0) return nullptr;
    MirrorUVLink link;
    const int mirror = GetMirrorFace(face);
    if (mirror != -1) MirrorUVCorner(uv, mirror, face, link);
    return UVMirrors.Add(uv, link);
}

int ClusteredMesh::MirrorUVIndex(int uv) {
    if (!SymmetryOn()) return uv;
    const MirrorUVLink* link = GetUVMirror(uv);
    return link ? link->MirrorUV : uv;
}

// ---------------------------------------------------------------------------
// Picking in UV space

bool ClusteredMesh::PickUV(float u, float v, RetopoPick& pick) const {
    int vertex = -1, face = -1;
    float best = FLT_MAX, nearest = 0.05f;
    for (int t = 0; t < UVVerts.NValues; ++t) {
        if (UVVerts[t].UVSet != CurUVSet || !FiniteUV(UVVerts[t])) continue;
        const float du = UVVerts[t].TexU - u, dv = UVVerts[t].TexV - v;
        const float d = std::sqrt(du * du + dv * dv);
        if (d < nearest) nearest = d, vertex = t;
    }
    if (vertex >= 0) best = nearest;
    const float p[2] = {u, v};
    int candidate = -1;
    for (int f = 0; f < Faces.NValues; ++f) {
        if (Faces[f].UVSet != CurUVSet) continue;
        int first = -1, previous = -1, listed = 0;
        bool inside = false;
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (listed > 0 && t == first) return;
            if (listed == 0) first = t;
            ++listed;
            if (!inside && listed >= 3 && first >= 0 && previous >= 0 && t >= 0 && first < UVVerts.NValues &&
                previous < UVVerts.NValues && t < UVVerts.NValues) {
                const cVec2 a = UVOf(UVVerts, first), b = UVOf(UVVerts, previous), c = UVOf(UVVerts, t);
                const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                if (det != 0 && std::isfinite(det)) {
                    const float wb = ((p[0] - a.x) * (c.y - a.y) - (c.x - a.x) * (p[1] - a.y)) / det;
                    const float wc = ((b.x - a.x) * (p[1] - a.y) - (p[0] - a.x) * (b.y - a.y)) / det;
                    if (wb > 0 && wc > 0 && wb + wc < 1) inside = true;
                }
            }
            previous = t;
        });
        if (inside) candidate = f;
    }
    if (candidate >= 0) {
        const cVec2 c = GetFaceUVCenter(candidate);
        const float d = std::sqrt((c.x - u) * (c.x - u) + (c.y - v) * (c.y - v));
        if (d < best) best = d, face = candidate, vertex = -1;
    }
    float edgeDistance = FLT_MAX;
    IntPair edge = NearestUVEdge(*this, u, v, true, edgeDistance);
    if (edge.a >= 0 && edgeDistance < best) vertex = face = -1;
    else edge = IntPair{-1, -1};
    pick.Vertex = vertex;
    pick.Face = face;
    pick.EdgeA = edge.a;
    pick.EdgeB = edge.b;
    return vertex >= 0 || face >= 0 || edge.a >= 0;
}

IntPair ClusteredMesh::PickUVEdge(float u, float v) const {
    if (paint::ShapeMode != 0) return IntPair{-1, -1};
    float d = 0;
    return NearestUVEdge(*this, u, v, false, d);
}

// ---------------------------------------------------------------------------
// Moving UV vertices

void ClusteredMesh::PullUVs(float u, float v, float strength, float radius) {
    const int n = std::min(SoftIndices.NValues, SoftWeights.NValues);
    std::vector<cVec2> moves(size_t(n), cVec2(0, 0));
    for (int i = 0; i < n; ++i) {
        const int t = SoftIndices[i];
        if (t < 0 || t >= UVVerts.NValues || !FiniteUV(UVVerts[t])) continue;
        const cVec2 old = UVOf(UVVerts, t);
        const float du = old.x - u, dv = old.y - v;
        if (!(std::sqrt(du * du + dv * dv) < radius)) continue;
        const float w = SoftWeights[i] * strength;
        if (!std::isfinite(w)) continue;
        const cVec2 fresh = old * (1 - w) + cVec2(u, v) * w;
        moves[size_t(i)] = fresh - old;
        UVVerts[t].TexU = fresh.x;
        UVVerts[t].TexV = fresh.y;
    }
    if (SymmetryOn())
        for (int i = 0; i < n; ++i) {
            const MirrorUVLink* link = GetUVMirror(SoftIndices[i]);
            if (!link || link->MirrorUV < 0 || link->MirrorUV >= UVVerts.NValues) continue;
            const cVec2 d = moves[size_t(i)];
            UVVerts[link->MirrorUV].TexU += d.x * link->Map[0] + d.y * link->Map[2];
            UVVerts[link->MirrorUV].TexV += d.x * link->Map[1] + d.y * link->Map[3];
        }
    Changed = true;
}

void ClusteredMesh::TransformUVSelection(float du, float dv, float angle, float scaleU, float scaleV, bool flipU,
                                         bool flipV, bool faces, bool edges, bool vertices, bool noMirror) {
    const int N = UVVerts.NValues;
    std::vector<uint8_t> state(size_t(N), 0);  // 1 collected, 2 moved, 4 marked mirror, 8 carried into
    DynArray<int> moving;
    cVec2 sum(0, 0);
    int count = 0;
    auto collect = [&](int t) {
        if (t < 0 || t >= N || (state[size_t(t)] & 1)) return;
        state[size_t(t)] |= 1;
        moving.Add(t);
    };
    if (faces) {
        for (int i = 0; i < SelFaces.NValues; ++i) {
            int previous = -1;
            ForEachRingEntry(FaceUVs, SelFaces[i], [&](int t) {
                collect(t);
                if (previous >= 0) {
                    sum += UVOf(UVVerts, previous) + UVOf(UVVerts, t);
                    count += 2;
                }
                previous = t;
            });
        }
    } else if (edges) {
        for (int i = 0; i < SelUVEdges.NValues; ++i)
            for (int t : {SelUVEdges[i].a, SelUVEdges[i].b}) {
                collect(t);
                sum += UVOf(UVVerts, t);
                ++count;
            }
    }
    if (vertices)
        for (int i = 0; i < SelUVVerts.NValues; ++i) {
            const int t = SelUVVerts[i];
            if (t < 0 || t >= N) continue;
            collect(t);
            sum += UVOf(UVVerts, t);
            ++count;
        }
    if (moving.NValues == 0) return;
    const cVec2 pivot = count > 0 ? sum / float(count) : cVec2(0, 0);
    const float c = std::cos(angle), s = std::sin(angle);
    const float m00 = scaleU * c, m01 = -scaleU * s, m10 = scaleV * s, m11 = scaleV * c;
    const float aspect = UVAspect > 0 && std::isfinite(UVAspect) ? UVAspect : 1.0f;
    struct Pair {
        int vertex, mirror;
        float map[4];
        cVec2 old;
    };
    std::vector<Pair> pairs;
    if (SymmetryOn() && !noMirror)
        for (int t : moving) {
            const MirrorUVLink* link = GetUVMirror(t);
            if (!link || link->MirrorUV < 0 || link->MirrorUV >= N) continue;
            pairs.push_back(Pair{t, link->MirrorUV, {link->Map[0], link->Map[1], link->Map[2], link->Map[3]},
                                 UVOf(UVVerts, t)});
            if (link->MirrorUV != t) state[size_t(link->MirrorUV)] |= 4;
        }
    for (int t : moving) {
        if (state[size_t(t)] & 6) continue;
        cVec2 d = UVOf(UVVerts, t) - pivot;
        if (flipU) d.x = -d.x;
        if (flipV) d.y = -d.y;
        d.y *= aspect;
        cVec2 e(m00 * d.x + m01 * d.y, m10 * d.x + m11 * d.y);
        e.y /= aspect;
        UVVerts[t].TexU = pivot.x + e.x + du;
        UVVerts[t].TexV = pivot.y + e.y + dv;
        state[size_t(t)] |= 2;
    }
    for (const Pair& p : pairs) {
        if (state[size_t(p.mirror)] & 8) continue;
        cVec2 d = UVOf(UVVerts, p.vertex) - p.old;
        d.y *= aspect;
        cVec2 carried(d.x * p.map[0] + d.y * p.map[2], d.x * p.map[1] + d.y * p.map[3]);
        carried.y /= aspect;
        UVVerts[p.mirror].TexU += carried.x;
        UVVerts[p.mirror].TexV += carried.y;
        state[size_t(p.mirror)] |= 8;
        if (p.mirror == p.vertex) {
            // On the symmetry plane: half of its own and the carried move.
            const cVec2 total = UVOf(UVVerts, p.vertex) - p.old;
            UVVerts[p.vertex].TexU -= total.x * 0.5f;
            UVVerts[p.vertex].TexV -= total.y * 0.5f;
        }
    }
}

void ClusteredMesh::RelaxUVs() {
    UVTopology topology;
    topology.Build(*this);
    topology.Relax(6.0f * paint::SmoothDegree, 1);
}

void ClusteredMesh::DrawUVVertexMarker(int uv, uint32_t colour) const {
    if (uv < 0 || uv >= UVVerts.NValues) return;
    const cVec2 s = UVToScreen(UVVerts[uv].TexU, UVVerts[uv].TexV);
    ui::DrawPointSquare(s.x, s.y, 3, colour);
}

// ---------------------------------------------------------------------------
// The soft set under the pen

void ClusteredMesh::SoftSelectUVInPen(bool withMirror) {
    UpdateUVViewScale();
    const cVec2 c = PointerInWindow();
    SoftIndices.Free();
    SoftWeights.Free();
    const float radius = paint::PenRadius;
    if (!(radius > 0) || !std::isfinite(radius)) return;
    std::vector<uint8_t> restricted;
    bool active = false;
    auto restrict = [&](int t) {
        active = true;
        if (t < 0 || t >= UVVerts.NValues) return;
        if (restricted.size() < size_t(UVVerts.NValues)) restricted.resize(size_t(UVVerts.NValues), 0);
        restricted[size_t(t)] = 1;
    };
    for (int i = 0; i < SelUVEdges.NValues; ++i) restrict(SelUVEdges[i].a), restrict(SelUVEdges[i].b);
    for (int i = 0; i < SelFaces.NValues; ++i) {
        active = true;
        ForEachRingEntry(FaceUVs, SelFaces[i], restrict);
    }
    for (int i = 0; i < SelUVVerts.NValues; ++i) restrict(SelUVVerts[i]);
    const bool mirror = withMirror && SymmetryOn();
    for (int t = 0; t < UVVerts.NValues; ++t) {
        if (UVVerts[t].UVSet != CurUVSet || !FiniteUV(UVVerts[t])) continue;
        if (active && (size_t(t) >= restricted.size() || !restricted[size_t(t)])) continue;
        const cVec2 s = UVToScreen(UVVerts[t].TexU, UVVerts[t].TexV);
        const cVec2 d = (s - c) * (1.0f / radius);
        if (!(d.x * d.x + d.y * d.y < 1)) continue;
        const float w = paint::PenShapeDepth(d.x, d.y);
        if (!(w > 0) || !std::isfinite(w)) continue;
        SoftIndices.Add(t);
        SoftWeights.Add(w);
        if (mirror) {
            const int m = MirrorUVIndex(t);
            SoftIndices.Add(m >= 0 ? m : t);
            SoftWeights.Add(w);
        }
    }
}

void ClusteredMesh::SoftSelectUVPick() {
    UpdateUVViewScale();
    const cVec2 c = PointerInWindow();
    const cVec2 uv = ScreenToUV(c.x, c.y);
    SoftIndices.Free();
    SoftWeights.Free();
    RetopoPick pick;
    if (!PickUV(uv.x, uv.y, pick)) return;
    auto take = [&](int t) {
        SoftIndices.Add(t);
        SoftWeights.Add(1.0f);
    };
    if (pick.Vertex >= 0) take(pick.Vertex);
    if (pick.Face >= 0) {
        DynArray<int> ring;
        GetFaceUVRing(pick.Face, ring);
        for (int t : ring) take(t);
    }
    if (pick.EdgeA >= 0) take(pick.EdgeA), take(pick.EdgeB);
}

}  // namespace retopo

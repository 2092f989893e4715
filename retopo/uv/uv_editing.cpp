// UV editing in the UV view: the mirror links of UV vertices, picking in UV
// space, the brush pull, moving, turning and scaling the UV selection, the
// relax entry, the vertex marker and the soft selection under the pen.
#include "retopo/uv/uv_editing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_view.h"
#include "scene/model/paint_scene.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec2;

bool PreserveEdges = true;

namespace {

// Any of the lowest three bits switches mirroring on; the higher bits have no say.
bool SymmetryOn() { return (paint::SymmetryFlags & 7) != 0; }

bool FiniteUV(const UVVertex& t) { return std::isfinite(t.TexU) && std::isfinite(t.TexV); }

cVec2 PointerInWindow() {
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    return ui::PointerToScreen(pointer[0], pointer[1]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mirror links

const MirrorUVLink* ClusteredMesh::GetUVMirror(int uv) {
    // Finds the link on first request and keeps it in UVMirrors. Null means that symmetry is off,
    // the index is out of range or no face uses the vertex.
    if (!SymmetryOn() || uv < 0 || uv >= UVVerts.NValues) return nullptr;
    if (const MirrorUVLink* known = UVMirrors.Get(uv)) return known;
    int face = -1;
    // Looks through the faces in order and ends with the first that holds the vertex. This is slow
    // on a large mesh, which is why the result is kept.
    for (int f = 0; f < Faces.NValues && face < 0; ++f)
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (t == uv) face = f;
        });
    if (face < 0) return nullptr;
    MirrorUVLink link;
    const int mirror = GetMirrorFace(face);
    if (mirror != -1) MirrorUVCorner(uv, mirror, face, link);
    // A link is stored even if the face has no mirror, so the search is not repeated. Callers
    // therefore check MirrorUV as well as the pointer.
    return UVMirrors.Add(uv, link);
}

int ClusteredMesh::MirrorUVIndex(int uv) {
    if (!SymmetryOn()) return uv;
    const MirrorUVLink* link = GetUVMirror(uv);
    return link ? link->MirrorUV : uv;
}

// ---------------------------------------------------------------------------
// Moving UV vertices

void ClusteredMesh::PullUVs(float u, float v, float strength, float radius) {
    // Moves the soft vertices towards (u, v) in one pass and carries the moves to their mirrors in
    // a second. The two soft lists run in parallel, and the shorter one sets the count.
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
        // A blend by weight: from 0.2 towards 0.6 with w = 0.25 gives 0.3.
        const cVec2 fresh = old * (1 - w) + cVec2(u, v) * w;
        moves[size_t(i)] = fresh - old;
        UVVerts[t].TexU = fresh.x;
        UVVerts[t].TexV = fresh.y;
    }
    if (SymmetryOn())
        for (int i = 0; i < n; ++i) {
            // Each recorded move goes through the link's 2 by 2 map and is added to the mirror.
            // Entries skipped above have a zero move and change nothing.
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
    // Faces take precedence over edges, while selected vertices are added to either. The pivot is
    // a mean over uses, not over distinct vertices: one shared by two selected edges counts twice.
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
            // The old position is stored before anything moves, because the carried move is the
            // difference from it.
            pairs.push_back(Pair{t, link->MirrorUV, {link->Map[0], link->Map[1], link->Map[2], link->Map[3]},
                                 UVOf(UVVerts, t)});
            if (link->MirrorUV != t) state[size_t(link->MirrorUV)] |= 4;
        }
    for (int t : moving) {
        if (state[size_t(t)] & 6) continue;
        cVec2 d = UVOf(UVVerts, t) - pivot;
        if (flipU) d.x = -d.x;
        if (flipV) d.y = -d.y;
        // v is stretched by the aspect before the turn and shrunk after it, so shapes keep their
        // proportions when U and V differ in scale. With aspect 2, a quarter turn takes the offset
        // (0.1, 0) to (0, 0.05).
        d.y *= aspect;
        cVec2 e(m00 * d.x + m01 * d.y, m10 * d.x + m11 * d.y);
        e.y /= aspect;
        UVVerts[t].TexU = pivot.x + e.x + du;
        UVVerts[t].TexV = pivot.y + e.y + dv;
        state[size_t(t)] |= 2;
    }
    for (const Pair& p : pairs) {
        // A mirror shared by several moved vertices takes the carried move of the first only.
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
            // A vertex that is its own mirror has now moved by its own and the carried move
            // together. If these are (0.1, 0) and (-0.1, 0) it ends where it was; if both are
            // (0.1, 0) it ends up moved by 0.1.
            UVVerts[p.vertex].TexU -= total.x * 0.5f;
            UVVerts[p.vertex].TexV -= total.y * 0.5f;
        }
    }
}

void ClusteredMesh::RelaxUVs() {
    UVTopology topology;
    topology.Build(*this);
    // One call whose strength follows the smoothing setting. Unlike RelaxSelectedUVs, this neither
    // fills nor frees the soft set.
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
    // The view scale is refreshed before any conversion between UV and screen, since distances to
    // the pen are measured on screen.
    UpdateUVViewScale();
    const cVec2 c = PointerInWindow();
    SoftIndices.Free();
    SoftWeights.Free();
    const float radius = paint::PenRadius;
    if (!(radius > 0) || !std::isfinite(radius)) return;
    std::vector<uint8_t> restricted;
    bool active = false;
    auto restrict = [&](int t) {
        // Set even for an invalid index or a selected face without UV corners: once something is
        // selected, unselected vertices stay out of reach of the pen.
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
        // The offset is measured in pen radii: with radius 50, a vertex 30 to the right gives
        // (0.6, 0). Only offsets inside the unit circle go on to the pen shape.
        const cVec2 d = (s - c) * (1.0f / radius);
        if (!(d.x * d.x + d.y * d.y < 1)) continue;
        const float w = paint::PenShapeDepth(d.x, d.y);
        if (!(w > 0) || !std::isfinite(w)) continue;
        SoftIndices.Add(t);
        SoftWeights.Add(w);
        if (mirror) {
            const int m = MirrorUVIndex(t);
            // Without a valid mirror the vertex itself is repeated, so with mirroring on the
            // entries always come in pairs of vertex and partner.
            SoftIndices.Add(m >= 0 ? m : t);
            SoftWeights.Add(w);
        }
    }
}

void ClusteredMesh::SoftSelectUVPick() {
    UpdateUVViewScale();
    const cVec2 c = PointerInWindow();
    const cVec2 uv = ScreenToUV(c.x, c.y);
    // Cleared before the pick, so a miss leaves the soft set empty instead of keeping the last
    // one.
    SoftIndices.Free();
    SoftWeights.Free();
    RetopoPick pick;
    if (!PickUV(uv.x, uv.y, pick)) return;
    auto take = [&](int t) {
        SoftIndices.Add(t);
        SoftWeights.Add(1.0f);
    };
    if (pick.Vertex >= 0) take(pick.Vertex);
    // A picked face contributes its whole UV ring at full weight.
    if (pick.Face >= 0) {
        DynArray<int> ring;
        GetFaceUVRing(pick.Face, ring);
        for (int t : ring) take(t);
    }
    // EdgeA alone tells whether an edge was picked; both ends are then taken.
    if (pick.EdgeA >= 0) take(pick.EdgeA), take(pick.EdgeB);
}

}  // namespace retopo

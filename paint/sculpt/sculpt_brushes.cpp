// The sculpt engine's surface brushes over the current dab, its preparation
// on activation, the mobility from the freeze mask, the texel follow-up of
// moved vertices and the geometry services other tools borrow.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/sculpt/sculpt_engine.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;
using scene::PaintScene;

float DeformStrength = 1.0f;

namespace {

PaintScene& Model() { return scene::AppScene; }
float Scale() {
    const float s = Model().DisplayScale;
    return s > 0 ? s : 1.0f;
}
float PenDepthValue() { return ui::opt::GeneralPen.DeepDegree; }

// The pen frame of the dab being deformed (DrawDeform reads it).
cVec3 g_penX(1, 0, 0), g_penY(0, 1, 0);

// d = stroke distance / R, t = 1 - d^2; false (slot 0) outside the dab.
bool DabFalloff(const cVec3& P, float& slot, float& t) {
    const float R = Stroke.Radius;
    if (!(R > 0)) {
        slot = 0;
        return false;
    }
    const float d = GetStrokeDistance(P) / R;
    t = 1 - d * d;
    if (t <= 0) {
        slot = 0;
        return false;
    }
    return true;
}

}  // namespace

float PlaneDeform(cVec3& position, float& slot, const cVec3& n, PaintScene&) {
    const float s = Scale();
    const cVec3 P = position * s;
    float t;
    if (!DabFalloff(P, slot, t)) return 0;
    const float f = t * t * DeformStrength;
    const float h = (P - Stroke.CurPoint).Dot(n);
    position = (P - n * (h * f / 2)) / s;
    slot = 0.2f * f;
    return f;
}

float InflateDeform(cVec3& position, float& slot, const cVec3& n, PaintScene&) {
    const float s = Scale();
    const cVec3 P = position * s;
    float t;
    if (!DabFalloff(P, slot, t)) return 0;
    const float f = t * t * DeformStrength;
    const cVec3 d = P - Stroke.CurPoint;
    cVec3 w = d - n * d.Dot(n);
    const float g = (1 - f) * f;
    // On the dab axis there is no direction to push along: the vertex stays.
    if (!(w.Length() > 1e-12f)) return g;
    w.Normalize();
    position += w * (g * Stroke.Radius * PenDepthValue() * 0.1f / s);
    return g;
}

float FollowDeform(cVec3& position, float& slot, const cVec3&, PaintScene&) {
    const float s = Scale();
    float t;
    if (!DabFalloff(position * s, slot, t)) return 0;
    const float f = t * t * DeformStrength;
    position += (Stroke.CurPoint - Stroke.PrevPoint) * (f * PenDepthValue() / s);
    return f;
}

float FollowTangentDeform(cVec3& position, float& slot, const cVec3& n, PaintScene&) {
    const float s = Scale();
    float t;
    if (!DabFalloff(position * s, slot, t)) return 0;
    const float f = t * t * DeformStrength;
    const cVec3 m = Stroke.CurPoint - Stroke.PrevPoint;
    position += (m - n * m.Dot(n)) * (f * PenDepthValue() / s);
    return f;
}

float DrawDeform(cVec3& position, float& slot, const cVec3& n, PaintScene&) {
    const float s = Scale();
    const cVec3 P = position * s;
    float t;
    if (!DabFalloff(P, slot, t)) return 0;
    const float R = Stroke.Radius;
    float along = 0;
    const cVec3 o = GetStrokeOffset(P, along) / R;
    const float x = o.Dot(g_penX), y = o.Dot(g_penY);
    if (x * x < 1 && y * y < 1) {
        const float v = (CurrentPen ? CurrentPen->Depth(x, y, 0) * CurrentPen->DepthModulator : 1 - (x * x + y * y));
        if (v > 0) {
            const float a = v * v * DeformStrength;
            position += n * (a * R * PenDepthValue() * 0.2f / s);
            return a;
        }
    }
    slot = 0;
    return 0;
}

float SmoothFalloff(cVec3& position, float& slot, const cVec3&, PaintScene&) {
    float t;
    if (!DabFalloff(position * Scale(), slot, t)) return 0;
    slot = t * t * DeformStrength;
    return t;
}

namespace {

template <class T>
void Fit(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n, T{});
}

// The dab's faces with their neighbours into work.faces and its vertices
// into work.vertices, each once and marked.
void GatherDab(SculptEngine::BrushWork& w, const PaintScene& s) {
    Fit(w.faceMark, size_t(s.Faces.NValues));
    Fit(w.vertexMark, size_t(s.Vertices.NValues));
    w.faces.clear();
    w.vertices.clear();
    auto put = [&](int f) {
        if (f >= 0 && f < s.Faces.NValues && !w.faceMark[size_t(f)]) w.faceMark[size_t(f)] = 1, w.faces.push_back(f);
    };
    for (int f : DabFaceSet.Faces) {
        put(f);
        if (f < 0 || f >= s.Faces.NValues) continue;
        const scene::FacePatch& p = s.Faces[f];
        for (int nb : {p.NeighbourBelow, p.NeighbourAbove, p.NeighbourLeft, p.NeighbourRight}) put(nb);
    }
    for (const DabVertex& dv : DabFaceSet.Vertices)
        if (dv.Vertex >= 0 && dv.Vertex < s.Vertices.NValues && !w.vertexMark[size_t(dv.Vertex)]) {
            w.vertexMark[size_t(dv.Vertex)] = 1;
            w.vertices.push_back(dv.Vertex);
        }
}

void ClearDabMarks(SculptEngine::BrushWork& w) {
    for (int f : w.faces) w.faceMark[size_t(f)] = 0;
    for (int v : w.vertices) w.vertexMark[size_t(v)] = 0;
}

// New normals of the marked corners of the gathered faces: the normalised
// sum of the corner cross products, each face's first four ring entries as
// a quad.
void MarkedCornerNormals(SculptEngine& e, PaintScene& s) {
    SculptEngine::BrushWork& w = e.work;
    Fit(w.normalMark, size_t(s.Normals.NValues));
    Fit(w.normalSum, size_t(s.Normals.NValues));
    w.normals.clear();
    for (int f : w.faces) {
        if (e.RingLength(f) < 4) continue;
        const int* ring = e.Ring(f);
        const scene::FaceCorner* c[4];
        cVec3 P[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = &s.Corners[ring[k]];
            P[k] = s.Vertices[int(c[k]->VertexIndex)].Position;
        }
        for (int k = 0; k < 4; ++k) {
            if (!w.vertexMark[c[k]->VertexIndex]) continue;
            const uint32_t ni = c[k]->NormalIndex;
            if (!w.normalMark[ni]) w.normalMark[ni] = 1, w.normalSum[ni] = cVec3(0, 0, 0), w.normals.push_back(int(ni));
            w.normalSum[ni] += cVec3::Cross(P[(k + 1) % 4] - P[k], P[(k + 3) % 4] - P[k]);
        }
    }
    for (int ni : w.normals) {
        w.normalMark[size_t(ni)] = 0;
        const cVec3& n = w.normalSum[size_t(ni)];
        if (n.Length() > 0) s.Normals[ni] = n.Normalized();
    }
}

}  // namespace

void SculptEngine::DeformDab(DabVertexFn fn) {
    PaintScene& s = Model();
    if (!fn || !Fits()) return;
    cVec3 axis;
    PenLocalFrame(g_penX, axis, g_penY, true);
    GatherDab(work, s);
    for (int v : work.vertices) SavePosition(v);
    const float sc = Scale();
    Fit(strokeCache, size_t(s.Vertices.NValues));
    Fit(strokeCached, size_t(s.Vertices.NValues));
    cVec3 n(0, 0, 0);
    for (const DabVertex& dv : DabFaceSet.Vertices) {
        if (dv.Vertex < 0 || dv.Vertex >= s.Vertices.NValues) continue;
        const size_t v = size_t(dv.Vertex);
        if (strokeCached[v]) {
            n += strokeCache[v].normal;
        } else {
            n += dv.Normal;
            strokeCache[v] = {dv.Position / sc, dv.Normal};
            strokeCached[v] = 1;
            strokeCacheList.push_back(dv.Vertex);
        }
    }
    n.NormalizeOr(cVec3(0, 0, 0));
    // Each call reads the stroke and the pen and writes only its own vertex.
    auto deform = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const int v = work.vertices[i];
            float slot = 1;
            const float m = size_t(v) < Mobility.size() ? Mobility[size_t(v)] : 1.0f;
            cVec3& p = s.Vertices[v].Position;
            const cVec3 before = p;
            fn(p, slot, n, s);
            if (m != 1) p = before * (1 - m) + p * m;
        }
    };
    if (work.vertices.size() < 4096) {
        deform(0, work.vertices.size());
    } else {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, work.vertices.size(), 2048),
                          [&](const tbb::blocked_range<size_t>& r) { deform(r.begin(), r.end()); });
    }
    MarkedCornerNormals(*this, s);
    ClearDabMarks(work);
    for (int f : DabFaceSet.Faces)
        if (f >= 0 && f < s.Faces.NValues) {
            s.InvalidateFaceCells(f);
            MarkRefresh(f);
        }
}

void SculptEngine::SmoothDab(DabVertexFn fn, float strength) {
    PaintScene& s = Model();
    if (!Fits()) return;
    GatherDab(work, s);
    Fit(work.weight, size_t(s.Vertices.NValues));
    Fit(work.positionSum, size_t(s.Vertices.NValues));
    Fit(work.count, size_t(s.Vertices.NValues));
    for (int v : work.vertices) {
        SavePosition(v);
        float slot = 2;
        cVec3 p = s.Vertices[v].Position;
        if (fn) fn(p, slot, cVec3(0, 0, 0), s);
        const float m = size_t(v) < Mobility.size() ? Mobility[size_t(v)] : 1.0f;
        slot = std::min(slot * m, 1.0f);
        work.weight[size_t(v)] = uint8_t(std::clamp(slot, 0.0f, 1.0f) * 255);
        work.positionSum[size_t(v)] = cVec3(0, 0, 0);
        work.count[size_t(v)] = 0;
    }
    for (int f : work.faces) {
        if (RingLength(f) < 4) continue;
        const int* ring = Ring(f);
        for (int k = 0; k < 4; ++k) {
            const size_t v = s.Corners[ring[k]].VertexIndex;
            if (!work.vertexMark[v]) continue;
            work.positionSum[v] += s.Vertices[int(s.Corners[ring[(k + 3) % 4]].VertexIndex)].Position;
            work.positionSum[v] += s.Vertices[int(s.Corners[ring[(k + 1) % 4]].VertexIndex)].Position;
            work.count[v] += 2;
        }
    }
    // Every average read the positions of before the writes.
    for (int v : work.vertices)
        if (work.count[size_t(v)] > 0) work.positionSum[size_t(v)] = work.positionSum[size_t(v)] / float(work.count[size_t(v)]);
    for (int v : work.vertices) {
        if (work.count[size_t(v)] == 0) continue;
        const float mu = float(work.weight[size_t(v)]) / 255.0f * strength;
        cVec3& p = s.Vertices[v].Position;
        p = p * (1 - mu) + work.positionSum[size_t(v)] * mu;
    }
    MarkedCornerNormals(*this, s);
    for (int f : work.faces) {
        s.InvalidateFaceCells(f);
        MarkRefresh(f);
    }
    ClearDabMarks(work);
}

// ---- life cycle

namespace {

// The face's freeze value at patch corner j (0..3: (0,0), (1,0), (1,1), (0,1)).
float CornerFreeze(const scene::FacePatch& p, int j) {
    if (!p.MicroVertices || p.Width <= 0 || p.Height <= 0) return 0;
    const int i = (j == 1 || j == 2) ? p.Width - 1 : 0;
    const int k = (j == 2 || j == 3) ? p.Height - 1 : 0;
    return p.MicroVertices[k * p.Width + i].Freeze;
}

}  // namespace

void SculptEngine::UpdateMobility() {
    PaintScene& s = Model();
    if (Mobility.size() != size_t(s.Vertices.NValues) || !Fits()) return;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int* ring = Ring(f);
        for (int j = 0; j < RingLength(f) && j < 4; ++j)
            Mobility[s.Corners[ring[j]].VertexIndex] = 1 - CornerFreeze(s.Faces[f], j);
    }
}

void SculptEngine::Activate() {
    PaintScene& s = Model();
    s.MarkCellMeshesStale();
    refreshFaces.clear();
    refreshMark.clear();
    s.ComputeVertexNormals(true);
    const size_t nv = size_t(s.Vertices.NValues);
    snapshot.resize(nv);
    activationPositions.resize(nv);
    for (size_t v = 0; v < nv; ++v) snapshot[v] = activationPositions[v] = s.Vertices[int(v)].Position;
    touched.assign(nv, 0);
    activationNormals.resize(size_t(s.Normals.NValues));
    for (int i = 0; i < s.Normals.NValues; ++i) {
        s.Normals[i].NormalizeOr(cVec3(0, 0, 1));
        activationNormals[size_t(i)] = s.Normals[i];
    }
    activationNormals2 = activationNormals;
    SelectionWeight.assign(nv, 0.0f);
    Mobility.assign(nv, 1.0f);
    SelectedVertices.clear();
    AffectedFaces.clear();
    BorderEdgeBits.assign(size_t(s.Faces.NValues), 0);
    BuildRings(s);
    adjacency.assign(nv, {});
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int* ring = Ring(f);
        const int g = s.MapFaceIndex(f);
        for (int j = 0; j < RingLength(f); ++j) {
            const int x = int(s.Corners[ring[j]].VertexIndex);
            if (j < 4) Mobility[size_t(x)] = 1 - CornerFreeze(s.Faces[f], j);
            if (j < 1) continue;
            const int y = int(s.Corners[ring[j - 1]].VertexIndex);
            adjacency[size_t(x)].push_back(y);
            adjacency[size_t(y)].push_back(x);
            UniHash<UniKey2, int>::Iterator it;
            s.EdgeFaces.BeginKey(UniKey2(uint32_t(std::min(x, y)), uint32_t(std::max(x, y))), it);
            while (const int* other = s.EdgeFaces.NextValue(it)) {
                if (*other == f) continue;
                if (s.MapFaceIndex(*other) != g && j < 8) BorderEdgeBits[size_t(f)] |= uint8_t(1 << j);
                break;
            }
        }
    }
}

void SculptEngine::Release() {
    DeleteAllHandles();
    snapshot.clear();
    activationNormals.clear();
    activationPositions.clear();
    activationNormals2.clear();
    touched.clear();
    SelectionWeight.clear();
    Mobility.clear();
    SelectedVertices.clear();
    AffectedFaces.clear();
    BorderEdgeBits.clear();
    adjacency.clear();
    savedPositions.Clear();
    savedWeights.Clear();
    positionSaved.clear();
    positionSavedList.clear();
    refreshFaces.clear();
    refreshMark.clear();
    strokeCache.clear();
    strokeCached.clear();
    strokeCacheList.clear();
    work = BrushWork();
    followedFaces.clear();
    ringStart.clear();
    ringCorners.clear();
    for (int& c : builtCounts) c = -1;
    follow = FollowState();
}

void SculptEngine::BuildAdjacency(const PaintScene& m) {
    adjacency.assign(size_t(m.Vertices.NValues), {});
    for (int f = 0; f < m.Faces.NValues; ++f)
        scene::ForEachLoopPair(m, f, [&](int a, int b) {
            if (a < 0 || b < 0 || a >= m.Corners.NValues || b >= m.Corners.NValues) return;
            const uint32_t y = m.Corners[a].VertexIndex, x = m.Corners[b].VertexIndex;
            if (x >= adjacency.size() || y >= adjacency.size()) return;
            adjacency[x].push_back(int(y));
            adjacency[y].push_back(int(x));
        });
}

namespace {

// The centre of a face from its ring entries after the first (each corner once).
bool FaceCentre(const PaintScene& m, int f, const std::vector<cVec3>& p, cVec3& out, std::vector<int>& corners) {
    corners.clear();
    scene::ForEachLoopEntry(m, f, [&](int c) { corners.push_back(c); });
    if (corners.size() < 2) return false;
    out = cVec3(0, 0, 0);
    int n = 0;
    for (size_t e = 1; e < corners.size(); ++e) {
        const uint32_t v = m.Corners[corners[e]].VertexIndex;
        if (v >= p.size()) continue;
        out += p[v];
        ++n;
    }
    if (!n) return false;
    out = out / float(n);
    return true;
}

// v' = (F + Q + (k - 2) v) / k with Q the neighbours' mean and F the face centres' mean.
cVec3 SmoothRule(const std::vector<int>& adj, const std::vector<cVec3>& p, const cVec3& v, const cVec3& faceSum,
                 int faceCount) {
    const int k = int(adj.size());
    if (k == 0) return v;
    cVec3 Q(0, 0, 0);
    for (int y : adj) Q += p[size_t(y)];
    Q = Q / float(k);
    const cVec3 F = faceCount > 0 ? faceSum / float(faceCount) : cVec3(0, 0, 0);
    return (F + Q + v * float(k - 2)) / float(k);
}

}  // namespace

void SculptEngine::SmoothPositionsStep(const PaintScene& m, const std::vector<cVec3>& in, std::vector<cVec3>& out) {
    out.assign(in.size(), cVec3(0, 0, 0));
    std::vector<cVec3> faceSum(in.size(), cVec3(0, 0, 0));
    std::vector<int> faceCount(in.size(), 0), corners;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        cVec3 c;
        if (!FaceCentre(m, f, in, c, corners)) continue;
        for (size_t e = 1; e < corners.size(); ++e) {
            const uint32_t v = m.Corners[corners[e]].VertexIndex;
            if (v < in.size()) faceSum[v] += c, ++faceCount[v];
        }
    }
    for (size_t v = 0; v < in.size(); ++v)
        out[v] = v < adjacency.size() ? SmoothRule(adjacency[v], in, in[v], faceSum[v], faceCount[v]) : in[v];
}

void SculptEngine::SmoothedNormals(const PaintScene& m, const std::vector<cVec3>& P, std::vector<cVec3>& N) {
    N.assign(size_t(m.Normals.NValues), cVec3(0, 0, 0));
    std::vector<cVec3> S(P);
    for (size_t v = 0; v < P.size() && v < adjacency.size(); ++v)
        if (adjacency[v].size() >= 3) {
            cVec3 a(0, 0, 0);
            for (int y : adjacency[v]) a += P[size_t(y)];
            S[v] = a / float(adjacency[v].size());
        }
    std::vector<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        ring.clear();
        scene::ForEachLoopEntry(m, f, [&](int c) { ring.push_back(c); });
        const int d = int(ring.size());
        for (int l = 0; l < d; ++l) {
            const scene::FaceCorner& c = m.Corners[ring[size_t(l)]];
            const uint32_t prev = m.Corners[ring[size_t((l + d - 1) % d)]].VertexIndex;
            const uint32_t next = m.Corners[ring[size_t((l + 1) % d)]].VertexIndex;
            if (c.VertexIndex >= P.size() || prev >= P.size() || next >= P.size() || c.NormalIndex >= N.size()) continue;
            const cVec3 o = S[c.VertexIndex];
            N[c.NormalIndex] -= cVec3::Cross(P[prev] - o, P[next] - o).Normalized();
        }
    }
    for (cVec3& n : N)
        if (n.Length() > 0) n.Normalize();
        else n = cVec3(0, 0, -1);
}

void SculptEngine::SceneSmoothedNormals(const std::vector<cVec3>& p, std::vector<cVec3>& n) {
    SmoothedNormals(Model(), p, n);
}

// ---- texel follow-up

namespace {

cVec3 Bilinear(const cVec3 c[4], float u, float v) {
    // c in the order (0,0), (1,0), (0,1), (1,1).
    return (c[0] * (1 - u) + c[1] * u) * (1 - v) + (c[2] * (1 - u) + c[3] * u) * v;
}

void FollowFaceTexelsEntry(int face) { TheSculptEngine.FollowFaceTexels(face); }

}  // namespace

void SculptEngine::FollowFaceTexels(int f) {
    PaintScene& s = *scene::CurrentPaintScene;
    if (f < 0 || f >= s.Faces.NValues || f + 1 >= int(ringStart.size())) return;
    scene::FacePatch& patch = s.Faces[f];
    if (!patch.MicroVertices || patch.Width <= 0 || patch.Height <= 0 || RingLength(f) < 4) return;
    const int* ring = Ring(f);
    bool concerned = false;
    for (int k = 0; k < 4; ++k) concerned |= (touched[s.Corners[ring[k]].VertexIndex] & 3) != 0;
    if (!concerned) return;
    if (follow.final) s.EnsureFaceLayerData(f);
    static const int kOrder[4] = {0, 1, 3, 2};
    cVec3 A[4], B[4], NB[4];
    for (int k = 0; k < 4; ++k) {
        const scene::FaceCorner& c = s.Corners[ring[kOrder[k]]];
        A[k] = follow.smoothedBefore[c.VertexIndex];
        B[k] = follow.smoothedAfter[c.VertexIndex];
        NB[k] = follow.normalsAfter[c.NormalIndex];
    }
    scene::FaceLayerBlock* block = patch.FindLayerBlock(s.CurrentLayerId);
    for (int j = 0; j < patch.Height; ++j)
        for (int i = 0; i < patch.Width; ++i) {
            const float u = (float(i) + 0.5f) / float(patch.Width), v = (float(j) + 0.5f) / float(patch.Height);
            const int at = j * patch.Width + i;
            if (block && block->Data) block->Data[at].Displacement += Bilinear(B, u, v) - Bilinear(A, u, v);
            if (s.CurrentLayerId == 0) patch.MicroVertices[at].Normal = Bilinear(NB, u, v).Normalized();
        }
    if (follow.final) {
        CompositeFaceLayers(s, f);
        while (scene::FaceLayerDataLock.exchange(1, std::memory_order_acquire)) {
        }
        s.SetFaceDirty(f);
        followedFaces.push_back(f);
        scene::FaceLayerDataLock.store(0, std::memory_order_release);
    }
}

void SculptEngine::SyncTexels(int final) {
    PaintScene& s = Model();
    const size_t nv = size_t(s.Vertices.NValues);
    if (activationPositions.size() != nv || touched.size() != nv || !Fits()) {
        s.ComputeVertexNormals(true);
        return;
    }
    follow = FollowState();
    follow.final = final;
    if (final) s.MarkCellMeshesStale();
    followedFaces.clear();
    refreshFaces.clear();
    std::fill(refreshMark.begin(), refreshMark.end(), 0);
    bool moved = false;
    for (size_t v = 0; v < nv && !moved; ++v) moved = s.Vertices[int(v)].Position != activationPositions[v];

    std::vector<cVec3> keptPositions, keptNormals;
    if (!final) {
        keptPositions.resize(nv);
        for (size_t v = 0; v < nv; ++v) keptPositions[v] = s.Vertices[int(v)].Position;
        keptNormals.assign(s.Normals.begin(), s.Normals.end());
    }
    bool anyPatch = false;
    for (int f = 0; f < s.Faces.NValues && !anyPatch; ++f) anyPatch = s.Faces[f].MicroVertices != nullptr;
    if (anyPatch && moved) {
        const int layer = s.CurrentLayerId;
        s.ComputeVertexNormals(true);
        follow.current.resize(nv);
        for (size_t v = 0; v < nv; ++v) follow.current[v] = s.Vertices[int(v)].Position;
        SceneSmoothedNormals(activationPositions, follow.normalsBefore);
        std::vector<cVec3> sumBefore(nv, cVec3(0, 0, 0)), sumAfter(nv, cVec3(0, 0, 0));
        std::vector<int> count(nv, 0), corners;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (!s.Faces[f].MicroVertices) continue;
            cVec3 cb, ca;
            if (!FaceCentre(s, f, activationPositions, cb, corners) || !FaceCentre(s, f, follow.current, ca, corners))
                continue;
            for (size_t e = 1; e < corners.size(); ++e) {
                const uint32_t v = s.Corners[corners[e]].VertexIndex;
                sumBefore[v] += cb, sumAfter[v] += ca, ++count[v];
            }
        }
        follow.smoothedBefore.resize(nv);
        follow.smoothedAfter.resize(nv);
        for (size_t v = 0; v < nv; ++v) {
            follow.smoothedBefore[v] = SmoothRule(adjacency[v], activationPositions, activationPositions[v], sumBefore[v], count[v]);
            follow.smoothedAfter[v] = SmoothRule(adjacency[v], follow.current, follow.current[v], sumAfter[v], count[v]);
        }
        for (size_t v = 0; v < nv; ++v)
            if (touched[v] & 1)
                for (int y : adjacency[v]) touched[size_t(y)] |= 2;
        activationPositions = follow.current;
        SceneSmoothedNormals(follow.current, follow.normalsAfter);
        s.ForEachFaceParallel(0, FollowFaceTexelsEntry, 0, 0);
        for (size_t v = 0; v < nv; ++v) {
            cVec3& p = s.Vertices[int(v)].Position;
            p += follow.smoothedAfter[v] - follow.smoothedBefore[v];
            if (!std::isfinite(p.x)) p = cVec3(0, 0, 0);
        }
        if (final) {
            for (size_t v = 0; v < nv; ++v) {
                scene::SceneVertex& sv = s.Vertices[int(v)];
                if (!std::isfinite(sv.Position.x)) sv.Position = cVec3(0, 0, 0);
                sv.Mark = 1;
                sv.Weight = 1;
            }
            for (int f : followedFaces) s.BuildFacePatch(f, false);
            for (size_t v = 0; v < nv; ++v) {
                scene::SceneVertex& sv = s.Vertices[int(v)];
                sv.Mark = 0;
                if (sv.Weight > 0) {
                    sv.Position = sv.Position / sv.Weight;
                    sv.Weight = 1;
                }
            }
            for (cVec3& n : s.Normals) n.NormalizeOr(cVec3(0, 0, 1));
            activationPositions.resize(nv);
            for (size_t v = 0; v < nv; ++v) activationPositions[v] = s.Vertices[int(v)].Position;
            std::fill(touched.begin(), touched.end(), 0);
        }
        s.CurrentLayerId = layer;
        follow.smoothedBefore.clear();
        follow.smoothedAfter.clear();
        follow.current.clear();
        follow.normalsBefore.clear();
        follow.normalsAfter.clear();
    }
    if (!final) {
        for (size_t v = 0; v < nv; ++v) s.Vertices[int(v)].Position = keptPositions[v];
        for (int i = 0; i < s.Normals.NValues && size_t(i) < keptNormals.size(); ++i) s.Normals[i] = keptNormals[size_t(i)];
        activationNormals2 = keptNormals;
        activationPositions = keptPositions;
        return;
    }
    s.ComputeVertexNormals(true);
    if (moved)
        for (int rt = 0; rt < s.RenderTargets.Count(); ++rt)
            if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(rt)) grid->Build(s, rt, false);
}

}  // namespace paint

// The sculpt engine's selection weights, their lists and undo records, the
// mirror plane, the absolute transforms of the selection and the region
// handles with their store file.
#include "paint/sculpt/sculpt_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ClassEngine/binrecord.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/modificators.h"
#include "paint/sculpt/sculpt_tool.h"
#include "scene/file/paint_undo.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "platform/win32/diskfile.h"

namespace paint {

using comms::cVec3;
using scene::PaintScene;

SculptMirrorState SculptMirror;
SculptEngine TheSculptEngine;

namespace {

PaintScene& Model() { return scene::AppScene; }
float Scale() {
    const float s = Model().DisplayScale;
    return s > 0 ? s : 1.0f;
}
bool SymmetryOn() { return (SymmetryFlags & 7) != 0; }

cVec3 Mul(const cVec3& a, const cVec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

template <class T>
void Resize(std::vector<T>& v, size_t n, const T& value) {
    if (v.size() != n) v.assign(n, value);
}

constexpr uint32_t kSelectionTag = MakeFourCC("VSEL");
constexpr uint32_t kHandleTag = MakeFourCC("HAND");

// Little-endian readers over a whole file held in memory.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    if (!path) return false;
    FILE* f = std::fopen(win32::DiskPath(path).c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
float F32(const uint8_t* p) {
    const uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(out, u);
}
// Written to a temporary name and renamed over the target when complete.
bool WriteFile(const char* path, const std::vector<uint8_t>& data) {
    if (!path || !*path) return false;
    const std::string disk = win32::DiskPath(path);
    const std::string temp = disk + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed || std::rename(temp.c_str(), disk.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// ---- mirror plane

void SetupMirrorPlane() {
    SculptMirrorState& m = SculptMirror;
    for (int a = 0; a < 3; ++a)
        if (SymmetryFlags & (1 << a)) {
            m.axis[0] = m.axis[1] = m.axis[2] = 0;
            m.axis[a] = 1;
            m.scale = cVec3(1, 1, 1);
            m.scale[a] = -1;
        }
    m.width = PenRadius > 0 ? PenRadius : 1.0f;
}

static cVec3 MirrorAxis() { return cVec3(float(SculptMirror.axis[0]), float(SculptMirror.axis[1]), float(SculptMirror.axis[2])); }

float MirrorSideFactor(const cVec3& p) {
    if (!SymmetryOn()) return 1.0f;
    const float w = SculptMirror.width > 0 ? SculptMirror.width : 1.0f;
    const float t = std::clamp((p * Scale() - SymmetryCentre).Dot(MirrorAxis()) / w, -1.0f, 1.0f);
    return (t + 1) / 2;
}

bool IsOnPositiveSide(const cVec3& p) {
    if (!SymmetryOn()) return true;
    return (p * Scale() - SymmetryCentre).Dot(MirrorAxis()) > 0;
}

cVec3 MirrorWorldPoint(const cVec3& p) { return SymmetryCentre + Mul(p - SymmetryCentre, SculptMirror.scale); }
cVec3 MirrorModelPoint(const cVec3& p) { return MirrorWorldPoint(p * Scale()) / Scale(); }

std::vector<int> SculptMirrorCombinations() {
    std::vector<int> out;
    const int f = SymmetryFlags & 7;
    for (int i = 0; i <= (f & 1 ? 1 : 0); ++i)
        for (int j = 0; j <= (f & 2 ? 1 : 0); ++j)
            for (int k = 0; k <= (f & 4 ? 1 : 0); ++k)
                if (i | j | k) out.push_back(i + 2 * j + 4 * k);
    return out;
}

float RandomSigned(float x) { return float(comms::RandomIntInRange(0, 32768) - 16384) * x / 16384.0f; }

// ---- rings, records, lists

void SculptEngine::BuildRings(const PaintScene& s) {
    ringStart.assign(1, 0);
    ringCorners.clear();
    ringStart.reserve(size_t(s.Faces.NValues) + 1);
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::ForEachLoopEntry(s, f, [&](int c) {
            if (c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues) &&
                s.Corners[c].NormalIndex < uint32_t(s.Normals.NValues))
                ringCorners.push_back(c);
        });
        ringStart.push_back(int(ringCorners.size()));
    }
    builtCounts[0] = s.Vertices.NValues;
    builtCounts[1] = s.Normals.NValues;
    builtCounts[2] = s.Corners.NValues;
    builtCounts[3] = s.Faces.NValues;
}

bool SculptEngine::Fits() const {
    const PaintScene& s = Model();
    return !ringStart.empty() && builtCounts[0] == s.Vertices.NValues && builtCounts[1] == s.Normals.NValues &&
           builtCounts[2] == s.Corners.NValues && builtCounts[3] == s.Faces.NValues &&
           SelectionWeight.size() == size_t(s.Vertices.NValues);
}

void SculptEngine::SaveWeight(int v) {
    if (v < 0 || v >= int(SelectionWeight.size())) return;
    if (!savedWeights.Get(v)) savedWeights.Add(v, SelectionWeight[size_t(v)]);
}

void SculptEngine::SavePosition(int v) {
    PaintScene& s = Model();
    if (v < 0 || v >= s.Vertices.NValues) return;
    // The marks say which vertices the table holds; a table emptied
    // elsewhere leaves them stale.
    if (savedPositions.NodesInUse() == 0 && !positionSavedList.empty()) {
        for (int u : positionSavedList) positionSaved[size_t(u)] = 0;
        positionSavedList.clear();
    }
    if (positionSaved.size() < size_t(s.Vertices.NValues)) positionSaved.resize(size_t(s.Vertices.NValues), 0);
    if (!positionSaved[size_t(v)]) {
        positionSaved[size_t(v)] = 1;
        positionSavedList.push_back(v);
        savedPositions.Add(v, s.Vertices[v].Position);
    }
    if (v < int(touched.size())) touched[size_t(v)] |= 1;
}

void SculptEngine::RebuildLists() {
    SelectedVertices.clear();
    AffectedFaces.clear();
    if (!Fits()) return;
    const PaintScene& s = Model();
    std::vector<uint8_t> met(SelectionWeight.size(), 0);
    const int faces = int(ringStart.size()) - 1;
    for (int f = 0; f < faces; ++f) {
        bool added = false;
        for (int e = ringStart[f]; e < ringStart[f + 1]; ++e) {
            const size_t v = s.Corners[ringCorners[size_t(e)]].VertexIndex;
            if (v >= SelectionWeight.size() || SelectionWeight[v] == 0) continue;
            if (!added) AffectedFaces.push_back(f), added = true;
            if (!met[v]) met[v] = 1, SelectedVertices.push_back(int(v));
        }
    }
}

void SculptEngine::MarkRefresh(int face) {
    if (face < 0) return;
    if (size_t(face) >= refreshMark.size()) refreshMark.resize(size_t(face) + 1, 0);
    if (!refreshMark[size_t(face)]) refreshMark[size_t(face)] = 1, refreshFaces.push_back(face);
}

void SculptEngine::ClearStrokeCache() {
    for (int v : strokeCacheList)
        if (size_t(v) < strokeCached.size()) strokeCached[size_t(v)] = 0;
    strokeCacheList.clear();
}

void SculptEngine::CommitGesture() {
    ClearStrokeCache();
    PaintScene& s = Model();
    for (int f : refreshFaces)
        if (f < s.Faces.NValues) s.InvalidateFaceCells(f);
    refreshFaces.clear();
    std::fill(refreshMark.begin(), refreshMark.end(), 0);
    if (savedPositions.NodesInUse() > 0) {
        scene::PushVertexUndo(savedPositions);
        savedPositions.Clear();
        for (int u : positionSavedList) positionSaved[size_t(u)] = 0;
        positionSavedList.clear();
        savedWeights.Clear();
    } else if (savedWeights.NodesInUse() > 0) {
        scene::PushVertexSelectionUndo(savedWeights);
        savedWeights.Clear();
    }
}

std::vector<uint8_t> SculptEngine::ExcludedVertices() const {
    const PaintScene& s = Model();
    std::vector<uint8_t> out(size_t(s.Vertices.NValues), 0);
    if (!Fits()) return out;
    const int faces = int(ringStart.size()) - 1;
    for (int f = 0; f < faces && f < s.Faces.NValues; ++f) {
        const scene::FacePatch& p = s.Faces[f];
        const bool locked = p.SubObject < s.SubObjects.Count() && s.SubObjects[p.SubObject]->Locked;
        if (p.Visible && !locked) continue;
        for (int e = ringStart[f]; e < ringStart[f + 1]; ++e) out[s.Corners[ringCorners[size_t(e)]].VertexIndex] = 1;
    }
    return out;
}

// ---- selection

cVec3 SculptEngine::SelectionCentre(bool useSnapshot) {
    const PaintScene& s = Model();
    cVec3 sum(0, 0, 0), plain(0, 0, 0);
    double bSum = 0, wSum = 0;
    for (int v : SelectedVertices) {
        const cVec3 p0 = size_t(v) < snapshot.size() ? snapshot[size_t(v)] : s.Vertices[v].Position;
        if (!IsOnPositiveSide(p0)) continue;
        const cVec3 p = useSnapshot ? p0 : s.Vertices[v].Position;
        const float w = SelectionWeight[size_t(v)];
        const float b = float(std::pow(double((1 - w) * w), 8.0));
        sum += p * b;
        bSum += b;
        plain += p * w;
        wSum += w;
    }
    if (bSum != 0) return sum / float(bSum);
    if (wSum != 0) return plain / float(wSum);
    return cVec3(0, 0, 0);
}

void SculptEngine::SnapshotPositions() {
    const PaintScene& s = Model();
    snapshot.resize(size_t(s.Vertices.NValues));
    for (int v = 0; v < s.Vertices.NValues; ++v) snapshot[size_t(v)] = s.Vertices[v].Position;
}

void SculptEngine::BrushSelect(float amount, int type) {
    const PaintScene& s = Model();
    SmoothDegree = std::clamp(SmoothDegree, 0.0f, 1.0f);
    const float S = SmoothDegree;
    if (type == 0) SelectionWeight.assign(size_t(s.Vertices.NValues), 0.0f);
    const float r = PenRadius > 0 ? PenRadius : Stroke.Radius;
    if (r <= 0) return;
    std::vector<std::pair<int, float>> queued;
    for (const DabVertex& dv : DabFaceSet.Vertices) {
        const int v = dv.Vertex;
        if (v < 0 || size_t(v) >= SelectionWeight.size()) continue;
        const float d = (Stroke.CurPoint - dv.Position).Length() / r;
        if (d >= 1) continue;
        const float depth = CurrentPen ? CurrentPen->Depth(d, 0, 0) : 1 - d;
        SaveWeight(v);
        float& w = SelectionWeight[size_t(v)];
        switch (type) {
            case 0: case -1: w += depth * amount; break;
            case 1: w = std::max(w, depth); break;
            case 2: w = std::min(w, 1 - depth); break;
            case 3: {
                float a = w;
                if (size_t(v) < adjacency.size() && !adjacency[size_t(v)].empty()) {
                    a = 0;
                    for (int n : adjacency[size_t(v)]) a += SelectionWeight[size_t(n)];
                    a /= float(adjacency[size_t(v)].size());
                }
                queued.push_back({v, (1 - S) * w + S * a});
                break;
            }
        }
        w = std::clamp(w, -1.0f, 1.0f);
    }
    for (auto& q : queued) SelectionWeight[size_t(q.first)] = std::clamp(q.second, -1.0f, 1.0f);
}

void SculptEngine::BrushSelectWithSymmetry(int type) {
    const PaintScene& s = Model();
    if (type == 0 || snapshot.empty()) {
        SnapshotPositions();
        for (int v = 0; v < s.Vertices.NValues && size_t(v) < SelectionWeight.size(); ++v)
            if (SelectionWeight[size_t(v)] != 0) SaveWeight(v);
        SelectionWeight.assign(size_t(s.Vertices.NValues), 0.0f);
    }
    BrushSelect(1, type);
    for (int h : SculptMirrorCombinations()) {
        BeginSymmetryPass(h);
        ApplyStrokeOperation();
        BrushSelect(1, type == 0 ? -1 : type);
        EndSymmetryPass(h);
    }
    RebuildLists();
}

void SculptEngine::AreaSelect(int type) {
    const PaintScene& s = Model();
    const std::vector<uint8_t> excluded = ExcludedVertices();
    Resize(SelectionWeight, size_t(s.Vertices.NValues), 0.0f);
    SetupMirrorPlane();
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        if (excluded[size_t(v)]) continue;
        const cVec3 world = s.Vertices[v].Position * Scale();
        cVec3 p = WorldToScreenCopy(world);
        float t = MaskShapeValueDepth(p.x, p.y, p.z);
        if (SymmetryOn()) {
            const cVec3 m = WorldToScreenCopy(MirrorWorldPoint(world));
            t = std::max(t, MaskShapeValueDepth(m.x, m.y, m.z));
        }
        SaveWeight(v);
        float& w = SelectionWeight[size_t(v)];
        if (type == 0) w = t;
        else if (type == 1) w = std::max(w, t);
        else w = std::min(w, 1 - t);
    }
    RebuildLists();
}

namespace {

// The non-excluded vertex nearest to p, -1 for none.
int NearestVertex(const PaintScene& s, const std::vector<uint8_t>& excluded, const cVec3& p) {
    int best = -1;
    float bound = 1e20f;
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        if (excluded[size_t(v)]) continue;
        const float d = s.Vertices[v].Position.DistanceSq(p);
        if (d < bound) bound = d, best = v;
    }
    return best;
}

// Gives every unvisited vertex connected to a visited one the weight of the
// neighbour it was reached from.
void FillFromVisited(const std::vector<std::vector<int>>& adj, std::vector<uint8_t>& visited, std::vector<float>& w) {
    std::vector<int> layer, next;
    for (size_t v = 0; v < visited.size(); ++v)
        if (visited[v]) layer.push_back(int(v));
    while (!layer.empty()) {
        next.clear();
        for (int x : layer)
            for (int y : adj[size_t(x)])
                if (!visited[size_t(y)]) {
                    visited[size_t(y)] = 1;
                    w[size_t(y)] = w[size_t(x)];
                    next.push_back(y);
                }
        layer.swap(next);
    }
}

}  // namespace

void SculptEngine::GradientSelect(const cVec3& p0, const cVec3& p1) {
    const PaintScene& s = Model();
    const float sc = Scale();
    Resize(SelectionWeight, size_t(s.Vertices.NValues), 0.0f);
    if (adjacency.size() != size_t(s.Vertices.NValues)) return;
    // The end goes into the view plane through the start: the point at the
    // start's depth that shows where the second click was.
    const cVec3 a = WorldToScreenCopy(p0 * sc);
    const cVec3 b = WorldToScreenCopy(p1 * sc);
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!(std::sqrt(dx * dx + dy * dy) > 0)) return;  // coincident clicks: nothing to ramp along
    cVec3 endScreen(b.x, b.y, a.z);
    ScreenToWorld(endScreen);
    const cVec3 D = endScreen / sc - p0;
    const float L = D.Length();
    if (!(L > 1e-12f) || !std::isfinite(L)) return;
    const cVec3 u = D / L;

    const std::vector<uint8_t> excluded = ExcludedVertices();
    for (int v = 0; v < s.Vertices.NValues; ++v)
        if (!excluded[size_t(v)]) SaveWeight(v);
    const int A = NearestVertex(s, excluded, p0);
    if (A < 0) return;
    cVec3 p0m, um;
    int B = -1;
    const bool sym = SymmetryOn();
    if (sym) {
        SetupMirrorPlane();
        p0m = MirrorModelPoint(p0);
        um = (MirrorModelPoint(p0 + D) - p0m).Normalized();
        B = NearestVertex(s, excluded, p0m);
    }
    auto ramp = [&](const cVec3& p) {
        auto one = [&](const cVec3& o, const cVec3& dir) {
            const float t = std::clamp((p - o).Dot(dir) / L, 0.0f, 1.0f);
            return t * t * (2 - t) * (2 - t);
        };
        float r = one(p0, u);
        if (sym) r = std::max(r, one(p0m, um));
        return r;
    };
    std::vector<uint8_t> visited(size_t(s.Vertices.NValues), 0);
    std::vector<int> layer, next;
    for (int start : {A, B})
        if (start >= 0 && !visited[size_t(start)]) {
            visited[size_t(start)] = 1;
            SelectionWeight[size_t(start)] = 0;
            layer.push_back(start);
        }
    while (!layer.empty()) {
        next.clear();
        for (int x : layer)
            for (int y : adjacency[size_t(x)]) {
                if (visited[size_t(y)]) continue;
                visited[size_t(y)] = 1;
                const float value = ramp(s.Vertices[y].Position);
                SelectionWeight[size_t(y)] = value;
                if (value != SelectionWeight[size_t(x)]) next.push_back(y);
            }
        layer.swap(next);
    }
    FillFromVisited(adjacency, visited, SelectionWeight);
    RebuildLists();
}

void SculptEngine::SelectConnected(const cVec3& p) {
    const PaintScene& s = Model();
    Resize(SelectionWeight, size_t(s.Vertices.NValues), 0.0f);
    if (adjacency.size() != size_t(s.Vertices.NValues)) return;
    const std::vector<uint8_t> excluded = ExcludedVertices();
    const int A = NearestVertex(s, excluded, p);
    if (A < 0) return;
    int B = -1;
    if (SymmetryOn()) {
        SetupMirrorPlane();
        B = NearestVertex(s, excluded, MirrorModelPoint(p));
    }
    std::vector<uint8_t> visited(size_t(s.Vertices.NValues), 0);
    std::vector<int> layer, next;
    for (int start : {A, B})
        if (start >= 0 && !visited[size_t(start)]) {
            visited[size_t(start)] = 1;
            SelectionWeight[size_t(start)] = 1;
            layer.push_back(start);
        }
    while (!layer.empty()) {
        next.clear();
        for (int x : layer)
            for (int y : adjacency[size_t(x)])
                if (!visited[size_t(y)] && !excluded[size_t(y)]) {
                    visited[size_t(y)] = 1;
                    SelectionWeight[size_t(y)] = 1;
                    next.push_back(y);
                }
        layer.swap(next);
    }
    FillFromVisited(adjacency, visited, SelectionWeight);
    RebuildLists();
}

void SculptEngine::GrowSelection(float f) {
    const std::vector<uint8_t> excluded = ExcludedVertices();
    for (size_t v = 0; v < SelectionWeight.size(); ++v) {
        if (v < excluded.size() && excluded[v]) continue;
        float& w = SelectionWeight[v];
        if (w == 0) continue;
        SaveWeight(int(v));
        w = std::min(w * f, 1.0f);
    }
    RebuildLists();
}

void SculptEngine::ClearSelection() {
    for (size_t v = 0; v < SelectionWeight.size(); ++v)
        if (SelectionWeight[v] != 0) {
            SaveWeight(int(v));
            SelectionWeight[v] = 0;
        }
    RebuildLists();
}

namespace {

// Each non-excluded vertex takes pick(neighbour weights) where it differs;
// reads only the weights of before the pass.
template <class Pick>
void NeighbourPass(SculptEngine& e, const std::vector<uint8_t>& excluded, bool record, Pick pick) {
    std::vector<float>& w = e.SelectionWeight;
    std::vector<float> next(w);
    for (size_t v = 0; v < w.size() && v < e.adjacency.size(); ++v)
        if (!(v < excluded.size() && excluded[v])) next[v] = pick(v, e.adjacency[v]);
    for (size_t v = 0; v < w.size(); ++v) {
        if ((v < excluded.size() && excluded[v]) || next[v] == w[v]) continue;
        if (record) e.SaveWeight(int(v));
        w[v] = next[v];
    }
}

}  // namespace

void SculptEngine::ContractSelection() {
    const std::vector<float> before = SelectionWeight;
    NeighbourPass(*this, ExcludedVertices(), true, [&](size_t, const std::vector<int>& n) {
        float m = 1;
        for (int y : n) m = std::min(m, before[size_t(y)]);
        return m;
    });
    RebuildLists();
}

void SculptEngine::ExpandSelection() {
    const std::vector<float> before = SelectionWeight;
    NeighbourPass(*this, ExcludedVertices(), true, [&](size_t, const std::vector<int>& n) {
        float m = 0;
        for (int y : n) m = std::max(m, before[size_t(y)]);
        return m;
    });
    RebuildLists();
}

void SculptEngine::WidenSelection() {
    const std::vector<uint8_t> excluded = ExcludedVertices();
    for (size_t v = 0; v < SelectionWeight.size() && v < adjacency.size(); ++v) {
        if ((v < excluded.size() && excluded[v]) || adjacency[v].empty()) continue;
        float a = 0;
        for (int y : adjacency[v]) a += SelectionWeight[size_t(y)];
        a /= float(adjacency[v].size());
        if (SelectionWeight[v] < a) {
            SaveWeight(int(v));
            SelectionWeight[v] = a;
        }
    }
    RebuildLists();
}

void SculptEngine::SmoothSelection(int passes, bool record) {
    const std::vector<uint8_t> excluded = ExcludedVertices();
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<float> before = SelectionWeight;
        NeighbourPass(*this, excluded, record, [&](size_t, const std::vector<int>& n) {
            if (n.empty()) return 0.0f;
            float a = 0;
            for (int y : n) a += before[size_t(y)];
            return a / float(n.size());
        });
    }
    if (record) RebuildLists();
}

// ---- transforms

namespace {

// The common rule of the transforms: T from the snapshot, blended with its
// mirror image near the mirror plane, then p0 (1 - a) + T a.
template <class Transform>
void TransformEach(SculptEngine& e, Transform transform) {
    PaintScene& s = Model();
    for (int v : e.SelectedVertices) {
        if (size_t(v) >= e.snapshot.size() || v >= s.Vertices.NValues) continue;
        const cVec3 p0 = e.snapshot[size_t(v)];
        const float mobility = size_t(v) < e.Mobility.size() ? e.Mobility[size_t(v)] : 1.0f;
        const float a = e.SelectionWeight[size_t(v)] * mobility;
        const float c = MirrorSideFactor(p0);
        cVec3 T, Tm;
        transform(p0, T, Tm, c < 1);
        if (c < 1) T = T * c + Tm * (1 - c);
        e.SavePosition(v);
        s.Vertices[v].Position = p0 * (1 - a) + T * a;
    }
    e.UpdateSelectionNormals();
}

cVec3 ApplyMatrix(const comms::cMat4& m, const cVec3& p) {
    const comms::cVec4 r = m.TransformPoint(p);
    if (r.w != 1 && r.w != 0) return cVec3(r.x / r.w, r.y / r.w, r.z / r.w);
    return cVec3(r.x, r.y, r.z);
}

}  // namespace

void SculptEngine::TranslateSelection(const cVec3& o) {
    if (SelectedVertices.empty()) return;
    PaintScene& s = Model();
    for (int v : SelectedVertices) {
        if (size_t(v) >= snapshot.size() || v >= s.Vertices.NValues) continue;
        const cVec3 p0 = snapshot[size_t(v)];
        const float mobility = size_t(v) < Mobility.size() ? Mobility[size_t(v)] : 1.0f;
        const float a = SelectionWeight[size_t(v)] * mobility;
        const float c = MirrorSideFactor(p0);
        const cVec3 offset = c < 1 ? o * c + Mul(o, SculptMirror.scale) * (1 - c) : o;
        SavePosition(v);
        s.Vertices[v].Position = p0 + offset * a;
    }
    UpdateSelectionNormals();
}

void SculptEngine::TransformSelection(const comms::cMat4& m) {
    if (SelectedVertices.empty()) return;
    SetupMirrorPlane();
    const float sc = Scale();
    TransformEach(*this, [&](const cVec3& p0, cVec3& T, cVec3& Tm, bool mirror) {
        T = ApplyMatrix(m, p0 * sc) / sc;
        if (mirror) Tm = MirrorWorldPoint(ApplyMatrix(m, MirrorWorldPoint(p0 * sc))) / sc;
    });
}

void SculptEngine::RotateSelectionByDrag(const cVec3& start, const cVec3& offsetModel) {
    if (SelectedVertices.empty()) return;
    SetupMirrorPlane();
    const float sc = Scale();
    const cVec3 offset = offsetModel * sc;
    const cVec3 C = SelectionCentre(true);
    const cVec3 Cm = MirrorModelPoint(C);
    const cVec3 a = start - C * sc, b = start + offset - C * sc;
    if (!(offset.Length() > 0)) return;
    cVec3 u = cVec3::Cross(a, b);
    // No axis (a direction of zero length, or parallel directions): the
    // vertices stay at their snapshot.
    if (!(u.Length() > 1e-12f) || !(a.Length() > 0) || !(b.Length() > 0)) {
        TransformEach(*this, [&](const cVec3& p0, cVec3& T, cVec3& Tm, bool) { T = Tm = p0; });
        return;
    }
    u.Normalize();
    const cVec3 v = a.Normalized(), w = b.Normalized();
    const cVec3 A = cVec3::Cross(v, u).Normalized(), B = cVec3::Cross(w, u).Normalized();
    const cVec3 ms = SculptMirror.scale;
    TransformEach(*this, [&](const cVec3& p0, cVec3& T, cVec3& Tm, bool mirror) {
        const cVec3 I = p0 - C;
        T = C + w * I.Dot(v) + B * I.Dot(A) + u * I.Dot(u);
        if (mirror) {
            const cVec3 Im = Mul(p0 - Cm, ms);
            Tm = Mul(u * u.Dot(Im) + B * A.Dot(Im) + w * v.Dot(Im), ms) + Cm;
        }
    });
}

void SculptEngine::ScaleSelectionByDrag(const cVec3& start, const cVec3& offsetModel) {
    if (SelectedVertices.empty()) return;
    SetupMirrorPlane();
    const float sc = Scale();
    const cVec3 offset = offsetModel * sc;
    const cVec3 C = SelectionCentre(true);
    const cVec3 Cm = MirrorModelPoint(C);
    const float from = (start - C * sc).Length();
    // A drag that starts on the centre gives no scale: the snapshot stays.
    const float k = from > 0 ? (start + offset - C * sc).Length() / from : 1.0f;
    TransformEach(*this, [&](const cVec3& p0, cVec3& T, cVec3& Tm, bool) {
        T = C + (p0 - C) * k;
        Tm = Cm + (p0 - Cm) * k;
    });
}

void SculptEngine::ApplyToSelection(SelectionVertexFn fn) {
    PaintScene& s = Model();
    for (int v : SelectedVertices) {
        if (v >= s.Vertices.NValues) continue;
        SavePosition(v);
        if (!fn || size_t(v) >= snapshot.size()) continue;
        const float mobility = size_t(v) < Mobility.size() ? Mobility[size_t(v)] : 1.0f;
        fn(s.Vertices[v].Position, snapshot[size_t(v)], SelectionWeight[size_t(v)] * mobility, s);
    }
    UpdateSelectionNormals();
}

void SculptEngine::UpdateSelectionNormals() {
    PaintScene& s = Model();
    if (!Fits()) return;
    cVec3 q(0, 0, 0);
    for (int f : AffectedFaces) {
        if (f >= s.Faces.NValues) continue;
        s.InvalidateFaceCells(f);
        const int n = RingLength(f);
        if (n > 5 || n < 4) continue;
        const int* ring = Ring(f);
        cVec3 P[4];
        for (int k = 0; k < 4; ++k) P[k] = s.Vertices[int(s.Corners[ring[k]].VertexIndex)].Position;
        for (int k = 0; k < 4; ++k) {
            const scene::FaceCorner& c = s.Corners[ring[k]];
            const float h = SelectionWeight[c.VertexIndex];
            if (h == 0) continue;
            const cVec3 cr = cVec3::Cross(P[(k + 3) % 4] - P[k], P[(k + 1) % 4] - P[k]);
            s.Normals[int(c.NormalIndex)] -= cr * 100000.0f;
            if (h > 0) q += cr * h;
        }
    }
    for (int f : AffectedFaces) {
        if (f >= s.Faces.NValues) continue;
        const int* ring = Ring(f);
        for (int k = 1; k < RingLength(f); ++k) {
            cVec3& nrm = s.Normals[int(s.Corners[ring[k]].NormalIndex)];
            nrm.NormalizeOr(cVec3(0, 0, 1));
        }
    }
    if (q.Length() > 0) {
        q.Normalize();
        averageNormal = mirroredAverageNormal = q;
        if (SymmetryOn())
            for (int h : SculptMirrorCombinations())
                for (int a = 0; a < 3; ++a)
                    if (h & (1 << a)) mirroredAverageNormal[a] = -mirroredAverageNormal[a];
    }
}

// ---- region handles

void SculptEngine::GeodesicDistances(int start, std::vector<float>& out) const {
    const PaintScene& s = Model();
    out.assign(size_t(s.Vertices.NValues), 0.0f);
    if (start < 0 || start >= s.Vertices.NValues || adjacency.size() != out.size()) return;
    out[size_t(start)] = 1e-10f;
    std::vector<int> frontier{start}, next;
    std::vector<uint8_t> queued(out.size(), 0);
    while (!frontier.empty()) {
        next.clear();
        for (int b : frontier) {
            const cVec3& pb = s.Vertices[b].Position;
            for (int x : adjacency[size_t(b)]) {
                const float d = out[size_t(b)] + (s.Vertices[x].Position - pb).Length();
                if (out[size_t(x)] == 0 || d < out[size_t(x)]) {
                    out[size_t(x)] = d;
                    if (!queued[size_t(x)]) queued[size_t(x)] = 1, next.push_back(x);
                }
            }
        }
        for (int x : next) queued[size_t(x)] = 0;
        frontier.swap(next);
    }
}

void SculptEngine::AddHandle(const cVec3& worldPoint, float worldRadius, bool add) {
    const PaintScene& s = Model();
    const cVec3 p = worldPoint / Scale();
    const std::vector<uint8_t> excluded = ExcludedVertices();
    const int v = NearestVertex(s, excluded, p);
    if (v < 0) return;
    RegionHandle h;
    h.position = p;
    h.radius = worldRadius / Scale();
    h.vertex = v;
    handles.push_back(std::move(h));
    SelectHandleRegion(int(handles.size()) - 1, add);
}

bool SculptEngine::PressHandles(bool overModel, const cVec3& surfacePoint, bool add) {
    cVec3 o, d;
    const float sc = Scale();
    if (SculptPointerRay(o, d)) {
        for (size_t i = 0; i < handles.size(); ++i) {
            const cVec3 c = handles[i].position * sc;
            const float t = d.Dot(c - o) / std::max(d.LengthSq(), 1e-20f);
            const cVec3 closest = o + d * t;
            const float r = handles[i].radius * sc;
            if (closest.DistanceSq(c) < r * r) {
                SelectHandleRegion(int(i), add);
                BeginSculptDrag(handles[i].position * sc);
                return true;
            }
        }
    }
    if (overModel) AddHandle(surfacePoint, PenRadius, add);
    return false;
}

void SculptEngine::SelectHandleRegion(int idx, bool add) {
    const PaintScene& s = Model();
    if (idx < 0 || idx >= int(handles.size())) return;
    if (!add) activeHandles.assign(1, idx);
    else if (std::find(activeHandles.begin(), activeHandles.end(), idx) == activeHandles.end())
        activeHandles.push_back(idx);
    const std::vector<uint8_t> excluded = ExcludedVertices();
    Resize(SelectionWeight, size_t(s.Vertices.NValues), 0.0f);
    const std::vector<float> copied = add ? SelectionWeight : std::vector<float>();
    for (RegionHandle& h : handles)
        if (h.distances.size() != size_t(s.Vertices.NValues)) GeodesicDistances(h.vertex, h.distances);
    std::vector<float> spacing(handles.size());
    for (size_t h = 0; h < handles.size(); ++h) {
        float m = 1000000.0f;
        for (size_t o = 0; o < handles.size(); ++o)
            if (o != h) m = std::min(m, handles[o].distances[size_t(handles[h].vertex)]);
        spacing[h] = m / (handles[h].radius > 0 ? handles[h].radius : 1.0f);
    }
    currentHandle = idx;
    const RegionHandle& me = handles[size_t(idx)];
    const float meRadius = me.radius > 0 ? me.radius : 1.0f;
    const float sp = spacing[size_t(idx)] > 0 ? spacing[size_t(idx)] : 1.0f;
    for (int m = 0; m < s.Vertices.NValues; ++m) {
        if (excluded[size_t(m)]) continue;
        float n = 1e30f;
        for (size_t i = 0; i < handles.size(); ++i)
            if (int(i) != idx)
                n = std::min(n, handles[i].distances[size_t(m)] / (handles[i].radius > 0 ? handles[i].radius : 1.0f));
        const float bIdx = me.distances[size_t(m)] / meRadius;
        const float B = std::clamp((n - bIdx) * std::clamp(SculptHardness, 0.1f, 3.0f) / sp + 0.5f, 0.0f, 1.0f);
        SelectionWeight[size_t(m)] = B * B * (2 - B) * (2 - B);
    }
    SmoothSelection(4, false);
    if (add)
        for (int m = 0; m < s.Vertices.NValues; ++m)
            if (!excluded[size_t(m)]) SelectionWeight[size_t(m)] = std::max(SelectionWeight[size_t(m)], copied[size_t(m)]);
    RebuildLists();
}

void SculptEngine::DeleteHandle(int i) {
    if (i < 0 || i >= int(handles.size())) return;
    handles.erase(handles.begin() + i);
    currentHandle = -1;
    activeHandles.clear();
}

void SculptEngine::DeleteAllHandles() {
    currentHandle = -1;
    activeHandles.clear();
    handles.clear();
}

bool SculptEngine::SaveHandles(const char* path) const {
    std::vector<uint8_t> out;
    Put32(out, kHandleTag);
    Put32(out, uint32_t(Model().Vertices.NValues));
    Put32(out, uint32_t(handles.size()));
    for (const RegionHandle& h : handles) {
        Put32(out, uint32_t(h.vertex));
        PutF(out, h.radius * Scale());
    }
    return WriteFile(path, out);
}

bool SculptEngine::LoadHandles(const char* path) {
    std::vector<uint8_t> data;
    if (!ReadFile(path, data) || data.size() < 12) return false;
    const PaintScene& s = Model();
    if (U32(data.data()) != kHandleTag || U32(data.data() + 4) != uint32_t(s.Vertices.NValues)) return false;
    const uint32_t n = U32(data.data() + 8);
    if (uint64_t(n) * 8 > data.size() - 12) return false;  // cut short: nothing changes
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = data.data() + 12 + size_t(i) * 8;
        const int32_t v = int32_t(U32(r));
        const float radius = F32(r + 4);
        if (v < 0 || v >= s.Vertices.NValues || !std::isfinite(radius) || !(radius > 0)) continue;
        bool taken = false;
        for (const RegionHandle& h : handles) taken |= h.vertex == v;
        if (taken) continue;
        RegionHandle h;
        h.vertex = v;
        h.position = s.Vertices[v].Position;
        h.radius = radius / Scale();
        GeodesicDistances(v, h.distances);
        handles.push_back(std::move(h));
    }
    currentHandle = -1;
    activeHandles.clear();
    return true;
}

// ---- selection files

bool SculptEngine::SaveSelection(const char* path) const {
    const int n = Model().Vertices.NValues;
    std::vector<uint8_t> out;
    Put32(out, kSelectionTag);
    Put32(out, uint32_t(n));
    for (int v = 0; v < n; ++v) PutF(out, size_t(v) < SelectionWeight.size() ? SelectionWeight[size_t(v)] : 0.0f);
    return WriteFile(path, out);
}

bool SculptEngine::LoadSelection(const char* path) {
    std::vector<uint8_t> data;
    if (!ReadFile(path, data) || data.size() < 8) return false;
    const uint32_t n = U32(data.data() + 4);
    if (U32(data.data()) != kSelectionTag || n != uint32_t(Model().Vertices.NValues)) return false;
    if (data.size() != 8 + uint64_t(n) * 4) return false;
    Resize(SelectionWeight, size_t(n), 0.0f);
    for (uint32_t v = 0; v < n; ++v) SaveWeight(int(v));
    for (uint32_t v = 0; v < n; ++v) {
        const float w = F32(data.data() + 8 + size_t(v) * 4);
        SelectionWeight[v] = std::isfinite(w) ? std::clamp(w, -1.0f, 1.0f) : 0.0f;
    }
    RebuildLists();
    return true;
}

}  // namespace paint

#include "paint/strokes/dab_faces.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paint/tools/basic_tool.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/cell_bounds.h"
#include "scene/picks/cursor_pick.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

GatheredFaces DabFaceSet;
int GatheredMaterial = -1, GatheredSubObject = -1;

namespace {

// The face's visited bit while a gatherer runs (the cursor pick uses 0x40).
constexpr uint8_t kGatherVisited = 0x80;
// Flood-fill marks in a vertex's fourth float: below 2 free, 3 gathered.
constexpr float kFloodMark = 3.0f;

bool SubObjectVisible(const PaintScene& s, const FacePatch& f) {
    const int i = f.SubObject;
    return i < s.SubObjects.NValues && s.SubObjects[i] && s.SubObjects[i]->Visible;
}

// Editable, and visible or painted while hidden (the flood fill also wants
// the face's sub-object shown).
bool Eligible(const PaintScene& s, const FacePatch& f, bool paintHidden, bool needSubObject) {
    if (!f.Paintable) return false;
    if (f.Visible) return true;
    return paintHidden && (!needSubObject || SubObjectVisible(s, f));
}

bool PaintsHidden() { return AnyToolActive() && GetActiveTool()->WorksOnHiddenFaces(); }

bool ValidCorner(const PaintScene& s, int c) {
    return c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues);
}

cVec3 NormalOf(const PaintScene& s, uint32_t n) {
    return n < uint32_t(s.Normals.NValues) ? s.Normals[int(n)] : cVec3(0, 0, 0);
}

// The corner's normal as the stroke sees it.
cVec3 StrokeCornerNormal(const PaintScene& s, int corner) {
    const int v = int(s.Corners[corner].VertexIndex);
    if (const DisplacedVertex* d = DabFaceSet.DisplacedVertices.Get(v)) return d->Normal;
    return NormalOf(s, s.Corners[corner].NormalIndex);
}

DabVertex MakeVertex(const PaintScene& s, int corner, const cVec3& position, float distance) {
    const scene::FaceCorner& c = s.Corners[corner];
    DabVertex d;
    d.Vertex = int32_t(c.VertexIndex);
    d.Corner = corner;
    d.NormalIndex = int32_t(c.NormalIndex);
    d.Position = position;
    d.Normal = NormalOf(s, c.NormalIndex);
    d.Distance = distance;
    return d;
}

bool BoxesMeet(const comms::cBounds& a, const comms::cBounds& b) {
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > b.max[k] || b.min[k] > a.max[k]) return false;
    return true;
}

cVec3 Normalised(cVec3 n) {
    if (!(n.Normalize() > 0) || !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
        return cVec3(0, 0, 0);
    return n;
}

// Counts of the edges of the gathered faces (vertex pair, smaller first) and
// the border rule: every edge not shared by exactly two gathered faces puts
// its vertices on the border.
class EdgeCounter {
public:
    // Sized once for a bucket count; the same count again keeps the table.
    void Reset(uint32_t buckets) {
        edges_.Clear();
        if (buckets != buckets_) edges_.Rehash(int(buckets));
        buckets_ = buckets;
    }
    void Count(int a, int b) {
        if (a > b) std::swap(a, b);
        const UniKey2 key{uint32_t(a), uint32_t(b)};
        if (int* n = edges_.Get(key)) ++*n;
        else edges_.Add(key, 1);
    }
    template <class Fn>
    void ForEachBorderVertex(Fn&& fn) const {
        UniHash<UniKey2, int>::Iterator it;
        edges_.Begin(it);
        while (const auto* node = edges_.NextNode(it)) {
            if (node->value == 2) continue;
            fn(int(node->key.k1));
            fn(int(node->key.k2));
        }
    }

private:
    UniHash<UniKey2, int> edges_{64};
    uint32_t buckets_ = 0;
};

// Vertex -> mark of the box gatherer, sized from the previous pass.
constexpr int kInReach = 1, kListed = 2;
UniHash<int, int> g_boxMarks{32};
int g_boxBuckets = 32;
EdgeCounter g_edges;

// A neighbour's corner loop as the ring's sweep read it, for the walk: the
// first four entries (a triangle's fourth is its first corner again), whether
// the loop has them all inside Corners (FirstFourLoopEntries), and whether
// an entry after them is other than the first corner (the area rule then
// leaves the face to the smallest-dab rule).
struct LoopHead {
    int corners[4];
    bool ok;
    bool longer;
};

// Face vertices in model units of the first four loop entries.
struct FaceQuad {
    int corners[4];
    cVec3 position[4];
};

// The face's four corners from its loop's head and their positions (model
// units); false when the head is not whole or a corner names no vertex.
// Without displaced vertices (displaced false: the table is empty) the
// positions are the scene's own, read without asking the table.
bool LoadQuad(const PaintScene& s, const LoopHead& head, bool displaced, FaceQuad& q) {
    if (!head.ok) return false;
    for (int k = 0; k < 4; ++k) {
        q.corners[k] = head.corners[k];
        if (!ValidCorner(s, q.corners[k])) return false;
        const int v = int(s.Corners[q.corners[k]].VertexIndex);
        q.position[k] = displaced ? StrokeVertexPosition(s, v) : s.Vertices[v].Position;
    }
    return true;
}

// The area of a face read by LoadQuad, as the smallest-dab rule works it out
// (scene::FanArea over the loop's corners, the first one's repeats passed
// over), or -1 when the loop holds more than the four entries read.
float QuadArea(const FaceQuad& q, bool longer) {
    if (longer) return -1.0f;
    scene::FanArea area;
    area.Add(q.position[0]);
    for (int k = 1; k < 4; ++k)
        if (q.corners[k] != q.corners[0]) area.Add(q.position[k]);
    return area.Area();
}

// The walk over one ring of the flood fill waits on memory: the face
// records, corner loops, corners, vertices and normals of the faces around
// it lie far apart in tables of up to millions of entries, and each read
// depends on the one before. A sweep over the ring's neighbours runs ahead
// of the walk as a pipeline: at each step it asks for the face record and
// loop bucket of one neighbour, finds the loop of the neighbour a few steps
// behind it (its bucket there by then), reads the loop of one further
// behind and asks for its corners, and asks for the vertices and normals of
// the one behind that, so that the reads of several neighbours are in
// flight at once while none waits long. Each loop's chain is walked once,
// its head kept for the walk (heads[k] for the k-th neighbour in range, in
// the walk's order), so that the walk reads no chain again. Nothing is
// changed or decided here.
void PrefetchRing(const PaintScene& s, const DynArray<int>& ring, DynArray<int>& around,
                  DynArray<const UniHash<int, int>::Node*>& loops, DynArray<LoopHead>& heads) {
    const int faceCount = s.Faces.NValues, cornerCount = s.Corners.NValues;
    around.NValues = 0;
    for (int g : ring) {
        const FacePatch& gf = s.Faces[g];
        for (int h : {gf.NeighbourBelow, gf.NeighbourAbove, gf.NeighbourLeft, gf.NeighbourRight})
            if (h >= 0 && h < faceCount) around.Add(h);
    }
    const int n = around.NValues;
    loops.NValues = 0;
    loops.AddCopies(nullptr, n);
    heads.NValues = 0;
    heads.AddCopies(LoopHead{{0, 0, 0, 0}, false, false}, n);
    // The distances between the pipeline's stages, in neighbours.
    constexpr int kFind = 8, kRead = 16, kAsk = 24;
    for (int step = 0; step < n + kAsk; ++step) {
        if (step < n) {
            const int h = around[step];
            const char* record = reinterpret_cast<const char*>(&s.Faces[h]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(FacePatch) - 1);
            s.FaceCorners.Prefetch(h);
        }
        if (const int k = step - kFind; k >= 0 && k < n) {
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(around[k], it);
            loops[k] = it.node;
            // A loop's entries were added one after another: its nodes
            // follow the first in the pool.
            if (const char* node = reinterpret_cast<const char*>(it.node)) {
                __builtin_prefetch(node);
                __builtin_prefetch(node + 64);
                __builtin_prefetch(node + 128);
            }
        }
        if (const int k = step - kRead; k >= 0 && k < n) {
            const FacePatch& hf = s.Faces[around[k]];
            if (!(hf.Flags & kGatherVisited)) {
                if (hf.TexelList) __builtin_prefetch(hf.TexelList);
                UniHash<int, int>::Iterator it;
                it.node = const_cast<UniHash<int, int>::Node*>(loops[k]);
                LoopHead& head = heads[k];
                int entries = 0;
                bool inside = true;
                while (const int* c = s.FaceCorners.NextValue(it)) {
                    if (entries < 4) {
                        head.corners[entries] = *c;
                        if (*c < 0 || *c >= cornerCount) {
                            // FirstFourLoopEntries gives up here.
                            inside = false;
                            break;
                        }
                        __builtin_prefetch(&s.Corners[*c]);
                    } else if (*c != head.corners[0]) {
                        head.longer = true;
                        break;
                    }
                    ++entries;
                }
                head.ok = inside && entries >= 4;
            }
        }
        if (const int k = step - kAsk; k >= 0 && k < n) {
            if (heads[k].ok && !(s.Faces[around[k]].Flags & kGatherVisited))
                for (int c : heads[k].corners) {
                    const scene::FaceCorner& corner = s.Corners[c];
                    if (corner.VertexIndex < uint32_t(s.Vertices.NValues))
                        __builtin_prefetch(&s.Vertices[int(corner.VertexIndex)]);
                    if (corner.NormalIndex < uint32_t(s.Normals.NValues))
                        __builtin_prefetch(&s.Normals[int(corner.NormalIndex)]);
                }
        }
    }
}

// The flood fill from face `start` (eligible, editable) with source polygon
// restriction `polygon` (-1 none) and gather radius R.
cVec3 FloodFill(PaintScene& s, int start, int polygon, float R, const cVec3& startNormal, bool paintHidden) {
    const StrokeState& st = Stroke;
    const float scale = s.DisplayScale;
    GatheredFaces& set = DabFaceSet;
    static DynArray<int> listA, listB, around;
    static DynArray<const UniHash<int, int>::Node*> loops;
    static DynArray<LoopHead> heads;
    // Sculpting strokes move vertices (DisplacedVertices); painting ones
    // leave the table empty, and a look-up in it per corner is then wasted.
    const bool displaced = set.DisplacedVertices.NodesInUse() > 0;
    DynArray<int>* frontier = &listA;
    DynArray<int>* next = &listB;
    const int faceCount = s.Faces.NValues;
    frontier->NValues = next->NValues = 0;
    frontier->Add(start);
    set.Faces.Add(start);
    // The start face's area is left to the smallest-dab rule.
    set.FaceAreas.Add(-1.0f);
    s.Faces[start].Flags |= kGatherVisited;
    // The faces the brush path lies on, which the walk over neighbours may
    // not reach (across a seam).
    if (st.DirectPoints && !BrushPath.empty())
        for (int g : PathSeedFaces()) {
            if (g < 0 || g >= faceCount) continue;
            FacePatch& gf = s.Faces[g];
            if ((gf.Flags & kGatherVisited) || !Eligible(s, gf, paintHidden, true)) continue;
            if (polygon != -1 && s.MapFaceIndex(g) != polygon) continue;
            frontier->Add(g);
            set.Faces.Add(g);
            set.FaceAreas.Add(-1.0f);
            gf.Flags |= kGatherVisited;
        }
    cVec3 sum = startNormal;

    while (frontier->NValues > 0) {
        PrefetchRing(s, *frontier, around, loops, heads);
        // The k-th neighbour in range of this ring, as the sweep listed them.
        int k = -1;
        for (int g : *frontier) {
            const FacePatch& gf = s.Faces[g];
            const int neighbours[4] = {gf.NeighbourBelow, gf.NeighbourAbove, gf.NeighbourLeft, gf.NeighbourRight};
            for (int h : neighbours) {
                if (h < 0 || h >= faceCount) continue;
                const LoopHead& head = heads[++k];
                FacePatch& hf = s.Faces[h];
                if ((hf.Flags & kGatherVisited) || !Eligible(s, hf, paintHidden, true)) continue;
                if (polygon != -1 && s.MapFaceIndex(h) != polygon) continue;
                FaceQuad q;
                if (!LoadQuad(s, head, displaced, q)) continue;
                const cVec3 c = (q.position[0] + q.position[1] + q.position[2] + q.position[3]) * 0.25f;
                float r = 0;
                for (const cVec3& p : q.position) r = std::max(r, p.Distance(c));
                r *= scale;
                float t = 0;
                const cVec3 o = GetStrokeOffset(c * scale, t);
                const float d3 = o.Length();
                const cVec3 inPlane = o - st.PenNormal * o.Dot(st.PenNormal);
                if (!(inPlane.Length() < r + R) && polygon == -1) continue;
                next->Add(h);
                set.Faces.Add(h);
                set.FaceAreas.Add(QuadArea(q, head.longer));
                hf.Flags |= kGatherVisited;
                for (int j = 0; j < 4; ++j) {
                    const int corner = q.corners[j];
                    const int v = int(s.Corners[corner].VertexIndex);
                    scene::SceneVertex& vx = s.Vertices[v];
                    if (!(vx.Weight < 2.0f)) continue;
                    const cVec3 p = q.position[j] * scale;
                    const float d = polygon != -1 ? 0.0f : GetStrokeDistance(p);
                    const cVec3 n =
                        displaced ? StrokeCornerNormal(s, corner) : NormalOf(s, s.Corners[corner].NormalIndex);
                    const float w = st.ViewDir.Dot(n) > 0 ? 1e-7f : 1.0f;
                    if (d3 < r + R) sum += n * (w / (d + 2.0f));
                    if (d < R || polygon != -1) {
                        vx.Weight = kFloodMark;
                        set.Vertices.Add(MakeVertex(s, corner, p, d));
                        set.InnerVertices.Add(v);
                    }
                }
            }
        }
        std::swap(frontier, next);
        next->NValues = 0;
    }
    for (int f : set.Faces) s.Faces[f].Flags &= uint8_t(~kGatherVisited);
    for (int v : set.InnerVertices) s.Vertices[v].Weight = 1.0f;
    const cVec3 n = Normalised(sum);
    return n.LengthSq() > 0 ? n : cVec3(0, 1, 0);
}

// Visits the faces of texture set `set` listed in the UV grid cells from
// (ix0, iy0) over spanX x spanY more (the grid repeats every 64 cells),
// leaving out faces already marked visited; the visitor marks what it takes.
template <class Visit>
void ForEachUVGridFace(PaintScene& s, int ix0, int iy0, int spanX, int spanY, int set, Visit&& visit) {
    for (int j = 0; j <= spanY; ++j)
        for (int i = 0; i <= spanX; ++i) {
            const UniKey2 key{uint32_t((ix0 + i) & 63), uint32_t((iy0 + j) & 63)};
            UniHash<UniKey2, int>::Iterator it;
            s.UVGridFaces.BeginKey(key, it);
            while (const int* fp = s.UVGridFaces.NextValue(it)) {
                const int face = *fp;
                if (face < 0 || face >= s.Faces.NValues) continue;
                FacePatch& f = s.Faces[face];
                if (f.TextureSet != set || (f.Flags & kGatherVisited)) continue;
                visit(face, f);
            }
        }
}

// Counts each edge of the face once for the border test.
void CountFaceEdges(const PaintScene& s, int face) {
    scene::ForEachLoopPair(s, face, [&](int a, int b) {
        if (ValidCorner(s, a) && ValidCorner(s, b))
            g_edges.Count(int(s.Corners[a].VertexIndex), int(s.Corners[b].VertexIndex));
    });
}

// Lists the face's vertices not listed yet (at their scaled positions, each
// also a candidate inner vertex) and counts its edges; answers how many valid
// corners the face has.
int ListFaceVertices(const PaintScene& s, int face, UniHash<int, int>& seen, UniHash<int, int>& inner) {
    int corners = 0;
    scene::ForEachFaceCorner(s, face, [&](int, int corner) {
        if (!ValidCorner(s, corner)) return true;
        ++corners;
        const int v = int(s.Corners[corner].VertexIndex);
        if (!seen.Get(v)) {
            seen.Add(v, 1);
            DabFaceSet.Vertices.Add(MakeVertex(s, corner, s.Vertices[v].Position * s.DisplayScale, 0));
            inner.Add(v, 1);
        }
        return true;
    });
    CountFaceEdges(s, face);
    return corners;
}

// Fills the inner list from the vertices in order, leaving out those on an
// edge that is not shared by exactly two gathered faces.
template <class IsMarked, class Unmark>
void CollectInner(IsMarked&& isMarked, Unmark&& unmark) {
    g_edges.ForEachBorderVertex(unmark);
    for (const DabVertex& d : DabFaceSet.Vertices)
        if (isMarked(d.Vertex)) DabFaceSet.InnerVertices.Add(d.Vertex);
}

}  // namespace

DynArray<int>& PathSeedFaces() {
    static DynArray<int> faces;
    return faces;
}

PaintScene& StrokeScene() { return Stroke.Scene ? *Stroke.Scene : scene::AppScene; }

cVec3 StrokeVertexPosition(const PaintScene& s, int vertex) {
    if (const DisplacedVertex* d = DabFaceSet.DisplacedVertices.Get(vertex)) return d->Position;
    return s.Vertices[vertex].Position;
}

int DabFaceCount() { return DabFaceSet.Faces.NValues; }
int DabFace(int i) { return i >= 0 && i < DabFaceSet.Faces.NValues ? DabFaceSet.Faces[i] : -1; }

// ---------------------------------------------------------------- the dab

cVec3 ApplyStrokeOperation() {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    if (st.Pick && st.Pick->TextureHit) return GatherFacesInUV();
    DabFaceSet.ClearLists();
    SetupStrokeCurve();
    const bool paintHidden = PaintsHidden();
    if (!st.Pick || !st.Pick->Hit) {
        scene::MinRadiusFromTexelSize(s);
        return cVec3(0, 0, 0);
    }
    const int f = st.Pick->Face;
    if (f == -1) return st.PenNormal;
    if (f < 0 || f >= s.Faces.NValues || !s.Faces[f].Paintable) return cVec3(0, 0, 0);
    int polygon = s.MapFaceIndex(f);
    if (StrokeMode == 9) {
        if (polygon == -1) return cVec3(0, 0, 0);
    } else {
        polygon = -1;
    }
    // The start normal: the corner normals of the face under the pen.
    cVec3 start(0, 0, 0);
    scene::ForEachFaceCorner(s, f, [&](int, int corner) {
        if (ValidCorner(s, corner)) start += StrokeCornerNormal(s, corner);
        return true;
    });
    start = Normalised(start);

    float R = std::max(std::max(st.Radius, st.PrevRadius), 2.0f);
    if (StrokeMode != 0 && StrokeMode != 4 && StrokeMode != 5) R = ui::opt::GeneralPen.PenRadius;
    if (!ui::opt::PickVertMode2 && StrokeMode != 9) return GatherFacesInBox();
    const cVec3 n = FloodFill(s, f, polygon, R, start, paintHidden);
    scene::MinRadiusFromTexelSize(s);
    return n;
}

cVec3 GatherFacesInBox() {
    PaintScene& s = StrokeScene();
    const StrokeState& st = Stroke;
    const bool paintHidden = PaintsHidden();
    const float R = std::max(st.Radius, st.PrevRadius);
    const float scale = s.DisplayScale;

    comms::cBounds query = comms::cBounds::Empty();
    const bool withPath = !BrushPath.empty();
    if (withPath) {
        for (const BrushPathPoint& p : BrushPath) {
            const cVec3 e(p.Radius, p.Radius, p.Radius);
            query.Extend(p.Position - e);
            query.Extend(p.Position + e);
        }
    } else {
        const cVec3 ep(st.PrevRadius, st.PrevRadius, st.PrevRadius), ec(st.Radius, st.Radius, st.Radius);
        query.Extend(st.PrevPoint - ep);
        query.Extend(st.PrevPoint + ep);
        query.Extend(st.CurPoint - ec);
        query.Extend(st.CurPoint + ec);
    }

    DabFaceSet.ClearLists();
    g_boxMarks.Clear();
    g_boxMarks.Rehash(g_boxBuckets);
    g_edges.Reset(uint32_t(g_boxBuckets));
    cVec3 sum(0, 0, 0);
    if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(s);

    // Marks: kInReach the vertex lies near the dab (it accepts every face
    // that shares it), kListed it has its record. A vertex listed through a
    // face accepted elsewhere accepts nothing by itself.
    auto visitFace = [&](int face) {
        if (face < 0 || face >= s.Faces.NValues) return;
        const FacePatch& fp = s.Faces[face];
        if (!Eligible(s, fp, paintHidden, false)) return;
        comms::cBounds box = comms::cBounds::Empty();
        int corners = 0;
        scene::ForEachFaceCorner(s, face, [&](int, int c) {
            if (!ValidCorner(s, c)) return true;
            box.Extend(StrokeVertexPosition(s, int(s.Corners[c].VertexIndex)) * scale);
            ++corners;
            return true;
        });
        if (corners == 0) return;
        bool accepted = false;
        if (withPath) {
            accepted = StrokeTouchesBox(BrushPath, box.min, box.max);
        } else {
            const float h = box.GetSize().Length() * 0.5f;
            scene::ForEachFaceCorner(s, face, [&](int, int c) {
                if (!ValidCorner(s, c)) return true;
                const int v = int(s.Corners[c].VertexIndex);
                int* mark = g_boxMarks.Get(v);
                if (mark && (*mark & kInReach)) {
                    accepted = true;
                    return false;
                }
                float t = 0;
                if (GetStrokeOffset(StrokeVertexPosition(s, v) * scale, t).Length() < R + h) {
                    if (mark) *mark |= kInReach;
                    else g_boxMarks.Add(v, kInReach);
                    accepted = true;
                    return false;
                }
                return true;
            });
        }
        if (!accepted) return;
        scene::ForEachFaceCorner(s, face, [&](int, int c) {
            if (!ValidCorner(s, c)) return true;
            const int v = int(s.Corners[c].VertexIndex);
            int* mark = g_boxMarks.Get(v);
            if (mark && (*mark & kListed)) return true;
            if (mark) *mark |= kListed;
            else g_boxMarks.Add(v, kListed);
            const cVec3 n = StrokeCornerNormal(s, c);
            sum += st.ViewDir.Dot(n) >= 0 ? n * 1e-5f : n;
            DabFaceSet.Vertices.Add(MakeVertex(s, c, StrokeVertexPosition(s, v) * scale, 0.0f));
            return true;
        });
        CountFaceEdges(s, face);
        DabFaceSet.Faces.Add(face);
    };

    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator coarse;
    s.CoarseCellBounds.Begin(coarse);
    while (const auto* cnode = s.CoarseCellBounds.NextNode(coarse)) {
        if (!BoxesMeet(cnode->value.Box, query)) continue;
        UniHash<UniKey3, UniKey3>::Iterator fine;
        s.CoarseCellRecords.BeginKey(cnode->key, fine);
        while (const UniKey3* cell = s.CoarseCellRecords.NextValue(fine)) {
            const scene::CellBoundsRecord* r = s.CellBounds.Get(*cell);
            if (!r || !BoxesMeet(r->Box, query)) continue;
            UniHash<UniKey3, int>::Iterator faces;
            s.CellFaces.BeginKey(*cell, faces);
            while (const int* face = s.CellFaces.NextValue(faces)) visitFace(*face);
        }
    }

    CollectInner([](int v) { const int* m = g_boxMarks.Get(v); return m && *m != 0; },
                 [](int v) {
                     if (int* m = g_boxMarks.Get(v)) *m = 0;
                 });
    g_boxMarks.Clear();
    g_boxBuckets = DabFaceSet.InnerVertices.NValues + 100;
    scene::MinRadiusFromTexelSize(s);
    return Normalised(sum);
}

cVec3 GatherFacesInUV() {
    PaintScene& s = StrokeScene();
    const StrokeState& st = Stroke;
    const cVec3 none(0, 0, -1);
    DabFaceSet.ClearLists();
    SetupStrokeCurve();
    const int set = s.ActiveTextureSet;
    int texelsX = 0, texelsY = 0;
    if (!TextureSetTexels(s, set, &texelsX, &texelsY)) return none;
    const float W = float(texelsX), H = float(texelsY);
    if (!(W > 0) || !(H > 0)) return none;

    const cVec3 centre = (st.PrevPoint + st.CurPoint) * 0.5f;
    const float e = (st.Radius + st.PrevRadius) * 1.2f;
    const float width = std::fabs(st.CurPoint.x - st.PrevPoint.x) + e;
    const float height = std::fabs(st.CurPoint.y - st.PrevPoint.y) + e;
    const float x0 = centre.x - width * 0.5f, y0 = centre.y - height * 0.5f;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(width) || !std::isfinite(height)) return none;
    // The cells repeat every 64: a wider range visits nothing new.
    const double cx0 = std::floor(double(x0) / W * 64.0), cy0 = std::floor(double(y0) / H * 64.0);
    const int spanX = int(std::min(63.0, std::floor(double(x0 + width) / W * 64.0) - cx0));
    const int spanY = int(std::min(63.0, std::floor(double(y0 + height) / H * 64.0) - cy0));
    const int ix0 = int(std::fmod(cx0, 64.0)), iy0 = int(std::fmod(cy0, 64.0));

    const uint32_t buckets = uint32_t(std::min(s.Faces.NValues / 2 + 100, 20000));
    static UniHash<int, int> seen{32}, inner{32};
    seen.Clear();
    seen.Rehash(int(buckets));
    inner.Clear();
    inner.Rehash(int(buckets));
    g_edges.Reset(buckets);
    const float G = std::max(st.Radius, st.PrevRadius) * 1.5f;
    const float fracW = width / W, fracH = height / H;
    const float ux0 = x0 / W, vy0 = y0 / H;
    auto frac = [](float v) { return v - std::floor(v); };

    ForEachUVGridFace(s, ix0, iy0, spanX, spanY, set, [&](int face, FacePatch& f) {
        cVec3 c(0, 0, 0), all(0, 0, 0);
        int inside = 0, corners = 0;
        scene::ForEachFaceCorner(s, face, [&](int, int corner) {
            if (!ValidCorner(s, corner)) return true;
            const scene::FaceCorner& fc = s.Corners[corner];
            const cVec3 texel(fc.U * W, fc.V * H, 0);
            all += texel;
            ++corners;
            if (frac(fc.U - ux0) < fracW && frac(fc.V - vy0) < fracH) {
                c += texel;
                ++inside;
            }
            return true;
        });
        if (corners == 0) return;
        // A dab smaller than the face can lie inside it with no corner in
        // its rectangle: the face's own middle and reach decide then.
        c = inside > 0 ? c / float(inside) : all / float(corners);
        float r = 0;
        scene::ForEachFaceCorner(s, face, [&](int, int corner) {
            if (ValidCorner(s, corner))
                r = std::max(r, cVec3(s.Corners[corner].U * W, s.Corners[corner].V * H, 0).Distance(c));
            return true;
        });
        float p[2] = {c.x, c.y};
        WrapTexelCoordsToTile(p);
        float t = 0;
        if (!(GetStrokeOffset(cVec3(p[0], p[1], 0), t).Length() < G + r)) return;
        f.Flags |= kGatherVisited;
        DabFaceSet.Faces.Add(face);
        ListFaceVertices(s, face, seen, inner);
    });
    for (int f : DabFaceSet.Faces) s.Faces[f].Flags &= uint8_t(~kGatherVisited);
    CollectInner([](int v) { const int* m = inner.Get(v); return m && *m != 0; },
                 [](int v) {
                     if (int* m = inner.Get(v)) *m = 0;
                 });
    scene::MinRadiusFromTexelSize(s);
    return none;
}

void GatherFacesInWorldBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    PaintScene& s = StrokeScene();
    const comms::cBounds query(cVec3(minX, minY, minZ), cVec3(maxX, maxY, maxZ));
    DabFaceSet.ClearLists();
    static UniHash<int, int> seen{32}, inner{32};
    const uint32_t buckets = uint32_t(std::min(s.Faces.NValues / 2 + 100, 20000));
    seen.Clear();
    seen.Rehash(int(buckets));
    inner.Clear();
    inner.Rehash(int(buckets));
    g_edges.Reset(buckets);
    if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(s);
    UniHash<UniKey3, scene::CellBoundsRecord>::Iterator cells;
    s.CellBounds.Begin(cells);
    while (const auto* cell = s.CellBounds.NextNode(cells)) {
        if (!BoxesMeet(cell->value.Box, query)) continue;
        UniHash<UniKey3, int>::Iterator faces;
        s.CellFaces.BeginKey(cell->key, faces);
        while (const int* fp = s.CellFaces.NextValue(faces)) {
            const int face = *fp;
            if (face < 0 || face >= s.Faces.NValues) continue;
            const FacePatch& f = s.Faces[face];
            if (!f.Paintable || !f.Visible) continue;
            if (ListFaceVertices(s, face, seen, inner) > 0) DabFaceSet.Faces.Add(face);
        }
    }
    CollectInner([](int v) { const int* m = inner.Get(v); return m && *m != 0; },
                 [](int v) {
                     if (int* m = inner.Get(v)) *m = 0;
                 });
    scene::MinRadiusFromTexelSize(s);
}

void GatherObjectFaces(int material, int subObject) {
    PaintScene& s = StrokeScene();
    GatheredMaterial = material;
    GatheredSubObject = subObject;
    DabFaceSet.ClearLists();
    for (scene::SceneVertex& v : s.Vertices) v.Mark = 0;
    for (int face = 0; face < s.Faces.NValues; ++face) {
        const FacePatch& f = s.Faces[face];
        if (!f.Visible || !f.Paintable) continue;
        if (material != -1 && f.Material != material) continue;
        if (subObject != -1 && f.SubObject != subObject) continue;
        DabFaceSet.Faces.Add(face);
        scene::ForEachLoopEntry(s, face, [&](int corner) {
            if (!ValidCorner(s, corner)) return;
            const int v = int(s.Corners[corner].VertexIndex);
            if (s.Vertices[v].Mark) return;
            s.Vertices[v].Mark = 1;
            DabFaceSet.Vertices.Add(MakeVertex(s, corner, s.Vertices[v].Position, 0));
            DabFaceSet.InnerVertices.Add(v);
        });
    }
    for (scene::SceneVertex& v : s.Vertices) v.Mark = 0;
}


// ---------------------------------------------------------------- screen rectangles

bool RectsMeet(const Rect& a, const Rect& b) {
    return !(a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height);
}

bool RectMeetsWrapped(const Rect& a, const Rect& b, float periodX, float periodY) {
    if (RectsMeet(a, b)) return true;
    float ax = a.x + a.width * 0.5f, ay = a.y + a.height * 0.5f;
    const float bx = b.x + b.width * 0.5f, by = b.y + b.height * 0.5f;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
    float dx = 0, dy = 0;
    // Each loop brings the centres closer; a period too small to move the
    // float stops it.
    auto towards = [](float& c, float target, float period, float& d) {
        if (!(period > 0) || !std::isfinite(period)) return;
        for (int n = 0; n < 1 << 20 && std::fabs(c - target) > std::fabs(c + period - target); ++n) {
            c += period;
            d += period;
        }
        for (int n = 0; n < 1 << 20 && std::fabs(c - target) > std::fabs(c - period - target); ++n) {
            c -= period;
            d -= period;
        }
    };
    towards(ax, bx, periodX, dx);
    towards(ay, by, periodY, dy);
    return RectsMeet(Rect{a.x + dx, a.y + dy, a.width, a.height}, b);
}

bool CellBoxMeetsRect(const Rect& rect, const cVec3& boxMin, const cVec3& boxMax, float scale) {
    const cVec3 lo = boxMin * scale, extent = (boxMax - boxMin) * scale;
    float x0 = 100000, y0 = 100000, x1 = -100000, y1 = -100000;
    for (int k = 0; k < 8; ++k) {
        cVec3 p(lo.x + ((k & 1) ? extent.x : 0), lo.y + ((k & 2) ? extent.y : 0), lo.z + ((k & 4) ? extent.z : 0));
        WorldToScreenClipped(p);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return RectsMeet(Rect{x0, y0, x1 - x0, y1 - y0}, rect);
}

namespace {

bool UsableRect(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width >= 0 && r.height >= 0;
}

// The working tables of one collection: the vertices met (1 while they may
// be inner vertices) and the edge counts.
UniHash<int, int> g_rectVertices{32};

uint32_t g_rectBuckets = 0;

void ResetRectTables(uint32_t buckets) {
    DabFaceSet.ClearLists();
    g_rectVertices.Clear();
    if (buckets != g_rectBuckets) {
        g_rectVertices.Rehash(int(buckets));
        g_rectBuckets = buckets;
    }
    g_edges.Reset(buckets);
}

// The face's corner loop as FaceCorners stores it (the first corner again
// at the end), read once per face.
DynArray<int> g_ring;

void ReadRing(const PaintScene& s, int face) {
    g_ring.NValues = 0;
    scene::ForEachLoopEntry(s, face, [](int corner) { g_ring.Add(corner); });
}

// The ring's corners into the lists: each new vertex once, every loop edge
// counted for the border rule. False when the face gave no corner.
bool AddRectFace(const PaintScene& s) {
    int corners = 0;
    const int n = g_ring.NValues;
    for (int k = 0; k < n; ++k) {
        const int corner = g_ring[k];
        if (k > 0 && corner == g_ring[0]) continue;
        if (!ValidCorner(s, corner)) continue;
        ++corners;
        const int v = int(s.Corners[corner].VertexIndex);
        if (!g_rectVertices.Get(v)) {
            g_rectVertices.Add(v, 1);
            DabFaceSet.Vertices.Add(MakeVertex(s, corner, s.Vertices[v].Position * s.DisplayScale, 0));
        }
    }
    // An edge counts once per face, even where a degenerate loop runs it twice.
    auto edge = [&](int k, uint32_t& a, uint32_t& b) {
        if (!ValidCorner(s, g_ring[k - 1]) || !ValidCorner(s, g_ring[k])) return false;
        a = s.Corners[g_ring[k - 1]].VertexIndex;
        b = s.Corners[g_ring[k]].VertexIndex;
        if (a > b) std::swap(a, b);
        return true;
    };
    for (int k = 1; k < n; ++k) {
        uint32_t a, b;
        if (!edge(k, a, b)) continue;
        bool repeated = false;
        for (int j = 1; j < k && !repeated; ++j) {
            uint32_t c, d;
            repeated = edge(j, c, d) && c == a && d == b;
        }
        if (!repeated) g_edges.Count(int(a), int(b));
    }
    return corners > 0;
}

void FinishRectCollection(bool depth) {
    CollectInner([](int v) { const int* m = g_rectVertices.Get(v); return m && *m != 0; },
                 [](int v) {
                     if (int* m = g_rectVertices.Get(v)) *m = 0;
                 });
    FreeShapeBuffers();
    if (ShapeMode == 5 || ShapeMode == 2 || ShapeMode == 3) BuildShapeMaskBuffer();
    if (depth && ShapeMode != 0 && IgnoreBackfaces) BuildShapeDepthBuffer();
}

}  // namespace

void CollectFacesInRect(Rect rect) {
    PaintScene& s = StrokeScene();
    if (Stroke.Pick && Stroke.Pick->TextureHit) {
        CollectFacesInUVRect(rect);
        return;
    }
    ResetRectTables(uint32_t(s.Faces.NValues / 2 + 100));
    if (s.Faces.NValues == 0) {
        if (ShapeMode != 0 && IgnoreBackfaces) BuildShapeDepthBuffer();
        return;
    }
    if (UsableRect(rect)) {
        if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(s);
        const float scale = s.DisplayScale;
        UniHash<UniKey3, scene::CellBoundsRecord>::Iterator cells;
        s.CellBounds.Begin(cells);
        while (const auto* cell = s.CellBounds.NextNode(cells)) {
            if (!CellBoxMeetsRect(rect, cell->value.Box.min, cell->value.Box.max, 1.0f)) continue;
            UniHash<UniKey3, int>::Iterator faces;
            s.CellFaces.BeginKey(cell->key, faces);
            while (const int* fp = s.CellFaces.NextValue(faces)) {
                const int face = *fp;
                if (face < 0 || face >= s.Faces.NValues || !s.Faces[face].Visible) continue;
                // A face is filed under one cell: it cannot come twice.
                ReadRing(s, face);
                float x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
                for (int k = 1; k < g_ring.NValues; ++k) {
                    const int corner = g_ring[k];
                    if (!ValidCorner(s, corner)) continue;
                    const cVec3 p = WorldToScreenCopy(s.Vertices[int(s.Corners[corner].VertexIndex)].Position * scale);
                    x0 = std::min(x0, p.x);
                    y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x);
                    y1 = std::max(y1, p.y);
                }
                if (!RectsMeet(Rect{x0, y0, x1 - x0, y1 - y0}, rect)) continue;
                if (AddRectFace(s)) DabFaceSet.Faces.Add(face);
            }
        }
    }
    FinishRectCollection(true);
}

void CollectFacesInUVRect(Rect rect) {
    PaintScene& s = StrokeScene();
    float ua = rect.x, va = rect.y, ub = rect.x + rect.width, vb = rect.y + rect.height;
    ui::ScreenToUV(ua, va);
    ui::ScreenToUV(ub, vb);
    if (va > vb) std::swap(va, vb);
    const Rect uvRect{ua, va, ub - ua, vb - va};
    ResetRectTables(uint32_t(std::min(s.Faces.NValues / 2 + 100, 20000)));
    if (UsableRect(rect) && UsableRect(uvRect) && s.Faces.NValues > 0) {
        const double cx0 = std::floor(double(ua) * 64.0), cy0 = std::floor(double(va) * 64.0);
        // The cell grid repeats every 64 cells: more visits nothing new.
        const int spanX = int(std::min(63.0, std::floor(double(ub) * 64.0) - cx0));
        const int spanY = int(std::min(63.0, std::floor(double(vb) * 64.0) - cy0));
        const int ix0 = int(std::fmod(cx0, 64.0)) & 63, iy0 = int(std::fmod(cy0, 64.0)) & 63;
        const int set = s.ActiveTextureSet;
        ForEachUVGridFace(s, ix0, iy0, spanX, spanY, set, [&](int face, FacePatch& f) {
            float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
            float hi[2] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
            ReadRing(s, face);
            for (int corner : g_ring) {
                if (corner < 0 || corner >= s.Corners.NValues) continue;
                const scene::FaceCorner& c = s.Corners[corner];
                lo[0] = std::min(lo[0], c.U);
                lo[1] = std::min(lo[1], c.V);
                hi[0] = std::max(hi[0], c.U);
                hi[1] = std::max(hi[1], c.V);
            }
            if (!(hi[0] >= lo[0]) || !(hi[1] >= lo[1])) return;
            float wrapped[2] = {lo[0], lo[1]};
            WrapUVToTile(wrapped);
            if (!RectMeetsWrapped(Rect{wrapped[0], wrapped[1], hi[0] - lo[0], hi[1] - lo[1]}, uvRect, 1.0f,
                                  1.0f))
                return;
            f.Flags |= kGatherVisited;
            DabFaceSet.Faces.Add(face);
            AddRectFace(s);
        });
        for (int f : DabFaceSet.Faces) s.Faces[f].Flags &= uint8_t(~kGatherVisited);
    }
    FinishRectCollection(false);
}

const UniHash<int, DisplacedVertex>* MovedVertices() {
    return DabFaceSet.DisplacedVertices.NodesInUse() > 0 ? &DabFaceSet.DisplacedVertices : nullptr;
}

}  // namespace paint

// The bevel of the selected edges of the retopology mesh: every vertex on
// them splits into one vertex per face sector, the edges become bands of
// faces, junctions of three or more get a cap, and the new vertices slide
// away from the old edges by the size the artist sets in a modal dialog.

#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/file/undo_store.h"
#include "ui/kit/modal_dialog.h"

namespace retopo {

using comms::cVec3;

// Bevels in three stages: BuildBevel changes the topology, BevelPreviewStep slides the new
// vertices while the dialog runs, and FinishBevel keeps or undoes the result. BevelBuilder first
// splits every vertex, then builds bands and caps from the old corner rings, and moves seams and
// corners last, because everything before that looks faces up by their old vertex numbers. The
// stages share g_preview, which pairs each new vertex with its start and direction, and BevelSize,
// the value behind the slider. The connectivity tables are not rebuilt here until FinishBevel
// accepts the edit.
float BevelSize = 1.0f;

namespace {

FloatSliderRange g_sizeRange{0.0f, 10.0f, 1.0f, 1.0f, 0};

// The preview state while the dialog is open.
struct BevelPreview {
    // Null outside a bevel, which makes BevelPreviewStep return at once.
    ClusteredMesh* mesh = nullptr;
    std::vector<int> verts;
    // Both run parallel to verts: entry i is the place where vertex verts[i] was made and the unit
    // or zero direction it slides in.
    std::vector<cVec3> start, direction;
    // The BevelSize last put on the mesh; the preview step does nothing while the two are equal.
    float applied = 0.0f;
};
BevelPreview g_preview;

// The length test also turns away NaN, since a comparison with NaN is false, and isfinite turns
// away infinity, so the result is a unit vector or the fallback.
cVec3 UnitOr(cVec3 v, const cVec3& fallback) {
    const float len = v.Length();
    return len > 1e-20f && std::isfinite(len) ? v * (1.0f / len) : fallback;
}

// One corner to move: in this face, the old vertex gives way to the made one. A split vertex
// leaves one record for each face around it.
struct Recorded {
    int face, vertex, made;
};

// The bevel's work on the mesh: the selected edges and their vertices, the
// new vertex of every (vertex, face) sector, and what each face takes.
struct BevelBuilder {
    explicit BevelBuilder(ClusteredMesh& mesh) : m(mesh) {}

    ClusteredMesh& m;
    // Both counts are taken before the bevel adds anything, so Valid turns down the vertices it
    // makes.
    const int V = m.Positions.NValues, F = m.Faces.NValues;
    PairTable selected{uint32_t(m.SelEdges.NValues * 2 + 4)};
    UniHash<int, int> edgesAt{uint32_t(m.SelEdges.NValues * 2 + 4)};  // vertex -> other end
    std::vector<uint8_t> inB = std::vector<uint8_t>(size_t(V), 0);
    // Has to stay declared after V, selected, edgesAt and inB: members are initialised in
    // declaration order, and this call reads V and fills the other three.
    std::vector<int> B = CollectSelectedEdges();  // the vertices on them
    std::vector<Recorded> recorded;
    UniHash<UniKey2, int> newOf{uint32_t(B.size() * 8 + 4)};  // (vertex, face) -> new vertex
    DynArray<int> ring;

    bool Valid(int v) const { return uint32_t(v) < uint32_t(V); }
    bool IsSelected(int a, int b) const { return selected.Get(EdgeKey(a, b)) != nullptr; }
    // A vertex that was not split in face f comes back unchanged; the bands and the caps recognise
    // unsplit corners by this.
    int Mapped(int x, int f) const {
        const int* v = newOf.Get(UniKey2(uint32_t(x), uint32_t(f)));
        return v ? *v : x;
    }
    // The first two faces on edge (a, b); returns how many it has, up to 2.
    int TwoFaces(int a, int b, int two[2]) const {
        // Slots without a face stay -1, so a border edge gives {f, -1} and returns 1. Faces beyond
        // the second are ignored.
        two[0] = two[1] = -1;
        int k = 0;
        ForEachRingEntry(m.EdgeFaces, EdgeKey(a, b), [&](int f) {
            if (k < 2) two[k++] = f;
        });
        return k;
    }

    // Each valid selected edge once; returns their vertices in order.
    std::vector<int> CollectSelectedEdges() {
        std::vector<int> vertices;
        for (const IntPair& e : m.SelEdges) {
            // The key is the same for both directions, so (3,7) and (7,3) count as one edge and
            // edgesAt.Count gives the true number of selected edges at a vertex.
            if (!Valid(e.a) || !Valid(e.b) || e.a == e.b || selected.Get(EdgeKey(e.a, e.b))) continue;
            selected.Add(EdgeKey(e.a, e.b), 1);
            edgesAt.Add(e.a, e.b), edgesAt.Add(e.b, e.a);
            for (int v : {e.a, e.b})
                if (!inB[size_t(v)]) inB[size_t(v)] = 1, vertices.push_back(v);
        }
        return vertices;
    }

    // The faces around p, one sector label per face: faces that meet across
    // an unselected edge share their sector. Returns the number of sectors.
    int LabelSectors(int p, std::vector<int>& faces, std::vector<int>& label) {
        std::vector<int> neighbours;
        ForEachRingEntry(m.VertNeighbours, p, [&](int w) { neighbours.push_back(w); });
        for (int w : neighbours)
            ForEachRingEntry(m.EdgeFaces, EdgeKey(p, w), [&](int f) {
                if (uint32_t(f) < uint32_t(F) && std::find(faces.begin(), faces.end(), f) == faces.end())
                    faces.push_back(f);
            });
        label.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) label[i] = int(i);
        auto slot = [&](int f) { return int(std::find(faces.begin(), faces.end(), f) - faces.begin()); };
        // Each face starts with its own label, and the smaller label crosses every unselected edge
        // until nothing changes. Labels only ever fall, so the loop ends. A single pass is not
        // enough, because the neighbours come in no particular order round p.
        for (bool changed = true; changed;) {
            changed = false;
            for (int w : neighbours) {
                if (IsSelected(p, w)) continue;
                int two[2];
                if (TwoFaces(p, w, two) != 2) continue;
                const int s0 = slot(two[0]), s1 = slot(two[1]);
                if (s0 >= int(faces.size()) || s1 >= int(faces.size()) || label[size_t(s0)] == label[size_t(s1)])
                    continue;
                label[size_t(s0)] = label[size_t(s1)] = std::min(label[size_t(s0)], label[size_t(s1)]);
                changed = true;
            }
        }
        // Closes the gaps left by merging, in order of first appearance: labels 0,0,2,2,4 become
        // 0,0,1,1,2 and the result is 3. The labels then serve as indices into the per-sector
        // arrays.
        std::vector<int> renumber;
        for (int& l : label) {
            auto it = std::find(renumber.begin(), renumber.end(), l);
            const int id = int(it - renumber.begin());
            if (it == renumber.end()) renumber.push_back(l);
            l = id;
        }
        return int(renumber.size());
    }

    // p splits into one vertex per sector, at p with the sector's normal,
    // sliding away from the selected edges in the preview.
    void SplitIntoSectors(int p) {
        std::vector<int> faces, label;
        const int j = LabelSectors(p, faces, label);
        // With one sector the selected edges do not separate the faces, as at the end of a
        // selected chain inside the mesh. The vertex stays whole and the band narrows to a point
        // there.
        if (j <= 1) return;
        std::vector<cVec3> n(size_t(j), cVec3(0, 0, 0)), g(size_t(j), cVec3(0, 0, 0));
        for (size_t i = 0; i < faces.size(); ++i) n[size_t(label[i])] += m.Faces[faces[i]].Normal;
        for (cVec3& x : n) x = UnitOr(x, cVec3(0, 0, 1));
        for (size_t i = 0; i < faces.size(); ++i) {
            const int k = m.GetFaceVertRing(faces[i], ring);
            for (int c = 0; c < k; ++c) {
                const int x = ring[c], y = ring[(c + 1) % k];
                if ((x != p && y != p) || !Valid(x) || !Valid(y) || !IsSelected(x, y)) continue;
                const cVec3 along = UnitOr(m.Positions[x] - m.Positions[y], cVec3(0, 0, 0));
                // Points from the selected side into the face when its ring runs counter-clockwise
                // about the normal: x=(0,0,0), y=(1,0,0) and normal (0,0,1) give (0,1,0). A sector
                // with two selected sides gets the sum, made a unit vector below; sides that
                // cancel out leave a vertex that does not slide.
                g[size_t(label[i])] += cVec3::Cross(along, n[size_t(label[i])]);
            }
        }
        std::vector<int> made(static_cast<size_t>(j), -1);
        for (int k = 0; k < j; ++k) {
            made[size_t(k)] = m.AddVertex(m.Positions[p], n[size_t(k)]);
            g_preview.verts.push_back(made[size_t(k)]);
            g_preview.start.push_back(m.Positions[p]);
            g_preview.direction.push_back(UnitOr(g[size_t(k)], cVec3(0, 0, 0)));
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            const int nv = made[size_t(label[i])];
            recorded.push_back(Recorded{faces[i], p, nv});
            newOf.Add(UniKey2(uint32_t(p), uint32_t(faces[i])), nv);
        }
    }

    // Bands along the selected edges.
    void AddBands() {
        // Runs after all splits, since a band needs the new vertices at both ends of its edge.
        for (const IntPair& e : m.SelEdges) {
            if (!Valid(e.a) || !Valid(e.b)) continue;
            int two[2];
            if (TwoFaces(e.a, e.b, two) != 2 || two[0] == two[1]) continue;
            const int f1 = two[0], f2 = two[1];
            const int n = m.GetFaceVertRing(f1, ring);
            int c = -1, d = -1;
            for (int i = 0; i < n && c < 0; ++i) {
                const int x = ring[i], y = ring[(i + 1) % n];
                // Takes the direction in which f1 runs along the edge, d to c. The band starts c
                // to d, against f1, which keeps the winding consistent.
                if (EdgeKey(x, y) == EdgeKey(e.a, e.b)) d = x, c = y;
            }
            if (c < 0) continue;
            const int raw[4] = {Mapped(c, f1), Mapped(d, f1), Mapped(d, f2), Mapped(c, f2)};
            std::vector<int> corners;
            // An unsplit end gives the same vertex on both sides and is merged: an unsplit d
            // leaves {c1, d, c2}, a triangle. With an unsplit c the repeat is at the two ends of
            // the list, which the next loop removes. If neither end was split, two corners remain
            // and there is no band.
            for (int v : raw)
                if (corners.empty() || corners.back() != v) corners.push_back(v);
            while (corners.size() > 1 && corners.back() == corners.front()) corners.pop_back();
            if (corners.size() < 3) continue;
            const int band = m.AddFace(0, m.Faces[f1].Group, m.Faces[f1].UVSet);
            m.SetFaceVerts(band, corners.data(), int(corners.size()));
        }
    }

    // A cap at p when three or more selected edges meet there: the walk
    // round p from face to face gathers p's new vertices.
    void AddCap(int p) {
        if (edgesAt.Count(p) <= 2) return;
        std::vector<int> around;
        ForEachRingEntry(m.VertNeighbours, p, [&](int w) { around.push_back(w); });
        int startEdge = -1, current = -1;
        for (int w : around) {
            int two[2];
            if (TwoFaces(p, w, two) != 2) continue;
            const int n = m.GetFaceVertRing(two[0], ring);
            bool towards = false;
            for (int i = 0; i < n; ++i) towards = towards || (ring[i] == w && ring[(i + 1) % n] == p);
            // Starts in the face whose ring leaves p towards w, given consistent winding. This
            // fixes the sense of the walk round p, and with it the way the cap faces.
            startEdge = w, current = towards ? two[1] : two[0];
            break;
        }
        if (startEdge < 0) return;
        std::vector<int> walk{Mapped(p, current)};
        int crossed = startEdge;
        bool closed = false, broken = false;
        int last = current;
        // The neighbours are not in ring order, so one pass may cross several edges or just one.
        // The limit ends a walk that neither closes nor breaks.
        for (int pass = 0; pass < 500 && !closed && !broken; ++pass) {
            for (int w : around) {
                if (w == crossed) continue;
                int two[2];
                TwoFaces(p, w, two);
                if (two[0] != current && two[1] != current) continue;
                const int other = two[0] == current ? two[1] : two[0];
                // An open border: the sectors do not surround p, so there is no cap.
                if (other < 0) {
                    broken = true;
                    break;
                }
                const int nv = Mapped(p, other);
                if (nv == p) {
                    broken = true;
                    break;
                }
                current = last = other, crossed = w;
                // Faces of one sector share their new vertex, so it is listed once. Sectors A, B,
                // C give A, B, C, A; the repeated A closes the walk and is popped.
                if (walk.back() != nv) walk.push_back(nv);
                if (walk.size() > 1 && walk.back() == walk.front()) {
                    closed = true;
                    break;
                }
            }
        }
        if (!closed) return;
        walk.pop_back();
        if (walk.size() < 3) return;
        const int cap = m.AddFace(0, m.Faces[last].Group, m.Faces[last].UVSet);
        m.SetFaceVerts(cap, walk.data(), int(walk.size()));
    }

    // Seams follow the split corners.
    void MoveSeams() {
        // Has to run before MoveCorners, because the rings must still hold the old vertices for
        // the seam lookup. If seam (3,7) has 3 replaced by 20 in one face and by 21 in the other,
        // both (20,7) and (21,7) become seams.
        for (const Recorded& r : recorded) {
            const int n = m.GetFaceVertRing(r.face, ring);
            for (int i = 0; i < n; ++i) {
                const int x = ring[i], y = ring[(i + 1) % n];
                if ((x != r.vertex && y != r.vertex) || !m.SeamEdges.Get(EdgeKey(x, y))) continue;
                const int mx = Mapped(x, r.face), my = Mapped(y, r.face);
                if (mx == x && my == y) continue;
                const UniKey2 key = EdgeKey(mx, my);
                // When both ends of a side were split, their two records lead to the same key, so
                // it is taken out before it is added again.
                m.SeamEdges.RemoveNth(key, -1);
                m.SeamEdges.Add(key, 1);
            }
        }
    }

    // Corners move onto the new vertices.
    void MoveCorners() {
        DynArray<int> uvRing;
        for (const Recorded& r : recorded) {
            // The ring is read afresh for each record, so a face with several split corners keeps
            // the replacements made by earlier records.
            const int n = m.GetFaceVertRing(r.face, ring);
            bool changed = false;
            for (int& v : ring)
                if (v == r.vertex) v = r.made, changed = true;
            if (changed) m.SetFaceVerts(r.face, ring);
            // The UV vertices name the mesh vertex they belong to, and that reference moves along
            // with the corner.
            if (m.GetFaceUVRing(r.face, uvRing) == n)
                for (int t : uvRing)
                    if (uint32_t(t) < uint32_t(m.UVVerts.NValues) && m.UVVerts[t].Vert == r.vertex)
                        m.UVVerts[t].Vert = r.made;
        }
    }
};

}  // namespace

QUIL_MEMBERS(BevelParam)
SetPendingStatic();
AddMember<CtrlFSlider>(&BevelSize, "BevelSize", "float", sizeof(float), &g_sizeRange);
QUIL_MEMBERS_END

BevelParam::BevelParam() {
    // Runs at the first GlobalBevelParam call, which in Bevel comes after BuildBevel. It therefore
    // replaces the -1 in applied by 0, which still differs from a BevelSize of 1, so the first
    // preview step moves the vertices.
    RegisterMembers();
    BevelSize = 1.0f;
    g_preview.applied = 0.0f;
}

// The record is built once, so the size is not set back to 1 by opening the dialog again.
BevelParam& GlobalBevelParam() {
    static BevelParam record;
    return record;
}

void BuildBevel(ClusteredMesh& m) {
    PushRetopoUndo(0);
    // The selection has to be final before BevelBuilder is constructed, as its initialisers
    // collect the edges and size the tables from it.
    m.SymmetrizeSelEdges();
    m.MirrorSelEdgeVerts();
    g_preview = BevelPreview{};
    g_preview.mesh = &m;
    g_preview.applied = -1.0f;
    BevelBuilder bevel(m);
    for (int p : bevel.B) bevel.SplitIntoSectors(p);
    bevel.AddBands();
    for (int p : bevel.B) bevel.AddCap(p);
    bevel.MoveSeams();
    bevel.MoveCorners();
    m.Changed = true;
}

void BevelPreviewStep() {
    BevelPreview& s = g_preview;
    if (!s.mesh || BevelSize == s.applied) return;
    const float size = std::isfinite(BevelSize) ? std::max(BevelSize, 0.001f) : 0.001f;
    ClusteredMesh& m = *s.mesh;
    // Positions are worked out from the start, not from the last preview, so moving the slider
    // back and forth adds up no error. At least 0.001 is used, so size 0 still moves a vertex that
    // has a direction.
    for (size_t i = 0; i < s.verts.size(); ++i)
        if (uint32_t(s.verts[i]) < uint32_t(m.Positions.NValues))
            m.Positions[s.verts[i]] = s.start[i] + s.direction[i] * size;
    // Stores the slider's value and not the clamped size; otherwise a slider at 0 would differ
    // from 0.001 and redo the work at every step.
    s.applied = BevelSize;
    // Works before the tables are rebuilt, because UpdateNormals reads the face rings alone.
    m.UpdateNormals(true);
    m.Changed = true;
}

void FinishBevel(ClusteredMesh& m, int answer) {
    if (answer == 1) {
        // Comes first because the tables still describe the faces before the split. It also parks
        // the split vertices, which no face uses any more.
        m.RebuildConnectivity();
        m.ValidateTopology(false);
        m.RebuildFaceIndex();
        m.UpdateNormals(true);
        m.SelEdges.NValues = 0;
    } else {
        // Goes back to the state that BuildBevel pushed before its first change.
        scene::UndoStep();
    }
    m.Changed = true;
    g_preview = BevelPreview{};
}

void Bevel(ClusteredMesh& m) {
    BuildBevel(m);
    static const char* const kButtons[] = {"Ok", "Cancel"};
    const int answer =
        ui::ShowModalDialogKeys(" ", "BevelParam_HINT", kButtons, 2, 0, &GlobalBevelParam(), nullptr, BevelPreviewStep, 0);
    FinishBevel(m, answer);
}

}  // namespace retopo

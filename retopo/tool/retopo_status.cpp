// The retopology room's status line and the selection painted by the brush.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/stroke_shapes.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "ui/kit/localized_text.h"

namespace retopo {

namespace {

// The face counters, refreshed every 16th call (the selection's on every
// call while faces are selected).
struct FaceCounters {
    // One mesh-wide or selection-wide tally: triangulated is the number of triangles the counted
    // faces would split into, the other fields count the faces by their number of sides.
    int triangulated = 0, faces = 0, triangles = 0, quads = 0, ngons = 0;
    void Reset() { *this = FaceCounters(); }
    // entries: the face's ring length, the first vertex twice.
    void Count(int entries) {
        // The closed ring has one entry more than the face has sides, and a face of s sides splits
        // into s - 2 triangles. A quad arrives as 5 entries and adds 2, a triangle as 4 and adds
        // 1.
        if (entries > 3) triangulated += entries - 3;
        if (entries > 0) ++faces;
        if (entries == 4) ++triangles;
        if (entries == 5) ++quads;
        if (entries > 5) ++ngons;
    }
};
FaceCounters Counters;
unsigned StatusCalls = 0;

// Walks the face's ring and counts its entries, the repeated first vertex included, which is the
// form Count expects.
int RingEntries(const ClusteredMesh& m, int face) {
    int n = 0;
    ForEachRingEntry(m.FaceVerts, face, [&](int) { ++n; });
    return n;
}

// The labels, looked up once.
const char* Label(int i) {
    static const char* const kKeys[] = {"Verts",  "Selected", "Selected_edges", "UV-verts",         "Faces",
                                        "Triangles", "Quads", "NGons",          "Perfect_symmetry", "Partial_symmetry"};
    // The strings are copied into static storage and not touched after the first call, so the
    // returned pointers stay valid. A key without a translation is shown as the key itself.
    static std::string texts[10];
    static bool done = false;
    if (!done) {
        for (int k = 0; k < 10; ++k) {
            const char* t = ui::GetLocalizedText(kKeys[k]);
            texts[k] = t ? t : kKeys[k];
        }
        done = true;
    }
    return texts[i].c_str();
}
// These are indices into kKeys, so both lists must keep the same order and length; Label does not
// check its index.
enum { kVerts, kSelected, kSelectedEdges, kUVVerts, kFaces, kTriangles, kQuads, kNGons, kPerfect, kPartial };

// Appends printf output at *used, never past capacity.
template <class... A>
void Append(char* out, int capacity, int& used, const char* format, A... args) {
    if (used >= capacity - 1) return;
    const int n = std::snprintf(out + used, size_t(capacity - used), format, args...);
    // snprintf returns the length the full text would have had, not what fitted, so the sum is
    // clamped. With capacity 10, used 4 and a text of 20 characters, used becomes 9 and later
    // calls return at once.
    if (n > 0) used = std::min(capacity - 1, used + n);
}

}  // namespace

void FormatRetopoStatus(RetopoTool& tool, char* out, int capacity) {
    if (!out || capacity <= 0) return;
    out[0] = 0;
    ClusteredMesh& m = tool.Mesh;
    // The counter is tested before it is raised, so the very first call already counts the mesh;
    // calls 17, 33 and so on count it again. Walking each face's ring on every call would cost
    // time proportional to the mesh.
    if (StatusCalls++ % 16 == 0) {
        Counters.Reset();
        for (int f = 0; f < m.Faces.NValues; ++f)
            if (m.Faces[f].Shown) Counters.Count(RingEntries(m, f));
    }
    // Deleted vertices keep their slot in Positions and are listed in FreeVerts, so 100 slots with
    // 4 free ones show as 96.
    const int verts = m.Positions.NValues - m.FreeVerts.NValues;
    const int uvVerts = m.UVVerts.NValues;
    const int seamVerts = m.SplitVertCount;
    int used = 0;
    if (paint::SymmetryFlags && m.MirrorVerts.NValues > 0) {
        if (m.SymmetryMatch > 99.9999f)
            Append(out, capacity, used, "{CG}%s{C}; ", Label(kPerfect));
        else
            Append(out, capacity, used, "{CR}%s %.01f%%{C}; ", Label(kPartial), double(m.SymmetryMatch));
    }
    // A reference, not a copy: the recount of the selected faces below goes into the same counters
    // and is what gets printed.
    const FaceCounters& c = Counters;
    // One kind of selection is reported per line, with faces before vertices before edges. The
    // arguments of each branch must follow its format string in number, order and type, since
    // snprintf cannot check them.
    if (m.SelFaces.NValues > 0) {
        Counters.Reset();
        for (int i = 0; i < m.SelFaces.NValues; ++i) {
            const int f = m.SelFaces[i];
            if (f >= 0 && f < m.Faces.NValues) Counters.Count(RingEntries(m, f));
        }
        Append(out, capacity, used, "{CY}%s: %d [%d %s, %d %s, %d %s]{C} %s: %d %s: %d [{CG}%d{C}] {CY}%s: %d{C}",
               Label(kFaces), c.faces, c.triangles, Label(kTriangles), c.quads, Label(kQuads), c.ngons, Label(kNGons),
               Label(kVerts), verts, Label(kUVVerts), uvVerts, seamVerts, Label(kTriangles), c.triangulated);
    } else if (m.SelVerts.NValues > 0) {
        Append(out, capacity, used, "%s: %d [%d %s, %d %s, %d %s] %s: %d [{CY}%s: %d{C}] %s: %d [{CG}%d{C}] %s: %d",
               Label(kFaces), c.faces, c.triangles, Label(kTriangles), c.quads, Label(kQuads), c.ngons, Label(kNGons),
               Label(kVerts), verts, Label(kSelected), m.SelVerts.NValues, Label(kUVVerts), uvVerts, seamVerts,
               Label(kTriangles), c.triangulated);
    } else if (m.SelEdges.NValues > 0) {
        Append(out, capacity, used, "%s: %d [%d %s, %d %s, %d %s] %s: %d  %s: %d [{CG}%d{C}] %s: %d, {CY}%s :%d{C} ",
               Label(kFaces), c.faces, c.triangles, Label(kTriangles), c.quads, Label(kQuads), c.ngons, Label(kNGons),
               Label(kVerts), verts, Label(kUVVerts), uvVerts, seamVerts, Label(kTriangles), c.triangulated,
               Label(kSelectedEdges), m.SelEdges.NValues);
    } else {
        Append(out, capacity, used, "%s: %d [%d %s, %d %s, %d %s] %s: %d  %s: %d [{CG}%d{C}] %s: %d ", Label(kFaces),
               c.faces, c.triangles, Label(kTriangles), c.quads, Label(kQuads), c.ngons, Label(kNGons), Label(kVerts),
               verts, Label(kUVVerts), uvVerts, seamVerts, Label(kTriangles), c.triangulated);
    }
}

void RetopoTool::GetStatisticsLine(char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    // The status is added behind the text already in the buffer. The bounded length search gives
    // capacity when no terminator is found, and the next test then returns without writing.
    const int used = int(strnlen(buffer, size_t(capacity)));
    if (used >= capacity - 1) return;
    FormatRetopoStatus(*this, buffer + used, capacity - used);
}

void RetopoTool::DoDab(float x, float y, float width, float height) {
    if (PendingImportMesh || TransformingSelection) return;
    // The undo step is taken before any selection list changes, so it is also pushed when the
    // shape goes to the UV preview or touches nothing.
    PushRetopoUndo(1);
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    // The outline of this shape, not the one the last shape left behind.
    paint::SelectionShapeBuffer.Free();
    paint::ViewDepthBuffer.Free();
    const int shape = paint::ShapeMode;
    if (shape == paint::kShapeLasso || shape == paint::kShapeContour || shape == paint::kShapeSpline)
        paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    // In the UV work modes the UV preview takes a shape drawn over it; a
    // shape drawn in the view goes on to select the mesh's elements.
    if (GetWorkMode() < 3) {
        // The rectangle serves only the UV preview; the mesh selection below tests projected
        // positions against the drawn shape's mask instead.
        const float rect[4] = {x, y, width, height};
        if (SelectUVByShape(rect)) return;
    }
    ClusteredMesh& m = Mesh;
    const paint::Rect area{};
    const int nv = m.Positions.NValues;
    // A flag per slot makes the test for deleted vertices constant time, where searching FreeVerts
    // for every ring entry would not be.
    std::vector<char> freed(size_t(nv), 0);
    for (int v : m.FreeVerts)
        if (v >= 0 && v < nv) freed[size_t(v)] = 1;
    // The range test comes first because the later terms index by v. Slots whose x has reached
    // kParkedX do not count as live either.
    auto live = [&](int v) { return v >= 0 && v < nv && !freed[size_t(v)] && m.Positions[v].x < ClusteredMesh::kParkedX; };
    auto inside = [&](int v) { return live(v) && paint::MaskAtWorldPoint(area, m.Positions[v], 0) > 0; };
    auto faceCounts = [&](int f) {
        const ClusteredFace& face = m.Faces[f];
        return face.Shown && face.Group == m.CurGroup && face.UVSet == m.CurUVSet;
    };
    // Without a key the shape replaces the selection, with shift it adds to it, with ctrl it takes
    // away. With both held ctrl wins, as the branches below test it first.
    const bool keep = shift || ctrl;
    if (TweakVerts) {
        if (!keep) {
            m.SelVerts.Free();
            m.SelWeights.Free();
        }
        std::unordered_map<int, int> at;
        // Maps each selected vertex to its slot in SelVerts, so that membership and the slot to
        // drop are found without a search.
        for (int i = 0; i < m.SelVerts.NValues; ++i) at.emplace(m.SelVerts[i], i);
        std::vector<char> drop(size_t(m.SelVerts.NValues), 0);
        for (int v = 0; v < nv; ++v) {
            if (!inside(v)) continue;
            const auto it = at.find(v);
            if (ctrl) {
                if (it != at.end()) drop[size_t(it->second)] = 1;
            } else if (it == at.end()) {
                // SelWeights runs parallel to SelVerts but may be shorter. With 5 vertices and 3
                // weights, adding a sixth vertex first pads the weights to 5, so the new weight
                // lands in slot 5 beside its vertex.
                at.emplace(v, m.SelVerts.Add(v));
                while (m.SelWeights.NValues < m.SelVerts.NValues - 1) m.SelWeights.Add(1.0f);
                m.SelWeights.Add(1.0f);
            }
        }
        // Removed vertices take their weights along.
        int w = 0;
        // Packs the kept entries in place and in order; w never passes i, so no unread entry is
        // overwritten. Dropping slot 1 of 7, 9, 12 leaves 7, 12 and w = 2.
        for (int i = 0; i < m.SelVerts.NValues; ++i) {
            if (i < int(drop.size()) && drop[size_t(i)]) continue;
            m.SelVerts[w] = m.SelVerts[i];
            if (i < m.SelWeights.NValues && w < m.SelWeights.NValues) m.SelWeights[w] = m.SelWeights[i];
            ++w;
        }
        if (m.SelWeights.NValues > w) m.SelWeights.RemoveRange(w, m.SelWeights.NValues - w);
        m.SelVerts.RemoveRange(w, m.SelVerts.NValues - w);
    }
    if (TweakFaces) {
        if (!keep) m.SelFaces.Free();
        std::unordered_set<int> chosen(m.SelFaces.begin(), m.SelFaces.end());
        std::unordered_set<int> removed;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            if (!faceCounts(f)) continue;
            bool hit = false;
            // One vertex inside the shape is enough to hit the face. Once hit is set, the mask is
            // no longer asked for the remaining entries.
            ForEachRingEntry(m.FaceVerts, f, [&](int v) { hit = hit || inside(v); });
            if (!hit) continue;
            if (ctrl) {
                if (chosen.count(f)) removed.insert(f);
            } else if (chosen.insert(f).second) {
                m.SelFaces.Add(f);
            }
        }
        if (!removed.empty()) {
            int w = 0;
            for (int i = 0; i < m.SelFaces.NValues; ++i)
                if (!removed.count(m.SelFaces[i])) m.SelFaces[w++] = m.SelFaces[i];
            m.SelFaces.RemoveRange(w, m.SelFaces.NValues - w);
        }
    }
    if (TweakEdges) {
        if (!keep) m.SelEdges.Free();
        // Packs a vertex pair into one number, the first index in the upper half. The casts to 32
        // bits keep a negative index from spilling into the other half.
        auto key = [](int a, int b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
        std::unordered_set<uint64_t> chosen, removed, seen;
        // The pairs are keyed as stored, so entries of SelEdges must hold the smaller index in a,
        // as the ones added below do.
        for (const IntPair& e : m.SelEdges) chosen.insert(key(e.a, e.b));
        DynArray<int> ring;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            if (!faceCounts(f)) continue;
            const int n = m.GetFaceVertRing(f, ring);
            for (int i = 0; i < n; ++i) {
                // The modulus closes the ring from the last vertex to the first, and sorting the
                // ends gives one key for both directions: 9 to 4 and 4 to 9 are the same edge.
                const int a = std::min(ring[i], ring[(i + 1) % n]), b = std::max(ring[i], ring[(i + 1) % n]);
                const uint64_t k = key(a, b);
                // Neighbouring faces share edges, so each edge is tested only the first time it
                // turns up.
                if (!seen.insert(k).second) continue;
                if (!inside(a) && !inside(b)) continue;
                if (ctrl) {
                    if (chosen.count(k)) removed.insert(k);
                } else if (chosen.insert(k).second) {
                    IntPair e;
                    e.a = a;
                    e.b = b;
                    m.SelEdges.Add(e);
                }
            }
        }
        if (!removed.empty()) {
            int w = 0;
            for (int i = 0; i < m.SelEdges.NValues; ++i)
                if (!removed.count(key(m.SelEdges[i].a, m.SelEdges[i].b))) m.SelEdges[w++] = m.SelEdges[i];
            m.SelEdges.RemoveRange(w, m.SelEdges.NValues - w);
        }
    }
    m.Changed = true;
}

}  // namespace retopo

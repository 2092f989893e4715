// Splitting faces of the retopology mesh into quads around a centre, and one
// topology step of subdivision over the current group.

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

bool SymmetryOn() { return (paint::SymmetryFlags & 7) != 0; }

// The length test is false for zero, tiny and NaN lengths, and isfinite stops infinity, so v is
// never divided by an unusable length. The fallback lets each caller decide what a missing
// direction means: a zero vector where it should have no effect, or the Z axis where a real normal
// is needed.
cVec3 UnitOr(cVec3 v, const cVec3& fallback) {
    const float len = v.Length();
    return len > 1e-20f && std::isfinite(len) ? v * (1.0f / len) : fallback;
}

// The unsigned cast turns a negative index into a huge one, so a single comparison rejects both
// ends. A vertex without a stored normal adds nothing to a sum of normals.
cVec3 NormalOf(const ClusteredMesh& m, int v) {
    return uint32_t(v) < uint32_t(m.Normals.NValues) ? m.Normals[v] : cVec3(0, 0, 0);
}

// Compacts the list in place and keeps its order. The flag is only ever raised here, so the caller
// must start it at false.
void RemoveFromSelection(DynArray<int>& list, int face, bool& was) {
    int kept = 0;
    for (int i = 0; i < list.NValues; ++i) {
        if (list[i] == face) was = true;
        else list[kept++] = list[i];
    }
    list.NValues = kept;
}

// The split of one face; the new faces go into made.
void SplitOne(ClusteredMesh& m, int face, bool noMirror, std::vector<int>& made) {
    DynArray<int> v, uv;
    const int n = m.GetFaceVertRing(face, v);
    m.GetFaceUVRing(face, uv);
    if (n < 3) return;
    // Positions are indexed freely from here on, so one bad index rejects the face while nothing
    // has been changed yet.
    for (int i = 0; i < n; ++i)
        if (uint32_t(v[i]) >= uint32_t(m.Positions.NValues)) return;
    // A face with a side of no length (coincident corners) is left alone.
    for (int i = 0; i < n; ++i)
        if (!((m.Positions[v[i]] - m.Positions[v[(i + 1) % n]]).Length() > 0)) return;
    // UVs are carried along only when the UV ring matches the vertex ring corner for corner, since
    // both are read with the same index.
    const bool hasUV = uv.NValues == n;
    const int uvSet = m.Faces[face].UVSet;

    // Marks the corners that already lie in the middle of a straight side. Both sides at a corner
    // are flattened onto the plane of its normal, and a cosine above 0.95, a turn of less than
    // about 18 degrees, counts as straight. With a zero normal the sides are compared unflattened.
    std::vector<uint8_t> straight(size_t(n), 0);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const int c = v[i], p = v[(i + n - 1) % n], q = v[(i + 1) % n];
        const cVec3 nc = UnitOr(NormalOf(m, c), cVec3(0, 0, 0));
        cVec3 a = m.Positions[c] - m.Positions[p], b = m.Positions[q] - m.Positions[c];
        const float along = a.Length();
        a -= nc * nc.Dot(a), b -= nc * nc.Dot(b);
        const float la = a.Length(), lb = b.Length();
        const bool flat = along > 0 && la > 1e-20f && lb > 1e-20f && a.Dot(b) / (la * lb) > 0.95f;
        straight[size_t(i)] = flat;
        // Ends as the last corner that really turns. The walk below starts there, so that it does
        // not begin on a corner which should serve as the middle of a side.
        if (!flat) k = i;
    }

    // The ring alternates corner and side middle. With n = 5 and only v[2] straight, k is 4: the
    // sides 4-0 and 0-1 are split, corners 1 and 2 are taken as a pair without a split, and 3-4 is
    // split. That gives 8 entries, four corners each followed by its middle.
    std::vector<int> ring, uvRing;
    for (int e = 0; e < n;) {
        const int i = (k + e) % n, j = (k + e + 1) % n;
        if (straight[size_t(j)]) {
            ring.push_back(v[i]), ring.push_back(v[j]);
            if (hasUV) uvRing.push_back(uv[i]), uvRing.push_back(uv[j]);
            e += 2;
            continue;
        }
        // The pair is read as the new vertex in a and its UV vertex in b. A negative a adds
        // nothing to either ring, which keeps the two in step.
        const IntPair split = m.SplitEdgeAt(v[i], v[j], 0.5f, noMirror);
        if (split.a >= 0) {
            ring.push_back(v[i]), ring.push_back(split.a);
            if (hasUV) uvRing.push_back(uv[i]), uvRing.push_back(split.b);
        }
        e += 1;
    }
    const int r = int(ring.size());
    if (r < 4 || r % 2) return;  // a side could not be split: the face keeps its new corners
    // One missing UV vertex drops the UVs of all the new quads, so that no quad is given a ring
    // with a hole in it.
    bool withUV = hasUV && int(uvRing.size()) == r;
    for (int t : uvRing) withUV = withUV && t >= 0;

    cVec3 centre(0, 0, 0), normal(0, 0, 0);
    cVec2 uvCentre(0, 0);
    // Even entries are the corners and odd ones the side middles. Only the corners are averaged,
    // so an existing straight corner used as a middle does not pull the centre towards its side.
    for (int i = 0; i < r; i += 2) {
        centre += m.Positions[ring[size_t(i)]];
        normal += NormalOf(m, ring[size_t(i)]);
        if (withUV) uvCentre += UVOf(m.UVVerts, uvRing[size_t(i)]);
    }
    const float corners = float(r / 2);
    centre = centre * (1.0f / corners);
    uvCentre = uvCentre * (1.0f / corners);
    normal = UnitOr(normal, cVec3(0, 0, 1));
    const cVec3 snapped = m.SnapToSurface(centre, normal, nullptr, false);
    // The plain average stands in when the snapped position is not finite.
    const int c = m.AddVertex(std::isfinite(snapped.Length()) ? snapped : centre, normal);
    const int uc = withUV ? m.UVVerts.Add(UVVertex{c, uvSet, uvCentre.x, uvCentre.y}) : -1;

    bool selected = false;
    RemoveFromSelection(m.SelFaces, face, selected);
    // Passing true keeps DeleteFace from also deleting the mirror face, which SplitWithMirror
    // still has to split itself.
    m.DeleteFace(face, true);
    for (int i = 0; i < r; i += 2) {
        const int f = m.AddFace(0, -1, -1);
        // Each quad is built around a corner: the middle before it, the corner, the middle after
        // it and the centre. With r = 8, i = 0 takes ring entries 1, 2, 3 and i = 6 wraps to 7, 0,
        // 1, so four quads share the centre.
        const int quad[4] = {ring[size_t((i + 1) % r)], ring[size_t((i + 2) % r)], ring[size_t((i + 3) % r)], c};
        m.SetFaceVerts(f, quad, 4);
        if (withUV) {
            const int q[4] = {uvRing[size_t((i + 1) % r)], uvRing[size_t((i + 2) % r)], uvRing[size_t((i + 3) % r)],
                              uc};
            m.SetFaceUVs(f, q, 4);
        }
        if (selected) m.SelFaces.Add(f);
        made.push_back(f);
    }
}

// The split of a face and, at the top level under symmetry, of its mirror
// face, found before either changes. The faces split go into split.
void SplitWithMirror(ClusteredMesh& m, int face, bool isMirrorCall, std::vector<int>& made,
                     std::vector<int>& split) {
    if (uint32_t(face) >= uint32_t(m.Faces.NValues)) return;
    const int mirror = !isMirrorCall && SymmetryOn() ? m.FindMirrorFace(face) : -1;
    SplitOne(m, face, isMirrorCall, made);
    split.push_back(face);
    if (mirror >= 0 && mirror != face) {
        SplitOne(m, mirror, true, made);
        split.push_back(mirror);
    }
}

void Upkeep(ClusteredMesh& m) {
    m.RebuildConnectivity();
    m.UpdateNormals(true);
    m.ValidateTopology(false);
    m.RebuildFaceIndex();
    m.DropDeadSelections();
    m.Changed = true;
}

}  // namespace

// Unlike the list version below, this does not run Upkeep, so rebuilding the connectivity, normals
// and face index is left to the caller.
void SplitFaceToQuads(ClusteredMesh& m, int face, bool isMirrorCall) {
    std::vector<int> made, split;
    SplitWithMirror(m, face, isMirrorCall, made, split);
}

void SplitFacesToQuads(ClusteredMesh& m, const DynArray<int>& faces) {
    // A copy, because SplitOne takes faces out of SelFaces and adds quads to it, and the list
    // passed in may be that very selection.
    std::vector<int> list(faces.begin(), faces.end());
    std::vector<int> made, split;
    std::vector<uint8_t> skip;
    auto mark = [&](int f) {
        if (f < 0) return;
        if (size_t(f) >= skip.size()) skip.resize(size_t(f) + 1, 0);
        skip[size_t(f)] = 1;
    };
    for (int f : list) {
        // If the list names both 5 and its mirror 9, splitting 5 also splits 9, and the entry 9 is
        // then passed over here.
        if (f < 0 || (size_t(f) < skip.size() && skip[size_t(f)])) continue;
        made.clear(), split.clear();
        SplitWithMirror(m, f, false, made, split);
        // A slot split once, or refilled by a new quad, is not split again.
        for (int s : split) mark(s);
        for (int q : made) mark(q);
    }
    Upkeep(m);
}

void SubdivideCurrentGroup(ClusteredMesh& m) {
    // One midpoint vertex per edge, shared by the faces on either side so that the new quads stay
    // joined. UV midpoints are keyed by UV edge instead: where the two sides of an edge use
    // different UV vertices, it gets one midpoint vertex but two UV midpoints.
    PairTable mid(uint32_t(2 * m.Positions.NValues + 15));
    PairTable uvMid(uint32_t(2 * m.UVVerts.NValues + 15));
    std::vector<uint8_t> touched;
    DynArray<int> touchedList;
    // Collects each vertex once, old corners as well as new points, for the snap at the end.
    auto touch = [&](int v) {
        if (v < 0) return;
        if (size_t(v) >= touched.size()) touched.resize(size_t(v) + 1, 0);
        if (!touched[size_t(v)]) touched[size_t(v)] = 1, touchedList.Add(v);
    };
    std::vector<int> toSplit;
    DynArray<int> ring, uvRing;
    const int faceCount = m.Faces.NValues;
    for (int f = 0; f < faceCount; ++f) {
        // The reference holds throughout this pass because it adds vertices but no faces.
        const ClusteredFace& face = m.Faces[f];
        if (!face.Shown || face.Group != m.CurGroup) continue;
        const int n = m.GetFaceVertRing(f, ring);
        bool sound = n >= 3;
        for (int i = 0; i < n; ++i) sound = sound && uint32_t(ring[i]) < uint32_t(m.Positions.NValues);
        if (!sound) continue;
        const bool hasUV = m.GetFaceUVRing(f, uvRing) == n;
        for (int i = 0; i < n; ++i) {
            const int p = ring[i], c = ring[(i + 1) % n];
            touch(p), touch(c);
            const UniKey2 key = EdgeKey(p, c);
            if (!mid.Get(key) && p != c) {
                const cVec3 pos = (m.Positions[p] + m.Positions[c]) * 0.5f;
                const int w = m.AddVertex(pos, UnitOr(NormalOf(m, p) + NormalOf(m, c), cVec3(0, 0, 1)));
                mid.Add(key, w);
                touch(w);
                // A seam passes to both halves of its edge: a seam p-c becomes p-w and w-c, and
                // the undivided edge is no longer listed.
                if (m.SeamEdges.Get(key)) {
                    m.SeamEdges.RemoveNth(key, -1);
                    m.SeamEdges.Add(EdgeKey(p, w), 1);
                    m.SeamEdges.Add(EdgeKey(w, c), 1);
                }
            }
            if (!hasUV) continue;
            const int tp = uvRing[i], tc = uvRing[(i + 1) % n];
            const UniKey2 uvKey = EdgeKey(tp, tc);
            const int* w = mid.Get(key);
            if (uvMid.Get(uvKey) || !w) continue;
            const cVec2 t = (UVOf(m.UVVerts, tp) + UVOf(m.UVVerts, tc)) * 0.5f;
            uvMid.Add(uvKey, m.UVVerts.Add(UVVertex{*w, face.UVSet, t.x, t.y}));
        }
        toSplit.push_back(f);
    }

    std::vector<int> mids, uvMids;
    // The faces are rebuilt in a second pass, once the midpoints of all of them exist and while
    // each ring can still be read unchanged.
    for (int f : toSplit) {
        const int n = m.GetFaceVertRing(f, ring);
        bool hasUV = m.GetFaceUVRing(f, uvRing) == n;
        mids.assign(size_t(n), -1);
        uvMids.assign(size_t(n), -1);
        bool complete = true;
        for (int i = 0; i < n && complete; ++i) {
            const int* w = mid.Get(EdgeKey(ring[i], ring[(i + 1) % n]));
            // An edge whose two ends are the same vertex was given no midpoint, so a face with
            // such an edge is left as it was.
            if (!w) complete = false;
            else mids[size_t(i)] = *w;
            if (hasUV) {
                const int* t = uvMid.Get(EdgeKey(uvRing[i], uvRing[(i + 1) % n]));
                if (t) uvMids[size_t(i)] = *t;
                else hasUV = false;
            }
        }
        if (!complete) continue;
        cVec3 centre(0, 0, 0), normal(0, 0, 0);
        for (int w : mids) centre += m.Positions[w], normal += NormalOf(m, w);
        centre = centre * (1.0f / float(n));
        const int c = m.AddVertex(centre, UnitOr(normal, cVec3(0, 0, 1)));
        touch(c);
        const int group = m.Faces[f].Group, uvSet = m.Faces[f].UVSet;
        int uc = -1;
        if (hasUV) {
            cVec2 t(0, 0);
            for (int i = 0; i < n; ++i) t += UVOf(m.UVVerts, uvRing[i]);
            t = t * (1.0f / float(n));
            uc = m.UVVerts.Add(UVVertex{c, uvSet, t.x, t.y});
        }
        // Copies: the face's own rings are replaced by its first quad.
        const std::vector<int> corners(ring.begin(), ring.end()), uvCorners(uvRing.begin(), uvRing.end());
        for (int i = 0; i < n; ++i) {
            // The first quad reuses slot f and the others get new slots with the same group and UV
            // set. Each quad is a corner, the midpoint after it, the centre and the midpoint
            // before it: for a triangle, i = 0 gives corner 0, midpoint 0, centre, midpoint 2, and
            // the face ends as three quads.
            const int q = i == 0 ? f : m.AddFace(0, group, uvSet);
            const int prev = (i + n - 1) % n;
            const int quad[4] = {corners[size_t(i)], mids[size_t(i)], c, mids[size_t(prev)]};
            m.SetFaceVerts(q, quad, 4);
            if (hasUV) {
                const int t[4] = {uvCorners[size_t(i)], uvMids[size_t(i)], uc, uvMids[size_t(prev)]};
                m.SetFaceUVs(q, t, 4);
            }
        }
    }
    m.RebuildConnectivity();
    // Normals are updated before the snap, as the new vertices only carry sums of their
    // neighbours' normals, and again after it, as the snap may move positions.
    m.UpdateNormals(true);
    SnapVertexList(m, touchedList);
    m.UpdateNormals(true);
    m.Changed = true;
    // A selected index would now stand for just one quad of the old face, so the selection is
    // emptied.
    m.SelFaces.NValues = 0;
}

}  // namespace retopo

// The pairing walk of the topological symmetry: from the picked seed pair
// outward over the shared edges, every face with its mirror face and the
// cyclic offset between their corner rings; then the per-vertex frames that
// carry vectors from one side to the other.

#include <cmath>

#include "retopo/tool/topo_symm_math.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"

namespace retopo {

using comms::cVec3;
using scene::PaintScene;

// The cases follow from corner k meeting entry offset - 1 - k. For offset 1, corner 0 meets entry
// 0 and corner 1 meets entry 3, which is a plain swap of the axes. For offset 3, corner 0 meets
// entry 2 and corner 1 meets entry 1, so the swap needs both mirrors as well. Only the low two
// bits are read, so the result describes four-cornered faces.
SymmFlags FlagsForOffset(int offset) {
    // Corner k of a face meets ring entry (offset - 1 - k) of its partner.
    // With the patch grid's x running from corner 0 to corner 1, offset 0
    // mirrors the rows (y), 2 the columns (x); the odd offsets swap the axes.
    SymmFlags f;
    switch (offset & 3) {
        case 0: f.Y = true; break;
        case 1: f.Z = true; break;
        case 2: f.X = true; break;
        default: f.X = f.Y = f.Z = true; break;
    }
    return f;
}

// A corner or vertex outside the tables is entered as -1 and not dropped, so entry k still stands
// for corner k and both lists stay parallel. Callers must test for -1 before indexing. The result
// is one less than the entries because the first one is repeated: a quad gives 5 entries and
// returns 4, an empty loop returns 0.
int FaceRing(const PaintScene& s, int face, DynArray<int>& vertices, DynArray<int>* corners) {
    vertices.NValues = 0;
    if (corners) corners->NValues = 0;
    scene::ForEachLoopEntry(s, face, [&](int c) {
        const bool ok = c >= 0 && c < s.Corners.NValues;
        const int v = ok ? int(s.Corners[c].VertexIndex) : -1;
        vertices.Add(v >= 0 && v < s.Vertices.NValues ? v : -1);
        if (corners) corners->Add(ok ? c : -1);
    });
    return vertices.NValues > 0 ? vertices.NValues - 1 : 0;
}

namespace {

// Every face's vertex and corner ring, read once for a whole walk.
struct RingTable {
    DynArray<int> start, verts, corners;

    void Build(const PaintScene& s) {
        start.NValues = verts.NValues = corners.NValues = 0;
        start.Reserve(s.Faces.NValues + 1);
        verts.Reserve(s.Faces.NValues * 5);
        corners.Reserve(s.Faces.NValues * 5);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            start.Add(verts.NValues);
            scene::ForEachLoopEntry(s, f, [&](int c) {
                const bool ok = c >= 0 && c < s.Corners.NValues;
                const int v = ok ? int(s.Corners[c].VertexIndex) : -1;
                verts.Add(v >= 0 && v < s.Vertices.NValues ? v : -1);
                corners.Add(ok ? c : -1);
            });
        }
        start.Add(verts.NValues);
    }
    int Entries(int f) const { return start[f + 1] - start[f]; }
    int Corners(int f) const { return Entries(f) > 0 ? Entries(f) - 1 : 0; }
    const int* V(int f) const { return &verts[start[f]]; }
    const int* C(int f) const { return &corners[start[f]]; }
};

// The per-vertex frames over the rings of a walk (below).
void BuildVertexFrames(PaintScene& s, const RingTable& rings);

bool HasTexels(const scene::FacePatch& f) { return f.MicroVertices != nullptr || f.TexelList != nullptr; }

// The neighbour across the edge from ring entry k - 1 to ring entry k.
int Slot(const scene::FacePatch& f, int k, bool triangle) {
    switch (k & 3) {
        case 0: return triangle ? f.NeighbourAbove : f.NeighbourLeft;
        case 1: return f.NeighbourBelow;
        case 2: return f.NeighbourRight;
        default: return f.NeighbourAbove;
    }
}

int PositiveMod(int a, int b) {
    const int r = a % b;
    return r < 0 ? r + b : r;
}

// Both directions get the same offset because the relation j = offset - 1 - k is its own inverse.
// With offset 3, corner 0 meets entry 2 and corner 2 meets entry 0. Replace overwrites an earlier
// record, so the walk checks that both faces are free before it calls this.
void RecordPair(SymmState& st, int x, int y, int offset, int cornerCount) {
    const SymmPair p{y, offset, cornerCount};
    st.PairTable.Replace(x, p);
    SymmPair q = p;
    q.Partner = x;
    st.PairTable.Replace(y, q);
}

bool JoinsEdge(int u, int v, int a, int b) { return (u == a && v == b) || (u == b && v == a); }

// The offset of two neighbouring pairs from the edges they were reached by.
int NeighbourPairOffset(const RingTable& rings, int f, int g, int a0, int a1, int b0, int b1) {
    const int n = rings.Corners(f), ef = rings.Entries(f), eg = rings.Entries(g);
    const int* rf = rings.V(f);
    const int* rg = rings.V(g);
    if (n <= 0) return 0;
    for (int i = 1; i < ef; ++i) {
        if (!JoinsEdge(rf[i - 1], rf[i], a0, a1)) continue;
        for (int j = 1; j < eg; ++j)
            if (JoinsEdge(rg[j - 1], rg[j], b0, b1)) return (i + j) % n;
    }
    return 0;
}

bool RingHolds(const DynArray<int>& ring, int v, int* position) {
    for (int i = 0; i < ring.NValues; ++i)
        if (ring[i] == v) {
            *position = i;
            return true;
        }
    return false;
}

}  // namespace

// The shared edge is taken as the mirror line, so its two vertices are their own mirror images.
// Face b must run along it the other way round: u at entry i - 1 of a is looked for at entry j of
// b, and v at entry j - 1. The same sum i + j as for neighbouring pairs then gives the offset. The
// repeated first entry lets the loop reach the closing edge.
int FaceSeedOffset(PaintScene& s, int a, int b) {
    DynArray<int> ra, rb;
    const int n = FaceRing(s, a, ra);
    FaceRing(s, b, rb);
    if (n <= 0) return -1;
    for (int i = 1; i <= n && i < ra.NValues; ++i) {
        const int v = ra[i], u = ra[i - 1];
        if (v < 0 || u < 0 || s.FaceAcrossEdge(a, uint32_t(v), uint32_t(u)) != b) continue;
        for (int j = 1; j < rb.NValues; ++j)
            if (rb[j] != -1 && rb[j] == u && rb[j - 1] == v) return (i + j) % n;
    }
    return -1;
}

void BuildFaceOriginMap(PaintScene& s, DynArray<int>& out) {
    out.NValues = 0;
    out.Reserve(s.Faces.NValues);
    // If the subdivided map cannot be built, control falls through to the identity map below, so
    // the result still has one entry per face.
    if (s.SubdivisionWeights.NValues > 0 && scene::BuildSubdividedFaceMap(s)) {
        for (int i = 0; i < s.Faces.NValues; ++i) out.Add(i < s.FaceIndexMap.NValues ? s.FaceIndexMap[i] : -1);
        return;
    }
    for (int i = 0; i < s.Faces.NValues; ++i) out.Add(i);
}

bool RunPairingWalk(PaintScene& s) {
    SymmState& st = Symm();
    if (st.SeedPairs.NValues == 0) {
        // Nothing picked (a scene saved without a pairing): no pairing, and
        // the model is left as it is.
        st.PairTable.Clear();
        st.RedFaces.NValues = st.BlueFaces.NValues = 0;
        st.SideTable.Clear();
        return true;
    }
    // The map is built only while it is empty. When subdivision records exist, the call that
    // builds it ends here with false, before the old pairing is cleared; a call that finds the map
    // filled goes on to the walk.
    if (st.FaceOriginMap.NValues == 0) {
        BuildFaceOriginMap(s, st.FaceOriginMap);
        if (s.SubdivisionWeights.NValues > 0) return false;
    }
    const int faceCount = s.Faces.NValues;

    // Candidates in ascending face order. A face enters each list once: a
    // repeated seed would only repeat the same combinations.
    UniHash<int, int> firsts(1024), seconds(1024);
    for (const SymmSeed& p : st.SeedPairs) {
        if (p.First >= 0) firsts.AddIfMissing(p.First, 1);
        if (p.Second >= 0) seconds.AddIfMissing(p.Second, 1);
    }
    DynArray<int> R, S;
    for (int f = 0; f < faceCount; ++f) {
        // A face without texels cannot start the pairing. Looping over the model's own faces also
        // drops seeds beyond the face count, so the candidates in R and S are valid indices.
        if (!HasTexels(s.Faces[f])) continue;
        if (firsts.Get(f)) R.Add(f);
        if (seconds.Get(f)) S.Add(f);
    }

    st.PairTable.Clear();
    st.RedFaces.NValues = st.BlueFaces.NValues = 0;
    st.SideTable.Clear();

    DynArray<int> ring, ring2;
    // The first candidates that share an edge become the one starting pair. The inner break and
    // the outer loop's test on RedFaces together stop the search, so further seeds are not used as
    // extra starts.
    for (int i = 0; i < R.NValues && st.RedFaces.NValues == 0; ++i)
        for (int j = 0; j < S.NValues; ++j) {
            const int o = FaceSeedOffset(s, R[i], S[j]);
            if (o == -1) continue;
            RecordPair(st, R[i], S[j], o, FaceRing(s, S[j], ring));
            st.RedFaces.Add(R[i]);
            st.BlueFaces.Add(S[j]);
            break;
        }
    ++st.WalkLimit;

    // Without two adjacent seed faces the start comes from distance: the closest two vertices of a
    // seed pair are taken as mirror images. Seeds are tried in order until one gives a pair.
    if (st.RedFaces.NValues == 0) {
        for (const SymmSeed& p : st.SeedPairs) {
            if (p.First < 0 || p.Second < 0 || p.First >= faceCount || p.Second >= faceCount) continue;
            FaceRing(s, p.First, ring);
            FaceRing(s, p.Second, ring2);
            float best = 1e9f;
            int vh = -1, vg = -1;
            for (int a : ring)
                for (int b : ring2) {
                    if (a < 0 || b < 0) continue;
                    const float d = (s.Vertices[a].Position - s.Vertices[b].Position).Length();
                    if (d < best) best = d, vh = a, vg = b;
                }
            if (vh < 0) continue;
            int rFace = -1, sFace = -1, p0 = 0, p1 = 0, at = 0;
            // Any red candidate holding the vertex will do, not just the seed's own face, and the
            // last one found wins. RingHolds reports the first position, so a vertex at the
            // repeated entry counts as entry 0.
            for (int f : R)
                if (FaceRing(s, f, ring), RingHolds(ring, vh, &at)) rFace = f, p0 = at;
            for (int f : S)
                if (FaceRing(s, f, ring), RingHolds(ring, vg, &at)) sFace = f, p1 = at;
            if (rFace < 0 || sFace < 0) continue;
            // The two nearest corners are mirror images: ring entry p0 of
            // the red face meets entry p1 of the blue one, so the offset
            // satisfies p1 = offset - 1 - p0.
            RecordPair(st, rFace, sFace, (p0 + p1 + 1) & 3, FaceRing(s, sFace, ring));
            st.RedFaces.Add(rFace);
            st.BlueFaces.Add(sFace);
            break;
        }
    }
    if (st.RedFaces.NValues == 0) return true;

    RingTable rings;
    rings.Build(s);
    if (st.PairTable.BucketCount() < uint32_t(faceCount / 2)) st.PairTable.Rehash(faceCount + 7);
    if (st.SideTable.BucketCount() < uint32_t(faceCount / 2)) st.SideTable.Rehash(faceCount + 7);
    // RedFaces and BlueFaces serve as the queue of the breadth-first walk: pairs appended in the
    // body are reached by later rounds of this same loop, and equal positions in the two lists
    // belong together.
    for (int item = 0; item < st.RedFaces.NValues && item < st.BlueFaces.NValues; ++item) {
        const int l = st.RedFaces[item], h = st.BlueFaces[item];
        const int n = rings.Corners(l);
        const int* rl = rings.V(l);
        const int* rh = rings.V(h);
        const int nl = rings.Entries(l), nh = rings.Entries(h);
        const SymmPair* P = st.PairTable.Get(l);
        const SymmPair* Q = st.PairTable.Get(h);
        if (!P || !Q || n <= 0 || P->CornerCount <= 0) continue;
        // Copied by value, since RecordPair adds to the same table inside the loop below.
        const SymmPair pair = *P;
        const bool triangle = n == 3;
        // For a triangle, pos 3 names the same edge as pos 0. The repeat does no harm because a
        // pair recorded at pos 0 is already in the table.
        for (int pos = 0; pos < 4; ++pos) {
            // The edge from corner pos - 1 to pos meets the partner's edge from entry offset - 1 -
            // pos to offset - pos, so B = offset - pos. With offset 1, pos 2 and four corners, B
            // is 3. The count is added first and PositiveMod keeps the slot from going negative.
            const int B = PositiveMod(pair.CornerCount + pair.Offset - pos, pair.CornerCount);
            const int a = Slot(s.Faces[l], pos, triangle), b = Slot(s.Faces[h], B, triangle);
            // A missing neighbour ends the walk in that direction. If a equals b, one face lies
            // across both edges and would be its own mirror, so it is left unpaired.
            if (a < 0 || b < 0 || a == b || a >= faceCount || b >= faceCount) continue;
            // The first pairing to reach a face is kept. This ends the loop, and it also stops the
            // walk at the mirror line, where the neighbour across the edge is the partner and
            // already has a record.
            if (st.PairTable.Get(a) || st.PairTable.Get(b)) continue;
            const int e0 = (pos + n - 1) % n, e1 = pos % n, e2 = (B + n - 1) % n, e3 = B % n;
            if (e0 >= nl || e1 >= nl || e2 >= nh || e3 >= nh) continue;
            const int la0 = rl[e0], la1 = rl[e1], hb0 = rh[e2], hb1 = rh[e3];
            if (la0 < 0 || la1 < 0 || hb0 < 0 || hb1 < 0) continue;
            const int o = NeighbourPairOffset(rings, a, b, la0, la1, hb0, hb1);
            RecordPair(st, a, b, o, rings.Corners(b));
            st.RedFaces.Add(a);
            st.BlueFaces.Add(b);
            st.SideTable.Replace(a, 0);
            st.SideTable.Replace(b, 1);
            // Stopping here leaves the pairs found so far in the tables, but the hint is not shown
            // and the vertex frames are not rebuilt.
            if (st.RedFaces.NValues > st.WalkLimit) return false;
        }
    }
    ui::ShowTimedHint(ui::GetLocalizedText("SYMM_SUCCESS"), 800);
    // BuildVertexFrames returns at once when the count already fits the model, so the count is
    // zeroed to force frames for the new pairing.
    st.VertexFrames.NValues = 0;
    BuildVertexFrames(s, rings);
    return true;
}

// ---- the vertex frames

namespace {

struct FrameInputs {
    DynArray<cVec3> positions;  // per vertex, averaged over the quads' patch corners
    DynArray<cVec3> normals;    // per normal index
};

// Positions come from the patch surface, not from Vertices. Only quads with MicroVertices
// contribute, and a vertex that none of them touches stays at the origin. The normals are computed
// from these positions, so the position pass has to finish first.
void AveragedCorners(PaintScene& s, const RingTable& rings, FrameInputs& in) {
    const int nv = s.Vertices.NValues;
    in.positions.NValues = 0;
    in.positions.Reserve(nv);
    DynArray<int> counts;
    counts.Reserve(nv);
    for (int v = 0; v < nv; ++v) in.positions.Add(cVec3(0, 0, 0)), counts.Add(0);
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < s.Faces.NValues; ++f) {
        if (!s.Faces[f].MicroVertices || rings.Entries(f) != 5) continue;
        const int* ring = rings.V(f);
        for (int k = 0; k < 4; ++k) {
            const int v = ring[k];
            if (v < 0) continue;
            cVec3 normal;
            in.positions[v] += s.SampleFaceSurface(f, kUV[k][0], kUV[k][1], &normal);
            ++counts[v];
        }
    }
    for (int v = 0; v < nv; ++v)
        if (counts[v] > 0) in.positions[v] = in.positions[v] / float(counts[v]);

    const int nn = s.Normals.NValues;
    in.normals.NValues = 0;
    in.normals.Reserve(nn);
    for (int i = 0; i < nn; ++i) in.normals.Add(cVec3(0, 0, 0));
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int n = rings.Corners(f);
        const int* corners = rings.C(f);
        for (int k = 0; k < n; ++k) {
            const int c = corners[k], cp = corners[(k + n - 1) % n], cn = corners[(k + 1) % n];
            if (c < 0 || cp < 0 || cn < 0 || c >= s.Corners.NValues || cp >= s.Corners.NValues ||
                cn >= s.Corners.NValues)
                continue;
            const uint32_t v = s.Corners[c].VertexIndex, vp = s.Corners[cp].VertexIndex, vn = s.Corners[cn].VertexIndex;
            const uint32_t ni = s.Corners[c].NormalIndex;
            if (v >= uint32_t(nv) || vp >= uint32_t(nv) || vn >= uint32_t(nv) || ni >= uint32_t(nn)) continue;
            const cVec3 a = in.positions[int(vp)] - in.positions[int(v)];
            const cVec3 b = in.positions[int(vn)] - in.positions[int(v)];
            // The cross product is not normalised, so larger corners weigh more in a shared
            // normal. With the next vertex along x and the previous one along y, Cross(a, b)
            // points to -z and subtracting it gives +z.
            in.normals[int(ni)] -= cVec3::Cross(a, b);
        }
    }
    for (cVec3& n : in.normals) {
        const float l = n.Length();
        if (l > 0) n = n / l;
    }
}

// The slot's averaged position and normal of a face (ring entries 0, 1, 3, 2).
bool SlotPoints(const PaintScene& s, const RingTable& rings, const FrameInputs& in, int face, cVec3 pos[4],
                cVec3 nrm[4], int verts[4]) {
    if (rings.Entries(face) < 4) return false;
    const int* ring = rings.V(face);
    const int* corners = rings.C(face);
    // This order makes slot = x + 2y on the patch grid, so a reflection becomes a few swaps of
    // slots. A triangle also passes the test above with its four entries; its entry 3 is corner 0
    // again.
    static const int kEntry[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k) {
        const int v = ring[kEntry[k]], c = corners[kEntry[k]];
        if (v < 0 || c < 0) return false;
        const uint32_t ni = s.Corners[c].NormalIndex;
        verts[k] = v;
        pos[k] = in.positions[v];
        nrm[k] = ni < uint32_t(in.normals.NValues) ? in.normals[int(ni)] : cVec3(0, 0, 0);
    }
    return true;
}

void BuildVertexFrames(PaintScene& s, const RingTable& rings) {
    SymmState& st = Symm();
    const int nv = s.Vertices.NValues;
    if (st.VertexFrames.NValues == nv * 9) return;
    FrameInputs in;
    AveragedCorners(s, rings, in);
    st.VertexFrames.NValues = 0;
    st.VertexFrames.Reserve(nv * 9);
    for (int i = 0; i < nv * 9; ++i) st.VertexFrames.Add(0.0f);
    DynArray<float> weights;
    weights.Reserve(nv);
    for (int i = 0; i < nv; ++i) weights.Add(0.0f);

    for (int f = 0; f < s.Faces.NValues; ++f) {
        const SymmPair* pair = st.PairTable.Get(f);
        if (!pair || pair->Partner < 0 || pair->Partner >= s.Faces.NValues) continue;
        cVec3 fp[4], fn[4], pp[4], pn[4];
        int fv[4], pv[4];
        if (!SlotPoints(s, rings, in, f, fp, fn, fv) || !SlotPoints(s, rings, in, pair->Partner, pp, pn, pv))
            continue;
        const SymmFlags flags = FlagsForOffset(pair->Offset);
        auto swap = [&](int a, int b) {
            std::swap(pp[a], pp[b]);
            std::swap(pn[a], pn[b]);
        };
        // The order Z, X, Y must match SymmFlags. With offset 2 only X is set, and slot 0 then
        // holds the partner's entry 1, the one that corner 0 meets. After the swaps, slot k means
        // the same point on both sides.
        if (flags.Z) swap(1, 2);
        if (flags.X) swap(0, 1), swap(2, 3);
        if (flags.Y) swap(0, 2), swap(1, 3);
        for (int k = 0; k < 4; ++k) {
            // These are neighbours in slot order, so one of them lies along an edge and the other
            // along a diagonal. Both frames use the same slots, which is what makes them
            // comparable.
            const int km = (k + 3) & 3, kp = (k + 1) & 3;
            const symm_math::M3 ff = symm_math::Rows(fn[k], fp[km] - fp[k], fp[kp] - fp[k]);
            const symm_math::M3 fpm = symm_math::Rows(pn[k], pp[km] - pp[k], pp[kp] - pp[k]);
            symm_math::M3 inv;
            // A corner whose partner frame is singular cannot carry vectors:
            // it is left out of its vertex's average.
            if (!symm_math::Invert(fpm, inv)) continue;
            // For row vectors this is the matrix that takes the partner's normal and two spans to
            // those of the face, since fpm times m gives ff. It is summed at the face's vertex and
            // divided by the weight at the end. A vertex with no contribution keeps nine zeros.
            const symm_math::M3 m = symm_math::Multiply(inv, ff);
            float* out = &st.VertexFrames[fv[k] * 9];
            for (int e = 0; e < 9; ++e) out[e] += float(m.m[e]);
            weights[fv[k]] += 1.0f;
        }
    }
    for (int v = 0; v < nv; ++v)
        if (weights[v] > 0)
            for (int e = 0; e < 9; ++e) st.VertexFrames[v * 9 + e] /= weights[v];
}

}  // namespace

void BuildSymmVertexFrames(PaintScene& s) {
    // Tested here as well so that a call with frames in place does not read every face's ring.
    // Only the count is compared; whoever needs fresh frames for the same number of vertices has
    // to empty the list first.
    if (Symm().VertexFrames.NValues == s.Vertices.NValues * 9) return;
    RingTable rings;
    rings.Build(s);
    BuildVertexFrames(s, rings);
}

}  // namespace retopo

// Linear face subdivision: every face split into quads around a new centre
// vertex, every edge split once at its middle, whichever of its faces comes
// first.
#include <algorithm>
#include <vector>

#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

using comms::cVec3;

namespace {

// A corner counts only when both its own index and the vertex index it holds are in range.
bool ValidCorner(const PaintScene& s, int c) {
    return c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues);
}

// Gives -1 for an invalid corner, which callers test before they index Vertices.
int VertexOf(const PaintScene& s, int c) { return ValidCorner(s, c) ? int(s.Corners[c].VertexIndex) : -1; }

// A missing vertex reports 255, so below that level it never passes for a vertex of the face being
// split.
int LevelOf(const PaintScene& s, int v) { return v >= 0 ? s.Vertices[v].Level : 255; }

// The caller must have checked c already. Only the normal index is tested here, and a bad one
// gives a zero vector that adds nothing to a sum.
cVec3 NormalOf(const PaintScene& s, int c) {
    const uint32_t n = s.Corners[c].NormalIndex;
    return n < uint32_t(s.Normals.NValues) ? s.Normals[int(n)] : cVec3(0, 0, 0);
}

// The old entries go first because Add appends under the key; the new loop must bring its own
// closing repeat.
void ReplaceLoop(PaintScene& s, int face, const std::vector<int>& loop) {
    s.FaceCorners.RemoveNth(face, -1);
    for (int c : loop) s.FaceCorners.Add(face, c);
}

// The smaller index comes first, so both directions of an edge find the same entry. SplitEdge also
// uses it for pairs of normals and pairs of corners.
UniKey2 EdgeKey(int a, int b) { return a < b ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a)); }

// Adds one marker per vertex, which keeps markers parallel to Vertices if it was so on entry. Edge
// middles get 1 and face centres 2.
int NewVertex(PaintScene& s, const cVec3& p, int level, DynArray<uint8_t>& markers, uint8_t marker) {
    const int v = s.AddVertex(p.x, p.y, p.z);
    s.Vertices[v].Level = uint8_t(std::min(level, 255));
    markers.Add(marker);
    return v;
}

}  // namespace

// Puts one new vertex in the middle of edge a-b and inserts a matching corner into the loop of
// every face listed for that edge. The halves are not entered in EdgeFaces here; AddFaceEdges does
// that once the sub-faces exist.
void PaintScene::SplitEdge(int a, int b, DynArray<uint8_t>& markers) {
    // After the swap, testing a against zero and b against the count covers both ends.
    if (a > b) std::swap(a, b);
    if (a < 0 || b >= Vertices.NValues) return;
    const int level = std::max<int>(Vertices[a].Level, Vertices[b].Level) + 1;
    const int middle = NewVertex(*this, (Vertices[a].Position + Vertices[b].Position) * 0.5f, level, markers, 1);

    std::vector<int> faces;
    {
        UniHash<UniKey2, int>::Iterator it;
        EdgeFaces.BeginKey(EdgeKey(a, b), it);
        while (const int* f = EdgeFaces.NextValue(it)) faces.push_back(*f);
    }
    // One-entry memories: the face handled just before shares its middle
    // normal and corner when it had the same pair.
    UniKey2 lastNormals(0, 0), lastCorners(uint32_t(-1), uint32_t(-1));
    // The start value -1 forces the first corner to be created.
    int lastNormal = 0, lastCorner = -1;
    for (int f : faces) {
        std::vector<int> loop = LoopOf(*this, f);
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            const int p = loop[i], c = loop[i + 1];
            const int vp = VertexOf(*this, p), vc = VertexOf(*this, c);
            // Neighbouring faces may run along the edge in opposite directions, so both orders
            // match.
            if (!((vp == a && vc == b) || (vp == b && vc == a))) continue;
            const UniKey2 normals = EdgeKey(int(Corners[p].NormalIndex), int(Corners[c].NormalIndex));
            int normal = lastNormal;
            if (!(normals == lastNormals)) {
                const cVec3 n = (NormalOf(*this, p) + NormalOf(*this, c)) * 0.5f;
                normal = AddNormal(n.x, n.y, n.z);
                lastNormals = normals;
                lastNormal = normal;
            }
            // Faces that share both corners share the new one too. Faces that meet with different
            // corners, as at a texture seam, each get their own middle corner on the same vertex.
            const UniKey2 corners = EdgeKey(p, c);
            int corner = lastCorner;
            if (!(corners == lastCorners) || corner < 0) {
                // P and C are read out before AddCorner, since growing the array can move what
                // they refer to.
                const FaceCorner& P = Corners[p];
                const FaceCorner& C = Corners[c];
                FaceCorner m{};
                m.VertexIndex = uint32_t(middle);
                m.NormalIndex = uint32_t(normal);
                m.U = (P.U + C.U) * 0.5f, m.V = (P.V + C.V) * 0.5f;
                m.SourceU = (P.SourceU + C.SourceU) * 0.5f, m.SourceV = (P.SourceV + C.SourceV) * 0.5f;
                corner = AddCorner(m);
                SubdivisionWeights.Add(SubdivisionWeight{corner, p, 0.5f});
                SubdivisionWeights.Add(SubdivisionWeight{corner, c, 0.5f});
                lastCorners = corners;
                lastCorner = corner;
            }
            // Inserting between the pair keeps the closing repeat last: [0,1,2,3,0] split on pair
            // 3-0 becomes [0,1,2,3,7,0].
            loop.insert(loop.begin() + std::ptrdiff_t(i + 1), corner);
            ReplaceLoop(*this, f, loop);
            break;
        }
    }
    // The whole edge no longer borders any of the faces handled above, so its entries go.
    EdgeFaces.RemoveNth(EdgeKey(a, b), -1);
}

// Splits face f into sub-faces around a new centre. The first sub-face keeps index f and the
// others are appended to Faces, so the indices of existing faces stay valid.
void PaintScene::SubdivideFace(int f, bool, DynArray<uint8_t>& markers, bool keepVisible) {
    if (f < 0 || f >= Faces.NValues) return;
    const int L = Faces[f].Level;
    // Each level makes four faces of one: the face and edge tables grow with
    // them (a rehash keeps every node, its order within its key and its index).
    if (!FacePassRunning()) {
        FaceCorners.GrowIfLoaded();
        EdgeFaces.GrowIfLoaded();
    }

    // 1. Split the edges of this level; the walk goes on over the corners
    // the splits insert.
    std::vector<int> loop = LoopOf(*this, f);
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
        const int p = VertexOf(*this, loop[i]), c = VertexOf(*this, loop[i + 1]);
        // Only edges whose two ends are no newer than the face are split. An edge already halved
        // from the neighbour's side has a middle of level L + 1 and is passed over.
        if (p < 0 || c < 0 || p == c || LevelOf(*this, p) > L || LevelOf(*this, c) > L) continue;
        SplitEdge(c, p, markers);
        // The split rewrote the stored loop, so the copy is read again. The next pair then starts
        // at the new middle and is skipped by the level test.
        loop = LoopOf(*this, f);
    }

    // 2. Classify: every corner once, from the second entry on.
    std::vector<int> all, old, middle;
    cVec3 sumPosition(0, 0, 0), sumNormal(0, 0, 0);
    float sumUV[4] = {0, 0, 0, 0};
    // Entry 0 is repeated at the end, so starting at 1 counts it once. A quad a,b,c,d gives old =
    // b,c,d,a and middle = ab,bc,cd,da.
    for (size_t i = 1; i < loop.size(); ++i) {
        const int c = loop[i];
        if (!ValidCorner(*this, c)) continue;
        all.push_back(c);
        const int level = LevelOf(*this, VertexOf(*this, c));
        // Corners deeper than L + 1, left by a finer neighbour, join neither list but remain in
        // all.
        if (level <= L) {
            old.push_back(c);
            sumPosition += Vertices[VertexOf(*this, c)].Position;
            sumNormal += NormalOf(*this, c);
            sumUV[0] += Corners[c].U, sumUV[1] += Corners[c].V;
            sumUV[2] += Corners[c].SourceU, sumUV[3] += Corners[c].SourceV;
        } else if (level == L + 1) {
            middle.push_back(c);
        }
    }
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
        const int p = VertexOf(*this, loop[i]), c = VertexOf(*this, loop[i + 1]);
        if (p >= 0 && c >= 0) EdgeFaces.Remove(EdgeKey(p, c), f);
    }
    const int n = int(old.size()), m = int(middle.size());
    if (n == 0) return;

    // 3. Centre.
    cVec3 centre = sumPosition / float(n);
    cVec3 centreNormal = sumNormal;
    // With an even number of old corners the centre comes from opposite middles: for a quad, pairs
    // 0-2 and 1-3 are averaged, then the two results.
    if (n % 2 == 0 && m >= 2) {
        const int h = m / 2;
        cVec3 sum(0, 0, 0), normals(0, 0, 0);
        for (int k = 0; k < h; ++k) {
            const int a = middle[size_t(k)], b = middle[size_t(k + h)];
            sum += (Vertices[VertexOf(*this, a)].Position + Vertices[VertexOf(*this, b)].Position) * 0.5f;
            normals += NormalOf(*this, a) + NormalOf(*this, b);
        }
        centre = sum / float(h);
        // The sum needs no division, because AddNormal normalizes it.
        centreNormal = normals;
    }

    // 4. The centre vertex, normal and corner.
    RemoveFaceTopology(f);
    const int vertex = NewVertex(*this, centre, L + 1, markers, 2);
    FaceCorner cc{};
    cc.VertexIndex = uint32_t(vertex);
    cc.NormalIndex = uint32_t(AddNormal(centreNormal.x, centreNormal.y, centreNormal.z));
    cc.U = sumUV[0] / float(n), cc.V = sumUV[1] / float(n);
    cc.SourceU = sumUV[2] / float(n), cc.SourceV = sumUV[3] / float(n);
    const int centreCorner = AddCorner(cc);

    // 5. Sub-faces.
    struct {
        uint16_t Material, SubObject;
        int16_t RenderTarget, TextureSet;
        uint8_t Visible;
    } source{Faces[f].Material, Faces[f].SubObject, Faces[f].RenderTarget, Faces[f].TextureSet, Faces[f].Visible};
    const int sourceMaterial = f < FaceSourceMaterials.NValues ? FaceSourceMaterials[f] : -1;
    bool first = true;
    auto addFace = [&](std::initializer_list<int> corners) {
        int face = f;
        if (first) {
            Faces[f].Level = uint8_t(std::min(L + 1, 255));
            first = false;
        } else {
            // One past the last face: the first AddFaceCorner call creates the record, and the
            // following calls find it existing.
            face = Faces.NValues;
        }
        for (int c : corners) AddFaceCorner(face, c);
        // The closing repeat must be in place before AddFaceEdges, or the last edge would not be
        // entered.
        AddFaceCorner(face, *corners.begin());
        if (face != f) {
            FacePatch& p = Faces[face];
            p.Level = uint8_t(std::min(L + 1, 255));
            p.Width = p.Height = 0;
            p.Visible = keepVisible ? source.Visible : 1;
            p.Material = source.Material, p.SubObject = source.SubObject;
            p.RenderTarget = source.RenderTarget, p.TextureSet = source.TextureSet;
            if (sourceMaterial != -1) FaceSourceMaterials.Add(sourceMaterial);
        }
        AddFaceEdges(face);
    };
    // The plain quad case. C[3] is the loop's first corner, and the order of the four calls is the
    // layout ExpandFaceGrid relies on: f, then three new faces.
    if (m == 4 && n == 4) {
        const int* C = old.data();
        const int* M = middle.data();
        addFace({C[3], M[0], centreCorner, M[3]});
        addFace({M[0], C[0], M[1], centreCorner});
        addFace({M[3], centreCorner, M[2], C[2]});
        addFace({centreCorner, M[1], C[1], M[2]});
        for (int k = 0; k < 4; ++k) SubdivisionWeights.Add(SubdivisionWeight{centreCorner, C[k], 0.25f});
        return;
    }
    // One sub-face per middle: a triangle with three middles gives three quads, each holding the
    // centre, a middle, the old corner after it and the next middle.
    for (int k = 0; k < m; ++k) {
        if (k < n) SubdivisionWeights.Add(SubdivisionWeight{centreCorner, old[size_t(k)], 1.0f / float(m)});
        const int mk = middle[size_t(k)], next = middle[size_t((k + 1) % m)];
        const auto at = std::find(all.begin(), all.end(), mk);
        const int x = all[size_t((at - all.begin() + 1) % std::ptrdiff_t(all.size()))];
        // Two middles with no corner between them leave only a triangle.
        if (x == next)
            addFace({centreCorner, mk, next});
        else
            addFace({centreCorner, mk, x, next});
    }
}

}  // namespace scene

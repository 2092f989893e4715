// Building the retopology and UV mesh from the paint scene or from a polygon
// mesh, and appending one mesh to another.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comms/core/log.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"

namespace retopo {

namespace {

// All four conditions must hold: both sizes zero, the external flag set and the external name
// empty. TextOr gives "" for a missing name, so that reading its first character is valid.
bool HasNoTexture(const scene::MRenderTarget& t) {
    return t.rtSizeX == 0 && t.rtSizeY == 0 && t.UseExternalTexture && !t.ExtTextureName.string.TextOr("")[0];
}

// Whether polygon l of the scene takes part: without onlyTextured always;
// with it, unless its face lies on no render target or on one without a
// texture. A polygon without a face takes part.
struct FaceFilter {
    scene::PaintScene& scene;
    bool onlyTextured;
    // Render target index of polygon l's face, -1 none; -2 no face.
    int TargetOf(int l) {
        const int face = scene.UnmapFaceIndex(l);
        if (face < 0 || face >= scene.Faces.Count()) return -2;
        return scene.Faces[face].RenderTarget;
    }
    bool TakesPart(int l) {
        if (!onlyTextured) return true;
        const int t = TargetOf(l);
        // The two negative answers part here: -2, no face, keeps the polygon, while -1, a face on
        // no render target, drops it in the next test.
        if (t == -2) return true;
        if (t < 0 || t >= scene.RenderTargets.Count() || !scene.RenderTargets[t]) return false;
        return !HasNoTexture(*scene.RenderTargets[t]);
    }
};

// Rehashes upwards only, so a table that already has enough buckets is left as it is.
void GrowBuckets(UniHash<int, int>& table, uint32_t buckets) {
    if (table.BucketCount() < buckets) table.Rehash(int(buckets));
}
void GrowBuckets(PairTable& table, uint32_t buckets) {
    if (table.BucketCount() < buckets) table.Rehash(int(buckets));
}

// The closing steps of both builders: normals, clusters grown between the
// seams from the records that survive.
void FinishBuild(ClusteredMesh& mesh) {
    mesh.UpdateNormals(true);
    mesh.ClearClusters();
    // Ids are the list index plus one, so record 0 gets Id 1. Each seed face that still lies in
    // the mesh takes its cluster's id, which gives the growth below its starting points; where two
    // clusters name one seed, the later one has it.
    for (int i = 0; i < mesh.Clusters.Count(); ++i) {
        mesh.Clusters[i].Id = i + 1;
        const int seed = mesh.Clusters[i].SeedFace;
        if (seed >= 0 && seed < mesh.Faces.Count()) mesh.Faces[seed].Cluster = i + 1;
    }
    // The faces' sides looked up side by side first: the growth then walks
    // them in its own order.
    FaceSideTable sides;
    mesh.CollectFaceSides(sides);
    mesh.BuildClusters(&mesh.SeamEdges, &sides);
}

// A face in no cluster (-1) and in UV set 0, which stands unless the builder finds a render target
// for it.
ClusteredFace NewFace() {
    ClusteredFace f;
    InitClusteredFace(f);
    f.Cluster = -1;
    f.UVSet = 0;
    return f;
}

// Packs the bit patterns, u in the upper half, so comparing is exact: coordinates that differ in
// the last bit are two values, and so are 0.0 and -0.0.
uint64_t PackUV(float u, float v) {
    uint32_t a, b;
    std::memcpy(&a, &u, 4);
    std::memcpy(&b, &v, 4);
    return uint64_t(a) << 32 | b;
}

// The distinct texture coordinates met on one edge: two are kept, a third
// makes the edge a seam.
struct EdgeUVs {
    uint64_t Values[2];
    uint8_t Count;
    bool Seam;
    // Needs a record whose Count starts at zero. The order A, B, B, A leaves two values and no
    // seam; A, B, B, C sets Seam at C, and nothing takes it back afterwards.
    void Add(uint64_t v) {
        for (int i = 0; i < Count; ++i)
            if (Values[i] == v) return;
        if (Count < 2)
            Values[Count++] = v;
        else
            Seam = true;
    }
};

// The first of name, name_01 .. name_99 that no element of the list bears;
// the name itself when all are taken.
template <class T>
void MakeUnique(_str& name, const ClassArray<T>& list) {
    const std::string base = name.string.TextOr("");
    auto taken = [&](const std::string& candidate) {
        // Empty slots in the list are passed over and take no name.
        for (int i = 0; i < list.Count(); ++i)
            if (list[i] && candidate == list[i]->Name.string.TextOr("")) return true;
        return false;
    };
    // Round 0 tries the bare name, later rounds the numbered ones: with "Set" and "Set_01" taken,
    // round 2 gives "Set_02".
    for (int k = 0; k < 100; ++k) {
        std::string candidate = base;
        if (k > 0) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "_%02d", k);
            candidate += suffix;
        }
        if (!taken(candidate)) {
            name.string.Assign(candidate.c_str());
            return;
        }
    }
}

}  // namespace

// Goes over the polygons twice: first to learn which take part and how far the index ranges reach,
// then to fill the mesh in index order. Vertices, corners and polygons keep their scene numbers as
// positions, UV vertices and faces, so indices carry over without a translation table. When no
// polygon takes part, the mesh stays cleared.
void BuildFromPaintScene(ClusteredMesh& mesh, scene::PaintScene& scene, bool onlyTextured) {
    mesh.Clear();
    FaceFilter filter{scene, onlyTextured};
    const int cornerCount = scene.Corners.Count(), vertexCount = scene.Vertices.Count();

    // The extent of what takes part; corners and positions outside the
    // scene's lists are left out.
    int V = 0, T = 0, F = 0;
    // One entry per polygon: 2 not asked yet, 1 takes part, 0 left out. The 2 lets the filter be
    // asked once per polygon although the loop meets every corner.
    DynArray<uint8_t> takesPart;
    {
        UniHash<int, int>::Iterator it;
        scene.PolygonCorners.Begin(it);
        while (auto* node = scene.PolygonCorners.NextNode(it)) {
            const int l = node->key, k = node->value;
            if (l < 0 || k < 0 || k >= cornerCount) continue;
            const int p = int(scene.Corners[k].VertexIndex);
            if (p < 0 || p >= vertexCount) continue;
            while (takesPart.Count() <= l) takesPart.Add(2);
            if (takesPart[l] == 2) takesPart[l] = filter.TakesPart(l) ? 1 : 0;
            if (!takesPart[l]) continue;
            // These are highest index plus one, not counts: corner 7 on vertex 3 in polygon 2
            // raises V to at least 4, T to 8 and F to 3.
            V = std::max(V, p + 1);
            T = std::max(T, k + 1);
            F = std::max(F, l + 1);
        }
    }
    if (F == 0) return;

    mesh.SeamEdges.Free();
    const float scale = scene.DisplayScale;
    for (int i = 0; i < V; ++i) {
        mesh.Positions.Add(scene.Vertices[i].Position * scale);
        // A placeholder that gives each position its normal entry; FinishBuild has the real ones
        // worked out.
        mesh.Normals.Add(comms::cVec3(0, 0, 1));
    }
    for (int k = 0; k < T; ++k) {
        const scene::FaceCorner& c = scene.Corners[k];
        // V is turned over, so a stored 0.25 becomes 0.75. Corners of polygons that were left out
        // are added too, because the UV index has to equal the corner index.
        mesh.UVVerts.Add(UVVertex{int32_t(c.VertexIndex), 0, c.U, 1.0f - c.V});
    }

    // About one bucket per face side: the edge tables keep short chains.
    const uint32_t buckets = uint32_t(scene.PolygonCorners.NodesInUse() + 50);
    GrowBuckets(mesh.EdgeFaces, buckets);
    GrowBuckets(mesh.VertNeighbours, buckets);
    GrowBuckets(mesh.SeamEdges, buckets);
    GrowBuckets(mesh.FaceVerts, buckets / 2);
    GrowBuckets(mesh.FaceUVs, buckets / 2);
    UniHash<UniKey2, EdgeUVs> edgeUVs(buckets);

    // Leads from a render target to its index in UVSets, which differ if the list already holds
    // sets. An empty target slot still gets a set, without a name, so the numbering has no gaps.
    DynArray<int> targetSets;
    for (int t = 0; t < scene.RenderTargets.Count(); ++t) {
        auto* set = new RetopoUVSet();
        if (scene.RenderTargets[t]) set->Name.string.Assign(scene.RenderTargets[t]->Name.string.TextOr(""));
        set->SetParent(&mesh.UVSets);
        mesh.UVSets.Add(set);
        targetSets.Add(mesh.UVSets.Count() - 1);
    }

    DynArray<int> ring;
    for (int l = 0; l < F; ++l) {
        ClusteredFace face = NewFace();
        const int target = filter.TargetOf(l);
        if (target >= 0 && target < targetSets.Count()) face.UVSet = targetSets[target];
        // Added before the test for taking part, so that a polygon left out still occupies its
        // number as a face without a ring.
        mesh.Faces.Add(face);
        if (l >= takesPart.Count() || takesPart[l] != 1) continue;
        ring.NValues = 0;
        UniHash<int, int>::Iterator it;
        scene.PolygonCorners.BeginKey(l, it);
        while (const int* k = scene.PolygonCorners.NextValue(it))
            if (*k >= 0 && *k < cornerCount && int(scene.Corners[*k].VertexIndex) < vertexCount) ring.Add(*k);
        if (ring.Count() < 3) continue;
        // The ring is kept closed: corners 5, 6, 7 become 5, 6, 7, 5, which makes three sides in
        // the loop below. A ring that already ends on its first corner is not closed again.
        if (ring[0] != ring[ring.Count() - 1]) ring.Add(ring[0]);
        int q = -1, previous = -1;
        for (int k : ring) {
            const int p = int(scene.Corners[k].VertexIndex);
            mesh.FaceVerts.Add(l, p);
            mesh.FaceUVs.Add(l, k);
            // The first entry has no side behind it, and two corners in a row on one vertex make a
            // side without length; neither enters the edge tables, though both entries stay in the
            // rings.
            if (q >= 0 && p != q) {
                const UniKey2 edge = EdgeKey(p, q);
                mesh.EdgeFaces.Add(edge, l);
                mesh.VertNeighbours.AddUnique(p, q);
                mesh.VertNeighbours.AddUnique(q, p);
                const scene::FaceCorner& a = scene.Corners[k];
                const scene::FaceCorner& b = scene.Corners[previous];
                EdgeUVs* uvs = edgeUVs.Get(edge, 0, true);
                // The edge collects the coordinates at both its ends from each face along it. The
                // scene's V serves without turning it over, since only equality counts here.
                uvs->Add(PackUV(a.U, a.V));
                uvs->Add(PackUV(b.U, b.V));
            }
            q = p;
            previous = k;
        }
    }

    // An edge whose faces agree on both ends has two values, a border edge
    // too; three or more mark a break in the texture coordinates.
    UniHash<UniKey2, EdgeUVs>::Iterator it;
    edgeUVs.Begin(it);
    while (auto* node = edgeUVs.NextNode(it))
        if (node->value.Seam) mesh.SeamEdges.Add(node->key, 1);
    FinishBuild(mesh);
    // Makes the next Draw build its chunks anew.
    mesh.Changed = true;
}

// The qualified name is needed: inside the class, the bare one would find this method instead of
// the free function.
void ClusteredMesh::BuildFromPaintScene(scene::PaintScene& scene, int onlyTextured) {
    retopo::BuildFromPaintScene(*this, scene, onlyTextured != 0);
}

// The polygon list is flat, a corner count followed by that many position indices: 3, 0, 1, 2, 4,
// 0, 2, 3, 5 is a triangle and a quad, with the second count read at entry 4.
void BuildFromPolyMesh(ClusteredMesh& mesh, const comms::PolyMesh& poly) {
    mesh.Clear();
    mesh.SeamEdges.Free();
    for (const comms::cVec3& p : poly.positions) {
        mesh.Positions.Add(p);
        mesh.Normals.Add(comms::cVec3(0, 0, 1));
    }
    scene::PaintScene& scene = scene::AppScene;
    const int positions = poly.positions.count;
    DynArray<int> ring;
    bool dropped = false;
    // number counts empty polygons too, while these make no face. After a polygon without corners
    // it therefore runs ahead of the face index, and it is number that is looked up in the paint
    // scene.
    for (int at = 0, number = 0; at < poly.polygons.count; ++number) {
        const int n = poly.polygons[at].a;
        // Compares with the entries left behind the count: in a list of 9, a count at entry 4 may
        // be 4 at most. Subtracting also avoids the overflow that at + n could have with a huge n.
        if (n < 0 || n > poly.polygons.count - at - 1) {
            comms::LogMessage("Polygon mesh: the polygon at %d runs past the list; the rest is left out\n", at);
            break;
        }
        if (n > 0) {
            ClusteredFace face = NewFace();
            const int paintFace = scene.UnmapFaceIndex(number);
            if (paintFace >= 0 && paintFace < scene.Faces.Count() && scene.Faces[paintFace].RenderTarget >= 0)
                face.UVSet = scene.Faces[paintFace].RenderTarget;
            // The face is added before its indices are checked, so a polygon with a bad index
            // still takes up a face.
            const int f = mesh.Faces.Add(face);
            ring.NValues = 0;
            bool valid = true;
            for (int c = 1; c <= n; ++c) {
                const int v = poly.polygons[at + c].a;
                valid = valid && v >= 0 && v < positions;
                ring.Add(v);
            }
            if (valid)
                mesh.SetFaceVerts(f, ring);
            else
                dropped = true;
        }
        at += n + 1;
    }
    if (dropped) comms::LogMessage("Polygon mesh: polygons naming a position outside the list were left empty\n");
    // Comes before FinishBuild, which collects the faces' sides and grows the clusters over them.
    mesh.RebuildConnectivity();
    FinishBuild(mesh);
    mesh.Changed = true;
}

// The counts are taken before anything is added and serve as offsets for the indices carried over:
// with 10 positions here, vertex 2 of the other mesh becomes vertex 12. The other mesh must not be
// this one, since its lists are read while these grow.
void ClusteredMesh::AppendMesh(const ClusteredMesh& other) {
    const int F = Faces.Count(), V = Positions.Count(), T = UVVerts.Count(), C = Clusters.Count();
    const int G = Groups.Count(), S = UVSets.Count();
    for (int f : other.FreeFaces) FreeFaces.Add(f + F);
    for (int v : other.FreeVerts) FreeVerts.Add(v + V);
    for (int v : other.LoosePoints) LoosePoints.Add(v + V);
    for (const comms::cVec3& p : other.Positions) Positions.Add(p);
    for (const comms::cVec3& p : other.SavedVerts) SavedVerts.Add(p);
    while (Normals.Count() < Positions.Count()) Normals.Add(comms::cVec3(0, 0, 1));
    for (const UVVertex& u : other.UVVerts) UVVerts.Add(UVVertex{u.Vert + V, u.UVSet + S, u.TexU, u.TexV});
    UniHash<int, int>::Iterator it;
    for (int n = 0; n < other.Faces.Count(); ++n) {
        ClusteredFace face = other.Faces[n];
        face.Group += G;
        face.UVSet += S;
        face.Cluster += C;
        Faces.Add(face);
        // Both rings are copied entry by entry in the order they are read, under F + n, the index
        // the face has just received.
        other.FaceVerts.BeginKey(n, it);
        while (const int* v = other.FaceVerts.NextValue(it)) FaceVerts.Add(F + n, *v + V);
        other.FaceUVs.BeginKey(n, it);
        while (const int* t = other.FaceUVs.NextValue(it)) FaceUVs.Add(F + n, *t + T);
    }
    PairTable::Iterator seams;
    other.SeamEdges.Begin(seams);
    // Both ends move by the same offset, so their order within the key stays what it was and the
    // shifted key can still be found.
    while (auto* node = other.SeamEdges.NextNode(seams))
        SeamEdges.Add(UniKey2(node->key.k1 + uint32_t(V), node->key.k2 + uint32_t(V)), node->value);
    for (int i = 0; i < other.Groups.Count(); ++i) {
        const RetopoGroup* from = other.Groups[i];
        if (!from) continue;
        auto* g = new RetopoGroup();
        g->Visible = from->Visible;
        g->Name.string.Assign(from->Name.string.TextOr(""));
        // Done before the group joins the list, as it would otherwise meet its own name and be
        // numbered. A second "Base" becomes "Base_01".
        MakeUnique(g->Name, Groups);
        g->SetParent(&Groups);
        Groups.Add(g);
    }
    for (int i = 0; i < other.UVSets.Count(); ++i) {
        const RetopoUVSet* from = other.UVSets[i];
        if (!from) continue;
        auto* s = new RetopoUVSet();
        s->Name.string.Assign(from->Name.string.TextOr(""));
        MakeUnique(s->Name, UVSets);
        s->SetParent(&UVSets);
        UVSets.Add(s);
    }
    // EdgeFaces and VertNeighbours are not copied above, so the connectivity is set up again once
    // the joined rings are complete.
    RebuildConnectivity();
    UpdateNormals(true);
    Changed = true;
}

}  // namespace retopo

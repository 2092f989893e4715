/*
 * Checks three ways of filling a retopology mesh: appending another mesh, building from a paint
 * scene and building from a polygon list. The paint scene tests share a fixture that assembles
 * vertices, corners and render targets by hand; its Build then clears the scene's face index maps
 * and makes the mesh. Expected face rings are closed lists with the first vertex repeated at the
 * end, so a quad has five entries.
 */
#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;
using comms::cVec3;

RetopoGroup* NewGroup(ClusteredMesh& m, const char* name) {
    auto* g = new RetopoGroup();
    g->Name.string.Assign(name);
    m.Groups.Add(g);
    return g;
}

TEST(AppendMesh, ShiftsEveryIndexAndNamesTheCopiesUniquely) {
    ClusteredMesh into, other;
    Grid(into, 2, 1, true);
    NewGroup(into, "Body");
    auto* set = new RetopoUVSet();
    set->Name.string.Assign("Skin");
    into.UVSets.Add(set);
    ClusterRec rec;
    rec.SeedFace = 0, rec.Id = 1;
    into.Clusters.Add(rec);

    Grid(other, 1, 1, true);
    NewGroup(other, "Body");
    for (const char* n : {"Skin", "Eyes"}) {
        auto* s = new RetopoUVSet();
        s->Name.string.Assign(n);
        other.UVSets.Add(s);
    }
    // Set 1 of other is Eyes. One set already exists in into, so the appended face must end on 1 +
    // 1 = 2.
    other.Faces[0].UVSet = 1;
    other.Faces[0].Cluster = -1;
    // The edge is keyed by vertex numbers, so its key has to be rebuilt from the shifted vertices,
    // not copied.
    other.SeamEdges.Add(EdgeKey(2, 3), 1);
    other.LoosePoints.Add(1);

    // Read before the append, because these counts are the offsets expected for the copied faces,
    // vertices and UV vertices.
    const int F = into.Faces.Count(), V = into.Positions.Count(), T = into.UVVerts.Count();
    into.AppendMesh(other);
    ASSERT_EQ(into.Faces.Count(), F + 1);
    EXPECT_EQ(into.Faces[F].Group, 1);
    EXPECT_EQ(into.Faces[F].UVSet, 2);
    EXPECT_EQ(into.Faces[F].Cluster, 0);  // -1 + C
    EXPECT_EQ(Entries(into.FaceVerts, F), (std::vector<int>{V, V + 1, V + 3, V + 2, V}));
    EXPECT_EQ(Entries(into.FaceUVs, F).front(), T);
    EXPECT_EQ(into.UVVerts[T].Vert, V);
    EXPECT_EQ(into.SeamEdges.Count(UniKey2(uint32_t(V + 2), uint32_t(V + 3))), 1);
    EXPECT_EQ(into.LoosePoints[0], V + 1);
    ASSERT_EQ(into.Groups.Count(), 2);
    // Body is taken, so the copy gets a numbered name, and the second append below moves on to
    // _02. Eyes was free and stays as it is.
    EXPECT_STREQ(into.Groups[1]->Name.string.TextOr(""), "Body_01");
    EXPECT_STREQ(into.UVSets[1]->Name.string.TextOr(""), "Skin_01");
    EXPECT_STREQ(into.UVSets[2]->Name.string.TextOr(""), "Eyes");
    EXPECT_EQ(into.Normals.Count(), into.Positions.Count());
    EXPECT_TRUE(into.Changed);

    into.AppendMesh(other);
    EXPECT_STREQ(into.Groups[2]->Name.string.TextOr(""), "Body_02");

    ClusteredMesh empty;
    // With an empty target the offsets are zero and no name clashes, so ring and group name come
    // over unchanged.
    empty.AppendMesh(other);
    EXPECT_EQ(Entries(empty.FaceVerts, 0), Entries(other.FaceVerts, 0));
    EXPECT_STREQ(empty.Groups[0]->Name.string.TextOr(""), "Body");
}

// A paint scene of quads given by their corners: every corner its own
// texture coordinate, so a face's corners can break the layout or not.
struct PaintBuild : ::testing::Test {
    scene::PaintScene s;
    ClusteredMesh mesh;

    void SetUp() override {
        s.DisplayScale = 1.0f;
        // Becomes render target 0, the one Polygon uses when no target is passed.
        AddTarget("Main", 1024, false);
    }
    int AddTarget(const char* name, int size, bool external) {
        auto* t = new scene::MRenderTarget();
        t->Name.string.Assign(name);
        t->rtSizeX = t->rtSizeY = size;
        t->UseExternalTexture = external;
        s.RenderTargets.Add(t);
        return s.RenderTargets.Count() - 1;
    }
    int Vertex(float x, float y, float z) {
        scene::SceneVertex v{};
        v.Position = cVec3(x, y, z);
        return s.Vertices.Add(v);
    }
    // One polygon whose corners carry the given texture coordinates.
    void Polygon(std::initializer_list<int> verts, std::initializer_list<comms::cVec2> uvs, int target = 0) {
        // The count before the Add is the index the new face gets; its corners are filed under
        // that index.
        const int l = s.Faces.Count();
        scene::FacePatch face;
        face.RenderTarget = int16_t(target);
        s.Faces.Add(face);
        int first = -1;
        auto uv = uvs.begin();
        for (int v : verts) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(v);
            c.U = uv->x, c.V = uv->y;
            ++uv;
            const int k = s.Corners.Add(c);
            if (first < 0) first = k;
            s.PolygonCorners.Add(l, k);
        }
        // Repeating the first corner's index closes the ring: a quad stores four corners but five
        // ring entries.
        s.PolygonCorners.Add(l, first);
    }
    // Clears the index maps left by an earlier build, so one test can build the same scene twice
    // with different settings.
    void Build(bool onlyTextured) {
        s.FaceIndexMap.Free();
        s.FaceIndexUnmap.Free();
        BuildFromPaintScene(mesh, s, onlyTextured);
    }
};

TEST_F(PaintBuild, AContinuousLayoutGivesOneSetNoSeamsAndFlippedV) {
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) Vertex(float(i), float(j), 0);
    // The coordinate depends on the vertex alone, so both quads agree along their shared edge 1-4
    // and no seam arises. V is 0.25 on the lower row, which the mesh stores flipped as 1 - 0.25 =
    // 0.75.
    auto at = [](int v) { return comms::cVec2(float(v % 3) / 2, v < 3 ? 0.25f : 0.75f); };
    Polygon({0, 1, 4, 3}, {at(0), at(1), at(4), at(3)});
    Polygon({1, 2, 5, 4}, {at(1), at(2), at(5), at(4)});
    s.DisplayScale = 2.0f;
    Build(false);
    ASSERT_EQ(mesh.Faces.Count(), 2);
    ASSERT_EQ(mesh.UVSets.Count(), 1);
    EXPECT_STREQ(mesh.UVSets[0]->Name.string.TextOr(""), "Main");
    EXPECT_EQ(mesh.SeamEdges.NodesInUse(), 0);
    EXPECT_EQ(mesh.Faces[0].Cluster, mesh.Faces[1].Cluster);
    EXPECT_NE(mesh.Faces[0].Cluster, -1);
    EXPECT_EQ(mesh.UVVerts[0].TexV, 0.75f);
    EXPECT_EQ(mesh.UVVerts[0].Vert, 0);
    // Vertex 5 lies at x = 2 and is multiplied by the display scale of 2.
    EXPECT_EQ(mesh.Positions[5].x, 4.0f);
    EXPECT_EQ(Entries(mesh.FaceVerts, 1), (std::vector<int>{1, 2, 5, 4, 1}));
    EXPECT_EQ(mesh.EdgeFaces.Count(EdgeKey(1, 4)), 2);
}

TEST_F(PaintBuild, ACubeLaidOutFaceByFaceIsSeamedAlongEveryEdge) {
    for (int k = 0; k < 8; ++k) {
        // The low two bits walk round a unit square as (0,0), (1,0), (1,1), (0,1); k >= 4 selects
        // the upper layer.
        const int b = k & 3;
        Vertex(float(b == 1 || b == 2), float(b >= 2), float(k >= 4));
    }
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (int q = 0; q < 6; ++q) {
        // Squares start 1/6 apart and are 0.1 wide, so neighbours in the layout never touch.
        const float u = float(q) / 6;  // each face its own square of the layout
        Polygon({quads[q][0], quads[q][1], quads[q][2], quads[q][3]},
                {comms::cVec2(u, 0), comms::cVec2(u + 0.1f, 0), comms::cVec2(u + 0.1f, 0.1f), comms::cVec2(u, 0.1f)});
    }
    Build(false);
    // Six quads have 24 sides and two sides meet in each edge: 24 / 2 = 12.
    EXPECT_EQ(mesh.SeamEdges.NodesInUse(), 12);
    for (int f = 1; f < 6; ++f) EXPECT_NE(mesh.Faces[f].Cluster, mesh.Faces[0].Cluster);
}

TEST_F(PaintBuild, OnlyTexturedLeavesFacesOnAnUntexturedTargetWithoutRings) {
    const int bare = AddTarget("Bare", 0, true);
    for (int i = 0; i < 6; ++i) Vertex(float(i % 3), float(i / 3), 0);
    const comms::cVec2 o(0, 0);
    // As face 0, the bare face shows that a skipped face keeps its slot: the textured quad is
    // still face 1.
    Polygon({1, 2, 5, 4}, {o, o, o, o}, bare);
    Polygon({0, 1, 4, 3}, {o, o, o, o});
    Build(true);
    ASSERT_EQ(mesh.Faces.Count(), 2);
    EXPECT_EQ(mesh.FaceVerts.Count(0), 0);
    EXPECT_EQ(mesh.Faces[0].UVSet, 1);
    EXPECT_EQ(mesh.EdgeFaces.Count(EdgeKey(1, 4)), 1);
    EXPECT_EQ(mesh.UVSets.Count(), 2);
    Build(false);
    EXPECT_EQ(mesh.FaceVerts.Count(0), 5);

    // A scene without faces leaves the mesh empty, without sets.
    scene::PaintScene none;
    // The mesh still holds two faces and two sets from the build above, so this also proves that
    // old content is cleared.
    BuildFromPaintScene(mesh, none, false);
    EXPECT_EQ(mesh.Faces.Count(), 0);
    EXPECT_EQ(mesh.UVSets.Count(), 0);
}

TEST(PolyMeshBuild, PolygonsBecomeFacesAndTheWalkStopsAtABrokenHeader) {
    comms::PolyMesh poly;
    // The bits of i give the corners of a unit square. The two triangles split it along the
    // diagonal 0-3 and are wound to face +z.
    for (int i = 0; i < 4; ++i) poly.positions.Add(cVec3(float(i & 1), float(i >> 1), 0));
    poly.AddHeader(3, 0, 0);
    for (int v : {0, 1, 3}) poly.AddCorner(v);
    poly.AddHeader(0, 0, 0);  // no corners: no face
    poly.AddHeader(3, 0, 0);
    for (int v : {0, 3, 2}) poly.AddCorner(v);
    poly.AddHeader(40, 0, 0);  // runs past the list
    poly.AddCorner(1);
    ClusteredMesh mesh;
    BuildFromPolyMesh(mesh, poly);
    ASSERT_EQ(mesh.Faces.Count(), 2);
    EXPECT_EQ(Entries(mesh.FaceVerts, 1), (std::vector<int>{0, 3, 2, 0}));
    EXPECT_EQ(mesh.UVVerts.Count(), 0);
    EXPECT_EQ(mesh.EdgeFaces.Count(EdgeKey(0, 3)), 2);
    EXPECT_EQ(mesh.Faces[0].Cluster, mesh.Faces[1].Cluster);
    EXPECT_NEAR(mesh.Normals[0].z, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace retopo

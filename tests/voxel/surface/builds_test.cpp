// The dab-region and changed builds of the working mesh over a grid sheet
// that two cells share along a column of vertices: what they accept, the rim,
// the boundary marking and the colour table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"

namespace voxel::testing {
namespace {

constexpr int kSide = 7;  // vertices per row of the sheet

VertexId GridId(int x, int y) { return 1000 + x + kSide * y; }

class SurfaceBuild : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        paint::DabList.Clear();
        volume = NewSurfaceVolume();
        volume->vertexIdPool.lastIssued = GridId(kSide - 1, kSide - 1);
        // Quad columns 0..2 in cell 0, 3..5 in cell 1; the column x = 3 of
        // vertices has a copy in both with the same id.
        AddColumns(MeshAt(*volume, 0, 0, 0), 0, 3);
        AddColumns(MeshAt(*volume, 1, 0, 0), 3, 6);
        set.volume = volume;
        set.AddCell(volume, 0, 0, 0, volume->FindCell(0, 0, 0));
        set.AddCell(volume, 1, 0, 0, volume->FindCell(1, 0, 0));
    }
    void TearDown() override {
        paint::DabList.Clear();
        SurfaceScene::TearDown();
    }
    // Quads [x0, x1) of every row, each as (a, a+1, c) and (c, d, a) with
    // c the upper right and d the upper left corner.
    static void AddColumns(CellMesh& m, int x0, int x1) {
        for (int y = 0; y < kSide; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vertex(m, float(x), float(y), 0);
                m.vertexIds.Add(uint32_t(GridId(x, y)));
            }
        const int w = x1 - x0 + 1;
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                const int a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
                Triangle(m, a, b, c);
                Triangle(m, c, d, a);
            }
    }
    static void DabAt(float x, float y, float radius) {
        paint::BrushDab dab;
        dab.Place(comms::cVec3(x, y, 0), radius);
        paint::DabList.AddDab(dab);
    }
    // The ids of the vertices with an entry in vertexCells.
    std::set<VertexId> Vertices() const {
        std::set<VertexId> ids;
        UniHash<VertexId, VertexCellRef>::Iterator it;
        mesh.vertexCells.Begin(it);
        while (auto* n = mesh.vertexCells.NextNode(it)) ids.insert(n->key);
        return ids;
    }
    // Boundary marking and valences agree with the edge table.
    void ExpectBoundaryAndValenceFromEdges() const {
        std::vector<std::set<VertexId>> neighbours(kSide * kSide);
        std::set<VertexId> open;
        UniHash<UniKey2, FaceRef>::Iterator it;
        mesh.edgeFaces.Begin(it);
        while (auto* n = mesh.edgeFaces.NextNode(it)) {
            const VertexId a = VertexId(n->key.k1), b = VertexId(n->key.k2);
            neighbours[size_t(a - 1000)].insert(b);
            neighbours[size_t(b - 1000)].insert(a);
            if (!mesh.edgeFaces.Get(EdgeKey(b, a))) open.insert(a);
        }
        for (VertexId id : Vertices()) {
            const SurfaceVertex& r = SurfaceVertexTable::At(id);
            EXPECT_EQ(r.Boundary(), open.count(id) == 1) << id;
            if (r.Boundary()) EXPECT_EQ(r.Flags(), 0u) << id;
            EXPECT_EQ(r.valence, neighbours[size_t(id - 1000)].size()) << id;
        }
    }

    VolumeObject* volume = nullptr;
    CellTriSet set;
    SurfaceEditMesh mesh;
};

TEST_F(SurfaceBuild, CoreBuildTakesTheFanAroundTheDabAcrossBothCells) {
    DabAt(3, 3, 0.01f);  // only the vertex (3, 3), on the cell border
    mesh.BuildFromRegionCore(set);
    EXPECT_EQ(mesh.volume, volume);
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 18);  // six triangles
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), 10);  // seven vertices, three with two copies
    EXPECT_EQ(mesh.vertexCells.Count(GridId(3, 3)), 2);
    EXPECT_EQ(Vertices().size(), 7u);
    const SurfaceVertex& centre = SurfaceVertexTable::At(GridId(3, 3));
    EXPECT_FALSE(centre.Boundary());
    EXPECT_EQ(centre.Flags(), kStateAccepted);
    EXPECT_EQ(centre.valence, 6);
    for (VertexId id : Vertices())
        if (id != GridId(3, 3)) EXPECT_TRUE(SurfaceVertexTable::At(id).Boundary()) << id;
    ExpectBoundaryAndValenceFromEdges();
    // No rim and no aux table in the core build.
    EXPECT_FALSE(mesh.auxTable.HasBuckets());
}

TEST_F(SurfaceBuild, RegionBuildAddsARimThatStaysBehindTheBoundary) {
    // Dabs on the cell border, and one whose accepted triangles reach the
    // border column from cell 0 only (its copies in cell 1 lie in rim
    // triangles alone).
    for (const int cx : {3, 1}) {
        paint::DabList.Clear();
        DabAt(float(cx), 3, 0.01f);  // grown by the first edge (1): the 3 x 3 block around it
        mesh.BuildFromRegion(set, false);
        // Accepted: every triangle with a corner in the block; their corners
        // are the block and its neighbours, closed in by the rim.
        std::set<VertexId> acceptedCorners;
        const int steps[7][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}};
        for (int y = 2; y <= 4; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                for (const auto& d : steps)
                    if (x + d[0] >= 0 && x + d[0] < kSide) acceptedCorners.insert(GridId(x + d[0], y + d[1]));
        const std::set<VertexId> all = Vertices();
        int rimOnly = 0;
        for (VertexId id : all) {
            const SurfaceVertex& r = SurfaceVertexTable::At(id);
            const int x = (id - 1000) % kSide;
            if (acceptedCorners.count(id) && x > 0) {
                EXPECT_FALSE(r.Boundary()) << cx << " " << id;
                EXPECT_EQ(r.Flags(), kStateAccepted) << cx << " " << id;  // a copy in a rim triangle keeps it
            } else if (!acceptedCorners.count(id)) {
                ++rimOnly;
                EXPECT_TRUE(r.Flags() == kStateMember || (r.Boundary() && r.Flags() == 0)) << cx << " " << id;
            }
        }
        EXPECT_GT(rimOnly, 0);
        for (VertexId id : acceptedCorners) EXPECT_EQ(all.count(id), 1u) << id;
        ExpectBoundaryAndValenceFromEdges();
    }

    // A dab that touches no triangle: empty tables.
    paint::DabList.Clear();
    DabAt(50, 50, 1);
    mesh.BuildFromRegion(set, false);
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), 0);
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 0);
}

TEST_F(SurfaceBuild, ColourValuesEnterTheTableLastLayerFirst) {
    CellMesh& m = *volume->FindCell(0, 0, 0)->mesh;
    CellMeshLayer* layer = m.GetLayer(5);  // entries -1, 0 and 5
    ASSERT_NE(layer, nullptr);
    for (int v = 0; v < m.vertices.Count(); ++v) {
        layer->Colors[v] = 0xFF000000u + uint32_t(v);
        layer->Specular.Add(uint32_t(v) * 2);
    }
    DabAt(1, 1, 0.01f);
    mesh.BuildFromRegion(set, true);
    const VertexId id = GridId(1, 1);
    std::vector<VertexColourEntry> entries;
    UniHash<VertexId, VertexColourEntry>::Iterator it;
    mesh.vertexColours.BeginKey(id, it);
    while (const VertexColourEntry* e = mesh.vertexColours.NextValue(it)) entries.push_back(*e);
    // Entered last layer first, each at the head of its chain: the chain
    // starts with the grey result entry and ends with layer 5's colour.
    const int local = 1 + 4 * 1;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].layerKey, -1);
    EXPECT_EQ(entries[1].layerKey, 0);
    EXPECT_EQ(entries[2], (VertexColourEntry{5 + kSecondColourKeyOffset, uint32_t(local) * 2}));
    EXPECT_EQ(entries[3], (VertexColourEntry{5, 0xFF000000u + uint32_t(local)}));
    // Cell 1 has no layers; without the flag nothing is entered.
    EXPECT_EQ(mesh.vertexColours.Count(GridId(5, 5)), 0);
    mesh.BuildFromRegion(set, false);
    EXPECT_EQ(mesh.vertexColours.NodesInUse(), 0);
}

TEST_F(SurfaceBuild, ChangedBuildsRateTheMovedTrianglesAgainstTheSnapshot) {
    for (int c = 0; c < 2; ++c) {
        CellMesh& m = *volume->FindCell(c, 0, 0)->mesh;
        m.vertices.CopyTo(m.referenceVertices);
        m.indices.CopyTo(m.referenceIndices);
    }
    // Lift the vertex (4, 2), inside cell 1 (local x 1 of 4 columns).
    CellMesh& m = *volume->FindCell(1, 0, 0)->mesh;
    m.vertices[2 * 4 + 1].position[2] = 1.0f;
    const float reference = (2.0f - std::sqrt(2.0f)) / 2;  // inradius of a half unit square
    const float mean = mesh.BuildFromChanged(set, 2.0f);
    EXPECT_EQ(mesh.edgeFaces.Get(EdgeKey(GridId(0, 0), GridId(1, 0))), nullptr);
    int accepted = 0;
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (auto* n = mesh.edgeFaces.NextNode(it))
        if (n->value.quality != 0) {
            ++accepted;
            EXPECT_GT(n->value.quality, 0.0f);
        }
    EXPECT_EQ(accepted, 18);  // the six triangles around the lifted vertex
    EXPECT_GT(mean, 0.0f);
    EXPECT_NE(mean, reference);
    EXPECT_EQ(SurfaceVertexTable::At(GridId(4, 2)).valence, 6);
    EXPECT_EQ(SurfaceVertexTable::At(GridId(4, 2)).Flags(), kStateAccepted);
    EXPECT_NEAR(mesh.BuildFromChangedReference(set, 2.0f), reference, 1e-5f);
    // Nothing moved: nothing accepted, 0.
    m.vertices[2 * 4 + 1].position[2] = 0;
    EXPECT_EQ(mesh.BuildFromChanged(set, 2.0f), 0.0f);
    EXPECT_EQ(mesh.BuildFromChangedReference(set, 2.0f), 0.0f);
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// Above -5 where x > 5.
float RisingField(float x, float, float) { return x - 10; }
float LowField(float, float, float) { return -5; }

TEST_F(SurfaceBuild, FieldBuildTakesFacesWithACornerAboveTheThreshold) {
    for (VertexId id = GridId(0, 0); id <= GridId(kSide - 1, kSide - 1); ++id)
        SurfaceVertexTable::At(id).SetBoundary(false);
    CellMesh& bare = MeshAt(*volume, 2, 0, 0);  // no ids: skipped whole
    Vertex(bare, 20, 0, 0);
    Vertex(bare, 21, 0, 0);
    Vertex(bare, 20, 1, 0);
    Triangle(bare, 0, 1, 2);
    CellTriSet taken;
    mesh.BuildFromField(*volume, LowField, taken);
    EXPECT_EQ(taken.Count(), 0);
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 0);
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), 2 * kSide * 4);  // every vertex of both meshes with ids
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) EXPECT_TRUE(SurfaceVertexTable::At(GridId(x, y)).Boundary()) << x << y;
    EXPECT_EQ(bare.vertexIds.Count(), 0);

    // Only x = 6 lies above: the faces of the last quad column are taken.
    // Every corner at x <= 5 is tested before a corner above in some face
    // and pinned; the corners at x = 6 never are.
    for (VertexId id = GridId(0, 0); id <= GridId(kSide - 1, kSide - 1); ++id)
        SurfaceVertexTable::At(id).SetBoundary(false);
    CellTriSet second;
    mesh.BuildFromField(*volume, RisingField, second);
    ASSERT_EQ(second.Count(), 1);  // cell 1, listed once
    EXPECT_EQ(second.cells[0].x, 1);
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 3 * 2 * (kSide - 1));
    EXPECT_EQ(Dirty(*volume, 1, 0, 0), 2u);
    EXPECT_EQ(Dirty(*volume, 0, 0, 0), 0u);
    for (int y = 0; y < kSide; ++y) {
        const SurfaceVertex& r = SurfaceVertexTable::At(GridId(6, y));
        EXPECT_FALSE(r.Boundary()) << y;
        EXPECT_EQ(r.Flags(), kStateWholeVolume);
        EXPECT_EQ(r.valence, y == 0 || y == kSide - 1 ? (y == 0 ? 1 : 2) : 3) << y;
        EXPECT_TRUE(SurfaceVertexTable::At(GridId(5, y)).Boundary()) << y;
        EXPECT_EQ(SurfaceVertexTable::At(GridId(0, y)).Flags(), 0u);
    }
    EXPECT_NE(mesh.vertexCellCoords.Get(GridId(6, 3)), nullptr);
    EXPECT_EQ(mesh.vertexCellCoords.Get(GridId(6, 3))->x, 1);

    // A face that starts above pins none of its corners, even far below.
    Vertex(bare, -90, 0, 0);
    Vertex(bare, -80, 0, 0);
    Triangle(bare, 0, 3, 4);
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u}) bare.vertexIds.Add(id | kVertexChangedMark);
    for (VertexId id = 1; id <= 5; ++id) SurfaceVertexTable::At(id).SetBoundary(false);
    CellTriSet third;
    mesh.BuildFromField(*volume, RisingField, third);
    ASSERT_EQ(third.Count(), 2);
    EXPECT_TRUE(mesh.edgeFaces.Get(EdgeKey(1, 4)) != nullptr);
    EXPECT_FALSE(SurfaceVertexTable::At(4).Boundary());
    EXPECT_FALSE(SurfaceVertexTable::At(5).Boundary());
}

}  // namespace
}  // namespace voxel::testing

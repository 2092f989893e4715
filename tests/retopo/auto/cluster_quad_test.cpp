// The cluster quadrangulation: its topology edits, the face clustering, the
// coarse mesh of a cluster layout, projection and subdivision, and whole
// runs on a ball volume.
#include <gtest/gtest.h>

#include "retopo/uv/uv_map_tool.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "comms/core/half.h"
#include "comms/io/meshio.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/auto/quad_mesher.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"

namespace retopo {
namespace {

using comms::cVec3;
using fixture::AddPolygon;
using fixture::Polygons;

// ---- topology tables and edits

TEST(QuadMesherEdits, TwoPentagonsCollapseIntoTwoQuads) {
    comms::PolyMesh m;
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(float(i), float(i * i % 5), 0));
    AddPolygon(m, {0, 1, 2, 3, 4});
    AddPolygon(m, {1, 0, 5, 6, 7});
    QuadMesher q;
    q.BuildVertexAdjacency(m);
    q.BuildFaceVertexTable(m);
    q.BuildEdgeFaceTable(m);
    EXPECT_TRUE(q.CollapseEdge(0, 1));
    q.WritePolygons(m);
    EXPECT_EQ(Polygons(m), (std::vector<std::vector<int>>{{0, 2, 3, 4}, {0, 5, 6, 7}}));
    EXPECT_FALSE(q.CollapseEdge(2, 6));  // no common edge
}

TEST(QuadMesherEdits, FacesCollapsedToTwoCornersAreNotWritten) {
    comms::PolyMesh m;
    for (int i = 0; i < 4; ++i) m.positions.Add(cVec3(float(i), float(i % 2), 0));
    AddPolygon(m, {0, 1, 2});
    AddPolygon(m, {1, 3, 2});
    QuadMesher q;
    q.BuildVertexAdjacency(m);
    q.BuildFaceVertexTable(m);
    q.BuildEdgeFaceTable(m);
    q.CollapseEdge(0, 1);
    q.WritePolygons(m);
    EXPECT_EQ(Polygons(m), (std::vector<std::vector<int>>{{0, 3, 2}}));
}

TEST(QuadMesherEdits, SplitOffQuadCutsThreeStepsAndRefusesTheRest) {
    struct Case {
        int corners, a, b;
        bool done;
        std::vector<int> quad, rest;
    };
    const Case cases[] = {
        {6, 0, 3, true, {0, 1, 2, 3}, {3, 4, 5, 0}},
        {6, 3, 0, true, {3, 4, 5, 0}, {0, 1, 2, 3}},
        {8, 1, 4, true, {1, 2, 3, 4}, {4, 5, 6, 7, 0, 1}},
        {8, 1, 6, true, {6, 7, 0, 1}, {1, 2, 3, 4, 5, 6}},
        {4, 0, 3, false, {}, {}},  // a quad
        {6, 0, 2, false, {}, {}},  // two steps either way
        {6, 0, 1, false, {}, {}},  // neighbours
        {6, 0, 9, false, {}, {}},  // not a corner
        {8, 0, 4, false, {}, {}},  // four steps either way
    };
    for (const Case& c : cases) {
        comms::PolyMesh m;
        std::vector<int> ring;
        for (int i = 0; i < c.corners; ++i) {
            m.positions.Add(cVec3(std::cos(float(i)), std::sin(float(i)), 0));
            ring.push_back(i);
        }
        AddPolygon(m, ring);
        QuadMesher q;
        q.BuildVertexAdjacency(m);
        q.BuildFaceVertexTable(m);
        ASSERT_EQ(q.SplitOffQuad(0, c.a, c.b, 1), c.done) << c.corners << ": " << c.a << "-" << c.b;
        if (!c.done) {
            EXPECT_EQ(q.FaceCorners(0), std::vector<int32_t>(ring.begin(), ring.end()));
            continue;
        }
        EXPECT_EQ(q.FaceCorners(1), std::vector<int32_t>(c.quad.begin(), c.quad.end()));
        EXPECT_EQ(q.FaceCorners(0), std::vector<int32_t>(c.rest.begin(), c.rest.end()));
        EXPECT_EQ(q.coarseAdjacency.Count(c.a), 3);
    }
}

TEST(QuadMesherEdits, SplitPassesTurnAnOctagonIntoQuads) {
    comms::PolyMesh m;
    std::vector<int> ring;
    for (int i = 0; i < 8; ++i) {
        m.positions.Add(cVec3(10 * std::cos(0.785398f * float(i)), 10 * std::sin(0.785398f * float(i)), 0));
        ring.push_back(i);
    }
    AddPolygon(m, ring);
    QuadMesher q;
    CoarseLayout layout;
    q.SplitIntoQuads(m, layout);
    const auto polygons = Polygons(m);
    ASSERT_EQ(polygons.size(), 3u);
    for (const auto& p : polygons) EXPECT_EQ(p.size(), 4u);
}

// ---- clustering

struct ClusterRun : ::testing::Test {
    void SetUp() override {
        comms::RandomSeed(100);
        savedFlags = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override { paint::SymmetryFlags = savedFlags; }
    int savedFlags = 0;
};

TEST_F(ClusterRun, SeedsOnASymmetricModelAreTwoPrimariesAndFourteenMirrors) {
    comms::PolyMesh m;
    fixture::Sphere(m, 32, 16, 20.0f);
    QuadMesher q;
    q.SetSourceMesh(m);
    q.SmoothFaceNormals(3);
    q.PlaceSeeds(16);
    ASSERT_EQ(q.clusters.size(), 16u);
    EXPECT_EQ(std::count_if(q.clusters.begin(), q.clusters.end(), [](const QuadCluster& c) { return c.parent < 0; }),
              2);
    for (const QuadCluster& c : q.clusters)
        if (c.parent >= 0) EXPECT_LT(c.parent, int(&c - q.clusters.data()));

    QuadMesher few;
    comms::PolyMesh small;
    fixture::Prism(small, 3);
    small.Triangulate();
    few.SetSourceMesh(small);
    few.PlaceSeeds(int(few.faces.size()) + 1);
    EXPECT_TRUE(few.clusters.empty());
}

TEST_F(ClusterRun, GrowthStopsAtTheNormalConeAndTheDistanceLimit) {
    // A strip of triangles in the xy plane with centroids (1,1), (2,2),
    // (4,1), (5,2): faces 0 1 2 3 in a row.
    comms::PolyMesh m;
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(3, 0, 0), cVec3(0, 3, 0), cVec3(3, 3, 0), cVec3(6, 0, 0), cVec3(6, 3, 0)})
        m.positions.Add(p);
    AddPolygon(m, {0, 1, 2});
    AddPolygon(m, {1, 3, 2});
    AddPolygon(m, {1, 4, 3});
    AddPolygon(m, {4, 5, 3});
    struct Case {
        float cosine, distance;  // normal of face 3 against the cluster; its distance
        bool entered;
    };
    const Case cases[] = {{1.0f, 2.5f, true}, {1.0f, 3.0f, false}, {0.3f, 1.0f, false}, {0.31f, 1.0f, true}};
    for (const Case& c : cases) {
        QuadMesher q;
        q.SetSourceMesh(m);
        ASSERT_EQ(q.faces.size(), 4u);
        for (QuadMesherFace& f : q.faces) f.normal = cVec3(0, 0, 1);
        q.faces[3].normal = cVec3(0, std::sqrt(1 - c.cosine * c.cosine), c.cosine);
        // Cluster 0 grows from face 1 and touches cluster 1 (face 0) at once,
        // so its limit is 5 x 0 + 3.
        QuadCluster a, b;
        a.normal = b.normal = cVec3(0, 0, 1);
        a.seedFace = 1;
        a.position = q.faces[3].centroid - cVec3(c.distance, 0, 0);
        b.seedFace = 0;
        b.position = q.faces[0].centroid;
        q.clusters = {a, b};
        q.GrowClusters();
        EXPECT_EQ(q.faces[2].cluster, 0);
        EXPECT_EQ(q.faces[3].cluster, c.entered ? 0 : -1) << c.cosine << " at " << c.distance;
    }
}

TEST_F(ClusterRun, RelaxationSeedsUncoveredRegionsOnePerCallWithoutMirrors) {
    comms::PolyMesh m;
    fixture::Sphere(m, 16, 8, 20.0f);
    QuadMesher q;
    q.SetSourceMesh(m);
    EXPECT_TRUE(q.SeedUncoveredRegion());
    EXPECT_EQ(q.clusters.size(), 1u);
    EXPECT_EQ(q.UnclusteredFaces(), 0);  // the flood reaches the whole sphere
    EXPECT_FALSE(q.SeedUncoveredRegion());

    QuadMesher r;
    r.SetSourceMesh(m);
    r.SmoothFaceNormals(5);
    r.PlaceSeeds(4);
    r.GrowClusters();
    r.RelaxClusters();
    EXPECT_EQ(r.UnclusteredFaces(), 0);
}

// ---- coarse mesh

// Clusters by hand on a sphere: the cap above the latitude row `capRows`
// is cluster 0, the rest is cut into `sectors` longitude sectors.
void CapAndSectors(QuadMesher& q, int longitudes, int capRows, int sectors) {
    q.clusters.assign(size_t(sectors + 1), QuadCluster{});
    for (QuadCluster& c : q.clusters) c.normal = cVec3(0, 0, 0);
    const int perRow = longitudes;
    for (size_t f = 0; f < q.faces.size(); ++f) {
        const cVec3 c = q.faces[f].centroid;
        const int row = f < size_t(perRow) ? 0 : 1 + int((f - size_t(perRow)) / size_t(2 * perRow));
        if (row < capRows) {
            q.faces[f].cluster = 0;
        } else {
            float a = std::atan2(c.y, c.x);
            if (a < 0) a += 6.2831853f;
            q.faces[f].cluster = 1 + std::min(sectors - 1, int(a / 6.2831853f * float(sectors)));
        }
        q.clusters[size_t(q.faces[f].cluster)].normal = q.clusters[size_t(q.faces[f].cluster)].normal + c;
    }
}

TEST(CoarseMesh, CornersNeedThreeClustersAndRingsThreeToThirteen) {
    struct Case {
        int capRows, sectors;  // latitude rows of the cap, clusters below it
        int polygons;
        bool capMade;
    };
    // A cap and one sector: two clusters, no corner. Three sectors without a
    // cap meet at the two poles, no ring. 13 around the cap make a 13-gon;
    // 14 do not.
    const Case cases[] = {{3, 1, 0, false}, {0, 3, 0, false}, {3, 13, 14, true}, {3, 14, 14, false}};
    for (const Case& c : cases) {
        comms::PolyMesh m;
        const int longitudes = 28 * 13;
        fixture::Sphere(m, longitudes, 8, 40.0f);
        QuadMesher q;
        q.SetSourceMesh(m);
        CapAndSectors(q, longitudes, c.capRows, c.sectors);
        comms::PolyMesh out;
        CoarseLayout layout;
        q.BuildCoarseMesh(out, layout);
        EXPECT_EQ(int(Polygons(out).size()), c.polygons) << c.sectors << " sectors";
        EXPECT_EQ(std::count(layout.polygonCluster.begin(), layout.polygonCluster.end(), 0) == 1, c.capMade)
            << c.sectors << " sectors";
        if (c.sectors <= 3) EXPECT_LE(out.positions.count, 2);
    }
}

// ---- projection and subdivision

TEST(QuadSurface, SubdivisionSharesMidpointsAndMakesNQuadsPerPolygon) {
    comms::PolyMesh m;
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0), cVec3(2, 0, 0),
                           cVec3(2, 1, 0), cVec3(3, 0, 0), cVec3(3, 1, 0), cVec3(4, 0.5f, 0)})
        m.positions.Add(p);
    AddPolygon(m, {0, 1, 2, 3});
    AddPolygon(m, {1, 4, 5, 2});
    AddPolygon(m, {4, 6, 7, 5});
    AddPolygon(m, {6, 8, 7});
    // The surface is the same mesh: every new point lands on one of its vertices.
    comms::PolyMesh surface;
    surface.Copy(m);
    surface.Triangulate();
    QuadMesher q;
    q.SetSourceMesh(surface);
    std::vector<int32_t> hints(size_t(m.positions.count), 0);
    q.SubdivideToQuads(m, hints);
    const auto polygons = Polygons(m);
    EXPECT_EQ(polygons.size(), 15u);
    for (const auto& p : polygons) EXPECT_EQ(p.size(), 4u);
    // 9 corners, 12 distinct edges, 4 centres.
    EXPECT_EQ(m.positions.count, 9 + 12 + 4);
    EXPECT_EQ(hints.size(), size_t(m.positions.count));
    for (int v = 9; v < m.positions.count; ++v) {
        bool onVertex = false;
        for (int s = 0; s < surface.positions.count; ++s) onVertex = onVertex || m.positions[v] == surface.positions[s];
        EXPECT_TRUE(onVertex) << v;
    }
}

TEST(QuadSurface, ShiftSkipsTheSubdivisionAndCtrlTheLastRelaxation) {
    comms::PolyMesh surface;
    fixture::Sphere(surface, 24, 12, 10.0f);
    QuadMesher q;
    q.SetSourceMesh(surface);
    struct Case {
        bool shift, ctrl;
        size_t polygons;
    };
    for (const Case& c : {Case{false, false, 24}, Case{true, false, 6}, Case{false, true, 24}, Case{true, true, 6}}) {
        comms::PolyMesh cube;
        fixture::Prism(cube, 4, true, true, 7.0f);
        for (comms::cVec3& p : cube.positions) p.z -= 2.5f;
        std::vector<int32_t> hints(size_t(cube.positions.count), 0);
        const comms::cVec3 before = cube.positions[0];
        q.RelaxAndSubdivide(cube, hints, c.shift, c.ctrl);
        EXPECT_EQ(Polygons(cube).size(), c.polygons) << c.shift << c.ctrl;
        EXPECT_EQ(hints.size(), size_t(cube.positions.count));
        EXPECT_EQ(cube.positions[0] == before, c.shift && c.ctrl) << c.shift << c.ctrl;  // both: nothing runs
    }
}

TEST(QuadSurface, UnprojectedFullRelaxationTakesTheLengthWeightedAverage) {
    comms::PolyMesh m;
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(4, 0, 0), cVec3(0, 2, 0)}) m.positions.Add(p);
    AddPolygon(m, {0, 1, 2});
    QuadMesher q;
    std::vector<int32_t> hints(3, 0);
    q.RelaxVertices(m, hints, 1.0f, false);
    // Vertex 0: neighbours 1 (length 4) and 2 (length 2), each counted twice.
    EXPECT_NEAR(m.positions[0].x, 4.0f * 4 / 6, 1e-5);
    EXPECT_NEAR(m.positions[0].y, 2.0f * 2 / 6, 1e-5);
}

class QuadVolume : public voxel::testing::VoxelScene {
protected:
    voxel::VolumeObject* Ball(float r) {
        voxel::VolumeObject* v = NewVolume();
        voxel::testing::PolygoniseField(*v, -4, 3, voxel::testing::Ball(0, 0, 0, r));
        voxel::CurrentVolume = v;
        return v;
    }
};

TEST_F(QuadVolume, MarchLandsWhereTheFieldCrossesTheSurface) {
    voxel::VolumeObject* v = Ball(18);
    QuadMesher q;
    q.volume = v;
    for (const cVec3& start : {cVec3(10, 0, 0), cVec3(26, 0, 0)}) {
        int hint = 0;
        cVec3 out;
        q.ProjectToSurface(hint, start, cVec3(1, 0, 0), out);
        cVec3 local = out;
        v->WorldToVolume(local);
        EXPECT_NEAR(v->SampleTrilinear(local.x, local.y, local.z, false), 32768.0f, 700.0f) << start.x;
        EXPECT_NEAR(out.Length(), 18.0f, 0.3f) << start.x;
    }
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(QuadVolume, RunsRepeatAndGiveAnAllQuadMesh) {
    Ball(18);
    scene::PaintScene& s = scene::AppScene;
    const comms::cVec3 shift = s.ModelShift;
    const float scale = s.DisplayScale;
    s.ModelShift = cVec3(1, 2, 3);
    s.DisplayScale = 2;
    QuadrangulateByClusters(0.3f, 7, 300);
    EXPECT_TRUE(s.ModelShift == cVec3(1, 2, 3));
    EXPECT_EQ(s.DisplayScale, 2);
    EXPECT_EQ(scene::SceneReferenceLength, 32.0f);
    s.ModelShift = shift;
    s.DisplayScale = scale;
    const std::string first = ReadFile(QuadHandOffFile().c_str());
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(QuadHandOffFile().c_str()));
    ASSERT_TRUE(mesh);
    const auto polygons = Polygons(*mesh);
    ASSERT_GT(polygons.size(), 20u);
    for (const auto& p : polygons) EXPECT_EQ(p.size(), 4u);
    // Every vertex lies on the ball's surface, the last relaxation sweep's
    // as well.
    for (int i = 0; i < mesh->positions.count; ++i) EXPECT_NEAR(mesh->positions[i].Length(), 18.0f, 0.3f) << i;
    EXPECT_NE(first.find("QuadMesh1"), std::string::npos);

    // The result went into the retopology mesh as its group, so the next
    // run takes the next free name and otherwise writes the same mesh.
    ASSERT_GT(GetRetopoTool()->Mesh.Groups.Count(), 0);
    QuadrangulateByClusters(0.3f, 7, 300);
    std::string second = first;
    for (size_t at = second.find("QuadMesh1"); at != std::string::npos; at = second.find("QuadMesh1", at))
        second.replace(at, 9, "QuadMesh2");
    EXPECT_EQ(ReadFile(QuadHandOffFile().c_str()), second);
}

// The clustering works on the volume's surface at about the triangle count
// the dialog asks for: a finer volume is taken coarser, a coarser one as it
// stands; the volume itself keeps its surface either way.
TEST_F(QuadVolume, TheIntermediateMeshKeepsToTheTriangleBudget) {
    voxel::VolumeObject* v = Ball(18);
    int64_t triangles = 0;
    voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) triangles += cell->mesh->indices.Count() / 3;
    });
    ASSERT_GT(triangles, 4000);
    // Budget, fewest and most faces, each as a part of the volume's own triangles.
    struct Case {
        double budget, low, high;
    } const cases[] = {{4.0, 0.95, 1.0}, {0.25, 0.125, 0.5}};
    for (const Case& c : cases) {
        QuadrangulateByClusters(float(c.budget * double(triangles) / 1000000.0), 7, 300);
        const double faces = double(GlobalQuadMesher().faces.size());
        EXPECT_GE(faces, c.low * double(triangles)) << c.budget;
        EXPECT_LE(faces, c.high * double(triangles)) << c.budget;
        EXPECT_EQ(voxel::CurrentVolume, v);
        int64_t after = 0;
        voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (cell->mesh) after += cell->mesh->indices.Count() / 3;
        });
        EXPECT_EQ(after, triangles);
    }
}

// The quads asked are about the quads given: the seeds follow the count,
// on a ball lying across the mirror planes and on one beside them (whose
// seeds find no mirror images), at a small and a larger count.
TEST_F(QuadVolume, TheResultHasAboutTheQuadsAsked) {
    struct Case {
        float x;
        int wanted;
    };
    for (const Case& c : {Case{0, 600}, Case{0, 2000}, Case{9, 600}, Case{9, 2000}}) {
        SCOPED_TRACE(::testing::Message() << "ball at x = " << c.x << ", " << c.wanted << " wanted");
        Reset();
        voxel::VolumeObject* v = NewVolume();
        voxel::testing::PolygoniseField(*v, -4, 3, voxel::testing::Ball(c.x, 0, 0, 20));
        voxel::CurrentVolume = v;
        QuadrangulateByClusters(0.3f, 7, c.wanted);
        std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(QuadHandOffFile().c_str()));
        ASSERT_TRUE(mesh);
        const auto polygons = Polygons(*mesh);
        EXPECT_NEAR(double(polygons.size()), c.wanted, c.wanted / 10);
        for (const auto& p : polygons) EXPECT_EQ(p.size(), 4u);
    }
}

TEST_F(QuadVolume, EmptyVolumeWritesAnEmptyMesh) {
    NewVolume();
    voxel::CurrentVolume = voxel::VolumeList[0];
    std::remove(QuadHandOffFile().c_str());
    QuadrangulateByClusters(0.3f, 31, 3000);
    EXPECT_EQ(QuadCoverageCounter, 2);
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(QuadHandOffFile().c_str()));
    if (mesh) EXPECT_EQ(mesh->polygons.count, 0);
}

TEST(QuadMeshName, LowestFreeNumber) {
    EXPECT_EQ(NextQuadMeshName({"QuadMesh1", "QuadMesh2"}), "QuadMesh3");
    EXPECT_EQ(NextQuadMeshName({"QuadMesh2", ""}), "QuadMesh1");
    EXPECT_EQ(NextQuadMeshName({}), "QuadMesh1");
}

}  // namespace
}  // namespace retopo

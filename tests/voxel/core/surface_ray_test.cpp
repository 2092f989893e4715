// The box tree, ray hits on cell meshes and the choice of the hit a pick
// means, the polygon-mesh pick, the rectangle cutter and the cut reference.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_geometry.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/box_tree.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/core/cut_reference.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/core/rect_cutter.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/surface_ray.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

using comms::cVec3;

BoxTreeItem Item(float x, float y, float z, float h, intptr_t word) {
    return BoxTreeItem{cVec3(x, y, z), cVec3(h, h, h), word, word * 10};
}

int Hits(const BoxTreeNode& root, const cVec3& origin, const cVec3& direction, float maxDistance) {
    BoxTreeRay ray;
    ray.origin = origin, ray.direction = direction, ray.maxDistance = maxDistance;
    BoxTree::Query(root, ray, 0);
    return ray.hits.Count();
}

TEST(BoxTree, LeavesBoxesAndEntryParameters) {
    BlockPool pool;
    BoxTreeNode root{};
    // One item: the root itself is the leaf, reported without a box test.
    const BoxTreeItem one = Item(100, 100, 100, 1, 7);
    BoxTree::Build(root, &one, 1, pool);
    EXPECT_EQ(root.a, reinterpret_cast<void*>(7));
    EXPECT_EQ(root.b, reinterpret_cast<void*>(70));
    EXPECT_EQ(Hits(root, cVec3(0, 0, 0), cVec3(0, 1, 0), 1), 1);

    // Two boxes spanning x 9..13: the root is entered at t = 9.
    const BoxTreeItem two[2] = {Item(10, 0, 0, 1, 1), Item(12, 0, 0, 1, 2)};
    BoxTree::Build(root, two, 2, pool);
    EXPECT_EQ(Hits(root, cVec3(0, 0, 0), cVec3(1, 0, 0), 9), 0);  // maximum equal to the entry
    EXPECT_EQ(Hits(root, cVec3(0, 0, 0), cVec3(1, 0, 0), 9.5f), 2);
    EXPECT_EQ(Hits(root, cVec3(11, 0, 0), cVec3(0, 1, 0), 0.1f), 2);  // from inside: t = 0
    EXPECT_EQ(Hits(root, cVec3(20, 0, 0), cVec3(1, 0, 0), 100), 0);   // only behind
    BoxTree::Clear(root, pool);
    EXPECT_EQ(root.a, nullptr);
}

TEST(BoxTree, CoincidentCentresAreSplitByPosition) {
    BlockPool pool;
    BoxTreeNode root{};
    std::vector<BoxTreeItem> items;
    for (int i = 0; i < 5; ++i) items.push_back(Item(1, 1, 1, 0.5f, i + 1));
    BoxTree::Build(root, items.data(), 5, pool);
    BoxTreeRay ray;
    ray.origin = cVec3(1, 1, -5), ray.direction = cVec3(0, 0, 1), ray.maxDistance = 100;
    BoxTree::Query(root, ray, 0);
    std::set<intptr_t> words;
    for (int i = 0; i < ray.hits.Count(); ++i) words.insert(reinterpret_cast<intptr_t>(ray.hits[i]->a));
    EXPECT_EQ(words, (std::set<intptr_t>{1, 2, 3, 4, 5}));
    // Halves of ceil(5 / 2) and floor(5 / 2) items.
    auto leaves = [](const BoxTreeNode* n, auto&& self) -> int {
        if (n->boxMin.x > n->boxMax.x) return n->a ? 1 : 0;
        return self(static_cast<const BoxTreeNode*>(n->a), self) + self(static_cast<const BoxTreeNode*>(n->b), self);
    };
    EXPECT_EQ(leaves(static_cast<const BoxTreeNode*>(root.a), leaves), 3);
    EXPECT_EQ(leaves(static_cast<const BoxTreeNode*>(root.b), leaves), 2);
}

// Hits given by (depth, back).
int Choose(std::vector<std::pair<float, int>> in, bool nearestBack, float* depth) {
    DynArray<SurfaceRayHit> hits;
    for (auto [d, b] : in) {
        SurfaceRayHit h;
        h.depth = d, h.back = b;
        hits.Add(h);
    }
    const int i = ChooseSurfaceHit(hits, nearestBack);
    if (i >= 0) *depth = hits[i].depth;
    return i;
}

TEST(SurfacePick, ChoiceOfTheMeantHit) {
    struct Case {
        std::vector<std::pair<float, int>> hits;
        bool nearestBack;
        float expected;  // NAN: no hit
    } cases[] = {
        // The nearest back-facing hit, in front of the origin or behind it.
        {{{3, 0}, {-2, 1}, {1.5f, 1}}, true, 1.5f},
        {{{3, 1}, {-2, 1}, {2.5f, 0}}, true, -2},
        {{{3, 0}, {1, 0}}, true, NAN},
        // Inside a thin wall: the surface just behind the origin.
        {{{-1, 1}, {2, 0}, {3, 1}}, false, -1},
        // Only front hits: the smallest depth.
        {{{5, 0}, {2, 0}}, false, 2},
        // The last of the first run of back-facing hits in front.
        {{{1, 1}, {2, 1}, {3, 0}, {4, 1}}, false, 2},
        {{{-1, 1}, {-3, 1}}, false, -1},
    };
    for (const Case& c : cases) {
        float depth = 0;
        const int i = Choose(c.hits, c.nearestBack, &depth);
        if (std::isnan(c.expected)) {
            EXPECT_EQ(i, -1);
        } else {
            ASSERT_GE(i, 0);
            EXPECT_FLOAT_EQ(depth, c.expected);
        }
    }
}

class SurfaceRays : public testing::SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        ClearCellBoxOctree();
        VisibleInstances.Free();
        ui::opt::SnappingMethod2 = 1;
        ui::opt::BakeScanDepthIn = 10, ui::opt::BakeScanDepthOut = 10;
    }
    void TearDown() override {
        ClearCellBoxOctree();
        VisibleInstances.Free();
        SurfaceScene::TearDown();
    }
    // A square sheet at height z facing +z, in one cell.
    static void Sheet(CellMesh& m, float z) {
        const int a = Vertex(m, -4, -4, z), b = Vertex(m, 4, -4, z), c = Vertex(m, 4, 4, z), d = Vertex(m, -4, 4, z);
        Triangle(m, a, b, c);
        Triangle(m, a, c, d);
    }
    static VolumeInstance Instance(VolumeObject* v, VoxTreeBranch* b, const comms::cMat4& m) {
        VolumeInstance e;
        e.branch = b, e.volume = v, e.transform = m;
        comms::cMat4::Invert(m, e.inverse);
        return e;
    }
};

TEST_F(SurfaceRays, TriangleTreePickAndInstanceRange) {
    VolumeObject* v = NewSurfaceVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    CellMesh& low = MeshAt(*v, 0, 0, 0);
    Sheet(low, 0);
    CellMesh& high = MeshAt(*v, 0, 0, 1);
    Sheet(high, 5);
    VisibleInstances.Add(Instance(v, b, comms::cMat4::Identity));
    ASSERT_TRUE(SurfaceRayIndex::AddCellTriangles(VisibleInstances[0], *v->FindCell(0, 0, 0)));
    ASSERT_TRUE(SurfaceRayIndex::AddCellTriangles(VisibleInstances[0], *v->FindCell(0, 0, 1)));
    EXPECT_EQ(CellBoxes.items.Count(), 4);
    SurfaceRayIndex::BuildTriangleTree();
    EXPECT_EQ(CellBoxes.items.Count(), 0);
    ASSERT_TRUE(SurfaceRayIndex::HasTriangleTree());

    // Looking up (+z) from z = 2: both sheets are met from behind; the nearer
    // one lies behind the origin.
    SurfaceRayHit hit;
    SurfacePickRay ray{cVec3(1, 1, 2), cVec3(0, 0, 3), 1, &hit};
    ASSERT_TRUE(SurfaceRayIndex::PickHit(ray));
    EXPECT_NEAR(hit.position.z, 0, 1e-4);
    EXPECT_NEAR(hit.depth, -2, 1e-4);
    EXPECT_EQ(hit.back, 1);
    EXPECT_EQ(hit.mesh, &low);
    // From z = 4 the upper sheet is nearer.
    ray.origin = cVec3(1, 1, 4);
    ASSERT_TRUE(SurfaceRayIndex::PickHit(ray));
    EXPECT_NEAR(hit.position.z, 5, 1e-4);

    // Looking down every hit faces the ray: nothing is back-facing.
    ray.direction = cVec3(0, 0, -1);
    EXPECT_FALSE(SurfaceRayIndex::PickHit(ray));
    // Without snapping, no back-facing hit: the smallest depth, here the
    // sheet 1 behind the origin.
    ui::opt::SnappingMethod2 = 0;
    ASSERT_TRUE(SurfaceRayIndex::PickHit(ray));
    EXPECT_NEAR(hit.position.z, 5, 1e-4);

    // Candidates of an instance past the list are ignored.
    VisibleInstances.Free();
    EXPECT_FALSE(SurfaceRayIndex::PickHit(ray));
}

TEST_F(SurfaceRays, MirroredInstancesAndCurvedPoints) {
    VolumeObject* v = NewSurfaceVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Sheet(m, 0);
    comms::cMat4 mirror = comms::cMat4::Identity;
    mirror.m[0] = -1;
    const VolumeInstance plain = Instance(v, b, comms::cMat4::Identity), mirrored = Instance(v, b, mirror);
    DynArray<SurfaceRayHit> hits;
    RayHitCellTriangle(plain, m, 0, cVec3(1, -1, 3), cVec3(0, 0, -1), hits);
    RayHitCellTriangle(mirrored, m, 0, cVec3(-1, -1, 3), cVec3(0, 0, -1), hits);
    ASSERT_EQ(hits.Count(), 2);
    // The mirror reverses the winding and the mark turns it back.
    EXPECT_EQ(hits[0].back, hits[1].back);
    EXPECT_NEAR(hits[0].depth, 3, 1e-4);
    // Hits before the segment start are rejected.
    hits.Free();
    RayHitCellTriangle(plain, m, 0, cVec3(1, -1, -11), cVec3(0, 0, -1), hits);
    EXPECT_EQ(hits.Count(), 0);

    // A NaN corner normal makes the curved point NaN: the flat point is used.
    m.vertices[0].normal[0] = NAN;
    RayHitCellTriangle(plain, m, 0, cVec3(1, -1, 3), cVec3(0, 0, -1), hits);
    ASSERT_EQ(hits.Count(), 1);
    EXPECT_TRUE(std::isfinite(hits[0].position.x));
    EXPECT_EQ(hits[0].position.x, hits[0].flat.x);
    EXPECT_EQ(hits[0].position.z, hits[0].flat.z);
}

TEST_F(SurfaceRays, OctreeLeavesReportHitsBehindTheOrigin) {
    VolumeObject* v = NewSurfaceVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->transform = b->inverse = comms::cMat4::Identity;
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Sheet(m, 0);
    auto* item = new CellBoxItem{};
    item->depth = -1;
    item->box = VolumeBox{{-4, -4, -0.1f}, {4, 4, 0.1f}};
    item->branch = b, item->volume = v, item->cell = v->FindCell(0, 0, 0);
    InsertBox(&CellBoxes.root, item, 0, 0, 0, 64);
    SurfaceRayHit hit;
    // Origin inside the volume's sheet region, length 4: the query runs from
    // origin - 4 along 8 units; depth is shifted by length / 2.
    ASSERT_TRUE(SurfaceRayIndex::PickHit(SurfacePickRay{cVec3(1, 1, 1), cVec3(0, 0, 1), 4, &hit}));
    EXPECT_NEAR(hit.depth, -1 + 4 - 4, 1e-4);
    EXPECT_EQ(hit.volume, v);
}

TEST(PolygonMeshPick, FansAndStrictInterior) {
    comms::PolyMesh mesh;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(2, 2, 0), cVec3(0, 2, 0), cVec3(0, 0, -3)})
        mesh.positions.Add(p);
    auto polygon = [&](std::vector<int> corners) {
        mesh.polygons.Add(comms::RawPolyRecord{int32_t(corners.size()), 0, 0});
        for (int c : corners) mesh.polygons.Add(comms::RawPolyRecord{c, -1, -1});
    };
    polygon({0, 1});            // too few corners
    polygon({0, 1, 9});         // a corner out of range
    polygon({0, 1, 2, 3});      // the quad, fans (0,1,2) and (0,2,3)
    cVec3 point, normal;
    ASSERT_TRUE(PickPolygonMeshAlongRay(mesh, cVec3(1.5f, 0.5f, 5), cVec3(0, 0, -1), point, normal));
    EXPECT_NEAR(point.x, 1.5f, 1e-5);
    EXPECT_NEAR(point.z, 0, 1e-5);
    EXPECT_NEAR(std::fabs(normal.z), 1, 1e-5);
    // On the diagonal both fan triangles are met on an edge: rejected.
    EXPECT_FALSE(PickPolygonMeshAlongRay(mesh, cVec3(1, 1, 5), cVec3(0, 0, -1), point, normal));
    // The hit with the smallest dot(point, direction) wins.
    polygon({4, 1, 2});
    ASSERT_TRUE(PickPolygonMeshAlongRay(mesh, cVec3(1.9f, 0.5f, -5), cVec3(0, 0, 1), point, normal));
    EXPECT_LT(point.z, -0.01f);
}

// A projection that maps world x, y in [-1, 1] onto a 100 x 100 window
// and keeps z as the depth.
class CutterProjection : public ::testing::Test {
protected:
    void SetUp() override {
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
        PickSurfaceInUse = false;
        DepthLevelLimit = false;
    }
    void TearDown() override { paint::SetScreenProjectionOverride(nullptr); }
    paint::ScreenProjection projection;
};

TEST_F(CutterProjection, RectangleCutterLattice) {
    CsgMesh mesh;
    // Empty in x: refused, nothing added.
    EXPECT_FALSE(BuildRectCutterMesh(mesh, {10, 10, 20, 20}, cVec3(1, 0, 0), cVec3(0, 1, 1), 2048));
    EXPECT_EQ(mesh.vertices.Count(), 0);

    // One world unit is 50 px, so M = 75 px: a 0 px wide, 150 px high
    // rectangle gives r = 1, s = 3; a box 1 deep gives N = 1 (two rings).
    ASSERT_TRUE(BuildRectCutterMesh(mesh, {40, 10, 0, 150}, cVec3(-1, -1, -0.5f), cVec3(1, 1, 0.5f), 1));
    const int r = 1, s = 3, Q = 2 * r + 2 * s + 4;
    EXPECT_EQ(mesh.vertices.Count(), 2 * Q + (r + 1) * (s + 1));
    // Tube 2Q, grid 2rs, border 2(2r + 2s), corners 4.
    EXPECT_EQ(mesh.triangles.Count(), 2 * Q + 2 * r * s + 4 * (r + s) + 4);
    // The first ring lies at the near depth, the cap grid at the far one;
    // the corners are pulled in from the rectangle.
    for (int i = 0; i < Q; ++i) EXPECT_NEAR(mesh.vertices[i].position.z, -0.5f, 1e-4);
    for (int i = 2 * Q; i < mesh.vertices.Count(); ++i) EXPECT_NEAR(mesh.vertices[i].position.z, 0.5f, 1e-4);
    // Every edge is shared by at most two triangles, and the open front ring
    // is the only border.
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < mesh.triangles.Count(); ++t)
        for (int k = 0; k < 3; ++k) {
            int a = mesh.triangles[t].corners[k], b = mesh.triangles[t].corners[(k + 1) % 3];
            if (a > b) std::swap(a, b);
            ++edges[{a, b}];
        }
    int border = 0;
    for (const auto& [e, n] : edges) {
        EXPECT_LE(n, 2);
        if (n == 1) {
            ++border;
            EXPECT_LT(e.first, Q);
            EXPECT_LT(e.second, Q);
        }
    }
    EXPECT_EQ(border, Q);

    // Scaled coordinates.
    CsgMesh scaled;
    ASSERT_TRUE(BuildRectCutterMesh(scaled, {40, 10, 0, 150}, cVec3(-1, -1, -0.5f), cVec3(1, 1, 0.5f), 2048));
    EXPECT_NEAR(scaled.vertices[0].position.z, -0.5f * 2048, 0.01f);

    // A projection that maps everything to one point: true, nothing built.
    projection.viewProjection = comms::cMat4();
    std::fill(projection.viewProjection.m, projection.viewProjection.m + 16, 0.0f);
    CsgMesh none;
    EXPECT_TRUE(BuildRectCutterMesh(none, {0, 0, 10, 10}, cVec3(-1, -1, -1), cVec3(1, 1, 1), 1));
    EXPECT_EQ(none.vertices.Count(), 0);
}

TEST_F(CutterProjection, SnapAlongRayStopsOnTheField) {
    // The depth level at 0.25: the field is 0.25 - z.
    DepthLevelLimit = true;
    DepthLevel = 0.25f;
    EXPECT_EQ(SnapAlongRay(cVec3(0, 0, -1), cVec3(0, 0, 1)).z, 0.0f);  // already non-negative
    // Along the field's gradient one step lands on the level: not moved.
    EXPECT_EQ(SnapAlongRay(cVec3(0, 0, 1), cVec3(0, 0, -2)).z, 0.0f);
    // At a slant the march converges onto the level.
    const cVec3 moved = SnapAlongRay(cVec3(0, 0, 1), cVec3(1, 0, -1));
    EXPECT_NEAR(1 + moved.z, 0.25f, 1e-4);
    EXPECT_GT(moved.x, 0.5f);
}

class CutReferencePick : public ::testing::Test {
protected:
    void TearDown() override {
        PickSurface.points.Free();
        PickSurface.coefficients.Free();
        PickSurface.curved = 0;
        paint::SetScreenProjectionOverride(nullptr);
    }
};

TEST_F(CutReferencePick, PlaneAndMarch) {
    PickSurfaceRecord& s = PickSurface;
    // Unfitted: the plane through the point with the direction as normal.
    s.curved = 0;
    s.point = cVec3(0, 0, 2), s.direction = cVec3(0, 0, 1);
    cVec3 p, n;
    ASSERT_TRUE(CutReference::PickAlongRay(cVec3(1, 1, 10), cVec3(0, 0, -1), p, n));
    EXPECT_NEAR(p.z, 2, 1e-5);
    EXPECT_FALSE(CutReference::PickAlongRay(cVec3(1, 1, 10), cVec3(1, 0, 0), p, n));  // parallel

    // Fitted height patch z = 3 + 0.1 x (four coefficients, four points): marched.
    s.curved = 1;
    s.centre = cVec3(0, 0, 0), s.normal = cVec3(0, 0, 1);
    s.firstAxis = cVec3(1, 0, 0), s.secondAxis = cVec3(0, 1, 0);
    s.coefficients.Free();
    for (float c : {3.0f, 0.1f, 0.0f, 0.0f}) s.coefficients.Add(c);
    for (int i = 0; i < 4; ++i) s.points.Add(cVec3(float(i), 0, 0));
    ASSERT_TRUE(CutReference::PickAlongRay(cVec3(2, 0, 20), cVec3(0, 0, -1), p, n));
    EXPECT_NEAR(p.z, 3.2f, 0.05f);
    EXPECT_NEAR(n.x, -0.1f / std::sqrt(1.01f), 1e-3);
    // With exactly three points the plane through the centre is used.
    s.points.Free();
    for (int i = 0; i < 3; ++i) s.points.Add(cVec3(float(i), 0, 0));
    ASSERT_TRUE(CutReference::PickAlongRay(cVec3(2, 0, 20), cVec3(0, 0, -1), p, n));
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_EQ(n.z, 1);
    // A ray starting on the zero level sees no sign change: it gives up.
    s.points.Add(cVec3(5, 0, 0));
    EXPECT_FALSE(CutReference::PickAlongRay(cVec3(0, 0, 3), cVec3(1, 0, 0), p, n));
}

TEST_F(CutReferencePick, PickedPointWithinEightPixels) {
    paint::ScreenProjection projection;
    projection.width = projection.height = 100;  // one unit is 50 px
    paint::SetScreenProjectionOverride(&projection);
    PickSurface.points.Free();
    for (cVec3 q : {cVec3(0.3f, 0, 0), cVec3(0.1f, 0, 0), cVec3(0.1f, 0, 0), cVec3(0.9f, 0, 0)})
        PickSurface.points.Add(q);
    // The ray down through x = 0: the points at 0.1 lie 5 px away (the first
    // of the two wins), the one at 0.3 15 px.
    EXPECT_EQ(CutReference::FindPickedPointNearRay(cVec3(0, 0, 5), cVec3(0, 0, -1)), 1);
    EXPECT_EQ(CutReference::FindPickedPointNearRay(cVec3(0.6f, 0, 5), cVec3(0, 0, -1)), -1);
}

}  // namespace
}  // namespace voxel

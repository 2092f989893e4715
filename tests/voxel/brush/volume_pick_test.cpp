// The surface pick of the shown volumes and of one volume, and the brush
// plane around the hit.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/stroke_state.h"
#include "scene/picks/ray_tests.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/brush/volume_pick.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "ui/options/draw2d.h"
#include "ui/menus/interface.h"
#include "paint/tools/tool_registry.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/tool/ruler.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cMat4;
using comms::cVec3;

// One cell holding a square at z = 4 over x, y in 0..8, its triangles wound
// so that their normal points down (into the matter below).
class VolumePick : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        savedBothSides = scene::PickBothSides;
        paint::PenRadius = 100;
        paint::Stroke.PenNormal.Set(0, 1, 0);
        paint::Stroke.ViewDir.Set(0, 0, -1);
        volume = NewSurfaceVolume();
        CellMesh& m = MeshAt(*volume, 0, 0, 0);
        const int a = Vertex(m, 0, 0, 4, 0, 0, -1), b = Vertex(m, 8, 0, 4, 0, 0, -1);
        const int c = Vertex(m, 8, 8, 4, 0, 0, -1), d = Vertex(m, 0, 8, 4, 0, 0, -1);
        Triangle(m, a, c, b);
        Triangle(m, a, d, c);
        BuildOctree(*volume);
        CurrentVolume = volume;
        Show(cMat4::Identity);
    }
    void TearDown() override {
        scene::PickBothSides = savedBothSides;
        FreezeMaskPick = false;
        VisibleInstances.Free();
        SurfaceScene::TearDown();
    }
    void Show(const cMat4& m) {
        VisibleInstances.Free();
        VolumeInstance e;
        e.volume = volume;
        e.transform = m;
        cMat4::Invert(m, e.inverse);
        VisibleInstances.Add(e);
    }
    bool Pick(cVec3& p, const cVec3& d, bool twoSided = false, bool pickOnly = true) {
        return PickVolumeSurfaces(p, d, pickOnly, 1e30f, nullptr, twoSided, nullptr);
    }
    VolumeObject* volume = nullptr;
    bool savedBothSides = true;
};

TEST_F(VolumePick, HitsAndMissesWithFacingAndTwoSidedRules) {
    struct Case {
        const char* name;
        cVec3 origin, direction;
        bool bothSides, twoSided, mirrored, hit;
    } cases[] = {
        {"from above", {2, 3, 20}, {0, 0, -1}, false, false, false, true},
        {"beside the square", {20, 3, 20}, {0, 0, -1}, true, false, false, false},
        {"from below, back face", {2, 3, -20}, {0, 0, 1}, false, false, false, false},
        {"from below, both sides", {2, 3, -20}, {0, 0, 1}, true, false, false, true},
        {"behind the origin", {2, 3, -20}, {0, 0, -1}, true, false, false, false},
        {"behind the origin, two-sided", {2, 3, -20}, {0, 0, -1}, true, true, false, true},
        {"mirrored, from above", {-2, 3, 20}, {0, 0, -1}, false, false, true, false},
        {"mirrored, from below", {-2, 3, -20}, {0, 0, 1}, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene::PickBothSides = c.bothSides;
        Show(c.mirrored ? cMat4::ScalingXYZ(-1, 1, 1) : cMat4::Identity);
        cVec3 p = c.origin;
        ASSERT_EQ(Pick(p, c.direction, c.twoSided), c.hit);
        if (c.hit) {
            EXPECT_NEAR(p.x, c.origin.x, 1e-4f);
            EXPECT_NEAR(p.z, 4, 1e-4f);
        }
    }
}

TEST_F(VolumePick, InstanceMatrixDepthLimitAndEmptyList) {
    Show(cMat4::TranslationXYZ(0, 0, 10));
    cVec3 p(2, 3, 40);
    ASSERT_TRUE(Pick(p, {0, 0, -1}));
    EXPECT_NEAR(p.z, 14, 1e-4f);
    // The hit lies 26 along the ray: a depth limit of 20 refuses it.
    p.Set(2, 3, 40);
    EXPECT_FALSE(PickVolumeSurfaces(p, {0, 0, -1}, true, 20, nullptr, false, nullptr));
    VisibleInstances.Free();
    p.Set(2, 3, 40);
    EXPECT_FALSE(Pick(p, {0, 0, -1}));
}

TEST_F(VolumePick, HiddenVerticesAreSkippedUnlessTheFreezeMaskIsPicked) {
    volume->FindCell(0, 0, 0)->mesh->vertices[0].freeze = 1;
    cVec3 p(2, 3, 20);
    EXPECT_FALSE(Pick(p, {0, 0, -1}));  // both triangles share the vertex
    FreezeMaskPick = true;
    p.Set(2, 3, 20);
    EXPECT_TRUE(Pick(p, {0, 0, -1}));
}

// The voxel tool's frame turns the hidden-vertex pick on in its hide mode
// alone, so that hidden parts can be clicked to show them again.
TEST_F(VolumePick, TheHideModeOfTheFramePicksHiddenVertices) {
    volume->FindCell(0, 0, 0)->mesh->vertices[0].freeze = 1;
    AddBranch(&VoxLayerTree, volume);
    VoxelSculptTool& tool = GetVoxelTool();
    const uint8_t wasActive = tool.Active;
    struct Case {
        const char* name;
        bool active;
        int mode;
        bool hit;
    } cases[] = {
        {"hide mode", true, 54, true},
        {"freeze mode", true, 53, false},
        {"hide mode of an inactive tool", false, 54, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Active = c.active ? 1 : 0;
        CurrentVoxMode = c.mode;
        CurrentVolume = volume;
        FreezeMaskPick = !c.hit;  // whatever came before, the frame decides
        tool.ProcessInput();
        if (!c.active) {
            // An inactive tool runs no frame; leaving the tool clears the pick.
            tool.Active = 1;
            CurrentVoxMode = 54;
            tool.ProcessInput();
            tool.Active = 0;
            tool.OnDeactivate();
        }
        Show(cMat4::Identity);
        cVec3 p(2, 3, 20);
        EXPECT_EQ(Pick(p, {0, 0, -1}), c.hit);
    }
    tool.Active = wasActive;
}

// The brush plane's normal gathers the vertex normals within the normal
// radius: a tilted vertex 4 from the hit tilts it only when that radius
// reaches it. The radius is the pen's, 10 for a tool that works without the
// pen radius, and in the plane mode the pen's times its "Sampling".
class NoRadiusTool : public paint::BasicTool {
public:
    bool IsActive() override { return on; }
    bool ShowsRadiusControls() override { return false; }
    bool on = false;
};

TEST_F(VolumePick, TheBrushPlanesNormalRadiusFollowsTheToolAndItsSampling) {
    CellMesh& m = MeshAt(*volume, 0, 0, 0);
    const float s = std::sqrt(0.5f);
    Vertex(m, 5, 1, 4, s, 0, -s);
    BuildOctree(*volume);
    static NoRadiusTool noRadius;
    paint::RegisterTool(&noRadius, "NoRadiusTestTool");
    VoxelSculptTool& tool = GetVoxelTool();
    const uint8_t wasActive = tool.Active;
    const float wasSampling = SurfaceSampling, wasPressure = paint::PenPressure;
    paint::PenPressure = 1;
    struct Case {
        const char* name;
        bool noRadiusTool;
        int mode;
        float sampling;
        float tilt;  // |x| of the normal, worked out by hand
    } cases[] = {
        // Only the corner at (0, 0) within 3: the hit's own normal cancels
        // it, and the corner's normal alone stands.
        {"pen radius 3", false, 2, 1, 0},
        // Within 10: four corners and the tilted vertex, so
        // (0, 0, 1) + 4 (0, 0, -1) + (s, 0, -s).
        {"a tool without the pen radius", true, 2, 1, 0.70711f / 3.77343f},
        {"plane mode, sampling 1", false, 44, 1, 0},
        // Within 6: the corner at (0, 0) and the tilted vertex.
        {"plane mode, sampling 2", false, 44, 2, 0.70711f},
        {"plane mode, sampling 0.5", false, 44, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint::PenRadius = 3;
        noRadius.on = c.noRadiusTool;
        tool.Active = c.noRadiusTool ? 0 : 1;
        CurrentVoxMode = c.mode;
        SurfaceSampling = c.sampling;
        paint::Stroke.PenNormal.Set(0, 1, 0);
        cVec3 p(1, 1, 20);
        ASSERT_TRUE(PickVolumeSurfaces(p, {0, 0, -1}, false, 1e30f, nullptr, false, nullptr));
        const cVec3 n = paint::Stroke.PenNormal;
        EXPECT_NEAR(std::fabs(n.x), c.tilt, 1e-4f);
    }
    noRadius.on = false;
    tool.Active = wasActive;
    SurfaceSampling = wasSampling;
    paint::PenPressure = wasPressure;
}

// A cell under edit keeps its surface from before the stroke (here at z = 2
// under the live square at z = 4): the building brushes and surface-mode
// volumes pick the live surface, the other modes the one before the stroke.
TEST_F(VolumePick, TheToolsModeChoosesTheLiveOrThePreEditSurface) {
    VoxelCell* cell = volume->GetCell(0, 0, 0, false, true);
    ASSERT_NE(cell->backup, nullptr);
    CellMesh& m = *cell->mesh;
    m.referenceVertices.Free();
    m.referenceIndices.Free();
    for (int i = 0; i < m.vertices.Count(); ++i) {
        CellVertex v = m.vertices[i];
        v.position[2] = 2;
        m.referenceVertices.Add(v);
    }
    for (int i = 0; i < m.indices.Count(); ++i) m.referenceIndices.Add(m.indices[i]);
    VoxelSculptTool& tool = GetVoxelTool();
    const uint8_t wasActive = tool.Active;
    const int wasMode = CurrentVoxMode;
    const uint8_t wasSurface = volume->surfaceMode;
    struct Case {
        const char* name;
        bool active;
        int mode;
        uint8_t surface;
        float z;
    } cases[] = {
        {"no voxel tool", false, 0, 0, 2},
        {"mode 0 builds on the stroke", true, 0, 0, 4},
        {"mode 47 builds on the stroke", true, 47, 0, 4},
        {"mode 2 picks before the stroke", true, 2, 0, 2},
        {"a surface-mode volume", true, 2, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.Active = c.active ? 1 : 0;
        CurrentVoxMode = c.mode;
        volume->surfaceMode = c.surface;
        cVec3 p(2, 3, 20);
        ASSERT_TRUE(Pick(p, {0, 0, -1}));
        EXPECT_NEAR(p.z, c.z, 1e-4f);
    }
    tool.Active = wasActive;
    CurrentVoxMode = wasMode;
    volume->surfaceMode = wasSurface;
}

TEST_F(VolumePick, AFlatNeighbourhoodGivesOneBrushPlaneThroughTheHit) {
    cVec3 p(2, 3, 20);
    VolumeObject* hitVolume = nullptr;
    ASSERT_TRUE(PickVolumeSurfaces(p, {0, 0, -1}, false, 1e30f, &hitVolume, false, nullptr));
    EXPECT_EQ(hitVolume, volume);
    EXPECT_NEAR(p.z, 4, 1e-4f);
    const cVec3 n = paint::Stroke.PenNormal;
    EXPECT_NEAR(std::fabs(n.z), 1, 1e-5f);
    EXPECT_EQ(paint::Stroke.PrevPenNormal.y, 1);
    const float hit = -n.Dot(p);
    for (float offset : {volume->planeMax, volume->planeMin, volume->planeMean, volume->planeHit})
        EXPECT_NEAR(offset, hit, 1e-4f);
}

TEST_F(VolumePick, SingleVolumePickCountsHitsBehindAndClearsOnAMiss) {
    cVec3 p(2, 3, -20);
    ASSERT_TRUE(volume->PickSurface(p, {0, 0, -1}, true));
    EXPECT_NEAR(p.z, 4, 1e-4f);
    p.Set(30, 30, 30);
    EXPECT_FALSE(volume->PickSurface(p, {0, 0, -1}, false));
    EXPECT_EQ(p.LengthSq(), 0);
    // With the plane: the point comes back in world space and both offsets
    // describe the plane z = 4.
    volume->SetTransform(cMat4::TranslationXYZ(0, 0, 1));
    p.Set(2, 3, 20);
    ASSERT_TRUE(volume->PickSurface(p, {0, 0, -1}, false));
    EXPECT_NEAR(p.z, 5, 1e-4f);
    const cVec3 n = paint::Stroke.PenNormal;
    EXPECT_NEAR(std::fabs(n.z), 1, 1e-5f);
    EXPECT_NEAR(volume->planeMax, -n.Dot(p), 1e-4f);
    EXPECT_NEAR(volume->planeMin, -n.Dot(p), 1e-4f);
}

}  // namespace
}  // namespace voxel::testing

namespace voxel::testing {
namespace {

// The ruler's traced path: the surface points under a screen segment, none
// over empty space.
TEST_F(VolumePick, TheRulersPathFollowsTheSurfaceUnderTheSegment) {
    scene::PickBothSides = true;
    comms::RenderSystem::ResetForNewRenderer();
    comms::cViewer camera;
    const float viewport[4] = {0, 0, 400, 200};
    camera.SetLookAt(cVec3(4, 4, 30), cVec3(4, 4, 4), 67.5f, viewport, 0.1f, 2000);
    comms::cRender::SetCurrentCamera(&camera);
    float work[4];
    ASSERT_TRUE(ui::SetupVPTM(work));

    DynArray<cVec3> points;
    const float centre[2] = {200, 100}, right[2] = {390, 100};
    TraceSurfacePath(centre, right, points);
    ASSERT_GT(points.Count(), 2);
    EXPECT_NEAR(points[0].x, 4, 0.05f);
    EXPECT_NEAR(points[0].y, 4, 0.05f);
    for (int i = 0; i < points.Count(); ++i) {
        EXPECT_NEAR(points[i].z, 4, 1e-3f) << i;
        EXPECT_LE(points[i].x, 8.001f) << i;
        if (i > 0) EXPECT_GT(points[i].x, points[i - 1].x) << i;
    }
    // The part of the segment past the square's edge gives no point.
    EXPECT_LT(points.Count(), 64);

    points.Free();
    const float offA[2] = {380, 20}, offB[2] = {390, 180};
    TraceSurfacePath(offA, offB, points);
    EXPECT_EQ(points.Count(), 0);

    comms::cRender::SetCurrentCamera(nullptr);
    comms::RenderSystem::ResetForNewRenderer();
}

}  // namespace
}  // namespace voxel::testing

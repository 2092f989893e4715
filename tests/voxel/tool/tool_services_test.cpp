// The voxel tool's services: dabs snapped onto the surface, the dab
// predicates, the scene box of a volume, the axis-constrained drag, the
// reduction question, the picked-point handles and the render frame.
#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/scene/topology_fixture.h"
#include "tests/support/modal_answers.h"
#include "ui/menus/interface.h"
#include "ui/options/app_options.h"
#include "voxel/settings/pick_params.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/room_services.h"
#include "voxel/render/shader_params.h"
#include "scene/picks/cursor_pick.h"
#include "voxel/core/surface_dab.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/brush/tool_input.h"
#include "voxel/brush/tool_ops.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

class DabKindExtension : public VoxelExtension {
public:
    explicit DabKindExtension(int kind) : kind_(kind) {}
    int StrokeKind() override { return kind_; }

private:
    int kind_;
};

class ToolServices : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        savedBounds = scene::AppScene.Bounds;
    }
    void TearDown() override {
        scene::AppScene.Clear(false);
        scene::AppScene.Bounds = savedBounds;
        PublishedSnapDabs = nullptr;
        UseCUDA = false;
        SurfaceScene::TearDown();
    }
    comms::cBounds savedBounds;
};

TEST_F(ToolServices, DabsSnapOntoTheSurfaceOrAreDisabled) {
    scene::PaintScene& s = scene::AppScene;
    s.DisplayScale = 1.0f;
    const int v[4] = {s.AddVertex(0, 0, 0), s.AddVertex(2, 0, 0), s.AddVertex(2, 2, 0), s.AddVertex(0, 2, 0)};
    scene::test::AddFace(s, {v[0], v[1], v[2], v[3]});
    s.PutFacesInCells();
    scene::RefreshInvalidCellBoxes(s);
    paint::Stroke.ViewDir.Set(0, 0, -1);

    struct Case {
        cVec3 centre, normal;
        cVec3 expected;
        bool kept;
    } cases[] = {
        {{1, 1, 0.1f}, {0, 0, 1}, {1, 1, 0}, true},         // near hit: taken
        {{1, 1, 0.5f}, {0.6f, 0, 0.8f}, {0.625f, 1, 0}, true},  // far hit: along the dab's normal
        {{1, 1, 0.5f}, {1, 0, 0}, {1, 1, 0.5f}, false},     // far hit, the normal misses
        {{1, 1, 1.5f}, {0, 0, 1}, {1, 1, 1.5f}, false},     // the normal's hit lies beyond the dab's radius
        {{5, 5, 0.1f}, {0, 0, 1}, {5, 5, 0.1f}, false},     // off the surface
    };
    paint::DabArray dabs;
    for (const Case& c : cases) {
        paint::BrushDab d;
        d.Place(c.centre, 1);
        d.Normal = c.normal;
        dabs.Add(d);
    }
    PublishedSnapDabs = &dabs;
    for (int i = 0; i < dabs.Count(); ++i) SnapDabToSurface(i);
    for (int i = 0; i < dabs.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dabs[i].Radius > 0, cases[i].kept);
        EXPECT_EQ(dabs[i].RadiusSq > 0, cases[i].kept);
        if (cases[i].kept) {
            EXPECT_NEAR(dabs[i].Center.x, cases[i].expected.x, 1e-4f);
            EXPECT_NEAR(dabs[i].Center.y, cases[i].expected.y, 1e-4f);
            EXPECT_NEAR(dabs[i].Center.z, cases[i].expected.z, 1e-4f);
        }
    }
    SnapDabToSurface(dabs.Count());  // beyond the list: nothing
}

TEST_F(ToolServices, DabPredicatesByModeAndExtension) {
    for (int mode : {5, 6, 7, 8}) {
        SCOPED_TRACE(mode);
        CurrentVoxMode = mode;
        EXPECT_EQ(IsSecondaryDabActive(), mode == 5 || mode == 6);
        EXPECT_EQ(IsPrimaryDabActive(), mode == 7);
    }
    // With the GPU path on and no volume the GPU takes the dab.
    UseCUDA = true;
    CurrentVoxMode = 5;
    EXPECT_FALSE(IsSecondaryDabActive());
    auto* e = new DabKindExtension(2);
    RegisterVoxelExtension(e);
    CurrentVoxExtension = e;
    EXPECT_TRUE(IsSecondaryDabActive());
    EXPECT_FALSE(IsPrimaryDabActive());
    CurrentVoxExtension = nullptr;
    VoxelExtensionList.ResetMembers(&VoxelExtensionList);

    cmMoveMode = cmScaleMode = true;
    ClearTransformModes();
    EXPECT_FALSE(cmMoveMode || cmScaleMode || cmRotateMode || cmExtrudeMode);
}

TEST_F(ToolServices, SceneBoxFromMeshesElseFromEmptyCells) {
    VolumeObject* v = NewVolume();
    scene::AppScene.Bounds = comms::cBounds({-1, -1, -1}, {1, 1, 1});
    UpdateSceneBoxFromVolume(v);  // no meshed cell: kept
    EXPECT_EQ(scene::AppScene.Bounds.max.x, 1);
    v->GetCell(1, 0, 0, true)->EnsureMesh();
    v->GetCell(2, 1, 0, true)->EnsureMesh();
    UpdateSceneBoxFromVolume(v);  // the centres of the empty meshes
    EXPECT_EQ(scene::AppScene.Bounds.min.x, 12);
    EXPECT_EQ(scene::AppScene.Bounds.max.x, 20);
    EXPECT_EQ(scene::AppScene.Bounds.max.y, 12);
    CellMesh& m = MeshAt(*v, 3, 0, 0);
    Triangle(m, Vertex(m, 24, 0, 0), Vertex(m, 30, 0, 0), Vertex(m, 24, 5, 0));
    m.bounds = VolumeBox::Empty();
    for (int i = 0; i < m.vertices.Count(); ++i) m.bounds.Grow(m.vertices[i].position);
    UpdateSceneBoxFromVolume(v);  // meshes with vertices win
    EXPECT_EQ(scene::AppScene.Bounds.min.x, 24);
    EXPECT_EQ(scene::AppScene.Bounds.max.x, 30);
    EXPECT_EQ(scene::AppScene.Bounds.max.y, 5);
    comms::cBounds box;
    GetVoxelTool().GetSelectionBox(&box);
    EXPECT_EQ(box.max.x, 30);
}

// A camera at (0, 0, 10) looking down -z over a 400 x 200 window.
class AxisDrag : public ::testing::Test {
protected:
    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, 400, 200};
        std::copy(v, v + 4, camera.params.viewport);
        camera.params.eye = cVec3(0, 0, 10);
        camera.UpdateCamera();
        comms::cRender::SetCurrentCamera(&camera);
        float work[4];
        ASSERT_TRUE(ui::SetupVPTM(work));
    }
    void TearDown() override {
        comms::cRender::SetCurrentCamera(nullptr);
        comms::RenderSystem::ResetForNewRenderer();
    }
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
};

TEST_F(AxisDrag, HeldKeysChooseTheConstraint) {
    const float a[2] = {200, 100}, b[2] = {250, 100};  // a drag to the right
    const cVec3 origin(0, 0, 0);
    struct Case {
        int keys;
        bool moves;   // a non-zero result
        bool alongX;  // only x changes
    } cases[] = {
        {1, true, true},    // X: the line along x
        {2, false, false},  // Y: a sideways drag does not move along y
        {4, false, false},  // Z: the axis points at the camera
        {3, true, true},    // X+Y: the plane with normal z
        {6, false, false},  // Y+Z: the plane with normal x is edge-on
        {0, true, true},    // none: the plane facing the camera
        {7, true, true},    // all three: as none
    };
    cVec3 facing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const cVec3 d = AxisConstrainedDragFor(c.keys, origin, a, b);
        EXPECT_EQ(d.LengthSq() > 1e-8f, c.moves);
        if (c.alongX) {
            EXPECT_GT(d.x, 0);
            EXPECT_NEAR(d.y, 0, 1e-4f);
            EXPECT_NEAR(d.z, 0, 1e-4f);
        }
        if (c.keys == 0) facing = d;
        if (c.keys == 7) EXPECT_NEAR((d - facing).Length(), 0, 1e-5f);
    }
}

TEST_F(AxisDrag, PointOperationCopiesBecomePickedPointsDrawnAsMarkers) {
    PickSurface.points.Free();
    PickPlaneKind = 0;
    VolumeObject volume;
    PointSelectionMode = 1;
    RunPointOp(&volume, cVec3(1, 2, 0), cVec3(0, 0, 1));
    RunPointOp(&volume, cVec3(-1, 0, 0), cVec3(0, 0, 1));
    PointSelectionMode = 0;
    RunPointOp(&volume, cVec3(5, 5, 0), cVec3(0, 0, 1));  // not a picked point
    ASSERT_EQ(PickSurface.points.Count(), 2);
    EXPECT_EQ(PointOp.point.x, 5);
    // The view the pointer's ray comes from also projects the points.
    paint::ScreenProjection projection;
    projection.viewProjection = camera.viewProjection;
    projection.width = 400;
    projection.height = 200;
    paint::SetScreenProjectionOverride(&projection);
    comms::RenderSystem::ScreenTriangles().count = 0;
    app::SetCursorOverride(true, 390, 5);  // over no point
    DrawPickedPoints();
    app::SetCursorOverride(false, 0, 0);
    // One square of two triangles a point: red, then green.
    const auto& t = comms::RenderSystem::ScreenTriangles();
    ASSERT_EQ(t.count, 12);
    EXPECT_EQ(t[0].color[0], 255);
    EXPECT_EQ(t[0].color[1], 0);
    EXPECT_EQ(t[6].color[1], 255);
    EXPECT_EQ(t[6].color[0], 0);
    // The point under the cursor is white (the pointer counts y up, the
    // projected points y down).
    const comms::cVec4 s = camera.worldToPixel.TransformPoint(cVec3(1, 2, 0));
    app::SetCursorOverride(true, s.x / s.w, s.y / s.w);
    EXPECT_EQ(PickedPointUnderCursor(), 0);
    comms::RenderSystem::ScreenTriangles().count = 0;
    DrawPickedPoints();
    app::SetCursorOverride(false, 0, 0);
    paint::SetScreenProjectionOverride(nullptr);
    EXPECT_EQ(t[0].color[1], 255);
    EXPECT_EQ(t[0].color[2], 255);
    comms::RenderSystem::ScreenTriangles().count = 0;

    // Of two points a pixel apart, both within reach, the one under the
    // pointer wins, not the first; a point behind the eye on the pointer's
    // line is never under it.
    PickSurface.points.Free();
    PickSurface.points.Add(camera.params.eye * 2 - cVec3(1.05f, 2, 0));
    PickSurface.points.Add(cVec3(1, 2, 0));
    PickSurface.points.Add(cVec3(1.05f, 2, 0));
    paint::SetScreenProjectionOverride(&projection);
    const comms::cVec4 q = camera.worldToPixel.TransformPoint(cVec3(1.05f, 2, 0));
    const comms::cVec4 p0 = camera.worldToPixel.TransformPoint(cVec3(1, 2, 0));
    ASSERT_LT(std::fabs(q.x / q.w - p0.x / p0.w), 8.0f);
    app::SetCursorOverride(true, q.x / q.w, q.y / q.w);
    EXPECT_EQ(PickedPointUnderCursor(), 2);
    app::SetCursorOverride(false, 0, 0);
    paint::SetScreenProjectionOverride(nullptr);
    PickSurface.points.Free();
}

TEST(ShaderParams, TextureVariablesNumberedInOrder) {
    VoxShaderParams params;
    for (int type : {7, 3, 7, 1}) {
        auto* p = new ExShaderParam();
        p->Type = type;
        params.ExParams.Add(p);
    }
    params.NumberTextureVariables();
    const int expected[4] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(params.ExParams[i]->SamplerNumber, expected[i]) << i;
    params.Textures[0] = 3;
    params.ReleaseTextures();  // without a renderer the handles are dropped
    EXPECT_EQ(params.Textures[0], -1);
}

TEST(ReductionDialog, AcceptGivesTheFractionCancelKeepsTheValue) {
    float value = 25;
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(AskReductionPercent(value, 1000));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |REDUCTION_PARAMS");
    }
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_EQ(ReductionParams().ReducedPolycount, 750);
    value = 40;
    {
        testing_support::ModalAnswers answers({2});
        EXPECT_FALSE(AskReductionPercent(value, 1000));
    }
    EXPECT_FLOAT_EQ(value, 40);
    // A zero percentage accepted is no reduction.
    value = 0;
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_FALSE(AskReductionPercent(value, 10));
    }
}

TEST(PickPointHandles, KindKeepsTheCountAndHandlesTheirNames) {
    DynArray<cVec3>& points = PickSurface.points;
    points.Free();
    for (auto& h : PickPointHandles) h.Name.Set("");
    for (int i = 1; i <= 3; ++i) {
        ui::SavedPoint& saved = ui::Options().points[i];
        saved.x = float(i);
        saved.y = saved.z = 0;
    }
    points.Add(cVec3(9, 9, 9));
    PickPlaneParams params;
    PickPlaneKind = 0;
    EXPECT_EQ(params.GetMemberMask(), 1);
    EXPECT_EQ(points.Count(), 1);
    EXPECT_STREQ(PickPointHandles[0].Name.c_str(), "Point #1");
    PickPointHandles[0].Name.Set("Tip");
    PickPlaneKind = 2;
    EXPECT_EQ(params.GetMemberMask(), 4);
    ASSERT_EQ(points.Count(), 4);
    EXPECT_EQ(points[0].x, 9);
    EXPECT_EQ(points[3].x, 3);  // taken from the store
    EXPECT_STREQ(PickPointHandles[0].Name.c_str(), "Tip");
    PickPlaneKind = 1;
    EXPECT_EQ(params.GetMemberMask(), 2);
    EXPECT_EQ(points.Count(), 3);
    PickPlaneKind = 0;
    points.Free();
}

TEST(RenderServices, FrameMarginsLightsAndSignature) {
    RenderParams& r = RenderParamsInstance();
    r.FrameMarginX = 60, r.FrameMarginY = 10;
    const float viewport[4] = {5, 7, 100, 300};
    float frame[4];
    PlaceRenderFrame(viewport, frame);
    EXPECT_EQ(frame[0], 35);  // the margin is kept to 100 / 2 - 20 = 30
    EXPECT_EQ(frame[2], 40);
    EXPECT_EQ(frame[1], 17);
    EXPECT_EQ(frame[3], 280);
    r.FrameMarginX = r.FrameMarginY = 0;

    r.Lights.ResetMembers(&r.Lights);
    EnsureDefaultExtraLight();
    EnsureDefaultExtraLight();
    ASSERT_EQ(r.Lights.Count(), 1);
    EXPECT_FALSE(r.Lights[0]->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("Colour")));
    EXPECT_EQ(r.LightEditIndex, -1);
    r.Lights[0]->OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("LightPosX"));
    EXPECT_EQ(r.LightEditIndex, 0);
    EXPECT_EQ(r.LightEdited, 1);

    // The lights flagged as changed advance the signature on every call.
    const int first = RenderStateSignature(false);
    EXPECT_EQ(RenderStateSignature(false), first + 1);
    r.LightEdited = 0;
    EXPECT_EQ(RenderStateSignature(false), first + 1);
    r._32bitRendering = 1;
    EXPECT_EQ(RenderStateSignature(true), 1);
    r._32bitRendering = 0;
    EXPECT_EQ(RenderStateSignature(true), 0);
    r.Lights.ResetMembers(&r.Lights);
    r.LightEditIndex = -1;

    EXPECT_FALSE(IsHotKeyDown(-1, false, false, false));
    EXPECT_FALSE(IsHotKeyDown(255, false, false, false));
}

}  // namespace
}  // namespace voxel::testing

// The pick and plane tools' declarations and the box from bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paint/transform/pick_plane_tools.h"
#include "ui/options/option_values.h"

namespace {

// Collects the names by index, so comparing the result with a list checks the order of the members
// as well as their spelling.
std::vector<std::string> MemberNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

TEST(PickPlaneTools, MembersAreTheSharedValues) {
    paint::PickTool& pick = paint::GetPickTool();
    EXPECT_EQ(MemberNames(pick), (std::vector<std::string>{"PickFromAllLayers", "PickDepthToo", "PickFromCentralPoint"}));
    // The indices 0, 1 and 2 used here and below are positions in the name list just checked.
    // Reordering the members breaks these address checks too.
    EXPECT_EQ(pick.GetMemberAddress(1, &pick), &ui::opt::PickDepthToo);
    EXPECT_EQ(pick.GetMemberAddress(2, &pick), &ui::opt::PickFromCentralPoint);
    paint::PickTool other;  // a second instance sees the same values
    EXPECT_EQ(other.GetMemberAddress(0, &other), &ui::opt::PickFromAllLayers);

    paint::PlaneTool& plane = paint::GetPlaneTool();
    EXPECT_EQ(MemberNames(plane), (std::vector<std::string>{"NORM_SOURCE", "PLANE_MODE", "PlaneExtrusion"}));
    EXPECT_EQ(plane.GetMemberAddress(0, &plane), &paint::PlaneNormalSource);
    // These are globals read at their starting values, so a test that changes one has to put it
    // back, as the plane tests below do for the mode and the extrusion.
    EXPECT_EQ(paint::PlaneNormalSource, 1);
    EXPECT_EQ(paint::PlaneMode, 0);
    EXPECT_EQ(paint::PlaneDegree, 1.0f);
    // Opening the options twice fills the lists once.
    plane.BuildOptionsPanel(nullptr);
    plane.BuildOptionsPanel(nullptr);
    Enumerator* source = EnumeratorRegistry::GetOrCreate("NORM_SOURCE_ENUM");
    Enumerator* mode = EnumeratorRegistry::GetOrCreate("PLANE_MODE_ENUM");
    // A second opening that appended again would give 4 and 6 entries. The counts are asserted
    // because the name lookups below index into these lists.
    ASSERT_EQ(source->GetCount(), 2);
    ASSERT_EQ(mode->GetCount(), 3);
    EXPECT_STREQ(source->GetName(1), "CURR_POS");
    EXPECT_STREQ(mode->GetName(2), "MOVE_TO");
}

TEST(PickPlaneTools, HookAnswers) {
    paint::PickTool& pick = paint::GetPickTool();
    paint::PlaneTool& plane = paint::GetPlaneTool();
    EXPECT_EQ(pick.GetOrderKey(), 12.0f);
    EXPECT_EQ(plane.GetOrderKey(), 13.0f);
    EXPECT_STREQ(pick.GetClassName(), "PickTool");
    EXPECT_STREQ(plane.GetWorkHintKey(), "PLANE_TOOL_WORK_HINT");
    EXPECT_EQ(pick.GetIcon().index, 12);
    EXPECT_EQ(plane.GetIcon().index, 27);
    // The two tools answer in opposite ways for each of rows 0 to 3: the pick refuses only row 0,
    // and the plane accepts only row 0.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(pick.UsesPenChannel(row), row != 0) << row;
        EXPECT_EQ(plane.UsesPenChannel(row), row == 0) << row;
    }
    EXPECT_FALSE(plane.ToolAllowsCurves());
    EXPECT_TRUE(pick.ToolAllowsCurves());
}

TEST(PickPlaneTools, BoxFromBoundsScalesTheHalfSize) {
    // The corners give the centre (1, 2, 2) and a half size of (2, 2, 0). The factor 2 doubles the
    // half size to (4, 4, 0) and leaves the centre alone, and the flat z axis stays at 0.
    const comms::cBounds b(comms::cVec3(-1, 0, 2), comms::cVec3(3, 4, 2));
    const paint::CentredBox box = paint::BoxFromBounds(b, 2);
    EXPECT_EQ(box.centre.x, 1);
    EXPECT_EQ(box.centre.y, 2);
    EXPECT_EQ(box.centre.z, 2);
    EXPECT_EQ(box.halfSize.x, 4);
    EXPECT_EQ(box.halfSize.y, 4);
    EXPECT_EQ(box.halfSize.z, 0);
    paint::PixelIntTable table(paint::kPixelTableBuckets);
    EXPECT_EQ(int(table.BucketCount()), paint::kPixelTableBuckets);
}

}  // namespace

// ---- the picks and the plane

#include <cstring>

#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using comms::cVec3;

// Scope guard for the pick and plane tests: it saves the current pen and two pick options, runs
// the test without a pen, and restores all three on leaving the scope, also when an ASSERT returns
// early. It only borrows the pen pointer.
struct PenAside {
    paint::BasicPenShape* pen = paint::CurrentPen;
    bool all = ui::opt::PickFromAllLayers, central = ui::opt::PickFromCentralPoint;
    // The member initialisers have already run when this body starts, so the earlier pen is saved
    // before the pointer is cleared.
    PenAside() { paint::CurrentPen = nullptr; }
    ~PenAside() {
        paint::CurrentPen = pen;
        ui::opt::PickFromAllLayers = all;
        ui::opt::PickFromCentralPoint = central;
    }
};

TEST(Pick, CentralPointTakesTheNearestSampleUnweighted) {
    PenAside aside;
    scene::PatchMicroVertex m{};
    m.Normal = cVec3(0, 0, 1);
    struct Sample {
        float x;
        uint32_t colour;  // blue, green, red, specular
    };
    // The nearest sample stands second, so keeping simply the first or the last one would fail.
    // The white sample lies beyond 1 and would raise every channel if it were counted.
    const Sample samples[] = {{0.5f, 0x000000FFu}, {0.1f, 0x0000FF00u}, {-0.3f, 0x00FF0000u}, {1.2f, 0xFFFFFFFFu}};
    for (bool central : {true, false}) {
        ui::opt::PickFromCentralPoint = central;
        // The sums build up over calls, so without a reset the second mode would start from the
        // result of the first.
        paint::ResetPickSums();
        for (const Sample& s : samples) {
            scene::LayerMicroVertex layer{cVec3(0, 0, 0), s.colour, 1, 0};
            paint::PaintTarget t;
            t.MicroVertex = &m;
            t.Current = &layer;
            t.PenX = s.x;
            paint::PickColorSample(1, &t, 1, 1);
        }
        const paint::PickSums& p = paint::PickAccumulators();
        if (central) {
            // The green sample at 0.1; blue first in the sums, as in the pen.
            EXPECT_EQ(p.weight, 1);
            // Distances are compared without their sign: 0.1 beats 0.3 and 0.5. The nearest sample
            // replaces what was held instead of adding to it, hence a weight of 1.
            EXPECT_EQ(p.colour[0], 0);
            EXPECT_EQ(p.colour[1], 255);
            EXPECT_EQ(p.colour[2], 0);
        } else {
            // Three samples inside the brush, the fourth outside.
            EXPECT_EQ(p.weight, 3);
            // Each channel gets its 255 from a different sample. The samples lie 0.5, 0.1 and 0.3
            // from the centre yet each counts as a full 1, so distance does not weaken them.
            EXPECT_EQ(p.colour[0], 255);
            EXPECT_EQ(p.colour[1], 255);
            EXPECT_EQ(p.colour[2], 255);
        }
    }
}

TEST(Pick, TexelPickWeighsTheCurrentLayerByItsAlpha) {
    PenAside aside;
    ui::opt::PickFromCentralPoint = false;
    ui::opt::PickFromAllLayers = false;
    paint::ResetPickSums();
    // Red fully covered, blue not covered at all, green half covered.
    for (uint32_t c : {0xFFFF0000u, 0x000000FFu, 0x8000FF00u}) {
        // The top byte of the colour is the coverage: 0xFF weighs 1, 0x00 weighs 0 and 0x80 weighs
        // 128 / 255, about 0.502. All three texels share the depth 2.
        scene::TileLayerTexel layer{2.0f, c, 0, 100, {0, 0}};
        paint::TexelTarget t;
        t.Current = &layer;
        paint::PickColorTexel(1, &t, 1, 1);
    }
    const paint::PickSums& p = paint::PickAccumulators();
    EXPECT_NEAR(p.weight, 1 + 128.0f / 255, 1e-5f);
    // Blue, green, red: the pen colour's order.
    EXPECT_NEAR(p.colour[2] / p.weight, 255 / p.weight, 1e-3f);
    EXPECT_EQ(p.colour[0], 0);  // blue counted for nothing
    // Depth is summed with the same weights as colour, so dividing by the total weight gives back
    // the common depth of 2.
    EXPECT_NEAR(p.depth / p.weight, 2.0f, 1e-5f);
    // Without any covered texel nothing is picked.
    paint::ResetPickSums();
    scene::TileLayerTexel bare{5.0f, 0x00FFFFFFu, 0, 0, {0, 0}};
    paint::TexelTarget t;
    t.Current = &bare;
    paint::PickColorTexel(1, &t, 1, 1);
    // With a weight of 0 there is no mean to form, so code that reads the sums has to test the
    // weight before dividing by it.
    EXPECT_EQ(paint::PickAccumulators().weight, 0);
}

// Builds a single face with two layers in the shared application scene. The scene is cleared
// before and after each test so that no layers carry over.
class PickLayers : public ::testing::Test {
protected:
    scene::PaintScene& s = scene::AppScene;
    int lower = 0, upper = 0;
    void SetUp() override {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 1);
        s.DisplayScale = 1;
        scene::FacePatch& f = s.Faces[0];
        // Two by two samples: this matches the four entries Cover writes and makes (1, 1), the
        // sample Pick reads, the last of them.
        f.Width = f.Height = 2;
        lower = paint::AddLayer(s, true, -1, 1);
        upper = paint::AddLayer(s, true, -1, 2);
    }
    void TearDown() override { s.Clear(false); }
    void Cover(int id, float opacity) {
        // Passing true makes the layer's block on this face if it has none yet. The ASSERT below
        // returns from Cover only, not from the calling test.
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, id, true);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 4; ++i) b->Data[i].Opacity = opacity;
    }
    // Picks at one sample of face 0 and returns the id of the layer found, or -1 for none. The
    // reset keeps an earlier answer from showing through when nothing is found.
    int Pick() {
        paint::ResetPickSums();
        paint::PaintTarget t;
        t.Face = 0;
        t.Row = t.Column = 1;
        paint::PickLayerSample(1, &t, 1, 1);
        return paint::PickAccumulators().pickedLayer;
    }
};

TEST_F(PickLayers, TopmostShownLayerWithCoverageWins) {
    PenAside aside;
    Cover(lower, 0.8f);
    Cover(upper, 0.5f);
    EXPECT_EQ(Pick(), upper);
    s.GetLayerById(upper)->Visible = false;  // a hidden layer is passed over
    EXPECT_EQ(Pick(), lower);
    s.GetLayerById(upper)->Visible = true;
    Cover(upper, 0.01f);  // coverage of 0.01 or less does not count
    EXPECT_EQ(Pick(), lower);
    // The upper layer still has its coverage of 0.01 from the step before, so now neither layer
    // counts.
    Cover(lower, 0);
    EXPECT_EQ(Pick(), -1);
}

// The plane fit and pull over hand-made samples.
struct Samples {
    // Parallel lists: entry i of one belongs to entry i of the other, so both must have the same
    // length.
    std::vector<scene::PatchMicroVertex> points;
    std::vector<scene::LayerMicroVertex> layers;
};
// RunOverSamples receives nothing but the operation, so the samples reach it through this pointer.
// It does not own them, and it must be set before the walk, which dereferences it unchecked.
Samples* g_samples = nullptr;
void RunOverSamples(paint::PointOperation op) {
    for (size_t i = 0; i < g_samples->points.size(); ++i) {
        paint::PaintTarget t;
        t.MicroVertex = &g_samples->points[i];
        t.Current = &g_samples->layers[i];
        op(1, &t, 1, 1);
    }
}

TEST(Plane, FitGivesTheWeightedMeanPlusTheExtrusion) {
    PenAside aside;
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    // A box of diagonal 2048: depth scale 0.5.
    s.Bounds.min = cVec3(0, 0, 0);
    s.Bounds.max = cVec3(2048, 0, 0);
    Samples samples;
    for (float z : {1.0f, 3.0f}) {
        scene::PatchMicroVertex m{};
        m.Position = cVec3(0, 0, z);
        // The length of 2 is deliberate input: the fitted normal must still come out with length
        // 1.
        m.Normal = cVec3(0, 0, 2);
        samples.points.push_back(m);
        samples.layers.push_back({cVec3(0, 0, 0), 0, 0, 0});
    }
    g_samples = &samples;
    const float savedExtrusion = paint::PlaneExtrusion;
    const int savedShape = paint::ShapeMode;
    paint::ShapeMode = 0;
    paint::PlaneExtrusion = 2;
    ASSERT_TRUE(paint::FitPlane(RunOverSamples, 0, true));
    EXPECT_NEAR(paint::CurrentPlane().normal.z, 1, 1e-6f);
    // The mean of z 1 and 3 is 2, and the extrusion of 2 becomes 4 at the depth scale of 0.5.
    EXPECT_NEAR(paint::CurrentPlane().offset, 2 + 4, 1e-5f);
    // An area takes the highest point, without the extrusion.
    paint::ShapeMode = 1;
    ASSERT_TRUE(paint::FitPlane(RunOverSamples, -1000000, false));
    // The higher of z 1 and 3. The extrusion is still set to 2, so a fit that added it would give
    // 7.
    EXPECT_NEAR(paint::CurrentPlane().offset, 3, 1e-5f);
    paint::ShapeMode = savedShape;
    paint::PlaneExtrusion = savedExtrusion;
    g_samples = nullptr;
    s.Clear(false);
}

TEST(Plane, ModesMoveBumpsAndDentsTowardsThePlane) {
    PenAside aside;
    // A reference to the shared fit: the values written here are the ones PlaneMoveSample and
    // PlaneMoveTexel work with.
    paint::PlaneFit& p = paint::CurrentPlane();
    const int savedMode = paint::PlaneMode;
    p.normal = cVec3(0, 0, 1);
    // With the plane at z 1, the test points at z 3 and z -1 lie 2 above and 2 below it, so a full
    // move is -2 or 2.
    p.offset = 1;
    p.depthTransparency = 1;
    paint::Stroke.PressureScale = 1;
    struct Case {
        int mode;
        bool ctrl;
        float bump, dent;  // the moves of a point at z 3 and at z -1
    };
    // Mode 0 moves both sides, or only bumps with ctrl. Mode 1 moves only bumps, and mode 2 only
    // dents.
    const Case cases[] = {{0, false, -2, 2}, {0, true, -2, 0}, {1, false, -2, 0}, {2, false, 0, 2}};
    for (const Case& c : cases) {
        paint::PlaneMode = c.mode;
        // The move functions are called directly here, so the flag is set by hand: off for the
        // first case and on for the other three.
        p.oneSided = c.ctrl || c.mode != 0;
        for (auto [z, want] : {std::pair{3.0f, c.bump}, std::pair{-1.0f, c.dent}}) {
            scene::PatchMicroVertex m{};
            m.Position = cVec3(0, 0, z);
            scene::LayerMicroVertex layer{cVec3(0, 0, 0), 0, 0, 0};
            paint::PaintTarget t;
            t.MicroVertex = &m;
            t.Current = &layer;
            paint::PlaneMoveSample(1, &t, 1, 1);
            EXPECT_FLOAT_EQ(layer.Displacement.z, want) << c.mode << c.ctrl << z;
        }
    }
    // A layer at half depth transparency receives twice the move; texels
    // move along their own normal, frozen ones not at all.
    paint::PlaneMode = 0;
    p.oneSided = false;
    p.depthTransparency = 0.5f;
    // The full move of 2 divided by the transparency 0.5 gives 4. Freeze runs to 65535, so 32768
    // leaves about half of that, 2, within the tolerance.
    for (auto [freeze, want] : {std::pair{0, 4.0f}, std::pair{65535, 0.0f}, std::pair{32768, 2.0f}}) {
        scene::GridTexel tile{};
        tile.Freeze = uint16_t(freeze);
        tile.Depth = 0;
        scene::TileLayerTexel layer{0, 0, 0, 0, {0, 0}};
        paint::TexelTarget t;
        t.Tile = &tile;
        t.Current = &layer;
        t.Position = cVec3(0, 0, 3);
        t.Normal = cVec3(0, 0, 1);
        paint::PlaneMoveTexel(1, &t, 1, 1);
        // Depth is measured along the texel's normal. Going down from z 3 to the plane is against
        // that normal, hence the minus sign.
        EXPECT_NEAR(layer.Depth, -want, 1e-3f) << freeze;
    }
    // A texel whose normal lies in the plane is not moved.
    scene::GridTexel tile{};
    scene::TileLayerTexel layer{0, 0, 0, 0, {0, 0}};
    paint::TexelTarget t;
    t.Tile = &tile;
    t.Current = &layer;
    // At right angles to the plane's normal, so no depth along it brings the texel any nearer to
    // the plane.
    t.Normal = cVec3(1, 0, 0);
    EXPECT_EQ(paint::PlaneMoveTexel(1, &t, 1, 1), 0.0f);
    EXPECT_EQ(layer.Depth, 0);
    p.depthTransparency = 1;
    paint::PlaneMode = savedMode;
}

}  // namespace

// ---- the colour pick command over a model

#include "app/input/input_queries.h"
#include "app/startup/app_main.h"
#include "paint/strokes/dab_faces.h"
#include "scene/model/elements.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

// A tool that notes what its surface-hit update saw of the model's hidden
// sub-object and material.
struct PickWatcher : paint_testing::FakeTool {
    int picks = 0;
    bool objectShown = false, materialShown = false;
    // The visibility has to be noted during the call, because the command hides both items again
    // before it returns. Entry 0 of each list must exist, which the fixture ensures.
    void PickAt(float, float) override {
        const scene::PaintScene& s = scene::AppScene;
        ++picks;
        objectShown = s.SubObjects[0]->Visible;
        materialShown = s.Materials[0]->Visible;
    }
};

// A 4 x 4 grid whose one layer is painted 230, 120, 20 with specular 64,
// seen from above; a hidden sub-object and a hidden material; the pen at the
// centre of face 5.
class PickCommand : public paint_testing::ToolTest {
protected:
    scene::PaintScene& s = scene::AppScene;
    PickWatcher tool;
    // These two initialisers read the options before SetUp changes them, so TearDown can write the
    // earlier values back.
    float specular = ui::opt::GeneralPen.SpecularDegree;
    bool channel = ui::opt::EnableChannels[3];
    void SetUp() override {
        ToolTest::SetUp();
        paint::ResetStrokeState();
        s.Clear(false);
        scene_testing::BuildPatchedGridWithLayer(s, 4, 4, 4);
        s.SubObjects.Add(new scene::OneSubObject());
        s.Materials.Add(new scene::OneMaterial());
        s.SubObjects[0]->Visible = false;
        s.Materials[0]->Visible = false;
        for (int f = 0; f < s.Faces.Count(); ++f) {
            scene::LayerMicroVertex* d = paint::GetCurrentLayerData(s, f, true)->Data;
            // The bytes from the top are 0x40 = 64 specular, 0xE6 = 230 red, 0x78 = 120 green and
            // 0x14 = 20 blue. Each face has 4 x 4 samples, hence 16.
            for (int i = 0; i < 16; ++i) d[i].Color = 0x40E67814u, d[i].Opacity = 1;
        }
        paint::Stroke.Scene = &s;
        paint::Stroke.ViewDir = comms::cVec3(0, 0, -1);
        paint::Stroke.ViewUp = comms::cVec3(0, 1, 0);
        s.PenHit.Point = comms::cVec3(1.5f, 1.5f, 0);
        s.PenHit.Face = 5;
        s.PenHit.Hit = 1;
        paint::Stroke.Pick = &s.PenHit;
        tool.active = true;
        paint::RegisterTool(&tool, "Watcher");
        // Far from the painted 64 / 255, about 0.25, so the tests can tell whether the pen took
        // the picked value or kept its own.
        ui::opt::GeneralPen.SpecularDegree = 0.9f;
        ui::opt::EnableChannels[3] = false;
    }
    void TearDown() override {
        app::Frame().buttons[0] = app::Frame().buttons[1] = false;
        ui::opt::GeneralPen.SpecularDegree = specular;
        ui::opt::EnableChannels[3] = channel;
        paint::DabFaceSet.ClearLists();
        // The stroke state points at the scene and its pen hit, so it is reset before the scene is
        // cleared.
        paint::ResetStrokeState();
        s.Clear(false);
        ToolTest::TearDown();
    }
};

TEST_F(PickCommand, EverythingCountsAsShownWhileTheActiveToolFindsTheSurface) {
    PenAside aside;
    paint::PickColorCommand();
    EXPECT_EQ(tool.picks, 1);
    EXPECT_TRUE(tool.objectShown);
    EXPECT_TRUE(tool.materialShown);
    EXPECT_FALSE(s.SubObjects[0]->Visible);  // hidden again afterwards
    EXPECT_FALSE(s.Materials[0]->Visible);
}

// With the left button the pen takes the picked specular even while the
// specular channel is off; with the right button it keeps its own.
TEST_F(PickCommand, TheLeftButtonTakesThePickedSpecular) {
    PenAside aside;
    // The right button goes first, while the pen still holds 0.9. After the left button's pick
    // that value is gone.
    app::Frame().buttons[1] = true;
    paint::PickColorCommand();
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.SpecularDegree, 0.9f);
    app::Frame().buttons[1] = false;
    app::Frame().buttons[0] = true;
    paint::PickColorCommand();
    EXPECT_NEAR(ui::opt::GeneralPen.SpecularDegree, 64 / 255.0f, 1e-4f);
}

}  // namespace

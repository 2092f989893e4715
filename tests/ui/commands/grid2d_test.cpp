// The flat view grid: its transform, the pointer snaps, the drawn lines, the
// "GridNavy" field texts and the 3D grid dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/model/paint_scene.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/commands/commands.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/grid2d.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
namespace opt = ui::opt;

class Grid2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSize_ = opt::Grid2DSize, savedSub_ = opt::Grid2DSub, savedColour_ = opt::Grid2DColor;
        savedState_ = ui::Grid2D();
        savedCurrent_ = scene::CurrentPaintScene;
        ui::Grid2D() = ui::Grid2DState();
        opt::Grid2DSize = 50, opt::Grid2DSub = 0, opt::Grid2DColor = 0xFF00FFFF;
    }
    void TearDown() override {
        opt::Grid2DSize = savedSize_, opt::Grid2DSub = savedSub_, opt::Grid2DColor = savedColour_;
        ui::Grid2D() = savedState_;
        paint::SetScreenProjectionOverride(nullptr);
        scene::CurrentPaintScene = savedCurrent_;
    }
    static std::vector<float> Snap(float x, float y) {
        float p[2] = {x, y};
        ui::SnapPointerToGrid(p);
        return {p[0], p[1]};
    }

private:
    int savedSize_ = 0, savedSub_ = 0;
    uint32_t savedColour_ = 0;
    ui::Grid2DState savedState_;
    scene::PaintScene* savedCurrent_ = nullptr;
};

void ExpectPoint(const std::vector<float>& p, float x, float y) {
    EXPECT_NEAR(p[0], x, 1e-3f);
    EXPECT_NEAR(p[1], y, 1e-3f);
}

TEST_F(Grid2DTest, SnapRadiusGrowsWithTheStepAndIsCapped) {
    struct Case {
        int size;
        float scale, radius;
    } cases[] = {{25, 1, 10}, {50, 1, 20}, {100, 1, 20}, {100, 0.25f, 10}, {10, 1, 4}};
    for (const Case& c : cases) {
        opt::Grid2DSize = c.size;
        ui::Grid2D().scale = c.scale;
        EXPECT_FLOAT_EQ(ui::GridSnapRadius(), c.radius) << c.size << " x " << c.scale;
    }
}

TEST_F(Grid2DTest, MatricesMapGridUnitsToPixelsAndBack) {
    ui::Grid2DState& g = ui::Grid2D();
    g.originX = 10, g.originY = 20, g.rotation = 3.1415927f / 2, g.scale = 2;
    ui::BuildGridMatrices();
    // Step 100 pixels, turned a quarter: grid x runs along screen -y.
    const comms::cVec2 s = ui::GridToScreen({1, 0});
    EXPECT_NEAR(s.x, 10, 1e-3f);
    EXPECT_NEAR(s.y, -80, 1e-3f);
    const comms::cVec2 back = ui::ScreenToGrid(s);
    EXPECT_NEAR(back.x, 1, 1e-5f);
    EXPECT_NEAR(back.y, 0, 1e-5f);
}

TEST_F(Grid2DTest, PointerSnapsToNearbyLinesOnly) {
    opt::Grid2DSize = 25;  // radius 10 pixels
    struct Case {
        float x, y, ex, ey;
    } cases[] = {
        {27, 48, 25, 50},        // within the radius of both lines
        {34.9f, 59.9f, 25, 50},  // just inside on both sides
        {35.1f, 39.9f, 35.1f, 39.9f},  // just outside
        {12.5f, 12.5f, 12.5f, 12.5f},  // halfway between two lines stays
        {-3, 103, 0, 100},       // below zero and across a line
    };
    for (const Case& c : cases) ExpectPoint(Snap(c.x, c.y), c.ex, c.ey);
}

TEST_F(Grid2DTest, SnapFollowsOriginRotationAndScale) {
    ui::Grid2DState& g = ui::Grid2D();
    g.originX = 5, g.originY = 7, g.scale = 2;  // step 100, radius 20
    ExpectPoint(Snap(118, 88), 105, 107);
    ExpectPoint(Snap(55, 57), 55, 57);  // halfway
    g.rotation = 3.1415927f / 4;
    // A lattice point of the turned grid and a point beside it.
    ui::BuildGridMatrices();
    const comms::cVec2 lattice = ui::GridToScreen({2, -1});
    ExpectPoint(Snap(lattice.x + 6, lattice.y - 5), lattice.x, lattice.y);
}

TEST_F(Grid2DTest, SnapIsOffWithoutSizeOrSwitch) {
    opt::Grid2DSize = 0;
    ExpectPoint(Snap(51, 49), 51, 49);
    opt::Grid2DSize = -5;
    ExpectPoint(Snap(51, 49), 51, 49);
    opt::Grid2DSize = 50;
    ui::Grid2D().snap = false;
    ExpectPoint(Snap(51, 49), 51, 49);
    // A grid squeezed to nothing cannot be inverted: the pointer stays.
    ui::Grid2D().snap = true;
    ui::Grid2D().scale = 0;
    ExpectPoint(Snap(51, 49), 51, 49);
}

TEST_F(Grid2DTest, LinesWithSubdivisionsAndColours) {
    opt::Grid2DSize = 100;
    opt::Grid2DSub = 1;
    opt::Grid2DColor = 0x11223344;
    std::vector<ui::GridLine> lines;
    ui::GridLines(comms::cBounds2(0, 0, 250, 150), lines);
    // x from 0 to 3, y from 0 to 2: four main and four half lines along x,
    // three and three along y.
    ASSERT_EQ(lines.size(), 14u);
    int main = 0, minor = 0;
    for (const ui::GridLine& l : lines) {
        if (l.colour == 0x80223344) ++main;
        if (l.colour == 0x40223344) ++minor;
    }
    EXPECT_EQ(main, 7);
    EXPECT_EQ(minor, 7);
    // The first vertical line, then its half line, spanning y 0..200.
    EXPECT_FLOAT_EQ(lines[0].from.x, 0);
    EXPECT_FLOAT_EQ(lines[0].to.y, 200);
    EXPECT_FLOAT_EQ(lines[1].from.x, 50);
    EXPECT_EQ(lines[1].colour, 0x40223344u);

    opt::Grid2DSize = 0;
    ui::GridLines(comms::cBounds2(0, 0, 250, 150), lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Grid2DTest, AStepFarBelowAPixelDrawsNothing) {
    ui::Grid2D().scale = 1e-6f;
    std::vector<ui::GridLine> lines;
    ui::GridLines(comms::cBounds2(0, 0, 1920, 1080), lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(Grid2DTest, FieldsShowAndStoreTheirValues) {
    EXPECT_TRUE(ui::SetGridFieldValue(0, 90));
    EXPECT_NEAR(ui::Grid2D().rotation, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(ui::Grid2D().lastRotation, ui::Grid2D().rotation);
    EXPECT_EQ(ui::GridFieldText(0), "gRotation: 90.0");

    EXPECT_TRUE(ui::SetGridFieldValue(1, 12.25f));
    EXPECT_TRUE(ui::SetGridFieldValue(2, -3));
    EXPECT_EQ(ui::GridFieldText(1), "x: 12.2");
    EXPECT_EQ(ui::GridFieldText(2), "y: -3.0");

    opt::Grid2DSize = 20;
    EXPECT_TRUE(ui::SetGridFieldValue(3, 10));
    EXPECT_FLOAT_EQ(ui::Grid2D().scale, 0.5f);
    EXPECT_EQ(ui::GridFieldText(3), "gSize: 10.0");
    // A step of zero or below, or a step without a grid size, is refused.
    EXPECT_FALSE(ui::SetGridFieldValue(3, 0));
    EXPECT_FALSE(ui::SetGridFieldValue(3, -4));
    opt::Grid2DSize = 0;
    EXPECT_FALSE(ui::SetGridFieldValue(3, 10));
    EXPECT_FLOAT_EQ(ui::Grid2D().scale, 0.5f);
    EXPECT_FALSE(ui::SetGridFieldValue(3, NAN));
    EXPECT_EQ(ui::GridFieldText(4), "");
}

// A model of 2 x 2 unit quads, shown 10 pixels per unit.
class VertexSnapTest : public Grid2DTest {
protected:
    void SetUp() override {
        Grid2DTest::SetUp();
        scene_testing::BuildQuadGrid(model, 2);
        UniHash<int, int>::Iterator it;
        for (int f = 0; f < 4; ++f) {
            model.FaceCorners.BeginKey(f, it);
            while (const int* c = model.FaceCorners.NextValue(it)) model.PolygonCorners.Add(f, *c);
        }
        model.DisplayScale = 1;
        scene::CurrentPaintScene = &model;
        // (x, y, z) to (10 x, 10 y) on a 2 x 2 window, depth 0.5.
        projection.width = projection.height = 2;
        projection.viewProjection.m[0] = 10, projection.viewProjection.m[12] = -1;
        projection.viewProjection.m[5] = -10, projection.viewProjection.m[13] = 1;
        projection.viewProjection.m[10] = 0, projection.viewProjection.m[14] = 0.5f;
        paint::SetScreenProjectionOverride(&projection);
        faces = {0, 3};
        ui::Grid2D().vertexSnap = true;
    }
    // The snap with the test's face list in place of the active tool's.
    static std::vector<float> SnapV(float x, float y) {
        float p[2] = {x, y};
        ui::SnapPointerToVertexOf(p, faces.data(), int(faces.size()));
        return {p[0], p[1]};
    }
    scene::PaintScene model;
    paint::ScreenProjection projection;
    static std::vector<int> faces;
};
std::vector<int> VertexSnapTest::faces;

TEST_F(VertexSnapTest, NearestVertexToThePickWinsWithinSixteenPixels) {
    model.PenHit.Point = cVec3(1.9f, 2.2f, 0);
    ExpectPoint(SnapV(25, 12), 20, 20);  // vertex (2, 2) projects 9.4 pixels away
    EXPECT_FLOAT_EQ(model.PenHit.Point.x, 2);
    EXPECT_FLOAT_EQ(model.PenHit.Point.y, 2);

    model.PenHit.Point = cVec3(0.1f, 0.1f, 0);
    ExpectPoint(SnapV(16, 0), 16, 0);  // (0, 0) is exactly 16 pixels away: no snap
    EXPECT_FLOAT_EQ(model.PenHit.Point.x, 0.1f);
    ExpectPoint(SnapV(15.9f, 0), 0, 0);
}

TEST_F(VertexSnapTest, TiesGoToTheFirstVertexFound) {
    // All four corners of face 0 lie equally far from the pick: the first of
    // its loop, (0, 0), wins.
    model.PenHit.Point = cVec3(0.5f, 0.5f, 0);
    faces = {0};
    ExpectPoint(SnapV(6, 6), 0, 0);
    // Listed first, face 3's corner (1, 1) comes before face 0's (0, 0).
    model.PenHit.Point = cVec3(0.5f, 0.5f, 0);
    faces = {3, 0};
    ExpectPoint(SnapV(6, 6), 10, 10);
    // The display scale applies to the vertex positions.
    model.DisplayScale = 2;
    model.PenHit.Point = cVec3(2, 2, 0);
    faces = {0};
    ExpectPoint(SnapV(17, 21), 20, 20);
}

TEST_F(VertexSnapTest, NothingWithoutSwitchFacesOrValidFaces) {
    model.PenHit.Point = cVec3(0, 0, 0);
    ui::Grid2D().vertexSnap = false;
    ExpectPoint(SnapV(3, 3), 3, 3);
    ui::Grid2D().vertexSnap = true;
    faces.clear();
    ExpectPoint(SnapV(3, 3), 3, 3);
    faces = {-1, 99};
    ExpectPoint(SnapV(3, 3), 3, 3);
    // The active tool lists no faces yet: the snap itself does nothing.
    float p[2] = {3, 3};
    ui::SnapPointerToVertex(p);
    ExpectPoint({p[0], p[1]}, 3, 3);
}

TEST_F(Grid2DTest, TheCursorSnapAndTheViewSwitchesFollowTheGrid) {
    // The cursor pick's grid snap follows the shown switch.
    float x = 52, y = 48;
    ui::SnapPointer2D(x, y);
    EXPECT_FLOAT_EQ(x, 52);
    ui::Grid2D().shown = true;
    ui::SnapPointer2D(x, y);
    EXPECT_NEAR(x, 50, 1e-3f);
    EXPECT_NEAR(y, 50, 1e-3f);
    EXPECT_TRUE(ui::ViewOption("SHOW_GRID"));
    EXPECT_TRUE(ui::ViewOption("SNAP_TO_GRID"));
    EXPECT_FALSE(ui::ViewOption("SNAP_TO_ORIG_VERTS"));
    EXPECT_FALSE(ui::ViewOption("OTHER"));
    ui::Grid2D().snap = false;
    EXPECT_FALSE(ui::ViewOption("SNAP_TO_GRID"));
}

TEST_F(Grid2DTest, CustomizeGridEditsTheThreeOptions) {
    const float step = opt::GridStep3D;
    const int count = opt::GridStepsCount, sub = opt::GridSubSections;
    testing_support::ModalAnswers answers({1});
    // The user types 2.5 into the step field while the dialog is open.
    static std::string shown;
    ui::GetDialogPlatform().runModalLoop = [](bool (*check)()) {
        ui::DialogState& d = ui::Dialog();
        if (d.DialogRecord && d.CloseFramesLeft == 0) {
            BaseClass* handler = nullptr;
            void *address = nullptr, *extra = nullptr;
            if (d.DialogRecord->FindMemberByName("GridStep3D", handler, address, extra, d.DialogRecord))
                *static_cast<float*>(address) = 2.5f;
            d.PendingDialogResult = 1;
            shown = d.OpenDialogText + "|" + d.OpenDialogCaption;
        }
        while (!check()) {
        }
    };
    EXPECT_TRUE(ui::CustomizeGrid());
    EXPECT_EQ(shown, "GRID_DESC| ");  // the text key, then the caption key
    EXPECT_EQ(ui::Dialog().LastDialogResult, 1);
    EXPECT_FLOAT_EQ(opt::GridStep3D, 2.5f);
    EXPECT_EQ(opt::GridStepsCount, count);
    opt::GridStep3D = step, opt::GridStepsCount = count, opt::GridSubSections = sub;
    // The dialog is of the usual width, with Enter and Escape on.
    testing_support::ModalAnswers sized({1});
    EXPECT_TRUE(ui::CustomizeGrid());
    ASSERT_EQ(sized.widths.size(), 1u);
    EXPECT_GE(sized.widths[0], 525.0f);
}

}  // namespace

// The cylinder and sheet placers: where their handles sit, how drags read
// back into the shape, the cylinder's tapered shape transform and the
// guards of its divisions.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/transform/still_image.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

class CylinderSheet : public testing::HandleView {};

cVec3 Apply(const cMat4& m, const cVec3& p) {
    const comms::cVec4 r = comms::cVec4(p.x, p.y, p.z, 1) * m;
    return cVec3(r.x / r.w, r.y / r.w, r.z / r.w);
}

TEST_F(CylinderSheet, ANewCylinderLaysItsHandlesOutFromItsRadiiAndLength) {
    CylinderPlacer p;
    EXPECT_EQ(p.handles.Count(), CylinderPlacer::kHandleCount);
    EXPECT_FLOAT_EQ(p.middleRing->Radius, 30);
    EXPECT_FLOAT_EQ(p.middleRing->Radius / p.middleRing->ValueScale, 20);
    EXPECT_FLOAT_EQ((p.arrowU->Pos - p.Pos1).Length(), 30);
    EXPECT_FLOAT_EQ((p.arrowV->Pos - p.Pos1).Length(), 30);
    EXPECT_FLOAT_EQ((p.arrowAxis->Pos - p.Pos1).Length(), 70);
    EXPECT_FLOAT_EQ(p.middleCube->Distance, 25);
    EXPECT_FLOAT_EQ(p.endCube->Distance, 80);
    // A sync with nothing dragged changes nothing.
    p.SyncFromHandles();
    EXPECT_EQ(p.Pos2, cVec3(0, 50, 0));
    EXPECT_FLOAT_EQ(p.Radius1, 20);
    EXPECT_FLOAT_EQ(p.Radius2, 20);
    p.OneRadius = 1;
    p.SetCylinder(p.Pos1, p.Pos2, 20, 20, 1, 1);
    EXPECT_TRUE(p.bottomRing->Visible);
    EXPECT_FALSE(p.topRing->Visible);
    EXPECT_FALSE(p.middleRing->Visible);
}

TEST_F(CylinderSheet, AShortCylinderKeepsItsHandlesApartAndTheirDragsScaleTheShape) {
    CylinderPlacer p;
    p.SetCylinder(cVec3(0, 0, 0), cVec3(0, 2, 0), 20, 20, 1, 1);
    EXPECT_FLOAT_EQ(p.k, 0.25f);
    EXPECT_NEAR((p.top->Pos - p.Pos1).Length(), 8, 1e-4);
    EXPECT_NEAR(p.endCube->Distance, 12.8f, 1e-4);
    p.top->DragState = 1;
    p.top->Pos = cVec3(0, 12, 0);
    p.SyncFromHandles();
    EXPECT_NEAR(p.Pos2.y, 3, 1e-4);
    p.top->DragState = 0;

    CylinderPlacer q;
    q.middleCube->DragState = 1;
    q.middleCube->Distance = 50;
    q.SyncFromHandles();
    EXPECT_NEAR(q.Pos2.y, 100, 1e-3);
    EXPECT_NEAR(q.Radius1, 40, 1e-4);
    EXPECT_NEAR(q.Radius2, 40, 1e-4);
    q.middleCube->DragState = 0;
    q.endCube->DragState = 1;
    q.endCube->Distance = q.endCube->Distance * 2;
    q.SyncFromHandles();
    EXPECT_NEAR(q.Pos2.y, 200, 1e-2);
    EXPECT_NEAR(q.Radius1, 40, 1e-4);
}

TEST_F(CylinderSheet, TheShapeTransformTapersAlongStraightSides) {
    CylinderPlacer p;
    p.SetCylinder(cVec3(0, 0, 0), cVec3(0, 30, 0), 20, 10, 1, 1);
    const cMat4 m = p.GetShapeMatrix(cMat4::Identity);
    const cVec3 bottom = Apply(m, cVec3(1, -1, 0)), top = Apply(m, cVec3(1, 1, 0)), mid = Apply(m, cVec3(1, 0, 0));
    EXPECT_NEAR(bottom.y, 0, 1e-3);
    EXPECT_NEAR(std::hypot(bottom.x, bottom.z), 20, 1e-3);
    EXPECT_NEAR(top.y, 30, 1e-3);
    EXPECT_NEAR(std::hypot(top.x, top.z), 10, 1e-3);
    EXPECT_NEAR(mid.y, 20, 1e-3);  // two thirds of the way
    EXPECT_NEAR(std::hypot(mid.x, mid.z), 20 / 1.5f, 1e-3);
    // The section stretches along the cross axes.
    p.SetCylinder(cVec3(0, 0, 0), cVec3(0, 30, 0), 10, 10, 2, 1);
    EXPECT_NEAR(Apply(p.GetShapeMatrix(cMat4::Identity), cVec3(1, -1, 0)).Length(), 20, 1e-3);
}

TEST_F(CylinderSheet, ZeroRadiiAndLengthsKeepEveryValueFinite) {
    CylinderPlacer p;
    p.SetCylinder(cVec3(0, 0, 0), cVec3(0, 30, 0), 20, 0, 1, 1);
    const cMat4 m = p.GetShapeMatrix(cMat4::Identity);
    for (float f : m.m) ASSERT_TRUE(std::isfinite(f));
    EXPECT_NEAR(Apply(m, cVec3(1, -1, 0)).Length(), 20, 1e-3);
    // No radius: the stretch drag and the ring ratios keep the last values.
    p.SetCylinder(cVec3(0, 0, 0), cVec3(0, 0, 0), 0, 0, 1, 1);
    p.stretchU->DragState = 1;
    p.middleRing->DragState = 1;
    p.middleCube->DragState = 1;
    p.SyncFromHandles();
    for (float v : {p.Scale1, p.Radius1, p.Pos2.x, p.Pos2.y, p.Pos2.z, p.top->Pos.y}) EXPECT_TRUE(std::isfinite(v));
    p.SetCylinder(cVec3(NAN, 0, 0), cVec3(0, 5, 0), -3, INFINITY, 1, 1);
    EXPECT_EQ(p.Pos1, cVec3(0, 0, 0));
    EXPECT_EQ(p.Radius1, 0);
    EXPECT_EQ(p.Radius2, 0);
}

// The reference pictures' gizmo is a sheet placer: while the pictures show
// and a handle is under the pointer, the picture tool says its handles hold
// the pointer, so the left button's own bindings wait.
TEST_F(CylinderSheet, TheReferencePictureHandlesHoldThePointerOnlyWhileShownAndHovered) {
    paint::StillImage& z = paint::SImg()[2];
    paint::SetStandardPlacement(2);
    z.Visible = true;
    z.TextureID = 1;  // a picture is loaded
    z.Center = cVec3(0, 0, 0);
    z.VisibleSizeX = z.VisibleSizeY = 20;
    paint::StillImageTool& tool = paint::GetStillImageTool();
    struct Case {
        const char* what;
        bool shown;
        cVec3 pointer;
        bool holds;
    } cases[] = {
        {"over a corner", true, cVec3(12.5f, 12.5f, 0), true},
        {"beside the picture", true, cVec3(-27, -14, 0), false},
        {"pictures hidden", false, cVec3(12.5f, 12.5f, 0), false},
    };
    for (const Case& c : cases) {
        paint::ReferencePicturesShown = c.shown;
        PointerOver(c.pointer);
        // The handles take their size on screen in the first frame.
        paint::StillImageFrameStep();
        paint::StillImageFrameStep();
        EXPECT_EQ(tool.IsPointerOverHandle(), c.holds) << c.what;
    }
    paint::ReferencePicturesShown = false;
    z.Visible = false;
    z.TextureID = -1;
    paint::SetStandardPlacement(2);
}

TEST_F(CylinderSheet, TheSheetOutlinesItsRectangleAndItsHandlesResizeIt) {
    SheetPlacer s;
    EXPECT_EQ(s.handles.Count(), SheetPlacer::kHandleCount);
    s.SetSheet(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(1, 0, 0), cVec3(0, 0, 1), 100, 50);
    EXPECT_EQ(s.corners[0]->Pos, cVec3(-62.5f, 0, -31.25f));
    EXPECT_EQ(s.corners[3]->Pos, cVec3(62.5f, 0, 31.25f));
    EXPECT_FLOAT_EQ(s.edgeArrows[0]->TipOffset, 75);
    EXPECT_FLOAT_EQ(s.edgeArrows[2]->TipOffset, 37.5f);
    EXPECT_FLOAT_EQ(s.normalArrows[0]->TipOffset, 25);
    // Coloured by the nearest world axis: U along X, V along Z, n along Y.
    EXPECT_EQ(s.edgeArrows[1]->Color, 0xFFFF0000u);
    EXPECT_EQ(s.edgeArrows[3]->Color, 0xFF0000FFu);
    EXPECT_EQ(s.normalArrows[1]->Color, 0xFF00FF00u);

    s.corners[1]->DragState = 1;
    s.corners[1]->Pos = s.corners[1]->Pos * 2;
    s.SyncFromHandles();
    EXPECT_NEAR(s.Width, 200, 1e-3);
    EXPECT_NEAR(s.Height, 100, 1e-3);
    s.corners[1]->DragState = 0;
    s.edgeCubes[0]->DragState = 1;
    s.edgeCubes[0]->Pos = cVec3(125, 0, 17);
    s.SyncFromHandles();
    EXPECT_NEAR(s.Width, 200, 1e-3);
    EXPECT_FALSE(s.centre->Visible);
}

TEST_F(CylinderSheet, LookingAlongTheNormalHidesTheNormalArrows) {
    SheetPlacer s;
    s.SetSheet(cVec3(0, 0, 0), cVec3(0, 0, 1), cVec3(1, 0, 0), cVec3(0, 1, 0), 100, 50);
    EXPECT_FALSE(s.normalArrows[0]->Visible);
    EXPECT_FALSE(s.normalArrows[1]->Visible);
    s.SetSheet(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(1, 0, 0), cVec3(0, 0, 1), 100, 50);
    EXPECT_TRUE(s.normalArrows[0]->Visible);
}

}  // namespace
}  // namespace voxel

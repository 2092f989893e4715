// The sphere and box placers: where their handles sit, how face, scale and
// centre drags change the box, and which handles hide as they face the view.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/strokes/stroke_geometry.h"
#include "platform/win32/keyboard.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

namespace voxel {
namespace {

using comms::cVec3;

class Placers : public testing::HandleView {};

TEST_F(Placers, SphereArrowTipsFollowTheRadius) {
    SpherePlacer p;
    EXPECT_EQ(p.handles.Count(), 8);
    EXPECT_FLOAT_EQ(p.arrows[0]->TipOffset, 75);
    p.radiusHandle->Radius = 10;
    p.SyncFromHandles();
    EXPECT_FLOAT_EQ(p.SP.Radius, 10);
    for (ArrowPrim* a : p.arrows) EXPECT_FLOAT_EQ(a->TipOffset, 15);
    p.SetSphere(1, 2, 3, 20);
    EXPECT_EQ(p.SP.Pos, cVec3(1, 2, 3));
    EXPECT_FLOAT_EQ(p.arrows[2]->TipOffset, 30);
    // A ring typed below zero keeps a sphere of no size, never a negative one.
    p.SetSphere(0, 0, 0, -5);
    EXPECT_EQ(p.SP.Radius, 0);
}

TEST_F(Placers, ANewBoxPlacesItsHandlesByTheFixedFactors) {
    CubePlacer p;
    EXPECT_EQ(p.handles.Count(), 0);  // made on first use
    p.PrepareHandles();
    ASSERT_EQ(p.handles.Count(), CubePlacer::kHandleCount);
    EXPECT_FLOAT_EQ((p.faceCubes[0][0]->Pos - p.Pos).Length(), 62.5f);
    EXPECT_FLOAT_EQ(p.arrows[1][1]->TipOffset, 77.5f);
    EXPECT_FLOAT_EQ(p.arcs[2][0]->Distance, 85);
    EXPECT_FLOAT_EQ(p.centreDisc->Radius, 15);
    EXPECT_FLOAT_EQ(p.rotationCircle->Radius, 65);
    EXPECT_EQ(p.spareCube->Visible, 0);
}

TEST_F(Placers, TheViewDownMinusZHidesTheZHandles) {
    CubePlacer p;
    p.SyncFromHandles();
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(p.arrows[2][s]->Visible, 0);
        EXPECT_EQ(p.faceCubes[2][s]->Visible, 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(p.arrows[i][s]->Visible, 1);
            EXPECT_EQ(p.faceCubes[i][s]->Visible, 1);
        }
    }
    p.showCubes = 0;
    p.SyncFromHandles();
    for (auto& pair : p.faceCubes) EXPECT_EQ(pair[0]->Visible + pair[1]->Visible, 0);
}

TEST_F(Placers, DraggingTheXFaceCubeToTwiceItsDistanceDoublesSideA) {
    CubePlacer p;
    p.SyncFromHandles();
    CubePrim* k = p.faceCubes[0][0];
    k->DragState = 1;
    k->Pos = cVec3(125, 0, 0);
    p.SyncFromHandles();
    EXPECT_FLOAT_EQ(p.SideA, 100);
    EXPECT_FLOAT_EQ(p.SideB, 50);
    EXPECT_FLOAT_EQ(p.SideC, 50);
    // The next frame of the same drag, without a move, keeps the size.
    p.SyncFromHandles();
    EXPECT_FLOAT_EQ(p.SideA, 100);
}

TEST_F(Placers, AHundredPixelsOfUniformScaleDragMultiplyByE) {
    CubePlacer p;
    p.SyncFromHandles();
    const float perUnit = HandleWindowX(cVec3(1, 0, 0)) - HandleWindowX(cVec3(0, 0, 0));
    ASSERT_GT(perUnit, 0);
    p.scaleCube->DragState = 1;
    p.scaleCube->Pos = cVec3(100 / perUnit, 0, 0);
    p.SyncFromHandles();
    EXPECT_NEAR(p.SideA / 50, std::exp(1.0f), 1e-3);
    EXPECT_NEAR(p.SideC / 50, std::exp(1.0f), 1e-3);
    // 50 pixels back to the left: e^-0.5 of that.
    p.scaleCube->Pos = cVec3(50 / perUnit, 0, 0);
    p.SyncFromHandles();
    EXPECT_NEAR(p.SideB / 50, std::exp(0.5f), 1e-3);
}

TEST_F(Placers, MovingTheCentreAccumulatesAMoveUnlessShiftIsHeld) {
    for (bool shift : {false, true}) {
        CubePlacer p;
        p.SyncFromHandles();
        Key(win32::VK_SHIFT, shift);
        p.centreDisc->DragState = 1;
        p.centreDisc->Pos = cVec3(10, 0, 0);
        p.SyncFromHandles();
        Key(win32::VK_SHIFT, false);
        EXPECT_EQ(p.Pos, cVec3(10, 0, 0));
        const cVec3 moved = p.placement[2].TransformPoint(cVec3(0, 0, 0)).ToVec3();
        EXPECT_FLOAT_EQ(moved.x, shift ? 0 : 10) << shift;
    }
}

}  // namespace
}  // namespace voxel

// The transform gizmo: the axis commands, typed values turned into one
// matrix, the space bar's exact value, the member mask and free-form mode.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialogs.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/primitives.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

class Gizmo : public testing::HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        g.Active = 1;
        g.ScreenBased = false;
        g.PivotPt1 = cVec3(1, 2, 3);
    }
    static void ExpectMatrix(const cMat4& a, const cMat4& b) {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << i;
    }
    StrightHandlers g;
};

TEST_F(Gizmo, AxisCommandsTurnAndFlipTheAxis) {
    g.PivotPt2 = g.PivotPt1 + cVec3(0, 10, 0);
    g.ToX();
    EXPECT_NEAR((g.PivotPt2 - g.PivotPt1 - cVec3(120, 0, 0)).Length(), 0, 1e-3);
    g.PivotPt2 = g.PivotPt1 + cVec3(-3, 1, 0);
    g.ToX();
    EXPECT_NEAR((g.PivotPt2 - g.PivotPt1 - cVec3(-120, 0, 0)).Length(), 0, 1e-3);
    g.PivotPt2 = g.PivotPt1 + cVec3(0, 0, 120);
    const cVec3 before = g.PivotPt2;
    g.FlipAxis();
    EXPECT_NEAR(g.PivotPt2.z, g.PivotPt1.z - 120, 1e-3);
    g.FlipAxis();
    EXPECT_NEAR((g.PivotPt2 - before).Length(), 0, 1e-3);
}

TEST_F(Gizmo, TypedValuesGiveOneMatrixCommittedOnce) {
    // Both scales and a shift typed in one frame: the uniform scale alone.
    g.DirScale = 2, g.OvrScale = 3, g.DirectShift = 5;
    g.Process();
    ExpectMatrix(g.DragMatrix, cMat4::ScalingAroundUniform(g.PivotPt1, 3));
    EXPECT_EQ(g.DragActive, 1);
    EXPECT_EQ(g.OvrScale, 1);
    g.Process();
    ExpectMatrix(g.CommittedMatrix, cMat4::ScalingAroundUniform(g.PivotPt1, 3));
    ExpectMatrix(g.TotalMatrix, g.CommittedMatrix);
    EXPECT_EQ(g.DragActive, 0);
    // A shift along the axis.
    g.ResetMatrices();
    g.PivotPt2 = g.PivotPt1 + cVec3(0, 120, 0);
    g.DirectShift = 4;
    g.Process();
    ExpectMatrix(g.DragMatrix, cMat4::Translation(cVec3(0, 4, 0)));
}

TEST_F(Gizmo, SpaceBarTypesTheExactValue) {
    testing_support::ScriptedDialogs boxes;
    std::string shown;
    boxes.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        shown = r.text;
        *out = "200";
        return true;
    };
    // Not during a free move, nor without a drag.
    EXPECT_FALSE(g.OnKey(32));
    g.Mode = 0, g.DragPart = 0, g.DragActive = 1;
    EXPECT_FALSE(g.OnKey(32));
    // A uniform scale drag: the ratio shown in percent, 200 doubles.
    g.Mode = 2, g.DragPart = 0, g.DragActive = 1;
    ASSERT_TRUE(g.OnKey(32));
    EXPECT_EQ(std::stof(shown), 100.0f);
    ExpectMatrix(g.TotalMatrix, cMat4::ScalingAroundUniform(g.PivotPt1, 2));
}

TEST_F(Gizmo, MaskFollowsTheStateAndPivotOnlyEndsFreeForm) {
    g.Active = 0;
    EXPECT_EQ(g.GetMemberMask(), 1024);
    g.Active = 1;
    g.Mode = 1;
    EXPECT_EQ(g.GetMemberMask(), 2 + 64);
    g.UseFreeForm = true;
    EXPECT_EQ(g.GetMemberMask(), 2048);
    g.PivotOnly = 1;
    EXPECT_EQ(g.GetMemberMask(), 64);
    EXPECT_FALSE(g.UseFreeForm);
    g.ShowAllMembers = 1;
    EXPECT_EQ(g.GetMemberMask(), -1);
}

TEST_F(Gizmo, FreeFormModeEditsThePickedPresetAndReturnsIt) {
    auto* a = new FreeFormPrim();
    a->ffName.Set("A");
    auto* b = new FreeFormPrim();
    b->ffName.Set("B");
    g.FreeFormList.Add(a);
    g.FreeFormList.Add(b);
    g.UseFreeForm = true;
    g.FreeFormIndex = 1;
    g.Process();
    ASSERT_EQ(g.FreeForm.object, b);
    EXPECT_EQ(b->Hidden, 1);
    ASSERT_NE(g.FreeFormList[1], b);
    EXPECT_TRUE(g.FreeFormList[1]->IsSameShape(*b));
    // The edited shape goes back in place of its twin.
    g.StoreFreeForm();
    EXPECT_EQ(g.FreeForm.object, nullptr);
    EXPECT_EQ(g.FreeFormList[1], b);
    EXPECT_EQ(g.FreeFormList.Count(), 2);
}

}  // namespace
}  // namespace voxel

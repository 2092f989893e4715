// The plane-pick and outline-point records: member tables and masks, the
// point colours, the click capture of the outline dialog, and the wrap
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/app_options.h"
#include "voxel/data/cursor_point.h"
#include "voxel/settings/outline.h"
#include "voxel/settings/pick_params.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

struct Row {
    std::string name;
    int mask;
};
std::vector<Row> Rows(BaseClass& object) {
    object.RegisterMembers();
    std::vector<Row> rows;
    ClassRecord* r = object.GetClassRecord();
    for (int i = 0; i < r->members.Count(); ++i) rows.push_back({r->members[i]->name, r->members[i]->mask});
    return rows;
}

TEST(PickRecords, PickPlaneMembersInOrderWithTheirMasks) {
    PickPlaneParams params;
    const std::vector<Row> rows = Rows(params);
    ASSERT_EQ(rows.size(), 28u);
    EXPECT_EQ(rows[0].name, "PolyBasePoints");
    EXPECT_EQ(rows[0].mask, -1);
    EXPECT_EQ(rows[1].name, "WhatToDoWithRMB");
    EXPECT_EQ(rows[3].name, "PickPoint");
    EXPECT_EQ(rows[5].name, "");
    EXPECT_EQ(rows[15].name, "X");
    EXPECT_EQ(rows[20].name, "-Z");
    EXPECT_EQ(rows[22].name, "MovePlaneForward");
    for (int i = 1; i < 24; ++i) EXPECT_EQ(rows[size_t(i)].mask, 1) << i;
    EXPECT_EQ(rows[24].name, "GPP2[0]");
    EXPECT_EQ(rows[26].mask, 6);
    EXPECT_EQ(rows[27].mask, 4);
    const int keep = PickPlaneKind;
    for (int kind : {0, 1, 2}) {
        PickPlaneKind = kind;
        EXPECT_EQ(params.GetMemberMask(), 1 << kind);
    }
    PickPlaneKind = keep;
    PickSurface.points.Free();
}

TEST(PickRecords, QuadBasedShowsFourNamedPointRecords) {
    const int keep = PickPlaneKind;
    PickSurface.points.Free();
    for (PickPtParams2& h : PickPointHandles) h.Name.Set("");
    PickPlaneParams params;
    PickPlaneKind = 0;
    EXPECT_EQ(params.GetMemberMask(), 1);  // the point, direction and axis rows
    EXPECT_EQ(PickSurface.points.Count(), 0);
    PickPlaneKind = 2;
    EXPECT_EQ(params.GetMemberMask(), 4);  // the four records, none of the rows
    ASSERT_EQ(PickSurface.points.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(PickPointHandles[i].Name.c_str()), "Point #" + std::to_string(i + 1));
        EXPECT_EQ(PickPointHandles[i].Index, i);
    }
    // The fourth point moved just before the kind drops to the triangle:
    // the store keeps where it went, and the quad gets it back there.
    PickSurface.points[3] = comms::cVec3(7, -2, 5);
    PickPlaneKind = 1;
    params.GetMemberMask();
    EXPECT_EQ(PickSurface.points.Count(), 3);  // trimmed to the triangle
    PickPlaneKind = 2;
    params.GetMemberMask();
    ASSERT_EQ(PickSurface.points.Count(), 4);
    EXPECT_EQ(PickSurface.points[3], comms::cVec3(7, -2, 5));
    EXPECT_EQ(PickPointHandles[3].Point, comms::cVec3(7, -2, 5));
    PickPlaneKind = keep;
    PickSurface.points.Free();
}

// The picked points live in the options' saved points: a point picked in an
// earlier run (read back from the options file) returns when the kind asks
// for it, and each point picked now is copied there for the next save.
TEST(PickRecords, PointsComeBackFromTheSavedPointsOfTheOptions) {
    const int keep = PickPlaneKind;
    PickSurface.points.Free();
    ui::SavedPoint& saved = ui::Options().points[2];
    saved.x = 4;
    saved.y = 9;
    saved.z = -1;
    PickPlaneParams params;
    PickPlaneKind = 1;  // three points
    params.GetMemberMask();
    ASSERT_EQ(PickSurface.points.Count(), 3);
    EXPECT_EQ(PickSurface.points[2], comms::cVec3(4, 9, -1));
    PickSurface.points[0] = comms::cVec3(-3, 6, 2.5f);
    params.GetMemberMask();
    EXPECT_FLOAT_EQ(ui::Options().points[0].x, -3);
    EXPECT_FLOAT_EQ(ui::Options().points[0].y, 6);
    EXPECT_FLOAT_EQ(ui::Options().points[0].z, 2.5f);
    PickPlaneKind = keep;
    PickSurface.points.Free();
}

TEST(PickRecords, XmlKeepsValuesWithoutDelimiters) {
    PickPlaneParams params;
    params.RegisterMembers();
    MovePlaneForward = 2.5f;
    _str text;
    params.SaveXmlToString(&text);
    const std::string xml = text.c_str();
    EXPECT_NE(xml.find("MovePlaneForward"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("PickPoint"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("PickDir"), std::string::npos) << xml;
    MovePlaneForward = 0;
    params.AxisMinusZ();
    params.AxisMinusZ();
    EXPECT_EQ(FirstDir, comms::cVec3(0, 0, -1));
}

TEST(PickRecords, SlotsCaptionsAndColours) {
    RectParams dialog;
    EXPECT_STREQ(dialog.PP[0].Text.c_str(), "1");
    EXPECT_STREQ(dialog.PP[15].Text.c_str(), "16");
    EXPECT_EQ(dialog.PP[15].Index, 15);
    const std::vector<Row> rows = Rows(dialog);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[3].name, "PP[0]");
    EXPECT_EQ(rows[6].mask, 4);
    PickPtParams slot;
    EXPECT_EQ(Rows(slot).size(), 6u);
    struct Case {
        int index;
        uint32_t colour;
        const char* caption;
    };
    // Slots 7 and above take the last colour.
    for (const Case& c : {Case{0, 0xFFFF0000u, "Point#1"}, Case{6, 0xFFFFFFFFu, "Point#7"},
                          Case{9, 0xFFFFFFFFu, "Point#10"}}) {
        PickPtParams2 p;
        p.Index = c.index;
        p.Pick();
        EXPECT_EQ(p.Color, c.colour);
        EXPECT_EQ(p.Caption, c.caption);
        EXPECT_EQ(CurrentPickAcceptor, &p);
    }
    CurrentPickAcceptor = nullptr;
    PickPtParams2 p;
    EXPECT_EQ(Rows(p).size(), 8u);
}

TEST(PickRecords, ANamedPointWaitsForTheNextPressInTheView) {
    const char* name = nullptr;
    uint32_t argb = 0;
    EXPECT_FALSE(PendingNamedPoint(&name, &argb));
    PickPtParams2 p;
    p.Index = 1;
    p.Pick();
    // The frame step labels the waiting point at the pointer.
    ASSERT_TRUE(PendingNamedPoint(&name, &argb));
    EXPECT_STREQ(name, "Point#2");
    EXPECT_EQ(argb, 0xFF00FF00u);
    // The next left press in the view places it.
    const float at[3] = {1, 2, 3};
    EXPECT_TRUE(paint::TakePendingPointPick(at));
    EXPECT_EQ(p.Point.x, 1.0f);
    EXPECT_EQ(p.Point.y, 2.0f);
    EXPECT_EQ(p.Point.z, 3.0f);
    EXPECT_FALSE(PendingNamedPoint(&name, &argb));
    EXPECT_EQ(CurrentPickAcceptor, nullptr);
    EXPECT_FALSE(paint::TakePendingPointPick(at));  // one press only
    // A record that goes away while it waits leaves nothing waiting.
    {
        PickPtParams2 q;
        q.Pick();
        EXPECT_NE(paint::GetPendingPointPick(), nullptr);
    }
    EXPECT_EQ(paint::GetPendingPointPick(), nullptr);
    EXPECT_EQ(CurrentPickAcceptor, nullptr);
}

TEST(PickRecords, CaptureFillsTheSlotOutsideTheDialogAndEscStops) {
    RectParams dialog;
    const PickDialogArea area = PickDialogAreaOf(100, 100, 200, 100);
    EXPECT_FLOAT_EQ(area.y, 72);
    EXPECT_FLOAT_EQ(area.height, 130);
    const int keep = PickPlaneKind;
    PickPlaneKind = 0;
    VoxelPickPoint = comms::cVec3(1, 2, 3);
    PickedPointIndex = -1;
    EXPECT_FALSE(PickCaptureMouseDown(&dialog, area, 10, 10, 93, false));  // nothing picked
    PickedPointIndex = 1;
    EXPECT_FALSE(PickCaptureMouseDown(&dialog, area, 150, 80, 93, false));  // inside: picking goes on
    EXPECT_EQ(PickedPointIndex, 1);
    EXPECT_TRUE(PickCaptureMouseDown(&dialog, area, 10, 10, 93, false));
    EXPECT_EQ(PickedPointIndex, -1);
    EXPECT_FLOAT_EQ(dialog.PP[1].Y, 2);
    ASSERT_EQ(Outline.points.Count(), 3);  // "PlaneBased" keeps 3 points
    EXPECT_FLOAT_EQ(Outline.points[1].z, 3);
    PickedPointIndex = 2;
    EXPECT_TRUE(PickCaptureMouseDown(&dialog, area, 10, 10, 0, false));  // "Esc" stops and is consumed
    EXPECT_EQ(PickedPointIndex, -1);
    EXPECT_FALSE(PickCaptureMouseDown(&dialog, area, 10, 10, 0, false));  // passed on otherwise
    PickPlaneKind = keep;
    Outline.points.Free();
}

TEST(PickRecords, TypedPointsThatAreNotFiniteLeaveTheOutline) {
    const int keep = PickPlaneKind;
    PickPlaneKind = 0;
    Outline.points.Free();
    Outline.points.Add(comms::cVec3(7, 7, 7));
    RectParams dialog;
    dialog.PP[2].X = 4;
    struct Case {
        float value;
        bool taken;
    };
    for (const Case& c : {Case{INFINITY, false}, Case{NAN, false}, Case{-1e30f, true}}) {
        dialog.PP[1].Y = c.value;
        EXPECT_EQ(OutlineFromSlots(dialog), c.taken) << c.value;
        if (c.taken) {
            ASSERT_EQ(Outline.points.Count(), 3);
            EXPECT_FLOAT_EQ(Outline.points[2].x, 4);
        } else {
            ASSERT_EQ(Outline.points.Count(), 1);
            EXPECT_FLOAT_EQ(Outline.points[0].x, 7);
        }
    }
    PickPlaneKind = keep;
    Outline.points.Free();
}

// The outline shape of three points on the plane z = 0.
class OutlineShape : public ::testing::Test {
protected:
    void SetUp() override {
        keepKind = PickPlaneKind, keepDraw = DrawOnPlane;
        Outline.points.Free();
        Outline.points.Add(comms::cVec3(0, 0, 0));
        Outline.points.Add(comms::cVec3(1, 0, 0));
        Outline.points.Add(comms::cVec3(0, 1, 0));
        DrawOnPlane = true;
    }
    void TearDown() override {
        PickPlaneKind = keepKind, DrawOnPlane = keepDraw;
        Outline.points.Free();
        Outline.shape = 0;
        Outline.pointsChanged = 0;
    }
    int keepKind = 0;
    bool keepDraw = false;
};

TEST_F(OutlineShape, RaysMeetThePlaneOrTheBoundedShape) {
    struct Case {
        int kind;
        comms::cVec3 origin, direction;
        bool hit;
    } cases[] = {
        {0, {0.3f, 0.3f, 5}, {0, 0, -1}, true},     // from above
        {0, {5, -7, -3}, {0, 0, 2}, true},          // from below, far from the corners
        {0, {0.3f, 0.3f, 5}, {1, 0, 0}, false},     // parallel
        {0, {0.3f, 0.3f, 5}, {0, 0, 1}, false},     // away from the plane
        {1, {0.2f, 0.2f, 5}, {0, 0, -1}, true},     // inside the triangle
        {1, {0.8f, 0.8f, 5}, {0, 0, -1}, false},    // beside it
        {2, {0.8f, 0.8f, 5}, {0, 0, -1}, true},     // inside the quad
        {2, {1.2f, 1.2f, 5}, {0, 0, -1}, false},
    };
    for (const Case& c : cases) {
        PickPlaneKind = c.kind;
        if (c.kind == 2 && Outline.points.Count() == 3) {
            // Around the quad; the fourth corner is taken onto the plane.
            Outline.points[2] = comms::cVec3(1, 1, 0);
            Outline.points.Add(comms::cVec3(0, 1, 0.5f));
        }
        Outline.Refresh();
        ASSERT_EQ(Outline.shape, 1);
        comms::cVec3 p, n;
        const bool hit = Outline.IntersectRayFrom(c.origin, c.direction, p, n);
        EXPECT_EQ(hit, c.hit) << c.kind << " " << c.origin.x << " " << c.origin.y;
        if (!hit || !c.hit) continue;
        EXPECT_NEAR(p.z, 0, 1e-4f);
        EXPECT_NEAR(p.x, c.origin.x, 1e-4f);
        EXPECT_NEAR(p.y, c.origin.y, 1e-4f);
        EXPECT_FLOAT_EQ(n.z, c.direction.z < 0 ? 1.0f : -1.0f);  // facing the ray's origin
    }
}

TEST_F(OutlineShape, NoShapeWithoutDrawOnPlaneOrAPlane) {
    DrawOnPlane = false;
    Outline.Refresh();
    EXPECT_EQ(Outline.shape, 0);
    comms::cVec3 p, n;
    EXPECT_FALSE(Outline.IntersectRayFrom(comms::cVec3(0, 0, 5), comms::cVec3(0, 0, -1), p, n));
    DrawOnPlane = true;
    Outline.points[2] = comms::cVec3(2, 0, 0);  // on one line
    Outline.Refresh();
    EXPECT_EQ(Outline.shape, 0);
    Outline.points.Free();
    Outline.Refresh();
    EXPECT_EQ(Outline.shape, 0);
}

TEST_F(OutlineShape, PreparedForAVolumeMatrix) {
    PickPlaneKind = 0;
    Outline.PrepareForMatrix(comms::cMat4::TranslationXYZ(0, 0, 5));
    ASSERT_EQ(Outline.shape, 1);
    EXPECT_NEAR(Outline.LocalField(comms::cVec3(3, 4, 5)), 0, 1e-5f);
    EXPECT_NEAR(Outline.LocalField(comms::cVec3(3, 4, 7)), 2, 1e-5f);
    EXPECT_NEAR(Outline.Field(comms::cVec3(3, 4, 7)), 7, 1e-5f);  // world field unchanged
}

TEST_F(OutlineShape, CaptureFrameCopiesMovedPointsAndRefreshesOnPlane) {
    RectParams dialog;
    const PickDialogArea area = PickDialogAreaOf(100, 100, 200, 100);
    PickPlaneKind = 0;
    DrawOnPlane = false;
    Outline.points[1] = comms::cVec3(4, 0, 0);
    Outline.pointsChanged = 1;
    PickedPointIndex = -1;
    PickCaptureFrame(&dialog, area, 150, 150, true);
    EXPECT_EQ(Outline.pointsChanged, 0);
    EXPECT_FLOAT_EQ(dialog.PP[1].X, 4);
    EXPECT_FLOAT_EQ(dialog.PP[3].X, 0);  // no fourth point
    EXPECT_EQ(Outline.shape, 1);         // built as if drawing on the plane
    EXPECT_FALSE(DrawOnPlane);           // and the option given back
}

TEST(WrapParams, DefaultsMasksAndMembers) {
    WrapToolParams w;
    EXPECT_EQ(w.StartAngle, -180.0f);
    EXPECT_EQ(w.EndAngle, 180.0f);
    EXPECT_EQ(w.WrapType, 0);
    EXPECT_FALSE(w.PreviewImmediately);
    EXPECT_EQ(w.GetMemberMask(), 1);
    w.WrapType = 1;
    EXPECT_EQ(w.GetMemberMask(), 2);
    const std::vector<Row> rows = Rows(w);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[3].name, "WrapSegments");
    EXPECT_EQ(rows[9].name, "WrapSegments");
    EXPECT_EQ(rows[9].mask, 2);
    EXPECT_EQ(rows[10].name, "TwistAngle");
}

}  // namespace
}  // namespace voxel

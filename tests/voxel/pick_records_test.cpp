// The plane-pick and outline-point records: member tables and masks, the
// point colours, the click capture of the outline dialog, and the wrap
// parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "voxel/cursor_point.h"
#include "voxel/outline.h"
#include "voxel/pick_params.h"
#include "voxel/pick_surface.h"
#include "voxel/tool_ops.h"
#include "voxel/voxel_tool.h"

namespace voxel {
namespace {

// A copy of one member's name and mask, so that a test can compare registered members by position
// after the call that collected them.
struct Row {
    std::string name;
    int mask;
};
// RegisterMembers has to run before the class record is read, because the member list is walked
// straight after it. Rows keep registration order and repeated or empty names, so an index in the
// result is the member's index in the record.
std::vector<Row> Rows(BaseClass& object) {
    object.RegisterMembers();
    std::vector<Row> rows;
    ClassRecord* r = object.GetClassRecord();
    for (int i = 0; i < r->members.Count(); ++i) rows.push_back({r->members[i]->name, r->members[i]->mask});
    return rows;
}

// GetMemberMask gives one bit per plane kind, 1 << kind, so the kinds 0, 1 and 2 give 1, 2 and 4.
// Read against those bits, row 0 with -1 has them all, mask 6 (2 + 4) covers kinds 1 and 2, and
// mask 4 covers kind 2 alone.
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
    // PickPlaneKind is a global that other tests also read, so its value is saved here and put
    // back after the loop.
    const int keep = PickPlaneKind;
    for (int kind : {0, 1, 2}) {
        PickPlaneKind = kind;
        EXPECT_EQ(params.GetMemberMask(), 1 << kind);
    }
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
    // PickPoint is a registered member, as the row test shows, yet its name must not reach the
    // saved text.
    EXPECT_EQ(xml.find("PickPoint"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("PickDir"), std::string::npos) << xml;
    MovePlaneForward = 0;
    params.AxisMinusZ();
    // The second call shows that the button sets the direction outright: repeating it neither
    // flips nor accumulates it.
    params.AxisMinusZ();
    EXPECT_EQ(FirstDir, comms::cVec3(0, 0, -1));
}

TEST(PickRecords, SlotsCaptionsAndColours) {
    RectParams dialog;
    EXPECT_STREQ(dialog.PP[0].Text.c_str(), "1");
    EXPECT_STREQ(dialog.PP[15].Text.c_str(), "16");
    // Index counts from 0 while the caption counts from 1, so slot 15 reads "16".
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
    // Pick stored the address of a loop local; null keeps the global from pointing at an object
    // whose scope has ended.
    CurrentPickAcceptor = nullptr;
    PickPtParams2 p;
    EXPECT_EQ(Rows(p).size(), 8u);
}

TEST(PickRecords, CaptureFillsTheSlotOutsideTheDialogAndEscStops) {
    RectParams dialog;
    const PickDialogArea area = PickDialogAreaOf(100, 100, 200, 100);
    // The area reaches beyond the rectangle passed in: y goes from 100 up to 72, and the height of
    // 130 puts the lower edge at 202 instead of 200.
    EXPECT_FLOAT_EQ(area.y, 72);
    EXPECT_FLOAT_EQ(area.height, 130);
    const int keep = PickPlaneKind;
    PickPlaneKind = 0;
    VoxelPickPoint = comms::cVec3(1, 2, 3);
    // An index of -1 means that no slot waits for a click, so the first call below must decline
    // the event.
    PickedPointIndex = -1;
    EXPECT_FALSE(PickCaptureMouseDown(&dialog, area, 10, 10, 93, false));  // nothing picked
    PickedPointIndex = 1;
    // y = 80 is above the dialog's own top of 100 but below the area's 72, so this click counts as
    // inside only through the enlarged area.
    EXPECT_FALSE(PickCaptureMouseDown(&dialog, area, 150, 80, 93, false));  // inside: picking goes on
    EXPECT_EQ(PickedPointIndex, 1);
    // The same position as the first call is now consumed, because slot 1 is waiting. The click
    // copies VoxelPickPoint into that slot and into the outline, then sets the index back to -1.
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

TEST(WrapParams, DefaultsMasksAndMembers) {
    WrapToolParams w;
    EXPECT_EQ(w.StartAngle, -180.0f);
    EXPECT_EQ(w.EndAngle, 180.0f);
    EXPECT_EQ(w.WrapType, 0);
    EXPECT_FALSE(w.PreviewImmediately);
    EXPECT_EQ(w.GetMemberMask(), 1);
    // The mask is again 1 << type: type 0 gives 1 and type 1 gives 2.
    w.WrapType = 1;
    EXPECT_EQ(w.GetMemberMask(), 2);
    const std::vector<Row> rows = Rows(w);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[3].name, "WrapSegments");
    // WrapSegments is registered twice, and this row carries mask 2, so a name alone does not
    // identify a row here; the position does.
    EXPECT_EQ(rows[9].name, "WrapSegments");
    EXPECT_EQ(rows[9].mask, 2);
    EXPECT_EQ(rows[10].name, "TwistAngle");
}

}  // namespace
}  // namespace voxel

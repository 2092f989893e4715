// The pick and plane tools' declarations and the box from bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paint/tools/pick_plane_tools.h"
#include "ui/options/option_values.h"

namespace {

// Collects the names in index order, so comparing the result with a literal list checks the count,
// the spelling and the order of the members at once. Each name becomes its own std::string, which
// makes the comparison one of text and not of pointers.
std::vector<std::string> MemberNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

TEST(PickPlaneTools, MembersAreTheSharedValues) {
    paint::PickTool& pick = paint::GetPickTool();
    EXPECT_EQ(MemberNames(pick), (std::vector<std::string>{"PickFromAllLayers", "PickDepthToo", "PickFromCentralPoint"}));
    // The index is the position in the name list above, so reordering the members breaks these
    // address checks too.
    EXPECT_EQ(pick.GetMemberAddress(1, &pick), &ui::opt::PickDepthToo);
    EXPECT_EQ(pick.GetMemberAddress(2, &pick), &ui::opt::PickFromCentralPoint);
    paint::PickTool other;  // a second instance sees the same values
    EXPECT_EQ(other.GetMemberAddress(0, &other), &ui::opt::PickFromAllLayers);

    paint::PlaneTool& plane = paint::GetPlaneTool();
    EXPECT_EQ(MemberNames(plane), (std::vector<std::string>{"NORM_SOURCE", "PLANE_MODE", "PlaneExtrusion"}));
    EXPECT_EQ(plane.GetMemberAddress(0, &plane), &paint::PlaneNormalSource);
    // These three are globals read without being set first, so a test that changes them in the
    // same process has to put them back.
    EXPECT_EQ(paint::PlaneNormalSource, 1);
    EXPECT_EQ(paint::PlaneMode, 0);
    EXPECT_EQ(paint::PlaneDegree, 1.0f);
    // Opening the options twice fills the lists once.
    plane.BuildOptionsPanel(nullptr);
    plane.BuildOptionsPanel(nullptr);
    Enumerator* source = EnumeratorRegistry::GetOrCreate("NORM_SOURCE_ENUM");
    Enumerator* mode = EnumeratorRegistry::GetOrCreate("PLANE_MODE_ENUM");
    // ASSERT ends the test on a wrong count, so the name lookups below don't run with an index
    // past the end.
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
    // The two tools answer in opposite ways on every row: pick takes 1 to 3, plane only 0.
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(pick.UsesPenChannel(row), row != 0) << row;
        EXPECT_EQ(plane.UsesPenChannel(row), row == 0) << row;
    }
    EXPECT_FALSE(plane.ToolAllowsCurves());
    EXPECT_TRUE(pick.ToolAllowsCurves());
}

TEST(PickPlaneTools, BoxFromBoundsScalesTheHalfSize) {
    const comms::cBounds b(comms::cVec3(-1, 0, 2), comms::cVec3(3, 4, 2));
    // In x, -1 to 3 gives centre 1 and half size 2, doubled to 4. In z both bounds are 2, so the
    // half size stays 0 whatever the scale.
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

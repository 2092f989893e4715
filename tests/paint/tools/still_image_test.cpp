// The reference picture record and its tool's declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tools/still_image.h"

namespace {

// Pins the member table of a default picture by index, name and address, then the fixed answers of
// its tool.
TEST(StillImage, MembersDefaultsAndSharedValues) {
    paint::StillImage picture;
    // Fatal on a mismatch, so the lookups below, up to index 21, never run on a shorter table.
    ASSERT_EQ(picture.GetMemberCount(), 22);
    const char* names[] = {"TextureID", "Visible", "SizeX", "SizeY", "VisibleSizeX", "VisibleSizeY", "Center.x"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(picture.GetMemberName(i), names[i]) << i;
    EXPECT_STREQ(picture.GetMemberName(17), "AxisY.z");
    EXPECT_STREQ(picture.GetMemberName(18), "PreviewOpacity");
    EXPECT_STREQ(picture.GetMemberName(21), "TransformAll");
    EXPECT_EQ(picture.TextureID, -1);
    EXPECT_FALSE(picture.Visible);
    EXPECT_EQ(picture.SizeX, 256);
    EXPECT_EQ(picture.VisibleSizeY, 256);
    // Center.x is 6, so with three entries per vector Normal starts at 9 and its y is 10.
    EXPECT_EQ(picture.GetMemberAddress(10, &picture), &picture.Normal.y);
    // One value for every picture.
    paint::StillImage other;
    // Entry 18 is the static PreviewOpacity, so two objects must give the same address, whereas
    // entry 10 lies inside the object passed in.
    EXPECT_EQ(other.GetMemberAddress(18, &other), picture.GetMemberAddress(18, &picture));
    EXPECT_EQ(paint::StillImage::PreviewOpacity, 0.5f);
    EXPECT_EQ(paint::StillImage::PreviewOpacityIns, 0.25f);

    paint::StillImageTool& tool = paint::GetStillImageTool();
    EXPECT_TRUE(tool.staysActive);
    EXPECT_EQ(tool.GetOrderKey(), 1.0f);
    EXPECT_EQ(tool.GetSceneChunkTag(), paint::kStillImageChunkTag);
    EXPECT_STREQ(tool.GetClassName(), "StillImageTool");
}

}  // namespace

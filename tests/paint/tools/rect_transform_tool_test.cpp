// The rectangle transform tool's declarations and its pen bar switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tools/rect_transform_tool.h"
#include "paint/strokes/stroke_state.h"

namespace {

// Checks the rectangle transform tool's listed members, default values, store kind and vector
// helper, then how activation changes the shared shape and stroke modes. Names are collected in
// index order, so comparing the whole list catches a reordered or extra entry as well as a missing
// one.
std::vector<std::string> VisibleNames(BaseClass& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.GetMemberCount(); ++i) names.push_back(object.GetMemberName(i));
    return names;
}

TEST(RectTransformTool, MembersAndDefaults) {
    paint::RectTransformTool& tool = paint::GetRectTransformTool();
    paint::RectCopyVisibleLayers = false;  // "IncludingLayer0" is not listed
    EXPECT_EQ(VisibleNames(tool),
              (std::vector<std::string>{"DepthMod", "OpacityMod", "SpecularMod", "EraseOldPosition",
                                        "CopyVisibleLayers", "PasteMerged", "3", "ToPSD", "FromPSD", "EditPSD", "2",
                                        "STORE_RECT", "RESTORE_RECT", ""}));
    EXPECT_EQ(paint::RectDepthMod, 1.0f);
    EXPECT_TRUE(paint::RectIncludingLayer0);
    EXPECT_EQ(tool.GetOrderKey(), 5.5f);
    EXPECT_EQ(tool.GetIcon().index, 48);
    _str kind, extension;
    tool.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.c_str(), "Rect");
    EXPECT_STREQ(extension.c_str(), "rect");
    float x = 3, y = 4;
    // The vector 3, 4 has length 5, so x becomes 3 / 5 = 0.6.
    paint::NormalizeInPlace(x, y);
    EXPECT_FLOAT_EQ(x, 0.6f);
    float zx = 0, zy = 0;
    // A zero vector has no direction and must stay zero; dividing by its length would give NaN,
    // which fails the comparison below.
    paint::NormalizeInPlace(zx, zy);
    EXPECT_EQ(zx + zy, 0);
}

TEST(RectTransformTool, ActivationSwitchesToTheRectangleOnlyWithoutAShape) {
    paint::RectTransformTool& tool = paint::GetRectTransformTool();
    // Both modes are globals that outlive this test, so they are saved here and put back at the
    // end.
    const int shape = paint::ShapeMode, mode = paint::StrokeMode;
    paint::ShapeMode = 0;
    // A nonzero stroke mode makes both steps visible: activation sets it to 0 and deactivation
    // brings the 7 back.
    paint::StrokeMode = 7;
    tool.OnActivate();
    EXPECT_TRUE(tool.IsActive());
    EXPECT_EQ(paint::ShapeMode, 1);
    EXPECT_EQ(paint::StrokeMode, 0);
    tool.OnDeactivate();
    EXPECT_FALSE(tool.IsActive());
    EXPECT_EQ(paint::ShapeMode, 0);
    EXPECT_EQ(paint::StrokeMode, 7);
    paint::ShapeMode = 3;  // a lasso survives both switches
    tool.OnActivate();
    EXPECT_EQ(paint::ShapeMode, 3);
    EXPECT_EQ(paint::StrokeMode, 7);
    tool.OnDeactivate();
    EXPECT_EQ(paint::ShapeMode, 3);
    paint::ShapeMode = shape;
    paint::StrokeMode = mode;
}

}  // namespace

// How the current voxel brush picks and places its dabs.
#include "paint/pens/brush_modes.h"

#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {
namespace {

// An extension whose answers are plain fields, so a test can flip them between queries. They start
// false, which is the case where the extension declines to claim the brush.
class Answers : public voxel::VoxelExtension {
public:
    bool PicksEmptySpace() override { return empty; }
    bool IsAirbrushStroke() override { return airbrush; }
    bool DrawsOnPlane() override { return plane; }
    bool empty = false, airbrush = false, plane = false;
};

class BrushModes : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The mode queries read these globals, so a value left behind would change the next test's
    // answers. Clearing the extension pointer also matters after the body ends, because one test
    // points it at a local object.
    static void Reset() {
        voxel::CurrentVoxExtension = nullptr;
        voxel::CurrentVoxMode = 0;
        voxel::CurrentVoxSubMode = 0;
        voxel::DrawOnPlane = false;
        StrokeMode = 0;
        ShapeMode = 0;
    }
};

TEST_F(BrushModes, ModeRules) {
    struct Case {
        int mode, subMode, strokeMode;
        bool empty, airbrush, plane;
    };
    // Neighbouring rows change one input to show what decides the answer: mode 35 picks empty
    // space with stroke mode 20 but not with 0, and mode 14 does so with sub-mode 9 but not with
    // 8.
    const Case cases[] = {
        {35, 0, 20, true, false, false},  // spline points on the model
        {35, 0, 0, false, false, false},
        {8, 0, 0, true, false, false},
        {43, 0, 0, true, false, false},
        {14, 9, 0, true, false, false},
        {14, 8, 0, false, false, false},
        {0, 0, 0, false, true, false},
        {47, 0, 20, false, true, false},
        {9, 0, 0, false, false, true},
        {10, 0, 0, false, false, true},
        {36, 0, 20, false, false, false},  // the option is off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " sub " << c.subMode << " stroke " << c.strokeMode);
        voxel::CurrentVoxMode = c.mode;
        voxel::CurrentVoxSubMode = c.subMode;
        StrokeMode = c.strokeMode;
        EXPECT_EQ(VoxelModePicksEmptySpace(), c.empty);
        EXPECT_EQ(VoxelModeIsAirbrush(), c.airbrush);
        EXPECT_EQ(VoxelModeDrawsOnPlane(), c.plane);
    }
    // The option turns mode 36 from false to true but leaves mode 3 false, so it widens the set of
    // plane modes rather than forcing the answer.
    voxel::DrawOnPlane = true;
    voxel::CurrentVoxMode = 36;
    EXPECT_TRUE(VoxelModeDrawsOnPlane());
    voxel::CurrentVoxMode = 3;
    EXPECT_FALSE(VoxelModeDrawsOnPlane());
}

TEST_F(BrushModes, TheExtensionAnswersFirst) {
    Answers ext;
    voxel::CurrentVoxExtension = &ext;
    // A false answer falls back to the mode rules for two questions...
    voxel::CurrentVoxMode = 8;
    EXPECT_TRUE(VoxelModePicksEmptySpace());
    voxel::CurrentVoxMode = 1;
    EXPECT_TRUE(VoxelModeIsAirbrush());
    // ...but not for the plane: false even in modes 9 and 10.
    for (int mode : {9, 10}) {
        voxel::CurrentVoxMode = mode;
        EXPECT_FALSE(VoxelModeDrawsOnPlane());
    }
    ext.empty = ext.airbrush = ext.plane = true;
    // Mode 3 is not a plane mode by the rules, so a true plane answer here can come only from the
    // extension.
    voxel::CurrentVoxMode = 3;
    EXPECT_TRUE(VoxelModePicksEmptySpace());
    EXPECT_TRUE(VoxelModeIsAirbrush());
    EXPECT_TRUE(VoxelModeDrawsOnPlane());
}

}  // namespace
}  // namespace paint

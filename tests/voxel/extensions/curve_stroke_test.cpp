// Curve strokes: the samples, taper and smoothing of a stroke, and the
// cursor pick's stroke step that merges the finished stroke.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/cursor_point.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/data/curve_strokes.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "scene/file/undo_store.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/tool_state_reset.h"

namespace voxel::testing {
namespace {

using comms::cMat4;
using comms::cVec3;

int Point(CurveSet& set, cVec3 p, float radius) {
    const float at[3] = {p.x, p.y, p.z};
    const float r[3] = {radius, radius, radius};
    return set.AddPoint(at, r);
}

int Curve(CurveSet& set, std::initializer_list<int> points) {
    const int c = set.NewCurve();
    for (int p : points) set.curves[c]->Knots.Add(CurveKnot::Make(p, nullptr, 0));
    return c;
}

cVec3 At(const CurveSet& set, int point) {
    const float* p = set.points[point].position;
    return {p[0], p[1], p[2]};
}

TEST(CurveStroke, TheTaperFallsFromTheLargestRadiusToNothing) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(5, 0, 0), 3), Point(set, cVec3(10, 0, 0), 2)});
    set.TaperStroke(0);
    EXPECT_FLOAT_EQ(set.points[0].radius[0], 3);
    EXPECT_FLOAT_EQ(set.points[1].radius[2], 3 * 0.75f);  // halfway: 1 - 1/4
    EXPECT_FLOAT_EQ(set.points[2].radius[1], 0);
    EXPECT_EQ(set.curves[0]->dirty, 1);
    set.TaperStroke(5);  // no such curve: nothing
}

TEST(CurveStroke, SmoothingMovesInnerKnotsAndAveragesTheirUpVectors) {
    CurveSet set;
    Curve(set, {Point(set, cVec3(0, 0, 0), 1), Point(set, cVec3(5, 3, 0), 1), Point(set, cVec3(10, 0, 0), 1)});
    SplineCurve& c = *set.curves[0];
    const float ups[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) c.Knots[k].up[a] = ups[k][a];
    // a = 0: the positions stay, the up vector is averaged.
    c.SmoothStroke(set, 0, false);
    EXPECT_EQ(At(set, 1), cVec3(5, 3, 0));
    EXPECT_NEAR(c.Knots[1].up[1], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(c.Knots[1].up[2], std::sqrt(0.5f), 1e-5f);
    // a = 1: (P + prev + next) / 3.
    c.SmoothStroke(set, 1, false);
    EXPECT_NEAR(At(set, 1).y, 1.0f, 1e-5f);
    EXPECT_EQ(At(set, 0), cVec3(0, 0, 0));  // the ends stay
    // Two knots: nothing to move, but the curve is marked.
    CurveSet two;
    Curve(two, {Point(two, cVec3(0, 0, 0), 1), Point(two, cVec3(1, 0, 0), 1)});
    two.curves[0]->dirty = 0;
    two.curves[0]->SmoothStroke(two, 1, false);
    EXPECT_EQ(At(two, 1), cVec3(1, 0, 0));
    EXPECT_EQ(two.curves[0]->dirty, 1);
}

TEST(CurveStroke, SamplesCloserThanTheSpacingReplaceTheLastPoint) {
    CurveSet set;
    set.minPointSpacing = 2;
    set.AddStrokeSample(cVec3(0, 0, 0), 1, nullptr);  // makes the curve
    set.AddStrokeSample(cVec3(3, 0, 0), 1, nullptr);
    set.AddStrokeSample(cVec3(1, 0, 0), 2, nullptr);  // near the point before the last
    ASSERT_EQ(set.CurveCount(), 1);
    ASSERT_EQ(set.KnotCount(0), 2);
    EXPECT_EQ(At(set, set.curves[0]->Knots[1].Point()), cVec3(1, 0, 0));
    EXPECT_EQ(set.points[set.curves[0]->Knots[1].Point()].radius[0], 2);
    set.AddStrokeSample(cVec3(4, 0, 0), 1, nullptr);
    EXPECT_EQ(set.KnotCount(0), 3);
    EXPECT_EQ(set.currentPoint, -1);

    // The tube stroke keeps the normal and scales the knot by the radius.
    CurveSet tube;
    tube.AddStrokePoint(cVec3(1, 2, 3), 4, 0.5f, cVec3(0, 1, 0));
    ASSERT_EQ(tube.KnotCount(0), 1);
    const CurveKnot& k = tube.curves[0]->Knots[0];
    EXPECT_EQ(k.up[1], 1);
    EXPECT_EQ(k.scale[0], 4);
    EXPECT_EQ(k.scale[2], 2);
    EXPECT_EQ(k.flags, 0);
    EXPECT_EQ(tube.points[0].flag, 0);
    EXPECT_EQ(tube.curves[0]->strokeCurve, 1);
}

class CurveStrokeStep : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        ResetToolSettings();
        paint::SymmetryFlags = 0;
        VoxelCursor = VoxelCursorState{};
        GetVoxelTool().SpareCurves.Clear();
        CurveStrokePressure = 0;
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        GetVoxelTool().SpareCurves.Clear();
        ResetToolSettings();
        VoxelScene::TearDown();
    }
    static void Sample(cVec3 p, float pressure) {
        VoxelCursor.point = p;
        VoxelCursor.onSurface = true;
        paint::PenPressure = pressure;
        FeedCurveStroke();
    }
};

// A mouse drag: the left button held for the view, no tablet pen down.
TEST_F(CurveStrokeStep, AStrokeIsRecordedWhileTheButtonIsHeldAndMergedAfter) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    CurrentVolume = v;
    CurrentVoxMode = 34;
    paint::BrushRadius = 4;
    paint::PenDown = false;
    app::SetHeldLeftButton(true);
    CurveSet& set = GetVoxelTool().SpareCurves;
    Sample(cVec3(8, 8, 8), 1);
    EXPECT_FLOAT_EQ(CurveStrokePressure, 1);
    Sample(cVec3(24, 8, 8), 0);
    EXPECT_FLOAT_EQ(CurveStrokePressure, 63.0f / 64);  // a falling pressure follows slowly
    Sample(cVec3(40, 8, 8), 0.5f);
    EXPECT_FLOAT_EQ(CurveStrokePressure, (63 * 63.0f / 64 + 0.5f) / 64);
    ASSERT_EQ(set.CurveCount(), 1);
    EXPECT_EQ(set.KnotCount(0), 3);
    EXPECT_EQ(set.previewQuality, 1);
    EXPECT_FLOAT_EQ(set.minPointSpacing, 4 * 0.501f);
    EXPECT_FALSE(v->SampleTrilinear(24, 8, 8, false) >= 32768.0f);

    // The button is up: the next pick merges the stroke and empties the set.
    app::SetHeldLeftButton(false);
    FeedCurveStroke();
    EXPECT_EQ(set.CurveCount(), 0);
    EXPECT_EQ(CurveStrokePressure, 0);
    EXPECT_TRUE(v->SampleTrilinear(24, 8, 8, false) >= 32768.0f);
    EXPECT_FALSE(v->SampleTrilinear(24, 20, 8, false) >= 32768.0f);

    // Other modes leave the stroke set alone.
    CurrentVoxMode = 33;
    app::SetHeldLeftButton(true);
    Sample(cVec3(8, 8, 8), 1);
    EXPECT_EQ(set.CurveCount(), 0);
}

TEST_F(CurveStrokeStep, TheMuscleFlattensItsInnerHalfByTheDepth) {
    CurrentVoxMode = 37;
    paint::BrushRadius = 3;
    app::SetHeldLeftButton(true);
    VoxelCursor.normal.Set(0, 0, -1);  // into the matter
    Sample(cVec3(0, 0, 0), 0.25f);
    Sample(cVec3(10, 0, 0), 0.25f);
    const CurveSet& set = GetVoxelTool().SpareCurves;
    ASSERT_EQ(set.KnotCount(0), 2);
    const SplineCurve& c = *set.curves[0];
    EXPECT_FLOAT_EQ(c.backScale, 2);  // 0.5 / (depth 1 x pressure 0.25)
    EXPECT_EQ(c.profileType, 9);      // "Muscle1"
    for (const CurveKnot& k : c.Knots) {
        EXPECT_FLOAT_EQ(k.scale[2], 0.25f);
        EXPECT_EQ(k.up[2], 1);  // out of the matter
        EXPECT_TRUE(k.flags & CurveKnot::kExplicitUp);
    }
    // A pressure of 0 keeps the round tube rather than an endless one.
    Sample(cVec3(20, 0, 0), 0);
    EXPECT_FLOAT_EQ(set.curves[0]->backScale, 1);
}

TEST_F(CurveStrokeStep, EnterBuildsTheCurvesIntoTheVolumeAndKeepsThem) {
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    CurrentVolume = v;
    CurveSet set;
    Curve(set, {Point(set, cVec3(8, 8, 8), 4), Point(set, cVec3(40, 8, 8), 4)});
    Curve(set, {Point(set, cVec3(8, 30, 8), 4)});  // one knot: no mesh, skipped
    set.curves[0]->dirty = set.curves[1]->dirty = 1;
    set.RebuildDirty();  // preview quality
    BuildCurvesIntoVolume(set, *v, false, false);
    EXPECT_EQ(set.previewQuality, 0);
    EXPECT_TRUE(v->SampleTrilinear(24, 8, 8, false) >= 32768.0f);
    EXPECT_FALSE(v->SampleTrilinear(24, 20, 8, false) >= 32768.0f);
    EXPECT_EQ(set.CurveCount(), 2);
    // Inverted: the tube is taken out again.
    BuildCurvesIntoVolume(set, *v, false, true);
    EXPECT_FALSE(v->SampleTrilinear(24, 8, 8, false) >= 32768.0f);
}

TEST_F(CurveStrokeStep, EnterInTheCurvesModeMergesTheTubeAsOneUndoStep) {
    scene::UndoStore() = scene::UndoStoreState{};
    scene::RegisterUndoMakers();
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target")->volume;
    CurrentVolume = v;
    CurrentVoxMode = 33;
    CurveSet& set = GetVoxelTool().ModeCurves();
    set.Clear();
    Curve(set, {Point(set, cVec3(8, 8, 8), 4), Point(set, cVec3(40, 8, 8), 4)});
    set.curves[0]->dirty = 1;
    set.RebuildDirty();
    const int before = scene::UndoStore().cursor;
    EXPECT_TRUE(GetVoxelTool().OnKeyDown(13));
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    EXPECT_TRUE(v->SampleTrilinear(24, 8, 8, false) >= 32768.0f);
    EXPECT_EQ(set.CurveCount(), 1);  // the curve stays for further edits
    set.Clear();
    scene::ClearUndoStore();
    scene::FreeUndoMakers();
}

}  // namespace
}  // namespace voxel::testing

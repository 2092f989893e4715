/*
 * Follows face boxes through the scene's spatial index: filling queues one scaled box per visible
 * face, building consumes that queue, and clearing the scene empties it. A second test queries an
 * index that was never given any boxes.
 */
#include <gtest/gtest.h>

#include "tests/support/user_data_folder.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

TEST(FaceBoxIndex, VisibleFacesQueueTheirScaledBoxes) {
    testing_support::TempUserDataFolder userData;  // the scene's clear empties the undo folder
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);
    s.DisplayScale = 2;
    s.Faces[1].Visible = 0;
    s.FillFaceBoxIndex();
    // A reference, so the check after Build sees the same list emptied.
    const auto& queued = s.FaceBoxIndex.pending;
    ASSERT_EQ(queued.NValues, 3);
    const int values[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queued[i].word1, 1);
        EXPECT_EQ(queued[i].word2, values[i]);
    }
    // Face 3 spans (1, 1) .. (2, 2), times the scale.
    EXPECT_EQ(queued[2].centre, comms::cVec3(3, 3, 0));
    // Scaled by 2 the face covers 2 .. 4 on x and y, hence centre 3 and half extent 1; it is flat,
    // so z stays 0.
    EXPECT_EQ(queued[2].halfExtents, comms::cVec3(1, 1, 0));
    // Building consumes the queue; clearing the scene empties the index.
    s.FaceBoxIndex.Build();
    EXPECT_EQ(queued.NValues, 0);
    // Queued again so that Clear has something to drop.
    s.FillFaceBoxIndex();
    s.Clear(false);
    EXPECT_EQ(s.FaceBoxIndex.pending.NValues, 0);
}

TEST(FaceBoxIndex, UnbuiltIndexFindsNothingAndEmptiesTheOutput) {
    BoxTreeIndex index;
    SmallArray64 out;
    // A stale result that the query must remove even though it finds nothing.
    out.Add(7);
    EXPECT_FALSE(index.Build());
    index.QuerySegment(comms::cVec3(0, 0, 0), comms::cVec3(0, 0, 1), 1, 1, out);
    EXPECT_EQ(out.Count(), 0);
}

}  // namespace
}  // namespace scene

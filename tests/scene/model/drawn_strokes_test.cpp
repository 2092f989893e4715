/*
 * Pins down the byte layout of a block of drawn strokes and the evaluation of a stroke by arc
 * length. A block is a tag and a stroke count followed by the strokes, each laid out by its own
 * Write. PointAt maps a parameter from 0 to 1 to a point, and ParamOfNearest maps a position back
 * to such a parameter.
 */
#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "scene/model/uv_tool_records.h"

namespace scene {
namespace {

using comms::cVec3;

// Returns a heap object that the caller must place in a StrokeList or a smart pointer.
OneDrawnStroke* Stroke(std::initializer_list<cVec3> points, int knots = 0) {
    auto* s = new OneDrawnStroke();
    for (const cVec3& p : points) s->Points.Add(DrawnStrokePoint{p, cVec3(0, 0, 1)});
    for (int k = 0; k < knots; ++k) s->Knots.Add(DrawnStrokeKnot{cVec3(float(k), 0, 0), cVec3(0, 1, 0), 1, {0, 0, 0}});
    return s;
}

TEST(DrawnStrokeBlock, SizesTagAndRoundTrip) {
    DrawnStrokeSet empty;
    MemoryBinStream none;
    empty.Write(none);
    EXPECT_EQ(none.Size(), 8);
    none.SetReadPos(0);
    EXPECT_TRUE(empty.Read(none));
    EXPECT_EQ(empty.StrokeList.Count(), 0);

    DrawnStrokeSet set;
    OneDrawnStroke* s = Stroke({cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0)}, 2);
    s->StartVertex = 4, s->Closed = true, s->Polyline = true;
    set.StrokeList.Add(s);
    MemoryBinStream block;
    set.Write(block);
    // That is 8 + 24 + 72 + 4 + 56 = 164 bytes.
    EXPECT_EQ(block.Size(), 8 + 4 * 6 + 24 * 3 + 4 + 28 * 2);  // 156 bytes for the stroke
    block.SetReadPos(0);
    DrawnStrokeSet back;
    back.StrokeList.Add(Stroke({}));
    ASSERT_TRUE(back.Read(block));
    ASSERT_EQ(back.StrokeList.Count(), 2);  // appended to what was there
    const OneDrawnStroke& r = *back.StrokeList[1];
    EXPECT_EQ(r.StartVertex, 4);
    EXPECT_TRUE(r.Closed && r.Polyline && !r.Finished);
    EXPECT_EQ(r.Knots[1].Sharp, 1);
    EXPECT_EQ(r.Points[2].Position.y, 1.0f);
    EXPECT_EQ(r.parent, &back.StrokeList);

    // The strokes' own writer gives the block's stroke part.
    MemoryBinStream byHand;
    byHand.WriteDWORD(int(DrawnStrokeSet::kTag));
    byHand.WriteDWORD(1);
    s->Write(byHand);
    EXPECT_EQ(byHand.Size(), block.Size());

    MemoryBinStream wrong;
    wrong.WriteDWORD(0);
    wrong.WriteDWORD(1);
    wrong.SetReadPos(0);
    EXPECT_FALSE(back.Read(wrong));
    // A wrong tag ends the read after one word, before the count.
    EXPECT_EQ(wrong.ReadPos(), 4);

    MemoryBinStream hostile;
    hostile.WriteDWORD(int(DrawnStrokeSet::kTag));
    hostile.WriteDWORD(0x7FFFFFFF);
    hostile.SetReadPos(0);
    EXPECT_FALSE(back.Read(hostile));
    // The tag is right but the count is refused, and the two strokes already read stay.
    EXPECT_EQ(back.StrokeList.Count(), 2);
}

TEST(DrawnStrokeBlock, ArcLengthEvaluation) {
    std::unique_ptr<OneDrawnStroke> s(Stroke({cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 3, 0)}));
    const DrawnStrokePoint half = s->PointAt(0.5f);  // 2 of 4 units: 1 into the second segment
    EXPECT_NEAR(half.Position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(half.Position.y, 1.0f, 1e-6f);
    // Parameters outside 0 to 1 are held at the ends.
    EXPECT_EQ(s->PointAt(-1).Position.x, 0.0f);
    EXPECT_EQ(s->PointAt(2).Position.y, 3.0f);
    EXPECT_EQ(s->ParamOfNearest(cVec3(1, 3, 0)), 1.0f);
    EXPECT_EQ(s->ParamOfNearest(cVec3(-1, 0, 0)), 0.0f);
    // The nearest point is the corner (1, 0, 0), one unit along a stroke of four.
    EXPECT_NEAR(s->ParamOfNearest(cVec3(2, 0, 0)), 0.25f, 1e-6f);

    std::unique_ptr<OneDrawnStroke> none(Stroke({}));
    // Without points there is still a usable default, whose direction is +z.
    EXPECT_EQ(none->PointAt(0.5f).Direction.z, 1.0f);
    EXPECT_EQ(none->ParamOfNearest(cVec3(0, 0, 0)), 0.0f);
    std::unique_ptr<OneDrawnStroke> still(Stroke({cVec3(2, 2, 2), cVec3(2, 2, 2)}));
    EXPECT_EQ(still->PointAt(0.5f).Position.x, 2.0f);  // a segment of zero length: its start
    EXPECT_EQ(still->ParamOfNearest(cVec3(0, 0, 0)), 0.0f);
}

}  // namespace
}  // namespace scene

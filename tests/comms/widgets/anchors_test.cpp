/*
 * Checks the placement of boxes at anchors inside an area, the angle factors in single precision
 * and the growth of a pool of 32-byte records. The anchor tests share one 400 x 200 area in which
 * y grows upward, so the top edge has the larger y. A code is the column plus four times the row:
 * 0 to 2 along the top, 4 to 6 in the middle, 8 to 10 along the bottom. NearestAnchor picks a code
 * for a box; AnchorZone, AnchorPoint and AlignToAnchor turn a code back into a rectangle, a point
 * or a move.
 */
#include "comms/widgets/anchors.h"

#include <gtest/gtest.h>

#include "comms/core/math.h"
#include "comms/widgets/record_pool.h"

namespace {

using namespace comms;

const cBounds2 kArea{0, 0, 400, 200};

TEST(Anchors, NearestAnchorTable) {
    struct Row {
        cBounds2 box;
        int code;
        float dx, dy;
    };
    const Row rows[] = {
        {{0, 150, 50, 200}, 0, 0, 0},        // touching the top-left corner
        {{175, 75, 225, 125}, 5, 0, 0},      // centred
        {{350, 0, 400, 50}, 10, 0, 0},       // bottom-right corner
        {{180, 170, 220, 190}, 1, 0, -10},   // top centre, 10 below the edge
        {{0, 120, 20, 160}, 4, 0, 40},       // top gap 40 = centre distance 40: the middle wins
        {{0, 50, 20, 50}, 8, 0, 50},         // bottom gap 50 = centre distance 50: the bottom wins
        {{370, 80, 390, 120}, 6, -10, 0},    // right gap 10
        {{150, 0, 250, 30}, 9, 0, 0},        // centre column: 0 beats 150 and 150
    };
    for (const Row& r : rows) {
        cBounds2 zone;
        // The offset is the box's place less the anchor's, sign included: a box top at 190 against
        // the edge at 200 gives -10, a box centre at 140 against the middle at 100 gives 40.
        cVec2 offset;
        EXPECT_EQ(NearestAnchor(kArea, r.box, &zone, &offset), r.code) << r.box.x0 << "," << r.box.y0;
        EXPECT_FLOAT_EQ(offset.x, r.dx) << r.code;
        EXPECT_FLOAT_EQ(offset.y, r.dy) << r.code;
        const cBounds2 expect = AnchorZone(kArea, r.box, r.code);
        EXPECT_FLOAT_EQ(zone.x0, expect.x0);
        EXPECT_FLOAT_EQ(zone.y1, expect.y1);
    }
    // Both outputs are optional; with null pointers the code is still returned.
    EXPECT_EQ(NearestAnchor(kArea, rows[0].box, nullptr, nullptr), 0);
}

TEST(Anchors, ZonesShrinkByAQuarterOfTheBox) {
    // The area's quarter lines lie at x = 100 and 300 and y = 50 and 150, and a zone stays a
    // quarter of the box away from them: the left column ends at 100 - 10 = 90, the centre one
    // runs from 110 to 290.
    const cBounds2 box{0, 0, 40, 20};  // a quarter is 10 x 5
    struct Row {
        int code;
        cBounds2 zone;
    };
    const Row rows[] = {
        {0, {0, 155, 90, 200}},     {1, {110, 155, 290, 200}}, {2, {310, 155, 400, 200}},
        {4, {0, 55, 90, 145}},      {5, {110, 55, 290, 145}},  {6, {310, 55, 400, 145}},
        {8, {0, 0, 90, 45}},        {9, {110, 0, 290, 45}},    {10, {310, 0, 400, 45}},
    };
    for (const Row& r : rows) {
        const cBounds2 z = AnchorZone(kArea, box, r.code);
        EXPECT_FLOAT_EQ(z.x0, r.zone.x0) << r.code;
        EXPECT_FLOAT_EQ(z.y0, r.zone.y0) << r.code;
        EXPECT_FLOAT_EQ(z.x1, r.zone.x1) << r.code;
        EXPECT_FLOAT_EQ(z.y1, r.zone.y1) << r.code;
    }
}

TEST(Anchors, ABoxWiderThanItsAreaGetsAZeroWidthCornerZone) {
    const cBounds2 area{0, 0, 100, 100};
    // A quarter of this box is 50 wide, a quarter of the area only 25. The corner would be 25 - 50
    // wide and the centre would run from 75 back to 25, so both are held at zero width, which
    // IsEmpty does not count as empty.
    const cBounds2 box{-50, 40, 150, 60};
    const cBounds2 corner = AnchorZone(area, box, 0);
    EXPECT_FLOAT_EQ(corner.x1 - corner.x0, 0);
    EXPECT_FALSE(corner.IsEmpty());
    const cBounds2 centre = AnchorZone(area, box, 5);
    EXPECT_FLOAT_EQ(centre.x0, centre.x1);
}

TEST(Anchors, PointsAndAlignment) {
    const cBounds2 r{10, 20, 30, 60};
    struct Row {
        int code;
        float x, y;
    };
    // Codes 3, 7, 11 and -1 name no anchor and give the origin.
    const Row rows[] = {{0, 10, 60}, {1, 20, 60}, {2, 30, 60}, {4, 10, 40}, {5, 20, 40},
                        {6, 30, 40}, {8, 10, 20}, {9, 20, 20}, {10, 30, 20}, {3, 0, 0},
                        {7, 0, 0},   {11, 0, 0},  {-1, 0, 0}};
    for (const Row& row : rows) {
        const cVec2 p = AnchorPoint(r, row.code);
        EXPECT_FLOAT_EQ(p.x, row.x) << row.code;
        EXPECT_FLOAT_EQ(p.y, row.y) << row.code;
    }
    cBounds2 moved{0, 0, 10, 10};
    AlignToAnchor(moved, 6, kArea);  // right edge, vertical centre
    EXPECT_FLOAT_EQ(moved.x1, 400);
    EXPECT_FLOAT_EQ(moved.y0, 95);
    EXPECT_FLOAT_EQ(moved.y1 - moved.y0, 10);
    cBounds2 kept{1, 2, 3, 4};
    // A code without an anchor leaves the box where it is.
    AlignToAnchor(kept, 3, kArea);
    EXPECT_FLOAT_EQ(kept.x0, 1);
    EXPECT_FLOAT_EQ(kept.y1, 4);
}

TEST(EngineConstants, AngleFactorsInSinglePrecision) {
    EXPECT_EQ(HalfPi, 1.5707964f);
    // Exact on purpose: 180 divided by the rounded pi gives this float, not its neighbour
    // 57.29578.
    EXPECT_EQ(RadToDeg, 57.295776f);
    EXPECT_NEAR(DegToRad, 0.0174533f, 1e-8f);
    EXPECT_EQ(DegToRad, 3.1415927f / 180.0f);
}

TEST(RecordPool, StartsEmptyAndGrowsByWholePages) {
    RecordPool32& global = GetRecordPool32();
    EXPECT_EQ(global.pages, nullptr);
    EXPECT_EQ(global.count, 0);

    RecordPool32 pool;
    // At grows the pool until the index exists, so reading index 0 of an empty pool makes the
    // first record and the first page.
    uint8_t* first = pool.At(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.count, 1);
    EXPECT_EQ(pool.capacity, 1024);
    EXPECT_EQ(pool.pageTableSize, 512);
    first[0] = 7;
    // The pages needed are count / 1024 + 1: index 1022 makes the count 1023 and needs one page,
    // index 1023 makes it 1024 and needs two.
    ASSERT_NE(pool.At(1022), nullptr);
    EXPECT_EQ(pool.capacity, 1024);
    // The record with index 1023, the last of the first page, already takes
    // the second page.
    uint8_t* last = pool.At(1023);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pool.capacity, 2048);
    EXPECT_NE(pool.pages[1], nullptr);
    EXPECT_EQ(last, pool.pages[0] + 1023 * 32);
    // Records never move.
    EXPECT_EQ(pool.At(0), first);
    EXPECT_EQ(first[0], 7);
    // A record that was never written reads as zero. This access also raises the count to 1025,
    // which is the index Add returns next.
    EXPECT_EQ(pool.At(1024)[0], 0);

    uint8_t rec[32] = {1, 2, 3};
    const int index = pool.Add(rec);
    EXPECT_EQ(index, 1025);
    EXPECT_EQ(pool.At(index)[2], 3);
    EXPECT_EQ(pool.At(-1), nullptr);

    pool.DeleteAll();
    EXPECT_EQ(pool.pages, nullptr);
    EXPECT_EQ(pool.count + pool.capacity + pool.pageTableSize, 0);
}

TEST(RecordPool, PageTableGrowsPastItsSize) {
    RecordPool32 pool;
    ASSERT_NE(pool.At(2000), nullptr);
    EXPECT_EQ(pool.count, 2001);
    EXPECT_EQ(pool.pageTableSize, 512);
    // Reserve follows the same page rule, 600 + 1 = 601 pages, but leaves the count alone.
    ASSERT_TRUE(pool.Reserve(600 * 1024));
    EXPECT_EQ(pool.pageTableSize, 1024);  // 512 + 512 beats 601 + 1
    EXPECT_EQ(pool.capacity, 601 * 1024);
    EXPECT_EQ(pool.count, 2001);
}

}  // namespace

// The spline point records: the text form of the point list (round trip,
// bad and empty texts), the point tables, the sampler and the segment hit
// test.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"

namespace {

using paint::StrokePoint;
using paint::StrokePointList;

StrokePoint Point(float x, float y) { return paint::MakeStrokePoint(x, y); }

// Setting the count to 0 empties the global list, so the points given are its whole content.
void SetList(const std::vector<StrokePoint>& points) {
    StrokePointList.NValues = 0;
    for (const StrokePoint& p : points) StrokePointList.Add(p);
}

// The length is passed along with the data, so the text needs no terminating zero in the stream.
std::string Text() {
    MemoryBinStream out;
    paint::WriteSplineText(out);
    return std::string(reinterpret_cast<const char*>(out.Data()), size_t(out.Size()));
}

// An empty text skips the write and hands the reader a stream with no bytes at all.
void Read(const std::string& text) {
    MemoryBinStream in;
    if (!text.empty()) in.Write(text.data(), int(text.size()));
    // Reading has to start at the first byte that was just written.
    in.SetReadPos(0);
    paint::ReadSplineText(in);
}

// The point list, the shape state and the B-spline switch are globals shared by the tests, so they
// are reset on both sides of each test.
class SplinePoints : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeShapes();
        paint::GeneralPen::BSpilnes = true;
    }
    void TearDown() override {
        paint::ResetStrokeShapes();
        paint::GeneralPen::BSpilnes = true;
    }
};

TEST_F(SplinePoints, TextRoundTripKeepsFlagsRadiusAndSurfacePosition) {
    StrokePoint a = Point(10.5f, -3);
    a.Sharp = 1, a.BSpline = 0, a.Radius = 7.25f, a.LastPoint = 1;
    StrokePoint b = Point(200, 300);
    b.OnSurface = 1, b.BSpline = 1;
    // 1.5 and -2 are exact in binary and are compared for equality after the round trip. 1e-3 is
    // not, so it is compared with a small tolerance.
    b.SpacePos[0] = 1.5f, b.SpacePos[1] = -2, b.SpacePos[2] = 1e-3f;
    SetList({a, b});
    paint::GeneralPen::BSpilnes = false;
    const std::string text = Text();
    EXPECT_EQ(text.rfind("<SplineGrabber>", 0), 0u) << text;
    // The space coordinates are written for the point on the surface only.
    EXPECT_EQ(text.find("<sx>"), text.rfind("<sx>"));
    // In the line above, the first and the last place of sx being the same means that no second
    // point wrote it. The flag has to stand before the coordinates in the text.
    EXPECT_LT(text.find("<OnSurface>"), text.find("<sx>"));

    // The switch, the list and the present flag are all set to something other than the expected
    // result, so what the checks find must come from the text.
    paint::GeneralPen::BSpilnes = true;
    StrokePointList.NValues = 0;
    paint::ShapeState().present = false;
    Read(text);
    ASSERT_EQ(StrokePointList.Count(), 2);
    EXPECT_FALSE(paint::GeneralPen::BSpilnes);  // restored as written
    EXPECT_TRUE(paint::ShapeState().present);
    const StrokePoint& ra = StrokePointList[0];
    const StrokePoint& rb = StrokePointList[1];
    EXPECT_EQ(ra.pt2D[0], 10.5f);
    EXPECT_EQ(ra.pt2D[1], -3.0f);
    EXPECT_EQ(ra.Radius, 7.25f);
    EXPECT_EQ(ra.Sharp, 1);
    EXPECT_EQ(ra.BSpline, 0);
    EXPECT_EQ(ra.LastPoint, 1);
    EXPECT_EQ(ra.OnSurface, 0);
    EXPECT_EQ(rb.OnSurface, 1);
    EXPECT_EQ(rb.BSpline, 1);
    EXPECT_EQ(rb.SpacePos[0], 1.5f);
    EXPECT_EQ(rb.SpacePos[1], -2.0f);
    EXPECT_FLOAT_EQ(rb.SpacePos[2], 1e-3f);
    EXPECT_EQ(rb.Direction[0], 0.0f);
}

TEST_F(SplinePoints, EmptyOrBrokenTextsLeaveTheListEmpty) {
    struct Case {
        const char* text;
        bool present;  // the shape-present flag afterwards, from false
    };
    // Besides empty lists these include a document that breaks off inside a point and one whose
    // points are well formed but under another root name. None of them may leave a partly read
    // point behind.
    const Case cases[] = {
        {"<SplineGrabber>\n <pts/>\n <BSplines>1</BSplines>\n</SplineGrabber>\n", false},
        {"<SplineGrabber><BSplines>0</BSplines></SplineGrabber>", false},
        {"<SplineGrabber><pts><SplinePoint><x>1</x>", false},
        {"not xml at all", false},
        {"", false},
        {"<Other><pts><SplinePoint><x>1</x></SplinePoint></pts></Other>", false},
    };
    for (const Case& c : cases) {
        // The list starts with two points, so a count of 0 shows that reading clears the old
        // content even when the text gives nothing.
        SetList({Point(1, 2), Point(3, 4)});
        paint::ShapeState().present = false;
        Read(c.text);
        EXPECT_EQ(StrokePointList.Count(), 0) << c.text;
        EXPECT_EQ(paint::ShapeState().present, c.present) << c.text;
    }
}

TEST_F(SplinePoints, PointTableRowsTakeTheSharpPointsBSplineFlag) {
    StrokePoint p = Point(5, 6);
    p.Sharp = 1, p.BSpline = 1, p.Radius = 2;
    paint::SplinePoint2 row;
    // The conversion writes to its source: a sharp point cannot also be a B-spline point, so the
    // flag is cleared in both the point and the row.
    row.FromStrokePoint(p);
    EXPECT_EQ(p.BSpline, 0);  // the source loses it too
    EXPECT_FALSE(row.BSpline);
    EXPECT_EQ(row.pt2D[0], 5.0f);

    // The row directive comes first; the screen table lays out its members
    // without captions.
    EXPECT_STREQ(row.GetMemberName(0), paint::kScreenTableRow);
    EXPECT_STREQ(row.GetMemberName(1), "!");
    paint::SplinePoint3 surface;
    EXPECT_STREQ(surface.GetMemberName(0), paint::kSurfaceTableRow);
    EXPECT_EQ(surface.GetMemberCount(), 8);

    paint::SplinePoint off, on;
    on.OnSurface = true;
    EXPECT_EQ(off.GetMemberCount(), 7);
    // A point on the surface shows three members more, 7 + 3, as many as it has space coordinates.
    EXPECT_EQ(on.GetMemberCount(), 10);
}

TEST_F(SplinePoints, SamplingNeedsTwoDistinctPointsAndLeavesOutAlone) {
    paint::StrokePointList_t out;
    // A marker point that must survive: when there is nothing to sample, the output list is left
    // as it was.
    out.Add(Point(99, 99));
    SetList({Point(10, 10)});
    paint::SampleSplineStroke(out, false, false, 0, true);
    EXPECT_EQ(out.Count(), 1);  // not even cleared
    // Two points at the same place give a curve of no length, which counts as nothing to sample,
    // on the model as well as in the window.
    SetList({Point(10, 10), Point(10, 10)});
    paint::SampleSplineStroke(out, false, true, 0, true);
    EXPECT_EQ(out.Count(), 1);

    // A huge typed-in coordinate caps the window-space count; an infinite
    // one gives nothing, and the hit test answers no segment.
    SetList({Point(0, 0), Point(1e15f, 0)});
    paint::SampleSplineStroke(out, false, false, 0, true);
    // The cap is on the steps, 1 << 20 of them, and the sample at the start adds one.
    EXPECT_EQ(out.Count(), (1 << 20) + 1);
    // The list now holds the capped samples, so the marker is put back before the infinite case.
    out.NValues = 0;
    out.Add(Point(99, 99));
    SetList({Point(0, 0), Point(std::numeric_limits<float>::infinity(), 0)});
    paint::SampleSplineStroke(out, false, false, 0, true);
    EXPECT_EQ(out.Count(), 1);
    const float click[2] = {5, 0};
    EXPECT_EQ(paint::FindSplineSegment(click, 7.0f, false, nullptr), -1);
}

TEST_F(SplinePoints, WindowSamplesFollowTheCurveAndEndBeforeItsEnd) {
    SetList({Point(0, 0), Point(50, 0), Point(100, 0)});
    paint::StrokePointList_t out;
    // The fourth argument is the spacing. Here 100 / 4 + 2 = 27 steps make 28 samples.
    paint::SampleSplineStroke(out, false, false, 4.0f, true);
    // 100 px every 4 px: trunc(100 / 4 + 2) + 1 samples.
    ASSERT_EQ(out.Count(), 28);
    EXPECT_NEAR(out[0].pt2D[0], 0.0f, 1e-3f);
    // The last sample stops a little short of the final control point, by less than 0.01 pixel,
    // yet its StrokeParam is the full 1.
    EXPECT_LT(out[out.Count() - 1].pt2D[0], 100.0f);
    EXPECT_NEAR(out[out.Count() - 1].pt2D[0], 100.0f, 0.01f);
    EXPECT_EQ(out[out.Count() - 1].LastPoint, 1);
    EXPECT_FLOAT_EQ(out[out.Count() - 1].StrokeParam, 1.0f);
    for (const StrokePoint& s : out) EXPECT_NEAR(s.pt2D[1], 0.0f, 1e-3f);
}

TEST_F(SplinePoints, CutStrokesSampleAsPiecesAndKeepTheControlList) {
    StrokePoint b = Point(40, 0);
    // The flag on the second point cuts the list into two strokes of two points each.
    b.LastPoint = 1;
    SetList({Point(0, 0), b, Point(0, 50), Point(40, 50)});
    paint::StrokePointList_t out;
    paint::SampleSplineStroke(out, false, false, 0, true);
    ASSERT_GT(out.Count(), 4);
    int ends = 0;
    // LastPoint is 0 or 1, so the sum counts the pieces; each must end in a marked sample.
    for (int i = 0; i < out.Count(); ++i) ends += out[i].LastPoint;
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(out[out.Count() - 1].LastPoint, 1);
    // Sampling piece by piece must leave the control list complete, with its cut flag still in
    // place.
    ASSERT_EQ(StrokePointList.Count(), 4);
    EXPECT_EQ(StrokePointList[1].LastPoint, 1);
}

// One control point off the model puts the whole stroke in window space,
// also the piece before a cut whose own points all lie on the model.
TEST_F(SplinePoints, CutStrokeOnTheModelOnlyWhenEveryPointIs) {
    StrokePoint a = Point(0, 0), b = Point(40, 0);
    a.OnSurface = b.OnSurface = 1;
    b.SpacePos[0] = 4;
    b.LastPoint = 1;
    // The first piece is the same in both rounds. Only the last control point of the second piece
    // changes, and it decides for the first piece too.
    for (bool lastOnModel : {true, false}) {
        StrokePoint e = Point(0, 50), d = Point(40, 50);
        e.OnSurface = 1;
        e.SpacePos[0] = e.SpacePos[1] = 5;
        d.OnSurface = lastOnModel;
        d.SpacePos[1] = 5;
        SetList({a, b, e, d});
        paint::StrokePointList_t out;
        paint::SampleSplineStroke(out, false, true, 0, true);
        int first = 0, onModel = 0;  // the samples of the first piece
        for (int i = 0; i < out.Count(); ++i) {
            // Counted before the break, so the sample that ends the piece is included and the two
            // counters can be compared.
            ++first;
            onModel += out[i].OnSurface;
            if (out[i].LastPoint) break;
        }
        ASSERT_GT(first, 1);
        // It is all or nothing: each sample of the piece is on the model, or none is.
        EXPECT_EQ(onModel, lastOnModel ? first : 0) << lastOnModel;
    }
}

TEST_F(SplinePoints, SurfaceSamplingCountIsBounded) {
    StrokePoint a = Point(0, 0), b = Point(1, 0);
    a.OnSurface = b.OnSurface = 1;
    // Half a unit in space is a short stroke, so the lower bound of 10 steps applies. Unlike the
    // window samples, the last one lands on the control point itself.
    b.SpacePos[0] = 0.5f;
    SetList({a, b});
    paint::StrokePointList_t out;
    paint::SampleSplineStroke(out, false, true, 0, true);
    EXPECT_EQ(out.Count(), 11);  // at least k = 0..10
    EXPECT_EQ(out[10].OnSurface, 1);
    EXPECT_FLOAT_EQ(out[10].SpacePos[0], 0.5f);
    b.SpacePos[0] = 1e6f;
    SetList({a, b});
    paint::SampleSplineStroke(out, false, true, 0.001f, true);
    // A length of 1e6 at this spacing would ask for far more, so the count stops at 2048 steps
    // plus the first sample.
    EXPECT_EQ(out.Count(), 2049);
}

TEST_F(SplinePoints, SegmentHitTestFindsTheSegmentWithinReach) {
    SetList({Point(0, 0), Point(100, 0), Point(200, 0)});
    // The distances from the line are 3, 6.9 and 7.5 against a reach of 7, so the second one just
    // hits and the third misses.
    const float onFirst[2] = {50, 3}, onSecond[2] = {150, -6.9f}, beyond[2] = {50, 7.5f};
    float nearest[2] = {0, 0};
    // The answer is the index of the control point where the segment begins. The output for the
    // nearest curve point is optional, as the null in the next call shows.
    EXPECT_EQ(paint::FindSplineSegment(onFirst, 7.0f, false, nearest), 0);
    EXPECT_NEAR(nearest[0], 50.0f, 0.5f);
    EXPECT_NEAR(nearest[1], 0.0f, 0.5f);
    EXPECT_EQ(paint::FindSplineSegment(onSecond, 7.0f, false, nullptr), 1);
    EXPECT_EQ(paint::FindSplineSegment(beyond, 7.0f, false, nullptr), -1);
    StrokePointList.NValues = 0;
    EXPECT_EQ(paint::FindSplineSegment(onFirst, 7.0f, false, nullptr), -1);
}

}  // namespace

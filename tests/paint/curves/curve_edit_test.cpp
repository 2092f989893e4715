// The curve tool's record, rebuild, editing and coordinates on a tool of its
// own (no model: rays find nothing, so snapping leaves the points).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/stroke_state.h"
#include "paint/curves/curve_tools.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "paint/strokes/surface_ops.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::CurveTool;

class CurveEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        paint::CurveClosed = false;
        paint::CurveProfile = 0;
        paint::CurveProfileLength = 1;
        tool.OnSurface = true;
        tool.grabbedPoint = -1;
        // No point under the pen to start with.
        scene::AppScene.PenHit = scene::SurfacePick();
        tool.UpdateHoveredPoint();
    }
    void TearDown() override {
        paint::CurveClosed = false;
        paint::CurveProfile = 0;
        paint::CurveProfileLength = 1;
        // Out of the hardness toggle, wherever a test left it.
        tool.ToggleHardness();
        tool.CurveKey(27);
    }
    void Add(const cVec3& p, float r, float depth = 0, uint8_t sharp = 0) {
        tool.InsertPoint(tool.PointCount(), p, cVec3(0, 0, 1), r, depth);
        tool.SharpFlags[tool.PointCount() - 1] = sharp;
    }
    CurveTool tool;
};

void WriteFloats(MemoryBinStream& s, std::initializer_list<float> v) {
    for (float f : v) s.Write(&f, 4);
}

TEST_F(CurveEditTest, RecordRoundTripOlderVersionsAndRefusals) {
    Add(cVec3(1, 2, 3), 0.5f, 0.25f, 1);
    Add(cVec3(4, 5, 6), 1.5f, -1, 0);
    tool.OnSurface = false;
    paint::CurveClosed = true;
    MemoryBinStream s;
    tool.WriteCurves(s);
    ASSERT_EQ(s.Size(), 8 + 1 + 2 * 33 + 4);
    EXPECT_EQ(std::memcmp(s.Data(), "2RUC", 4), 0);  // the tag's letters reversed
    tool.Clear();
    tool.OnSurface = true;
    paint::CurveClosed = false;
    s.SetReadPos(0);
    ASSERT_TRUE(tool.ReadCurves(s));
    ASSERT_EQ(tool.PointCount(), 2);
    EXPECT_FALSE(tool.OnSurface);
    EXPECT_TRUE(paint::CurveClosed);
    EXPECT_EQ(tool.Positions[1].z, 6);
    EXPECT_EQ(tool.Radii[0], 0.5f);
    EXPECT_EQ(tool.Depths[1], -1);
    EXPECT_EQ(tool.SharpFlags[0], 1);

    // "CURV" (no flags) and "CUR1" (flags) keep OnSurface and the closed option.
    struct Case {
        uint32_t tag;
        bool flags;
    } cases[] = {{paint::kCurveTagV0, false}, {paint::kCurveTagV1, true}};
    for (const Case& c : cases) {
        MemoryBinStream old;
        old.WriteDWORD(int(c.tag));
        old.WriteDWORD(1);
        WriteFloats(old, {7, 8, 9, 0, 1, 0, 2, 3});
        if (c.flags) old.Write("\x01", 1);
        tool.OnSurface = true;
        paint::CurveClosed = false;
        ASSERT_TRUE(tool.ReadCurves(old)) << c.tag;
        ASSERT_EQ(tool.PointCount(), 1);
        EXPECT_EQ(tool.Positions[0].y, 8);
        EXPECT_EQ(tool.Directions[0].y, 1);
        EXPECT_EQ(tool.Radii[0], 2);
        EXPECT_EQ(tool.Depths[0], 3);
        EXPECT_EQ(tool.SharpFlags[0], c.flags ? 1 : 0);
        EXPECT_TRUE(tool.OnSurface);
        EXPECT_FALSE(paint::CurveClosed);
    }

    // Refused: another tag, a negative count, a count the bytes cannot hold;
    // the curve stays as it was.
    const int counts[] = {-1, 1000000, 0x7FFFFFFF};
    for (int n : counts) {
        MemoryBinStream bad;
        bad.WriteDWORD(int(paint::kCurveTagV2));
        bad.WriteDWORD(n);
        WriteFloats(bad, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        EXPECT_FALSE(tool.ReadCurves(bad)) << n;
        EXPECT_EQ(tool.PointCount(), 1);
        EXPECT_EQ(tool.Positions[0].x, 7);
    }
    MemoryBinStream other;
    other.WriteDWORD(int(paint::kPictFileTag));
    other.WriteDWORD(0);
    EXPECT_FALSE(tool.ReadCurves(other));
    EXPECT_EQ(tool.PointCount(), 1);
}

TEST_F(CurveEditTest, RebuildMeasuresLengthInMeanRadii) {
    struct Case {
        float r0, r1, length;
    } cases[] = {{1, 1, 4}, {1, 3, 2}};
    for (const Case& c : cases) {
        tool.Clear();
        Add(cVec3(0, 0, 0), c.r0);
        Add(cVec3(4, 0, 0), c.r1);
        tool.Rebuild();
        EXPECT_FLOAT_EQ(tool.Length, c.length);
        ASSERT_EQ(tool.Spline.segments.count, 1);
        EXPECT_EQ(tool.Spline.segments[0].param, 1.0f);
    }
    // Closed: three segments, the last key back at the first point at 1.
    tool.Clear();
    Add(cVec3(0, 0, 0), 1);
    Add(cVec3(4, 0, 0), 1);
    Add(cVec3(4, 4, 0), 2);
    paint::CurveClosed = true;
    tool.Rebuild();
    EXPECT_EQ(tool.Spline.segments.count, 3);
    EXPECT_EQ(tool.Profile.times.count, 4);
    EXPECT_EQ(tool.Profile.times[3], 1.0f);
    EXPECT_EQ(tool.ProfileValueAt(1.0f)[3], 1.0f);  // the first point's radius again
    // All points at one place, or zero radii: finite parameters.
    tool.Clear();
    Add(cVec3(1, 1, 1), 0);
    Add(cVec3(1, 1, 1), 0);
    Add(cVec3(2, 1, 1), 0);
    paint::CurveClosed = false;
    tool.Rebuild();
    for (int i = 0; i < tool.Profile.times.count; ++i) EXPECT_TRUE(std::isfinite(tool.Profile.times[i]));
    EXPECT_TRUE(std::isfinite(tool.Length));
    // Fewer than 2 points leave the derived curves as they were.
    tool.Clear();
    Add(cVec3(0, 0, 0), 1);
    tool.Rebuild();
    EXPECT_EQ(tool.Spline.segments.count, 2);
}

TEST_F(CurveEditTest, ProfileFactorsAndCurveCoordinates) {
    struct Case {
        int profile;
        float lp, t, width;
    } cases[] = {{0, 1, 0, 1},       {1, 1, 0, 0.01f}, {1, 1, 1, 0.01f}, {1, 1, 0.5f, 1},
                 {3, 1, 1, 0.01f},   {3, 1, 0.75f, 1}, {4, 1, 0, 0.01f}, {2, 1, 0.5f, 1},
                 {3, 0, 1, 1}};  // a zero profile length gives the straight factors
    for (const Case& c : cases) {
        paint::CurveProfile = c.profile;
        paint::CurveProfileLength = c.lp;
        float f[3];
        tool.ProfileAt(c.t, f);
        EXPECT_NEAR(f[0], c.width, 1e-5f) << c.profile << " at " << c.t;
        EXPECT_EQ(f[2], 1);
        EXPECT_GE(f[1], 0.01f);
    }
    paint::CurveProfile = 0;
    paint::CurveProfileLength = 1;
    // A straight curve of radius 1 and length 10 radii.
    Add(cVec3(0, 0, 0), 1);
    Add(cVec3(10, 0, 0), 1);
    tool.Rebuild();
    cVec3 p(5, 0, 0);
    const paint::CurveCoordinates at = tool.LocateOnCurve(p);
    EXPECT_NEAR(at.along, 5, 1e-3f);
    EXPECT_NEAR(at.across, 0, 1e-4f);
    EXPECT_NEAR(at.up, 0, 1e-4f);
    EXPECT_NEAR(at.t, 0.5f, 1e-4f);
    cVec3 side(5, 0.5f, 0);
    EXPECT_NEAR(std::fabs(tool.LocateOnCurve(side).across), 0.5f, 1e-3f);
    // The nearest point: inside the curve and within half a radius on the model.
    float t = 0, accept = 0;
    cVec3 d;
    EXPECT_TRUE(tool.NearestOnCurve(cVec3(3, 0.3f, 0), &t, &d, &accept));
    EXPECT_NEAR(t, 0.3f, 1e-3f);
    EXPECT_EQ(accept, 0.5f);
    EXPECT_FALSE(tool.NearestOnCurve(cVec3(3, 0.7f, 0), &t, &d, &accept));
    EXPECT_FALSE(tool.NearestOnCurve(cVec3(-1, 0, 0), &t, &d, &accept));  // beyond the start
}

TEST_F(CurveEditTest, PressesPickInsertAppendOrToggle) {
    struct Case {
        const char* what;
        int points;        // points on the x axis at 0, 10, 20 with radius 1
        bool toggle;
        cVec3 at;
        float radius;
        bool texture;
        int count;         // points after the press
        int grabbed;
        int sharpOfFirst;
    } cases[] = {
        {"first press appends", 0, false, {0, 0, 0}, 2, false, 1, -1, 0},
        {"press within a radius picks", 3, false, {10.5f, 0.2f, 0}, 2, false, 3, 1, 0},
        {"press near the curve inserts", 3, false, {5, 0.1f, 0}, 2, false, 4, 1, 0},
        {"press beyond the end appends", 3, false, {30, 0, 0}, 2, false, 4, -1, 0},
        {"secondary press never appends", 3, false, {30, 0, 0}, 0, false, 3, -1, 0},
        {"secondary press inserts without a grab", 3, false, {15, 0.1f, 0}, 0, false, 4, -1, 0},
        {"press too close to the last point", 1, false, {0.01f, 0, 0}, 2, false, 1, 0, 0},
        {"toggle flips the nearest sharp flag", 3, true, {2, 5, 0}, 2, false, 3, -1, 1},
        {"toggle on an empty curve adds a point", 0, true, {2, 5, 0}, 2, false, 1, -1, 0},
        {"the texture view starts a new curve", 3, false, {50, 50, 0}, 2, true, 1, -1, 0},
    };
    for (const Case& c : cases) {
        tool.Clear();
        tool.OnSurface = true;
        tool.grabbedPoint = -1;
        for (int i = 0; i < c.points; ++i) Add(cVec3(10.0f * float(i), 0, 0), 1);
        tool.Rebuild();
        if (c.toggle) tool.ToggleHardness();
        tool.AddOrPickPoint(cVec3(0, 1, 0), c.at, c.radius, 0.5f, c.texture);
        EXPECT_EQ(tool.PointCount(), c.count) << c.what;
        EXPECT_EQ(tool.Radii.Count(), c.count) << c.what;
        EXPECT_EQ(tool.SharpFlags.Count(), c.count) << c.what;
        EXPECT_EQ(tool.grabbedPoint, c.grabbed) << c.what;
        if (tool.PointCount()) EXPECT_EQ(tool.SharpFlags[0], c.sharpOfFirst) << c.what;
        EXPECT_EQ(tool.OnSurface, !c.texture) << c.what;
        if (c.texture) EXPECT_EQ(tool.Directions[0].z, -1) << c.what;
        if (c.toggle) tool.CurveKey(27);  // leaves the toggle mode, keeps the curve
        EXPECT_EQ(tool.PointCount(), c.count) << c.what;
    }
}

TEST_F(CurveEditTest, CommandsReshapeTheCurve) {
    // "Equdist" on a closed square: parameters 0, 0.25, 0.5, 0.75.
    const cVec3 square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    for (const cVec3& p : square) Add(p, 1);
    paint::CurveClosed = true;
    tool.Rebuild();
    tool.Equdist();
    ASSERT_EQ(tool.PointCount(), 4);
    ASSERT_EQ(tool.Profile.times.count, 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tool.Profile.times[i], 0.25f * float(i), 1e-5f) << i;
        EXPECT_NEAR((tool.Positions[i] - square[i]).Length(), 0, 1e-3f) << i;
    }

    // "Subdiv": nothing on one segment, two points on two.
    paint::CurveClosed = false;
    struct Case {
        int points, after;
    } cases[] = {{2, 2}, {3, 5}};
    for (const Case& c : cases) {
        tool.Clear();
        for (int i = 0; i < c.points; ++i) Add(cVec3(float(i) * 4, float(i % 2), 0), 1);
        tool.Rebuild();
        tool.Subdiv();
        EXPECT_EQ(tool.PointCount(), c.after);
        EXPECT_EQ(tool.Depths.Count(), c.after);
        if (c.after == 5) EXPECT_NEAR(tool.Positions[1].x, 2, 0.5f);
    }

    // "SetLine" projects the inner points; "SetCircle" puts them at the mean distance.
    tool.Clear();
    Add(cVec3(0, 0, 0), 1);
    Add(cVec3(5, 3, 0), 1);
    Add(cVec3(10, 0, 0), 1);
    tool.SetLine();
    EXPECT_EQ(tool.Positions[1].y, 0);
    EXPECT_EQ(tool.Positions[1].x, 5);
    tool.SetCircle();
    const cVec3 c = tool.Centroid();
    const float r0 = (tool.Positions[0] - c).Length(), r2 = (tool.Positions[2] - c).Length();
    EXPECT_NEAR(r0, r2, 1e-4f);
    // Moves, scales and the removal of the last point.
    tool.MoveBy(cVec3(1, 0, 0));
    EXPECT_NEAR(tool.Centroid().x, c.x + 1, 1e-4f);
    tool.ScaleBy(2);
    EXPECT_NEAR((tool.Positions[0] - tool.Centroid()).Length(), 2 * r0, 1e-3f);
    tool.RemoveLastPoint();
    EXPECT_EQ(tool.PointCount(), 2);
    EXPECT_EQ(tool.Directions.Count(), 2);
    tool.Clear();
    tool.RemoveLastPoint();
    EXPECT_EQ(tool.PointCount(), 0);
}

TEST_F(CurveEditTest, KeysRemoveAndEmpty) {
    for (int i = 0; i < 3; ++i) Add(cVec3(float(i) * 3, 0, 0), 1);
    tool.Rebuild();
    EXPECT_FALSE(tool.CurveKey(46));  // nothing picked or hovered
    tool.grabbedPoint = 1;
    EXPECT_TRUE(tool.CurveKey(46));
    ASSERT_EQ(tool.PointCount(), 2);
    EXPECT_EQ(tool.Positions[1].x, 6);
    EXPECT_EQ(tool.grabbedPoint, -1);
    EXPECT_TRUE(tool.CurveKey(8));
    EXPECT_EQ(tool.PointCount(), 1);
    EXPECT_TRUE(tool.CurveKey(27));
    EXPECT_EQ(tool.PointCount(), 0);
    EXPECT_FALSE(tool.CurveKey('A'));
}

}  // namespace

namespace {

using comms::cVec3;

// A straight curve along x of the given radius and length.
void StraightCurve(paint::CurveTool& tool, float radius, float length) {
    tool.Clear();
    tool.InsertPoint(0, cVec3(0, 0, 0), cVec3(0, 0, -1), radius, radius);
    tool.InsertPoint(1, cVec3(length, 0, 0), cVec3(0, 0, -1), radius, radius);
    tool.Rebuild();
}

struct JitterReset {
    ~JitterReset() {
        paint::CurveSpacing = 1;
        paint::CurveSpacingJitter = paint::CurvePosJitter = paint::CurveRotJitter = 0;
        paint::CurveRadiusJitter = paint::CurveDepthJitter = 0;
        paint::CurveRadiusModulator = 1;
        paint::CurveFlip = 1;
    }
};

TEST(CurveDabs, RowOfDabsAndItsRepeatableJitter) {
    JitterReset reset;
    paint::CurveTool tool;
    StraightCurve(tool, 1, 8);
    // Without jitter: N + 1 dabs at k / N, N the length in radii times "Spacing".
    struct Case {
        float spacing;
        size_t dabs;
    } cases[] = {{1, 9}, {0.25f, 3}, {2, 17}, {0, 2}, {-1, 0}};
    for (const Case& c : cases) {
        paint::CurveSpacing = c.spacing;
        const std::vector<paint::CurveDab> dabs = tool.PlanDabs();
        ASSERT_EQ(dabs.size(), c.dabs) << c.spacing;
        for (size_t k = 0; k < dabs.size(); ++k) {
            EXPECT_NEAR(dabs[k].t, float(k) / float(dabs.size() - 1), 1e-4f) << c.spacing;
            EXPECT_NEAR(dabs[k].position.x, 8 * dabs[k].t, 1e-3f);
            EXPECT_EQ(dabs[k].radius, 1);
        }
    }
    // Jitter: the same on every call and in a mirrored pass.
    paint::CurveSpacing = 1;
    paint::CurvePosJitter = paint::CurveRotJitter = paint::CurveRadiusJitter = paint::CurveSpacingJitter = 0.5f;
    const std::vector<paint::CurveDab> first = tool.PlanDabs();
    paint::CurveFlip = -1;
    const std::vector<paint::CurveDab> mirrored = tool.PlanDabs();
    ASSERT_EQ(first.size(), mirrored.size());
    bool jittered = false;
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(first[k].t, mirrored[k].t);
        EXPECT_EQ(first[k].radius, mirrored[k].radius);
        EXPECT_EQ(first[k].rotation, mirrored[k].rotation);
        EXPECT_NEAR(first[k].position.y, -mirrored[k].position.y, 1e-5f);
        jittered = jittered || first[k].rotation != 0;
    }
    EXPECT_TRUE(jittered);
    // A zero radius modulator or zero radii end (one dab each end) and paint nothing.
    paint::CurvePosJitter = paint::CurveRotJitter = paint::CurveRadiusJitter = paint::CurveSpacingJitter = 0;
    paint::CurveRadiusModulator = 0;
    std::vector<paint::CurveDab> none = tool.PlanDabs();
    ASSERT_EQ(none.size(), 2u);
    for (const paint::CurveDab& d : none) EXPECT_FALSE(d.paints);
    paint::CurveRadiusModulator = 1;
    StraightCurve(tool, 0, 8);
    none = tool.PlanDabs();
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0].paints);
}

// Each dab paints with the pen's sign times the profile's depth: a profile
// that digs digs under a raising pen and raises under a digging one, and a
// depth jitter above 1 turns some dabs over.
TEST(CurveDabs, TheDabDepthKeepsTheProfilesSign) {
    JitterReset reset;
    float& pen = ui::opt::GeneralPen.DeepDegree;
    const float savedPen = pen;
    struct Case {
        float pen, profile, jitter;
        int positive, negative;  // dabs of each sign (-1: some)
    } cases[] = {
        {0.5f, 1, 0, 9, 0},
        {0.5f, -1, 0, 0, 9},
        {-0.5f, 1, 0, 0, 9},
        {-0.5f, -1, 0, 9, 0},
        {0.5f, 1, 3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pen << " " << c.profile << " " << c.jitter);
        paint::CurveTool tool;
        tool.InsertPoint(0, cVec3(0, 0, 0), cVec3(0, 0, -1), 1, c.profile);
        tool.InsertPoint(1, cVec3(8, 0, 0), cVec3(0, 0, -1), 1, c.profile);
        tool.Rebuild();
        pen = c.pen;
        paint::CurveDepthJitter = c.jitter;
        const std::vector<paint::CurveDab> dabs = tool.PlanDabs();
        ASSERT_EQ(dabs.size(), 9u);
        int positive = 0, negative = 0;
        for (const paint::CurveDab& d : dabs) (d.depth > 0 ? positive : negative)++;
        if (c.positive >= 0) {
            EXPECT_EQ(positive, c.positive);
            EXPECT_EQ(negative, c.negative);
        } else {
            EXPECT_GT(positive, 0);
            EXPECT_GT(negative, 0);
        }
    }
    pen = savedPen;
}

// A strip pen twice as long as it is wide.
class LongStrip : public paint::BasicPenShape {
public:
    float GetAspect() override { return 2.0f; }
};

// Each dab adds its distance from the last painting dab, in pen radii, to
// the stroke travel; with a strip pen current the travel is counted in its
// lengths, so it is halved for a strip of height twice its width.
TEST(CurveDabs, TheTravelCountsInStripLengths) {
    JitterReset reset;
    paint::CurveTool tool;
    StraightCurve(tool, 0.5f, 8);  // 16 radii: 17 dabs half a unit apart
    paint::BasicPenShape* savedStrip = paint::CurrentStrip;
    const int savedIndex = paint::CurrentStripIndex;
    LongStrip strip;
    struct Case {
        const char* what;
        paint::BasicPenShape* strip;
        int index;
        float step;
    } cases[] = {
        {"no strip", nullptr, 0, 1.0f},
        {"strip listed but index 0", &strip, 0, 1.0f},
        {"strip pen", &strip, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paint::CurrentStrip = c.strip;
        paint::CurrentStripIndex = c.index;
        const std::vector<paint::CurveDab> dabs = tool.PlanDabs();
        ASSERT_EQ(dabs.size(), 17u);
        EXPECT_EQ(dabs[0].travel, 0.0f);  // the first dab stands at the start
        for (size_t k = 1; k < dabs.size(); ++k) EXPECT_NEAR(dabs[k].travel, c.step, 1e-3f) << k;
    }
    paint::CurrentStrip = savedStrip;
    paint::CurrentStripIndex = savedIndex;
}

// Each dab's frame is first laid along the curve, then rebuilt as the pen
// frame about the direction under the pen, with the back-face switch of the
// options in force, which is undone after the dab. No model: the dabs find no
// face, so the direction under the pen is the curve's own, and each dab goes
// to the voxel surfaces, which paint in the pen frame as the dab left it (no
// frame of their own); the run leaves the last dab's frame standing on it.
TEST(CurveDabs, EachDabsPenFrameStandsOnTheCurvesDirection) {
    JitterReset reset;
    scene::AppScene.Clear(false);
    paint::RegisterPenDabCallbacks();  // as the program starts
    paint::StrokeState& st = paint::Stroke;
    const cVec3 keepX = st.FrameX, keepY = st.FrameY, keepAxis = st.FrameAxis, keepNormal = st.PenNormal;
    const bool keepCull = st.CullBackfaces, keepIgnore = paint::CurveIgnoreBackFaces;
    struct Case {
        cVec3 direction;
        bool ignoreBackFaces;
    } cases[] = {{{0, 0, -1}, false}, {{0, 0, 1}, true}, {{0, -1, 0}, true}, {{0, 0.6f, 0.8f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
        paint::CurveTool tool;
        tool.InsertPoint(0, cVec3(0, 0, 0), c.direction, 1, 1);
        tool.InsertPoint(1, cVec3(4, 0, 0), c.direction, 1, 1);
        tool.Rebuild();
        st.FrameX = cVec3(0, 1, 0), st.FrameY = cVec3(0, 0, 1), st.FrameAxis = cVec3(1, 0, 0);
        paint::CurveIgnoreBackFaces = c.ignoreBackFaces;
        st.CullBackfaces = !c.ignoreBackFaces;
        tool.StampAlongCurve();
        EXPECT_NEAR((st.FrameAxis - c.direction).Length(), 0, 1e-4f);
        EXPECT_NEAR((st.PenNormal - c.direction).Length(), 0, 1e-4f);
        EXPECT_NEAR(st.FrameX.Length(), 1, 1e-4f);
        EXPECT_NEAR(st.FrameY.Length(), 1, 1e-4f);
        EXPECT_NEAR(st.FrameX.Dot(c.direction), 0, 1e-4f);
        EXPECT_NEAR(st.FrameY.Dot(c.direction), 0, 1e-4f);
        EXPECT_NEAR(st.FrameX.Dot(st.FrameY), 0, 1e-4f);
        EXPECT_EQ(st.CullBackfaces, !c.ignoreBackFaces);
    }
    st.FrameX = keepX, st.FrameY = keepY, st.FrameAxis = keepAxis, st.PenNormal = keepNormal;
    st.CullBackfaces = keepCull;
    paint::CurveIgnoreBackFaces = keepIgnore;
}

// A curve tool that records its applications.
class RecordingCurve : public paint::CurveTool {
public:
    struct Pass {
        cVec3 first;
        float flip;
    };
    std::vector<Pass> passes;
    void ApplyCurve() override { passes.push_back({Positions[0], paint::CurveFlip}); }
};

TEST(CurveKeys, EnterAppliesOncePerSymmetryPassAndRestoresTheCurve) {
    JitterReset reset;
    RecordingCurve tool;
    tool.OnSurface = true;
    tool.InsertPoint(0, cVec3(1, 2, 3), cVec3(0, 0, -1), 1, 1);
    tool.InsertPoint(1, cVec3(5, 2, 3), cVec3(0, 0, -1), 1, 1);
    tool.Rebuild();
    const int flagsWas = paint::SymmetryFlags;
    const cVec3 centreWas = paint::SymmetryCentre;
    paint::SymmetryFlags = 1 | 4;  // X and Z
    paint::SymmetryCentre = cVec3(0, 0, 0);
    ASSERT_TRUE(tool.CurveKey(13));
    ASSERT_EQ(tool.passes.size(), 4u);
    const cVec3 expected[4] = {{1, 2, 3}, {1, 2, -3}, {-1, 2, 3}, {-1, 2, -3}};
    const float flips[4] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tool.passes[size_t(i)].first.x, expected[i].x) << i;
        EXPECT_EQ(tool.passes[size_t(i)].first.z, expected[i].z) << i;
        EXPECT_EQ(tool.passes[size_t(i)].flip, flips[i]) << i;
    }
    // The curve is as it was, for a further Enter.
    ASSERT_EQ(tool.PointCount(), 2);
    EXPECT_EQ(tool.Positions[1].x, 5);
    EXPECT_EQ(paint::CurveFlip, 1);
    // In the texture view there is no symmetry.
    tool.passes.clear();
    tool.OnSurface = false;
    ASSERT_TRUE(tool.CurveKey(13));
    EXPECT_EQ(tool.passes.size(), 1u);

    // A hidden current layer blocks Enter.
    scene::PaintScene& s = scene::AppScene;
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = s.CurrentLayerId;
    layer->Visible = false;
    s.Layers.Add(layer);
    tool.passes.clear();
    EXPECT_TRUE(tool.CurveKey(13));
    EXPECT_TRUE(tool.passes.empty());
    s.Layers.RemoveRange(s.Layers.Count() - 1, 1);
    delete layer;
    paint::SymmetryFlags = flagsWas;
    paint::SymmetryCentre = centreWas;
}

}  // namespace

namespace {

TEST(CurvePicture, BandIsCappedAndItsIndicesStayInside) {
    struct Case {
        int points, samples, vertices;
    } cases[] = {{1, 0, 0}, {2, 30, 60}, {667, 19980, 39960}, {700, 20000, 40000}};
    for (const Case& c : cases) {
        int s = 0, v = 0;
        paint::PictureBandCounts(c.points, &s, &v);
        EXPECT_EQ(s, c.samples) << c.points;
        EXPECT_EQ(v, c.vertices) << c.points;
    }
    paint::CurveTool tool;
    for (int i = 0; i < 700; ++i) tool.InsertPoint(i, cVec3(float(i), float(i % 3), 0), cVec3(0, 0, 1), 1, 0);
    tool.Rebuild();
    std::vector<paint::PictureBandVertex> vertices;
    std::vector<uint16_t> indices;
    ASSERT_EQ(tool.BuildPictureBand(256, 64, 256, 64, 0x90FFFFFFu, true, false, 1, vertices, indices), 20000);
    ASSERT_EQ(vertices.size(), 40000u);
    ASSERT_EQ(indices.size(), 19999u * 6);
    uint16_t top = 0;
    for (uint16_t i : indices) top = std::max(top, i);
    EXPECT_EQ(top, 39999);
    for (const paint::PictureBandVertex& v : {vertices.front(), vertices.back()}) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.u));
    }
    EXPECT_NEAR(vertices.back().u, 1, 1e-3f);  // the picture's width runs along the whole curve
    EXPECT_EQ(vertices[0].v, 1);                // flipped: the first edge at v = 1
    // The band is sampled in runs: every run starts where the curve lies and
    // the picture's u keeps rising across the runs' seams.
    for (int k : {0, 1023, 1024, 1025, 9999, 19999}) {
        const paint::PictureBandVertex &a = vertices[size_t(2 * k)], &b = vertices[size_t(2 * k + 1)];
        const cVec3 c = tool.CurvePointAt(float(k) / 19999.0f);
        EXPECT_NEAR((a.x + b.x) / 2, c.x, 1e-3f) << k;
        EXPECT_NEAR((a.y + b.y) / 2, c.y, 1e-3f) << k;
    }
    for (size_t k = 2; k < vertices.size(); k += 2) ASSERT_GE(vertices[k].u, vertices[k - 2].u) << k;
    // The rising search finds the segments the halving search finds.
    int cursor = 0;
    for (int k = 0; k < 20000; ++k) {
        const float t = float(k) / 19999.0f;
        const comms::CurvePos a = tool.LocateParam(t), b = tool.LocateParamRising(t, &cursor);
        ASSERT_EQ(a.segment, b.segment) << k;
        ASSERT_EQ(a.t, b.t) << k;
    }
}

// The picture tool with its application recorded.
class RecordingPict : public paint::PictTool {
public:
    std::vector<float> radiusModulators;
    std::vector<bool> spacing;
    void ApplyCurve() override {
        radiusModulators.push_back(paint::CurveRadiusModulator);
        spacing.push_back(paint::CurveUseSpacing);
    }
};

TEST(CurvePicture, PictureToolLaysItsPictureAlongAClosedCurve) {
    RecordingPict pict;
    paint::CurveClosed = true;
    paint::CurveUseSpacing = true;
    for (int i = 0; i < 4; ++i)
        pict.InsertPoint(i, cVec3(i == 1 || i == 2 ? 4.0f : 0.0f, i >= 2 ? 4.0f : 0.0f, 0), cVec3(0, 0, -1), 1, 0);
    pict.Rebuild();
    pict.OnSurface = false;
    paint::PictPictureWidth = 512;
    paint::PictPictureHeight = 128;
    pict.ApplyPictures(13);
    ASSERT_EQ(pict.radiusModulators.size(), 1u);
    EXPECT_TRUE(std::isfinite(pict.radiusModulators[0]));
    EXPECT_GT(pict.radiusModulators[0], 0.5f);  // about 128 x 16 radii / 512 / 2
    EXPECT_FALSE(pict.spacing[0]);
    EXPECT_TRUE(paint::CurveUseSpacing);  // put back
    EXPECT_EQ(paint::CurveRadiusModulator, 1);
    paint::CurveClosed = false;
    paint::CurveUseSpacing = false;
    paint::PictPictureWidth = paint::PictPictureHeight = 0;
}

}  // namespace

namespace {

struct SweepCall {
    int face, column, row;
    float across, radius;
};
std::vector<SweepCall> g_sweep;
float RecordSweep(float, void* record, float b, float) {
    const paint::PaintTarget& t = *static_cast<paint::PaintTarget*>(record);
    g_sweep.push_back({t.Face, t.Column, t.Row, t.StripT, b});
    return 1;
}

TEST(CurveBand, SweepReachesTheBandsMicroVerticesOnly) {
    struct Case {
        float radius, height;
        size_t calls;
    } cases[] = {{0.5f, 0, 144}, {0.5f, 2, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        scene::PaintScene& s = scene::AppScene;
        s.Clear(false);
        scene_testing::BuildPatchedGrid(s, 3, 4, 4, [&](float, float) { return c.height; });
        s.DisplayScale = 1;
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = s.CurrentLayerId;
        s.Layers.Add(layer);
        s.RebuildLayerIndex();
        paint::CurveTool tool;
        tool.InsertPoint(0, cVec3(0.2f, 1.5f, 0), cVec3(0, 0, 1), c.radius, c.radius);
        tool.InsertPoint(1, cVec3(2.8f, 1.5f, 0), cVec3(0, 0, 1), c.radius, c.radius);
        tool.Rebuild();
        tool.WidthScale = 1;
        tool.SideSign = 1;
        g_sweep.clear();
        const std::vector<int> faces = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        tool.SweepFaces(faces, false, RecordSweep);
        EXPECT_EQ(g_sweep.size(), c.calls) << c.radius << " " << c.height;
        for (const SweepCall& k : g_sweep) {
            // Micro-vertex (column, row) of face f lies at y = f / 3 + (row + 0.5) / 4.
            const float y = float(k.face / 3) + (float(k.row) + 0.5f) / 4;
            EXPECT_NEAR(std::fabs(k.across), std::fabs(y - 1.5f) / c.radius, 1e-3f);
            EXPECT_NEAR(k.radius, c.radius, 1e-5f);
        }
        s.Clear(false);
    }
}

}  // namespace

namespace {

struct TextureSweepCall {
    int face, column, row;
    float along, across;
};
std::vector<TextureSweepCall> g_textureSweep;
float RecordTextureSweep(float, void* record, float, float) {
    const paint::PaintTarget& t = *static_cast<paint::PaintTarget*>(record);
    g_textureSweep.push_back({t.Face, t.Column, t.Row, t.StripS, t.StripT});
    return 1;
}

// A 4 x 4 plate of 4 x 4 micro-vertex faces with one layer and a 64 x 64
// texture whose faces take a quarter of it each way.
void TexturedPlate(scene::PaintScene& s) {
    s.Clear(false);
    scene_testing::BuildPatchedGrid(s, 4, 4, 4);
    s.DisplayScale = 1;
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = s.CurrentLayerId;
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
    auto* set = new scene::RTUVSet();
    set->TexSizeX = set->TexSizeY = 64;
    s.UVSets.Add(set);
    auto* target = new scene::MRenderTarget();
    target->rtSizeX = target->rtSizeY = 64;
    s.RenderTargets.Add(target);
    s.ActiveTextureSet = 0;
}

// A curve in the 64 x 64 texels of a 4 x 4 plate whose faces take a quarter
// of the texture each way, drawn across the texture's right edge: the band
// reaches the faces at the left edge through the next repeat.
TEST(CurveBand, TextureBandCrossesTheTexturesEdge) {
    scene::PaintScene& s = scene::AppScene;
    TexturedPlate(s);
    paint::CurveTool tool;
    tool.OnSurface = false;
    tool.InsertPoint(0, cVec3(56, 8, 0), cVec3(0, 0, -1), 3, 1);
    tool.InsertPoint(1, cVec3(72, 8, 0), cVec3(0, 0, -1), 3, 1);
    tool.Rebuild();
    tool.WidthScale = 1;
    tool.SideSign = 1;
    g_textureSweep.clear();
    tool.SweepTextureCurve(RecordTextureSweep);
    std::vector<int> faces;
    for (const TextureSweepCall& c : g_textureSweep)
        if (std::find(faces.begin(), faces.end(), c.face) == faces.end()) faces.push_back(c.face);
    std::sort(faces.begin(), faces.end());
    // The paint centre is the points' mean (64, 8): the faces come in the
    // window 32 <= x < 96, -24 <= y < 40 of the repeating texture, and
    // those within (face radius + band width) x 1.3 of the curve are swept.
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 2, 3, 4, 7, 12, 15}));
    int beyondEdge = 0;
    for (const TextureSweepCall& c : g_textureSweep) {
        // Face f's micro-vertex (column, row) at texel 16 (f mod 4) + 4
        // column + 2, 16 (f / 4) + 4 row + 2, moved into the window.
        float x = float(16 * (c.face % 4) + 4 * c.column + 2);
        float y = float(16 * (c.face / 4) + 4 * c.row + 2);
        if (x < 32) x += 64, ++beyondEdge;
        if (y >= 40) y -= 64;
        EXPECT_NEAR(c.along, (x - 56) / 3, 1e-3f) << c.face << " " << c.column;
        EXPECT_NEAR(std::fabs(c.across), std::fabs(y - 8) / 3, 1e-3f) << c.face << " " << c.row;
    }
    EXPECT_EQ(beyondEdge, 4 * 16);  // faces 0, 1, 4 and 12
    s.Clear(false);
}

struct BandCall {
    int face, column, row;
    float along;
    cVec3 facing;
};
std::vector<BandCall> g_band;
float RecordBand(float, void* record, float, float) {
    const paint::PaintTarget& t = *static_cast<paint::PaintTarget*>(record);
    g_band.push_back({t.Face, t.Column, t.Row, t.StripS, paint::Stroke.ViewDir});
    return 1;
}

// Along the band the texels count in pen lengths (a strip pen twice as long
// as wide halves them), on the model and over the texture alike; on the
// model each texel is seen against the curve's direction, over the texture
// from the camera, which is back after the sweep.
TEST(CurveBand, AlongCountsInPenLengthsAndTheModelIsSeenFromTheBand) {
    struct LongStrip : paint::BasicPenShape {
        float GetAspect() override { return 2.0f; }
    } strip;
    paint::BasicPenShape* savedStrip = paint::CurrentStrip;
    const int savedIndex = paint::CurrentStripIndex;
    const cVec3 camera(0.6f, 0, 0.8f), savedView = paint::Stroke.ViewDir;
    scene::PaintScene& s = scene::AppScene;
    for (const bool onModel : {true, false}) {
        SCOPED_TRACE(onModel ? "on the model" : "over the texture");
        std::vector<BandCall> plain;
        for (const float aspect : {1.0f, 2.0f}) {
            TexturedPlate(s);
            paint::CurrentStrip = aspect > 1 ? &strip : nullptr;
            paint::CurrentStripIndex = aspect > 1 ? 1 : 0;
            CurveTool tool;
            tool.OnSurface = onModel;
            const cVec3 d(0, 0, onModel ? 1 : -1);
            const float r = onModel ? 0.5f : 3;
            tool.InsertPoint(0, onModel ? cVec3(0.5f, 2, 0) : cVec3(8, 32, 0), d, r, 1);
            tool.InsertPoint(1, onModel ? cVec3(3.5f, 2, 0) : cVec3(56, 32, 0), d, r, 1);
            tool.Rebuild();
            tool.WidthScale = 1;
            tool.SideSign = 1;
            paint::Stroke.ViewDir = camera;
            g_band.clear();
            if (onModel) {
                std::vector<int> faces;
                for (int f = 0; f < 16; ++f) faces.push_back(f);
                tool.SweepFaces(faces, false, RecordBand);
            } else {
                tool.SweepTextureCurve(RecordBand);
            }
            EXPECT_EQ(paint::Stroke.ViewDir, camera);
            ASSERT_FALSE(g_band.empty());
            for (const BandCall& c : g_band) EXPECT_EQ(c.facing, onModel ? cVec3(0, 0, -1) : camera);
            if (aspect == 1) {
                plain = g_band;
                continue;
            }
            ASSERT_EQ(g_band.size(), plain.size());
            bool moved = false;
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(g_band[i].face, plain[i].face);
                EXPECT_NEAR(g_band[i].along, plain[i].along / 2, 1e-4f) << i;
                moved = moved || std::fabs(plain[i].along) > 0.1f;
            }
            EXPECT_TRUE(moved);
        }
    }
    paint::CurrentStrip = savedStrip;
    paint::CurrentStripIndex = savedIndex;
    paint::Stroke.ViewDir = savedView;
    s.Clear(false);
}

// A curve-family tool that covers a quarter of every sample.
struct QuarterCover : paint::CurveTool {
    float PictureCoverage(float*, float, float) override { return 0.25f; }
};
std::vector<float> g_strengthOverRadius;
float RecordStrength(float, void*, float b, float c) {
    g_strengthOverRadius.push_back(c / b);
    return 1;
}

// Over the texture the micro-vertex operation's strength is the band radius
// times the coverage; on the model it is the band radius alone.
TEST(CurveBand, TextureSweepHandsTheCoverageInTheStrength) {
    scene::PaintScene& s = scene::AppScene;
    TexturedPlate(s);
    for (const bool onModel : {false, true}) {
        QuarterCover tool;
        tool.OnSurface = onModel;
        tool.InsertPoint(0, cVec3(onModel ? 0.5f : 8, onModel ? 2 : 32, 0), cVec3(0, 0, onModel ? 1 : -1), onModel ? 0.5f : 3, 1);
        tool.InsertPoint(1, cVec3(onModel ? 3.5f : 56, onModel ? 2 : 32, 0), cVec3(0, 0, onModel ? 1 : -1), onModel ? 0.5f : 3, 1);
        tool.Rebuild();
        tool.WidthScale = 1;
        tool.SideSign = 1;
        g_strengthOverRadius.clear();
        if (onModel) {
            std::vector<int> faces;
            for (int f = 0; f < 16; ++f) faces.push_back(f);
            tool.SweepFaces(faces, false, RecordStrength);
        } else {
            tool.SweepTextureCurve(RecordStrength);
        }
        ASSERT_FALSE(g_strengthOverRadius.empty()) << onModel;
        for (float q : g_strengthOverRadius) EXPECT_NEAR(q, onModel ? 1.0f : 0.25f, 1e-5f) << onModel;
    }
    s.Clear(false);
}

}  // namespace

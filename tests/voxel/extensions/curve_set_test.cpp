// The voxel tool's curve sets: the structural edits, the curve buttons and
// the stored record.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "ClassEngine/binstream.h"
#include "voxel/extensions/curve_set.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

// The three radii differ, so a check on radius[2] == 3 also catches swapped or dropped axes.
const float kRadius[3] = {1, 2, 3};

// The x coordinate doubles as the point's name: indices shift when points are deleted, but x still
// tells which point a knot ended up on.
int Point(CurveSet& set, float x) {
    const float p[3] = {x, 0, 0};
    return set.AddPoint(p, kRadius);
}

// A curve through the points, made current.
int Curve(CurveSet& set, std::initializer_list<int> points) {
    // The knots go straight into the array instead of through AppendKnot, whose result depends on
    // the current point and may start a second curve.
    const int c = set.NewCurve();
    for (int p : points) set.curves[c]->Knots.Add(CurveKnot::Make(p, nullptr, 0));
    return c;
}

// Goes through the knot's point index to the position, so it checks the renumbering as well.
// Neither index is checked here, so assert the counts first.
float KnotX(CurveSet& set, int curve, int knot) {
    return set.points[set.curves[curve]->Knots[knot].Point()].position[0];
}

// Both curves pass through point 1, so deleting it has to drop one knot from each and renumber the
// rest. Index 4 is past the end once four points remain, which is why currentPoint has to change
// too.
TEST(CurveSet, DeletingASharedPointKeepsTheOthersInPlace) {
    CurveSet set;
    for (int i = 0; i < 5; ++i) Point(set, float(i));
    Curve(set, {0, 1, 2});
    Curve(set, {3, 1, 4});
    set.currentPoint = 4;
    set.DeletePoint(1);
    ASSERT_EQ(set.points.Count(), 4);
    ASSERT_EQ(set.KnotCount(0), 2);
    ASSERT_EQ(set.KnotCount(1), 2);
    EXPECT_EQ(KnotX(set, 0, 1), 2.0f);
    EXPECT_EQ(KnotX(set, 1, 0), 3.0f);
    EXPECT_EQ(KnotX(set, 1, 1), 4.0f);
    EXPECT_EQ(set.points[set.currentPoint].position[0], 4.0f);  // followed its point
    // A curve index outside the set counts as zero knots, on either side of the range.
    EXPECT_EQ(set.KnotCount(7), 0);
    EXPECT_EQ(set.KnotCount(-1), 0);
}

// Where AppendKnot puts the new knot depends on where the current point lies in the curve: last
// knot, first knot or in between. The three cases run on the same curve, so each builds on the
// previous one.
TEST(CurveSet, AppendingFollowsTheCurrentPoint) {
    CurveSet set;
    for (int i = 0; i < 5; ++i) Point(set, float(i));
    Curve(set, {0, 1, 2});
    set.currentPoint = 2;
    set.AppendKnot(0, 2, nullptr);  // already the last knot
    EXPECT_EQ(set.KnotCount(0), 3);
    set.currentPoint = 0;
    const float up[3] = {0, 0, 1};
    set.AppendKnot(0, 3, up);  // in front of the first knot
    ASSERT_EQ(set.KnotCount(0), 4);
    EXPECT_EQ(set.curves[0]->Knots[0].Point(), 3);
    EXPECT_EQ(set.curves[0]->Knots[0].flags, CurveKnot::kExplicitUp);
    // The curve now runs 3, 0, 1, 2, so point 1 sits at index 2 with neighbours on both sides. The
    // branch leaves these four knots alone and starts its own curve at the shared point.
    set.currentPoint = 1;  // an inner knot: a branch of two knots
    set.sharpDefault = 1;
    set.AppendKnot(0, 4, nullptr);
    ASSERT_EQ(set.CurveCount(), 2);
    EXPECT_EQ(set.KnotCount(0), 4);
    ASSERT_EQ(set.KnotCount(1), 2);
    EXPECT_EQ(set.curves[1]->Knots[0].Point(), 1);
    EXPECT_EQ(set.curves[1]->Knots[1].Point(), 4);
    // The sharp bit comes from sharpDefault; no up vector was passed, so kExplicitUp has to stay
    // clear.
    EXPECT_EQ(set.curves[1]->Knots[1].flags, CurveKnot::kSharp);
    EXPECT_EQ(set.curves[1]->Knots[1].scale[2], 1.0f);
}

TEST(CurveSet, ButtonsCloseAndToggleHardness) {
    VoxelSculptTool& tool = GetVoxelTool();
    // The mode is global and is put back at the end. The checks in this test are all EXPECT, which
    // carry on after a failure; an ASSERT would return before the restore.
    const int savedMode = CurrentVoxMode;
    CurrentVoxMode = 39;  // the text mode works on its own set
    CurveSet& set = tool.TextCurves;
    set.Clear();
    tool.ToggleCurveHardness();  // no current curve: nothing
    for (int i = 0; i < 3; ++i) Point(set, float(i));
    Curve(set, {0});
    tool.ToggleCurveClosed();  // a single knot stays open
    EXPECT_FALSE(set.Current()->closed);
    EXPECT_TRUE(set.Current()->dirty);
    // This knot is made sharp and its neighbours soft, which gives the mixed state the hardness
    // toggle starts from below.
    set.Current()->Knots.Add(CurveKnot::Make(1, nullptr, 1));
    set.Current()->Knots.Add(CurveKnot::Make(2, nullptr, 0));
    tool.ToggleCurveClosed();
    EXPECT_TRUE(set.Current()->closed);

    // Without a current point the toggle acts on the whole curve. A single sharp knot is enough to
    // make the first press clear them all.
    set.currentPoint = -1;  // one sharp of three: all soft, then all sharp
    tool.ToggleCurveHardness();
    for (const CurveKnot& k : set.Current()->Knots) EXPECT_EQ(k.flags & CurveKnot::kSharp, 0);
    tool.ToggleCurveHardness();
    for (const CurveKnot& k : set.Current()->Knots) EXPECT_EQ(k.flags & CurveKnot::kSharp, CurveKnot::kSharp);
    // All three knots are sharp by now, so the knot on point 1 turns soft while the knot on point
    // 0 keeps its bit.
    set.currentPoint = 1;  // only the knots on the current point
    tool.ToggleCurveHardness();
    EXPECT_EQ(set.Current()->Knots[0].flags & CurveKnot::kSharp, CurveKnot::kSharp);
    EXPECT_EQ(set.Current()->Knots[1].flags & CurveKnot::kSharp, 0);
    set.Clear();
    CurrentVoxMode = savedMode;
}

// A set of two curves with every stored field set.
void FillSet(CurveSet& set) {
    for (int i = 0; i < 3; ++i) Point(set, float(i));
    // The set's defaults have to be in place before the curves are made, because a new curve takes
    // its mesh path from the set. Curve 0 keeps that path and curve 1 gets its own below.
    set.defaultProfileType = 4;
    set.profileMeshPath.Set("Meshes/profile.obj");
    Curve(set, {0, 1});
    Curve(set, {1, 2});
    SplineCurve& c = *set.curves[1];
    c.closed = 1;
    c.profileType = 7;
    c.profileParam = 2.5f;
    c.profileMeshPath.Set("bent.obj");
    // This and backScale get unusual values so that the round trip can show they come back as 0
    // and 1.
    c.filledInside = 1;
    c.backScale = 3;
    CurveKnot& k = c.Knots[1];
    k.flags = CurveKnot::kSharp | CurveKnot::kExplicitUp;
    k.up[2] = 1;
    k.angles[1] = 30;
    k.scale[0] = 2;
    set.currentCurve = 1;
    set.currentPoint = 2;
}

TEST(CurveSet, RecordRoundTripsWithSharpCornersAndUpVectors) {
    CurveSet source;
    FillSet(source);
    // Files carry only the two flag bits; the reserved word stays clear.
    source.curves[1]->Knots[1].flags |= 0x40;
    source.curves[1]->Knots[1].reserved = 0xABCD0000u;
    // Write takes no such flag, so the stray bits are in the record both times. It is Read that
    // masks them for a file and keeps them otherwise.
    for (bool fromFile : {true, false}) {
        MemoryBinStream s;
        source.Write(s);
        s.SetReadPos(0);
        CurveSet back;
        ASSERT_TRUE(back.Read(s, fromFile));
        // The whole record has to be consumed, with no bytes left over.
        EXPECT_EQ(s.ReadPos(), s.Size());
        ASSERT_EQ(back.points.Count(), 3);
        EXPECT_EQ(back.points[2].position[0], 2.0f);
        EXPECT_EQ(back.points[2].radius[2], 3.0f);
        EXPECT_EQ(back.currentCurve, 1);
        EXPECT_EQ(back.currentPoint, 2);
        EXPECT_EQ(back.defaultProfileType, 4);
        // The set's own path is not restored, although the path of each curve is.
        EXPECT_STREQ(back.profileMeshPath.c_str(), "");
        ASSERT_EQ(back.CurveCount(), 2);
        const SplineCurve& c = *back.curves[1];
        EXPECT_TRUE(c.closed && c.dirty);
        EXPECT_EQ(c.profileType, 7);
        EXPECT_EQ(c.profileParam, 2.5f);
        EXPECT_STREQ(c.profileMeshPath.c_str(), "bent.obj");
        EXPECT_STREQ(back.curves[0]->profileMeshPath.c_str(), "Meshes/profile.obj");
        EXPECT_EQ(c.filledInside, 0);
        EXPECT_EQ(c.backScale, 1.0f);
        ASSERT_EQ(c.Knots.Count(), 2);
        EXPECT_EQ(c.Knots[1].Point(), 2);
        EXPECT_EQ(c.Knots[1].up[2], 1.0f);
        EXPECT_EQ(c.Knots[1].angles[1], 30.0f);
        EXPECT_EQ(c.Knots[1].scale[0], 2.0f);
        const int flags = CurveKnot::kSharp | CurveKnot::kExplicitUp;
        EXPECT_EQ(c.Knots[1].flags, fromFile ? flags : flags | 0x40) << fromFile;
        EXPECT_EQ(c.Knots[1].reserved, fromFile ? 0u : 0xABCD0000u) << fromFile;
        EXPECT_EQ(c.Knots[0].flags, 0) << fromFile;
        EXPECT_EQ(c.profileMesh, nullptr);  // no such file: a tube with its path
    }
}

TEST(CurveSet, TheSceneChunkBringsSharpCornersBack) {
    // The saver takes no set as an argument and works on the tool's own curves, so the test has to
    // fill and clear those.
    CurveSet& curves = GetVoxelTool().Curves;
    curves.Clear();
    FillSet(curves);
    MemoryBinStream chunk;
    GetCurvesSaver().WriteSceneChunk(&chunk);
    // Emptied so that whatever is found afterwards can only have come from the chunk.
    curves.Clear();
    chunk.SetReadPos(0);
    GetCurvesSaver().ReadSceneChunk(&chunk);
    ASSERT_EQ(curves.CurveCount(), 2);
    EXPECT_EQ(curves.curves[1]->Knots[1].flags, CurveKnot::kSharp | CurveKnot::kExplicitUp);
    EXPECT_EQ(curves.curves[1]->Knots[1].up[2], 1.0f);
    curves.Clear();
}

// The record of FillSet written by hand with 52-byte knots (or, padded, 60).
void WriteOldKnots(BinStream& s, bool padded) {
    s.WriteDWORD(int(0xC00D0003u));
    s.WriteDWORD(3);
    s.WriteDWORD(0);
    s.WriteDWORD(1);
    s.WriteDWORD(1);
    s.WriteBYTE(0);
    s.WriteDWORD(0);
    for (int i = 0; i < 3; ++i) {
        // Only the first 28 bytes of a point are stored: position, radius and the value after
        // them. The last three members are left out.
        const CurvePoint p = {{float(i), 0, 0}, {1, 1, 1}, 1, {0, 0, 0}};
        s.Write(&p, 28);
    }
    s.WriteDWORD(2);
    for (int c = 0; c < 2; ++c) {
        s.WriteBYTE(0);
        s.WriteDWORD(1);
        s.WriteBYTE(0);
        s.WriteDWORD(0);
        const float param = 1;
        s.Write(&param, 4);
        s.WriteDWORD(2);
        for (int k = 0; k < 2; ++k) {
            // Gives the curves {0, 1} and {1, 2}, as in FillSet.
            s.WriteDWORD(c + k);
            // Eight bytes between the index and the floats make the knot 4 + 8 + 48 = 60 bytes
            // instead of 52.
            if (padded) s.Write("\0\0\0\0\0\0\0\0", 8);
            // The 1 at index 2 is read back as up[2] and the 15 at index 7 as angles[1], so a
            // wrong knot size shows up as shifted values.
            float rest[12] = {0, 0, 1, 0, 0, 0, 0, 15, 0, 1, 1, 1};
            s.Write(rest, 48);
        }
    }
}

TEST(CurveSet, FilesChooseTheKnotSizeAndOlderVersionsRead) {
    // Both layouts carry the same version number, so Read has to work out the knot size from the
    // rest of the data.
    for (bool padded : {false, true}) {
        MemoryBinStream s;
        WriteOldKnots(s, padded);
        s.SetReadPos(0);
        CurveSet set;
        ASSERT_TRUE(set.Read(s, true)) << padded;
        ASSERT_EQ(set.CurveCount(), 2);
        EXPECT_EQ(set.curves[1]->Knots[1].Point(), 2);
        EXPECT_EQ(set.curves[1]->Knots[1].angles[1], 15.0f);
        EXPECT_EQ(set.curves[1]->Knots[1].up[2], 1.0f);
    }

    MemoryBinStream one;  // version 1: point indices only
    one.WriteDWORD(int(0xC00D0001u));
    one.WriteDWORD(2);
    const CurvePoint p = {{5, 0, 0}, {1, 1, 1}, 0, {0, 0, 0}};
    one.Write(&p, 28);
    one.Write(&p, 28);
    one.WriteDWORD(1);
    one.WriteBYTE(1);
    one.WriteDWORD(2);
    one.WriteDWORD(1);
    // The low half is point 0. Taken as a whole dword the index would lie far past the two points
    // and the record would be refused.
    one.WriteDWORD(0x00070000);  // the high half is carried
    one.SetReadPos(0);
    CurveSet set;
    ASSERT_TRUE(set.Read(one, true));
    ASSERT_EQ(set.KnotCount(0), 2);
    const CurveKnot& k = set.curves[0]->Knots[0];
    EXPECT_EQ(k.Point(), 1);
    // Fields that version 1 does not store come back as zero, except the scale, which has to be 1
    // on each axis.
    EXPECT_EQ(k.up[0] + k.angles[1] + k.tangent[2], 0.0f);
    EXPECT_EQ(k.scale[0] * k.scale[1] * k.scale[2], 1.0f);
    EXPECT_TRUE(set.curves[0]->closed);
}

TEST(CurveSet, DamagedRecordsLeaveTheSetAsItWas) {
    CurveSet source;
    FillSet(source);
    MemoryBinStream good;
    source.Write(good);
    const int size = good.Size();

    // Each case spoils one thing in an otherwise good record. The last one hits the final knot,
    // whose 60 bytes end the record and begin with its point index: 0xFFFF is far beyond the three
    // points.
    struct Case {
        const char* what;
        int offset;  // a dword overwritten, -1 none
        uint32_t value;
        int cut;  // bytes dropped from the end
    } cases[] = {
        {"unknown version", 0, 0xC00D0009u, 0},
        {"huge point count", 4, 0x7FFFFFFFu, 0},
        {"huge name", 16, 0x10000000u, 0},
        {"cut short", -1, 0, 7},
        {"knot past the points", size - 60, 0x0000FFFFu, 0},
    };
    for (const Case& c : cases) {
        MemoryBinStream bad;
        bad.Write(good.Data(), size - c.cut);
        // Copied bytewise, since the offset need not be aligned for a dword.
        if (c.offset >= 0) std::memcpy(bad.Data() + c.offset, &c.value, 4);
        bad.SetReadPos(0);
        // The set starts with content of its own, so a Read that clears or fills it before finding
        // the damage fails the checks below.
        CurveSet set;
        Point(set, 9);
        Curve(set, {0});
        for (bool fromFile : {true, false}) {
            // A failed Read may stop anywhere, so the second pass has to rewind first.
            bad.SetReadPos(0);
            EXPECT_FALSE(set.Read(bad, fromFile)) << c.what;
            ASSERT_EQ(set.points.Count(), 1) << c.what;
            EXPECT_EQ(set.points[0].position[0], 9.0f);
            EXPECT_EQ(set.CurveCount(), 1) << c.what;
        }
    }
}

// Symmetry across x = 0 for the test's scope.
struct XSymmetry {
    // Symmetry is global state. Clearing it in the destructor means a failed ASSERT, which returns
    // early, still switches it off for the tests that follow.
    XSymmetry() { paint::SymmetryFlags = 1, paint::SymmetryCentre.Set(0, 0, 0); }
    ~XSymmetry() { paint::SymmetryFlags = 0; }
};

// The result says whether the point lies off the plane, not whether it changed: 0.005 is mirrored
// to -0.005 and still reports false. The tolerance lies between 0.005 and 0.02.
TEST(CurveSet, MirrorBySymmetryLeavesPointsOnThePlane) {
    struct Case {
        float x;
        bool moved;
        float mirrored;
    } cases[] = {{0.005f, false, -0.005f}, {0.02f, true, -0.02f}, {-3, true, 3}, {0, false, 0}};
    XSymmetry on;
    for (const Case& c : cases) {
        comms::cVec3 p(c.x, 1, 2);
        EXPECT_EQ(MirrorBySymmetry(p), c.moved) << c.x;
        EXPECT_NEAR(p.x, c.mirrored, 1e-6f) << c.x;
        EXPECT_EQ(p.y, 1);
    }
    // With symmetry off the function reports false and leaves the point as it is.
    paint::SymmetryFlags = 0;
    comms::cVec3 p(5, 0, 0);
    EXPECT_FALSE(MirrorBySymmetry(p));
    EXPECT_EQ(p.x, 5);
}

TEST(CurveSet, MirrorCopiesCurvesOffThePlaneAndSharesPointsOnIt) {
    XSymmetry on;
    CurveSet set;
    // Point a is within the tolerance of the plane and is shared; b and c get mirrors at -4 and
    // -8. That makes 3 + 2 = 5 points, and 2 + 1 = 3 curves.
    const int a = Point(set, 0.005f), b = Point(set, 4), c = Point(set, 8);
    Curve(set, {a, b, c});
    set.curves[0]->closed = 1;
    set.curves[0]->profileType = 3;
    set.curves[0]->Knots[1].angles[1] = 20;
    Curve(set, {a});  // on the plane alone: not copied
    set.Mirror();
    ASSERT_EQ(set.points.Count(), 5);
    ASSERT_EQ(set.CurveCount(), 3);
    const SplineCurve& copy = *set.curves[2];
    EXPECT_TRUE(copy.closed && copy.dirty);
    EXPECT_EQ(copy.profileType, 3);
    ASSERT_EQ(copy.Knots.Count(), 3);
    EXPECT_EQ(copy.Knots[0].Point(), a);  // shared on the plane
    EXPECT_EQ(KnotX(set, 2, 1), -4.0f);
    EXPECT_EQ(KnotX(set, 2, 2), -8.0f);
    // A reflection reverses the sense of this rotation, so 20 degrees becomes -20, while the radii
    // are copied unchanged.
    EXPECT_EQ(copy.Knots[1].angles[1], -20.0f);
    EXPECT_EQ(set.points[4].radius[2], 3.0f);

    // Mirroring again finds every mirror present and copies nothing.
    set.Mirror();
    EXPECT_EQ(set.points.Count(), 5);
    EXPECT_EQ(set.CurveCount(), 3);
    // Mirroring a point twice gives it back.
    comms::cVec3 p(2.5f, 1, 1);
    MirrorBySymmetry(p);
    MirrorBySymmetry(p);
    EXPECT_NEAR(p.x, 2.5f, 1e-6f);
}

TEST(CurveSet, ProfileMeshesLoadForTheCurrentCurveOrLeaveATube) {
    CurveSet set;
    Curve(set, {Point(set, 0), Point(set, 1)});
    // The path is kept even though no mesh could be loaded, both on the current curve and as the
    // set's default for new curves.
    set.SetProfileMesh("no/such/profile.obj");
    EXPECT_FALSE(set.CurrentHasProfileMesh());
    EXPECT_STREQ(set.Current()->profileMeshPath.c_str(), "no/such/profile.obj");
    EXPECT_STREQ(set.profileMeshPath.c_str(), "no/such/profile.obj");
    // Null clears the path in both places.
    set.SetProfileMesh(nullptr);
    EXPECT_STREQ(set.Current()->profileMeshPath.c_str(), "");
    EXPECT_STREQ(set.profileMeshPath.c_str(), "");
}

}  // namespace
}  // namespace voxel

// CPU field dabs: the flood over cell faces, the sample rules, the intersect
// finish, the seeded twin, the field functions, the rewrite passes and the
// wrappers' instance list.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

// A constant brush value inside cell (0, 0, 0) (its border included), -1
// elsewhere.
float BoxValue = 0;
float BoxField(float x, float y, float z) {
    const bool inside = x >= 0 && x <= 8 && y >= 0 && y <= 8 && z >= 0 && z <= 8;
    return inside ? BoxValue : -1;
}

// The same value inside, 0 outside.
float BoxFieldOrZero(float x, float y, float z) { return std::fmax(0.0f, BoxField(x, y, z)); }

std::atomic<int> Calls{0};
float CountingZero(float, float, float) {
    ++Calls;
    return 0;
}

// Positive only along the line y = z = 4: the flood runs as a chain of
// cells along x, both ways.
float ChainField(float, float y, float z) { return (y > 0 && y < 8 && z > 0 && z < 8) ? 1.0f : 0.0f; }

class FieldDab : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::Stroke.Radius = paint::Stroke.PrevRadius = 10;
        UseCUDA = false;
        CellPass = CellPassParams{};
    }
    void TearDown() override { paint::ResetStrokeState(); }

    // Every cell of -1..1 on each axis uniform at s.
    void FillUniform(uint16_t s) {
        for (int z = -1; z <= 1; ++z)
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x) {
                    VoxelCell* c = volume.GetCell(x, y, z, true);
                    c->uniform = s;
                    c->flags = uint8_t(s >= kSurfaceLevel ? kCellInside : kCellOutside);
                }
    }
    uint16_t At(int x, int y, int z) {
        SampleCache cache;
        return volume.GetLatticeSample(x, y, z, cache, false);
    }
    // No cell keeps a dab-only flag or a pending block.
    void ExpectNoDabLeftovers() {
        VolumeObject::CellTable::Iterator it;
        volume.cells.Begin(it);
        while (VoxelCell** c = volume.cells.NextValue(it)) {
            EXPECT_EQ((*c)->flags & (kCellEqualKept | kCellMark2), 0);
            EXPECT_EQ((*c)->editBlock, nullptr);
        }
    }
    static DabBox BoxAround(float x, float y, float z) { return DabBox{{x, y, z}, {x, y, z}}; }

    VolumeObject volume;
};

// The sample rules, with and without the compare test (which needs a
// difference of at least 2 to reach a cell).
TEST_F(FieldDab, SampleRulesByTypeRelativeAndCompare) {
    struct Case {
        const char* what;
        uint16_t s;
        float m;  // brush value in samples
        int type;
        bool relative, compare;
        uint16_t expected;
    };
    const Case cases[] = {
        {"union raises", 20000, 32767, kDabUnion, false, false, 32767},
        {"union keeps more", 40000, 32767, kDabUnion, false, false, 40000},
        {"subtract clips to the complement", 40000, 49151, kDabSubtract, false, false, 16384},
        {"intersect", 40000, 16383, kDabIntersect, false, false, 16383},
        {"relative subtract", 40000, 16383, kDabSubtract, true, false, 23617},
        {"relative subtract stops at 0", 10000, 16383, kDabSubtract, true, false, 0},
        {"relative intersect subtracts", 40000, 16383, kDabIntersect, true, false, 23617},
        {"relative union unites", 20000, 32767, kDabUnion, true, false, 32767},
        {"compare: one more is not enough", 30000, 30001, kDabUnion, false, true, 30000},
        {"compare: two more reach", 30000, 30002, kDabUnion, false, true, 30002},
        {"compare subtract: one short", 30000, 35536, kDabSubtract, false, true, 30000},
        {"compare subtract: two reach", 30000, 35537, kDabSubtract, false, true, 29998},
    };
    for (bool pending : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << (pending ? " (pending)" : " (in place)"));
            volume.Clear();
            FillUniform(c.s);
            BoxValue = (c.m + 0.5f) / 65535.0f;
            volume.ApplyDabCpu(BoxField, {4, 4, 4}, BoxAround(4, 4, 4), c.type, c.relative, c.compare, pending);
            EXPECT_EQ(At(4, 4, 4), c.expected);
            ExpectNoDabLeftovers();
        }
    }
}

TEST_F(FieldDab, UnionFillsCellsUniformAndMarksThem) {
    volume.applyBrushDab(16, 16, 16, 24, false, false);
    VoxelCell* inner = volume.FindCell(2, 2, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->samples, nullptr);  // all 65535: released
    EXPECT_EQ(inner->uniform, 65535);
    EXPECT_EQ(inner->flags & (kCellInside | kCellOutside), kCellInside);
    EXPECT_NE(volume.cellDirty.Get(KeyOf(2, 2, 2)), nullptr);
    EXPECT_NE(inner->backup, nullptr);
    EXPECT_EQ(At(16, 16, 16), 65535);
    EXPECT_EQ(At(16, 16, 44), 0);
    ExpectNoDabLeftovers();

    volume.applyBrushDab(16, 16, 16, 8, true, false);
    EXPECT_EQ(At(16, 16, 16), 0);
    EXPECT_EQ(At(16, 16, 30), 65535);
}

// Script values: nothing changes and no cell is made.
TEST_F(FieldDab, BadSphereValuesChangeNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    const float bad[][4] = {{0, 0, 0, 0}, {0, 0, 0, -3}, {0, 0, 0, nan}, {nan, 0, 0, 5}, {0, inf, 0, 5}, {0, 0, 0, inf}};
    for (const auto& b : bad) {
        volume.applyBrushDab(b[0], b[1], b[2], b[3], false, false);
        volume.applyBrushDab(b[0], b[1], b[2], b[3], false, true);
    }
    EXPECT_EQ(volume.cells.NodesInUse(), 0);
    volume.ApplyDabCpu(SphereField, {0, 0, 0}, DabBox{{nan, 0, 0}, {1, 1, 1}}, kDabIntersect, false, false, false);
    EXPECT_EQ(volume.cells.NodesInUse(), 0);
}

TEST_F(FieldDab, IntersectEmptiesUnreachedCells) {
    VoxelCell* far = volume.GetCell(10, 10, 10, true);
    far->EnsureSamples(kAllocateSamples | kFillSamples, false);
    far->samples[0] = 65535;
    far->flags = kCellInside | kCellOutside;
    FillUniform(65535);
    BoxValue = 1;
    volume.ApplyDabCpu(BoxField, {4, 4, 4}, BoxAround(4, 4, 4), kDabIntersect, false, false, false);

    EXPECT_EQ(far->samples, nullptr);
    EXPECT_EQ(far->uniform, 0);
    EXPECT_EQ(far->flags & (kCellOutside | kCellInside | kCellChanged), kCellOutside | kCellInside | kCellChanged);
    EXPECT_NE(far->backup, nullptr);
    EXPECT_NE(volume.cellDirty.Get(KeyOf(10, 10, 10)), nullptr);
    EXPECT_EQ(At(4, 4, 4), 65535);    // reached: min(S, M)
    EXPECT_EQ(At(-4, -4, -4), 0);     // the corner neighbour shares only one point
    ExpectNoDabLeftovers();
}

// Nothing positive on the faces: the start cell and its six neighbours are
// probed, none is touched.
TEST_F(FieldDab, ProbeCountFollowsTheDabRadius) {
    const struct {
        float radius;
        int probesPerCell;
    } cases[] = {{10, 26}, {3, 98}, {0.5f, 386}};
    for (const auto& c : cases) {
        paint::Stroke.Radius = c.radius;
        paint::Stroke.PrevRadius = 20;
        Calls = 0;
        volume.ApplyDabCpu(CountingZero, {4, 4, 4}, BoxAround(4, 4, 4), kDabUnion, false, false, false);
        EXPECT_EQ(Calls.load(), 7 * c.probesPerCell) << c.radius;
        EXPECT_EQ(volume.cells.NodesInUse(), 0);
    }
    paint::Stroke.Radius = 10;
    Calls = 0;
    volume.ApplyDabCpu(CountingZero, {4, 4, 4}, BoxAround(4, 4, 4), kDabIntersect, false, false, false);
    EXPECT_EQ(Calls.load(), 7 * 26);
}

// A runaway flood ends at the cap: only the first 150,000 queued cells are
// probed. Every chain cell marks its -x, +x, -y, +y and +z faces, so it
// queues the next chain cell and three side cells that stay untouched: the
// chain cells sit at queue positions 0, 1, 2, then 7, 11, 15, ... (the start
// queued its six neighbours first), 3 + 37499 of them below the cap.
TEST_F(FieldDab, CapEndsTheFloodInQueueOrder) {
    volume.ApplyDabCpu(ChainField, {4, 4, 4}, BoxAround(4, 4, 4), kDabUnion, false, false, false);
    const int chain = 3 + (kDabCellCap - 7 + 3) / 4;
    EXPECT_EQ(volume.cells.NodesInUse(), chain);
    int32_t low = 0, high = 0;
    while (volume.FindCell(low - 1, 0, 0)) --low;
    while (volume.FindCell(high + 1, 0, 0)) ++high;
    EXPECT_EQ(high - low + 1, chain);
    EXPECT_LE(std::abs(high + low), 1);  // grown both ways in turn
    EXPECT_EQ(volume.FindCell(0, 1, 0), nullptr);
}

TEST_F(FieldDab, SeededDabWithEmptyOrDuplicatedSeeds) {
    FillUniform(40000);
    DynArray<CellKey> seeds;
    BoxValue = (16383 + 0.5f) / 65535.0f;
    volume.ApplyDabFromSeeds(BoxField, seeds, kDabSubtract, true, false, false);
    EXPECT_EQ(At(4, 4, 4), 40000);

    // Named three times, the cell is still lowered once.
    for (int i = 0; i < 3; ++i) seeds.Add(CellKey{0, 0, 0});
    volume.ApplyDabFromSeeds(BoxField, seeds, kDabSubtract, true, false, false);
    EXPECT_EQ(At(4, 4, 4), 40000 - 16383);
    ExpectNoDabLeftovers();

    // With compare a value far below the samples still reaches the cell
    // (the difference counts both ways), and the union leaves it.
    BoxValue = 0.1f;
    volume.ApplyDabFromSeeds(BoxFieldOrZero, seeds, kDabUnion, false, true, true);
    EXPECT_EQ(At(4, 4, 4), 40000 - 16383);

    seeds.Free();
    volume.ApplyDabFromSeeds(BoxField, seeds, kDabIntersect, false, false, false);
    EXPECT_EQ(At(4, 4, 4), 0);
    EXPECT_EQ(volume.FindCell(1, 1, 1)->uniform, 0);
}

TEST(BrushFields, SphereAndSegment) {
    BrushDab.sphereCentre.Set(0, 0, 0);
    BrushDab.sphereRadiusSq = 64;
    BrushDab.sphereFalloffScale = 4.0f / 8.0f;
    EXPECT_FLOAT_EQ(SphereField(0, 0, 0), 1.5f);
    EXPECT_FLOAT_EQ(SphereField(8, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(SphereField(0, 12, 0), -0.75f);

    // Radius 2 at the start, 6 at the end of a segment of length 10.
    BrushDab.shapeStart.Set(0, 0, 0);
    BrushDab.shapeAxis.Set(1, 0, 0);
    BrushDab.shapeLength = 10;
    BrushDab.startRadius = 2;
    BrushDab.radiusChange = 4;
    BrushDab.sphereFalloffScale = 4;
    EXPECT_NEAR(SegmentField(5, 4, 0), (4 - 4) / 4.0f + 0.5f, 5e-3f);
    EXPECT_NEAR(SegmentField(-3, 0, 0), (2 - 3) / 4.0f + 0.5f, 5e-3f);  // beyond the start
    EXPECT_NEAR(SegmentField(10, 0, 9), (6 - 9) / 4.0f + 0.5f, 5e-3f);  // beyond the end
    EXPECT_NEAR(SegmentField(13, 0, 4), (6 - 5) / 4.0f + 0.5f, 5e-3f);
    EXPECT_FLOAT_EQ(SegmentField(3, 0, 0), (2 + 4 * 0.3f) / 4.0f + 0.5f);  // on the axis
}

// Rewrite passes over a solid half-space x < 12 (samples 65535 there).
class RewritePass : public FieldDab {
protected:
    void SetUp() override {
        FieldDab::SetUp();
        for (int z = -1; z <= 2; ++z)
            for (int y = -1; y <= 2; ++y)
                for (int x = -1; x <= 3; ++x) {
                    VoxelCell* c = volume.GetCell(x, y, z, true);
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    for (int k = 0; k < 9; ++k)
                        for (int j = 0; j < 9; ++j)
                            for (int i = 0; i < 9; ++i)
                                c->samples[i + 9 * (j + 9 * k)] = (x * 8 + i) < 12 ? 65535 : 0;
                    c->CompactIfUniform(true, false);
                    c->flags &= uint8_t(~kCellChanged);
                }
    }
    // Runs a pending-block body over cells 0..1 and swaps the blocks in.
    void RunPending(CellPassFunction body) {
        DynArray<CellKey> list;
        for (int z = 0; z <= 1; ++z)
            for (int y = 0; y <= 1; ++y)
                for (int x = 0; x <= 2; ++x) {
                    list.Add(CellKey{x, y, z});
                    VoxelCell* c = volume.GetCell(x, y, z, true, true);
                    c->editBlock = volume.AllocSampleBlock();
                }
        volume.RunCellPass(list, body);
        SwapPendingBlocks(volume, list, false);
    }
    int CountDiffering(uint16_t (*expected)(int x)) {
        int n = 0;
        for (int z = 0; z <= 16; ++z)
            for (int y = 0; y <= 16; ++y)
                for (int x = 0; x <= 24; ++x) n += At(x, y, z) != expected(x);
        return n;
    }
    static uint16_t HalfSpace(int x) { return x < 12 ? 65535 : 0; }
};

TEST_F(RewritePass, MoveWithoutStrengthOrOffsetChangesNothing) {
    volume.ApplyMoveDab({12, 8, 8}, 6, {0, 0, 1}, {12, 8, 8}, 6, {0, 0, 1}, 0, {0, 0, 0});
    EXPECT_EQ(CountDiffering(HalfSpace), 0);
    ExpectNoDabLeftovers();
    // An offset along -x drags matter into the empty side, inside the radius only.
    volume.ApplyMoveDab({12, 8, 8}, 6, {0, 0, 1}, {12, 8, 8}, 6, {0, 0, 1}, 0, {-4, 0, 0});
    EXPECT_GT(At(13, 8, 8), 30000);
    EXPECT_EQ(At(13, 8, 15), 0);
    EXPECT_EQ(At(19, 8, 8), 0);
}

TEST_F(RewritePass, SmoothingModesKeepTheirDirection) {
    for (int mode : {1, -1}) {
        SetUp();
        CurrentDab.centre.Set(12, 8, 8);
        CellPass.radius = 7;
        CellPass.smoothMode = mode;
        RunPending(VolumeObject::SmoothCellPass);
        int moved = 0;
        for (int z = 0; z <= 16; ++z)
            for (int y = 0; y <= 16; ++y)
                for (int x = 0; x <= 24; ++x) {
                    const uint16_t v = At(x, y, z), old = HalfSpace(x);
                    if (mode == 1) {
                        EXPECT_GE(v, old);
                    } else {
                        EXPECT_LE(v, old);
                    }
                    moved += v != old;
                }
        EXPECT_GT(moved, 0) << mode;
    }
}

TEST_F(RewritePass, AveragingAndRaise) {
    // A uniform region averages to itself: only samples next to x = 12 move.
    RunPending(VolumeObject::AverageCellPass);
    EXPECT_EQ(At(4, 4, 4), 65535);
    EXPECT_EQ(At(20, 4, 4), 0);
    EXPECT_EQ(At(12, 4, 4), 65535 / 6);
    EXPECT_EQ(At(11, 4, 4), 65535 * 5 / 6);

    SetUp();
    CurrentDab.centre.Set(12, 8, 8);
    CellPass.radius = 6;
    CellPass.planeVector1.Set(2, 0, 0);
    CellPass.planeVector2.Set(0, 2, 0);
    RunPending(VolumeObject::RaiseCellPass);
    EXPECT_GT(CountDiffering(HalfSpace), 0);
    for (int x = 0; x <= 24; ++x) EXPECT_GE(At(x, 8, 8), HalfSpace(x)) << x;
}

TEST_F(RewritePass, ErosionHollowsSolidMatter) {
    // Backed up first, as the hollowing operation does.
    DynArray<CellKey> list;
    for (int x = -1; x <= 1; ++x) {
        VoxelCell* c = volume.GetCell(x, 0, 0, true, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        list.Add(CellKey{x, 0, 0});
    }
    CellPass.erosion[0] = CellPass.erosion[1] = CellPass.erosion[2] = 1;
    volume.RunCellPass(list, VolumeObject::ErodeCellPass);
    EXPECT_EQ(At(0, 4, 4), 0);       // all neighbours full
    EXPECT_EQ(At(11, 4, 4), 65535);  // next to the empty side
}

TEST(MoveInstances, SymmetryXZRunsFourInstancesInOrder) {
    paint::ResetStrokeState();
    paint::SymmetryCentre.Set(1, 2, 3);
    paint::SymmetryFlags = 1 | 4;
    comms::cMat4 m[8];
    ASSERT_EQ(MoveDabInstances(m), 4);
    const float signs[4][3] = {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[i][0], signs[i][0]);
        EXPECT_EQ(m[i][5], signs[i][1]);
        EXPECT_EQ(m[i][10], signs[i][2]);
        // The centre stays where it is.
        EXPECT_FLOAT_EQ(m[i][12] + signs[i][0] * 1, 1);
        EXPECT_FLOAT_EQ(m[i][14] + signs[i][2] * 3, 3);
    }
    paint::SymmetryMode = -1;
    EXPECT_EQ(MoveDabInstances(m), 1);
    paint::SymmetryMode = 0;
    paint::SymmetryFlags = 7;
    EXPECT_EQ(MoveDabInstances(m), 8);
    paint::ResetStrokeState();
}

// A ring-shaped pen rises along its radius.
class RingPen : public paint::BasicPenShape {
public:
    float Depth(float x, float y, float) override { return std::fabs(std::sqrt(x * x + y * y) - 0.5f) < 0.2f ? 1 : 0; }
};

TEST_F(FieldDab, PenProfileAndWrapperRestoreState) {
    paint::BasicPenShape* saved = paint::CurrentPen;
    float falloff = 0;
    paint::GetPenParam("GeneralPen::Falloff", &falloff);
    paint::SetPenParam("GeneralPen::Falloff", 0.1f);
    paint::CurrentPen = nullptr;
    EXPECT_TRUE(PenProfileIsMonotone());
    RingPen ring;
    paint::CurrentPen = &ring;
    EXPECT_FALSE(PenProfileIsMonotone());
    paint::CurrentPen = nullptr;
    paint::SetPenParam("GeneralPen::Falloff", 0.5f);
    EXPECT_FALSE(PenProfileIsMonotone());

    volume.CarveCapsuleDabAllCopies({0, 0, 0}, {0, 0, 1}, 2, {8, 0, 0}, {0, 0, 1}, 2, 4, 4, 0, 0, true, true);
    EXPECT_EQ(volume.falloffFlag, 1);
    EXPECT_EQ(BrushDab.carveVariant, 0);
    EXPECT_EQ(BrushDab.forceCpu, 0);
    paint::CurrentPen = saved;
    paint::SetPenParam("GeneralPen::Falloff", falloff);
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// A pen stamping spots makes a capsule from A to B a single dab at B.
TEST_F(FieldDab, SpotPenDabsSitAtTheEndPoint) {
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::BasicPenShape pen;
    paint::CurrentPen = &pen;
    const comms::cVec3 a(0, 0, 0), b(16, 0, 0), n(0, 0, 1);
    struct Case {
        bool spots, carve, usePen;
        comms::cVec3 start;
        float length;
    };
    const Case cases[] = {
        {false, true, false, a, 16}, {true, true, false, b, 1e-10f},   // the carve collapses in every call
        {false, false, true, a, 16}, {true, false, true, b, 1e-20f},   // the pen capsule with use-pen only
        {true, false, false, a, 16},
    };
    for (const Case& c : cases) {
        pen.DrawBySpots = c.spots;
        if (c.carve)
            volume.CarveCapsuleDabAllCopies(a, n, 2, b, n, 2, 3, 3, 0, 0, false, false);
        else
            volume.PenCapsuleDabAllCopies(a, n, 2, b, n, 2, 3, 3, 0, c.usePen, false);
        EXPECT_EQ(BrushDab.shapeStart, c.start) << c.spots << c.carve << c.usePen;
        EXPECT_FLOAT_EQ(BrushDab.shapeLength, c.length) << c.spots << c.carve << c.usePen;
        EXPECT_EQ(volume.falloffFlag, 1);
    }
    paint::CurrentPen = saved;
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// Segment dabs by kind: 0 and 3 unite, 1 subtracts, 2 intersects (and
// empties every cell it does not reach).
TEST_F(FieldDab, SegmentDabKinds) {
    const struct {
        int kind;
        uint16_t onAxis, farAway;
    } cases[] = {{0, 65535, 30000}, {1, 0, 30000}, {2, 30000, 0}, {3, 65535, 30000}};
    for (const auto& c : cases) {
        volume.Clear();
        for (int x = -1; x <= 4; ++x) {
            VoxelCell* cell = volume.GetCell(x, 0, 0, true);
            cell->uniform = 30000;
        }
        volume.GetCell(9, 0, 0, true)->uniform = 30000;
        SegmentDabRecord dab;
        dab.p0.Set(4, 4, 4);
        dab.p1.Set(28, 4, 4);
        dab.r0 = dab.r1 = 3;
        dab.kind = c.kind;
        volume.ApplySegmentDab(dab);
        EXPECT_EQ(At(16, 4, 4), c.onAxis) << c.kind;
        EXPECT_EQ(At(76, 4, 4), c.farAway) << c.kind;
        ExpectNoDabLeftovers();
    }
}

}  // namespace
}  // namespace voxel

namespace voxel {
namespace {

// The pen capsule with the pen's texture drags the volume along the pen: a
// union pulls the surface out by the pushed distance, a subtract files it
// back, and where there is no matter nothing is made.
TEST_F(FieldDab, PenTextureCapsuleDragsTheSurface) {
    paint::BasicPenShape* saved = paint::CurrentPen;
    paint::BasicPenShape pen;
    paint::CurrentPen = &pen;
    float depth = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
    // A slab, solid below z = 16: 8192 a lattice unit across the surface.
    auto slab = [](int32_t lz) {
        const int32_t v = 32768 + (16 - lz) * 8192;
        return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
    };
    struct Case {
        bool filled;
        int32_t type;
        uint16_t low, high;  // the sample at (4, 4, 16) after the dab
    };
    // One dab at the surface pressing down: its push vector is the dab's
    // outward normal by the pen's weight there (at most 1), times the depth
    // 1 x rA 6 x 0.33 in the point form.
    const Case cases[] = {
        {true, kDabUnion, 33000, 32768 + 8192 * 2},
        {true, kDabSubtract, 32768 - 8192 * 2, 32500},
        {false, kDabUnion, 0, 0},
    };
    for (const Case& c : cases) {
        volume.Clear();
        if (c.filled)
            for (int32_t cz = 0; cz <= 3; ++cz)
                for (int32_t cy = -1; cy <= 1; ++cy)
                    for (int32_t cx = -1; cx <= 1; ++cx) {
                        VoxelCell* cell = volume.GetCell(cx, cy, cz, true);
                        cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
                        for (int k = 0; k < kSamplesPerEdge; ++k)
                            for (int j = 0; j < kSamplesPerEdge; ++j)
                                for (int i = 0; i < kSamplesPerEdge; ++i)
                                    cell->samples[i + kSamplesPerEdge * (j + kSamplesPerEdge * k)] = slab(cz * 8 + k);
                        cell->CompactIfUniform(true, false);
                    }
        paint::DabList.Clear();
        paint::BrushDab d;
        d.Center.Set(4, 4, 16);
        d.Radius = 6;
        d.RadiusSq = 36;
        d.Normal.Set(0, 0, 1);
        d.TipX.Set(1, 0, 0);
        d.TipY.Set(0, 1, 0);
        d.DepthAmp = 1;
        paint::DabList.AddDab(d);
        PenCapsuleDabRecord dab;
        dab.shape.p0 = dab.shape.p1 = comms::cVec3(4, 4, 16);
        dab.shape.n0 = dab.shape.n1 = comms::cVec3(0, 0, -1);
        dab.shape.s0 = dab.shape.s1 = 1;
        dab.shape.r0 = dab.shape.r1 = 6;
        dab.type = c.type;
        dab.usePen = 1;
        dab.sampling = 1;
        volume.ApplyPenCapsuleDab(dab);
        const uint16_t at = At(4, 4, 16);
        EXPECT_GE(at, c.low) << c.filled << c.type;
        EXPECT_LE(at, c.high) << c.filled << c.type;
        // Away from the dab the slab is as it was.
        if (c.filled) {
            EXPECT_EQ(At(4 - 12, 4, 16), slab(16)) << c.type;
        }
        ExpectNoDabLeftovers();
    }
    EXPECT_EQ(DragCopy.source, nullptr);
    paint::DabList.Clear();
    paint::SetPenParam("GeneralPen::DeepDegree", depth);
    paint::CurrentPen = saved;
}

}  // namespace
}  // namespace voxel

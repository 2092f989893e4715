// The brush operations the voxel tool's dab table reaches, run through the
// engine's own operations on fresh volumes: the cells they change.
#include <gtest/gtest.h>

#include <functional>

#include "paint/strokes/stroke_state.h"
#include "voxel/core/volume.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

class VoxelStrokes : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        v = NewVolume();
        paint::ResetStrokeState();
        savedFlags = paint::SymmetryFlags, savedMode = paint::SymmetryMode, savedCentre = paint::SymmetryCentre;
        paint::SymmetryFlags = 0, paint::SymmetryMode = 0, paint::SymmetryCentre.Set(0, 0, 0);
        // Placed away from the world origin: the symmetry centre is a point
        // of the volume's own space, so a mirror copy lands mirrored there
        // (not about the world's origin, which would put it 200 further out).
        comms::cMat4 m = comms::cMat4::Identity;
        m[12] = 100;
        v->SetTransform(m);
    }
    void TearDown() override {
        paint::SymmetryFlags = savedFlags, paint::SymmetryMode = savedMode, paint::SymmetryCentre = savedCentre;
        paint::ResetStrokeState();
        VoxelScene::TearDown();
    }
    // Empty cells along x from x0 to x1 (y = z = 0).
    void MakeRow(int x0, int x1) {
        for (int x = x0; x <= x1; ++x) v->GetCell(x, 0, 0, true);
    }
    uint16_t At(int x, int y, int z) {
        SampleCache cache;
        return v->GetLatticeSample(x, y, z, cache, false);
    }
    // One dab operation on the two dabs from a to b (normal +z, the radius,
    // strength 1), the frame set further by set.
    bool RunOnTwoDabs(int op, const comms::cVec3& a, const comms::cVec3& b, float radius,
                      const std::function<void(DabFrame&)>& set = {}) {
        StrokeDab dabs[2];
        dabs[0].position = a;
        dabs[1].position = b;
        for (StrokeDab& d : dabs) d.normal.Set(0, 0, 1), d.radius = radius, d.strength = 1;
        DabFrame f;
        f.operation = op;
        f.strength = 1;
        f.dabs = dabs;
        f.dabCount = 2;
        if (set) set(f);
        return RunDabOperation(f, *v, EngineDabOperations());
    }
    bool Marked(int x) {
        VoxelCell* c = v->FindCell(x, 0, 0);
        return c && (c->flags & kCellMark) != 0;
    }

    VolumeObject* v = nullptr;
    int savedFlags = 0, savedMode = 0;
    comms::cVec3 savedCentre;
};

// Operation 19 marks the cells round the hit point (and clears them when
// inverted), at every mirror copy of the world point.
TEST_F(VoxelStrokes, HideModeMarksCellsAtEveryCopy) {
    MakeRow(-30, 5);
    DabFrame f;
    f.operation = 19;
    f.hitPoint.Set(20, 4, 4);  // world (120, 4, 4); its X mirror in the volume is x = -20 (cell -3)
    f.penRadius = 2;
    const struct {
        int symmetry;
        bool inverted;
        bool plain, mirrored;
    } cases[] = {{0, false, true, false}, {1, false, true, true}, {1, true, false, false}};
    for (const auto& c : cases) {
        paint::SymmetryFlags = c.symmetry;
        f.inverted = c.inverted;
        ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations()));
        EXPECT_EQ(Marked(2), c.plain) << c.symmetry << c.inverted;
        EXPECT_EQ(Marked(-3), c.mirrored) << c.symmetry << c.inverted;
        EXPECT_FALSE(Marked(-28)) << c.symmetry << c.inverted;  // the mirror about the world's origin
        EXPECT_FALSE(Marked(-10)) << c.symmetry << c.inverted;  // between the two
    }
}

// The pen capsule of the default sculpt stroke (operation 3) builds matter on
// a fresh volume along the segment, raised against the dab normal by the
// depth, at the plain place and at the mirror copy; inverted it removes
// what it built.
TEST_F(VoxelStrokes, PenCapsuleStrokeBuildsAndRemovesMatter) {
    paint::SymmetryFlags = 1;
    ASSERT_TRUE(RunOnTwoDabs(3, {20, 4, 4}, {28, 4, 4}, 3));
    const struct {
        int x, y, z;
        bool inside;
    } probes[] = {
        {24, 4, 4, true},    // on the segment
        {24, 4, 6, true},    // raised along the normal, within the depth
        {24, 4, 12, false},  // above the raised pen
        {24, 12, 4, false},  // beside the footprint
        {34, 4, 4, false},   // beyond the end
        // The X mirror about the centre in the volume's space: x = 24 -> -24
        // (mirrored about the world's origin it would be -224).
        {-24, 4, 4, true},
        {-24, 4, 12, false},
        {-224, 4, 4, false},
    };
    for (const auto& p : probes) EXPECT_EQ(At(p.x, p.y, p.z) >= kSurfaceLevel, p.inside) << p.x << "," << p.y << "," << p.z;

    // The next stroke: the subtraction compares with the state before it.
    v->CommitBackups(false);
    ASSERT_TRUE(RunOnTwoDabs(3, {20, 4, 4}, {28, 4, 4}, 3, [](DabFrame& f) { f.inverted = true; }));
    EXPECT_LT(At(24, 4, 4), kSurfaceLevel);
    EXPECT_LT(At(-24, 4, 4), kSurfaceLevel);
}

// Clay and Carve with neither Ctrl nor their "invert" box touched, as the
// frame hands them their dabs, on a slab whose top lies at z = 16: Clay lays
// matter on the top, Carve cuts into it.
TEST_F(VoxelStrokes, ClayLaysOnAndCarveCutsIntoTheSurface) {
    for (const int mode : {3, 4}) {
        v->ClearAllCells();
        v->CommitBackups(false);
        for (int x = 1; x <= 5; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = 0; z <= 1; ++z) v->GetCell(x, y, z, true)->uniform = 0xFFFF;
        const uint16_t below = At(24, 4, 14), above = At(24, 4, 18);
        ASSERT_GE(below, kSurfaceLevel);
        ASSERT_LT(above, kSurfaceLevel);
        StrokeDab dabs[2];
        dabs[0].position.Set(20, 4, 16);
        dabs[1].position.Set(28, 4, 16);
        for (StrokeDab& d : dabs) d.normal.Set(0, 0, 1), d.radius = 4, d.strength = 1;
        DabFrame f;
        f.operation = mode;
        f.strength = 1;
        f.dabs = dabs;
        f.dabCount = 2;
        CurrentVoxMode = mode;
        f.inverted = GetVoxelTool().IsActionInverted();
        ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations())) << mode;
        if (mode == 3) {
            EXPECT_GE(At(24, 4, 18), kSurfaceLevel) << "Clay laid nothing on the surface";
            EXPECT_GE(At(24, 4, 14), kSurfaceLevel) << "Clay took matter away";
        } else {
            EXPECT_LT(At(24, 4, 14), kSurfaceLevel) << "Carve did not cut into the surface";
            EXPECT_LT(At(24, 4, 18), kSurfaceLevel) << "Carve laid matter on";
        }
    }
    CurrentVoxMode = 0;
}

// The rasp (operation 10) with no picked plane, as the frame hands it two
// drags along the top of a slab whose top lies at z = 16, one on either side
// of the volume's middle: each files a layer off the top under its own drag
// (the camera's sideways axis through the middle is no plane the user
// chose), and neither cuts down through the slab.
TEST_F(VoxelStrokes, TheRaspFilesUnderTheWholeDragOnEitherSideOfTheMiddle) {
    v->SetTransform(comms::cMat4::Identity);
    PickSurface.points.Free();
    for (int x = -5; x <= 4; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = 0; z <= 1; ++z) v->GetCell(x, y, z, true)->uniform = 0xFFFF;
    CurrentVoxMode = 10;
    for (const float x0 : {-28.0f, 20.0f})
        ASSERT_TRUE(RunOnTwoDabs(10, {x0, 4, 16}, {x0 + 8, 4, 16}, 4, [](DabFrame& f) {
            f.toolDirection.Set(0, 0, 1);  // towards the eye, which looks down on the top
            f.inverted = GetVoxelTool().IsActionInverted();
        }));
    CurrentVoxMode = 0;
    for (const int x : {-24, 24}) {
        EXPECT_LT(At(x, 4, 14), kSurfaceLevel) << x << ": the top was not filed";
        EXPECT_GE(At(x, 4, 2), kSurfaceLevel) << x << ": the rasp cut down through the slab";
        EXPECT_GE(At(x, 4, 10), kSurfaceLevel) << x << ": the rasp cut deeper than a layer";
    }
}

// Operation 20, the copy tool: inside the tube between the previous dab and
// the hit point it copies what another shown volume holds there into the
// volume, at every copy; the volume itself is left out of what is read.
// Inverted it copies the space the others leave empty instead.
TEST_F(VoxelStrokes, CopyStrokeTakesTheMatterOfTheOtherShownVolumes) {
    // The source: a ball round world (128, 4, 4), at lattice (28, 4, 4) of
    // the volume stroked, which already holds a block at lattice x 40..48
    // that the copy must keep.
    VolumeObject* source = NewVolume();
    testing::FillCells(*source, 14, 17, -1, 1, -1, 1, testing::Ball(128, 4, 4, 6));
    const float sourceCentre = source->SampleTrilinear(128, 4, 4, false);
    VoxelCell* block = v->GetCell(5, 0, 0, true);
    block->uniform = 65535;
    block->flags = kCellInside;
    for (VolumeObject* shown : {source, v}) {
        VolumeInstance e;
        e.volume = shown;
        e.transform = shown->volumeToWorld;
        e.inverse = shown->worldToVolume;
        VisibleInstances.Add(e);
    }
    CurrentVolume = v;

    DabFrame f;
    f.operation = 20;
    f.prevPoint.Set(20, 4, 4);
    f.hitPoint.Set(36, 4, 4);
    f.prevRadius = 3;
    f.radius = 5;
    paint::SymmetryFlags = 1;
    ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations()));
    const struct {
        int x, y, z;
        bool inside;
    } probes[] = {
        {28, 4, 4, true},   {28, 7, 4, true},  {20, 4, 4, false}, {36, 4, 4, false}, {28, 12, 4, false},
        // The mirrored copy at lattice -28 reads the source at the mirror of
        // its place in the volume's space, the ball's centre.
        {-28, 4, 4, true}, {-20, 4, 4, false}, {-228, 4, 4, false}, {44, 4, 4, true},
    };
    for (const auto& p : probes)
        EXPECT_EQ(At(p.x, p.y, p.z) >= kSurfaceLevel, p.inside) << p.x << "," << p.y << "," << p.z;
    EXPECT_EQ(v->visible, 1);
    EXPECT_EQ(source->SampleTrilinear(128, 4, 4, false), sourceCentre);
    EXPECT_LT(source->SampleTrilinear(120, 4, 4, false), kSurfaceLevel);

    f.inverted = true;
    f.prevPoint.Set(20, 4, 4);
    f.hitPoint.Set(20, 4, 4);
    f.prevRadius = f.radius = 4;
    ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations()));
    EXPECT_GE(At(20, 4, 4), kSurfaceLevel);
    EXPECT_LT(At(20, 10, 4), kSurfaceLevel);
    EXPECT_EQ(v->visible, 1);
    VisibleInstances.Free();
}

// Operation 18 moves the matter inside the capsule into the volume's hidden
// space (made on first use) and back when inverted, at every copy.
TEST_F(VoxelStrokes, HiddenSpaceBrushMovesMatterBothWays) {
    v->name.Set("Clay");
    for (int x = -30; x <= 5; ++x) {
        VoxelCell* c = v->GetCell(x, 0, 0, true);
        c->uniform = 65535;
        c->flags = kCellInside;
    }
    DabFrame f;
    f.operation = 18;
    f.prevPoint.Set(20, 4, 4);
    f.hitPoint.Set(24, 4, 4);
    f.prevRadius = f.radius = 3;
    paint::SymmetryFlags = 1;
    ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations()));
    VolumeObject* h = v->hiddenCompanion;
    ASSERT_NE(h, nullptr);
    SampleCache cache;
    const struct {
        int x;
        bool moved;
    } probes[] = {{22, true}, {-22, true}, {10, false}, {-200, false}, {-222, false}};
    for (const auto& p : probes) {
        EXPECT_EQ(At(p.x, 4, 4) < kSurfaceLevel, p.moved) << p.x;
        EXPECT_EQ(h->GetLatticeSample(p.x, 4, 4, cache, false) >= kSurfaceLevel, p.moved) << p.x;
    }
    const int listed = VolumeList.Count();

    f.inverted = true;
    ASSERT_TRUE(RunDabOperation(f, *v, EngineDabOperations()));
    EXPECT_EQ(VolumeList.Count(), listed);  // the same hidden space
    for (int x : {22, -22}) {
        EXPECT_GE(At(x, 4, 4), kSurfaceLevel) << x;
        EXPECT_LT(h->GetLatticeSample(x, 4, 4, cache, false), kSurfaceLevel) << x;
    }
}

}  // namespace
}  // namespace voxel

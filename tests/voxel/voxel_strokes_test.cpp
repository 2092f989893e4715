// The brush operations the voxel tool's dab table reaches, run through the
// engine's own operations on fresh volumes: the cells they change.
#include <gtest/gtest.h>

#include "paint/stroke_state.h"
#include "voxel/volume.h"
#include "voxel/voxel_dabs.h"

namespace voxel {
namespace {

class VoxelStrokes : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        savedFlags = paint::SymmetryFlags, savedMode = paint::SymmetryMode, savedCentre = paint::SymmetryCentre;
        paint::SymmetryFlags = 0, paint::SymmetryMode = 0, paint::SymmetryCentre.Set(0, 0, 0);
        // Placed away from the symmetry centre, so that a mirror copy lands
        // far from the plain one in the volume's own space.
        comms::cMat4 m = comms::cMat4::Identity;
        m[12] = 100;
        volume.SetTransform(m);
    }
    void TearDown() override {
        paint::SymmetryFlags = savedFlags, paint::SymmetryMode = savedMode, paint::SymmetryCentre = savedCentre;
        paint::ResetStrokeState();
    }
    // Empty cells along x from x0 to x1 (y = z = 0).
    void MakeRow(int x0, int x1) {
        for (int x = x0; x <= x1; ++x) volume.GetCell(x, 0, 0, true);
    }
    bool Marked(int x) {
        VoxelCell* c = volume.FindCell(x, 0, 0);
        return c && (c->flags & kCellMark) != 0;
    }

    VolumeObject volume;
    int savedFlags = 0, savedMode = 0;
    comms::cVec3 savedCentre;
};

// Operation 19 marks the cells round the hit point (and clears them when
// inverted), at every mirror copy of the world point.
TEST_F(VoxelStrokes, HideModeMarksCellsAtEveryCopy) {
    MakeRow(-30, 5);
    DabFrame f;
    f.operation = 19;
    f.hitPoint.Set(20, 4, 4);  // world (120, 4, 4); its X mirror (-120, 4, 4) is volume x = -220
    f.penRadius = 2;
    const struct {
        int symmetry;
        bool inverted;
        bool plain, mirrored;
    } cases[] = {{0, false, true, false}, {1, false, true, true}, {1, true, false, false}};
    for (const auto& c : cases) {
        paint::SymmetryFlags = c.symmetry;
        f.inverted = c.inverted;
        ASSERT_TRUE(RunDabOperation(f, volume, EngineDabOperations()));
        EXPECT_EQ(Marked(2), c.plain) << c.symmetry << c.inverted;
        EXPECT_EQ(Marked(-28), c.mirrored) << c.symmetry << c.inverted;
        EXPECT_FALSE(Marked(-10)) << c.symmetry << c.inverted;  // between the two
    }
}

}  // namespace
}  // namespace voxel

// Volume resampling: the plan of doublings and the remaining factor, the
// initial polygon count, and the resample through a matrix.
#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/data/volume_ops.h"
#include "voxel/settings/param_records.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

TEST(ResamplePlans, DoublingThresholdsAndTheSkipWindow) {
    struct Case {
        float factor;
        int quality;
        bool surface;
        bool valid;
        int doublings;
        float rest;
        bool resample;
    } cases[] = {
        {3.0f, 2, false, true, 1, 1.5f, true},      // "rsGood": 3 > 1.5, then 1.5 is not above 1.5
        {3.0f, 0, false, true, 0, 3.0f, true},      // "rsLinear": one resample by 3
        {3.0f, 1, false, true, 1, 1.5f, true},      // "rsRough": 3 > 1.75, 1.5 is not
        {3.0f, 3, false, true, 2, 0.75f, true},     // "rsSmooth": 3 > 1.25, 1.5 > 1.25
        {4.0f, 2, false, true, 2, 1.0f, false},     // two doublings reach the factor
        {3.0f, 2, true, true, 0, 3.0f, true},       // surface mode never doubles
        {1.005f, 0, false, true, 0, 1.005f, false}, // inside 0.99..1.01: skipped
        {1.005f, 0, true, true, 0, 1.005f, true},   // but a surface-mode volume is resampled
        {0.5f, 2, false, true, 0, 0.5f, true},
        {0.0f, 2, false, false, 0, 1.0f, false},
        {-2.0f, 0, false, false, 0, 1.0f, false},
    };
    for (const Case& c : cases) {
        const ResamplePlan p = PlanResample(c.factor, c.quality, c.surface);
        EXPECT_EQ(p.valid, c.valid) << c.factor << " " << c.quality;
        EXPECT_EQ(p.doublings, c.doublings) << c.factor << " " << c.quality;
        EXPECT_FLOAT_EQ(p.factor, c.rest) << c.factor << " " << c.quality;
        EXPECT_EQ(p.resample, c.resample) << c.factor << " " << c.quality;
    }
}

class Resample : public testing::SurfaceScene {};

TEST_F(Resample, InitialCountsOfBothModes) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // A right triangle of legs 2 and 3 in the XY plane: projected area 3.
    const int a = Vertex(m, 0, 0, 0), b = Vertex(m, 2, 0, 0), c = Vertex(m, 0, 3, 0);
    Triangle(m, a, b, c);
    EXPECT_EQ(ResampleInitialPolycount(*v), 7);  // 2 x 3 + 1
    v->surfaceMode = 0;
    Triangle(m, a, c, b);
    EXPECT_EQ(ResampleInitialPolycount(*v), 2);
}

TEST_F(Resample, ResamplingKeepsTheWorldSize) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Ball");
    VolumeObject* v = b->volume;
    comms::PolyMesh box;
    for (int i = 0; i < 8; ++i) box.positions.Add(cVec3(i & 1 ? 8.0f : -8.0f, i & 2 ? 8.0f : -8.0f, i & 4 ? 8.0f : -8.0f));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box.AddHeader(4, 0, 0);
        for (int k : f) box.AddCorner(k);
    }
    v->MergePolyMesh(box, 0, -1, 0, false);
    CommitVolumeBackups();
    const ResamplePlan p = b->ResampleVolume(2.0f, 0);
    EXPECT_TRUE(p.resample);
    // Twice the voxels: the box reaches 16 lattice units, and the layer's
    // placement halves so that it stays 8 world units.
    EXPECT_GE(v->SampleTrilinear(14, 0, 0, false), 32768.0f);
    EXPECT_LT(v->SampleTrilinear(18, 0, 0, false), 32768.0f);
    EXPECT_NEAR(MatrixScale(b->transform), 0.5f, 1e-5f);
    EXPECT_NEAR(v->scale, 0.5f, 1e-5f);
    // A voxel volume is left alone for a factor in the skip window.
    const int cells = v->cells.NodesInUse();
    EXPECT_FALSE(b->ResampleVolume(1.005f, 0).resample);
    EXPECT_EQ(v->cells.NodesInUse(), cells);
    EXPECT_NEAR(MatrixScale(b->transform), 0.5f, 1e-5f);
}

TEST_F(Resample, TheCommandAsksWithTheCountAndRunsOnTheFirstButton) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Sheet");
    VolumeObject* v = b->volume;
    v->surfaceMode = 1;
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    const int a = Vertex(m, 0, 0, 0), c = Vertex(m, 2, 0, 0), d = Vertex(m, 0, 3, 0);
    Triangle(m, a, c, d);
    {
        testing_support::ModalAnswers answers({2});
        b->ResampleCommand();
        ASSERT_EQ(answers.asked.size(), 1u);
        // The caption bar names the command over an empty text.
        EXPECT_EQ(answers.asked[0], " |ResamplingDescription");
        EXPECT_NEAR(MatrixScale(b->transform), 1.0f, 1e-6f);
    }
    {
        // The first button with the scale 1 still resamples a surface-mode
        // volume (nothing moves).
        testing_support::ModalAnswers answers({1});
        b->ResampleCommand();
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_NEAR(MatrixScale(b->transform), 1.0f, 1e-6f);
        EXPECT_EQ(ResampleInitialPolycount(*v), 7);
    }
}

}  // namespace
}  // namespace voxel

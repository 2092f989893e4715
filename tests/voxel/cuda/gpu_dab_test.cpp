// The field dab on the brush device against the CPU dab, and its cell
// search.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "paint/strokes/stroke_state.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

struct DabCase {
    const char* name;
    int shape;  // 0 sphere, 1 segment
    bool subtract;
};

// Names the case in messages (the record's padding is not printed).
void PrintTo(const DabCase& c, std::ostream* os) { *os << c.name; }

void RunDab(VolumeObject& v, const DabCase& c, bool gpu) {
    UseCUDA = gpu;
    if (c.shape == 0) {
        v.applyBrushDab(20, 21, 22, 9.5f, c.subtract, false);
    } else {
        SegmentDabRecord s;
        s.p0 = comms::cVec3(12, 20, 20);
        s.p1 = comms::cVec3(30, 24, 18);
        s.r0 = 5;
        s.r1 = 8;
        s.kind = c.subtract ? kDabSubtract : kDabUnion;
        v.ApplySegmentDab(s);
    }
    UseCUDA = false;
}

// A ball of matter to cut into.
void Ball(VolumeObject& v) {
    UseCUDA = false;
    v.applyBrushDab(22, 20, 20, 12, false, false);
}

class GpuDab : public ::testing::TestWithParam<DabCase> {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        ASSERT_TRUE(InitCudaDevice());
    }
    void TearDown() override { UseCUDA = false; }
};

TEST_P(GpuDab, MatchesTheCpuDab) {
    const DabCase& c = GetParam();
    VolumeObject cpu, gpu;
    if (c.subtract) Ball(cpu), Ball(gpu);
    RunDab(cpu, c, false);
    const int64_t launches = cuda::LaunchCount();
    RunDab(gpu, c, true);
    EXPECT_GE(cuda::LaunchCount(), launches + 2);  // a field kernel and the status pass at least
    // The device uses a fixed falloff of 4 and a ramp of 8192 per unit of
    // d^2 / r - r: values differ away from the surface, but every sample
    // clearly inside or outside on the CPU is so on the device, and the
    // surface moves by less than a quarter voxel.
    SampleCache a, b;
    int inside = 0;
    for (int z = -4; z <= 44; ++z)
        for (int y = -4; y <= 44; ++y)
            for (int x = -4; x <= 44; ++x) {
                const int s = cpu.GetLatticeSample(x, y, z, a, false);
                const int t = gpu.GetLatticeSample(x, y, z, b, false);
                if (s >= 32768) ++inside;
                if (std::abs(s - 32768) > 4096) {
                    ASSERT_EQ(s >= 32768, t >= 32768) << c.name << " at " << x << "," << y << "," << z;
                } else {
                    ASSERT_NEAR(s, t, 4096 + 16) << c.name << " at " << x << "," << y << "," << z;
                }
            }
    EXPECT_GT(inside, 100);
    // Both marked the same cells for the refresh.
    EXPECT_EQ(cpu.cellDirty.NodesInUse(), gpu.cellDirty.NodesInUse()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, GpuDab,
                         ::testing::Values(DabCase{"sphere union", 0, false}, DabCase{"sphere subtract", 0, true},
                                           DabCase{"segment union", 1, false},
                                           DabCase{"segment subtract", 1, true}),
                         [](const ::testing::TestParamInfo<DabCase>& i) { return std::to_string(i.index); });

float Nothing(float, float, float) { return 0; }
// Positive only at the corner point (8, 8, 8): the seven cells around the
// corner are taken through their neighbour's boundary point.
float Corner(float x, float y, float z) { return (x == 8 && y == 8 && z == 8) ? 1.0f : 0.0f; }
// Positive everywhere along +x: growth stops after 50 rounds.
float Beam(float, float y, float z) { return (y >= 0 && y <= 8 && z >= 0 && z <= 8) ? 1.0f : 0.0f; }

TEST(GpuDabSearch, BoundaryNeighboursAndRoundLimit) {
    VolumeObject v;
    DynArray<CellKey> touched;
    EXPECT_EQ(FindGpuDabCells(v, Nothing, DabBox{{0, 0, 0}, {20, 20, 20}}, touched), 0);
    EXPECT_EQ(v.cells.NodesInUse(), 0);

    EXPECT_EQ(FindGpuDabCells(v, Corner, DabBox{{0, 0, 0}, {7, 7, 7}}, touched), 8);
    bool far = false;
    for (int i = 0; i < touched.Count(); ++i) far |= touched[i].x == 1 && touched[i].y == 1 && touched[i].z == 1;
    EXPECT_TRUE(far);

    FindGpuDabCells(v, Beam, DabBox{{0, 0, 0}, {7, 7, 7}}, touched);
    int maxX = 0;
    for (int i = 0; i < touched.Count(); ++i) maxX = std::max(maxX, touched[i].x);
    EXPECT_GE(maxX, 40);
    EXPECT_LE(maxX, 52);
}

TEST(GpuDabSearch, EmptyBrushTouchesNothing) {
    ASSERT_TRUE(InitCudaDevice());
    VolumeObject v;
    BrushDab.sphereCentre = comms::cVec3(0, 0, 0);
    BrushDab.sphereRadiusSq = 0.0001f;
    BrushDab.sphereFalloffScale = 1000;
    EXPECT_TRUE(v.ApplyDabGpu(SphereField, comms::cVec3(100, 100, 100), DabBox{{96, 96, 96}, {104, 104, 104}},
                              kDabUnion, false, false, false, 0));
    EXPECT_EQ(v.cells.NodesInUse(), 0);
    EXPECT_EQ(v.cellDirty.NodesInUse(), 0);
}

}  // namespace
}  // namespace voxel

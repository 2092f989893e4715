// Region bodies and passes: the weighted blend, the capsule transfer, the
// weighted-field box, resolution doubling and the picture fill.
#include <gtest/gtest.h>

#include <vector>

#include "tests/voxel/field_fixture.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using testing::FillCells;

FieldWeight WeightedConstant(float, float, float) { return {1.0f, 0.0f}; }
FieldWeight SphereOf10(float x, float y, float z) {
    return {(10.0f - std::sqrt(x * x + y * y + z * z)) / 4.0f, 1.0f};
}
FieldWeight Everywhere(float, float, float) { return {1.0f, 1.0f}; }

uint16_t Uniform(VolumeObject& v, int x, int y, int z, int i = 0) {
    VoxelCell* c = v.FindCell(x, y, z);
    return c ? c->SampleAt(i) : uint16_t(0xFFFF - 1);
}

TEST(RegionBodies, BlendWithWeightZeroChangesNothing) {
    VolumeObject v;
    FillCells(v, 0, 0, 0, 0, 0, 0, [](int32_t x, int32_t, int32_t) { return uint16_t(x * 1000); });
    const std::vector<uint16_t> before(v.FindCell(0, 0, 0)->samples, v.FindCell(0, 0, 0)->samples + 729);
    for (int op : {kDabUnion, kDabSubtract}) {
        RegionPass.field = WeightedConstant;
        RegionPass.operation = op;
        v.FindCell(0, 0, 0)->flags &= uint8_t(~kCellChanged);
        BlendFieldIntoCell(&v, 0, 0, 0);
        VoxelCell* c = v.FindCell(0, 0, 0);
        EXPECT_EQ(std::vector<uint16_t>(c->samples, c->samples + 729), before) << op;
        EXPECT_FALSE(c->flags & kCellChanged);
    }
    RegionPass.field = nullptr;
}

TEST(RegionBodies, CapsuleMovesMaterialBeyondItsShape) {
    // A capsule far away leaves E = 65535 outside it: nothing moves. A point
    // deep inside (E = 0) moves everything; a sample of 40000 with E = 30000
    // keeps 30000 and gives 10000.
    VolumeObject src, dst;
    FillCells(src, 0, 0, 0, 0, 0, 0, [](int32_t, int32_t, int32_t) { return uint16_t(40000); });
    FillCells(dst, 0, 0, 0, 0, 0, 0, [](int32_t, int32_t, int32_t) { return uint16_t(60000); });
    src.FindCell(0, 0, 0)->EnsureSamples(kAllocateSamples | kFillSamples, false);
    dst.FindCell(0, 0, 0)->EnsureSamples(kAllocateSamples | kFillSamples, false);
    RegionPass.source = &src, RegionPass.destination = &dst;
    // A zero-length capsule at lattice point (0, 0, 0) with radius r: at the
    // point itself dist = 0, A = -r / 4, E = (0.5 - r / 4) * 65535.
    const float r = (0.5f - 30000.5f / 65535.0f) * 4.0f;
    RegionPass.p0.Set(0, 0, 0), RegionPass.p1.Set(0, 0, 0);
    RegionPass.r0 = RegionPass.r1 = r;
    EXPECT_EQ(TransferCapsuleCell(&src, 0, 0, 0), nullptr);
    EXPECT_EQ(src.FindCell(0, 0, 0)->samples[0], 30000);
    EXPECT_EQ(dst.FindCell(0, 0, 0)->samples[0], 65535);  // 60000 + 10000, clamped
    EXPECT_EQ(src.FindCell(0, 0, 0)->samples[728], 40000);  // far outside
    // A cell missing in either volume changes nothing.
    RegionPass.r0 = RegionPass.r1 = 100;
    EXPECT_EQ(TransferCapsuleCell(&src, 1, 0, 0), nullptr);
    dst.RemoveCell(0, 0, 0);
    TransferCapsuleCell(&src, 0, 0, 0);
    EXPECT_EQ(src.FindCell(0, 0, 0)->samples[728], 40000);
    RegionPass.source = RegionPass.destination = nullptr;
}

TEST(RegionPasses, TransferCapsuleCompactsBothVolumes) {
    VolumeObject src, dst;
    FillCells(src, 0, 0, 0, 0, 0, 0, [](int32_t, int32_t, int32_t) { return uint16_t(65535); });
    // Every lattice point of the cell lies within 6.6 of the capsule's axis.
    src.TransferCapsule(&dst, comms::cVec3(0, 0, 0), comms::cVec3(8, 8, 8), 10, 10);
    // Everything moved: the source cell ends empty and uniform, the
    // destination cell full and uniform.
    VoxelCell* a = src.FindCell(0, 0, 0);
    VoxelCell* b = dst.FindCell(0, 0, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->samples, nullptr);
    EXPECT_EQ(a->uniform, 0);
    EXPECT_EQ(b->samples, nullptr);
    EXPECT_EQ(b->uniform, 65535);
    // The box of both end spheres widened by 8: -18 .. 26, cells -3 .. 3,
    // created empty in the destination and compacted.
    for (int x : {-3, 3}) {
        ASSERT_NE(dst.FindCell(x, 0, 0), nullptr);
        EXPECT_EQ(dst.FindCell(x, 0, 0)->samples, nullptr);
    }
    EXPECT_EQ(dst.FindCell(-4, 0, 0), nullptr);
    EXPECT_EQ(dst.FindCell(4, 0, 0), nullptr);
    EXPECT_EQ(src.FindCell(1, 0, 0), nullptr);  // never created in the source
}

TEST(RegionPasses, WeightedFieldTouchesOnlyProbedCellsAndRefusesLargeBoxes) {
    VolumeObject v;
    DabBox box;
    box.min.Set(-10, -10, -10), box.max.Set(10, 10, 10);
    v.ApplyWeightedField(SphereOf10, 0, 0, 0, box, false, 0);
    // The sphere's coarse corners reach the cells around the origin; no cell
    // is created where the field is nowhere positive.
    ASSERT_NE(v.FindCell(0, 0, 0), nullptr);
    ASSERT_NE(v.FindCell(-2, -2, -2), nullptr);  // through its upper neighbour
    ASSERT_NE(v.FindCell(1, 0, 0), nullptr);
    EXPECT_EQ(v.FindCell(1, 1, 1), nullptr);
    // A cell left uniform keeps no block.
    int uniform = 0;
    for (int z = -2; z <= 1; ++z)
        for (int y = -2; y <= 1; ++y)
            for (int x = -2; x <= 1; ++x)
                if (VoxelCell* c = v.FindCell(x, y, z)) {
                    EXPECT_FALSE(c->flags & kCellEqualKept);
                    uniform += c->samples == nullptr;
                }
    EXPECT_GT(uniform, 0);
    EXPECT_GT(v.SampleTrilinear(0, 0, 0, false), 60000.0f);

    // 99 cells on an axis are accepted, 100 refused (the ramp widens the box
    // by 4 on both sides).
    for (const auto& [cells, accepted] : std::vector<std::pair<int, bool>>{{98, true}, {99, false}}) {
        VolumeObject w;
        DabBox b;
        b.min.Set(4, 4, 4);
        b.max.Set(float(cells * 8) - 4 + 0.5f, 12, 12);
        w.ApplyWeightedField(Everywhere, 0, 0, 0, b, false, 0);
        EXPECT_EQ(w.FindCell(1, 1, 1) != nullptr, accepted) << cells;
    }
}

TEST(RegionPasses, UpsampleCellThresholdsAndKernel) {
    BuildUpsampleKernel();
    // The even class: the centre, 6 face and 12 edge neighbours.
    EXPECT_EQ(UpsampleKernel[0].count, 19);
    for (const UpsampleClass& c : UpsampleKernel) EXPECT_LE(c.count, 64);

    // A coarse cell of 32768 with one lattice point (1, 1, 1) set: the fine
    // sample (2, 2, 2) of child (0, 0, 0) sits on it, its kernel inside the
    // cell (centre 12, faces 8, edges 4; 108 in all).
    struct Case {
        uint16_t centre;
        uint16_t child;
    };
    for (const Case& t : std::vector<Case>{{100, 0},
                                           {101, uint16_t((12 * 101 + 96 * 32768) / 108 * 2 - 32768)},
                                           {32768, 32768},
                                           {65000, 65535}}) {
        VolumeObject v;
        VoxelCell* c = v.GetCell(0, 0, 0, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int i = 0; i < 729; ++i) c->samples[i] = 32768;
        c->samples[1 + 9 + 81] = t.centre;
        v.SwapCellForBackup(0, 0, 0);
        for (int i = 1; i < 8; ++i) v.GetCell(i & 1, (i >> 1) & 1, i >> 2, true);
        DynArray<CellKey> list;
        list.Add(CellKey{0, 0, 0});
        v.RunCellPass(list, VolumeObject::UpsampleCell);
        VoxelCell* child = v.FindCell(0, 0, 0);
        EXPECT_EQ(child->SampleAt(2 + 18 + 162), t.child) << t.centre;
        EXPECT_FALSE(child->flags & kCellChanged);
        // Child (1, 1, 1) reads the middle of the coarse cell: 32768 stays.
        EXPECT_EQ(v.FindCell(1, 1, 1)->SampleAt(2 + 18 + 162), 32768);
    }
    // No backup copy: nothing done.
    VolumeObject none;
    none.GetCell(0, 0, 0, true);
    EXPECT_EQ(VolumeObject::UpsampleCell(&none, 0, 0, 0), nullptr);
}

TEST(RegionPasses, PictureFillHardRuleAndOutside) {
    // A 4x4 picture of value 0.25 whose matrix maps lattice x, y to
    // picture space x / 32 - 0.5 .. so that lattice 0..31 covers it.
    std::vector<float> pixels(16, 0.25f);
    ProjectedPicture pic;
    pic.pixels = pixels.data(), pic.width = 4, pic.height = 4;
    pic.matrix = comms::cMat4::ScalingXYZ(1.0f / 32, -1.0f / 32, 1) * comms::cMat4::TranslationXYZ(-0.5f, 0.5f, 0);
    ProjectedPictures.slots[0] = &pic;
    ProjectedPictures.softness = 0;

    VolumeObject v;
    FillCells(v, 0, 0, 0, 0, 0, 0, [](int32_t x, int32_t, int32_t) { return uint16_t(x == 8 ? 60000 : 100); });
    EXPECT_EQ(VolumeObject::FillCellFromPictures(&v, 0, 0, 0), nullptr);
    VoxelCell* c = v.FindCell(0, 0, 0);
    ASSERT_NE(c->samples, nullptr);
    // min(1, 0.25 + 0.5) = 0.75 inside the picture; existing material stays.
    EXPECT_EQ(c->samples[0], uint16_t(0.75f * 65535));
    EXPECT_EQ(c->samples[8], 60000);
    // Outside the picture the read is -1000000: nothing is added.
    FillCells(v, 10, 10, 0, 0, 0, 0, [](int32_t, int32_t, int32_t) { return uint16_t(0); });
    VolumeObject::FillCellFromPictures(&v, 10, 0, 0);
    EXPECT_EQ(v.FindCell(10, 0, 0)->samples, nullptr);
    EXPECT_EQ(v.FindCell(10, 0, 0)->uniform, 0);
    // Soft rule: SineStep of a far-outside read is 0, and a softness of 1 or
    // more keeps it at 0.
    ProjectedPictures.softness = 2.0f;
    VolumeObject::FillCellFromPictures(&v, 10, 0, 0);
    EXPECT_EQ(v.FindCell(10, 0, 0)->uniform, 0);
    ProjectedPictures.slots[0] = nullptr;
    ProjectedPictures.softness = 0;
}

TEST(RegionPasses, SampleFloatImageBilinearBounds) {
    const float img[6] = {0, 1, 2, 3, 4, 5};  // 3 x 2
    EXPECT_FLOAT_EQ(SampleFloatImageBilinear(img, 3, 2, 0.5f / 3, 0.25f), 2.0f);  // (0.5 + 3.5) / 2
    for (float u : {-0.01f, 2.0f / 3, 1.0f, NAN})
        EXPECT_EQ(SampleFloatImageBilinear(img, 3, 2, u, 0), -1000000.0f) << u;
    EXPECT_EQ(SampleFloatImageBilinear(nullptr, 3, 2, 0, 0), -1000000.0f);
    EXPECT_EQ(SampleFloatImageBilinear(img, 1, 6, 0, 0), -1000000.0f);
    EXPECT_EQ(SineStep(-1), 0.0f);
    EXPECT_EQ(SineStep(2), 1.0f);
    EXPECT_FLOAT_EQ(SineStep(0.5f), 0.5f);
}

}  // namespace
}  // namespace voxel

// Surface probes, the world triangle index of the shown volumes and the
// surface colour the bakers sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/brush/bake_surface.h"
#include "voxel/brush/cell_box_index.h"
#include "voxel/tool/room_services.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/shading_record.h"
#include "voxel/tool/spatial.h"
#include "voxel/brush/surface_probes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "comms/core/image.h"
#include "ui/options/texture_files.h"

namespace voxel {
namespace {

// Density falling across the plane z = 20: full below, empty above, a ramp
// of 4 lattice units.
uint16_t Plane(int32_t, int32_t, int32_t z) {
    const float d = (20.0f - float(z)) / 4.0f + 0.5f;
    return uint16_t(std::clamp(d, 0.0f, 1.0f) * 65535.0f);
}

class SurfaceSampling : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        VisibleInstances.Free();
        ClearCellBoxOctree();
        ClearCellBoxRayIndex();
        CellBoxes.size = 0;
        // The working frame at its start: the metal kind reflects about it.
        savedFrame = GizmoFrame;
        GizmoFrame = VoxelGizmoFrame{};
    }
    VoxelGizmoFrame savedFrame;
    void TearDown() override {
        GizmoFrame = savedFrame;
        VisibleInstances.Free();
        ClearCellBoxOctree();
        ClearCellBoxRayIndex();
        CellBoxes.size = 0;
        VoxelScene::TearDown();
    }
    // A shown volume holding the plane, current, at the identity placement.
    VolumeObject* PlaneVolume() {
        VolumeObject* v = NewVolume();
        testing::FillCells(*v, 0, 3, 0, 3, 0, 4, Plane);
        Show(v);
        CurrentVolume = v;
        return v;
    }
    static void Show(VolumeObject* v, VoxTreeBranch* branch = nullptr) {
        VolumeInstance e;
        e.volume = v;
        e.branch = branch;
        e.transform.SetIdentity(), e.inverse.SetIdentity();
        VisibleInstances.Add(e);
    }
};

TEST_F(SurfaceSampling, LineSearchFindsThePlaneBothWays) {
    VolumeObject* v = PlaneVolume();
    for (const bool soft : {true, false}) {
        SCOPED_TRACE(soft);
        comms::cVec3 p(16, 16, 24);  // outside, the line pointing away
        ASSERT_TRUE(v->FindSurfaceOnLine(p, comms::cVec3(0, 0, 1), 10, soft));
        EXPECT_NEAR(p.z, 20.0f, soft ? 1.0f : 0.05f);
        // From just inside, the line pointing further in: found behind.
        comms::cVec3 q(16, 16, 19.2f);
        ASSERT_TRUE(v->FindSurfaceOnLine(q, comms::cVec3(0, 0, -1), 10, soft));
        EXPECT_NEAR(q.z, 20.0f, soft ? 1.0f : 0.05f);
    }
    // A length too short for one step finds nothing and leaves the point.
    comms::cVec3 p(16, 16, 21);
    EXPECT_FALSE(v->FindSurfaceOnLine(p, comms::cVec3(0, 0, -1), 0.4f, true));
    EXPECT_EQ(p.z, 21.0f);
    // Nothing shown: nothing found.
    VisibleInstances.Free();
    EXPECT_FALSE(v->FindSurfaceOnLine(p, comms::cVec3(0, 0, -1), 10, true));
}

TEST_F(SurfaceSampling, AStartOnTheLevelCountsAsInside) {
    // 32768 up to z = 20, empty above: the start reads exactly the level.
    VolumeObject* v = NewVolume();
    testing::FillCells(*v, 0, 3, 0, 3, 0, 4,
                       [](int32_t, int32_t, int32_t z) { return uint16_t(z <= 20 ? 32768 : 0); });
    Show(v);
    CurrentVolume = v;
    comms::cVec3 p(16, 16, 20);
    ASSERT_TRUE(v->FindSurfaceOnLine(p, comms::cVec3(0, 0, 1), 10, false));
    EXPECT_EQ(p.z, 20.0f);  // the walk went outwards, and the crossing is the start
}

TEST_F(SurfaceSampling, ProjectionAndNormals) {
    VolumeObject* v = PlaneVolume();
    struct Case {
        comms::cVec3 from;
        float z;  // expected z after the projection
    } cases[] = {
        {{10.3f, 9.5f, 21.6f}, 20.0f},   // above, in the ramp: pulled down onto it
        {{10.3f, 9.5f, 18.7f}, 20.0f},   // below
        {{10.3f, 9.5f, 30.0f}, 30.0f},   // far outside, no gradient: unchanged
        {{10.0f, 10.0f, 20.0f}, 20.0f},  // on it: unchanged
        {{10.0f, 10.0f, 5.0f}, 5.0f},    // deep inside, no gradient: unchanged
    };
    for (const Case& c : cases) {
        const comms::cVec3 p = ProjectPointToSurface(c.from, *v);
        EXPECT_NEAR(p.z, c.z, 0.01f) << c.from.z;
        EXPECT_NEAR(p.x, c.from.x, 1e-4f);
    }
    const comms::cVec3 n = v->SurfaceNormalAt(comms::cVec3(12, 12, 20), false);
    EXPECT_NEAR(n.z, -1.0f, 0.01f);  // into the matter
    const comms::cVec3 b = BlendedSurfaceNormal(comms::cVec3(12, 12, 20));
    EXPECT_NEAR(b.z, -1.0f, 0.01f);
    EXPECT_EQ(BlendedSurfaceNormal(comms::cVec3(12, 12, 40)).LengthSq(), 0.0f);
}

TEST_F(SurfaceSampling, GradientSearchCrossesTheSurface) {
    VolumeObject* v = PlaneVolume();
    comms::cVec3 p(16, 16, 23);
    ASSERT_TRUE(v->FindSurfaceAlongGradient(p, comms::cVec3(0, 0, 1)));
    EXPECT_NEAR(p.z, 20.0f, 1.0f);
}

TEST_F(SurfaceSampling, OctreeRebuild) {
    VolumeObject* v = PlaneVolume();
    VoxTreeBranch branch;
    VisibleInstances[0].branch = &branch;
    for (int cz = 0; cz <= 4; ++cz)
        for (int cy = 0; cy <= 3; ++cy)
            for (int cx = 0; cx <= 3; ++cx) v->PolygoniseCell(cx, cy, cz);
    // Not in surface mode and not forced: left empty.
    RebuildCellBoxOctree(true, false);
    EXPECT_EQ(CellBoxes.size, 0.0f);
    EXPECT_EQ(CellBoxes.items.Count(), 0);
    // Smoothed: the plane stays flat, the unsmoothed vertices are kept.
    v->surfaceMode = 1;
    RebuildCellBoxOctree(true, false);
    ASSERT_GT(CellBoxes.items.Count(), 0);
    EXPECT_GT(CellBoxes.size, 1.0f);
    int checked = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        EXPECT_EQ(cell->mesh->baseVertices.Count(), cell->mesh->vertices.Count());
        for (int i = 0; i < cell->mesh->VertexCount(); ++i, ++checked)
            EXPECT_NEAR(cell->mesh->vertices[i].position[2], 20.0f, 1e-3f);
    });
    EXPECT_GT(checked, 0);
    // The second entry's references start at 2^20.
    Show(v, &branch);
    RebuildCellBoxOctree(false, true);
    EXPECT_GE(CellBoxes.items[CellBoxes.items.Count() - 1].reference, 1 << 20);
    // The bake ray meets the indexed triangles once their tree is built,
    // which frees the item list.
    BuildCellBoxRayIndex();
    EXPECT_EQ(CellBoxes.items.Count(), 0);
    SurfaceHit hit;
    ASSERT_TRUE(PickBakeSurface(comms::cVec3(13.3f, 14.1f, 25), comms::cVec3(0, 0, 1), 10, hit, false));
    EXPECT_NEAR(hit.point.z, 20.0f, 1e-3f);
    EXPECT_NE(hit.mesh, nullptr);
}

TEST_F(SurfaceSampling, OctreeOfASingleCellHasRootSizeOne) {
    VolumeObject* v = NewVolume();
    Show(v);
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    CellVertex a{{1, 1, 1}, {0, 0, 1}, kNoLatticeEdge, 0}, b{{2, 1, 1}, {0, 0, 1}, kNoLatticeEdge, 0},
        c{{1, 2, 1}, {0, 0, 1}, kNoLatticeEdge, 0};
    cell->mesh->vertices.Add(a), cell->mesh->vertices.Add(b), cell->mesh->vertices.Add(c);
    for (uint16_t i : {0, 1, 2}) cell->mesh->indices.Add(i);
    RebuildCellBoxOctree(false, true);
    EXPECT_EQ(CellBoxes.size, 1.0f);
    EXPECT_EQ(CellBoxes.items.Count(), 1);
}

TEST_F(SurfaceSampling, BakeColours) {
    // Outside every volume: black, opaque, normal and specular untouched.
    VolumeObject* v = PlaneVolume();
    comms::cVec3 n(0, 0, 1);
    int specular = -7;
    EXPECT_EQ(BlendSurfaceColor(comms::cVec3(16, 16, 40), &specular, &n, nullptr), 0xFF000000u);
    EXPECT_EQ(specular, -7);
    EXPECT_EQ(n.z, 1.0f);
    // The base path: grey times the gain of 2 is clamped to 255.
    const float gain = SurfaceColourGain;
    SurfaceColourGain = 2.0f;
    EXPECT_EQ(BlendSurfaceColor(comms::cVec3(16, 16, 10), &specular, &n, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(specular, 0);
    // Metal with no cavity intensity counts every point as cavity.
    v->shadingRecord = new VolumeShadingRecord();
    v->shadingRecord->materialKind = kMaterialBronze;
    comms::cVec3 up(0, 0, -1);
    const comms::cVec4 c = v->SurfaceColorAt(comms::cVec3(16, 16, 20), up, &specular, nullptr);
    EXPECT_EQ(specular, 12);
    // An empty picture samples as (1, 1, 1, 1): G = 0.6 on every channel.
    EXPECT_NEAR(c.x, std::min(255.0f, (0.275f * 0.6f * 255.0f + 0.6f) * 2.0f), 0.01f);
    EXPECT_EQ(c.w, 255.0f);
    // Kind 2 with a normal along z samples picture A alone.
    v->shadingRecord->materialKind = kMaterialPicMat;
    v->surfaceMode = 1;
    comms::cVec3 z(0, 0, 1);
    const comms::cVec4 k2 = v->SurfaceColorAt(comms::cVec3(16, 16, 20), z, &specular, nullptr);
    EXPECT_TRUE(std::isfinite(k2.x));
    // The modulator grey 128 times the empty picture's 1, times the gain, / 255.
    EXPECT_NEAR(k2.x, 128.0f * 2.0f / 255.0f, 0.01f);
    SurfaceColourGain = gain;
}

// The metal kind reflects the normal about the axes of the tool's working
// frame. Picture: grey 0 in its left half, grey 200 in its right half. With
// the normal (0, 0, -1) and the frame turned by t about Y, the X axis
// reflects to (cos t, 0, sin t) with weight sin^2 t and the Z axis to
// (sin t, 0, -cos t) with weight cos^2 t, sampled at u = R.x / 3 + 0.5.
TEST_F(SurfaceSampling, MetalReflectsAboutTheWorkingFrame) {
    VolumeObject* v = PlaneVolume();
    const float gain = SurfaceColourGain;
    SurfaceColourGain = 1.0f;
    v->shadingRecord = new VolumeShadingRecord();
    v->shadingRecord->materialKind = kMaterialBronze;
    std::vector<uint32_t> pixels(8 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) pixels[size_t(y * 8 + x)] = x < 4 ? 0xFF000000u : 0xFFC8C8C8u;
    comms::cImage image;
    ui::InitImageRGBA8(image, 8, 2);
    std::memcpy(image.data, pixels.data(), pixels.size() * 4);
    ASSERT_TRUE(v->shadingRecord->samplers[0].CreateFromImage(image, false, "halves.png"));
    const float a = std::sqrt(0.5f);
    struct Case {
        float sine, cosine;
        float reflected;  // 0.6 x the weighted picture grey
    } cases[] = {
        {a, a, 0.6f * 200.0f},                // both reflections land in the right half
        {-a, a, 0.6f * (0.5f * 200.0f)},      // X's in the right half, Z's in the left
    };
    const VoxelGizmoFrame saved = GizmoFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sine);
        GizmoFrame.axisX.Set(c.cosine, 0, -c.sine);
        GizmoFrame.axisY.Set(0, 1, 0);
        GizmoFrame.axisZ.Set(c.sine, 0, c.cosine);
        comms::cVec3 n(0, 0, -1);
        int specular = 0;
        const comms::cVec4 k = v->SurfaceColorAt(comms::cVec3(16, 16, 20), n, &specular, nullptr);
        // No cavity intensity: every point is cavity, base red 0.275 x 0.6.
        EXPECT_NEAR(k.x, c.reflected + 0.275f * 0.6f * 255.0f, 1.0f);
    }
    GizmoFrame = saved;
    SurfaceColourGain = gain;
}

TEST_F(SurfaceSampling, BasePathBakesTheVolumesBakeColourAndSpecular) {
    // Without a bake material the flat bake colour and specular power that
    // the bake preparation writes are what the volume bakes in; its drawing
    // colour plays no part. Bytes are red, green, blue, alpha from the low
    // end; the gain of 2 doubles red, green and blue.
    VolumeObject* v = PlaneVolume();
    const float gain = SurfaceColourGain;
    SurfaceColourGain = 2.0f;
    struct Case {
        uint32_t bakeColour;
        int32_t specularPower;
        float r, g, b, a;
        int specular;
    } cases[] = {
        {0xFF302010u, 40, 32, 64, 96, 255, 40},
        {0x80FF0890u, 300, 255, 16, 255, 128, 255},  // red and specular clamped
        {0xFF000000u, -5, 0, 0, 0, 255, 0},          // a negative power bakes no specular
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bakeColour);
        v->color = 0xFF0000FFu;  // the drawing colour, pure red
        v->bakeColour = c.bakeColour;
        v->bakeSpecularPower = c.specularPower;
        comms::cVec3 n(0, 0, 1);
        int specular = -1;
        const comms::cVec4 k = v->SurfaceColorAt(comms::cVec3(16, 16, 10), n, &specular, nullptr);
        EXPECT_FLOAT_EQ(k.x, c.r);
        EXPECT_FLOAT_EQ(k.y, c.g);
        EXPECT_FLOAT_EQ(k.z, c.b);
        EXPECT_FLOAT_EQ(k.w, c.a);
        EXPECT_EQ(specular, c.specular);
    }
    SurfaceColourGain = gain;
}

TEST_F(SurfaceSampling, ContributionsAndOpenness) {
    PlaneVolume();
    SurfaceContributionList list;
    comms::cVec3 n(0, 0, 1);
    CollectSurfaceContributions(comms::cVec3(16, 16, 40), list, n, nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(n.LengthSq(), 0.0f);
    n.Set(0, 0, 1);
    CollectSurfaceContributions(comms::cVec3(16, 16, 10), list, n, nullptr);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FLOAT_EQ(list[0].weight, 1.0f);
    EXPECT_EQ(list[0].layer, -1);
    FillProbeDirections();
    EXPECT_NEAR(SurfaceOpennessAt(comms::cVec3(16, 16, 10), 3), 0.5f, 1e-4f);  // uniformly solid
    EXPECT_GT(SurfaceOpennessAt(comms::cVec3(16, 16, 20), 6), 0.5f - 1e-4f);
}

}  // namespace
}  // namespace voxel

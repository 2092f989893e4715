#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "paint/tools/tool_registry.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"

namespace scene {
namespace {

using comms::cVec3;

// A tool that answers whether it edits vertices.
struct VertexTool : paint::BasicTool {
    bool edits = false;
    bool IsActive() override { return true; }
    bool EditsVertices() override { return edits; }
};

class FaceLayerCapture : public ::testing::Test {
protected:
    PaintScene s;
    VertexTool tool;

    void SetUp() override {
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&tool, "VertexTool");
    }
    void TearDown() override { paint::ResetToolRegistryForTests(); }

    // Gives face f a block of layer id whose texel k has displacement
    // value(k) along x, colour k and opacity 0.5; returns its texels.
    LayerMicroVertex* AddBlock(int f, int id, float (*value)(int) = [](int k) { return float(k); }) {
        const int n = s.Faces[f].Width * s.Faces[f].Height;
        auto* t = static_cast<LayerMicroVertex*>(::operator new(sizeof(LayerMicroVertex) * n));
        for (int k = 0; k < n; ++k) t[k] = LayerMicroVertex{{value(k), 0, 0}, uint32_t(k), 0.5f, 0};
        s.Faces[f].LayerBlocks.Add(FaceLayerBlock{t, id, nullptr});
        return t;
    }
    FaceLayerSnapshot* Only(int f, int layer) {
        EXPECT_EQ(s.FaceLayerData.Count(UniKey2(uint32_t(f), uint32_t(layer))), 1);
        FaceLayerSnapshot** v = s.FaceLayerData.Get(UniKey2(uint32_t(f), uint32_t(layer)));
        return v ? *v : nullptr;
    }
};

TEST_F(FaceLayerCapture, OneCopyOfTheTexelsPerEdit) {
    scene_testing::BuildPatchedGrid(s, 1, 2, 2);
    s.CurrentLayerId = 3;
    LayerMicroVertex* live = AddBlock(0, 3);
    for (int k = 0; k < 4; ++k) s.Faces[0].MicroVertices[k].Freeze = 0.25f * float(k);
    s.EnsureFaceLayerData(0);
    live[2].Displacement.x = 42;  // the stroke paints
    s.EnsureFaceLayerData(0);

    FaceLayerSnapshot* snap = Only(0, 3);
    ASSERT_NE(snap, nullptr);
    ASSERT_NE(snap->layerTexels, nullptr);
    const auto* copy = static_cast<const LayerMicroVertex*>(snap->layerTexels);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copy[k].Displacement.x, float(k)) << k;
        EXPECT_EQ(copy[k].Color, uint32_t(k));
        EXPECT_EQ(static_cast<const float*>(snap->coverage)[k], 0.25f * float(k));
    }
    EXPECT_EQ(s.FindFaceLayerData(0), snap->layerTexels);
    ASSERT_NE(snap->scratch, nullptr);
    const auto* scratch = static_cast<const float*>(snap->scratch);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(scratch[k], 0.0f);
    EXPECT_EQ(snap->baseNormals, nullptr);  // the tool does not edit vertices
    EXPECT_EQ(snap->layerId, 3);
    EXPECT_EQ(snap->face, 0);
    EXPECT_EQ(snap->written, 0);
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(snap->cornerPositions[k][c], corners[k][c]);
            EXPECT_EQ(snap->cornerNormals[k][c], c == 2 ? 1.0f : 0.0f);
        }
}

TEST_F(FaceLayerCapture, WithoutTexelsOnlyTheCornersAndLayerAreRecorded) {
    scene_testing::BuildPatchedGrid(s, 1, 2, 2);
    s.Vertices[3].Position = cVec3(1, 1, 5);  // the third corner
    s.CurrentLayerId = 6;
    AddBlock(0, 5);  // another layer's block does not count
    FaceLayerSnapshot snap;
    snap.layerTexels = ::operator new(96);  // a reused snapshot gives its copies up
    snap.coverage = ::operator new(16);
    snap.written = 1;
    s.CaptureFaceLayerSnapshot(0, snap, true);
    EXPECT_EQ(snap.layerTexels, nullptr);
    EXPECT_EQ(snap.coverage, nullptr);
    EXPECT_EQ(snap.baseNormals, nullptr);
    EXPECT_EQ(snap.layerId, 6);
    EXPECT_EQ(snap.face, 0);
    EXPECT_EQ(snap.written, 0);
    EXPECT_EQ(snap.cornerPositions[2][2], 5.0f);
    snap.FreeBuffers();
}

TEST_F(FaceLayerCapture, BaseNormalsOnlyWhileTheToolEditsVertices) {
    scene_testing::BuildPatchedGrid(s, 1, 2, 2);
    AddBlock(0, 0);
    for (int k = 0; k < 4; ++k) s.Faces[0].MicroVertices[k].BaseNormal = cVec3(float(k), 1, 0);
    for (bool edits : {false, true}) {
        tool.edits = edits;
        FaceLayerSnapshot snap;
        s.CaptureFaceLayerSnapshot(0, snap, false);
        ASSERT_NE(snap.layerTexels, nullptr);
        if (!edits) {
            EXPECT_EQ(snap.baseNormals, nullptr);
        } else {
            ASSERT_NE(snap.baseNormals, nullptr);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<const cVec3*>(snap.baseNormals)[k].x, float(k));
        }
        snap.FreeBuffers();
    }
}

// A 7 x 7 face; its layer-0 texels' displacement is 1 at the centre (3, 3),
// 0 elsewhere, so that a disc's mean is one over its texel count.
TEST_F(FaceLayerCapture, DiscRadiiUseZeroFiveAndTwentyOneTexels) {
    scene_testing::BuildPatchedGrid(s, 1, 7, 7);
    LayerMicroVertex* t = AddBlock(0, 0, [](int k) { return k == 24 ? 1.0f : 0.0f; });
    t[24].Opacity = 1.0f;
    struct Case { int radius; int texels; } cases[] = {{0, 0}, {1, 5}, {2, 21}};
    for (const Case& c : cases) {
        float colour[4] = {9, 9, 9, 9}, opacity = 9;
        cVec3 normal(9, 9, 9);
        const cVec3 mean = s.AverageTexelDisc(0, 3, 3, c.radius, &normal, colour, opacity, false);
        if (c.texels == 0) {
            EXPECT_EQ(mean.x, 0.0f);
            EXPECT_EQ(opacity, 0.0f);
            EXPECT_EQ(colour[0], 0.0f);
            EXPECT_EQ(normal.z, 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(mean.x, 1.0f / float(c.texels)) << c.radius;
        EXPECT_FLOAT_EQ(normal.z, 1.0f);
        // Opacity-weighted mean opacity: (1 + (n - 1) / 4) / (1 + (n - 1) / 2).
        const float others = float(c.texels - 1);
        EXPECT_FLOAT_EQ(opacity, (1.0f + others * 0.25f) / (1.0f + others * 0.5f)) << c.radius;
    }
}

TEST_F(FaceLayerCapture, ModeAContinuesAcrossBordersAndSkipsOpenOnes) {
    scene_testing::BuildPatchedGrid(s, 2, 3, 3);  // faces 0 1 / 2 3
    for (int f = 0; f < 4; ++f) AddBlock(f, 0, [](int) { return 0.0f; });
    s.Faces[1].LayerBlocks[0].Data[3].Displacement.x = 5;  // (0, 1) of face 1
    float opacity = 0;
    // Around (2, 1) of face 0: (3, 1) is (0, 1) of face 1.
    EXPECT_FLOAT_EQ(s.AverageTexelDisc(0, 2, 1, 1, nullptr, nullptr, opacity, false).x, 1.0f);
    // Around (0, 1) of face 1: (-1, 1) is (2, 1) of face 0; all five count.
    EXPECT_FLOAT_EQ(s.AverageTexelDisc(1, 0, 1, 1, nullptr, nullptr, opacity, false).x, 1.0f);
    // Around (2, 1) of face 1: (3, 1) leaves the model; four are left.
    s.Faces[1].LayerBlocks[0].Data[5].Displacement.x = 4;
    EXPECT_FLOAT_EQ(s.AverageTexelDisc(1, 2, 1, 1, nullptr, nullptr, opacity, false).x, 1.0f);
    EXPECT_EQ(opacity, 0.0f);  // no colour asked for
}

TEST_F(FaceLayerCapture, ModeBDropsWholeMirroredGroupsAtAnOpenBorder) {
    scene_testing::BuildPatchedGrid(s, 1, 3, 3);
    s.CurrentLayerId = 2;
    // Base layer: displacement y = row squared; current layer: 9 at the
    // centre (0, 1), 0 elsewhere, opacities 0.5.
    LayerMicroVertex* base = AddBlock(0, 0, [](int) { return 0.0f; });
    for (int k = 0; k < 9; ++k) base[k].Displacement.y = float((k / 3) * (k / 3));
    AddBlock(0, 2, [](int k) { return k == 3 ? 9.0f : 0.0f; });
    float colour[4], opacity = 0;
    const cVec3 mean = s.AverageTexelDisc(0, 0, 1, 1, nullptr, colour, opacity, false);
    // The centre and the two vertical groups of four (nine texels); the
    // horizontal groups reach (-1, 1) and are dropped whole.
    EXPECT_FLOAT_EQ(mean.x, 1.0f);
    // Base offsets from the centre's row 1: four at row 0 (-1), four at row 2 (+3).
    EXPECT_FLOAT_EQ(mean.y, 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(opacity, 0.5f);  // the plain mean
}

TEST_F(FaceLayerCapture, DiscFromSnapshotReadsTheTexelsOfBeforeTheEdit) {
    scene_testing::BuildPatchedGrid(s, 1, 3, 3);
    LayerMicroVertex* live = AddBlock(0, 0, [](int) { return 1.0f; });
    s.EnsureFaceLayerData(0);
    for (int k = 0; k < 9; ++k) live[k].Displacement.x = 7;
    float opacity;
    EXPECT_FLOAT_EQ(s.AverageTexelDisc(0, 1, 1, 1, nullptr, nullptr, opacity, true).x, 1.0f);
    EXPECT_FLOAT_EQ(s.AverageTexelDisc(0, 1, 1, 1, nullptr, nullptr, opacity, false).x, 7.0f);
    s.Faces[0].CachedSnapshot = nullptr;
}

}  // namespace
}  // namespace scene

// Sub-face lists moved into fresh texture pages when their faces' texel
// sizes changed.
#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene {
namespace {

// Four unit quads, each its own sub-face list of one cell (n = 1, a 2 x 2
// corner grid); faces 0, 1 on page "first", faces 2, 3 on page "second",
// each page with its own texture set and material.
struct SubFaceRelayout : ::testing::Test {
    PaintScene s;

    void SetUp() override {
        scene_testing::BuildQuadGrid(s, 2);
        for (const char* name : {"first", "second"}) {
            auto* rt = new MRenderTarget();
            rt->Name.Set(name);
            rt->rtSizeX = rt->rtSizeY = 64;
            s.RenderTargets.Add(rt);
            auto* set = new RTUVSet();
            set->Name.Set(name);
            s.UVSets.Add(set);
            auto* material = new OneMaterial();
            material->Name.Set(name);
            s.Materials.Add(material);
        }
        for (int f = 0; f < 4; ++f) {
            FacePatch& face = s.Faces[f];
            const int page = f < 2 ? 0 : 1;
            face.RenderTarget = int16_t(page), face.TextureSet = int16_t(page), face.Material = uint16_t(page);
            face.Width = 4, face.Height = 3;
            // The list: corners row by row, (0, 0) (1, 0) / (0, 1) (1, 1).
            int loop[4], k = 0;
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(f, it);
            while (const int* c = s.FaceCorners.NextValue(it)) {
                if (k < 4) loop[k] = *c;
                ++k;
                s.PolygonCorners.Add(f, *c);
            }
            auto* list = new SubFaceList();
            list->GridWidth = list->GridHeight = 1;
            list->Faces.Add(f);
            for (int c : {loop[0], loop[1], loop[3], loop[2]}) list->CornerIndices.Add(c);
            s.SubFaceLists.Add(list);
        }
    }
};

TEST_F(SubFaceRelayout, FacesSharingAPageMoveWithItIntoANewOne) {
    DynArray<int> faces;
    faces.Add(0);
    s.RelayoutSubFaceLists(faces);
    // Face 1 shared face 0's page: it joined the list.
    EXPECT_EQ(faces.Count(), 2);

    // "first" and its set and material are gone; "second" moved to index 0
    // and its faces with it; the new page comes after.
    ASSERT_EQ(s.RenderTargets.Count(), 2);
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "second");
    ASSERT_EQ(s.UVSets.Count(), 2);
    ASSERT_EQ(s.Materials.Count(), 2);
    EXPECT_STREQ(s.Materials[0]->Name.c_str(), "second");
    for (int f : {2, 3}) {
        EXPECT_EQ(s.Faces[f].RenderTarget, 0);
        EXPECT_EQ(s.Faces[f].TextureSet, 0);
        EXPECT_EQ(s.Faces[f].Material, 0);
    }
    for (int f : {0, 1}) {
        EXPECT_EQ(s.Faces[f].RenderTarget, 1);
        EXPECT_EQ(s.Faces[f].TextureSet, 1);
        EXPECT_EQ(s.Faces[f].Material, 1);
    }

    // Each list's corner grid spans its rectangle of 4 x 3 texels in the
    // page, both coordinate pairs, and the two rectangles do not overlap.
    const float side = float(s.RenderTargets[1]->rtSizeX);
    float boxes[2][4];
    for (int l = 0; l < 2; ++l) {
        const SubFaceList& list = *s.SubFaceLists[l];
        const FaceCorner& low = s.Corners[list.CornerIndices[0]];
        const FaceCorner& high = s.Corners[list.CornerIndices[3]];
        const FaceCorner& right = s.Corners[list.CornerIndices[1]];
        EXPECT_NEAR((high.U - low.U) * side, 4.0f, 1e-3f);
        EXPECT_NEAR((high.V - low.V) * float(s.RenderTargets[1]->rtSizeY), 3.0f, 1e-3f);
        EXPECT_EQ(right.V, low.V);
        EXPECT_EQ(right.U, high.U);
        EXPECT_EQ(low.SourceU, low.U);
        EXPECT_EQ(high.SourceV, high.V);
        boxes[l][0] = low.U, boxes[l][1] = low.V, boxes[l][2] = high.U, boxes[l][3] = high.V;
    }
    const bool apart = boxes[0][2] <= boxes[1][0] || boxes[1][2] <= boxes[0][0] || boxes[0][3] <= boxes[1][1] ||
                       boxes[1][3] <= boxes[0][1];
    EXPECT_TRUE(apart);
    // The untouched lists keep their coordinates.
    EXPECT_EQ(s.Corners[s.SubFaceLists[3]->CornerIndices[3]].U, 1.0f);
}

TEST_F(SubFaceRelayout, AnEmptyListChangesNothing) {
    DynArray<int> faces;
    s.RelayoutSubFaceLists(faces);
    ASSERT_EQ(s.RenderTargets.Count(), 2);
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "first");
    for (int f = 0; f < 4; ++f) EXPECT_EQ(s.Faces[f].RenderTarget, f < 2 ? 0 : 1);
    EXPECT_EQ(s.Corners[s.SubFaceLists[0]->CornerIndices[3]].U, 0.5f);
}

}  // namespace
}  // namespace scene

#include <gtest/gtest.h>

#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

// Planes of 256 x 256 texels (option index 0) keep the scans small.
class PtexPlanes : public ::testing::Test {
protected:
    void SetUp() override { ui::opt::PtexTextureSize = 0; }
    void TearDown() override { ui::opt::PtexTextureSize = 3; }

    // Taken cells of a plane, counted bit by bit.
    static int TakenCells(const MRenderTarget& rt) {
        int n = 0;
        for (int i = 0; i < rt.rtSizeX * rt.rtSizeY; ++i) n += rt.PtexOccupancy->Cells.Test(i);
        return n;
    }
    static void ExpectConsistent(const MRenderTarget& rt) {
        const int clear = rt.rtSizeX * rt.rtSizeY - TakenCells(rt);
        EXPECT_LE(rt.PtexOccupancy->FreeCount, clear);
        // No bit beyond the plane.
        EXPECT_LE(rt.PtexOccupancy->Cells.count * 32, ((rt.rtSizeX * rt.rtSizeY + 31) / 32) * 32);
    }
    static DynArray<PtexTileSize> Sizes(std::initializer_list<PtexTileSize> list) {
        DynArray<PtexTileSize> out;
        for (const PtexTileSize& s : list) out.Add(s);
        return out;
    }

    PaintScene s;
};

TEST_F(PtexPlanes, PackingNumbersItsPlanesAfterTakenMaterialNamesAndPlacesSmallestFirst) {
    for (const char* name : {"PtexMtl0", "PtexMtl1"}) {
        auto* m = new OneMaterial;
        m->Name.Set(name);
        s.Materials.Add(m);
    }
    DynArray<PtexTileSize> sizes = Sizes({{10, 10}, {5, 5}});
    DynArray<PtexTilePlacement> placed;
    s.PackPtexTiles(sizes, placed);

    ASSERT_EQ(placed.Count(), 2);
    EXPECT_EQ(sizes[0].Width, 12);  // the border is added in place
    EXPECT_EQ(sizes[1].Height, 7);
    ASSERT_EQ(s.Materials.Count(), 3);
    EXPECT_STREQ(s.Materials[2]->Name.c_str(), "PtexMtl2");
    ASSERT_EQ(s.UVSets.Count(), 1);
    EXPECT_STREQ(s.UVSets[0]->Name.c_str(), "PtexPlane2");
    ASSERT_EQ(s.UVSets[0]->MtlsList.Count(), 1);
    EXPECT_EQ(s.UVSets[0]->MtlsList[0]->MtlIndex, 2);
    ASSERT_EQ(s.RenderTargets.Count(), 1);
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "PtexPlane2");

    // The 5 x 5 face at cells (0, 0), the 10 x 10 one right of its 7 cells.
    EXPECT_FLOAT_EQ(placed[1].UMin, 1.0f / 256);
    EXPECT_FLOAT_EQ(placed[1].UMax, 6.0f / 256);
    EXPECT_FLOAT_EQ(placed[0].UMin, 8.0f / 256);
    EXPECT_FLOAT_EQ(placed[0].VMax, 11.0f / 256);
    EXPECT_EQ(placed[0].Width, 10);
    for (const PtexTilePlacement& p : placed) {
        EXPECT_EQ(p.RenderTarget, 0);
        EXPECT_EQ(p.Material, 2);
        EXPECT_EQ(p.UVSet, 0);
    }
    EXPECT_EQ(s.RenderTargets[0]->PtexOccupancy->FreeCount, 256 * 256 - 49 - 144);
    ExpectConsistent(*s.RenderTargets[0]);
}

TEST_F(PtexPlanes, PackingOpensAPlaneWhenTheHeightIsFullAndGivesOversizedRectanglesTheirOwn) {
    // Two 200-texel rows do not fit one 256 plane; a 300-texel face fits none.
    DynArray<PtexTileSize> sizes = Sizes({{200, 200}, {200, 200}, {300, 20}});
    DynArray<PtexTilePlacement> placed;
    s.PackPtexTiles(sizes, placed);

    ASSERT_EQ(s.RenderTargets.Count(), 3);
    EXPECT_NE(placed[0].RenderTarget, placed[1].RenderTarget);
    EXPECT_EQ(s.Materials.Count(), 3);
    EXPECT_EQ(s.UVSets.Count(), 3);
    const MRenderTarget& own = *s.RenderTargets[placed[2].RenderTarget];
    EXPECT_EQ(own.rtSizeX, 512);
    EXPECT_EQ(own.rtSizeY, 256);
    EXPECT_EQ(placed[2].Material, placed[2].UVSet);  // each plane brings one of each
    for (int i = 0; i < 3; ++i) {
        const PtexTilePlacement& p = placed[i];
        EXPECT_STREQ(s.Materials[p.Material]->Name.c_str(), ("PtexMtl" + std::to_string(p.RenderTarget)).c_str());
        ExpectConsistent(*s.RenderTargets[i]);
    }
}

TEST_F(PtexPlanes, AllocationFillsRowsFitsExactlyAndGrowsNewPlanes) {
    PtexTilePlacement a = s.AllocatePtexTile(8, 8);
    ASSERT_EQ(s.RenderTargets.Count(), 1);
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "PtexPlane0");
    EXPECT_EQ(a.RenderTarget, 0);
    EXPECT_FLOAT_EQ(a.UMin, 1.0f / 256);
    PtexTilePlacement b = s.AllocatePtexTile(8, 8);
    EXPECT_FLOAT_EQ(b.UMin, 11.0f / 256);  // right of the first, same row
    EXPECT_FLOAT_EQ(b.VMin, 1.0f / 256);

    // A rectangle as large as a plane fits only a fresh one, at (0, 0).
    PtexTilePlacement full = s.AllocatePtexTile(254, 254);
    ASSERT_EQ(s.RenderTargets.Count(), 2);
    EXPECT_EQ(full.RenderTarget, 1);
    EXPECT_FLOAT_EQ(full.UMin, 1.0f / 256);
    EXPECT_EQ(s.RenderTargets[1]->PtexOccupancy->FreeCount, 0);

    // Larger than S: the smallest S x 2^k that holds it.
    PtexTilePlacement big = s.AllocatePtexTile(600, 100);
    ASSERT_EQ(s.RenderTargets.Count(), 3);
    EXPECT_EQ(big.RenderTarget, 2);
    EXPECT_STREQ(s.RenderTargets[2]->Name.c_str(), "PtexPlane2");
    EXPECT_EQ(s.RenderTargets[2]->rtSizeX, 1024);
    EXPECT_EQ(s.RenderTargets[2]->rtSizeY, 256);
    EXPECT_EQ(s.UVSets.Count(), 0);
    EXPECT_EQ(s.Materials.Count(), 0);
    for (int i = 0; i < 3; ++i) ExpectConsistent(*s.RenderTargets[i]);
}

TEST_F(PtexPlanes, APlaneWithTooFewFreeTexelsIsSkippedWithoutScanning) {
    s.AllocatePtexTile(8, 8);
    PtexPlaneOccupancy& occupancy = *s.RenderTargets[0]->PtexOccupancy;
    occupancy.FreeCount = 50;  // the cells are clear, the count says no room
    PtexTilePlacement p = s.AllocatePtexTile(8, 8);
    EXPECT_EQ(p.RenderTarget, 1);
}

TEST_F(PtexPlanes, FreeCountStaysConsistentAfterAFaceGivesItsRectangleBack) {
    const PtexTilePlacement p = s.AllocatePtexTile(8, 8);
    // A quad face whose first corner sits in the rectangle's first texel.
    for (int i = 0; i < 4; ++i) {
        FaceCorner c{};
        c.U = p.UMin + 0.5f / 256, c.V = p.VMin + 0.5f / 256;
        s.Corners.Add(c);
    }
    for (int i = 0; i < 4; ++i) s.AddFaceCorner(0, i);
    s.AddFaceCorner(0, 0);
    s.Faces[0].RenderTarget = 0, s.Faces[0].Width = 8, s.Faces[0].Height = 8;
    const int before = s.RenderTargets[0]->PtexOccupancy->FreeCount;
    s.FreePtexTile(0);
    EXPECT_EQ(TakenCells(*s.RenderTargets[0]), 0);
    EXPECT_EQ(s.RenderTargets[0]->PtexOccupancy->FreeCount, before);
    ExpectConsistent(*s.RenderTargets[0]);
    // The rectangle's place can be taken again.
    const PtexTilePlacement again = s.AllocatePtexTile(8, 8);
    EXPECT_EQ(again.RenderTarget, 0);
    EXPECT_FLOAT_EQ(again.UMin, p.UMin);
    ExpectConsistent(*s.RenderTargets[0]);
}

}  // namespace
}  // namespace scene

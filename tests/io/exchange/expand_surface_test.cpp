// The fill's region growth: kept to the UV island across seams and to the
// seed's group in fill mode 9 (over face patches), and over a texel store
// seam texels followed once, with no mark left behind.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "io/exchange/expand_surface.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/seamless_edges.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"

namespace {

constexpr uint32_t kDark = 0xFF204060u;
constexpr uint32_t kLight = 0xFFE0E0D0u;

class ExpandSurface : public ::testing::Test {
protected:
    void SetUp() override {
        savedParams = io::ExpandParams;
        savedMode = paint::StrokeMode;
        io::ExpandParams = io::ExpandParameters{};
        io::ExpandParams.Tolerance = 32;
        paint::StrokeMode = 0;
    }
    void TearDown() override {
        io::ExpandParams = savedParams;
        paint::StrokeMode = savedMode;
        io::FillRegion.Clear();
    }
    // 2 x 2 faces of 4 x 4 points, one colour. Faces 0 | 1 and 2 | 3 share
    // the corner records of their common edge; the edges between the rows
    // are texture seams (corner records of their own).
    static void BuildSeamedGrid(scene::PaintScene& s) {
        scene_testing::BuildPatchedGrid(s, 2, 4, 4);
        for (scene::FacePatch& f : s.Faces)
            for (int i = 0; i < 16; ++i) f.MicroVertices[i].Color = kDark;
        const int loops[4][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {8, 9, 10, 11}, {9, 13, 14, 10}};
        s.FaceCorners.Reset();
        for (int f = 0; f < 4; ++f) {
            for (int k = 0; k < 4; ++k) s.FaceCorners.Add(f, loops[f][k]);
            s.FaceCorners.Add(f, loops[f][0]);
        }
    }
    static std::set<int> RegionFaces() {
        std::set<int> faces;
        for (const io::PatchRegionEntry& e : io::FillRegion.Patch) faces.insert(e.Face);
        return faces;
    }
    io::ExpandParameters savedParams;
    int savedMode = 0;
};

TEST_F(ExpandSurface, IslandAndGroupBoundThePatchRegion) {
    scene::PaintScene s;
    BuildSeamedGrid(s);
    EXPECT_TRUE(paint::FacesShareSeamlessEdge(s, 0, 1));
    EXPECT_TRUE(paint::FacesShareSeamlessEdge(s, 3, 2));
    EXPECT_FALSE(paint::FacesShareSeamlessEdge(s, 0, 2));  // a seam
    EXPECT_FALSE(paint::FacesShareSeamlessEdge(s, 0, 3));  // no common edge
    // Polygons: faces 0 and 2 make one, 1 and 3 the other.
    s.FaceIndexMap.Free();
    for (int g : {0, 1, 0, 1}) s.FaceIndexMap.Add(g);
    struct Case {
        bool island;
        int mode;
        std::set<int> faces;
    } cases[] = {
        {false, 0, {0, 1, 2, 3}},
        {true, 0, {0, 1}},  // stops at the seam though the surface goes on
        {false, 9, {0, 2}},  // the seed's polygon
        {true, 9, {0}},
    };
    for (const Case& c : cases) {
        s.IslandFill = c.island ? 1 : 0;
        paint::StrokeMode = c.mode;
        io::ExpandSurface expand;
        ASSERT_TRUE(expand.ExpandOverPatches(s, 0, 1, 1)) << c.island << " " << c.mode;
        EXPECT_EQ(RegionFaces(), c.faces) << c.island << " " << c.mode;
        EXPECT_EQ(io::FillRegion.Patch.Count(), int(c.faces.size()) * 16) << c.island << " " << c.mode;
        for (const scene::FacePatch& f : s.Faces)
            for (int i = 0; i < 16; ++i) ASSERT_EQ(f.MicroVertices[i].Freeze, 0.0f);  // marks removed
    }
}

TEST_F(ExpandSurface, SeamTexelsLeadToOnePointAndNoMarkSurvives) {
    scene::PaintScene s;
    scene_testing::BuildQuadGrid(s, 1);
    scene::MicroVertexGrid* grid = scene_testing::AddTexelStoreFace(s, 0, 1, 32, 1.0f);
    ASSERT_NE(grid, nullptr);
    // The face's points: texels (0, 0), (1, 0), (5, 0) and (5, 0) again.
    scene::FacePatch& face = s.Faces[0];
    scene::FaceTexelList::Free(face.TexelList);
    face.TexelList = scene::FaceTexelList::Alloc(4);
    const int points[4][2] = {{0, 0}, {1, 0}, {5, 0}, {5, 0}};
    for (int i = 0; i < 4; ++i) {
        face.TexelList->Texels()[i] = scene::FaceTexel{};
        face.TexelList->Texels()[i].X = int16_t(points[i][0]);
        face.TexelList->Texels()[i].Y = int16_t(points[i][1]);
    }
    // Tile (0, 0): light faces' texels everywhere but the dark (0, 0),
    // (1, 0) and (5, 0), and two seam texels below the first two that both
    // stand for (5, 0).
    scene::MicroVertexTile* tile = grid->TileAt(0, 0);
    ASSERT_NE(tile, nullptr);
    for (scene::GridTexel& t : tile->Texels) t.State = scene::kTexelCovered << 28, t.Colour = kLight, t.Freeze = 0;
    for (const int x : {0, 1, 5}) grid->TexelAt(x, 0)->Colour = kDark;
    for (const int x : {0, 1}) grid->TexelAt(x, 1)->State = scene::MarginState(5, 0);
    // A dark texel alone in tile (1, 0) that no face point lists.
    scene::TileCursor cursor(s.CurrentLayerId);
    ASSERT_TRUE(grid->GetTile(cursor, 20, 0, true, false, false));
    cursor.Texel().State = scene::kTexelCovered << 28, cursor.Texel().Colour = kDark;

    const auto marks = [&] {
        int n = 0;
        grid->ForEachTile([&](int, int, scene::MicroVertexTile* t) {
            for (const scene::GridTexel& g : t->Texels) n += int(g.State >> 31);
        });
        return n;
    };
    struct Case {
        bool island;
        std::vector<int> points;
    } cases[] = {{false, {0, 1, 2}}, {true, {0, 1}}};
    for (const Case& c : cases) {
        s.IslandFill = c.island ? 1 : 0;
        io::FillRegion.Texels.Free();
        io::ExpandSurface expand;
        ASSERT_TRUE(expand.ExpandOverTexels(s, 0, 0, 0)) << c.island;
        std::vector<int> got;
        for (const io::TexelRegionEntry& e : io::FillRegion.Texels) got.push_back(e.Point);
        EXPECT_EQ(got, c.points) << c.island;
        EXPECT_EQ(marks(), 0) << c.island;
    }
    // The lone seed hands back nothing, and its mark goes with the others.
    io::FillRegion.Texels.Free();
    io::ExpandSurface expand;
    EXPECT_FALSE(expand.ExpandOverTexels(s, 0, 20, 0));
    EXPECT_EQ(marks(), 0);
    // A second fill from it still runs.
    EXPECT_FALSE(expand.ExpandOverTexels(s, 0, 20, 0));
    EXPECT_EQ(marks(), 0);
}

}  // namespace

// The generated objects of the Import menu: the image plane and the SL object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ClassEngine/xmlnode.h"
#include "comms/core/image.h"
#include "paint/strokes/pattern_image.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/support/modal_answers.h"
#include "ui/menus/generated_objects.h"

namespace {

using scene::PaintScene;

// A picture of one colour (bytes blue, green, red, alpha) or of blocks.
void FillPicture(paint::PatternImage& p, int w, int h, uint32_t (*pixel)(int, int)) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, w, h, 1, 1);
    auto* px = reinterpret_cast<uint32_t*>(image.data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = pixel(x, y);
    ASSERT_TRUE(p.CreateFromImage(image, false, "picture.png"));
}

// The faces across each face's four edges, as the scene links them.
int LinkedNeighbours(const scene::FacePatch& f) {
    int n = 0;
    for (int k : {f.NeighbourLeft, f.NeighbourRight, f.NeighbourBelow, f.NeighbourAbove}) n += k >= 0;
    return n;
}

TEST(ImagePlane, DefaultsMakeAGreyOpaquePlaneOfTwoByTwoTexelQuads) {
    ui::ImagePlaneParams params;
    const int n = ui::ImagePlaneQuads(params), t = ui::ImagePlaneTextureSize(params, 0);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(t, 512);
    PaintScene s;
    ui::BuildImagePlane(s, n, t, nullptr, nullptr, 1.0f);
    EXPECT_EQ(s.Faces.Count(), 65536);
    EXPECT_EQ(s.Vertices.Count(), 66049);
    EXPECT_EQ(s.PolygonCount, 262144);
    ASSERT_EQ(s.RenderTargets.Count(), 1);
    EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "Plane");
    EXPECT_STREQ(s.Materials[0]->Name.c_str(), "PlaneMtl");
    EXPECT_EQ(s.Layers.Count(), 2);
    EXPECT_EQ(s.CurrentLayerId, 1);
    bool allGreyOpaque = true, oneBlock = true;
    for (const scene::FacePatch& f : s.Faces) {
        oneBlock = oneBlock && f.LayerBlocks.Count() == 1 && f.Width == 2 && f.Height == 2;
        for (int k = 0; k < 4 && oneBlock; ++k) {
            const scene::LayerMicroVertex& m = f.LayerBlocks[0].Data[k];
            allGreyOpaque = allGreyOpaque && (m.Color & 0xFFFFFF) == 0x808080 && m.Opacity == 1.0f;
        }
    }
    EXPECT_TRUE(oneBlock);
    EXPECT_TRUE(allGreyOpaque);
    // Borders do not wrap.
    const scene::FacePatch& first = s.Faces[0];
    EXPECT_EQ(first.NeighbourLeft, -1);
    EXPECT_EQ(first.NeighbourBelow, -1);
    EXPECT_EQ(first.NeighbourRight, 1);
    EXPECT_EQ(first.NeighbourAbove, 256);
    const scene::FacePatch& last = s.Faces[65535];
    EXPECT_EQ(last.NeighbourRight, -1);
    EXPECT_EQ(last.NeighbourAbove, -1);
    // Row 0 lies at z = +50, the plane at height 2.
    EXPECT_FLOAT_EQ(s.Vertices[0].Position.x, -50.0f);
    EXPECT_FLOAT_EQ(s.Vertices[0].Position.z, 50.0f);
    EXPECT_FLOAT_EQ(s.Vertices[0].Position.y, 2.0f);
    EXPECT_NEAR(s.DisplayScale, 1024.0f / std::sqrt(100.0f * 100 * 2 + 16), 1e-4f);
}

TEST(ImagePlane, SizesFollowTheSettingsAndThePictures) {
    ui::ImagePlaneParams p;
    p.WireframeResolution = 4;  // 1024 quads
    p.MeshResolution = 1;       // 256 texels: g = h = 2, never 0
    EXPECT_EQ(ui::ImagePlaneQuads(p), 1024);
    EXPECT_EQ(ui::ImagePlaneTextureSize(p, 0), 256);
    p.MeshResolution = 0;
    EXPECT_EQ(ui::ImagePlaneTextureSize(p, 3000), 4096);
    EXPECT_EQ(ui::ImagePlaneTextureSize(p, 9000), 4096);
    EXPECT_EQ(ui::ImagePlaneTextureSize(p, 600), 1024);
    PaintScene s;
    ui::BuildImagePlane(s, 8, 8, nullptr, nullptr, 1.0f);
    EXPECT_EQ(s.Faces[0].Width, 2);
    EXPECT_EQ(s.PolygonCount, 8 * 8 * 4);
}

TEST(ImagePlane, PicturesPaintTheSecondLayerAndRaiseIt) {
    paint::PatternImage depth, colour;
    FillPicture(depth, 4, 4, [](int, int) { return 0xFF00FF00u; });   // green 255
    FillPicture(colour, 4, 4, [](int, int) { return 0x80102030u; });  // half opaque
    PaintScene s;
    ui::BuildImagePlane(s, 4, 16, &colour, &depth, 20.0f);
    bool raised = true, coloured = true, baseClear = true;
    for (const scene::FacePatch& f : s.Faces) {
        ASSERT_EQ(f.LayerBlocks.Count(), 2);
        for (int k = 0; k < f.Width * f.Height; ++k) {
            const scene::LayerMicroVertex& top = f.LayerBlocks[1].Data[k];
            raised = raised && std::fabs(top.Displacement.y - 20.0f) < 1e-3f && top.Displacement.x == 0 &&
                     top.Displacement.z == 0;
            coloured = coloured && top.Color == 0x102030u && std::fabs(top.Opacity - 128.0f / 255) < 1e-3f;
            baseClear = baseClear && f.LayerBlocks[0].Data[k].Opacity == 0.0f;
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(coloured);
    EXPECT_TRUE(baseClear);
    // The surface follows: the composited micro-vertices stand 20 above the
    // plane.
    EXPECT_NEAR(s.Faces[5].MicroVertices[0].Position.y, 22.0f, 1e-3f);

    // A depth picture alone paints grey; an unreadable one raises nothing.
    paint::PatternImage empty;
    PaintScene t;
    ui::BuildImagePlane(t, 2, 4, nullptr, &empty, 20.0f);
    ASSERT_EQ(t.Faces[0].LayerBlocks.Count(), 2);
    EXPECT_EQ(t.Faces[0].LayerBlocks[1].Data[0].Color, 0x808080u);
    EXPECT_EQ(t.Faces[0].LayerBlocks[1].Data[0].Displacement.y, 0.0f);
}

TEST(ImagePlane, CancelAndTheSaveQuestionLeaveTheSceneAlone) {
    scene::AppScene.Clear(false);
    scene::ClearUndoStore();
    {
        testing_support::ModalAnswers answers({2});  // Cancel of the settings
        EXPECT_TRUE(ui::ImportImagePlane());
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "IMAGE_PLANE_DESC|IMAGE_PLANE_HDR");
    }
    EXPECT_EQ(scene::AppScene.Faces.Count(), 0);
    // A modified scene: Cancel of the save question keeps it.
    scene::AppScene.Faces.Add(scene::FacePatch{});
    scene::UndoStore().modified = 1;
    ASSERT_TRUE(scene::IsSceneModified());
    {
        testing_support::ModalAnswers answers({1, 3});
        ui::ImportImagePlane();
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[1], "WANT_TO_SAVE_BEFORE_CLEAR| ");
    }
    EXPECT_EQ(scene::AppScene.Faces.Count(), 1);
    scene::AppScene.Faces.Free();
    scene::ClearUndoStore();
}

// The map record's members in order; its last row is a caption row that an
// XML save leaves out.
TEST(SLObject, MapRecordMembersEndWithACaptionRowThatIsNotSaved) {
    ui::SLMapParams p;
    p.RegisterMembers();
    std::string names;
    for (int i = 0; i < p.GetMemberCount(); ++i) names += std::string(i ? " " : "") + p.GetMemberEntry(i)->name;
    EXPECT_EQ(names, "SL_MapName SL_ColorTex SL_Topology SL_WireResX SL_WireResY SL_TexResX MeshResolutionY");
    XmlNode tree;
    p.SaveToXml(&tree, &p, nullptr);
    std::string saved;
    for (int i = 0; i < tree.ChildCount(); ++i) saved += std::string(i ? " " : "") + tree.Child(i)->GetTag();
    EXPECT_EQ(saved.find("MeshResolutionY"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SL_TexResX"), std::string::npos) << saved;
}

TEST(SLObject, GridSizesFromTheSettingsAndTheMap) {
    ui::SLMapParams p;
    ui::SLGrid g = ui::ComputeSLGrid(p, nullptr, 0);
    EXPECT_EQ(g.columns, 64);
    EXPECT_EQ(g.rows, 64);
    EXPECT_EQ(g.textureWidth, 512);
    EXPECT_EQ(g.textureHeight, 512);
    p.MeshResolutionX = 0;  // "#16" keeps the automatic width
    EXPECT_EQ(ui::ComputeSLGrid(p, nullptr, 0).textureWidth, 512);
    p.MeshResolutionX = 1;
    EXPECT_EQ(ui::ComputeSLGrid(p, nullptr, 0).textureWidth, 32);
    p.MeshResolutionX = 0;
    p.WireframeResolutionX = 2;  // 8 columns
    p.WireframeResolutionY = 7;  // 256 rows
    g = ui::ComputeSLGrid(p, nullptr, 0);
    EXPECT_EQ(g.columns, 8);
    EXPECT_EQ(g.rows, 256);
    EXPECT_EQ(g.textureWidth, 64);
    EXPECT_EQ(g.textureHeight, 2048);

    // A 128 x 128 map of 2 x 2 blocks: a 64 x 64 grid.
    paint::PatternImage map;
    FillPicture(map, 128, 128, [](int x, int y) { return 0xFF000000u | uint32_t((x / 2) * 7 + (y / 2) * 131); });
    ui::SLMapParams autoGrid;
    g = ui::ComputeSLGrid(autoGrid, &map, map.Width);
    EXPECT_EQ(g.columns, 64);
    EXPECT_EQ(g.rows, 64);
    // Blocks past a tiny map count as not uniform: single pixels, never 0.
    paint::PatternImage tiny;
    FillPicture(tiny, 3, 2, [](int, int) { return 0xFF123456u; });
    int columns = 0, rows = 0;
    ui::DetectMapGrid(tiny, &columns, &rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
}

TEST(SLObject, ShapesWeldTheirPolesAndWrapTheirNeighbours) {
    const ui::SLGrid grid{16, 8, 64, 32};
    struct Case {
        int topology;
        int facesWithFourNeighbours;
    };
    for (const Case c : {Case{0, 16 * 6}, Case{1, 16 * 6}, Case{2, 16 * 8}, Case{3, 14 * 6}}) {
        SCOPED_TRACE(c.topology);
        PaintScene s;
        EXPECT_EQ(ui::BuildSLObject(s, c.topology, grid, nullptr, nullptr), 0);
        ASSERT_EQ(s.Faces.Count(), 16 * 8);
        int four = 0;
        for (const scene::FacePatch& f : s.Faces) four += LinkedNeighbours(f) == 4;
        EXPECT_EQ(four, c.facesWithFourNeighbours);
        EXPECT_STREQ(s.RenderTargets[0]->Name.c_str(), "SL_RT0");
        EXPECT_STREQ(s.UVSets[0]->Name.c_str(), "SL_UVSet0");
        EXPECT_STREQ(s.Materials[0]->Name.c_str(), "SL_Mtl0");
        EXPECT_STREQ(s.SubObjects[0]->Name.c_str(), "SL_Object0");
        ASSERT_NE(s.RenderTargets[0]->Grid, nullptr);
        EXPECT_EQ(s.Layers.Count(), 2);
        const int perRow = c.topology == 3 ? 17 : 16;
        // (H + 1) rows of records and one seam record per row.
        EXPECT_EQ(s.Corners.Count(), 9 * perRow + 9);
        if (c.topology == 1) {
            // Every record of the first and of the last row shares one position.
            std::set<uint32_t> top, bottom;
            for (int k = 0; k < perRow; ++k) {
                top.insert(s.Corners[k].VertexIndex);
                bottom.insert(s.Corners[8 * perRow + k].VertexIndex);
            }
            EXPECT_EQ(top.size(), 1u);
            EXPECT_EQ(bottom.size(), 1u);
        }
        if (c.topology == 2) {
            // The last row is the first row again.
            for (int k = 0; k < perRow; ++k) EXPECT_EQ(s.Corners[8 * perRow + k].VertexIndex, s.Corners[k].VertexIndex);
        }
        if (c.topology == 3) {
            // The last face of a row has no right neighbour.
            EXPECT_EQ(s.Faces[15].NeighbourRight, -1);
            EXPECT_EQ(s.Faces[16].NeighbourLeft, -1);
        }
    }
    // A second object in the same scene takes the next number and keeps the
    // scene's box and scale.
    PaintScene s;
    ui::BuildSLObject(s, 0, grid, nullptr, nullptr);
    const float scale = s.DisplayScale;
    EXPECT_EQ(ui::BuildSLObject(s, 3, grid, nullptr, nullptr), 1);
    EXPECT_STREQ(s.RenderTargets[1]->Name.c_str(), "SL_RT1");
    EXPECT_EQ(s.Faces.Count(), 2 * 16 * 8);
    EXPECT_EQ(s.Faces[16 * 8].NeighbourRight, 16 * 8 + 1);
    EXPECT_EQ(s.DisplayScale, scale);
}

TEST(SLObject, APositionMapPlacesTheVertices) {
    // Every pixel (red 255, green 128, blue 1): position (0, R, -R) x 50 / R.
    paint::PatternImage map;
    FillPicture(map, 8, 8, [](int, int) { return 0xFFFF8001u; });
    PaintScene s;
    ui::BuildSLObject(s, 3, ui::SLGrid{4, 4, 64, 64}, &map, nullptr);
    const comms::cVec3 p = s.Vertices[s.Corners[7].VertexIndex].Position;
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 50.0f, 1e-4f);
    EXPECT_NEAR(p.z, -50.0f, 1e-4f);
}

}  // namespace

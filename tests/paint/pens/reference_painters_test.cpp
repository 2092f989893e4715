// The painters of the three reference pictures: the plane mapping, the
// sketch symmetry table, the default silhouettes of the sketch mode, the
// wall mesh of an outline and its drawing, and the choice of the current
// painter.

#include "paint/pens/reference_painters.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "comms/widgets/free_viewer.h"

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/widgets/viewer.h"
#include "paint/transform/still_image.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"
#include "tests/comms/render/recording_renderer.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using comms::cVec3;
using paint::RefPainter;
using paint::SImg;

class MeshRecorder : public render_testing::RecordingRenderer {
public:
    int meshDraws = 0, buffers = 0;
    comms::cTextureRecord named;  // handed out for every texture once it has a name
    const comms::cTextureRecord* GetTextureRecord(int) override { return named.name.text ? &named : nullptr; }
    int CreateVertexBuffer(const void*, int) override { return buffers++; }
    int CreateIndexBuffer(const void*, int, int) override { return buffers++; }
    void DrawIndexedBuffers(int, int, int) override { ++meshDraws; }
};

// Three planes of 2 x 2 world units about the origin, in their standard
// placement, seen through an identity view-projection over a 200 x 200 view.
class ReferencePainters : public ::testing::Test {
protected:
    MeshRecorder renderer;
    comms::cViewer viewer;
    paint::StillImage saved[3];
    int savedMode = 0;

    void SetUp() override {
        std::fill(viewer.params.viewport, viewer.params.viewport + 4, 0.0f);
        viewer.params.viewport[2] = viewer.params.viewport[3] = 200;
        viewer.forward = cVec3(0, 0, 1);
        comms::cRender::SetCurrentCamera(&viewer);
        comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
        savedMode = voxel::CurrentVoxMode;
        voxel::CurrentVoxMode = 0;
        voxel::SketchSymmX = voxel::SketchSymmY = voxel::SketchSymmZ = false;
        paint::ReferencePicturesShown = true;
        for (int i = 0; i < 3; ++i) {
            paint::StillImage& p = SImg()[i];
            saved[i].TextureID = p.TextureID, saved[i].Visible = p.Visible;
            p.TextureID = renderer.AddTexture(16, 16);
            p.Visible = true;
            p.flag = 0;
            p.SizeX = p.SizeY = 16;
            p.VisibleSizeX = p.VisibleSizeY = 2;
            p.Center = cVec3(0, 0, 0);
            Release(paint::GetRefPainter(i));
        }
        paint::ActivePaintReceiver = nullptr;
    }
    void TearDown() override {
        paint::ActivePaintReceiver = nullptr;
        for (int i = 0; i < 3; ++i) {
            Release(paint::GetRefPainter(i));
            SImg()[i].TextureID = saved[i].TextureID, SImg()[i].Visible = saved[i].Visible;
        }
        paint::ReferencePicturesShown = false;
        voxel::CurrentVoxMode = savedMode;
        voxel::SketchSymmX = voxel::SketchSymmY = voxel::SketchSymmZ = false;
        comms::cRender::SetCurrentCamera(nullptr);
    }
    static void Release(RefPainter& r) {
        if (r.OwnsPixels) delete[] r.Pixels;
        delete[] r.Backup;
        delete r.WallMesh;
        r.Pixels = r.Backup = nullptr;
        r.WallMesh = nullptr;
        r.Width = r.Height = 1;
        r.SketchActive = false;
        r.GeometryKey = 0;
        r.OutlinePoints.Free();
    }
    static void Square(RefPainter& r) {
        const float corners[4][2] = {{4, 4}, {12, 4}, {12, 12}, {4, 12}};
        r.OutlinePoints.Free();
        for (int i = 0; i < 4; ++i) {
            paint::StrokePoint p{};
            p.pt2D[0] = corners[i][0], p.pt2D[1] = corners[i][1];
            p.LastPoint = i == 3;
            r.OutlinePoints.Add(p);
        }
    }
};

TEST_F(ReferencePainters, ScreenPointsMeetThePlaneAndComeBack) {
    RefPainter& z = paint::GetRefPainter(2);
    z.SyncWithSource();
    EXPECT_EQ(z.Width, 16);
    EXPECT_FALSE(z.Tiles);
    float s[2];
    const float corner[2] = {0, 0}, middle[2] = {8, 8};
    ASSERT_TRUE(z.PictureToScreen(corner, s));
    EXPECT_NEAR(s[0], 0, 1e-4f);  // the picture's first pixel at the top-left
    EXPECT_NEAR(s[1], 0, 1e-4f);
    ASSERT_TRUE(z.PictureToScreen(middle, s));
    EXPECT_NEAR(s[0], 100, 1e-3f);
    EXPECT_NEAR(s[1], 100, 1e-3f);
    const float at[2] = {50, 150};
    float p[2], d[3];
    ASSERT_TRUE(z.ScreenToPicture(at, p, d));
    EXPECT_NEAR(p[0], 4, 1e-4f);
    EXPECT_NEAR(p[1], 12, 1e-4f);
    EXPECT_EQ(d[2], 1.0f);  // the plane's normal
    const float off[2] = {250, 50};
    EXPECT_FALSE(z.ScreenToPicture(off, p, d));
    // The X plane is seen edge on: no meeting.
    RefPainter& x = paint::GetRefPainter(0);
    x.SyncWithSource();
    EXPECT_FALSE(x.ScreenToPicture(at, p, d));
    EXPECT_EQ(p[0], 160.0f);  // left off the picture
}

TEST_F(ReferencePainters, SketchSymmetryMirrorsTheStrokes) {
    struct Case {
        bool x, y, z;
        bool first[3], second[3];
    };
    const Case cases[] = {
        {true, false, false, {false, true, true}, {false, false, false}},
        {false, true, false, {false, false, false}, {true, false, true}},
        {false, false, true, {true, false, false}, {false, true, false}},
    };
    for (const Case& c : cases) {
        voxel::SketchSymmX = c.x, voxel::SketchSymmY = c.y, voxel::SketchSymmZ = c.z;
        paint::GetRefPainter(1).SyncWithSource();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(paint::GetRefPainter(i).MirrorFirst, c.first[i]) << c.x << c.y << c.z << " plane " << i;
            EXPECT_EQ(paint::GetRefPainter(i).MirrorSecond, c.second[i]) << c.x << c.y << c.z << " plane " << i;
        }
    }
}

TEST_F(ReferencePainters, SketchModeLoadsTheDefaultSilhouettes) {
    for (int i = 0; i < 3; ++i) SImg()[i].TextureID = -1;
    voxel::CurrentVoxMode = 32;
    RefPainter& r = paint::GetRefPainter(0);
    r.SyncWithSource();
    EXPECT_TRUE(r.GreyMask);
    EXPECT_TRUE(r.OpaqueWhite);
    const char* const names[3] = {"textures/x.png", "textures/y.png", "textures/z.png"};
    for (int i = 0; i < 3; ++i) {
        bool loaded = false;
        for (const std::string& l : renderer.textureLoads) loaded |= l.find(names[i]) != std::string::npos;
        EXPECT_TRUE(loaded) << names[i];
        EXPECT_NE(SImg()[i].TextureID, -1);
        EXPECT_EQ(SImg()[i].flag, 0);  // read by its painter at once
        const RefPainter& p = paint::GetRefPainter(i);
        ASSERT_NE(p.Pixels, nullptr);
        EXPECT_EQ(p.Width, 256);  // the texture's size; no file behind it: empty
        EXPECT_EQ(p.Pixels[0], 0u);
        EXPECT_TRUE(p.OwnsPixels);
    }
    // A second frame loads nothing more.
    const size_t loads = renderer.textureLoads.size();
    r.SyncWithSource();
    EXPECT_EQ(renderer.textureLoads.size(), loads);
}

TEST_F(ReferencePainters, TheWallSweepsTheOutlineThroughTheSketchDepth) {
    RefPainter& r = paint::GetRefPainter(2);
    r.BeginStroke();
    ASSERT_NE(r.Pixels, nullptr);
    // An empty outline: no wall.
    r.BuildWallFromOutline();
    EXPECT_EQ(r.WallMesh, nullptr);
    Square(r);
    r.BuildWallFromOutline();
    ASSERT_NE(r.WallMesh, nullptr);
    comms::StaticMesh& m = *r.WallMesh;
    EXPECT_EQ(m.GetNumVertices(), 8);
    EXPECT_EQ(m.GetNumIndices(), 24);
    EXPECT_EQ(renderer.ShaderKey(m.GetShader()).rfind("shadowbox_realtime|", 0), 0u);
    const uint32_t* idx = m.indexData32;
    const uint32_t first[6] = {0, 2, 1, 2, 1, 3}, last[6] = {6, 0, 7, 0, 7, 1};  // the loop closes
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(idx[i], first[i]) << i;
        EXPECT_EQ(idx[18 + i], last[i]) << i;
    }
    const float* v = reinterpret_cast<const float*>(m.vertexData);
    // The planes reach z -1..1; widened by half on both sides.
    EXPECT_FLOAT_EQ(v[2], -2.0f);
    EXPECT_FLOAT_EQ(v[6 + 2], 2.0f);
    EXPECT_FLOAT_EQ(v[0], -0.5f);  // picture x 4 of 16 across 2 units
    EXPECT_FLOAT_EQ(v[1], 0.5f);   // rows run down the plane
    // The first point's normal is across the outline's tangent (12,4)-(4,12).
    const float n[3] = {v[3], v[4], v[5]};
    EXPECT_NEAR(std::hypot(n[0], n[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(n[0], -n[1], 1e-5f);
}

TEST_F(ReferencePainters, WallsNeedTwoShownPlanesAndAHiddenOneIsWhite) {
    for (int i = 0; i < 3; ++i) {
        paint::GetRefPainter(i).BeginStroke();
        paint::GetRefPainter(i).SketchActive = true;
    }
    RefPainter& r = paint::GetRefPainter(0);
    // A change of the planes rebuilds the walls from the traced outline;
    // after that the squares are put in and the frame is drawn again.
    const auto frame = [&] {
        r.Draw();
        for (int i = 0; i < 3; ++i) {
            Square(paint::GetRefPainter(i));
            paint::GetRefPainter(i).BuildWallFromOutline();
        }
        renderer.meshDraws = 0;
        renderer.Clear();
        r.Draw();
    };
    SImg()[1].Visible = SImg()[2].Visible = false;
    frame();
    EXPECT_EQ(renderer.meshDraws, 0);  // one plane shown
    SImg()[2].Visible = true;
    frame();
    EXPECT_EQ(renderer.meshDraws, 2);  // the walls of planes 0 and 2
    // Plane 0's wall is cut by plane 1 (hidden: white, 4096 wide) and plane 2.
    const comms::StaticMesh& wall = *paint::GetRefPainter(0).WallMesh;
    bool white = false;
    for (const std::string& l : renderer.textureLoads) white |= l.find("textures/white.dds") != std::string::npos;
    EXPECT_TRUE(white);
    EXPECT_NE(wall.textures[0], SImg()[1].TextureID);
    EXPECT_EQ(wall.textures[1], SImg()[2].TextureID);
    bool hidden = false;
    for (const auto& c : renderer.constants)
        if (c.name == "uvTrans1" && c.values.size() == 16)
            for (float e : c.values) hidden |= std::fabs(std::fabs(e) - 1.0f / 4096) < 1e-7f;
    EXPECT_TRUE(hidden);
}

// In sketch mode the orbit turns about the middle of the shown planes'
// centres; the eye does not move. A hidden plane's centre does not count.
TEST_F(ReferencePainters, SketchViewTurnsAboutTheShownPlanes) {
    comms::cFreeViewer orbit;
    orbit.UpdateFromOrbit();
    comms::cRender::SetCurrentCamera(&orbit);
    SImg()[0].Center = cVec3(1, 0, 0);
    SImg()[1].Center = cVec3(0, 2, 0);
    SImg()[2].Center = cVec3(0, 0, 30);
    SImg()[2].Visible = false;
    RefPainter& r = paint::GetRefPainter(0);
    const cVec3 eye = orbit.params.eye;
    r.Draw();  // not in sketch mode: the pivot stays
    EXPECT_NE(orbit.centre, cVec3(0.5f, 1, 0));
    r.SketchActive = true;
    r.Draw();
    EXPECT_NEAR(orbit.centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(orbit.centre.y, 1.0f, 1e-6f);
    EXPECT_NEAR(orbit.centre.z, 0.0f, 1e-6f);
    EXPECT_NEAR(orbit.params.eye.Distance(eye), 0.0f, 1e-4f);
    r.SketchActive = false;
    comms::cRender::SetCurrentCamera(&viewer);
}

// The file behind a texture may have changed since: only the part both share
// is read, and a painted stroke undoes on a painter that is not current.
TEST_F(ReferencePainters, AChangedFileFillsOnlyTheSharedPartAndStrokesUndo) {
    const std::string folder = testing_support::MakeTempDir("quil_refpaint_");
    const std::string path = folder + "/wide.png";
    comms::cImage image;
    ui::InitImageRGBA8(image, 32, 8);
    std::fill(reinterpret_cast<uint32_t*>(image.data), reinterpret_cast<uint32_t*>(image.data) + 32 * 8, 0xFF2040C0u);
    ASSERT_TRUE(ui::SaveImageFile(image, path.c_str()));
    renderer.named.name = path.c_str();
    RefPainter& r = paint::GetRefPainter(2);
    r.BeginStroke();  // the texture is 16 x 16
    ASSERT_NE(r.Pixels, nullptr);
    ASSERT_EQ(r.Width, 16);
    int filled = 0;
    for (int i = 0; i < 16 * 16; ++i) filled += r.Pixels[i] != 0;
    EXPECT_EQ(filled, 16 * 8);  // eight rows of the file; the rest stays empty
    const uint32_t before = r.Pixels[0];

    app::SetUserDataFolderForTesting(folder.c_str());
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::RegisterUndoMakers();
    r.Pixels[0] = 0x01020304u;
    r.PushUndo();
    ASSERT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_EQ(paint::ActivePaintReceiver, nullptr);
    scene::UndoStep();
    EXPECT_EQ(r.Pixels[0], before);
    WaitForAsyncWrites();
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    app::SetUserDataFolderForTesting("");
    renderer.named.name = "";
    testing_support::RemoveTree(folder);
}

TEST_F(ReferencePainters, TheShownPlaneFacingTheViewBestTakesTheStrokes) {
    SImg()[2].Visible = false;
    paint::PickReferencePainter();
    EXPECT_EQ(paint::ActivePaintReceiver, &paint::GetRefPainter(1));  // both edge on: any shown one, the later
    SImg()[2].Visible = true;
    paint::PickReferencePainter();
    EXPECT_EQ(paint::ActivePaintReceiver, &paint::GetRefPainter(2));
    for (int i = 0; i < 3; ++i) SImg()[i].Visible = false;
    paint::PickReferencePainter();
    EXPECT_EQ(paint::ActivePaintReceiver, &paint::GetRefPainter(2));  // left as it was
    EXPECT_FALSE(paint::GetRefPainter(2).StaysCurrent());
}

}  // namespace

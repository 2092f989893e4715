// Models opened on the OpenGL renderer: one opened as the command line opens
// it is imported per pixel into the application's scene, the camera is fitted
// to it, it fills a plausible share of the view and looks the same after a
// save and a reload of the scene file; one imported for Ptex painting shows
// every face's texels in the face's own rectangle of its plane, takes its
// texture into layer 1, and renews its patches' base normals after a
// displacement map is loaded onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "comms/io/io_hooks.h"
#include "io/exchange/import_questions.h"
#include "io/foreign/ptex_maps.h"
#include "paint/layers/layers.h"
#include "scene/draw/dirty_faces.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_render.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/picture_codecs.h"
#include "tests/support/plate_obj.h"
#include "tests/support/tga_bytes.h"
#include "tests/support/temp_files.h"
#include "ui/file_commands/map_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/texture_files.h"

namespace scene {
namespace {

using gl_testing::GLWindow;

class ModelRoad : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        comms::RenderSystem::ResetForNewRenderer();
        ResetSceneDrawState();
        ResetDirtyFaceRenderer();
        files = testing_support::MakeTempDir("quil_model_road_");
        app::SetUserDataFolderForTesting(files.c_str());
        // What the program writes beside itself (the packer's log) goes to
        // the user's copy of the program folder, as in a user's run, not
        // into the program folder the test reads from.
        comms::cIO::SetWriteFolder(files.c_str());
        const float viewport[4] = {0, 0, float(kSize), float(kSize)};
        camera.SetLookAt(comms::cVec3(0, 0, 10), comms::cVec3(0, 0, 0), 40.0f, viewport, 0.1f, 100.0f);
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        if (started) {
            AppScene.Clear(true);
            FreeUndoMakers();
            comms::cRender::SetCurrentCamera(nullptr);
            ResetSceneDrawState();
            ResetDirtyFaceRenderer();
            comms::RenderSystem::ResetForNewRenderer();
            app::SetUserDataFolderForTesting("");
            testing_support::RemoveTree(files);
        }
        GLWindow::TearDown();
    }
    // Draws the application's scene over grey; the share of pixels it
    // covered.
    double DrawnShare(comms::cImage& screen, int viewMode = 0) {
        const comms::cColor grey(0.25f, 0.25f, 0.25f, 1);
        Renderer()->Clear(true, true, &grey, 1.0f);
        SceneViewMode = viewMode;
        AppScene.DrawScene();
        SceneViewMode = 0;
        EXPECT_TRUE(Renderer()->ReadScreen(&screen));
        int covered = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                int p[3];
                Pixel(screen, x, y, p);
                if (std::abs(p[0] - 64) + std::abs(p[1] - 64) + std::abs(p[2] - 64) > 12) ++covered;
            }
        return double(covered) / double(kSize * kSize);
    }

    // A cube of side 2 from the origin, six quads each mapped onto the
    // whole UV square, written as cube.obj in the test's folder.
    std::string WriteCubeObj() const {
        const std::string path = files + "/cube.obj";
        std::ofstream obj(path);
        for (int i = 0; i < 8; ++i) obj << "v " << 2 * (i & 1) << " " << 2 * ((i >> 1) & 1) << " " << 2 * (i >> 2) << "\n";
        obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
        const int quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
        for (const auto& q : quads) obj << "f " << q[0] << "/1 " << q[1] << "/2 " << q[2] << "/3 " << q[3] << "/4\n";
        return path;
    }

    comms::cViewer camera;
    std::string files;
};

TEST_F(ModelRoad, AnOpenedModelIsFramedDrawnAndReopenedAlike) {
    // 10 x 10 quads over a square of side 4 around (7, 7, 1), facing +z.
    std::string obj;
    const int n = 10;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "v " + std::to_string(5 + 0.4 * i) + " " + std::to_string(5 + 0.4 * j) + " 1\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) obj += "vt " + std::to_string(0.1 * i) + " " + std::to_string(0.1 * j) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
                   std::to_string(b) + " " + std::to_string(c) + "/" + std::to_string(c) + " " + std::to_string(d) +
                   "/" + std::to_string(d) + "\n";
        }
    const std::string path = files + "/plate.obj";
    std::ofstream(path) << obj;

    testing_support::ModalAnswers answers({1});
    OpenFromCommandLine(path.c_str());
    ASSERT_EQ(AppScene.Faces.Count(), n * n) << gl_testing::LogText();
    ASSERT_EQ(AppScene.RenderTargets.Count(), 1);
    ASSERT_NE(AppScene.RenderTargets[0]->Grid, nullptr);

    // The fitted camera looks at the model's middle, the model well inside
    // (its colour, unlit).
    comms::cImage screen;
    const double share = DrawnShare(screen, 3);
    EXPECT_GT(share, 0.15) << gl_testing::LogText();
    EXPECT_LT(share, 0.9);
    int centre[3], corner[3];
    Pixel(screen, kSize / 2, kSize / 2, centre);
    Pixel(screen, 2, 2, corner);
    EXPECT_GT(std::abs(centre[0] - 64) + std::abs(centre[1] - 64) + std::abs(centre[2] - 64), 12);
    EXPECT_NEAR(corner[0], 64, 4);

    const std::string saved = files + "/plate.qx";
    ASSERT_TRUE(SaveSceneFile(AppScene, saved.c_str()));
    ASSERT_TRUE(LoadSceneFile(AppScene, saved.c_str())) << gl_testing::LogText();
    EXPECT_EQ(AppScene.Faces.Count(), n * n);
    comms::cImage again;
    const double shareAgain = DrawnShare(again, 3);
    EXPECT_NEAR(shareAgain, share, 0.01);
}

// A cube of side 2 imported for micro-vertex painting with one smoothed
// subdivision level: with "PRESERVE_POSITIONS" its eight corners stay where
// the file put them; without it the smoothing draws each corner in to 4/9 of
// the way along every axis (corner rule (F + 2R + (n - 3)P) / n with n = 3,
// face points 2/3 and edge midpoints 1/3 from the corner).
TEST_F(ModelRoad, PreservedPositionsKeepTheCornersOfASmoothedModel) {
    const std::string path = WriteCubeObj();
    struct Case {
        bool preserve;
        float inward;  // how far each corner ends up from the file's corner, per axis
    };
    for (const Case c : {Case{true, 0.0f}, Case{false, 4.0f / 9.0f}}) {
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) {
            if (auto* q = dynamic_cast<io::AskAboutUV_class*>(ui::Dialog().DialogRecord)) {
                q->SMOOTH_OBJECT = true;
                q->PRESERVE_POSITIONS = c.preserve;
                q->CARCASS_RES = 1;
                q->MESH_RESOLUTION = 0.01f;
            }
        };
        ASSERT_TRUE(AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, false)) << gl_testing::LogText();
        ASSERT_GT(AppScene.Faces.Count(), 6) << c.preserve;
        // Every axis starts at 0, so the model keeps its file position.
        ASSERT_EQ(AppScene.ModelShift.x, 0.0f);
        // The micro-vertex build settles the cell vertices within 0.02.
        auto at = [&](int bit) { return bit ? 2.0f - c.inward : c.inward; };
        for (int i = 0; i < 8; ++i) {
            const comms::cVec3 corner(at(i & 1), at((i >> 1) & 1), at(i >> 2));
            float nearest = 1e9f;
            for (const SceneVertex& v : AppScene.Vertices) {
                const comms::cVec3 d = v.Position - corner;
                nearest = std::min(nearest, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            }
            EXPECT_LT(nearest, 0.03f) << "preserve " << c.preserve << ", corner " << i;
        }
    }
}

// A model imported for Ptex painting: every face's texels land inside the
// face's own rectangle of its plane's colour texture.
TEST_F(ModelRoad, APtexModelsFacesEachShowTheirTexelsInTheirOwnRectangle) {
    std::string obj;
    const int n = 6;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "v " + std::to_string(-2 + 4.0 * i / n) + " " + std::to_string(-2 + 4.0 * j / n) + " 0\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                   std::to_string(d) + "\n";
        }
    const std::string path = files + "/plate.obj";
    std::ofstream(path) << obj;
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, true)) << gl_testing::LogText();
    ASSERT_GT(AppScene.Faces.Count(), 0);
    PaintScene& s = AppScene;
    // Each imported quad is one group of N x N faces, N > 1 after the
    // subdivision, and every face knows the polygon it was cut from.
    ASSERT_EQ(s.SubFaceLists.Count(), n * n);
    for (int g = 0; g < s.SubFaceLists.Count(); ++g) {
        const SubFaceList& list = *s.SubFaceLists[g];
        ASSERT_GT(list.GridWidth, 1) << g;
        ASSERT_EQ(list.Faces.count, list.GridWidth * list.GridWidth) << g;
        for (int k = 0; k < list.Faces.count; ++k) EXPECT_EQ(s.MapFaceIndex(list.Faces[k]), g);
    }
    // Faces inside the plate have all four neighbours (the pens walk them).
    int linked = 0;
    for (const FacePatch& p : s.Faces)
        linked += p.NeighbourBelow >= 0 && p.NeighbourAbove >= 0 && p.NeighbourLeft >= 0 && p.NeighbourRight >= 0;
    EXPECT_GT(linked, s.Faces.Count() * 9 / 10);

    // Every face's texels are in its own rectangle of the plane's colour
    // texture: the pixel under the middle of each rectangle was written.
    for (int f = 0; f < s.Faces.Count(); ++f) s.SetFaceDirty(f);
    s.UpdateDirtyFaces(false, -1);
    ASSERT_EQ(s.RenderTargets.Count(), 1);
    const MRenderTarget& rt = *s.RenderTargets[0];
    comms::cImage texture;
    ASSERT_TRUE(comms::cRender::ReadRenderTarget(rt.Textures[kColourTexture], &texture));
    ASSERT_EQ(texture.width, rt.rtSizeX);
    int blank = 0;
    for (int f = 0; f < s.Faces.Count(); ++f) {
        ASSERT_GT(s.Faces[f].Width, 0) << f;
        DynArray<int> corners;
        s.GetFaceCorners(f, corners);
        ASSERT_EQ(corners.NValues, 4) << f;
        float u = 0, v = 0, u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (int c : corners) {
            u += s.Corners[c].U / 4, v += s.Corners[c].V / 4;
            u0 = std::min(u0, s.Corners[c].U), u1 = std::max(u1, s.Corners[c].U);
            v0 = std::min(v0, s.Corners[c].V), v1 = std::max(v1, s.Corners[c].V);
        }
        // The micro-vertices cover the face's rectangle texel for texel.
        EXPECT_NEAR((u1 - u0) * float(texture.width), float(s.Faces[f].Width), 0.01f) << f;
        EXPECT_NEAR((v1 - v0) * float(texture.height), float(s.Faces[f].Height), 0.01f) << f;
        const int x = int(u * float(texture.width)), y = int(v * float(texture.height));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < texture.width && y < texture.height) << f;
        // The read-back rows run from the other end of the texture.
        const uint8_t* px = texture.data + (size_t(texture.height - 1 - y) * size_t(texture.width) + size_t(x)) * 4;
        blank += (px[0] | px[1] | px[2]) == 0;
    }
    EXPECT_EQ(blank, 0);

    // A colour map exported to a Ptex file and imported again gives every
    // texel of every face back, the border rows and columns included.
    for (int f = 0; f < s.Faces.Count(); ++f)
        for (int t = 0; t < s.Faces[f].Width * s.Faces[f].Height; ++t)
            s.Faces[f].MicroVertices[t].Color = uint32_t(f * 4099 + t * 7 + 1) & 0xFFFFFFu,
            s.Faces[f].MicroVertices[t].Weight = 1.0f;
    const std::string ptx = files + "/plate.ptx";
    ASSERT_TRUE(io::cMeshPtex_Encode(s, ptx.c_str(), 0));
    for (int f = 0; f < s.Faces.Count(); ++f)
        if (FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true))
            for (int t = 0; t < s.Faces[f].Width * s.Faces[f].Height; ++t) b->Data[t].Color = 0, b->Data[t].Opacity = 0;
    ASSERT_TRUE(io::cMeshPtex_Decode(s, ptx.c_str(), 0));
    int wrong = 0;
    for (int f = 0; f < s.Faces.Count(); ++f) {
        const FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, false);
        ASSERT_TRUE(b && b->Data) << f;
        for (int t = 0; t < s.Faces[f].Width * s.Faces[f].Height; ++t)
            wrong += (b->Data[t].Color & 0xFFFFFFu) != (uint32_t(f * 4099 + t * 7 + 1) & 0xFFFFFFu) ||
                     b->Data[t].Opacity != 1.0f;
    }
    EXPECT_EQ(wrong, 0);
}

// A textured plate of 2 x 2 quads imported for Ptex painting, without
// smoothing, one subdivision level: every face's patch has the size its
// quad's rectangle gives it, and its material's texture's colours go into
// layer 1 of the face, texel by texel, over mid-grey in the current layer, so
// that the model shows its textures.
TEST_F(ModelRoad, APtexImportPutsTheTexturesColoursIntoLayerOneAtTheRectanglesSize) {
    // The lower row of quads is of material "skin", the upper row of "sky".
    std::string plate = testing_support::PlateObj(2);
    size_t third = plate.find("\nf ");
    for (int k = 0; k < 2; ++k) third = plate.find("\nf ", third + 1);
    plate.insert(third + 1, "usemtl sky\n");
    const std::string path = files + "/plate.obj";
    std::ofstream(path) << "mtllib plate.mtl\nusemtl skin\n" << plate;
    std::ofstream(files + "/plate.mtl") << "newmtl skin\nmap_Kd plate.tga\nnewmtl sky\nmap_Kd sky.tga\n";
    // One colour per quarter of the skin's texture (rows from the bottom),
    // each with three different channels; quad (i, j) of the plate is mapped
    // onto quarter (i, j). The sky's texture is of one colour.
    using Rgb = std::array<uint8_t, 3>;
    const Rgb quarter[2][2] = {{Rgb{200, 40, 90}, Rgb{30, 170, 60}}, {Rgb{70, 110, 230}, Rgb{250, 200, 10}}};
    const Rgb sky{10, 130, 245};
    std::ofstream(files + "/plate.tga", std::ios::binary)
        << testing_support::Tga24(512, 512, [&](int row, int col) { return quarter[row / 256][col / 256]; });
    std::ofstream(files + "/sky.tga", std::ios::binary) << testing_support::Tga24(64, 64, [&](int, int) { return sky; });
    testing_support::RegisterPictureCodecs();

    struct Case {
        float millions;  // the budget asked for
        int side;        // texels a side of each face
    };
    // The sizes worked out by hand: the four quads' opposite sides sum to 2
    // each way (total 16). For 20,000 the spacing starts at sqrt(16 / 20000);
    // the six passes (2/E texels a side, rounded, to the smallest power of
    // two p with 3p/2 at least that) take it through 71, 141, 113, 101, 95
    // and 98 texels, and the head-room of 1.22 to 79: 64 texels a quad, 32
    // for each of the 2 x 2 faces cut from it. For 10 million every pass asks
    // for more than 256 N = 512: 512 a quad, 256 a face (more than 16,000
    // micro-vertices, which the import's own sizing may give).
    for (const Case c : {Case{0.02f, 32}, Case{10.0f, 256}}) {
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) {
            if (auto* q = dynamic_cast<io::AskAboutUV_Ptex*>(ui::Dialog().DialogRecord)) {
                q->SMOOTH_OBJECT = false;
                q->CARCASS_RES = 1;
                q->MESH_RESOLUTION = c.millions;
            }
        };
        ASSERT_TRUE(AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, true)) << gl_testing::LogText();
        PaintScene& s = AppScene;
        ASSERT_EQ(s.SubFaceLists.Count(), 4);
        ASSERT_EQ(s.Faces.Count(), 16);
        ASSERT_NE(s.CurrentLayerId, 1);
        int wrongSize = 0, unfrozen = 0, wrongColour = 0, wrongOpacity = 0, wrongGrey = 0, wrongShown = 0;
        for (int quad = 0; quad < 4; ++quad) {
            const SubFaceList& group = *s.SubFaceLists[quad];
            ASSERT_EQ(group.GridWidth, 2);
            const Rgb& q = quad < 2 ? quarter[0][quad] : sky;
            const uint32_t expected = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | uint32_t(q[2]);
            for (int cell = 0; cell < 4; ++cell) {
                const int f = group.Faces[cell];
                const FacePatch& p = s.Faces[f];
                wrongSize += p.Width != c.side || p.Height != c.side;
                const FaceLayerBlock* texture = paint::GetFaceLayerData(s, f, 1, false);
                const FaceLayerBlock* current = paint::GetCurrentLayerData(s, f, false);
                ASSERT_TRUE(p.MicroVertices && texture && texture->Data && current && current->Data) << f;
                for (int k = 0; k < p.Width * p.Height; ++k) {
                    unfrozen += p.MicroVertices[k].Freeze != 0.0f;
                    wrongOpacity += texture->Data[k].Opacity != 1.0f;
                    wrongGrey += (current->Data[k].Color & 0xFFFFFFu) != 0x808080u || current->Data[k].Opacity != 1.0f;
                    // The quad's outermost texels, when finer than the
                    // texture, blend in the quarter next to it.
                    const int column = (cell % 2) * p.Width + k % p.Width, row = (cell / 2) * p.Height + k / p.Width;
                    if (column == 0 || row == 0 || column == 2 * p.Width - 1 || row == 2 * p.Height - 1) continue;
                    wrongColour += (texture->Data[k].Color & 0xFFFFFFu) != expected;
                    // The opaque texture over the grey: the model shows it.
                    wrongShown += (p.MicroVertices[k].Color & 0xFFFFFFu) != expected;
                }
            }
        }
        EXPECT_EQ(wrongSize, 0) << c.millions;
        EXPECT_EQ(unfrozen, 0) << c.millions;
        EXPECT_EQ(wrongColour, 0) << c.millions;
        EXPECT_EQ(wrongOpacity, 0) << c.millions;
        EXPECT_EQ(wrongGrey, 0) << c.millions;
        EXPECT_EQ(wrongShown, 0) << c.millions;
    }
}
// A displacement map loaded onto a model imported for Ptex painting moves its
// surface: the next redraw of the faces gives every micro-vertex of every
// patch the bilinear blend of the normals of its face's four corners as its
// base normal (the import left the normals taken from the positions, which
// turn only at the cube's edges).
TEST_F(ModelRoad, ADisplacementMapLoadedOntoAPtexModelRenewsThePatchBaseNormals) {
    const std::string path = WriteCubeObj();
    {
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) {
            if (auto* q = dynamic_cast<io::AskAboutUV_Ptex*>(ui::Dialog().DialogRecord)) {
                q->SMOOTH_OBJECT = false;
                q->CARCASS_RES = 1;
                q->MESH_RESOLUTION = 0.02f;
            }
        };
        ASSERT_TRUE(AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, true)) << gl_testing::LogText();
    }
    PaintScene& s = AppScene;
    ASSERT_EQ(s.Faces.Count(), 24);
    // How far each patch's base normals are from the blend of its corners'
    // normals, at most.
    auto farthestFromCornerBlend = [&s] {
        float farthest = 0.0f;
        for (int f = 0; f < s.Faces.Count(); ++f) {
            const FacePatch& p = s.Faces[f];
            DynArray<int> corners;
            EXPECT_EQ(s.GetFaceCorners(f, corners), 4);
            comms::cVec3 n[4];
            for (int k = 0; k < 4; ++k) n[k] = s.Normals[int(s.Corners[corners[k]].NormalIndex)];
            for (int j = 0; j < p.Height; ++j)
                for (int i = 0; i < p.Width; ++i) {
                    const float u = (i + 0.5f) / p.Width, v = (j + 0.5f) / p.Height;
                    comms::cVec3 blend = n[0] + (n[1] - n[0]) * u + (n[3] - n[0]) * v + (n[0] + n[2] - n[1] - n[3]) * (u * v);
                    blend.Normalize();
                    const comms::cVec3 d = p.MicroVertices[j * p.Width + i].BaseNormal - blend;
                    farthest = std::max(farthest, d.Length());
                }
        }
        return farthest;
    };
    ASSERT_GT(farthestFromCornerBlend(), 0.1f);

    // "Load displacement map" with a map of green 160 (an 8-bit picture:
    // a quarter of the coefficient outward) and coefficient 0.2.
    std::ofstream(files + "/depth.tga", std::ios::binary)
        << testing_support::Tga24(64, 64, [](int, int) { return std::array<uint8_t, 3>{90, 160, 40}; });
    testing_support::RegisterPictureCodecs();
    // The picture loader the program gives the engine at its start.
    const comms::io_hooks::Table savedHooks = comms::io_hooks::Get();
    comms::io_hooks::Get().loadImageRGBA = [](comms::cImage& image, const char* file) {
        return ui::LoadImageRGBA(image, file);
    };
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = files + "/depth.tga";
        return a;
    };
    dialogs.input = [](const win32::InputBoxRequest&, std::string* out) {
        *out = "0.2";
        return true;
    };
    testing_support::ModalAnswers answers({1, 1, 1});
    const bool imported = ui::ImportDisplacementCommand();
    comms::io_hooks::Get() = savedHooks;
    ASSERT_TRUE(imported);
    s.UpdateDirtyFaces(false, -1);
    EXPECT_FALSE(s.NormalsDirty);
    EXPECT_LT(farthestFromCornerBlend(), 1e-4f);
}

}  // namespace
}  // namespace scene

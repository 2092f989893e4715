// Models into the paint scene: the per-pixel import with its question and
// texture sizes, the reference import, the micro-vertex and Ptex sizes, the
// command line with the real imports, and deleting faces afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "io/exchange/import_settings.h"
#include "io/exchange/model_import.h"
#include "io/exchange/resize_records.h"
#include "ClassEngine/slider_range.h"
#include "paint/strokes/dab_faces.h"
#include "retopo/uv/uv_map_tool.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/import_texture_sizes.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/file/micro_vertex_import.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "scene/file/uv_layout_import.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"
#include "tests/support/modal_answers.h"
#include "tests/support/picture_codecs.h"
#include "tests/support/tga_bytes.h"
#include "tests/support/temp_files.h"

namespace scene {

bool ParseDisplacementEntryForTesting(const char* text, float texelScale, std::string* file, float* scale,
                                      bool* absolute);

namespace {

// An OBJ of n x n unit quads in the x-y plane at x0..x0+n, y 0..n, z = 5,
// with texture coordinates over the unit square; quads of the right half
// use material "b" when twoMaterials.
std::string GridObj(int n, float x0, bool twoMaterials = false) {
    std::string s;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) s += "v " + std::to_string(x0 + i) + " " + std::to_string(j) + " 5\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            s += "vt " + std::to_string(float(i) / n) + " " + std::to_string(float(j) / n) + "\n";
    s += "usemtl a\n";
    for (int half = 0; half < (twoMaterials ? 2 : 1); ++half) {
        if (half == 1) s += "usemtl b\n";
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                if (twoMaterials && (i < n / 2) != (half == 0)) continue;
                const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
                s += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
                     std::to_string(b) + " " + std::to_string(c) + "/" + std::to_string(c) + " " +
                     std::to_string(d) + "/" + std::to_string(d) + "\n";
            }
    }
    return s;
}

class ModelImport : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing_support::MakeTempDir("quil_model_import_");
        app::SetUserDataFolderForTesting(folder.c_str());
        ui::opt::RecentFiles().ResetMembers(&ui::opt::RecentFiles());
        comms::SetLogListener(&ModelImport::Listen);
        Log().clear();
    }
    void TearDown() override {
        comms::SetLogListener(nullptr);
        AppScene.Clear(true);
        FreeUndoMakers();
        ui::opt::RecentFiles().ResetMembers(&ui::opt::RecentFiles());
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    static std::string& Log() {
        static std::string text;
        return text;
    }
    static void Listen(const char* line) { Log() += line; }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Newest() {
        std::string entry;
        ui::NewestRecentFile(&entry);
        return entry;
    }

    std::string folder;
};

TEST_F(ModelImport, TextureSizeRecordsAndSubdivisionChoices) {
    EXPECT_EQ(io::TextureSizeIndexFor(1000), 5);
    EXPECT_EQ(io::TextureSizeIndexFor(300), 4);
    EXPECT_EQ(io::TextureSizeIndexFor(1), 1);
    EXPECT_EQ(io::TextureSizeIndexFor(40000), 11);
    EXPECT_EQ(io::TextureSizeOfIndex(11, 0), 16384);
    EXPECT_EQ(io::TextureSizeOfIndex(0, 300), 300);
    EXPECT_EQ(io::TextureSizeOfIndex(0, -4), 1);

    io::ImpUV2 row;
    EXPECT_EQ(row.GetMemberMask(), 1);
    row.TEXTURE_SIZE_X = 0;
    EXPECT_EQ(row.GetMemberMask(), 3);  // "CUSTOM_SIZE_X" shown, not "CUSTOM_SIZE_Y"

    struct Case {
        int faces;
        std::vector<std::string> entries;
    };
    for (const Case& c : {Case{300000, {"NOSUBD", "#1200000"}},
                          Case{10000, {"NOSUBD", "#40000", "#160000", "#640000", "#2560000"}}}) {
        io::FillImportEnumerators(c.faces);
        Enumerator* e = EnumeratorRegistry::GetOrCreate("INSUBD");
        ASSERT_EQ(e->GetCount(), int(c.entries.size())) << c.faces;
        for (int i = 0; i < e->GetCount(); ++i) EXPECT_EQ(e->GetName(i), c.entries[size_t(i)]);
    }
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("DPTEXTURE_SIZE_ENUM")->GetCount(), 10);
}

// A resize row of a micro-vertex set: its budget is a slider of 0.3 to 20
// million texels and every row ends with the separator line.
TEST_F(ModelImport, ResizeRowsShowTheBudgetSliderAndASeparator) {
    io::ImpUVSet2 row;
    row.RegisterMembers();
    std::vector<std::string> names;
    for (int i = 0; i < row.GetMemberCount(); ++i) names.push_back(row.GetMemberName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"UVSetName", "MESH_RESOLUTION", "TEXTURE_SIZE_X", "TEXTURE_SIZE_Y", "D"}));
    ASSERT_GE(row.GetMemberCount(), 2);
    BaseClass* handler = row.GetMemberHandler(1);
    ASSERT_NE(handler, nullptr);
    EXPECT_STREQ(handler->GetClassName(), "CtrlFSlider");
    const auto* range = static_cast<const FloatSliderRange*>(row.GetMemberExtra(1));
    ASSERT_NE(range, nullptr);
    EXPECT_FLOAT_EQ(range->minimum, 0.3f);
    EXPECT_FLOAT_EQ(range->maximum, 20.0f);
    EXPECT_FLOAT_EQ(range->defaultValue, 4.0f);
}

TEST_F(ModelImport, TheQuestionNamesMapsNotFoundAndStandsZUpFilesUpright) {
    // A model whose materials name one map that is there and one that is not
    // (the picture codecs as the program registers them, so the one there reads).
    testing_support::RegisterPictureCodecs();
    Write("here.tga", testing_support::Tga24(2, 2, [](int, int) { return std::array<uint8_t, 3>{230, 120, 20}; }));
    Write("two.mtl", "newmtl a\nmap_Kd here.tga\nnewmtl b\nmap_Kd maps/gone.png\n");
    const std::string obj = Write("two.obj", "mtllib two.mtl\n" + GridObj(2, 0.0f, true));
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(AppScene.ImportModel(nullptr, obj.c_str()));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("gone.png"), std::string::npos) << answers.asked[0];
        EXPECT_EQ(answers.asked[0].find("here.tga"), std::string::npos) << answers.asked[0];
        EXPECT_EQ(answers.asked[0].find("FILE_KEEPS_Z_UP"), std::string::npos) << answers.asked[0];
    }
    // A Z-up wedge as Blender writes STL: 3 tall along Z, its front corner
    // toward -Y. Upright, it is 3 tall along Y with that corner toward the
    // camera (+Z); left lying, it stays as the file has it.
    const std::string stl = Write("wedge.stl",
                                  "solid w\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 -1 3\n"
                                  "endloop\nendfacet\nendsolid w\n");
    for (bool upright : {true, false}) {
        SCOPED_TRACE(upright);
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) {
            EXPECT_TRUE(io::ImportSettings().StandZUpright);  // offered for STL
            io::ImportSettings().StandZUpright = upright;
        };
        ASSERT_TRUE(AppScene.ImportModel(nullptr, stl.c_str()));
        ASSERT_EQ(answers.asked.size(), 1u);
        // The text says the file keeps Z up (its key where no language is loaded).
        EXPECT_NE(answers.asked[0].find("FILE_KEEPS_Z_UP"), std::string::npos) << answers.asked[0];
        ASSERT_EQ(AppScene.Vertices.Count(), 3);
        comms::cVec3 low = AppScene.Vertices[0].Position, high = low, tip = low;
        for (int i = 0; i < 3; ++i) {
            const comms::cVec3& p = AppScene.Vertices[i].Position;
            low = comms::cVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = comms::cVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            if (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) > std::fabs(tip.x) + std::fabs(tip.y) + std::fabs(tip.z))
                tip = p;
        }
        if (upright) {
            EXPECT_NEAR(high.y - low.y, 3.0f, 1e-5f);
            EXPECT_NEAR(high.z - low.z, 1.0f, 1e-5f);
            EXPECT_NEAR(tip.z, high.z, 1e-5f);  // the front corner nearest the camera
        } else {
            EXPECT_NEAR(high.z - low.z, 3.0f, 1e-5f);
            EXPECT_NEAR(high.y - low.y, 1.0f, 1e-5f);
        }
    }
}

TEST_F(ModelImport, PerPixelImportAsksAndBuildsTexturesAndNeighbours) {
    const std::string path = Write("grid.obj", GridObj(2, 2.0f));
    testing_support::ModalAnswers answers({1});
    // While the question is open the rows keep in step with the first one.
    int synced = -1;
    answers.onAsk = [&](const std::string&) {
        io::DPSettings& s = io::ImportSettings();
        for (int i = 0; i < 2; ++i) s.UVSets.Add(new io::ImpUV2());
        s.UVSets[0]->TEXTURE_SIZE_X = 6;
        synced = SyncImportTextureSizes();
        EXPECT_EQ(s.UVSets[1]->TEXTURE_SIZE_X, 6);
        EXPECT_EQ(s.UVSets[2]->TEXTURE_SIZE_Y, 6);
        s.UVSets.RemoveMember(2);
        s.UVSets.RemoveMember(1);
        s.UVSets[0]->TEXTURE_SIZE_X = s.UVSets[0]->TEXTURE_SIZE_Y = 3;  // 256 x 256
    };
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"ImportForDP_HINT|ImportForDP"}));
    ASSERT_EQ(answers.widths.size(), 1u);
    EXPECT_GE(answers.widths[0], 525.0f);  // with the frame's border
    EXPECT_LE(answers.widths[0], 545.0f);
    EXPECT_EQ(synced, 1);
    EXPECT_EQ(Newest(), "(dp)" + path);
    BaseClass *rows = nullptr, *copy = nullptr;
    EXPECT_FALSE(io::ImportTextureSizeRecords(&rows, &copy));

    ASSERT_EQ(AppScene.Faces.Count(), 4);
    ASSERT_EQ(AppScene.RenderTargets.Count(), 1);
    const MRenderTarget& rt = *AppScene.RenderTargets[0];
    ASSERT_NE(rt.Grid, nullptr);
    EXPECT_EQ(rt.Grid->Width, 256);
    EXPECT_EQ(rt.Grid->Height, 256);
    EXPECT_EQ(io::LargestTextureWidth, 256);
    EXPECT_TRUE(AppScene.GeometryReady);
    EXPECT_EQ(PaintModelFileName(), path);

    // The minimum y is exactly 0: x and z are centred, y stays.
    EXPECT_FLOAT_EQ(AppScene.ModelShift.x, 3.0f);
    EXPECT_FLOAT_EQ(AppScene.ModelShift.y, 0.0f);
    EXPECT_FLOAT_EQ(AppScene.ModelShift.z, 5.0f);
    EXPECT_FLOAT_EQ(AppScene.SourcePositions[0].x, 2.0f);
    EXPECT_FLOAT_EQ(AppScene.Vertices[0].Position.x, -1.0f);
    EXPECT_NEAR(AppScene.DisplayScale, 1024.0f / std::sqrt(8.0f), 1e-3f);

    // Faces 0 1 / 2 3 (row by row from y = 0): edge 1 (bottom) below, edge 2
    // right, edge 3 above, edge 4 left.
    struct Links {
        int below, right, above, left;
    };
    const Links expected[4] = {{-1, 1, 2, -1}, {-1, -1, 3, 0}, {0, 3, -1, -1}, {1, -1, -1, 2}};
    for (int f = 0; f < 4; ++f) {
        const FacePatch& face = AppScene.Faces[f];
        EXPECT_EQ(face.NeighbourBelow, expected[f].below) << f;
        EXPECT_EQ(face.NeighbourRight, expected[f].right) << f;
        EXPECT_EQ(face.NeighbourAbove, expected[f].above) << f;
        EXPECT_EQ(face.NeighbourLeft, expected[f].left) << f;
    }
}

// A UV sphere of radius 1 as modelling tools write it: the seam and the poles
// repeat their vertices; inward: the faces wind clockwise seen from outside.
std::string SphereObj(bool inward, int open = 0) {
    const int S = 12, R = 6;
    std::string s;
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i <= S; ++i) {
            const double th = M_PI * j / R, ph = 2 * M_PI * i / S;
            s += "v " + std::to_string(std::sin(th) * std::cos(ph)) + " " + std::to_string(std::cos(th)) + " " +
                 std::to_string(std::sin(th) * std::sin(ph)) + "\n";
        }
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i <= S; ++i) s += "vt " + std::to_string(double(i) / S) + " " + std::to_string(1.0 - double(j) / R) + "\n";
    int skipped = 0;
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < S; ++i) {
            if (j == R / 2 && skipped < open) {
                ++skipped;
                continue;
            }
            const int a = j * (S + 1) + i + 1, b = a + 1, c = a + S + 2, d = a + S + 1;
            std::vector<int> loop = inward ? std::vector<int>{a, d, c, b} : std::vector<int>{a, b, c, d};
            s += "f";
            for (int k : loop) s += " " + std::to_string(k) + "/" + std::to_string(k);
            s += "\n";
        }
    return s;
}

// A PLY whose vertices carry colours (binary, as scanners and Blender write
// it) comes in with them in the colour layer: in the middle of each face
// the layer shows the mean of its three corners' colours, and near a corner
// that corner's colour. The colours are the file's bytes, three channels
// apart.
TEST_F(ModelImport, APlyWithVertexColoursComesInPainted) {
    const float points[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    const uint8_t rgb[4][3] = {{200, 30, 10}, {20, 210, 40}, {5, 60, 220}, {240, 200, 30}};
    std::string ply =
        "ply\nformat binary_little_endian 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nelement face 2\n"
        "property list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < 4; ++i) {
        ply.append(reinterpret_cast<const char*>(points[i]), 12);
        ply.append(reinterpret_cast<const char*>(rgb[i]), 3);
    }
    for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{0, 2, 3}}) {
        ply += char(3);
        ply.append(reinterpret_cast<const char*>(t.data()), 12);
    }
    const std::string path = Write("painted.ply", ply);
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    }
    ASSERT_EQ(AppScene.Faces.Count(), 2);
    ASSERT_EQ(AppScene.RenderTargets.Count(), 1);
    MicroVertexGrid* grid = AppScene.RenderTargets[0]->Grid;
    ASSERT_NE(grid, nullptr);
    auto channels = [](uint32_t c) { return std::array<int, 3>{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; };
    for (int f = 0; f < 2; ++f) {
        std::vector<int> loop = LoopOf(AppScene, f);
        ASSERT_EQ(loop.size(), 4u);
        loop.pop_back();
        float cu = 0, cv = 0;
        double mean[3] = {0, 0, 0};
        for (int c : loop) {
            const FaceCorner& corner = AppScene.Corners[c];
            cu += corner.U / 3, cv += corner.V / 3;
            ASSERT_LT(corner.VertexIndex, 4u);
            for (int k = 0; k < 3; ++k) mean[k] += rgb[corner.VertexIndex][k] / 3.0;
        }
        TileLayerTexel texel{};
        grid->SampleUV(cu, cv, AppScene.CurrentLayerId, &texel, false);
        const std::array<int, 3> middle = channels(texel.Colour);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(middle[k], mean[k], 4.0) << "face " << f << " channel " << k;
        for (int c : loop) {
            const FaceCorner& corner = AppScene.Corners[c];
            const float u = 0.9f * corner.U + 0.1f * cu, v = 0.9f * corner.V + 0.1f * cv;
            grid->SampleUV(u, v, AppScene.CurrentLayerId, &texel, false);
            const std::array<int, 3> near = channels(texel.Colour);
            for (int k = 0; k < 3; ++k) {
                const double want = 0.9 * rgb[corner.VertexIndex][k] + 0.1 * mean[k];
                EXPECT_NEAR(near[k], want, 12.0) << "face " << f << " vertex " << corner.VertexIndex << " channel " << k;
            }
        }
    }
}

TEST_F(ModelImport, AModelTurnedInsideOutIsOfferedTurnedOver) {
    struct Case {
        const char* name;
        std::string obj;
        bool offered;
    };
    const Case cases[] = {{"inward sphere", SphereObj(true), true},
                          {"outward sphere", SphereObj(false), false},
                          {"inward sphere with a hole", SphereObj(true, 1), false},
                          {"plate", GridObj(2, 0), false}};
    for (const Case& c : cases) {
        const std::string path = Write("model.obj", c.obj);
        testing_support::ModalAnswers answers({1});
        bool offered = !c.offered;
        answers.onAsk = [&](const std::string&) { offered = io::ImportSettings().InvertNormals; };
        ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str())) << c.name;
        EXPECT_EQ(offered, c.offered) << c.name;
        if (c.name == std::string("plate")) continue;
        // Either sphere ends up facing out, or the holed one as it came: the
        // normal at the vertex on +x.
        int plusX = -1;
        for (int v = 0; v < AppScene.Vertices.Count(); ++v)
            if (AppScene.Vertices[v].Position.x > 0.99f) plusX = v;
        ASSERT_GE(plusX, 0);
        for (int k = 0; k < AppScene.Corners.Count(); ++k)
            if (int(AppScene.Corners[k].VertexIndex) == plusX) {
                const float nx = AppScene.Normals[int(AppScene.Corners[k].NormalIndex)].x;
                EXPECT_EQ(nx > 0, c.offered || std::string(c.name) == "outward sphere") << c.name;
                break;
            }
    }
}

// Opening a model starts the autosave interval again, as opening a scene does.
TEST_F(ModelImport, OpeningAModelRestartsTheAutosaveInterval) {
    const std::string path = Write("grid.obj", GridObj(2, 2.0f));
    testing_support::ModalAnswers answers({1});
    app::ResetFrameState();
    app::Frame().autosaveClock = app::Ticks() - 3600000;  // an hour ago: long due
    app::Frame().autosaveClockSet = true;
    const uint32_t before = app::Ticks();
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    EXPECT_LT(app::Frame().autosaveClock - before, 600000u);  // restarted during the import
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, app::Ticks(), nullptr));
    app::ResetFrameState();
}

TEST_F(ModelImport, CancelMissingFilesAndModelsWithoutFaces) {
    testing_support::ModalAnswers answers({2});
    const std::string grid = Write("grid.obj", GridObj(2, 0));
    EXPECT_FALSE(AppScene.ImportModel(nullptr, grid.c_str()));
    EXPECT_EQ(AppScene.Faces.Count(), 0);
    EXPECT_EQ(answers.asked.size(), 1u);

    const std::string points = Write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    EXPECT_FALSE(AppScene.ImportModel(nullptr, points.c_str()));
    EXPECT_FALSE(AppScene.ImportModel(nullptr, (folder + "/missing.obj").c_str()));
    EXPECT_NE(Log().find("Can't open file"), std::string::npos);
    EXPECT_EQ(answers.asked.size(), 1u);  // no question for either
    EXPECT_EQ(AppScene.Faces.Count(), 0);
}

TEST_F(ModelImport, DisplacementEntries) {
    std::string file;
    float scale = 0;
    bool absolute = true;
    ParseDisplacementEntryForTesting("-bm 0.5 x.tif", 4.0f, &file, &scale, &absolute);
    EXPECT_EQ(file, "x.tif");
    EXPECT_FLOAT_EQ(scale, 0.125f);
    EXPECT_FALSE(absolute);
    ParseDisplacementEntryForTesting("d.EXR", 4.0f, &file, &scale, &absolute);
    EXPECT_EQ(file, "d.EXR");
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_TRUE(absolute);
}

TEST_F(ModelImport, ReferenceImportShowsMissingTexturesGrey) {
    const std::string mtl = Write("ref.mtl", "newmtl a\nmap_Kd missing.png\n");
    const std::string path = Write("ref.obj", "mtllib ref.mtl\n" + GridObj(1, 1.0f));
    AppScene.ImportReferenceModel(nullptr, path.c_str());
    EXPECT_EQ(Newest(), "(ref)" + path);
    ASSERT_EQ(AppScene.Faces.Count(), 1);
    ASSERT_EQ(AppScene.RenderTargets.Count(), 1);
    EXPECT_STREQ(AppScene.RenderTargets[0]->ExtTextureName.c_str(), "Textures\\grey.dds");
    EXPECT_TRUE(AppScene.RenderTargets[0]->UseExternalTexture);
    EXPECT_FLOAT_EQ(AppScene.ModelShift.x, 1.5f);
}

TEST_F(ModelImport, PtexTexelSizes) {
    int w = 0, h = 0;
    PtexQuadTexels(20, 24, 1.0f, 1, &w, &h);  // sides 10 and 12
    EXPECT_EQ(w, h);
    PtexQuadTexels(20, 40, 1.0f, 1, &w, &h);  // sides 10 and 20
    EXPECT_NE(w, h);
    EXPECT_EQ(PtexSideTexels(3, 1), 2);
    EXPECT_EQ(PtexSideTexels(4, 1), 4);
    EXPECT_EQ(PtexSideTexels(3, 2), 4);
    EXPECT_EQ(PtexSideTexels(1e9, 1), 256);  // 256 texels, then the power of two
}

TEST_F(ModelImport, UVLayoutImportMatchesTheModelFirst) {
    int count = 0;
    EXPECT_EQ(UVImportLevels(1000, 4000, 16000, &count), 2);  // 4,000 then 16,000
    EXPECT_EQ(count, 16000);
    EXPECT_EQ(UVImportLevels(1000, 3000, 3000, &count), 1);  // triangles: three quads each
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(UVImportLevels(1000, 4000, 1000, &count), 0);
    EXPECT_EQ(count, 1000);

    const std::string path = Write("grid.obj", GridObj(2, 0));
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    std::vector<float> before;
    for (const FaceCorner& c : AppScene.Corners) before.push_back(c.U), before.push_back(c.V);

    // The same file: the UVs are taken over as they are.
    EXPECT_TRUE(AppScene.ImportUVLayout(path.c_str()));
    std::vector<float> after;
    for (const FaceCorner& c : AppScene.Corners) after.push_back(c.U), after.push_back(c.V);
    EXPECT_EQ(after, before);

    // One vertex more than the scene has: refused.
    const std::string more = Write("more.obj", GridObj(2, 0) + "v 9 9 9\n");
    EXPECT_FALSE(AppScene.ImportUVLayout(more.c_str()));
    EXPECT_FALSE(AppScene.ImportUVLayout((folder + "/missing.obj").c_str()));
    // Taking the layout over cannot be undone: it asks first.
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"ImportForDP_HINT|ImportForDP", "IMPORTUV|SELECT_SMOOTHING",
                                                       "UV_NO_UNDO|UV_SET_WARN", "IMPORTUV|INCORRECT_UV_INPUT"}));
}

TEST_F(ModelImport, CommandLineTakesTheRealImports) {
    const std::string path = Write("head.obj", GridObj(2, 0));
    testing_support::ModalAnswers answers({1});
    OpenFromCommandLine(path.c_str());
    EXPECT_EQ(AppScene.Faces.Count(), 4);
    ASSERT_EQ(AppScene.RenderTargets.Count(), 1);
    EXPECT_NE(AppScene.RenderTargets[0]->Grid, nullptr);

    OpenFromCommandLine(("-ref " + path).c_str());
    EXPECT_EQ(AppScene.Faces.Count(), 4);
    EXPECT_EQ(AppScene.RenderTargets[0]->Grid, nullptr);
    EXPECT_EQ(Newest(), "(ref)" + path);

    // The micro-vertex question, answered "Ok": its preset subdivides the 4
    // faces to the last count below 60,000 (16,384).
    OpenFromCommandLine(("-mv " + path).c_str());
    EXPECT_EQ(Newest(), path);
    EXPECT_EQ(AppScene.Faces.Count(), 16384);

    Log().clear();
    OpenFromCommandLine((folder + "/missing.obj").c_str());
    EXPECT_EQ(AppScene.Faces.Count(), 0);
    EXPECT_NE(Log().find("Can't open file"), std::string::npos);
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"ImportForDP_HINT|ImportForDP", "REMAIN_UV_MAPPING|OBJ_READING",
                                                       "CMDLINE_OPEN_FAILED|CMDLINE_OPEN_FAILED_HDR"}));
}

// The micro-vertex import gives every face its grid over the face's own
// corners: micro-vertices inside the face's bounds, normals of unit length
// facing the grid's +z, and the model where it was (not folded to a point).
TEST_F(ModelImport, MicroVertexImportGivesEveryFaceItsGrid) {
    const std::string path = Write("head.obj", GridObj(2, 0));
    testing_support::ModalAnswers answers({1});
    OpenFromCommandLine(("-mv " + path).c_str());
    ASSERT_EQ(AppScene.Faces.Count(), 16384);
    comms::cBounds model = comms::cBounds::Empty();
    for (const SceneVertex& v : AppScene.Vertices) model.Extend(v.Position);
    EXPECT_GT(model.max.x - model.min.x, 0.0f);
    for (int f = 0; f < AppScene.Faces.Count(); ++f) {
        const FacePatch& face = AppScene.Faces[f];
        ASSERT_NE(face.MicroVertices, nullptr) << "face " << f;
        ASSERT_GT(face.Width, 0);
        ASSERT_GT(face.Height, 0);
        comms::cBounds corners = comms::cBounds::Empty();
        ForEachLoopEntry(AppScene, f, [&](int c) {
            corners.Extend(AppScene.Vertices[int(AppScene.Corners[c].VertexIndex)].Position);
        });
        for (int k = 0; k < face.Width * face.Height; ++k) {
            const PatchMicroVertex& m = face.MicroVertices[k];
            const float slack = 1e-3f * (model.max.x - model.min.x);
            ASSERT_GE(m.Position.x, corners.min.x - slack) << "face " << f << " k " << k << " w " << face.Width << " corners " << corners.min.x << ".." << corners.max.x;
            ASSERT_LE(m.Position.x, corners.max.x + slack) << "face " << f;
            ASSERT_NEAR(m.Normal.Length(), 1.0f, 1e-3f);
            ASSERT_GT(std::fabs(m.Normal.z), 0.99f);
        }
    }
}

// What the pen finds of the paint model: the four neighbour links of every
// face, and the faces that the dabs of a line around the model gather, in
// the order each dab gathers them (the flood fill walks the links; the box
// gatherer takes the faces from the cell grid).
struct PenView {
    std::vector<std::vector<int>> links, dabs;
};

PenView WhatThePenFinds(PaintScene& s, int gatherMode) {
    PenView out;
    for (const FacePatch& f : s.Faces)
        out.links.push_back({f.NeighbourBelow, f.NeighbourRight, f.NeighbourAbove, f.NeighbourLeft});
    const int savedMode = ui::opt::PickVertMode2;
    ui::opt::PickVertMode2 = gatherMode;
    paint::ResetStrokeState();
    paint::Stroke.Scene = &s;
    // About 24 dabs spread over the faces, each at the middle of its face and
    // as wide as two faces of the sphere's belt.
    for (int f = 0; f < s.Faces.Count(); f += std::max(1, s.Faces.Count() / 24)) {
        comms::cVec3 sum(0, 0, 0);
        int n = 0;
        ForEachLoopEntry(s, f, [&](int c) {
            sum += s.Vertices[int(s.Corners[c].VertexIndex)].Position;
            ++n;
        });
        const comms::cVec3 p = sum * (s.DisplayScale / float(n));
        comms::cVec3 normal = p;
        normal.Normalize();
        s.PenHit.Point = p;
        s.PenHit.Face = f;
        s.PenHit.Hit = 1;
        paint::Stroke.Pick = &s.PenHit;
        paint::Stroke.PrevPoint = paint::Stroke.CurPoint = p;
        paint::Stroke.PenNormal = normal;
        paint::Stroke.ViewDir = normal * -1.0f;
        paint::Stroke.Radius = paint::Stroke.PrevRadius = 0.5f * s.DisplayScale;
        paint::ApplyStrokeOperation();
        const auto& faces = paint::DabFaceSet.Faces;
        out.dabs.emplace_back(faces.Values, faces.Values + faces.NValues);
        // The box gatherer lists the faces cell by cell: what counts is
        // which faces it finds.
        if (gatherMode == 0) std::sort(out.dabs.back().begin(), out.dabs.back().end());
    }
    paint::DabFaceSet.ClearLists();
    paint::ResetStrokeState();
    ui::opt::PickVertMode2 = savedMode;
    return out;
}

// A model saved and opened again is the model the pen knew: every face is
// linked to the faces across its edges as the import linked it, and a line
// of dabs gathers the same faces, with the flood fill of the default pen
// after either import and with the box gatherer after the per-pixel one (the
// micro-vertex import sizes its cell grid from the model's own box, the
// reader from the box of the vertices it reads, and a box reaches a face
// more or less at its rim).
TEST_F(ModelImport, AReopenedModelGivesThePenTheFacesTheImportGave) {
    struct Case {
        const char* name;
        bool microVertices;
    };
    for (const Case& c : {Case{"per pixel", false}, Case{"micro-vertex", true}}) {
        SCOPED_TRACE(c.name);
        const std::string model = Write("ball.obj", SphereObj(false)), qx = folder + "/ball.qx";
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [](const std::string&) {
            io::DPSettings& d = io::ImportSettings();
            for (int i = 0; i < d.UVSets.Count(); ++i) d.UVSets[i]->TEXTURE_SIZE_X = d.UVSets[i]->TEXTURE_SIZE_Y = 3;
        };
        if (c.microVertices) OpenFromCommandLine(("-mv " + model).c_str());
        else ASSERT_TRUE(AppScene.ImportModel(nullptr, model.c_str()));
        ASSERT_GT(AppScene.Faces.Count(), 0);
        PenView imported[2] = {WhatThePenFinds(AppScene, 0), WhatThePenFinds(AppScene, 1)};
        // Across the sphere the dabs gather more than the face under them.
        int wide = 0;
        for (const std::vector<int>& dab : imported[1].dabs) wide += dab.size() > 1;
        EXPECT_GT(wide, int(imported[1].dabs.size()) / 2);

        ASSERT_TRUE(SaveSceneFile(AppScene, qx.c_str()));
        AppScene.Clear(true);
        ASSERT_TRUE(LoadSceneFile(AppScene, qx.c_str()));
        for (int mode = c.microVertices ? 1 : 0; mode < 2; ++mode) {
            const PenView reopened = WhatThePenFinds(AppScene, mode);
            EXPECT_TRUE(reopened.links == imported[mode].links) << "the faces' neighbour links differ";
            EXPECT_TRUE(reopened.dabs == imported[mode].dabs) << "gatherer " << mode << ": the dabs gather other faces";
        }
        AppScene.Clear(true);
    }
}

TEST_F(ModelImport, MicroVertexImportReLaysOverlappingUVIslands) {
    // Two separate quads over the same texture square.
    std::string obj;
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 4; ++k)
            obj += "v " + std::to_string(3 * q + (k == 1 || k == 2)) + " " + std::to_string(int(k >= 2)) + " 0\n";
    obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    obj += "f 1/1 2/2 3/3 4/4\nf 5/1 6/2 7/3 8/4\n";
    const std::string path = Write("overlap.obj", obj);
    testing_support::ModalAnswers answers({1});  // the offered choice: keep the clusters, re-laid
    OpenFromCommandLine(("-mv " + path).c_str());
    ASSERT_GT(AppScene.Faces.Count(), 0);
    EXPECT_FALSE(AppScene.HasUVProblems(-1));
    for (const FaceCorner& c : AppScene.Corners) {
        EXPECT_TRUE(c.U >= 0 && c.U < 1 && c.V >= 0 && c.V < 1) << c.U << ", " << c.V;
    }
}

// What the import leaves out of a model is told in one box after the
// import question: the faces the reader dropped and each texture not taken,
// with why.
TEST_F(ModelImport, TexturesAndFacesLeftOutAreNamedWithWhy) {
    Write("empty.png", "");
    Write("cut.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // The normal and displacement maps of the used material are told too.
    Write("flat_normal.png", std::string("\x89PNG\r\n\x1a\n", 8));
    Write("depth.tga", "");
    Write("grid.mtl", "newmtl a\nmap_Kd missing.png\nnewmtl b\nmap_Kd " + folder + "/empty.png\nnewmtl c\nmap_Kd " +
                          folder + "/cut.png\nmap_bump " + folder + "/flat_normal.png\ndisp " + folder + "/depth.tga\n");
    std::string obj = "mtllib grid.mtl\n" + GridObj(2, 0, true);
    obj += "usemtl c\nf 1/1 2/2 5/5\nf 1/1 2/2 99/1\n";
    const std::string path = Write("grid.obj", obj);
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    ASSERT_EQ(answers.asked.size(), 2u);  // the import question, then the note
    // The question names the map that is not there; the note the ones that
    // are there but cannot be used, the cut one with its reader's reason.
    EXPECT_NE(answers.asked[0].find("missing.png"), std::string::npos) << answers.asked[0];
    const std::string& box = answers.asked[1];
    for (const char* part : {"FACES_LEFT_OUT 1 of its 6 faces were left out", "TEXTURES_NOT_TAKEN",
                             "empty.png: PICTURE_EMPTY", "cut.png: its PNG data cannot be decoded",
                             "flat_normal.png: its PNG data cannot be decoded", "depth.tga: PICTURE_EMPTY"})
        EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
    EXPECT_EQ(box.find("missing.png"), std::string::npos) << box;
    // A model read whole with its textures asks nothing more.
    answers.asked.clear();
    ASSERT_TRUE(AppScene.ImportModel(nullptr, Write("plain.obj", GridObj(2, 0)).c_str()));
    EXPECT_EQ(answers.asked.size(), 1u);
}

// A texture read in part (a JPEG cut short, whose lower rows come out grey)
// is taken, and the box after the import names it with what it lacks,
// beside the model's own damage; whole textures ask nothing more.
TEST_F(ModelImport, ATextureReadInPartIsNamedInTheBoxAfterTheImport) {
    testing_support::RegisterPictureCodecs();
    comms::cImage noise;
    noise.Create(comms::cImage::Rgb8, 256, 256, 1, 1);
    uint32_t seed = 7;
    for (int i = 0; i < 256 * 256 * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.data[i] = uint8_t(seed >> 24);
    }
    const std::string whole = folder + "/whole.jpg";
    ASSERT_TRUE(comms::cIO::SaveImage(whole.c_str(), noise));
    const std::string bytes = testing_support::ReadFile(whole);
    ASSERT_GT(bytes.size(), 10000u);
    Write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 5));
    Write("cut_normal.jpg", bytes.substr(0, bytes.size() / 2));
    Write("grid.mtl", "newmtl a\nmap_Kd " + folder + "/cut.jpg\nmap_bump " + folder + "/cut_normal.jpg\n");
    const std::string path = Write("grid.obj", "mtllib grid.mtl\n" + GridObj(2, 0));
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    ASSERT_EQ(answers.asked.size(), 2u);  // the import question, then the note
    const std::string& box = answers.asked[1];
    EXPECT_EQ(box.rfind(path + "\n", 0), 0u) << box;
    for (const std::string& part :
         {"TEXTURES_DAMAGED\n" + folder + "/cut.jpg: its JPEG data ends after about ",
          "\n" + folder + "/cut_normal.jpg: its JPEG data ends after about "})
        EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
    EXPECT_EQ(box.find("TEXTURES_NOT_TAKEN"), std::string::npos) << box;

    answers.asked.clear();
    Write("whole.mtl", "newmtl a\nmap_Kd " + whole + "\n");
    ASSERT_TRUE(AppScene.ImportModel(nullptr, Write("whole.obj", "mtllib whole.mtl\n" + GridObj(2, 0)).c_str()));
    EXPECT_EQ(answers.asked.size(), 1u);
}

// A model file that holds less than it promises opens with what it holds,
// and the box after the import names the file and what was missing.
TEST_F(ModelImport, ACutModelFileOpensWhatItHoldsAndSaysSo) {
    std::string stl(80, ' ');
    const uint32_t declared = 8;
    stl.append(reinterpret_cast<const char*>(&declared), 4);
    for (int i = 0; i < 4; ++i) {
        const float x = float(i);
        const float facet[12] = {0, 0, 1, x, 0, 0, x + 1, 0, 0, x, 1, 0};
        stl.append(reinterpret_cast<const char*>(facet), 48);
        stl.append(2, '\0');
    }
    const std::string path = Write("cut.stl", stl);
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    EXPECT_EQ(AppScene.Faces.Count(), 4);
    ASSERT_EQ(answers.asked.size(), 2u);  // the import question, then the note
    const std::string& box = answers.asked[1];
    EXPECT_EQ(box.rfind(path + "\n", 0), 0u) << box;
    EXPECT_NE(box.find("MODEL_FILE_DAMAGED it holds 4 of the 8 triangles its header announces."), std::string::npos)
        << box;
}

TEST_F(ModelImport, BrokenFilesOnTheCommandLineAreLoggedAndLeftAlone) {
    testing_support::ModalAnswers answers({1});
    CurrentSceneName.Set("");
    // A sound scene to cut in half.
    ASSERT_TRUE(AppScene.ImportModel(nullptr, Write("sound.obj", GridObj(2, 0)).c_str()));
    const std::string scene = folder + "/half.qx";
    ASSERT_TRUE(SaveSceneFile(AppScene, scene.c_str()));
    std::string bytes;
    {
        std::ifstream in(scene, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.resize(bytes.size() / 2);
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << bytes;

    struct Case {
        std::string path;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {folder + "/missing.obj", "Can't open file"},
        {Write("empty.obj", ""), "is empty"},
        {Write("cut.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2"), "has no faces"},
        {Write("range.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n"), "Bad mesh"},
        {Write("flat.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                           "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                           "0 0 0\n1 0 0\n0 1 0\n3 0 0 0\n"),
         "none of its 1 faces has three different corners"},
        {scene, "Loading"},
    };
    for (const Case& c : cases) {
        std::string before;
        {
            std::ifstream in(c.path, std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        Log().clear();
        const size_t asked = answers.asked.size();
        OpenFromCommandLine(("\"" + c.path + "\"").c_str());
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.path << "\n" << Log();
        // A box names the file, and the program goes on; for the cut scene,
        // whose first half is kept, the box lists what was lost.
        ASSERT_EQ(answers.asked.size(), asked + 1) << c.path;
        const std::string& box = answers.asked.back();
        if (c.path == scene) EXPECT_NE(box.find("cut by the end of the file"), std::string::npos) << box;
        else if (c.path.find("flat.ply") != std::string::npos)
            EXPECT_EQ(box, "CMDLINE_OPEN_FAILED\nnone of its 1 faces has three different corners.|CMDLINE_OPEN_FAILED_HDR");
        else if (c.path.find("range.obj") != std::string::npos)
            // A model the reader refused says why.
            EXPECT_EQ(box, "CMDLINE_OPEN_FAILED\nnone of its 1 faces can be used (corner 3 names position 8 of 3)."
                           "|CMDLINE_OPEN_FAILED_HDR");
        else EXPECT_EQ(box, "CMDLINE_OPEN_FAILED|CMDLINE_OPEN_FAILED_HDR") << c.path;
        EXPECT_TRUE(CurrentSceneName.IsEmpty()) << c.path;  // a save cannot write over it
        std::string after;
        {
            std::ifstream in(c.path, std::ios::binary);
            after.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(after, before) << c.path;
    }
    EXPECT_EQ(answers.asked.size(), 1u + cases.size());  // the sound model's question, then a box each
}

TEST_F(ModelImport, DeletingFacesRenumbersEverything) {
    const std::string path = Write("two.obj", GridObj(2, 0, true));
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str()));
    ASSERT_EQ(AppScene.Materials.Count(), 2);
    ASSERT_EQ(AppScene.Faces.Count(), 4);
    ASSERT_EQ(AppScene.RenderTargets.Count(), 2);
    // Faces of "a" are the left column (0 and 1), of "b" the right (2 and 3).
    EXPECT_EQ(AppScene.Faces[2].Material, 1);

    // The UV tool follows the scene: its faces of "b" are in UV set 1.
    retopo::UV_map_Tool& uvTool = retopo::GlobalUVMapTool();
    uvTool.MeshFromScene = true;
    uvTool.Mesh.BuildFromPaintScene(AppScene, 1);

    // A material's delete command answered "Yes" deletes its faces.
    answers.answers = {1};
    AppScene.Materials[0]->DeleteElm();
    // The only UV set left is 0, in the UV tool's mesh as well.
    ASSERT_GT(uvTool.Mesh.Faces.Count(), 0);
    for (const retopo::ClusteredFace& f : uvTool.Mesh.Faces) EXPECT_EQ(f.UVSet, 0);
    for (const retopo::UVVertex& v : uvTool.Mesh.UVVerts) EXPECT_EQ(v.UVSet, 0);
    uvTool.MeshFromScene = false;
    ASSERT_EQ(AppScene.Faces.Count(), 2);
    EXPECT_EQ(AppScene.Materials.Count(), 1);
    EXPECT_EQ(AppScene.UVSets.Count(), 1);
    EXPECT_EQ(AppScene.RenderTargets.Count(), 1);
    EXPECT_EQ(AppScene.Faces[0].Material, 0);
    EXPECT_EQ(AppScene.Faces[0].RenderTarget, 0);
    EXPECT_EQ(AppScene.Vertices.Count(), 6);
    EXPECT_EQ(AppScene.SourcePositions.Count(), 6);
    // The old faces 2 and 3 are now 0 and 1, still linked to each other.
    EXPECT_EQ(AppScene.Faces[0].NeighbourAbove, 1);
    EXPECT_EQ(AppScene.Faces[1].NeighbourBelow, 0);
    EXPECT_EQ(AppScene.Faces[0].NeighbourLeft, -1);
    EXPECT_EQ(AppScene.CountPolygons(), 2);

    DynArray<int> all;
    all.Add(0), all.Add(1), all.Add(1);  // a face listed twice goes once
    AppScene.PreviewImageIndex = 3;
    AppScene.DeleteFaces(all);
    EXPECT_EQ(AppScene.Faces.Count(), 0);
    EXPECT_EQ(AppScene.Corners.Count(), 0);
    EXPECT_EQ(AppScene.Vertices.Count(), 0);
    EXPECT_EQ(AppScene.Normals.Count(), 0);
    EXPECT_EQ(AppScene.UVSets.Count(), 0);
    EXPECT_EQ(AppScene.Materials.Count(), 0);
    EXPECT_EQ(AppScene.SubObjects.Count(), 0);
    EXPECT_EQ(AppScene.RenderTargets.Count(), 0);
    EXPECT_EQ(AppScene.PreviewImageIndex, 0);
}

// "Keep the normals" keeps the normals a file carries and no others: a
// sphere whose file has none is shaded by the normals its faces give, turned
// over or not, and one whose file gives them (tilted on purpose, so they
// differ from what the faces give) keeps the file's own. The truth is the
// unit sphere's: at the vertex on +x the outward normal is +x.
TEST_F(ModelImport, KeepTheNormalsKeepsOnlyTheNormalsTheFileCarries) {
    const std::string tilted = "vn 0.6 0.8 0\n";  // one normal for every corner
    struct Case {
        const char* name;
        std::string obj;
        bool fileNormal;
    };
    std::string withNormals;
    {
        // The outward sphere with every corner on the one tilted normal.
        std::string base = SphereObj(false);
        std::string out;
        size_t at = 0;
        while (at < base.size()) {
            const size_t end = base.find('\n', at);
            std::string line = base.substr(at, end - at);
            at = end + 1;
            if (line.rfind("f ", 0) == 0) {
                std::string f = "f";
                size_t p = 2;
                while (p < line.size()) {
                    size_t q = line.find(' ', p);
                    if (q == std::string::npos) q = line.size();
                    f += " " + line.substr(p, q - p) + "/1";
                    p = q + 1;
                }
                line = f;
            }
            out += line + "\n";
        }
        withNormals = tilted + out;
    }
    const Case cases[] = {{"outward sphere without normals", SphereObj(false), false},
                          {"inward sphere without normals, offered turned over", SphereObj(true), false},
                          {"outward sphere with the file's normals", withNormals, true}};
    for (const Case& c : cases) {
        const std::string path = Write("model.obj", c.obj);
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) { io::ImportSettings().LockNormals = true; };
        ASSERT_TRUE(AppScene.ImportModel(nullptr, path.c_str())) << c.name;
        io::ImportSettings().LockNormals = false;
        int plusX = -1;
        for (int v = 0; v < AppScene.Vertices.Count(); ++v)
            if (AppScene.Vertices[v].Position.x > 0.99f) plusX = v;
        ASSERT_GE(plusX, 0) << c.name;
        int checked = 0;
        for (int k = 0; k < AppScene.Corners.Count(); ++k) {
            if (int(AppScene.Corners[k].VertexIndex) != plusX) continue;
            const comms::cVec3 n = AppScene.Normals[int(AppScene.Corners[k].NormalIndex)];
            if (c.fileNormal) {
                EXPECT_NEAR(n.x, 0.6f, 1e-4f) << c.name;
                EXPECT_NEAR(n.y, 0.8f, 1e-4f) << c.name;
            } else {
                EXPECT_GT(n.x, 0.95f) << c.name << ": normal " << n.x << " " << n.y << " " << n.z;
            }
            ++checked;
        }
        EXPECT_GT(checked, 0) << c.name;
    }
}

}  // namespace
}  // namespace scene

// The model export: the options record and its file, the map file names,
// the export driver over a two-material model with a codec that keeps what
// it is given, the export mesh, and the subdivided OBJ writer.

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <cmath>
#include <map>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/image.h"
#include "comms/io/meshio.h"
#include "comms/io/sample_image.h"
#include "comms/io/image_codecs.h"
#include "comms/io/polymesh.h"
#include "comms/widgets/image_values.h"
#include "ClassEngine/hooks.h"
#include "io/exchange/export_mesh.h"
#include "io/exchange/export_options.h"
#include "io/exchange/export_state.h"
#include "io/exchange/import_settings.h"
#include "io/exchange/model_export.h"
#include "io/exchange/model_import.h"
#include "io/foreign/foreign_codecs.h"
#include "scene/file/undo_store.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "paint/tools/register_tools.h"
#include "tests/support/dialogs.h"
#include "tests/support/export_options_copy.h"
#include "tests/support/picture_codecs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/menus/bridge_import.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace {

using io::ExportOpt;
using scene::PaintScene;

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

scene::FaceCorner Corner(int vertex, float u, float v) {
    scene::FaceCorner c{};
    c.VertexIndex = uint32_t(vertex);
    c.NormalIndex = 0;
    c.U = c.SourceU = u;
    c.V = c.SourceV = v;
    return c;
}

// Quads over a row of unit squares: quad q uses vertices 2q, 2q+1, 2q+3,
// 2q+2; with seam each quad has corner records of its own.
void AddQuadRow(PaintScene& s, int quads, bool seam = false, float uOffset = 0) {
    for (int i = 0; i <= quads; ++i) {
        s.AddVertex(float(i), 0, 0);
        s.AddVertex(float(i), 1, 0);
    }
    s.AddNormal(0, 0, 1);
    std::vector<int> shared;
    if (!seam)
        for (int i = 0; i <= quads; ++i) {
            shared.push_back(s.AddCorner(Corner(2 * i, uOffset + i * 0.1f, 0)));
            shared.push_back(s.AddCorner(Corner(2 * i + 1, uOffset + i * 0.1f, 1)));
        }
    for (int q = 0; q < quads; ++q) {
        int c[4];
        const int vs[4] = {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1};
        for (int k = 0; k < 4; ++k)
            c[k] = seam ? s.AddCorner(Corner(vs[k], uOffset + (k == 1 || k == 2 ? 1.f : 0.f), k >= 2 ? 1.f : 0.f))
                        : shared[size_t(vs[k])];
        const int f = s.Faces.NValues;
        for (int k : {0, 1, 2, 3, 0}) s.AddFaceCorner(f, c[k]);
    }
}

void AddMaterialAndSet(PaintScene& s, const char* material, const char* set) {
    auto* m = new scene::OneMaterial;
    m->Name.Set(material);
    const int index = s.Materials.Add(m);
    auto* uv = new scene::RTUVSet;
    uv->Name.Set(set);
    auto* entry = new scene::OneMtlInUVSet;
    entry->MtlIndex = index;
    uv->MtlsList.Add(entry);
    s.UVSets.Add(uv);
    s.RenderTargets.Add(new scene::MRenderTarget);
}

// The bits of the visibility groups (the mask also carries one bit for the
// rows shown always).
constexpr int kGroupBits = 0xFFFF;

class ExportTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // So that the maps the export names are written.
        testing_support::RegisterPictureCodecs();
        dir = testing_support::MakeTempDir("export");
        // The user's copy of "Export.xml" is dir's: the program's write
        // folder shadows that name there.
        savedHooks = hooks::Get();
        testing_support::MapExportOptionsTo(dir);
        ExportOpt& o = io::ExportOptions();
        o.ResetMembers(&o);
        o.ExportDispl = o.ExportSpecularColor = o.ExportEmissive = o.ExportEmissivePower = false;
        o.DisplDepth = o.DisplExt = o.DisplNorm = 0;
        o.Morphs.ResetMembers(&o.Morphs);
        o.PickSourcePositions = o.TargetIsLwo = false;
        scene::UVSource = false;
    }
    void TearDown() override {
        hooks::Get() = savedHooks;
        testing_support::RemoveTree(dir);
    }
    hooks::Table savedHooks;
    std::string Path(const char* n) const { return dir + "/" + n; }
};

// ---- options

TEST_F(ExportTest, FreshOptionsAndTheFileFollowTheVisibleGroups) {
    ExportOpt fresh;
    EXPECT_EQ(fresh.ExportResolution, 1);
    EXPECT_EQ(fresh.ColorFileExtension, 0);
    EXPECT_EQ(fresh.SpecNormExtension, 0);
    EXPECT_TRUE(fresh.ExportColor && fresh.ExportSpecular && fresh.ExportNormalmap && fresh.CreatePadding);
    EXPECT_FALSE(fresh.ExportDispl || fresh.ExportSpecularAsNormalmapAlpha || fresh.CoarseMesh ||
                 fresh.PickDepthFromLayer0 || fresh.ApplyMeasurementScale || fresh.ExportUVSetsAsTiles);
    EXPECT_EQ(fresh.GetMemberMask() & kGroupBits, 2);

    ExportOpt& o = io::ExportOptions();
    io::SaveExportOptions();
    std::string text = ReadAll(Path("Export.xml"));
    EXPECT_NE(text.find("ExportColor"), std::string::npos);
    EXPECT_EQ(text.find("DisplDepth"), std::string::npos);
    EXPECT_EQ(text.find("DisplExt"), std::string::npos);
    EXPECT_EQ(text.find("<MeasurementScale"), std::string::npos);
    EXPECT_EQ(text.find("PickSourcePositions"), std::string::npos);  // mid-poly

    o.ExportDispl = true;
    o.DisplDepth = 1;
    o.ApplyMeasurementScale = true;
    o.MeasurementScale = 2.5f;
    EXPECT_EQ(o.GetMemberMask() & kGroupBits, 2 | 256 | 512 | 2048);
    io::SaveExportOptions();
    text = ReadAll(Path("Export.xml"));
    EXPECT_NE(text.find("DisplDepth"), std::string::npos);
    EXPECT_NE(text.find("TIF"), std::string::npos);
    EXPECT_NE(text.find("<MeasurementScale"), std::string::npos);

    // Read back after a change, with the values of the file.
    o.DisplDepth = 0;
    o.MeasurementScale = 1;
    io::LoadExportOptions();
    EXPECT_EQ(o.DisplDepth, 1);
    EXPECT_FLOAT_EQ(o.MeasurementScale, 2.5f);
}

TEST_F(ExportTest, MaskGroups) {
    ExportOpt o;
    struct Case {
        int resolution;
        bool sources, lwo, displ;
        int depth, mask;
    } cases[] = {
        {1, false, false, false, 0, 2},  {0, true, false, false, 0, 1},
        {0, false, false, false, 0, 3},  {1, false, true, false, 0, 2 | 128},
        {1, false, false, true, 0, 2 | 512 | 1024}, {1, false, false, true, 2, 2 | 512 | 4096},
    };
    for (const Case& c : cases) {
        o.ExportResolution = c.resolution;
        o.PickSourcePositions = c.sources;
        o.TargetIsLwo = c.lwo;
        o.ExportDispl = c.displ;
        o.DisplDepth = c.depth;
        EXPECT_EQ(o.GetMemberMask() & kGroupBits, c.mask) << c.resolution << c.sources << c.lwo << c.displ << c.depth;
    }
}

// A mid-poly export of a model with a texel store leaves no group bit; the
// rows shown always are still there, in the dialog and in the file.
TEST_F(ExportTest, TheAlwaysShownRowsStayWhenNoGroupIsOn) {
    PaintScene& s = scene::AppScene;
    s.Clear(false);
    auto* rt = new scene::MRenderTarget;
    rt->Grid = new scene::MicroVertexGrid();
    ASSERT_TRUE(rt->Grid->Init(8, 8));
    rt->Grid->Scene = &s;
    s.RenderTargets.Add(rt);
    ExportOpt& o = io::ExportOptions();
    o.ExportResolution = 1;
    EXPECT_EQ(o.GetMemberMask() & kGroupBits, 0);
    EXPECT_GE(o.GetMemberCount(), 20);
    io::SaveExportOptions();
    const std::string text = ReadAll(Path("Export.xml"));
    EXPECT_NE(text.find("ExportColor"), std::string::npos);
    EXPECT_EQ(text.find("PickDepthFromLayer0"), std::string::npos);
    s.Clear(false);
}

TEST_F(ExportTest, BridgeTextsAndFlags) {
    ExportOpt& o = io::ExportOptions();
    o.DisplDepth = 0;
    io::SetExportOptionName("DisplExt", "EXR");
    EXPECT_EQ(o.DisplExt, 0);  // not a list entry at 8 bits
    io::SetExportOptionName("DisplDepth", "32 bits");
    io::SetExportOptionName("DisplExt", "EXR");
    EXPECT_EQ(o.DisplDepth, 2);
    EXPECT_EQ(o.DisplExt, 1);
    io::SetExportOptionName("ColorFileExtension", "PNG");
    io::SetExportOptionName("ColorFileExtension", "tga");  // exact case only
    io::SetExportOptionName("NoSuchMember", "TGA");
    EXPECT_EQ(o.ColorFileExtension, 2);
    io::SetExportOptionName("ExportResolution", "LOW-POLY");
    EXPECT_EQ(o.ExportResolution, 0);

    io::SetExportOption("ExportEmissive", 5);
    io::SetExportOption("ExportColor", 0);
    io::SetExportOption("CoarseMesh", 1);
    io::SetExportOption("Unknown", 1);
    EXPECT_TRUE(o.ExportEmissive);
    EXPECT_FALSE(o.ExportColor);
    EXPECT_TRUE(o.CoarseMesh);
    io::SetExportFlagFromBridge(9, true);
    io::SetExportMapFlagFromBridge(-1, true);
}

TEST_F(ExportTest, MorphNamesAndAnEditedFile) {
    ExportOpt& o = io::ExportOptions();
    o.AddMorph();
    EXPECT_STREQ(o.Morphs[0]->MrName.string.TextOr(""), "Morph1");
    o.Morphs[0]->DelMorph();
    EXPECT_EQ(o.Morphs.Count(), 0);
    o.AddMorph();
    o.AddMorph();
    o.AddMorph();
    EXPECT_STREQ(o.Morphs[2]->MrName.string.TextOr(""), "Morph3");
    o.Morphs[1]->MrName.Set("Smile");
    o.Morphs[1]->LayerID = 0;
    io::SaveExportOptions();
    EXPECT_EQ(ReadAll(Path("Export.xml")).find("&"), std::string::npos);
    io::LoadExportOptions();
    ASSERT_EQ(o.Morphs.Count(), 3);
    EXPECT_STREQ(o.Morphs[1]->MrName.string.TextOr(""), "Smile");
    io::OneMorphInfo loose;
    loose.DelMorph();  // in no list: nothing

    // A hand-edited file: unknown elements skipped, indices past the lists
    // clamped.
    std::ofstream(Path("Export.xml"))
        << "<ExportOpt><Bogus>1</Bogus><ColorFileExtension>9</ColorFileExtension><ExportDispl>true</ExportDispl>"
           "<DisplDepth>16 bits</DisplDepth></ExportOpt>";
    o.ColorFileExtension = 9;
    o.DisplExt = 2;
    io::LoadExportOptions();
    EXPECT_EQ(o.Morphs.Count(), 0);
    EXPECT_LE(o.ColorFileExtension, 6);
    EXPECT_EQ(o.DisplExt, 0);
}

TEST(CollapseRepeatedPrefix, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"Cube_Cube_color.tga", "Cube_color.tga"}, {"Cube_Head_color.tga", "Cube_Head_color.tga"},
        {"abab", "abab"},                          {"aaaaaa", "aaa"},
        {"Box_Box_Box_nmap.tga", "Box_nmap.tga"},  {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        io::CollapseRepeatedPrefix(s);
        EXPECT_EQ(s, out) << in;
    }
    EXPECT_EQ(io::FileNamePartOf("a/b\\c:d\te"), "a_b_c_d_e");
    EXPECT_EQ(io::FileNamePartOf("Head set.1"), "Head set.1");
}

// ---- driver

// Keeps a copy of every mesh it is asked to write.
class KeepingCodec : public comms::cMeshCodec {
public:
    comms::PolyMesh kept;
    int calls = 0;
    bool fail = false;
    comms::PolyMesh* Decode(comms::cFile&) override { return nullptr; }
    void Encode(comms::PolyMesh& mesh, comms::cFile&) override {
        ++calls;
        kept.Copy(mesh);
    }
};

KeepingCodec& Codec() {
    static KeepingCodec* codec = [] {
        auto* c = new KeepingCodec;
        comms::cMeshIO::Init();
        comms::cMeshIO::AddCodec("keep", c);
        return c;
    }();
    return *codec;
}

TEST_F(ExportTest, DriverNamesMapsAndFillsSlots) {
    KeepingCodec& codec = Codec();
    PaintScene s;
    AddQuadRow(s, 2);
    AddMaterialAndSet(s, "Cube", "Cube");
    AddMaterialAndSet(s, "Head", "Head");
    s.Faces[1].Material = 1;
    s.SubObjects.Add(new scene::OneSubObject);

    ExportOpt& o = io::ExportOptions();
    o.ExportDispl = true;
    o.DisplNorm = 0;
    o.ExportSpecular = false;
    io::SaveExportOptions();
    const std::string model = Path("Cube.keep");
    ASSERT_TRUE(io::RunModelExport(s, model.c_str(), 3));
    ASSERT_EQ(codec.kept.materials.count, 2);
    const std::vector<std::string>& lines = ui::BridgeExportedTextures();
    // colour, displacement, normal map for each set: four lines each
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "Cube");
    EXPECT_EQ(lines[1], "Cube");
    EXPECT_EQ(lines[2], "color");
    EXPECT_EQ(lines[3], dir + "/Cube_color.tga");
    EXPECT_EQ(lines[6], "displacement 1.000000");
    EXPECT_EQ(lines[11], dir + "/Cube_nmap.tga");
    EXPECT_EQ(lines[15], dir + "/Cube_Head_color.tga");
    const comms::cMeshMaterial& m0 = codec.kept.materials[0];
    EXPECT_STREQ(m0.TextureSlots[0].Path.text, (dir + "/Cube_color.tga").c_str());
    EXPECT_STREQ(m0.TextureSlots[1].Path.text, "");
    EXPECT_STREQ(m0.TextureSlots[2].Path.text, ("-bm 1.000000 " + dir + "/Cube_disp.bmp").c_str());
    EXPECT_STREQ(m0.TextureSlots[3].Path.text, (dir + "/Cube_nmap.tga").c_str());
    EXPECT_FLOAT_EQ(m0.Spare2, 0.25f);
    EXPECT_STREQ(codec.kept.materials[1].Name.text, "Head");
    // One quad of each material, the second in UV set 1.
    ASSERT_EQ(codec.kept.polygons.count, 10);
    EXPECT_EQ(codec.kept.polygons[0].a, 4);
    EXPECT_EQ(codec.kept.polygons[5].b, comms::MakeMaterialWord(1, 1));

    // ZEROBASED keeps the bare path in the bump slot.
    o.DisplNorm = 1;
    io::SaveExportOptions();
    ASSERT_TRUE(io::RunModelExport(s, model.c_str(), 3));
    EXPECT_STREQ(codec.kept.materials[0].TextureSlots[2].Path.text, (dir + "/Cube_disp.bmp").c_str());
}

// The model files say which way the green of the normal map they name
// points, as the option wrote it: the MTL in a comment of the map's
// material, the FBX as a property of the map's texture; a model without a
// normal map says nothing of it. The option keeps its default (green down).
TEST_F(ExportTest, TheModelFilesSayWhichWayTheNormalMapsGreenPoints) {
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    PaintScene s;
    AddQuadRow(s, 2);
    AddMaterialAndSet(s, "Cube", "Cube");
    s.SubObjects.Add(new scene::OneSubObject);
    ExportOpt& o = io::ExportOptions();
    o.ExportSpecular = false;
    const int saved = ui::opt::NMAP_EXPORT_TYPE;
    EXPECT_EQ(saved, 0) << "the default convention";
    struct Case {
        int type;
        bool normalMap;
        const char* said;  // nullptr: nothing said
    } cases[] = {{0, true, "green down (-Y)"}, {1, true, "green up (+Y)"}, {0, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.normalMap ? " with" : " without") + " a normal map");
        ui::opt::NMAP_EXPORT_TYPE = c.type;
        o.ExportNormalmap = c.normalMap;
        io::SaveExportOptions();
        ASSERT_TRUE(io::RunModelExport(s, Path("Cube.obj").c_str(), 3));
        ASSERT_TRUE(io::RunModelExport(s, Path("Cube.fbx").c_str(), 3));
        const std::string mtl = ReadAll(Path("Cube.mtl")), fbx = ReadAll(Path("Cube.fbx"));
        ASSERT_FALSE(mtl.empty());
        ASSERT_FALSE(fbx.empty());
        EXPECT_EQ(mtl.find("map_bump ") != std::string::npos, c.normalMap) << mtl;
        if (!c.said) {
            EXPECT_EQ(mtl.find("green "), std::string::npos) << mtl;
            EXPECT_EQ(fbx.find("NormalMapConvention"), std::string::npos);
            continue;
        }
        // In the map's own material, before its map line.
        const size_t note = mtl.find(c.said), block = mtl.find("newmtl Cube"), line = mtl.find("map_bump ");
        EXPECT_NE(note, std::string::npos) << mtl;
        EXPECT_LT(block, note);
        EXPECT_LT(note, line);
        EXPECT_NE(fbx.find("NormalMapConvention"), std::string::npos);
        EXPECT_NE(fbx.find(c.said), std::string::npos);
        // The model still reads back with its map in the normal-map slot.
        std::unique_ptr<comms::PolyMesh> back(comms::cMeshIO::LoadMesh(Path("Cube.obj").c_str()));
        ASSERT_NE(back, nullptr);
        ASSERT_GE(back->materials.count, 1);
        EXPECT_NE(std::string(back->materials[0].TextureSlots[3].Path.text).find("Cube_nmap.tga"), std::string::npos);
    }
    ui::opt::NMAP_EXPORT_TYPE = saved;
}

// Every map the model names is on disk in its format: TIFF keeps its alpha,
// EXR goes through the multi-channel writer; a map that cannot be written is
// not named and the export says which.
TEST_F(ExportTest, EveryNamedMapIsWrittenInItsFormat) {
    KeepingCodec& codec = Codec();
    PaintScene s;
    AddQuadRow(s, 2);
    AddMaterialAndSet(s, "Cube", "Cube");
    s.SubObjects.Add(new scene::OneSubObject);
    ExportOpt& o = io::ExportOptions();
    o.ExportSpecular = o.ExportNormalmap = false;
    const std::string model = Path("Cube.keep");
    struct Case {
        int extension;
        const char* file;
        int channels;
    } cases[] = {{4, "Cube_color.tif", 4}, {6, "Cube_color.exr", 4}, {2, "Cube_color.png", 4}};
    for (const Case& c : cases) {
        o.ColorFileExtension = c.extension;
        io::SaveExportOptions();
        ASSERT_TRUE(io::RunModelExport(s, model.c_str(), 3)) << c.file;
        const std::string map = dir + "/" + c.file;
        EXPECT_STREQ(codec.kept.materials[0].TextureSlots[0].Path.text, map.c_str());
        ASSERT_TRUE(testing_support::PathExists(map)) << c.file;
        if (c.extension == 2) continue;
        comms::SampleImage back;
        ASSERT_TRUE(back.Load(map.c_str())) << c.file;
        EXPECT_GT(back.GetWidth(), 0) << c.file;
        if (c.extension == 4) EXPECT_EQ(back.GetChannelCount(), c.channels) << c.file;
    }

    // A folder where the map should go: nothing is named, and the user is told.
    o.ColorFileExtension = 0;
    io::SaveExportOptions();
    testing_support::PutFile(dir, "Cube_color.tga/keep", "x");
    std::string told;
    testing_support::ScriptedDialogs dialogs;
    dialogs.message = [&](const win32::MessageBoxRequest& r) {
        told = r.text;
        return 1;
    };
    ASSERT_TRUE(io::RunModelExport(s, model.c_str(), 3));
    EXPECT_STREQ(codec.kept.materials[0].TextureSlots[0].Path.text, "");
    EXPECT_NE(told.find(dir + "/Cube_color.tga"), std::string::npos) << told;
    for (const std::string& line : ui::BridgeExportedTextures()) EXPECT_EQ(line.find("Cube_color.tga"), std::string::npos);
}

// A mid-poly 8-bit displacement map holds the detail over the smooth base
// of the written mesh, in the model's own space whatever its shift.
TEST_F(ExportTest, MidPolyEightBitDisplacementIsTheDetailOverTheWrittenMesh) {
    Codec();
    PaintScene s;
    AddQuadRow(s, 1);
    AddMaterialAndSet(s, "M", "Set");
    s.UVSets[0]->TexSizeX = 40;  // the quad's u runs 0..0.1: texels 0..3
    s.UVSets[0]->TexSizeY = 4;
    s.ModelShift = comms::cVec3(0, 0, 5);
    scene::FacePatch& f = s.Faces[0];
    f.Width = f.Height = 4;
    f.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * 16));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            scene::PatchMicroVertex& m = f.MicroVertices[j * 4 + i];
            m = scene::PatchMicroVertex{};
            m.Position = comms::cVec3((float(i) + 0.5f) / 4.0f, (float(j) + 0.5f) / 4.0f, i == 1 && j == 1 ? 0.2f : 0.0f);
            m.Normal = m.BaseNormal = comms::cVec3(0, 0, 1);
            m.Weight = 1;
        }
    ExportOpt& o = io::ExportOptions();
    o.ExportDispl = true;
    o.DisplDepth = o.DisplNorm = 0;
    o.DisplExt = 2;  // png
    o.ExportResolution = 1;
    io::SaveExportOptions();
    ASSERT_TRUE(io::RunModelExport(s, Path("Q.keep").c_str(), 3));
    const std::vector<std::string>& lines = ui::BridgeExportedTextures();
    // The coefficient: the unit factor (1) times the largest distance, 0.2
    // (not the shift's 5).
    float coefficient = 0;
    for (const std::string& line : lines)
        if (line.rfind("displacement ", 0) == 0) coefficient = std::stof(line.substr(13));
    EXPECT_NEAR(coefficient, 0.2f, 1e-3f);
    comms::cImage map;
    ASSERT_TRUE(ui::LoadImageRGBA(map, Path("Q_Set_disp.png").c_str()));
    ASSERT_EQ(map.width, 40);
    auto grey = [&](int x, int y) { return map.data[(size_t(y) * 40 + size_t(x)) * 4]; };  // bottom row first
    EXPECT_EQ(grey(1, 1), 255);
    EXPECT_EQ(grey(0, 0), 128);
    EXPECT_EQ(grey(3, 2), 128);
    EXPECT_FLOAT_EQ(f.MicroVertices[5].Weight, 1.0f);
}

TEST_F(ExportTest, GeometryModeLeavesTheFileAndLowPolyFallsBack) {
    KeepingCodec& codec = Codec();
    PaintScene s;
    AddQuadRow(s, 1);
    AddMaterialAndSet(s, "M", "Set");
    ExportOpt& o = io::ExportOptions();
    o.ExportResolution = 0;  // low-poly, but the model has no low-poly table
    io::SaveExportOptions();
    const std::string before = ReadAll(Path("Export.xml"));
    ASSERT_TRUE(io::RunModelExport(s, Path("a.keep").c_str(), 1));
    EXPECT_EQ(ReadAll(Path("Export.xml")), before);
    EXPECT_TRUE(ui::BridgeExportedTextures().empty());
    EXPECT_EQ(codec.kept.polygons.count, 5);

    ASSERT_TRUE(io::RunModelExport(s, Path("b.keep").c_str(), 3));
    EXPECT_EQ(o.ExportResolution, 1);
    EXPECT_EQ(codec.kept.polygons.count, 5);

    // A failed write is reported.
    EXPECT_FALSE(io::RunModelExport(s, Path("c.nocodec").c_str(), 3));
    // The dialog's cancel writes nothing.
    testing_support::ModalAnswers answers({2});
    const int calls = codec.calls;
    EXPECT_FALSE(io::RunModelExport(s, Path("d.keep").c_str(), 0));
    EXPECT_EQ(codec.calls, calls);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "EXPORT_OPTIONS|EXPORT_CAPTION");
}

// The bring-back of a bridge model shows the options unless the bridge's
// command held "[SkipExport]".
TEST_F(ExportTest, BridgeBringBackAsksForTheOptionsUnlessTheCommandSkipsThem) {
    KeepingCodec& codec = Codec();
    PaintScene s;
    AddQuadRow(s, 1);
    AddMaterialAndSet(s, "M", "Set");
    io::ExportOptions().ExportColor = false;
    io::SaveExportOptions();
    struct Case {
        bool skip;
        size_t asked;
        bool written;
    } const cases[] = {{false, 1, false}, {true, 0, true}};
    for (const Case& c : cases) {
        io::SilentExport = true;
        ui::BridgeSkipExport = c.skip;
        testing_support::ModalAnswers answers({2});  // a shown dialog is cancelled
        const int calls = codec.calls;
        const bool ran = io::RunModelExport(s, Path("bridge.keep").c_str(), 0);
        io::SilentExport = false;
        ui::BridgeSkipExport = false;
        EXPECT_EQ(answers.asked.size(), c.asked) << c.skip;
        EXPECT_EQ(ran, c.written) << c.skip;
        EXPECT_EQ(codec.calls, calls + (c.written ? 1 : 0)) << c.skip;
    }
}

// ---- export mesh

TEST_F(ExportTest, MeshTilesAndSources) {
    PaintScene s;
    AddQuadRow(s, 2, true);
    AddMaterialAndSet(s, "A", "A");
    AddMaterialAndSet(s, "B", "B");
    s.Faces[1].Material = 1;
    for (int i = 4; i < 8; ++i) s.Corners[i].U += 3.0f;  // the first set lies in 3..4
    for (int i = 0; i < 4; ++i) s.Corners[i].U += 3.0f;
    ExportOpt o;
    o.ExportUVSetsAsTiles = true;
    comms::PolyMesh mesh;
    io::ExportMeshState st = io::BuildExportMesh(s, mesh, 0, o);
    EXPECT_EQ(mesh.positions.count, 6);
    io::FinishExportMesh(s, mesh, st, "x.obj", o);
    ASSERT_EQ(mesh.polygons.count, 10);
    EXPECT_EQ(mesh.polygons[0].a, 4);
    // Set 0 back into 0..1, set 1 moved to 1..2.
    EXPECT_FLOAT_EQ(mesh.uvs[0].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.uvs[1].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.uvs[4].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh.uvs[5].x, 2.0f);

    // An empty model (and no volumes) gives an empty mesh.
    PaintScene none;
    comms::PolyMesh empty;
    io::ExportMeshState es = io::BuildExportMesh(none, empty, 0, o);
    io::FinishExportMesh(none, empty, es, "x.STL", o);
    EXPECT_EQ(empty.positions.count + empty.polygons.count + empty.uvs.count, 0);

    // Source positions of a low-poly export are kept only when complete.
    PaintScene low;
    AddQuadRow(low, 1);
    low.PolygonCorners.Add(0, 0);
    for (int k : {1, 3, 2, 0}) low.PolygonCorners.Add(0, k);
    for (int i = 0; i < 4; ++i) low.SourcePositions.Add(comms::cVec3(float(i), 5, 0));
    ExportOpt lo;
    lo.ExportResolution = 0;
    lo.PickSourcePositions = true;
    comms::PolyMesh m2;
    io::BuildExportMesh(low, m2, 0, lo);
    EXPECT_FLOAT_EQ(m2.positions[2].y, 5.0f);
    low.SourcePositions.NValues = 3;
    comms::PolyMesh m3;
    io::BuildExportMesh(low, m3, 0, lo);
    EXPECT_FLOAT_EQ(m3.positions[2].y, 0.0f);  // recomputed from the surface
}

// The coarse cage of a two-quad strip: every vertex lies on the border, so
// the fit solves the border rule (previous + 4 x own + next) / 6 along the
// ring; the cage's border rule gives back the positions exported without it.
TEST_F(ExportTest, TheCoarseCageHasTheExportedSurfaceAsItsLimit) {
    PaintScene s;
    AddQuadRow(s, 2);
    AddMaterialAndSet(s, "A", "A");
    auto exported = [&](bool coarse, comms::PolyMesh& mesh) {
        ExportOpt o;
        o.CoarseMesh = coarse;
        io::ExportMeshState st = io::BuildExportMesh(s, mesh, 0, o);
        io::FinishExportMesh(s, mesh, st, "x.obj", o);
    };
    comms::PolyMesh plain, cage;
    exported(false, plain);
    exported(true, cage);
    ASSERT_EQ(plain.positions.count, 6);
    ASSERT_EQ(cage.positions.count, 6);
    // The ring from the polygons: edges used by one quad only.
    std::map<std::pair<int, int>, int> uses;
    for (int h = 0; h < cage.polygons.count; h += cage.polygons[h].a + 1)
        for (int k = 0; k < cage.polygons[h].a; ++k) {
            const int a = cage.polygons[h + 1 + k].a, b = cage.polygons[h + 1 + (k + 1) % cage.polygons[h].a].a;
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::vector<int>> ring(6);
    for (const auto& [edge, n] : uses)
        if (n == 1) ring[size_t(edge.first)].push_back(edge.second), ring[size_t(edge.second)].push_back(edge.first);
    bool moved = false;
    for (int v = 0; v < 6; ++v) {
        ASSERT_EQ(ring[size_t(v)].size(), 2u) << v;
        const comms::cVec3 limit =
            (cage.positions[ring[size_t(v)][0]] + cage.positions[v] * 4.0f + cage.positions[ring[size_t(v)][1]]) / 6.0f;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(limit[a], plain.positions[v][a], 1e-4f) << v << " " << a;
        moved = moved || (cage.positions[v] - plain.positions[v]).Length() > 1e-3f;
    }
    EXPECT_TRUE(moved) << "the strip's corners lie outside the exported surface";
}

TEST_F(ExportTest, WeightMaps) {
    PaintScene s;
    AddQuadRow(s, 1);
    scene::FacePatch& face = s.Faces[0];
    face.Width = face.Height = 2;
    face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
    std::memset(static_cast<void*>(face.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
    // Unsigned at half coverage, signed painted blue (negative), and a
    // weight layer painted only where its coverage is 0.
    struct Layer {
        const char* name;
        int kind;
        uint32_t colour;
        float opacity;
    } layers[] = {{"unsigned", 1, 0xFF000000u, 0.5f}, {"signed", 2, 0x000000FFu, 1.0f}, {"empty", 1, 0xFFFFFFFFu, 0}};
    for (int i = 0; i < 3; ++i) {
        auto* info = new scene::OneLayerInfo;
        info->Name.Set(layers[i].name);
        info->LayerID = i + 1;
        info->UseAsWeightmap = layers[i].kind;
        s.Layers.Add(info);
        auto* data = static_cast<scene::LayerMicroVertex*>(::operator new(4 * sizeof(scene::LayerMicroVertex)));
        for (int t = 0; t < 4; ++t) data[t] = scene::LayerMicroVertex{{0, 0, 0}, layers[i].colour, layers[i].opacity, 0};
        face.LayerBlocks.Add(scene::FaceLayerBlock{data, i + 1, info});
    }
    ExportOpt o;
    comms::PolyMesh mesh;
    io::ExportMeshState st = io::BuildExportMesh(s, mesh, 0, o);
    io::FinishExportMesh(s, mesh, st, "x.obj", o);
    ASSERT_EQ(mesh.channels.count, 3);
    EXPECT_STREQ(mesh.channels[2].name.text, "empty");
    EXPECT_EQ(mesh.channels[2].type, uint32_t('W') << 24 | uint32_t('G') << 16 | uint32_t('H') << 8 | 'T');
    int perChannel[3] = {0, 0, 0};
    for (const comms::ChannelValue& v : mesh.channelValues) {
        ++perChannel[v.channel];
        EXPECT_EQ(v.dimension, 1);
        EXPECT_FLOAT_EQ(v.values[0], v.channel == 0 ? 0.5f : -1.0f);
    }
    EXPECT_EQ(perChannel[0], 4);
    EXPECT_EQ(perChannel[1], 4);  // negative signed weights are kept
    EXPECT_EQ(perChannel[2], 0);
}

// ---- OBJ writer

std::vector<std::string> Lines(const std::string& text, const char* prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

TEST_F(ExportTest, ObjOneQuadAtLevelTwo) {
    PaintScene s;
    AddQuadRow(s, 1);
    AddMaterialAndSet(s, "M", "Skin");
    s.UVSets[0]->TexSizeX = 0;  // no texture
    s.ActiveMaterial = -2;
    s.ActiveTextureSet = 0;
    const std::string path = Path("quad.obj");
    ASSERT_TRUE(io::ExportPaintObjectObj(s, path.c_str(), 2, 1));
    // The selection ends on the first named sub-object.
    EXPECT_EQ(s.ActiveMaterial, 0);
    EXPECT_EQ(s.ActiveTextureSet, -2);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("mtllib quad.mtl\r\n", 0), 0u);
    EXPECT_EQ(Lines(text, "v ").size(), 9u);
    EXPECT_EQ(Lines(text, "vt ").size(), 9u);
    EXPECT_EQ(Lines(text, "vn ").size(), 9u);
    const std::vector<std::string> faces = Lines(text, "f ");
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces[0], "f 1/1/1 8/8/8 5/5/5 6/6/6 \r");
    EXPECT_EQ(Lines(text, "v ")[4], "v 0.500000 0.500000 0.000000\r");
    EXPECT_EQ(text.find("usemtl"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    const std::string mtl = ReadAll(Path("quad.mtl"));
    EXPECT_NE(mtl.find("newmtl Skin\r\n"), std::string::npos);
    EXPECT_NE(mtl.find("map_Kd quad_Skin.tga\r\n"), std::string::npos);

    // With the second texture coordinates the UV sets and groups are named.
    scene::UVSource = true;
    ASSERT_TRUE(io::ExportPaintObjectObj(s, path.c_str(), 2, 1));
    EXPECT_EQ(Lines(ReadAll(path), "usemtl Skin").size(), 1u);
    scene::UVSource = false;
    EXPECT_FALSE(io::ExportPaintObjectObj(s, (dir + "/missing/x.obj").c_str(), 2, 1));
}

// The switch as the program starts, before any test sets it. A constant
// initialiser, so it is in place before this file's dynamic one reads it.
const bool kUVSourceAtStart = scene::UVSource;

// "UV_SOURCE" starts on: a first export of a run names the UV sets and
// groups, as the Textures menu's tick shows.
TEST_F(ExportTest, ObjOfAFreshRunNamesTheUvSets) {
    PaintScene s;
    AddQuadRow(s, 1);
    AddMaterialAndSet(s, "M", "Skin");
    s.UVSets[0]->TexSizeX = 0;
    s.ActiveMaterial = -2;
    s.ActiveTextureSet = 0;
    scene::UVSource = kUVSourceAtStart;
    const std::string path = Path("fresh.obj");
    ASSERT_TRUE(io::ExportPaintObjectObj(s, path.c_str(), 2, 1));
    scene::UVSource = false;
    EXPECT_TRUE(kUVSourceAtStart);
    EXPECT_EQ(Lines(ReadAll(path), "usemtl Skin").size(), 1u);
}

TEST_F(ExportTest, ObjSharedEdgesSeamsAndLocale) {
    for (bool seam : {false, true}) {
        SCOPED_TRACE(seam);
        PaintScene s;
        AddQuadRow(s, 2, seam);
        const std::string path = Path("row.obj");
        ASSERT_TRUE(io::ExportPaintObjectObj(s, path.c_str(), 0, 1));
        const std::string text = ReadAll(path);
        // 6 vertices, 2 x 49 inner points, 7 per side: 7 sides but one shared.
        EXPECT_EQ(Lines(text, "v ").size(), 6u + 98u + 7u * 7u);
        EXPECT_EQ(Lines(text, "vn ").size(), Lines(text, "v ").size());
        EXPECT_EQ(Lines(text, "f ").size(), 128u);
        const size_t uvCorners = seam ? 8 : 6;
        EXPECT_EQ(Lines(text, "vt ").size(), uvCorners + 98u + 7u * (seam ? 8u : 7u));
    }
    // A locale with a decimal comma does not reach the file.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE")) {
        PaintScene s;
        AddQuadRow(s, 1);
        ASSERT_TRUE(io::ExportPaintObjectObj(s, Path("de.obj").c_str(), 2, 1));
        EXPECT_EQ(ReadAll(Path("de.obj")).find(','), std::string::npos);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// ---- a welded sphere out to a file and back

// A UV sphere of `bands` bands and `columns` columns whose poles have one
// vertex per column at the same place: the import's welding makes every pole
// quad name its pole twice.
std::string SplitPoleSphereObj(int bands, int columns) {
    std::string text;
    auto vertex = [&](float x, float y, float z) {
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    };
    for (int j = 0; j < columns; ++j) vertex(0, 1, 0);
    for (int i = 1; i < bands; ++i)
        for (int j = 0; j < columns; ++j) {
            const float t = 3.14159265f * float(i) / float(bands), a = 6.2831853f * float(j) / float(columns);
            vertex(std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a));
        }
    for (int j = 0; j < columns; ++j) vertex(0, -1, 0);
    for (int i = 0; i <= bands; ++i)
        for (int j = 0; j <= columns; ++j)
            text += "vt " + std::to_string(float(j) / float(columns)) + " " + std::to_string(float(i) / float(bands)) + "\n";
    auto v = [&](int ring, int j) { return ring * columns + j % columns + 1; };
    auto t = [&](int ring, int j) { return ring * (columns + 1) + j + 1; };
    for (int i = 0; i < bands; ++i)
        for (int j = 0; j < columns; ++j) {
            text += "f";
            for (const auto& [ring, col] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}})
                text += " " + std::to_string(v(ring, col)) + "/" + std::to_string(t(ring, col));
            text += "\n";
        }
    return text;
}

// The faces, the triangles among them, and the edges (between two vertices)
// that only one face uses.
struct Closure {
    int faces = 0, triangles = 0, boundaryEdges = 0;
};

Closure ClosureOf(const PaintScene& s) {
    Closure c;
    c.faces = s.Faces.NValues;
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        std::vector<uint32_t> loop;
        scene::ForEachLoopEntry(s, f, [&](int corner) { loop.push_back(s.Corners[corner].VertexIndex); });
        if (loop.size() == 4) ++c.triangles;
        for (size_t k = 0; k + 1 < loop.size(); ++k)
            if (loop[k] != loop[k + 1]) ++uses[std::minmax(loop[k], loop[k + 1])];
    }
    for (const auto& [edge, count] : uses) c.boundaryEdges += count == 1;
    return c;
}

// The welded sphere keeps its pole faces through the export and the import
// of the written file, at either resolution.
TEST_F(ExportTest, AWeldedSphereKeepsItsPolesThroughItsOwnFile) {
    constexpr int kBands = 6, kColumns = 8, kFaces = kBands * kColumns;
    app::SetUserDataFolderForTesting(dir.c_str());
    PaintScene& s = scene::AppScene;
    const std::string sphere = Path("sphere.obj");
    std::ofstream(sphere, std::ios::binary) << SplitPoleSphereObj(kBands, kColumns);
    for (int resolution : {0, 1}) {
        SCOPED_TRACE(resolution);
        io::DPSettings& settings = io::ImportSettings();
        settings.WeldVertices = true;
        {
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(s.ImportModel(nullptr, sphere.c_str()));
        }
        settings.WeldVertices = false;
        const Closure opened = ClosureOf(s);
        ASSERT_EQ(opened.faces, kFaces);
        ASSERT_EQ(opened.boundaryEdges, 0);

        io::ExportOptions().ExportResolution = resolution;
        io::SaveExportOptions();
        const std::string written = Path("written.obj");
        ASSERT_TRUE(io::RunModelExport(s, written.c_str(), 3));
        {
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(s.ImportModel(nullptr, written.c_str()));
        }
        const Closure reopened = ClosureOf(s);
        EXPECT_EQ(reopened.faces, kFaces);
        EXPECT_EQ(reopened.triangles, 2 * kColumns);  // the poles, without the repeat
        EXPECT_EQ(reopened.boundaryEdges, 0);
    }
    s.Clear(true);
    scene::FreeUndoMakers();
    app::SetUserDataFolderForTesting("");
}

}  // namespace

namespace {

// A cube of two materials in one UV set, as an artist's small model.
const char* kTwoMaterialCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvt 0.5 0\nvt 0.5 0.5\nvt 0 0.5\nvt 0.5 1\nvt 0 1\nvt 1 0\nvt 1 0.5\n"
    "usemtl Skin\nf 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 4/4 8/6 7/5 3/3\n"
    "usemtl Cloth\nf 1/1 2/2 6/7 5/8\nf 2/2 3/3 7/8 6/7\nf 1/1 5/2 8/3 4/4\n";

// The triangles of a mesh's polygons (n - 2 each).
int TriangleCount(const comms::PolyMesh& m) {
    int n = 0;
    comms::ForEachRawPolygon(m.polygons, [&](int h, int) { n += std::max(0, m.polygons[h].a - 2); });
    return n;
}

}  // namespace

// A painted model through the export in every model format, each with its
// colour maps, read back by the program's own import as a user opens it: each
// polygon, through its material's map at its texture coordinates, shows the
// paint of its texture set. With QUIL_INTEROP_OUT set the files stay in that
// folder with a list of what the program reads in each (file, triangles, UV
// sets, materials, maps found, polygons that show their paint), for
// scripts/interop.
TEST_F(ExportTest, APaintedModelInEveryFormatReadsBackWhole) {
    const char* keep = std::getenv("QUIL_INTEROP_OUT");
    const std::string out = keep && *keep ? std::string(keep) : dir;
    std::filesystem::create_directories(out);
    app::SetUserDataFolderForTesting(dir.c_str());
    std::filesystem::create_directories(dir + "/Temp");  // as the program keeps it
    // The registry as the program fills it: the foreign codecs come through the io hooks.
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    PaintScene& s = scene::AppScene;
    const std::string cube = Path("cube.obj");
    std::ofstream(cube, std::ios::binary) << kTwoMaterialCube;
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(s.ImportModel(nullptr, cube.c_str()));
    }
    // Paint: the colour layer of each texture set (one per material, named
    // like it) a gradient over texture space, red = u and green = v, with a
    // blue of the set's own: a polygon shows its colour only where its
    // coordinates, and the map's rows, went the right way.
    const std::map<std::string, int> paint = {{"Skin", 32}, {"Cloth", 220}};
    auto gradient = [](float u, float v, int blue) {
        return std::array<int, 3>{int(std::lround(std::clamp(u, 0.0f, 1.0f) * 255.0f)),
                                  int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)), blue};
    };
    ASSERT_EQ(s.UVSets.Count(), 2);
    for (int set = 0; set < s.UVSets.Count(); ++set) {
        s.ActiveTextureSet = set;
        s.SyncTextureSize();
        ASSERT_GT(s.TextureWidth, 0);
        const auto blue = paint.find(s.UVSets[set]->Name.c_str());
        ASSERT_NE(blue, paint.end());
        const int w = s.TextureWidth, h = s.TextureHeight;
        std::vector<uint32_t> image(size_t(w) * size_t(h));
        for (int r = 0; r < h; ++r)  // top row first: row r holds v = 1 - (r + 0.5) / h
            for (int x = 0; x < w; ++x) {
                const std::array<int, 3> c = gradient((float(x) + 0.5f) / float(w), 1.0f - (float(r) + 0.5f) / float(h),
                                                      blue->second);
                image[size_t(r) * size_t(w) + size_t(x)] =
                    0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
            }
        ASSERT_TRUE(s.WriteLayerColor(s.Layers.Values[s.Layers.NValues - 1]->LayerID, image.data(), w, h));
    }
    // For the peer check's corner by corner comparison of the layout: each
    // corner of the model, its position, its polygon's centre and its
    // texture coordinates, in the program's axes; layer 0 holds every
    // polygon, and layer 1 + k the polygons of the k-th texture set in the
    // order the polygons first use them (the FBX export's own layer of each
    // set).
    {
        std::ofstream corners(out + "/painted_uv.tsv");
        std::vector<int> setOrder;
        for (int f = 0; f < s.Faces.Count(); ++f)
            if (std::find(setOrder.begin(), setOrder.end(), int(s.Faces[f].TextureSet)) == setOrder.end())
                setOrder.push_back(int(s.Faces[f].TextureSet));
        for (int f = 0; f < s.Faces.Count(); ++f) {
            DynArray<int> cs;
            s.GetFaceCorners(f, cs);
            if (cs.NValues == 0) continue;
            comms::cVec3 centre(0, 0, 0);
            for (int c : cs) centre = centre + s.Vertices[int(s.Corners[c].VertexIndex)].Position / float(cs.NValues);
            const int own = int(std::find(setOrder.begin(), setOrder.end(), int(s.Faces[f].TextureSet)) -
                                setOrder.begin());
            for (int layer : {0, 1 + own})
            for (int c : cs) {
                const comms::cVec3& p = s.Vertices[int(s.Corners[c].VertexIndex)].Position;
                corners << layer << '\t' << p.x << '\t' << p.y << '\t' << p.z << '\t' << centre.x << '\t' << centre.y << '\t'
                        << centre.z << '\t' << s.Corners[c].U << '\t' << s.Corners[c].V << '\n';
            }
        }
    }
    ExportOpt& o = io::ExportOptions();
    o.ExportSpecular = o.ExportNormalmap = false;
    struct Case {
        const char* file;
        int colourExtension;  // tga, bmp, png, jpg, tif, tiff, exr
    } cases[] = {{"painted.obj", 2}, {"painted_tga.obj", 0}, {"painted_tif.obj", 4}, {"painted_exr.obj", 6},
                 {"painted.fbx", 2}, {"painted.dae", 2},     {"painted.lwo", 2},     {"painted.ply", 2},
                 {"painted.stl", 2}};
    std::ofstream list(out + "/painted.tsv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        o.ColorFileExtension = c.colourExtension;
        io::SaveExportOptions();
        const std::string path = out + "/" + c.file;
        const std::string ext = std::filesystem::path(c.file).extension().string();
        const bool carriesMaps = ext != ".ply" && ext != ".stl";
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(out)) before.insert(e.path().filename().string());
        ASSERT_TRUE(io::RunModelExport(s, path.c_str(), 3));
        if (!carriesMaps)  // the file names no map: none is written
            for (const auto& e : std::filesystem::directory_iterator(out))
                EXPECT_TRUE(before.count(e.path().filename().string()) || e.path().filename() == c.file)
                    << e.path().filename();
        std::unique_ptr<comms::PolyMesh> back(comms::cMeshIO::LoadMesh(path.c_str()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(TriangleCount(*back), 12);
        // The maps as the import found them, and what each polygon shows.
        std::set<std::string> maps;
        std::map<std::string, comms::cImage> pictures;
        // The engine parts folders by "\\" where the disk has "/".
        auto onDisk = [](std::string p) { return std::replace(p.begin(), p.end(), '\\', '/'), p; };
        for (const comms::cMeshMaterial& m : back->materials) {
            const std::string p = onDisk(m.TextureSlots[0].Path.text);
            if (p.empty() || !testing_support::PathExists(p)) continue;
            maps.insert(p);
            if (!pictures.count(p)) ASSERT_TRUE(ui::LoadImageRGBA(pictures[p], p.c_str())) << p;
        }
        int shown = 0;
        std::map<int, std::set<std::string>> materialsOfSet;
        comms::ForEachRawPolygon(back->polygons, [&](int h, int) {
            const comms::RawPolyRecord& head = back->polygons[h];
            const comms::cMeshMaterial& m = back->materials[comms::MaterialOfWord(head.b)];
            materialsOfSet[comms::TextureOfWord(head.b)].insert(m.Name.text);
            auto picture = pictures.find(onDisk(m.TextureSlots[0].Path.text));
            auto blue = paint.find(m.Name.text);
            if (picture == pictures.end() || blue == paint.end()) return;
            float u = 0, v = 0;
            for (int k = 1; k <= head.a; ++k) {
                const int t = back->polygons[h + k].b;
                if (t < 0) return;
                u += back->uvs[t].x / float(head.a), v += back->uvs[t].y / float(head.a);
            }
            const comms::cImage& pic = picture->second;
            const int x = std::clamp(int(u * float(pic.width)), 0, pic.width - 1);
            const int y = std::clamp(int(v * float(pic.height)), 0, pic.height - 1);  // bottom row first
            const uint8_t* px = pic.data + (size_t(y) * size_t(pic.width) + size_t(x)) * 4;  // blue, green, red
            const std::array<int, 3> want = gradient(u, v, blue->second);
            bool same = true;
            for (int i = 0; i < 3; ++i) same = same && std::abs(int(px[2 - i]) - want[i]) <= 4;
            EXPECT_TRUE(same) << m.Name.text << " at (" << u << ", " << v << ") shows " << int(px[2]) << ","
                              << int(px[1]) << "," << int(px[0]) << ", not " << want[0] << "," << want[1] << ","
                              << want[2];
            shown += same ? 1 : 0;
        });
        if (carriesMaps) {
            EXPECT_EQ(maps.size(), 2u);  // one texture set, and so one map, per material
            EXPECT_EQ(back->materials.count, 2);
            EXPECT_EQ(shown, 6);
            for (const auto& [set, names] : materialsOfSet) EXPECT_EQ(names.size(), 1u) << "set " << set;
        }
        list << c.file << '\t' << TriangleCount(*back) << '\t' << (back->uvs.count > 0 ? 1 : 0) << '\t'
             << (carriesMaps ? back->materials.count : 0) << '\t' << maps.size() << '\t' << shown << '\n';
    }
}

// A figure standing up (Y up in the program): a block 1 wide, 3 tall and
// 0.5 deep whose front top edge leans forward to z = 1.5.
const char* kLeaningBlock =
    "v 0 0 0\nv 1 0 0\nv 1 3 0\nv 0 3 0\nv 0 0 0.5\nv 1 0 0.5\nv 1 3 1.5\nv 0 3 1.5\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 4 8 7 3\nf 1 2 6 5\nf 2 3 7 6\nf 1 5 8 4\n";

// The corners of a binary STL or PLY as the file's bytes give them, read
// here without the program's codecs.
std::vector<std::array<float, 3>> FilePoints(const std::string& bytes, bool ply) {
    std::vector<std::array<float, 3>> points;
    auto at = [&](size_t offset) {
        float f;
        std::memcpy(&f, bytes.data() + offset, 4);
        return f;
    };
    if (!ply) {
        if (bytes.size() < 84) return points;
        uint32_t n;
        std::memcpy(&n, bytes.data() + 80, 4);
        if (bytes.size() < 84 + size_t(n) * 50) return points;
        for (uint32_t t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k) {
                const size_t o = 84 + size_t(t) * 50 + 12 + size_t(k) * 12;
                points.push_back({at(o), at(o + 4), at(o + 8)});
            }
        return points;
    }
    const size_t end = bytes.find("end_header\n");
    if (end == std::string::npos || bytes.find("format binary_little_endian") == std::string::npos) return points;
    const size_t vertexAt = bytes.find("element vertex ");
    const int n = std::atoi(bytes.c_str() + vertexAt + 15);
    const size_t stride = bytes.find("property uchar red") < end ? 15 : 12;
    for (int i = 0; i < n; ++i) {
        const size_t o = end + 11 + size_t(i) * stride;
        if (o + 12 > bytes.size()) break;
        points.push_back({at(o), at(o + 4), at(o + 8)});
    }
    return points;
}

// Size along each axis, and the axis and direction in which the top leans:
// the points of the lowest and of the highest level along `up` compared on
// the two other axes.
struct Stance {
    float size[3] = {0, 0, 0};
    int leanAxis = -1;
    float lean = 0;  // signed: top's farthest point minus the bottom's, along leanAxis
};
Stance StanceOf(const std::vector<std::array<float, 3>>& points, int up) {
    Stance st;
    if (points.empty()) return st;
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    for (int k = 0; k < 3; ++k) st.size[k] = high[k] - low[k];
    const float eps = 1e-3f * st.size[up];
    for (int k = 0; k < 3; ++k) {
        if (k == up) continue;
        float topMin = 1e30f, topMax = -1e30f, bottomMin = 1e30f, bottomMax = -1e30f;
        for (const auto& p : points) {
            if (p[up] > high[up] - eps) topMin = std::min(topMin, p[k]), topMax = std::max(topMax, p[k]);
            if (p[up] < low[up] + eps) bottomMin = std::min(bottomMin, p[k]), bottomMax = std::max(bottomMax, p[k]);
        }
        const float d = std::fabs(topMax - bottomMax) > std::fabs(topMin - bottomMin) ? topMax - bottomMax
                                                                                        : topMin - bottomMin;
        if (std::fabs(d) > std::fabs(st.lean)) st.lean = d, st.leanAxis = k;
    }
    return st;
}

// An upright model exported as STL and as PLY keeps Z up in the file, as
// Blender and CAD programs read it: 3 tall along Z, leaning to -Y (its
// front, +Z in the program, faces -Y). Opened again with the import's
// answers as they come ("Z is up in the file" ticked), it stands as it stood.
// With QUIL_INTEROP_OUT set the files stay in that folder with a list of
// their sizes along the program's x, y and z (thousandths), for
// scripts/interop to compare with Blender's reading.
TEST_F(ExportTest, StlAndPlyKeepZUpAndStandUpAgain) {
    app::SetUserDataFolderForTesting(dir.c_str());
    std::filesystem::create_directories(dir + "/Temp");
    const char* keep = std::getenv("QUIL_INTEROP_OUT");
    const std::string out = keep && *keep ? std::string(keep) : dir;
    std::filesystem::create_directories(out);
    std::ofstream list(out + "/upright.tsv");
    PaintScene& s = scene::AppScene;
    const std::string obj = Path("block.obj");
    std::ofstream(obj, std::ios::binary) << kLeaningBlock;
    for (const char* name : {"block.stl", "block.ply"}) {
        SCOPED_TRACE(name);
        {
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(s.ImportModel(nullptr, obj.c_str()));
        }
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (const scene::SceneVertex& v : s.Vertices)
            for (int k = 0; k < 3; ++k) {
                const float c = k == 0 ? v.Position.x : k == 1 ? v.Position.y : v.Position.z;
                low[k] = std::min(low[k], c), high[k] = std::max(high[k], c);
            }
        const std::string path = out + "/" + name;
        ASSERT_TRUE(io::RunModelExport(s, path.c_str(), 3));
        const std::vector<std::array<float, 3>> points = FilePoints(ReadAll(path), std::strstr(name, ".ply"));
        ASSERT_FALSE(points.empty());
        const Stance file = StanceOf(points, 2);
        ASSERT_GT(file.size[0], 0);
        EXPECT_NEAR(file.size[2] / file.size[0], 3.0f, 1e-3f) << "the height lies along Z";
        EXPECT_NEAR(file.size[1] / file.size[0], 1.5f, 1e-3f);
        EXPECT_EQ(file.leanAxis, 1);
        EXPECT_NEAR(file.lean / file.size[0], -1.0f, 1e-3f) << "the front faces -Y";
        // The model's size as the program holds it, in the file's units.
        const float unit = file.size[0] / (high[0] - low[0]);
        list << name;
        for (int k = 0; k < 3; ++k) list << '\t' << std::lround((high[k] - low[k]) * unit * 1000.0f);
        list << '\n';

        {
            testing_support::ModalAnswers answers({1});
            ASSERT_TRUE(s.ImportModel(nullptr, path.c_str()));
        }
        std::vector<std::array<float, 3>> back;
        for (const scene::SceneVertex& v : s.Vertices) back.push_back({v.Position.x, v.Position.y, v.Position.z});
        const Stance again = StanceOf(back, 1);
        ASSERT_GT(again.size[0], 0);
        EXPECT_NEAR(again.size[1] / again.size[0], 3.0f, 1e-3f) << "opened again, it stands";
        EXPECT_NEAR(again.size[2] / again.size[0], 1.5f, 1e-3f);
        EXPECT_EQ(again.leanAxis, 2);
        EXPECT_NEAR(again.lean / again.size[0], 1.0f, 1e-3f) << "its front to +Z";
    }
    s.Clear(true);
}

// Models that other programs wrote (scripts/interop lists them in
// QUIL_INTEROP_PEER_FILES, one a line, when the peers are installed), read as
// the import reads them, with the figures the peer check compares with the
// peer's own: triangles, texture sets, materials, maps found and the size
// along x, y and z (a Z-up STL or PLY stood upright, as the import offers).
TEST_F(ExportTest, ModelsThatPeersWroteReadWhole) {
    const char* listing = std::getenv("QUIL_INTEROP_PEER_FILES");
    if (!listing || !*listing) GTEST_SKIP() << "no peer-made files listed";
    app::SetUserDataFolderForTesting(dir.c_str());
    std::filesystem::create_directories(dir + "/Temp");
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    std::ifstream in(listing);
    std::ofstream list(std::string(listing) + ".quillom.tsv");
    for (std::string path; std::getline(in, path);) {
        if (path.empty()) continue;
        SCOPED_TRACE(path);
        std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path.c_str()));
        ASSERT_NE(mesh, nullptr);
        std::set<int> sets;
        std::set<int> materials;
        comms::ForEachRawPolygon(mesh->polygons, [&](int h, int) {
            sets.insert(comms::TextureOfWord(mesh->polygons[h].b));
            materials.insert(comms::MaterialOfWord(mesh->polygons[h].b));
        });
        std::set<std::string> maps;
        for (int m : materials) {
            std::string p = mesh->materials[m].TextureSlots[0].Path.text;
            std::replace(p.begin(), p.end(), '\\', '/');
            if (!p.empty() && testing_support::PathExists(p)) maps.insert(p);
        }
        const std::string ext = std::filesystem::path(path).extension().string();
        const bool zUp = comms::IsStlPath(path.c_str()) || comms::StrICmp(ext.c_str(), ".ply") == 0;
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (const comms::cVec3& p : mesh->positions) {
            const float v[3] = {p.x, zUp ? p.z : p.y, zUp ? -p.y : p.z};
            for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
        }
        const bool geometryOnly = !(ext == ".obj" || ext == ".fbx" || ext == ".dae");
        // Every corner as the import reads it (position and polygon centre in
        // the program's axes, texture coordinates), for the peer check's
        // corner by corner comparison of the layout; a PLY carries its
        // texture coordinates per vertex.
        if (!geometryOnly || comms::StrICmp(ext.c_str(), ".ply") == 0) {
            std::ofstream corners(path + ".quillom_uv.tsv");
            // A Z-up file's positions turned to the program's axes, as the
            // sizes above.
            auto axes = [&](const comms::cVec3& p) { return zUp ? comms::cVec3(p.x, p.z, -p.y) : p; };
            comms::ForEachRawPolygon(mesh->polygons, [&](int h, int) {
                const int n = mesh->polygons[h].a;
                comms::cVec3 centre(0, 0, 0);
                for (int k = 1; k <= n; ++k) centre = centre + axes(mesh->positions[mesh->polygons[h + k].a]) / float(n);
                for (int k = 1; k <= n; ++k) {
                    const comms::cVec3 p = axes(mesh->positions[mesh->polygons[h + k].a]);
                    const int t = mesh->polygons[h + k].b;
                    if (t < 0 || t >= mesh->uvs.count) continue;
                    corners << "0\t" << p.x << '\t' << p.y << '\t' << p.z << '\t' << centre.x << '\t' << centre.y
                            << '\t' << centre.z << '\t' << mesh->uvs[t].x << '\t' << mesh->uvs[t].y << '\n';
                }
            });
        }
        list << path << '\t' << TriangleCount(*mesh) << '\t' << (mesh->uvs.count > 0 ? int(sets.size()) : 0) << '\t'
             << (geometryOnly ? 0 : int(materials.size())) << '\t' << maps.size();
        for (int k = 0; k < 3; ++k) list << '\t' << std::lround((high[k] - low[k]) * 1000.0f);  // thousandths
        list << '\n';
    }
}

// The start both hand-made FBX files share: the header, Y up in centimetres,
// and the quad's geometry with its first UV map "First" (the unit square).
#define QUAD_FBX_WITH_FIRST_UV_MAP \
    "; FBX 7.4.0 project file\n" \
    "FBXHeaderExtension:  {\n" \
    "\tFBXHeaderVersion: 1003\n" \
    "\tFBXVersion: 7400\n" \
    "}\n" \
    "GlobalSettings:  {\n" \
    "\tVersion: 1000\n" \
    "\tProperties70:  {\n" \
    "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1\n" \
    "\t\tP: \"UpAxisSign\", \"int\", \"Integer\", \"\",1\n" \
    "\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",2\n" \
    "\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",1\n" \
    "\t\tP: \"CoordAxis\", \"int\", \"Integer\", \"\",0\n" \
    "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",1\n" \
    "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100\n" \
    "\t}\n" \
    "}\n" \
    "Objects:  {\n" \
    "\tGeometry: 1000, \"Geometry::Quad\", \"Mesh\" {\n" \
    "\t\tVertices: *12 {\n" \
    "\t\t\ta: 0,0,0,1,0,0,1,1,0,0,1,0\n" \
    "\t\t}\n" \
    "\t\tPolygonVertexIndex: *4 {\n" \
    "\t\t\ta: 0,1,2,-4\n" \
    "\t\t}\n" \
    "\t\tGeometryVersion: 124\n" \
    "\t\tLayerElementUV: 0 {\n" \
    "\t\t\tVersion: 101\n" \
    "\t\t\tName: \"First\"\n" \
    "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n" \
    "\t\t\tReferenceInformationType: \"IndexToDirect\"\n" \
    "\t\t\tUV: *8 {\n" \
    "\t\t\t\ta: 0,0,1,0,1,1,0,1\n" \
    "\t\t\t}\n" \
    "\t\t\tUVIndex: *4 {\n" \
    "\t\t\t\ta: 0,1,2,3\n" \
    "\t\t\t}\n" \
    "\t\t}\n"

// Hand-made files of a quad with two UV maps over the same face: "First"
// (the unit square) and "Second" (a smaller square inside it), as an FBX
// text file and as a Collada document.
const char* kTwoUVMapsFbx =
    QUAD_FBX_WITH_FIRST_UV_MAP
    "\t\tLayerElementUV: 1 {\n"
    "\t\t\tVersion: 101\n"
    "\t\t\tName: \"Second\"\n"
    "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
    "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
    "\t\t\tUV: *8 {\n"
    "\t\t\t\ta: 0.25,0,0.75,0,0.75,0.5,0.25,0.5\n"
    "\t\t\t}\n"
    "\t\t\tUVIndex: *4 {\n"
    "\t\t\t\ta: 0,1,2,3\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tLayer: 0 {\n"
    "\t\t\tVersion: 100\n"
    "\t\t\tLayerElement:  {\n"
    "\t\t\t\tType: \"LayerElementUV\"\n"
    "\t\t\t\tTypedIndex: 0\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tLayer: 1 {\n"
    "\t\t\tVersion: 100\n"
    "\t\t\tLayerElement:  {\n"
    "\t\t\t\tType: \"LayerElementUV\"\n"
    "\t\t\t\tTypedIndex: 1\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tModel: 2000, \"Model::Quad\", \"Mesh\" {\n"
    "\t\tVersion: 232\n"
    "\t}\n"
    "}\n"
    "Connections:  {\n"
    "\tC: \"OO\",1000,2000\n"
    "\tC: \"OO\",2000,0\n"
    "}\n";
const char* kTwoUVMapsDae =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
    "<library_geometries><geometry id=\"quad-mesh\" name=\"Quad\"><mesh>\n"
    "<source id=\"quad-pos\"><float_array id=\"quad-pos-a\" count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array>\n"
    "<technique_common><accessor source=\"#quad-pos-a\" count=\"4\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
    "<source id=\"quad-map-0\"><float_array id=\"quad-map-0-a\" count=\"8\">0 0 1 0 1 1 0 1</float_array>\n"
    "<technique_common><accessor source=\"#quad-map-0-a\" count=\"4\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>\n"
    "<source id=\"quad-map-1\"><float_array id=\"quad-map-1-a\" count=\"8\">0.25 0 0.75 0 0.75 0.5 0.25 0.5</float_array>\n"
    "<technique_common><accessor source=\"#quad-map-1-a\" count=\"4\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>\n"
    "<vertices id=\"quad-verts\"><input semantic=\"POSITION\" source=\"#quad-pos\"/></vertices>\n"
    "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#quad-verts\" offset=\"0\"/><input semantic=\"TEXCOORD\" source=\"#quad-map-0\" offset=\"1\" set=\"0\"/><input semantic=\"TEXCOORD\" source=\"#quad-map-1\" offset=\"2\" set=\"1\"/>\n"
    "<vcount>4</vcount><p>0 0 0 1 1 1 2 2 2 3 3 3</p></polylist>\n"
    "</mesh></geometry></library_geometries>\n"
    "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\"><node id=\"Quad\" name=\"Quad\" type=\"NODE\"><instance_geometry url=\"#quad-mesh\" name=\"Quad\"/></node></visual_scene></library_visual_scenes>\n"
    "<scene><instance_visual_scene url=\"#Scene\"/></scene>\n"
    "</COLLADA>\n";

// A face keeps one set of texture coordinates: the file's first UV map is
// the layout, and the import box names the map it left out, with its object.
TEST_F(ExportTest, TheImportBoxNamesTheUVMapsLeftOut) {
    app::SetUserDataFolderForTesting(dir.c_str());
    std::filesystem::create_directories(dir + "/Temp");
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    struct Case {
        const char* file;
        const char* text;
        const char* leftOut;
    } cases[] = {{"two_maps.fbx", kTwoUVMapsFbx, "Second (Quad)"}, {"two_maps.dae", kTwoUVMapsDae, "UV map 2"}};
    PaintScene& s = scene::AppScene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        std::ofstream(path, std::ios::binary) << c.text;
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(s.ImportModel(nullptr, path.c_str()));
        ASSERT_EQ(answers.asked.size(), 1u);
        const std::string& box = answers.asked[0];
        const size_t said = box.find("UV_MAPS_LEFT_OUT");  // the text's key where no language is loaded
        ASSERT_NE(said, std::string::npos) << box;
        EXPECT_NE(box.find(c.leftOut, said), std::string::npos) << box;
        // The layout is the first map's: the corners at the unit square's corners.
        ASSERT_EQ(s.Faces.Count(), 1);
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (const scene::FaceCorner& corner : s.Corners) {
            low[0] = std::min(low[0], corner.U), high[0] = std::max(high[0], corner.U);
            low[1] = std::min(low[1], corner.V), high[1] = std::max(high[1], corner.V);
        }
        EXPECT_NEAR(low[0], 0.0f, 1e-5f);
        EXPECT_NEAR(high[0], 1.0f, 1e-5f);
        EXPECT_NEAR(low[1], 0.0f, 1e-5f);
        EXPECT_NEAR(high[1], 1.0f, 1e-5f);
    }
    // A file of one map says nothing of maps left out.
    testing_support::ModalAnswers answers({1});
    const std::string one = Path("one_map.obj");
    std::ofstream(one, std::ios::binary) << kLeaningBlock;
    ASSERT_TRUE(s.ImportModel(nullptr, one.c_str()));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].find("UV_MAPS_LEFT_OUT"), std::string::npos) << answers.asked[0];
    s.Clear(true);
}

// An FBX text file of a quad whose material's colour map is packed inside it
// (the picture's bytes in base64 where @PICTURE@ stands); the file it was
// packed from is nowhere on the disk.
const char* kPackedMapFbx =
    QUAD_FBX_WITH_FIRST_UV_MAP
    "\t\tLayerElementMaterial: 0 {\n"
    "\t\t\tVersion: 101\n"
    "\t\t\tName: \"\"\n"
    "\t\t\tMappingInformationType: \"AllSame\"\n"
    "\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
    "\t\t\tMaterials: *1 {\n"
    "\t\t\t\ta: 0\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tLayer: 0 {\n"
    "\t\t\tVersion: 100\n"
    "\t\t\tLayerElement:  {\n"
    "\t\t\t\tType: \"LayerElementUV\"\n"
    "\t\t\t\tTypedIndex: 0\n"
    "\t\t\t}\n"
    "\t\t\tLayerElement:  {\n"
    "\t\t\t\tType: \"LayerElementMaterial\"\n"
    "\t\t\t\tTypedIndex: 0\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\tModel: 2000, \"Model::Quad\", \"Mesh\" {\n"
    "\t\tVersion: 232\n"
    "\t}\n"
    "\tMaterial: 5000, \"Material::Paint\", \"\" {\n"
    "\t\tVersion: 102\n"
    "\t\tShadingModel: \"phong\"\n"
    "\t}\n"
    "\tVideo: 3000, \"Video::plain\", \"Clip\" {\n"
    "\t\tType: \"Clip\"\n"
    "\t\tFileName: \"/nowhere/at/all/plain.tga\"\n"
    "\t\tRelativeFilename: \"plain.tga\"\n"
    "\t\tContent: , \"@PICTURE@\"\n"
    "\t}\n"
    "\tTexture: 4000, \"Texture::plain\", \"\" {\n"
    "\t\tType: \"TextureVideoClip\"\n"
    "\t\tVersion: 202\n"
    "\t\tTextureName: \"Texture::plain\"\n"
    "\t\tFileName: \"/nowhere/at/all/plain.tga\"\n"
    "\t\tRelativeFilename: \"plain.tga\"\n"
    "\t}\n"
    "}\n"
    "Connections:  {\n"
    "\tC: \"OO\",1000,2000\n"
    "\tC: \"OO\",2000,0\n"
    "\tC: \"OO\",5000,2000\n"
    "\tC: \"OO\",3000,4000\n"
    "\tC: \"OP\",4000,5000, \"DiffuseColor\"\n"
    "}\n";

std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The packed picture is read: the import names no map as missing, and the
// colour layer shows the picture's colour (a 16 x 16 TGA of one colour whose
// three channels differ).
TEST_F(ExportTest, AnFbxWithAPackedMapComesInPainted) {
    app::SetUserDataFolderForTesting(dir.c_str());
    std::filesystem::create_directories(dir + "/Temp");
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    // 24-bit uncompressed TGA, bottom row first: blue, green, red.
    std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0", 18);
    for (int i = 0; i < 16 * 16; ++i) tga += std::string("\x0A\x1E\xC8", 3);
    std::string text = kPackedMapFbx;
    text.replace(text.find("@PICTURE@"), 9, Base64(tga));
    const std::string path = Path("packed.fbx");
    std::ofstream(path, std::ios::binary) << text;
    // The picture is scaled to the texture size, as the program's hooks do it.
    const auto resample = hooks::Get().resampleImage;
    comms::InstallImageValueHooks();
    PaintScene& s = scene::AppScene;
    testing_support::ModalAnswers answers({1});
    const bool imported = s.ImportModel(nullptr, path.c_str());
    hooks::Get().resampleImage = resample;
    ASSERT_TRUE(imported);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].find("MAPS_NOT_FOUND"), std::string::npos) << answers.asked[0];
    ASSERT_EQ(s.Faces.Count(), 1);
    ASSERT_EQ(s.RenderTargets.Count(), 1);
    scene::MicroVertexGrid* grid = s.RenderTargets[0]->Grid;
    ASSERT_NE(grid, nullptr);
    scene::TileLayerTexel texel{};
    grid->SampleUV(0.5f, 0.5f, s.CurrentLayerId, &texel, false);
    EXPECT_NEAR(int(texel.Colour >> 16 & 0xFF), 200, 3);
    EXPECT_NEAR(int(texel.Colour >> 8 & 0xFF), 30, 3);
    EXPECT_NEAR(int(texel.Colour & 0xFF), 10, 3);
    s.Clear(true);
}

// The texture maps of the paint model through the per-face path: markers of
// uncovered texels, the byte order of the file, the alpha rules of the
// normal map, three-byte saves and the tangent-space encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/sample_image.h"
#include "paint/layers/layers.h"
#include "scene/mesh/displacement_maps.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/commands.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// Keeps the last picture it is asked to write, turned back to top row first.
class CaptureCodec : public comms::cIO::ImageCodec {
public:
    static comms::cImage last;
    bool Decode(comms::NamedBuffer&, comms::cImage&) override { return false; }
    bool Encode(const comms::cImage& source, comms::NamedBuffer& target) override {
        last.Copy(source);
        last.FlipVertical();
        target.Write("x", 1);
        return true;
    }
};
comms::cImage CaptureCodec::last;

void InstallCaptureCodec() {
    static const bool installed = comms::cIO::AddImageCodec("mapx", new CaptureCodec);
    (void)installed;
}

constexpr int TW = 16, TH = 8;

class TextureMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallCaptureCodec(); }
    void SetUp() override {
        // One quad of 4 x 4 points over the middle half of a 16 x 8 texture.
        scene_testing::BuildPatchedGrid(s, 1, 4, 4);
        for (scene::FaceCorner& c : s.Corners) c.U = c.SourceU = 0.25f + 0.5f * c.U;
        s.RenderTargets.Add(new scene::MRenderTarget);
        s.ActiveTextureSet = -2;
        s.ActiveMaterial = -2;
        s.TextureWidth = TW;
        s.TextureHeight = TH;
        for (int i = 0; i < 16; ++i) s.Faces[0].MicroVertices[i].Color = 0x40102030u;  // specularity 0x40
        saved = ui::opt::PenInterface;
        savedMode = ui::opt::FILL_BORDERS_MODE;
        ui::opt::FILL_BORDERS_MODE = 2;  // the border fill declined
        CaptureCodec::last.Free();
    }
    void TearDown() override {
        ui::opt::PenInterface = saved;
        ui::opt::FILL_BORDERS_MODE = savedMode;
        ui::opt::NMAP_EXPORT_TYPE = 0;
    }
    // Texel (x, y) of the written picture, image rows from the top.
    static const uint8_t* At(int x, int y) {
        const comms::cImage& im = CaptureCodec::last;
        const int bytes = comms::cImage::GetBytesPerTexel(im.format);
        return im.data + (size_t(y) * size_t(im.width) + size_t(x)) * size_t(bytes);
    }
    // The maps go to a folder of the test's own, gone with it.
    std::string Out(const char* name) const { return scratch.path + "/" + name; }
    testing_support::TempDir scratch{"quil_maps_"};
    scene::PaintScene s;
    ui::opt::PenInterfaceOptions saved;
    int savedMode = 0;
};

TEST_F(TextureMaps, ColourMapBytesMarkersAndThreeByteSaves) {
    ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
    ASSERT_EQ(CaptureCodec::last.format, comms::cImage::Rgba8);
    ASSERT_EQ(CaptureCodec::last.width, TW);
    // Covered: red first in the file, alpha the opacity.
    const uint8_t* p = At(6, 4);
    EXPECT_EQ(p[0], 0x10);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_EQ(p[2], 0x30);
    EXPECT_EQ(p[3], 0xFF);
    // Uncovered, fill declined: the marker.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(At(15, 4)[k], 0x80);

    ui::opt::PenInterface.DontUseAnphaAtAll = true;
    ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
    EXPECT_EQ(CaptureCodec::last.format, comms::cImage::Rgb8);
    EXPECT_EQ(At(6, 4)[0], 0x10);
    // The emissive maps keep their alpha.
    ASSERT_TRUE(s.ExportEmissiveMap(Out("e.mapx").c_str(), false));
    EXPECT_EQ(CaptureCodec::last.format, comms::cImage::Rgba8);

    // The specular map: the specularity as opaque grey.
    ui::opt::PenInterface.DontUseAnphaAtAll = false;
    ASSERT_TRUE(s.ExportSpecularMap(Out("s.mapx").c_str(), false));
    EXPECT_EQ(At(6, 4)[0], 0x40);
    EXPECT_EQ(At(6, 4)[2], 0x40);
    EXPECT_EQ(At(6, 4)[3], 0xFF);

    // With the fill accepted, what it does not reach becomes 0.
    ui::opt::FILL_BORDERS_MODE = 1;
    ui::opt::BorderEdgesWidth = 5;
    ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(At(0, 4)[k], 0);
    EXPECT_EQ(At(1, 4)[0], 0x10);
}

// "UV_SOURCE" lays the maps out by the corners' second coordinates, the
// ones the images coming back are read by: here the left half of the
// texture instead of the middle half.
TEST_F(TextureMaps, UVSourceSwitchChoosesTheLayout) {
    for (scene::FaceCorner& c : s.Corners) c.SourceU = c.U - 0.25f, c.SourceV = c.V;
    struct Case {
        bool source;
        int covered, empty;  // texel columns on row 4
    };
    const bool kept = scene::UVSource;
    for (const Case c : {Case{false, 11, 1}, Case{true, 1, 11}}) {
        scene::UVSource = c.source;
        ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
        EXPECT_EQ(At(c.covered, 4)[0], 0x10) << c.source;
        EXPECT_EQ(At(c.covered, 4)[2], 0x30) << c.source;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(At(c.empty, 4)[k], 0x80) << c.source;
    }
    scene::UVSource = kept;
}

TEST_F(TextureMaps, NormalMapAlphaRulesAndMarker) {
    struct Case {
        bool spec, disp, noAlpha;
        int alpha;  // -1: saved without alpha
    };
    // The base layer holds no reference points here, so the depth is 0:
    // alpha 128 whenever the depth is asked for, which wins over the
    // specularity.
    for (const Case c : {Case{false, false, false, 255}, Case{true, false, false, 0x40}, Case{true, true, false, 128},
                         Case{false, false, true, -1}}) {
        ui::opt::PenInterface.SaveSpecInNM = c.spec;
        ui::opt::PenInterface.SaveDispInNM = c.disp;
        ui::opt::PenInterface.DontUseAnphaInNM = c.noAlpha;
        ASSERT_TRUE(s.ExportNormalMap(Out("n.mapx").c_str(), false, false));
        const comms::cImage& im = CaptureCodec::last;
        EXPECT_EQ(im.format, c.alpha < 0 ? comms::cImage::Rgb8 : comms::cImage::Rgba8);
        // Object space +z: component 2 (red after the swap) is 255.
        EXPECT_EQ(At(6, 4)[0], 255);
        EXPECT_EQ(At(6, 4)[1], 128);
        EXPECT_EQ(At(6, 4)[2], 128);
        if (c.alpha >= 0) {
            EXPECT_EQ(At(6, 4)[3], c.alpha);
        }
        EXPECT_EQ(At(15, 4)[0], 0x17);
    }
}

TEST_F(TextureMaps, TangentSpaceOfAFlatQuadAndTheGreenConvention) {
    ASSERT_TRUE(s.ExportNormalMap(Out("t.mapx").c_str(), true, false));
    // Components (N, B, T) = (255, 128, 128) before the swap: blue 255 in the file.
    EXPECT_EQ(At(6, 4)[0], 128);
    EXPECT_EQ(At(6, 4)[1], 128);
    EXPECT_EQ(At(6, 4)[2], 255);
    // A shading normal leaning towards +y: green below 128 under "NM_3DMAX",
    // above under "NM_MAYA".
    comms::cVec3 lean(0, 0.5f, 1);
    lean.Normalize();
    for (int i = 0; i < 16; ++i) s.Faces[0].MicroVertices[i].Normal = lean;
    int green[2];
    for (int type : {0, 1}) {
        ui::opt::NMAP_EXPORT_TYPE = type;
        ASSERT_TRUE(s.ExportNormalMap(Out("t.mapx").c_str(), true, false));
        green[type] = At(6, 4)[1];
    }
    EXPECT_EQ(green[0], 71);
    EXPECT_EQ(green[1], 185);
    EXPECT_EQ(ui::MapExportRunning, 0);
}

TEST_F(TextureMaps, TargetsWithATexelOccupancyMapAreDrawnPointByPoint) {
    // Every point covers 2 x 2 texels; the point centres sit on texels
    // (5 + 2i, 1 + 2j), image rows 6 - 2j.
    ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
    EXPECT_EQ(At(6, 6)[0], 0x10);
    EXPECT_EQ(At(5, 5)[0], 0x10);
    s.RenderTargets[0]->PtexOccupancy = new scene::PtexPlaneOccupancy(TW, TH);
    ASSERT_TRUE(s.ExportColorMap(Out("c.mapx").c_str(), false));
    EXPECT_EQ(At(5, 6)[0], 0x10);
    EXPECT_EQ(At(11, 0)[0], 0x10);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(At(6, 6)[k], 0x80);
        EXPECT_EQ(At(5, 5)[k], 0x80);
    }
}

// Face 1's island is turned a quarter against face 0's; the margin cell of
// face 1 that reaches back into face 0 (drawn onto the wrapped row 7) holds
// face 0's points: the model export encodes them in face 1's frame, the
// normal-map command in face 0's own.
TEST(TangentNormalMaps, MarginPointsInTheDrawnFaceOrTheirOwnFrame) {
    const testing_support::TempDir scratch("quil_maps_");
    InstallCaptureCodec();
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 2, 4, 4);
    s.RenderTargets.Add(new scene::MRenderTarget);
    s.Faces[2].RenderTarget = s.Faces[3].RenderTarget = -1;
    const float uv[8][2] = {{0, 0},       {0.25f, 0},    {0.25f, 0.5f}, {0, 0.5f},
                            {0.75f, 0},   {0.75f, 0.5f}, {0.5f, 0.5f},  {0.5f, 0}};
    for (int c = 0; c < 8; ++c)
        s.Corners[c].U = s.Corners[c].SourceU = uv[c][0], s.Corners[c].V = s.Corners[c].SourceV = uv[c][1];
    cVec3 lean(0.6f, 0, 0.8f);
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 16; ++i) s.Faces[f].MicroVertices[i].Normal = lean;
    s.ActiveTextureSet = s.ActiveMaterial = -2;
    s.TextureWidth = 16;
    s.TextureHeight = 8;
    const int mode = ui::opt::FILL_BORDERS_MODE;
    ui::opt::FILL_BORDERS_MODE = 2;
    auto texel = [](int x, int y) {  // image rows from the top
        return CaptureCodec::last.data + (size_t(y) * 16 + size_t(x)) * 4;
    };
    // Inside face 0 both give its own frame: red (n . T) 204, green 128.
    std::vector<int> red[2], green[2];
    for (int owner : {0, 1}) {
        scene::NormalMapFramesFromOwner = owner != 0;
        ASSERT_TRUE(s.ExportNormalMap((scratch.path + "/f.mapx").c_str(), true, false));
        EXPECT_NEAR(texel(1, 6)[0], 204, 1);
        EXPECT_NEAR(texel(1, 6)[1], 128, 1);
        for (int x = 8; x < 12; ++x)
            if (texel(x, 0)[0] != 0x17) red[owner].push_back(texel(x, 0)[0]), green[owner].push_back(texel(x, 0)[1]);
    }
    scene::NormalMapFramesFromOwner = false;
    ui::opt::FILL_BORDERS_MODE = mode;
    ASSERT_FALSE(red[0].empty());
    ASSERT_EQ(red[0].size(), red[1].size());
    for (size_t i = 0; i < red[0].size(); ++i) {
        EXPECT_NEAR(red[0][i], 128, 1) << i;   // face 1's tangent runs across the lean
        EXPECT_NEAR(green[0][i], 52, 1) << i;  // and its bitangent along it, green flipped
        EXPECT_NEAR(red[1][i], 204, 1) << i;
        EXPECT_NEAR(green[1][i], 128, 1) << i;
    }
}

TEST_F(TextureMaps, OverlappingFacesTheMorePaintedWins) {
    // A second quad on the same texels, painted red; equal amounts: the
    // later face wins, a larger amount on the first face brings it back.
    scene::PaintScene& t = s;
    const int base = t.Corners.NValues;
    for (int k = 0; k < 4; ++k) t.Corners.Add(t.Corners[k]);
    for (int k = 0; k < 4; ++k) t.FaceCorners.Add(1, base + k);
    t.FaceCorners.Add(1, base);
    scene::FacePatch second;
    second.Width = second.Height = 4;
    second.MicroVertices =
        static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * 16));
    for (int i = 0; i < 16; ++i) {
        second.MicroVertices[i] = t.Faces[0].MicroVertices[i];
        second.MicroVertices[i].Color = 0xFFFF0000u;
    }
    t.Faces.Add(second);
    for (float amount : {0.0f, 3.0f}) {
        t.Faces[0].Value = amount;
        ASSERT_TRUE(t.ExportColorMap(Out("c.mapx").c_str(), false));
        EXPECT_EQ(At(6, 4)[0], amount > 0 ? 0x10 : 0xFF);
    }
}

TEST_F(TextureMaps, VectorDisplacementSpacesAndEmptyTexels) {
    for (int i = 0; i < 16; ++i) s.Faces[0].MicroVertices[i].Position.z = 3.0f;
    paint::AddLayer(s, false, -1, 0);
    paint::AddLayer(s, false, -1, -1);
    s.ActiveTextureSet = 0;
    s.DisplayScale = 1.0f;
    const bool quiet = scene::QuietExport;
    scene::QuietExport = true;
    const std::string root = testing_support::MakeTempDir("quil_vdisp_");
    // World space, zero based, floats: z holds the negated difference, and
    // the texels no face covers keep the empty pattern (the fill declined).
    const std::string floats = root + "/v.tiff";
    const float coefficient = scene::ExportVectorDisplacementMap(s, floats.c_str(), -1, 0, scene::kZeroBased);
    EXPECT_GE(coefficient, 6.0f);
    comms::SampleImage image;
    ASSERT_TRUE(image.Load(floats.c_str()));
    ASSERT_EQ(image.GetChannelCount(), 3);
    EXPECT_FLOAT_EQ(image.GetSample(6, 4, 2), -3.0f);
    EXPECT_TRUE(std::isnan(image.GetSample(15, 4, 0)));
    // 16-bit, grey based: components between 0.25 and 0.75, empty texels 0.
    const std::string shorts = root + "/v.tif";
    scene::ExportVectorDisplacementMap(s, shorts.c_str(), -1, 0, scene::kGreyBased);
    ASSERT_TRUE(image.Load(shorts.c_str()));
    EXPECT_EQ(image.GetBitsPerSample(), 16);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(image.GetSample(6, 4, c), 0.25f);
        EXPECT_LE(image.GetSample(6, 4, c), 0.75f);
        EXPECT_EQ(image.GetSample(15, 4, c), 0.0f);
    }
    scene::QuietExport = quiet;
    std::filesystem::remove_all(root);
}

TEST_F(TextureMaps, VectorDisplacementImportNeedsThreeChannels) {
    paint::AddLayer(s, false, -1, 0);
    const int layer = paint::AddLayer(s, true, -1, -1);
    s.DisplayScale = 1.0f;
    const std::string root = testing_support::MakeTempDir("quil_vimport_");
    for (int channels : {2, 3}) {
        comms::SampleImage image;
        ASSERT_TRUE(image.Create(TW, TH, channels, 32));
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x)
                for (int c = 0; c < channels; ++c) image.SetSample(x, y, 0.1f * float(c + 1), c);
        const std::string path = root + "/v" + std::to_string(channels) + ".tiff";
        ASSERT_TRUE(image.Save(path.c_str()));
        testing_support::ModalAnswers answers({1});
        const bool read = scene::ImportVectorDisplacementMap(s, path.c_str(), 1.0f, false, 0, scene::kZeroBased);
        EXPECT_EQ(read, channels == 3);
        EXPECT_EQ(answers.asked.size(), channels == 3 ? 0u : 1u);
        scene::FaceLayerBlock* block = s.Faces[0].FindLayerBlock(layer);
        if (channels == 2) {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_NEAR(block->Data[5].Displacement.x, 0.1f, 1e-5f);
        EXPECT_NEAR(block->Data[5].Displacement.y, 0.2f, 1e-5f);
        EXPECT_NEAR(block->Data[5].Displacement.z, 0.3f, 1e-5f);
    }
    std::filesystem::remove_all(root);
}

// The layer displacement map: four faces of constant depth on a 16 x 16
// texture, written in every encoding at 8, 16 and 32 bits, decoded with the
// returned coefficient at the middle of each face and imported back.
TEST(LayerDisplacementMap, EncodingsRoundTripWithTheCoefficient) {
    InstallCaptureCodec();
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 2, 4, 4);
    s.RenderTargets.Add(new scene::MRenderTarget);
    s.ActiveTextureSet = -2;
    s.TextureWidth = s.TextureHeight = 16;
    s.DisplayScale = 2.0f;
    paint::AddLayer(s, false, -1, 0);  // the base layer
    const int layer = paint::AddLayer(s, true, -1, -1);
    ASSERT_GT(layer, 0);
    const float depths[4] = {0.2f, -0.1f, 0.05f, 0.0f};
    for (int f = 0; f < 4; ++f) {
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, layer, true);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 16; ++i) b->Data[i].Displacement = comms::cVec3(0, 0, depths[f]);
    }
    const int mode = ui::opt::FILL_BORDERS_MODE;
    ui::opt::FILL_BORDERS_MODE = 2;
    const bool quiet = scene::QuietExport;
    scene::QuietExport = true;
    // The 8-bit maps show their coefficient even in a quiet export.
    testing_support::ScriptedDialogs dialogs;
    dialogs.message = [](const win32::MessageBoxRequest&) { return 1; };
    const std::string root = testing_support::MakeTempDir("quil_dispmaps_");
    struct Kind {
        const char* name;
        int bits;
    };
    for (const Kind k : {Kind{"d.tif", 16}, Kind{"d.tiff", 32}, Kind{"d.mapx", 8}})
        for (int encoding = 0; encoding < 4; ++encoding) {
            SCOPED_TRACE(std::string(k.name) + " encoding " + std::to_string(encoding));
            const std::string path = root + "/" + k.name;
            for (int f = 0; f < 4; ++f)
                for (int i = 0; i < 16; ++i)
                    s.Faces[f].FindLayerBlock(layer)->Data[i].Displacement = comms::cVec3(0, 0, depths[f]);
            const float coefficient = scene::ExportLayerDisplacementMap(s, path.c_str(), false, encoding);
            EXPECT_NEAR(coefficient, 0.4f, 1e-6f);
            const float m = coefficient / s.DisplayScale;
            comms::SampleImage image;
            if (k.bits != 8) {
                ASSERT_TRUE(image.Load(path.c_str()));
                EXPECT_EQ(image.GetBitsPerSample(), k.bits);
            }
            for (int f = 0; f < 4; ++f) {
                const int x = (f % 2) * 8 + 4, row = 15 - ((f / 2) * 8 + 4);
                float v = 0, d = 0;
                const bool zero = encoding == 1 || encoding == 2;
                if (k.bits == 8) {
                    v = float(CaptureCodec::last.data[(size_t(row) * 16 + size_t(x)) * 4]);
                    d = zero ? v * m / 255.0f : (v - 128.0f) * m / 127.0f;
                } else if (k.bits == 16) {
                    v = std::round(image.GetSample(x, row, 0) * 65535.0f);
                    d = zero ? v * m / 65535.0f : (v - 32768.0f) * m / 32767.0f;
                } else {
                    v = image.GetSample(x, row, 0);
                    d = encoding == 0 ? (v - 0.5f) * 2.0f * m : encoding == 1 ? v : encoding == 2 ? v * m : v - 0.5f;
                }
                const float expected = zero && k.bits != 32 ? std::max(depths[f], 0.0f) : depths[f];
                EXPECT_NEAR(d, expected, k.bits == 8 ? 0.002f : 1e-4f) << "face " << f;
            }
            // Back in with the coefficient: the depth of every face returns
            // (the 8-bit picture was only captured, not written).
            if (k.bits == 8) continue;
            for (int f = 0; f < 4; ++f)
                for (int i = 0; i < 16; ++i) s.Faces[f].FindLayerBlock(layer)->Data[i].Displacement = comms::cVec3(0, 0, 9);
            scene::ImportDisplacementMap(s, path.c_str(), coefficient, false, encoding);
            for (int f = 0; f < 4; ++f) {
                const float expected = (encoding == 1 || encoding == 2) && k.bits != 32 ? std::max(depths[f], 0.0f)
                                                                                           : depths[f];
                EXPECT_NEAR(s.Faces[f].FindLayerBlock(layer)->Data[5].Displacement.z, expected,
                            k.bits == 8 ? 0.003f : 1e-4f)
                    << "face " << f;
            }
        }
    scene::QuietExport = quiet;
    ui::opt::FILL_BORDERS_MODE = mode;
    std::filesystem::remove_all(root);
}

// A quiet export (the model export's) shows no coefficient box for the
// 16-bit and float layer maps, but still shows the 8-bit map's, whose
// coefficient carries the layer's depth transparency.
TEST(LayerDisplacementMap, QuietExportStillShowsTheEightBitCoefficient) {
    InstallCaptureCodec();
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 1, 4, 4);
    s.RenderTargets.Add(new scene::MRenderTarget);
    s.ActiveTextureSet = -2;
    s.TextureWidth = s.TextureHeight = 8;
    s.DisplayScale = 1.0f;
    paint::AddLayer(s, false, -1, 0);
    const int mode = ui::opt::FILL_BORDERS_MODE;
    ui::opt::FILL_BORDERS_MODE = 2;
    const bool quiet = scene::QuietExport;
    const std::string root = testing_support::MakeTempDir("quil_dispbox_");
    struct Case {
        const char* name;
        bool quiet;
        int boxes;
    };
    for (const Case c : {Case{"d.tif", true, 0}, Case{"d.exr", true, 0}, Case{"d.mapx", true, 1},
                         Case{"d.tif", false, 1}, Case{"d.mapx", false, 1}}) {
        scene::QuietExport = c.quiet;
        int boxes = 0;
        testing_support::ScriptedDialogs dialogs;
        dialogs.message = [&](const win32::MessageBoxRequest&) {
            ++boxes;
            return 1;
        };
        scene::ExportLayerDisplacementMap(s, (root + "/" + c.name).c_str(), false, scene::kGreyBased);
        EXPECT_EQ(boxes, c.boxes) << c.name << " quiet " << c.quiet;
    }
    scene::QuietExport = quiet;
    ui::opt::FILL_BORDERS_MODE = mode;
    std::filesystem::remove_all(root);
}

}  // namespace

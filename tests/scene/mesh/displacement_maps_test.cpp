// The model export's displacement map over the smooth base of the written
// mesh, the relaxed normals it is built on, and a texture-sized depth buffer
// taken back into a layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "comms/core/image.h"
#include "comms/io/io_hooks.h"
#include "comms/io/sample_image.h"
#include "paint/layers/layers.h"
#include "scene/mesh/displacement_maps.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace {

using comms::cVec3;

// 2 x 2 unit quads of 4 x 4 points over an 8 x 8 texture, one texel per
// point; the detail is a bump of height z(x, y) over the flat base.
float Bump(float x, float y) { return 0.25f * std::sin(x * 1.7f) * std::cos(y * 1.3f); }

class ModelDisplacement : public ::testing::Test {
protected:
    void SetUp() override {
        scene_testing::BuildPatchedGrid(s, 2, 4, 4, Bump);
        s.RenderTargets.Add(new scene::MRenderTarget);
        s.ActiveTextureSet = -2;
        s.ActiveMaterial = -2;
        s.TextureWidth = s.TextureHeight = 8;
        s.DisplayScale = 2.0f;
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 16; ++i) s.Faces[f].MicroVertices[i].Weight = 0.7f;
        for (int v = 0; v < s.Vertices.NValues; ++v) base.push_back(s.Vertices[v].Position);
        mode = ui::opt::FILL_BORDERS_MODE;
        ui::opt::FILL_BORDERS_MODE = 2;
        quiet = scene::QuietExport;
        scene::QuietExport = true;
        root = testing_support::MakeTempDir("quil_modeldisp");
    }
    void TearDown() override {
        ui::opt::FILL_BORDERS_MODE = mode;
        scene::QuietExport = quiet;
        testing_support::RemoveTree(root);
    }
    // The detail height at texel (x, y) of the texture (y from the bottom).
    static float HeightAt(int x, int y) { return Bump((float(x) + 0.5f) / 4.0f, (float(y) + 0.5f) / 4.0f); }

    scene::PaintScene s;
    std::vector<cVec3> base;
    std::string root;
    int mode = 0;
    bool quiet = false;
};

// The cells of a face run from the margin before its first point to its
// last point, so the texels past the last points at the open right and top
// borders are left to the border fill (declined here).
TEST_F(ModelDisplacement, FlatBaseGivesTheDetailHeightInEveryFormat) {
    float largest = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) largest = std::max(largest, std::fabs(HeightAt(x, y)));

    // 16-bit: grey based around 32768, the coefficient 1.0.
    const std::string tif = root + "/d.tif";
    scene::InterpolateBaseSurface(s, base.data(), int(base.size()));
    EXPECT_FLOAT_EQ(scene::ExportDisplacementMap(s, tif.c_str(), false), 1.0f);
    comms::SampleImage image;
    ASSERT_TRUE(image.Load(tif.c_str()));
    ASSERT_EQ(image.GetBitsPerSample(), 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float v = std::round(image.GetSample(x, 7 - y, 0) * 65535.0f);
            if (x == 7 || y == 7)
                EXPECT_EQ(v, 1872.0f) << x << "," << y;
            else
                EXPECT_NEAR((v - 32768.0f) * largest / 32767.0f, HeightAt(x, y), 1e-4f) << x << "," << y;
        }

    // 8-bit: the coefficient is the unit factor times the largest height,
    // the grey trunc(d 127 / max + 128).
    const std::string png = root + "/d.png";
    scene::InterpolateBaseSurface(s, base.data(), int(base.size()));
    EXPECT_NEAR(scene::ExportDisplacementMap(s, png.c_str(), false), 2.0f * largest, 1e-5f);
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, png.c_str()));
    ASSERT_EQ(picture.width, 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            // The loaded picture keeps the bottom row first.
            const uint8_t* p = picture.data + (size_t(y) * 8 + size_t(x)) * 4;
            const int expected = int(HeightAt(x, y) * 127.0f / largest + 128.0f);
            EXPECT_NEAR(p[1], expected, 1) << x << "," << y;
            EXPECT_EQ(p[0], p[2]);
            EXPECT_EQ(p[3], 255);
        }
    // The patch points keep their coverage.
    for (int f = 0; f < 4; ++f) EXPECT_FLOAT_EQ(s.Faces[f].MicroVertices[5].Weight, 0.7f);
}

TEST_F(ModelDisplacement, FacesWithoutDistancesCountAsZeroNotTheirCoverage) {
    // No interpolation before the map (and a second map after one is spent):
    // every covered texel is mid grey, the coefficient 1 / unit x unit.
    const std::string png = root + "/z.png";
    scene::InterpolateBaseSurface(s, base.data(), int(base.size()));
    scene::ExportDisplacementMap(s, (root + "/first.png").c_str(), false);
    EXPECT_NEAR(scene::ExportDisplacementMap(s, png.c_str(), false), 1.0f, 1e-6f);
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, png.c_str()));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(picture.data[(y * 8 + x) * 4 + 1], 128) << x << "," << y;
}

TEST_F(ModelDisplacement, UncoveredTexelsKeepTheMarkersWhenTheFillIsDeclined) {
    // The faces over the left half only: 16-bit 1872, float 0.5, 8-bit
    // dark blue (blue 128, red and green 0) in the file.
    for (scene::FaceCorner& c : s.Corners) c.U *= 0.5f;
    struct Case {
        const char* name;
        float empty;
    };
    for (const Case c : {Case{"m.tif", 1872.0f / 65535.0f}, Case{"m.exr", 0.5f}}) {
        const std::string path = root + "/" + c.name;
        scene::InterpolateBaseSurface(s, base.data(), int(base.size()));
        scene::ExportDisplacementMap(s, path.c_str(), false);
        comms::SampleImage image;
        ASSERT_TRUE(image.Load(path.c_str())) << c.name;
        EXPECT_NEAR(image.GetSample(6, 3, 0), c.empty, 1e-6f) << c.name;
    }
    const std::string png = root + "/m.png";
    scene::InterpolateBaseSurface(s, base.data(), int(base.size()));
    scene::ExportDisplacementMap(s, png.c_str(), false);
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, png.c_str()));
    // The outer ring is never filled; the loader hands back the paint
    // model's byte order (blue first).
    const uint8_t* p = picture.data + (size_t(3) * 8 + 7) * 4;
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

TEST_F(ModelDisplacement, RelaxedNormalsOfAFlatGridAndARaisedMiddle) {
    // Vertices 0..8 of the 3 x 3 grid, one normal each. A corner of the open
    // grid has its two neighbours on one line through its relaxed position:
    // no normal; every other one is perpendicular to the plane, one way.
    std::vector<cVec3> normals(size_t(s.Normals.NValues), cVec3(0, 0, 0));
    scene::ComputeRelaxedNormals(s, base.data(), int(base.size()), normals.data());
    for (int v : {1, 3, 4, 5, 7}) {
        EXPECT_NEAR(std::fabs(normals[size_t(v)].z), 1.0f, 1e-6f) << v;
        EXPECT_FLOAT_EQ(normals[size_t(v)].z, normals[4].z) << v;
    }
    EXPECT_FLOAT_EQ(normals[0].Length(), 0.0f);

    // The middle vertex raised: the edge vertex beside it leans towards it.
    std::vector<cVec3> raised = base;
    raised[4].z = 0.5f;
    for (cVec3& n : normals) n.Set(0, 0, 0);
    scene::ComputeRelaxedNormals(s, raised.data(), int(raised.size()), normals.data());
    EXPECT_NEAR(normals[1].Length(), 1.0f, 1e-6f);
    EXPECT_LT(std::fabs(normals[1].z), 0.99f);
    EXPECT_NEAR(normals[1].x, 0.0f, 1e-6f);
}

// A depth image of a layer (texture rows, texel centres) taken back onto the
// faces gives every point its depth again.
TEST(ApplyDepthBuffer, DepthImageRoundTripAndNoLayer) {
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 2, 4, 4);
    s.RenderTargets.Add(new scene::MRenderTarget);
    s.ActiveTextureSet = 0;
    s.ActiveMaterial = -2;
    s.TextureWidth = s.TextureHeight = 8;
    paint::AddLayer(s, false, -1, 0);
    const int layer = paint::AddLayer(s, true, -1, -1);
    auto depthOf = [](int f, int i) { return 0.01f * float(i) + 0.1f * float(f); };
    for (int f = 0; f < 3; ++f) {  // face 3 has no block of the layer
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, layer, true);
        ASSERT_NE(b, nullptr);
        for (int i = 0; i < 16; ++i) b->Data[i].Displacement = cVec3(0, 0, depthOf(f, i));
    }
    float* image = s.RenderLayerDepthImage(layer);
    ASSERT_NE(image, nullptr);
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 16; ++i) s.Faces[f].FindLayerBlock(layer)->Data[i].Displacement = cVec3(0, 0, 9);

    scene::ApplyDepthBuffer(s, -1, false, image);  // no layer: nothing changes
    EXPECT_FLOAT_EQ(s.Faces[0].FindLayerBlock(layer)->Data[0].Displacement.z, 9.0f);

    scene::ApplyDepthBuffer(s, layer, false, image);
    // The outer ring of the image (the last texels at the open borders) is
    // the depth image's border fill; every other texel comes back exactly.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 16; ++i)
            if ((f % 2) * 4 + i % 4 != 7 && (f / 2) * 4 + i / 4 != 7)
                EXPECT_NEAR(s.Faces[f].FindLayerBlock(layer)->Data[i].Displacement.z, depthOf(f, i), 1e-4f)
                        << f << "/" << i;
    // Only zeros under face 3 (the margins at the open borders are not
    // drawn, so nothing wraps round onto it): still no block there.
    EXPECT_EQ(s.Faces[3].FindLayerBlock(layer), nullptr);
    delete[] image;
}

// An 8-bit picture on a face without a texel grid: every texel centre of
// the face reads the picture bilinearly, wrapping round at its edges. The
// picture is 2 pixels wide (green 200 left, 100 right) under a face of 4
// texels, so the outer texels of the face (u = 0.125 and 0.875) lie a
// quarter pixel beyond the picture's first and last pixel centres and take
// a quarter of the pixel on the other side: green 175, 175, 125, 125.
TEST(DisplacementPictureImport, EightBitPictureWrapsRoundAtItsEdges) {
    const std::string root = testing_support::MakeTempDir("quil_disppicture");
    comms::cImage picture;
    picture.Create(comms::cImage::Rgba8, 2, 2, 1, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = picture.data + (y * 2 + x) * 4;
            p[0] = x ? 60 : 10;
            p[1] = x ? 100 : 200;  // green
            p[2] = x ? 90 : 30;
            p[3] = 255;
        }
    const std::string path = root + "/d.png";
    ASSERT_TRUE(ui::SaveImageFile(picture, path.c_str()));
    // The program's picture reader, as its start-up lends it to the codecs.
    comms::io_hooks::Table& hooks = comms::io_hooks::Get();
    const auto savedLoader = hooks.loadImageRGBA;
    hooks.loadImageRGBA = [](comms::cImage& image, const char* file) { return ui::LoadImageRGBA(image, file); };
    const float green[4] = {175, 175, 125, 125};
    struct Case {
        int encoding;
        float coefficient;
        float scale, offset;  // depth = green x scale + offset
    } cases[] = {
        {scene::kGreyBased, 128.0f, 1.0f, -128.0f},        // (green - 128) x p / 128
        {scene::kZeroBasedNormalised, 255.0f, 1.0f, 0.0f},  // green x p / 255
    };
    for (const Case& c : cases) {
        scene::PaintScene s;
        scene_testing::BuildPatchedGrid(s, 1, 4, 4);
        s.RenderTargets.Add(new scene::MRenderTarget);
        s.ActiveTextureSet = -2;  // no texel grid: the faces are walked
        s.ActiveMaterial = -2;
        s.DisplayScale = 1.0f;
        paint::AddLayer(s, false, -1, 0);
        const int layer = paint::AddLayer(s, true, -1, -1);
        s.CurrentLayerId = layer;
        ASSERT_TRUE(scene::ImportDisplacementMap(s, path.c_str(), c.coefficient, false, c.encoding));
        const scene::FaceLayerBlock* block = s.Faces[0].FindLayerBlock(layer);
        ASSERT_NE(block, nullptr) << c.encoding;
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                const cVec3 d = block->Data[j * 4 + k].Displacement;
                EXPECT_NEAR(d.z, green[k] * c.scale + c.offset, 0.05f) << c.encoding << " texel " << k << "," << j;
                EXPECT_EQ(d.x, 0.0f);
                EXPECT_EQ(d.y, 0.0f);
            }
    }
    hooks.loadImageRGBA = savedLoader;
    testing_support::RemoveTree(root);
}

}  // namespace

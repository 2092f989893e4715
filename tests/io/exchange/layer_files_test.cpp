// The layer stack files: the layer order following a PSD document, the name
// and pixel comparisons, the clipped line, and colour and depth layers
// through files and back.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/io/exr_image.h"
#include "io/exchange/psd.h"
#include "io/exchange/layer_files.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"

namespace {

using scene::PaintScene;

class LayerFiles : public ::testing::Test {
protected:
    PaintScene& s = scene::AppScene;
    std::string dir;
    void SetUp() override {
        s.Clear(false);
        dir = testing_support::MakeTempDir("layerfiles");
    }
    void TearDown() override {
        s.Clear(false);
        testing_support::RemoveTree(dir);
    }
    std::string Path(const char* n) const { return dir + "/" + n; }
    int Layer(const char* name) {
        const int id = paint::AddLayer(s, false, -1, -1);
        s.GetLayerById(id)->Name.Set(name);
        return id;
    }
    std::string Order() {
        std::string o;
        for (int i = 0; i < s.Layers.NValues; ++i) o += s.Layers.Values[i]->Name.c_str();
        return o;
    }
    // A render target with an empty 8 x 4 texel store, current.
    void TexelStore() {
        auto* rt = new scene::MRenderTarget();
        rt->Grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(rt->Grid->Init(8, 4));
        rt->Grid->Scene = &s;
        s.RenderTargets.Add(rt);
        s.ActiveTextureSet = 0;
    }
};

TEST_F(LayerFiles, LayersFollowTheDocumentOrder) {
    for (const char* n : {"A", "B", "C", "D"}) Layer(n);
    s.CurrentLayerId = s.Layers.Values[3]->LayerID;  // D, about to go
    ClassArray<io::psd_Layer> psd;
    for (const char* n : {"C", "A", "B"}) {
        auto* l = new io::psd_Layer();
        l->name.Set(n);
        psd.Add(l);
    }
    EXPECT_EQ(paint::PsdLayerIndexOfName("B", psd), 2);
    EXPECT_EQ(paint::PsdLayerIndexOfName("b", psd), -1);
    paint::SyncLayersToPsdOrder(s, psd);
    EXPECT_EQ(Order(), "CAB");
    EXPECT_EQ(s.CurrentLayerId, s.Layers.Values[2]->LayerID);  // the last layer left
}

TEST(LayerNames, TrimmedAndCaseRules) {
    struct {
        const char* a;
        const char* b;
        bool ignoreCase, match;
    } cases[] = {{" Skin;", "Skin", false, true},   {".,Skin ,", "Skin", false, true}, {"Skin", "skin", false, false},
                 {"Skin", "skin", true, true},       {"Sk in", "Skin", true, false},   {"", " ;", false, true}};
    for (const auto& c : cases) EXPECT_EQ(paint::LayerNamesMatch(c.a, c.b, c.ignoreCase), c.match) << c.a << "|" << c.b;
    const uint32_t a[3] = {0x00123456u, 0xFF000001u, 0x01000000u};
    const uint32_t b[3] = {0x00ABCDEFu, 0xFF000001u, 0x01000000u};
    const uint32_t c[3] = {0x00ABCDEFu, 0xFF000001u, 0x01000001u};
    EXPECT_TRUE(paint::PixelsMatch(a, b, 3));
    EXPECT_FALSE(paint::PixelsMatch(a, c, 3));
}

TEST(ClippedLine, InsideOnly) {
    std::vector<uint32_t> buf(16, 0);
    paint::DrawClippedLine(1, 1, 1, 1, 7, buf.data(), 4, 0, 0, 4, 4);
    EXPECT_EQ(buf, std::vector<uint32_t>(16, 0));
    paint::DrawClippedLine(-3, 1, 6, 1, 7, buf.data(), 4, 0, 0, 4, 4);  // across both edges
    for (int x = 0; x < 4; ++x) EXPECT_EQ(buf[size_t(4 + x)], 7u);
    paint::DrawClippedLine(3, 3, 0, 0, 9, buf.data(), 4, 0, 0, 3, 3);  // the far corner is clipped
    EXPECT_EQ(buf[0], 9u);
    EXPECT_EQ(buf[2 * 4 + 2], 9u);
    EXPECT_EQ(buf[3 * 4 + 3], 0u);
    paint::DrawClippedLine(0, 0, 1, 3, 5, buf.data(), 4, 0, 0, 4, 4);  // steep: one pixel a row
    EXPECT_EQ(buf[3 * 4 + 1], 5u);
    EXPECT_EQ(buf[1 * 4 + 0], 5u);
}

TEST_F(LayerFiles, ColourLayersThroughAPsdAndBack) {
    TexelStore();
    Layer("Base");
    const int skin = Layer("Skin");
    s.GetLayerById(skin)->ColorOp = 3;
    s.GetLayerById(skin)->ColorTransparency = 0.5f;
    ASSERT_TRUE(paint::ExportColorLayersPsd(s, Path("c.psd").c_str()));
    io::psd_Document doc;
    doc.ReadPsd(Path("c.psd").c_str());
    ASSERT_EQ(doc.width, 8);
    ASSERT_EQ(doc.height, 4);
    ASSERT_EQ(doc.layers.NValues, s.Layers.NValues);
    const io::psd_Layer& l = *doc.layers.Values[doc.layers.NValues - 1];
    EXPECT_STREQ(l.name.c_str(), "Skin");
    EXPECT_EQ(l.blendMode, 3);
    EXPECT_EQ(l.opacity, 127);

    // Back in: the blend modes follow the file; a normal-map name gets mode
    // 26; a name without a layer adds one; "Wireframe" is never taken.
    doc.layers.Values[doc.layers.NValues - 1]->blendMode = 7;
    doc.layers.Values[0]->name.Set("My NormalMap");
    std::vector<uint32_t> px(32, 0xFF102030u);
    ASSERT_TRUE(doc.AddLayerFromARGB(px.data(), "Wireframe"));
    ASSERT_TRUE(doc.WritePsd(Path("d.psd").c_str()));
    const int before = s.Layers.NValues;
    ASSERT_TRUE(paint::ImportColorLayersPsd(s, Path("d.psd").c_str(), false));
    EXPECT_EQ(s.GetLayerById(skin)->ColorOp, 7);
    EXPECT_EQ(s.Layers.NValues, before + 1);
    EXPECT_STREQ(s.Layers.Values[before]->Name.c_str(), "My NormalMap");
    EXPECT_EQ(s.Layers.Values[before]->ColorOp, 26);
    // A file that is not a PSD changes nothing.
    testing_support::PutFile(dir, "x.psd", "nothing");
    EXPECT_FALSE(paint::ImportColorLayersPsd(s, Path("x.psd").c_str(), false));
    EXPECT_EQ(s.Layers.NValues, before + 1);
}

TEST_F(LayerFiles, DocumentsOfAnotherSizeAndPartialLayersComeInAtTheTextureSize) {
    // The texture is 8 x 4. Each document holds one layer over the given
    // rectangle (document texels), of one colour; the texels of the texture
    // inside `inside` (texture texels) get the colour, the rest stay clear.
    struct Rect {
        int left, top, right, bottom;
    };
    struct Case {
        const char* name;
        int width, height, channels;
        Rect layer, inside;
    } cases[] = {
        {"four times as large", 32, 16, 4, {0, 0, 32, 16}, {0, 0, 8, 4}},
        {"same size, part", 8, 4, 3, {2, 1, 5, 3}, {2, 1, 5, 3}},
        {"twice as large, part", 16, 8, 3, {4, 2, 10, 6}, {2, 1, 5, 3}},
        {"half as large", 4, 2, 4, {0, 0, 4, 2}, {0, 0, 8, 4}},
    };
    TexelStore();
    scene::MicroVertexGrid& grid = *s.GetRenderTargetGrid(0);
    scene::TileCursor cursor;
    grid.GetTile(cursor, 0, 0, true, false, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) grid.TexelAt(x, y)->State = scene::kTexelCovered << 28;
    for (const Case& c : cases) {
        io::psd_Document doc;
        doc.width = c.width;
        doc.height = c.height;
        auto* l = new io::psd_Layer();
        l->name.Set("Part");
        l->left = c.layer.left, l->top = c.layer.top, l->right = c.layer.right, l->bottom = c.layer.bottom;
        const uint8_t values[4] = {200, 100, 50, 255};
        const short ids[4] = {0, 1, 2, -1};
        l->channelCount = c.channels;
        for (int k = 0; k < c.channels; ++k) {
            l->channelIds.Add(ids[k]);
            l->channelBuffers.emplace_back(size_t(l->Width() * l->Height()), values[k]);
        }
        doc.layers.Add(l);
        ASSERT_TRUE(doc.WritePsd(Path("part.psd").c_str())) << c.name;
        ASSERT_TRUE(paint::ImportColorLayersPsd(s, Path("part.psd").c_str(), false)) << c.name;
        const int id = s.Layers.Values[s.Layers.NValues - 1]->LayerID;
        uint32_t* image = s.RenderLayerColorImage(id);
        ASSERT_NE(image, nullptr) << c.name;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool in = x >= c.inside.left && x < c.inside.right && y >= c.inside.top && y < c.inside.bottom;
                const uint32_t t = image[y * 8 + x];
                if (in) {
                    EXPECT_EQ(t, 0xFFC86432u) << c.name << " at " << x << "," << y;
                } else {
                    EXPECT_EQ(t >> 24, 0u) << c.name << " at " << x << "," << y;
                }
            }
        delete[] image;
    }
}

TEST_F(LayerFiles, DepthLayersGetAChannelEachAndRefuseTwins) {
    TexelStore();
    Layer("Base");
    Layer("Ridge");
    ASSERT_TRUE(paint::ExportDepthLayersExr(s, Path("d.exr").c_str()));
    comms::ExrImage exr;
    ASSERT_TRUE(exr.Load(Path("d.exr").c_str()));
    EXPECT_EQ(exr.ChannelCount(), s.Layers.NValues);
    EXPECT_NE(exr.FindChannel("Ridge"), nullptr);
    Layer("Ridge");
    EXPECT_FALSE(paint::ExportDepthLayersExr(s, Path("twins.exr").c_str()));
    EXPECT_FALSE(testing_support::PathExists(Path("twins.exr")));
    // Without a texel store the layer images are drawn from the faces.
    s.ActiveTextureSet = -1;
    EXPECT_TRUE(paint::ExportColorLayersPsd(s, Path("faces.psd").c_str()));
    EXPECT_TRUE(testing_support::PathExists(Path("faces.psd")));
}

}  // namespace

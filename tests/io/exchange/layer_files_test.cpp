// The layer stack files: the layer order following a PSD document, the name
// and pixel comparisons, the clipped line, and colour and depth layers
// through files and back.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/io/exr_image.h"
#include "io/exchange/psd.h"
#include "io/exchange/layer_files.h"
#include "io/exchange/map_files.h"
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
    // Every texel of the store on the model.
    void CoverAll() {
        scene::MicroVertexGrid& grid = *s.GetRenderTargetGrid(0);
        scene::TileCursor cursor;
        grid.GetTile(cursor, 0, 0, true, false, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) grid.TexelAt(x, y)->State = scene::kTexelCovered << 28;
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
    bool ridge = false;
    for (int c = 0; c < exr.ChannelCount(); ++c) ridge = ridge || std::string(exr.Channel(c)->name) == "Ridge";
    EXPECT_TRUE(ridge);
    Layer("Ridge");
    EXPECT_FALSE(paint::ExportDepthLayersExr(s, Path("twins.exr").c_str()));
    EXPECT_FALSE(testing_support::PathExists(Path("twins.exr")));
    // Without a texel store the layer images are drawn from the faces.
    s.ActiveTextureSet = -1;
    EXPECT_TRUE(paint::ExportColorLayersPsd(s, Path("faces.psd").c_str()));
    EXPECT_TRUE(testing_support::PathExists(Path("faces.psd")));
}

}  // namespace

namespace {

// A layered PSD of 8 x 4 texels as GIMP writes one, byte by byte: raw
// channels, layer groups as a "</Layer group>" end marker below their members
// and the group's record above them, each with a section divider block.
struct HandPsd {
    struct Layer {
        std::string name;
        uint8_t r, g, b, a;
        uint8_t opacity = 255;
        bool hidden = false;
        int section = -1;  // -1 no divider block; 1 a group's record, 3 its end marker
    };
    std::vector<Layer> layers;  // bottom first

    // n bytes of v, most significant first (bytes beyond v's 32 bits are 0).
    static void Be(std::vector<uint8_t>& out, uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) out.push_back(i < 4 ? uint8_t(v >> (8 * i)) : 0);
    }
    static void Text(std::vector<uint8_t>& out, const char* t) { out.insert(out.end(), t, t + std::strlen(t)); }

    std::vector<uint8_t> Bytes() const {
        const int W = 8, H = 4;
        std::vector<uint8_t> info;
        Be(info, uint32_t(layers.size()), 2);
        for (const Layer& l : layers) {
            const bool group = l.section >= 0;
            const int w = group ? 0 : W, h = group ? 0 : H;
            for (int v : {0, 0, h, w}) Be(info, uint32_t(v), 4);
            Be(info, 4, 2);
            for (int id : {-1, 0, 1, 2}) {
                Be(info, uint32_t(id) & 0xFFFFu, 2);
                Be(info, uint32_t(2 + w * h), 4);
            }
            Text(info, "8BIMnorm");
            info.push_back(l.opacity);
            info.push_back(0);
            info.push_back(uint8_t((l.hidden ? 2 : 0) | 8 | (group ? 16 : 0)));
            info.push_back(0);
            std::vector<uint8_t> extra;
            Be(extra, 0, 4);
            Be(extra, 0, 4);
            extra.push_back(uint8_t(l.name.size()));
            Text(extra, l.name.c_str());
            while (extra.size() % 4) extra.push_back(0);
            if (group) {
                Text(extra, "8BIMlsct");
                Be(extra, 4, 4);
                Be(extra, uint32_t(l.section), 4);
            }
            Text(extra, "8BIMluni");  // a block the reader passes over
            Be(extra, 4, 4);
            Be(extra, 0, 4);
            Be(info, uint32_t(extra.size()), 4);
            info.insert(info.end(), extra.begin(), extra.end());
        }
        for (const Layer& l : layers) {
            const int n = l.section >= 0 ? 0 : W * H;
            for (uint8_t v : {l.a, l.r, l.g, l.b}) {
                Be(info, 0, 2);
                info.insert(info.end(), size_t(n), v);
            }
        }
        if (info.size() % 2) info.push_back(0);
        std::vector<uint8_t> f;
        Text(f, "8BPS");
        Be(f, 1, 2);
        Be(f, 0, 6);
        Be(f, 3, 2);
        Be(f, H, 4);
        Be(f, W, 4);
        Be(f, 8, 2);
        Be(f, 3, 2);
        Be(f, 0, 4);
        Be(f, 0, 4);
        Be(f, uint32_t(info.size() + 8), 4);
        Be(f, uint32_t(info.size()), 4);
        f.insert(f.end(), info.begin(), info.end());
        Be(f, 0, 4);  // global layer mask
        Be(f, 0, 2);
        f.insert(f.end(), size_t(3 * W * H), 128);
        return f;
    }
};

}  // namespace

TEST_F(LayerFiles, GroupsHiddenLayersAndOpacitiesComeInAsTheEditorShowedThem) {
    TexelStore();
    CoverAll();
    HandPsd psd;
    psd.layers = {
        {"Back", 230, 120, 20, 255},
        {"</Layer group>", 0, 0, 0, 0, 255, false, 3},
        {"Inside", 20, 90, 200, 255},
        {"Shadow", 0, 0, 0, 255, 255, true},
        {"Group", 0, 0, 0, 0, 128, false, 1},
        {"Glaze", 40, 200, 90, 255, 102},
    };
    const std::vector<uint8_t> bytes = psd.Bytes();
    testing_support::PutFile(dir, "gimp.psd", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(io::ImportPsdLayers(s, Path("gimp.psd").c_str(), false));
    // Only the layers of pixels come in (over the scene's first layer); the
    // group's two records do not.
    ASSERT_EQ(Order(), "Layer 0BackInsideShadowGlaze");
    struct {
        bool visible;
        float opacity;
        uint32_t colour;
    } want[] = {{true, 1.0f, 0xFFE67814u},
                {true, 128 / 255.0f, 0xFF145AC8u},
                {false, 128 / 255.0f, 0xFF000000u},
                {true, 102 / 255.0f, 0xFF28C85Au}};
    for (int i = 0; i < 4; ++i) {
        const scene::OneLayerInfo& l = *s.Layers.Values[i + 1];
        EXPECT_EQ(l.Visible, want[i].visible) << l.Name.c_str();
        EXPECT_NEAR(l.ColorTransparency, want[i].opacity, 1e-4) << l.Name.c_str();
        uint32_t* image = s.RenderLayerColorImage(l.LayerID);
        ASSERT_NE(image, nullptr);
        for (int at : {0, 7, 24, 31}) EXPECT_EQ(image[at], want[i].colour) << l.Name.c_str() << " texel " << at;
        delete[] image;
    }
}

TEST_F(LayerFiles, WrittenLayersKeepTheirSwitchAndTheMergedPictureShowsThem) {
    TexelStore();
    CoverAll();
    const int base = Layer("Base"), veil = Layer("Veil"), off = Layer("Off");
    const std::pair<int, uint32_t> paint[] = {{base, 0xFFE67814u}, {veil, 0xFF145AC8u}, {off, 0xFF000000u}};
    for (const auto& [id, colour] : paint) {
        std::vector<uint32_t> px(32, colour);
        ASSERT_TRUE(s.WriteLayerColor(id, px.data(), 8, 4));
    }
    s.GetLayerById(veil)->ColorTransparency = 0.5f;
    s.GetLayerById(off)->Visible = false;
    ASSERT_TRUE(paint::ExportColorLayersPsd(s, Path("out.psd").c_str()));
    const std::string file = testing_support::ReadFile(Path("out.psd"));
    ASSERT_GT(file.size(), size_t(34 + 96));
    // The records, read here by hand: after rectangle, channel list and blend
    // key, the flags byte says which layer is switched off.
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(file[at + size_t(i)]);
        return v;
    };
    size_t at = 26;
    at += 4 + be(at, 4);  // colour mode data
    at += 4 + be(at, 4);  // image resources
    const size_t layersEnd = at + 4 + be(at, 4);
    at += 8;
    ASSERT_EQ(Order(), "Layer 0BaseVeilOff");
    ASSERT_EQ(be(at, 2), 4u);
    at += 2;
    std::vector<uint32_t> flags;
    for (int i = 0; i < 4; ++i) {
        const uint32_t channels = be(at + 16, 2);
        at += 18 + 6 * channels + 4 + 4;  // to opacity
        at += 2;
        flags.push_back(be(at, 1));
        at += 2;
        at += 4 + be(at, 4);
    }
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0, 0, 2}));
    // The merged picture (raw, planes red, green, blue) after the layers: the
    // veil at half over the base; the switched-off black layer not seen.
    ASSERT_EQ(be(layersEnd, 2), 0u);
    const size_t planes = layersEnd + 2;
    ASSERT_EQ(file.size(), planes + 3 * 32);
    for (int texel : {0, 7, 24, 31}) {
        const int rgb[3] = {int(be(planes + size_t(texel), 1)), int(be(planes + 32 + size_t(texel), 1)),
                            int(be(planes + 64 + size_t(texel), 1))};
        EXPECT_NEAR(rgb[0], 125, 1) << texel;
        EXPECT_NEAR(rgb[1], 105, 1) << texel;
        EXPECT_NEAR(rgb[2], 110, 1) << texel;
    }
}

// The merged picture of a colour-layer PSD is what the program shows, blend
// modes included: a pink layer over orange in the program's own modes, the
// picture's planes read here byte by byte, the values worked out by hand
// (multiply l u / 255, screen 255 - (255 - l)(255 - u) / 255, then the mix by
// the layer's opacity). Columns 4..7 hold no paint of the upper layer.
TEST_F(LayerFiles, TheMergedPictureIsTheCompositeTheProgramShows) {
    TexelStore();
    CoverAll();
    const int base = Layer("Base"), top = Layer("Top");
    std::vector<uint32_t> orange(32, 0xFFE69A34u), pink(32, 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pink[size_t(y * 8 + x)] = 0xFFC81E78u;
    ASSERT_TRUE(s.WriteLayerColor(base, orange.data(), 8, 4));
    ASSERT_TRUE(s.WriteLayerColor(top, pink.data(), 8, 4));
    struct Row {
        int mode;
        float opacity;
        int rgb[3];
    };
    const Row rows[] = {
        {0, 0.5f, {215, 92, 86}},   // normal
        {3, 0.5f, {205, 86, 38}},   // multiply
        {3, 1.0f, {180, 18, 24}},   // multiply, whole
        {7, 0.5f, {240, 160, 100}},  // screen
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        SCOPED_TRACE(row.opacity);
        s.GetLayerById(top)->ColorOp = row.mode;
        s.GetLayerById(top)->ColorTransparency = row.opacity;
        paint::RecompositeLayer(s, top);
        ASSERT_TRUE(paint::ExportColorLayersPsd(s, Path("merged.psd").c_str()));
        const std::string file = testing_support::ReadFile(Path("merged.psd"));
        auto be = [&](size_t at, int n) {
            uint32_t v = 0;
            for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(file[at + size_t(i)]);
            return v;
        };
        ASSERT_GT(file.size(), size_t(26 + 12));
        size_t at = 26;
        at += 4 + be(at, 4);  // colour mode data
        at += 4 + be(at, 4);  // image resources
        at += 4 + be(at, 4);  // layer and mask information
        ASSERT_EQ(be(at, 2), 0u);  // raw planes
        const size_t planes = at + 2;
        ASSERT_EQ(file.size(), planes + 3 * 32);
        for (int texel = 0; texel < 32; ++texel) {
            const bool painted = texel % 8 < 4;
            for (int c = 0; c < 3; ++c) {
                const int expected = painted ? row.rgb[c] : (c == 0 ? 230 : c == 1 ? 154 : 52);
                EXPECT_NEAR(int(be(planes + size_t(32 * c + texel), 1)), expected, 1)
                    << "texel " << texel << " plane " << c;
            }
        }
    }
}

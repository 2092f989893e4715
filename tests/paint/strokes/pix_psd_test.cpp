// The captured region through a layered PSD file: the three layers and the
// height code, an unedited round trip, edited heights, partly saved files and
// files that are refused without touching the store.

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/exchange/psd.h"
#include "paint/strokes/pix_storage.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace {

using paint::CapturedTexel;
using paint::PixStorage;

// A small captured region is written to a layered PSD, read back, and compared texel by texel with
// what the store held. Some tests change the file in between, through the PSD classes or by
// patching its bytes, to stand for an editor's save or a bad file. The import works against the
// state of the store: heights whose code is unchanged keep their exact value, a refused file
// changes nothing, and a file of another size than asked for empties the store first.
class PsdExchange : public ::testing::Test {
protected:
    PixStorage store;
    std::string dir = testing_support::MakeTempDir("quil_pixpsd_");
    // Built from dir, so it has to be declared after it: members are initialised in the order of
    // declaration.
    std::string path = dir + "/rect.psd";

    void SetUp() override { scene::AppScene.DisplayScale = 1; }
    void TearDown() override { testing_support::RemoveTree(dir); }

    // A 4 x 3 region at (2, 5): heights -1 .. 1 by column, colours by row.
    void Fill() {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                CapturedTexel* t = store.GetTexel(uint32_t(2 + j), uint32_t(5 + i));
                // A failed ASSERT leaves only Fill; the calling test would go on.
                ASSERT_NE(t, nullptr);
                t->Height = -1.0f + float(j) * 2.0f / 3.0f;
                // The fractions are there on purpose: they show that the export cuts values to
                // whole bytes and does not round them.
                t->Colour[0] = 10.7f + float(i);
                t->Colour[1] = 20.2f;
                t->Colour[2] = 30.0f + float(j);
                t->Specular = 99.9f;
                t->Opacity = 0.5f;
            }
    }
    // Returns a copy, so a texel taken before an import keeps its old values for the comparison.
    CapturedTexel At(int j, int i) { return *store.GetTexel(uint32_t(2 + j), uint32_t(5 + i)); }
};

TEST_F(PsdExchange, ThreeLayersAndAnUneditedRoundTrip) {
    Fill();
    // The corner (2.9, 5.2) is cut to (2, 5). Rounding it to column 3 would make the first height
    // code 85 instead of 0.
    ASSERT_TRUE(store.ExportPsd(path.c_str(), 2.9f, 5.2f, 4.7f, 3.0f));
    EXPECT_FLOAT_EQ(store.HeightRange, 2.0f);
    io::psd_Document doc;
    doc.ReadPsd(path.c_str());
    ASSERT_EQ(doc.width, 4);  // trunc of the region's size
    ASSERT_EQ(doc.height, 3);
    ASSERT_EQ(doc.layers.NValues, 3);
    EXPECT_STREQ(doc.layers.Values[0]->name.c_str(), "Specular");
    EXPECT_STREQ(doc.layers.Values[1]->name.c_str(), "HeightMap");
    EXPECT_STREQ(doc.layers.Values[2]->name.c_str(), "Color");
    uint32_t* spec = doc.GetLayerARGB(0, 4, 3);
    uint32_t* height = doc.GetLayerARGB(1, 4, 3);
    uint32_t* colour = doc.GetLayerARGB(2, 4, 3);
    EXPECT_EQ(spec[0], 0xFF636363u);
    // trunc((h / 2 + 0.5) x 255) for h = -1, -1/3, 1/3, 1.
    const uint32_t codes[4] = {0, 85, 170, 255};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(height[j], 0xFF000000u | codes[j] * 0x10101u) << j;
    // Row 2, column 1: blue 10.7 + 2 = 12.7 is cut to 12, and opacity 0.5 x 255 = 127.5 to 127.
    EXPECT_EQ(colour[4 * 2 + 1], 0x7F1F140Cu);  // opacity 127, red 31, green 20, blue 12
    // GetLayerARGB hands over arrays that the caller has to delete.
    delete[] spec, delete[] height, delete[] colour;

    const CapturedTexel before = At(1, 1);
    float placed[4];
    store.ImportPsd(path.c_str(), 2, 5, 4, 3, placed);
    EXPECT_EQ(placed[2], 4.0f);
    EXPECT_EQ(placed[3], 3.0f);
    const CapturedTexel after = At(1, 1);
    // Going through the byte would lose precision: code 85 stands for (85 - 127) x 2 / 255 =
    // -0.3294, not -1/3. Equality shows that the stored height was kept. Colours have no such
    // rule, so 11.7 comes back as 11.
    EXPECT_EQ(after.Height, before.Height);  // every code matched
    EXPECT_EQ(after.Colour[0], 11.0f);
    EXPECT_EQ(after.Colour[1], 20.0f);
    EXPECT_EQ(after.Specular, 99.0f);
    EXPECT_NEAR(after.Opacity, 127.0f / 255.0f, 1e-6f);
}

TEST_F(PsdExchange, EditedHeightsAndALayerWithoutTransparency) {
    Fill();
    ASSERT_TRUE(store.ExportPsd(path.c_str(), 2, 5, 4, 3));
    io::psd_Document doc;
    doc.ReadPsd(path.c_str());
    ASSERT_EQ(doc.layers.NValues, 3);
    // The editor paints heights 127 and 255, and saves the colour without
    // its transparency channel.
    io::psd_Layer& h = *doc.layers.Values[1];
    h.Unpack();
    for (int k = 0; k < 4; ++k) {
        const int id = h.channelIds[k];
        // Negative ids are not colour channels; transparency has id -1. The colour channels get
        // the same value so the layer stays grey. Only the first two pixels change, and the third
        // keeps code 170.
        if (id >= 0) h.channelBuffers[size_t(k)][0] = 127, h.channelBuffers[size_t(k)][1] = 255;
    }
    io::psd_Layer& c = *doc.layers.Values[2];
    c.Unpack();
    std::vector<std::vector<uint8_t>> kept;
    std::vector<short> ids;
    for (int k = 0; k < 4; ++k)
        if (c.channelIds[k] >= 0) {
            kept.push_back(c.channelBuffers[size_t(k)]);
            // A visible change: if the layer were merged after all, the colours would become 1.
            for (uint8_t& b : kept.back()) b = 1;
            ids.push_back(c.channelIds[k]);
        }
    c.channelBuffers = kept;
    // Empties the id list before it is refilled. Buffers, ids and channel count must describe the
    // same three channels when the file is written.
    c.channelIds.NValues = 0;
    for (short id : ids) c.channelIds.Add(id);
    c.channelCount = 3;
    ASSERT_TRUE(doc.WritePsd(path.c_str()));

    // The range left by the export is what turns edited codes back into heights: code 127 is
    // height 0, and 255 is 128 steps of r / 255 above it.
    const float r = store.HeightRange;
    const CapturedTexel oldColour = At(0, 0);
    float placed[4];
    store.ImportPsd(path.c_str(), 2, 5, 4, 3, placed);
    EXPECT_FLOAT_EQ(At(0, 0).Height, 0.0f);
    EXPECT_FLOAT_EQ(At(1, 0).Height, 128.0f * r / 255.0f);
    EXPECT_EQ(At(2, 0).Height, -1.0f + 4.0f / 3.0f);  // unchanged code, unchanged height
    EXPECT_EQ(At(0, 0).Colour[0], oldColour.Colour[0]);  // the 3-channel "Color" is skipped
    EXPECT_EQ(At(0, 0).Specular, 99.0f);                // "Specular" still merged
}

TEST_F(PsdExchange, RefusedFilesLeaveTheStoreAlone) {
    Fill();
    ASSERT_TRUE(store.ExportPsd(path.c_str(), 2, 5, 4, 3));
    std::string bytes = testing_support::ReadFile(path);
    // The PSD header takes 26 bytes, so the bytes patched below exist.
    ASSERT_GT(bytes.size(), 26u);
    struct Case {
        const char* what;
        std::string content;
    };
    std::string sixteen = bytes;
    // PSD numbers are stored high byte first, so 0, 16 reads as 16.
    sixteen[22] = 0, sixteen[23] = 16;  // bits per channel
    std::string twoChannels = bytes;
    twoChannels[12] = 0, twoChannels[13] = 2;
    const Case cases[] = {
        {"16 bits", sixteen},
        {"two channels", twoChannels},
        {"not a PSD", "hello"},
        {"empty", ""},
    };
    for (const Case& k : cases) {
        const std::string p = dir + "/bad.psd";
        std::ofstream(p, std::ios::binary) << k.content;
        // Made anew for each case, so the count of messages starts at zero every time.
        testing_support::ModalAnswers answers({1});
        float placed[4];
        store.ImportPsd(p.c_str(), 2, 5, 8, 8, placed);  // another size would clear the store
        ASSERT_EQ(answers.asked.size(), 1u) << k.what;
        EXPECT_EQ(answers.asked[0], "INCORRECT_PSD|READING_PSD") << k.what;
        // The size asked for stays, since no size was taken from the file.
        EXPECT_EQ(placed[2], 8.0f) << k.what;
        // Checked before At, because GetTexel also gives a texel in an empty store and could
        // itself add the tile counted here.
        EXPECT_GT(store.TileCount(), 0) << k.what;
        EXPECT_EQ(At(0, 0).Specular, 99.9f) << k.what;
    }
    {
        testing_support::ModalAnswers answers({1});
        float placed[4];
        store.ImportPsd((dir + "/missing.psd").c_str(), 2, 5, 4, 3, placed);
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(At(0, 0).Specular, 99.9f);
    }
}

TEST_F(PsdExchange, AFileOfAnotherSizeClearsTheStoreAndFillsItsOwnSize) {
    Fill();
    ASSERT_TRUE(store.ExportPsd(path.c_str(), 2, 5, 4, 3));
    // A texel far from the region goes with the cleared store.
    store.GetTexel(200, 200)->Specular = 7;
    float placed[4];
    // 10 x 10 is asked for, but the file holds 4 x 3, and the file's size wins while the corner
    // stays at (2, 5).
    store.ImportPsd(path.c_str(), 2, 5, 10, 10, placed);
    EXPECT_EQ(placed[0], 2.0f);
    EXPECT_EQ(placed[2], 4.0f);
    EXPECT_EQ(placed[3], 3.0f);
    EXPECT_EQ(store.GetTexel(200, 200)->Specular, 0.0f);
    // The far corner of the file's own size, column 3 and row 2, is filled again after the
    // clearing.
    EXPECT_EQ(At(3, 2).Specular, 99.0f);
    // Heights of the emptied store: R = 4 / scene scale, code 255 -> 128 R / 255.
    EXPECT_FLOAT_EQ(At(3, 0).Height, 128.0f * 4.0f / 255.0f);
}

}  // namespace

// Picture files of the interface over a test codec ("tfx": a width and a
// height in its text, four-channel pixels refused on writing): the
// three-channel second try of SaveImageFile, the preview sizes and their
// cache, texture names and the brush-file entry.
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/render/batches.h"
#include "comms/widgets/image_values.h"
#include "tests/comms/render/recording_renderer.h"

namespace {

// Writes "w h format", refusing any format but three bytes a pixel; reads
// "w h" back as a four-byte picture whose first pixel is (1, 2, 3, 4).
class TestCodec : public comms::cIO::ImageCodec {
public:
    static inline int decodes = 0;
    bool Decode(comms::NamedBuffer& source, comms::cImage& target) override {
        ++decodes;
        const std::string text(source.bytes.items, size_t(source.bytes.count));
        int w = 0, h = 0;
        if (std::sscanf(text.c_str(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
        target.Create(comms::cImage::Rgba8, w, h, 1, 1);
        const uint8_t first[4] = {1, 2, 3, 4};
        std::copy(first, first + 4, target.data);
        return true;
    }
    bool Encode(const comms::cImage& source, comms::NamedBuffer& target) override {
        if (source.format != comms::cImage::Rgb8) return false;
        const std::string text = std::to_string(source.width) + " " + std::to_string(source.height) + " " +
                                 std::to_string(source.format);
        target.Write(text.data(), int(text.size()));
        return true;
    }
};

class TextureFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        comms::cIO::AddImageCodec("tfx", new TestCodec);
        comms::InstallImageValueHooks();  // the resampler
    }
    void SetUp() override {
        comms::RenderSystem::ResetForNewRenderer();
        root = testing_support::MakeTempDir("quil_texfiles_");
    }
    void TearDown() override {
        comms::RenderSystem::ResetForNewRenderer();
        std::filesystem::remove_all(root);
    }
    std::string Put(const std::string& name, const std::string& text) {
        const std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string root;
};

TEST_F(TextureFiles, SaveFallsBackToThreeChannelsAndKeepsTheFormat) {
    comms::cImage image;
    ui::InitImageRGBA8(image, 4, 2);
    ASSERT_EQ(image.format, comms::cImage::Rgba8);
    for (int i = 0; i < 4 * 2 * 4; ++i) image.data[i] = uint8_t(i);
    // The folder does not exist yet: the second try creates it.
    const std::string path = root + "/new/folder/picture.tfx";
    EXPECT_TRUE(ui::SaveImageFile(image, path.c_str()));
    EXPECT_EQ(Read(path), "4 2 3");
    // The caller's picture has its format back, flipped upside down.
    EXPECT_EQ(image.format, comms::cImage::Rgba8);
    EXPECT_EQ(image.data[0], 16);
    EXPECT_EQ(image.data[16], 0);
    // A path no codec knows fails both tries.
    EXPECT_FALSE(ui::SaveImageFile(image, (root + "/x.unknownext").c_str()));
}

TEST_F(TextureFiles, LoadingSwapsRedAndBlue) {
    comms::cImage image;
    ASSERT_TRUE(ui::LoadImageRGBA(image, Put("a.tfx", "3 2").c_str()));
    EXPECT_EQ(image.format, comms::cImage::Rgba8);
    EXPECT_EQ((std::vector<int>(image.data, image.data + 4)), (std::vector<int>{3, 2, 1, 4}));
    EXPECT_FALSE(ui::LoadImageRGBA(image, Put("bad.tfx", "no size").c_str()));
    EXPECT_FALSE(ui::LoadImageRGBA(image, (root + "/missing.tfx").c_str()));
}

// An import asks for a model's texture several times in a row: the file is
// decoded once, a refused one too, and a file that changed is read again.
TEST_F(TextureFiles, ATextureAskedForAgainIsDecodedOnce) {
    const std::string good = Put("once.tfx", "5 4"), bad = Put("refused.tfx", "no size");
    const int before = TestCodec::decodes;
    for (int ask = 0; ask < 3; ++ask) {
        comms::cImage image;
        ASSERT_TRUE(ui::LoadImageRGBA(image, good.c_str()));
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.data[0], 3);
    }
    EXPECT_EQ(TestCodec::decodes - before, 1);
    comms::cImage image;
    for (int ask = 0; ask < 3; ++ask) EXPECT_FALSE(ui::LoadImageRGBA(image, bad.c_str()));
    EXPECT_EQ(TestCodec::decodes - before, 2);
    Put("refused.tfx", "6 1");
    ASSERT_TRUE(ui::LoadImageRGBA(image, bad.c_str()));
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(TestCodec::decodes - before, 3);
}

TEST_F(TextureFiles, PreviewSizesAndTheirCache) {
    render_testing::RecordingRenderer renderer;
    const struct {
        const char* name;
        const char* size;
        int maxW, maxH, w, h;
    } cases[] = {
        {"wide.tfx", "1000 500", 100, 100, 100, 50},
        {"tall.tfx", "500 1000", 100, 100, 50, 100},
        {"thin.tfx", "1 1000", 64, 64, 1, 64},
        {"small.tfx", "20 10", 64, 64, 20, 10},
        {"none.tfx", "30 20", 0, -5, 1, 1},  // maxima below a pixel
    };
    for (const auto& c : cases) {
        const ui::PreviewTexture p = ui::GetImagePreviewTexture(Put(c.name, c.size).c_str(), c.maxW, c.maxH);
        EXPECT_GE(p.texture, 0) << c.name;
        EXPECT_EQ(p.width, c.w) << c.name;
        EXPECT_EQ(p.height, c.h) << c.name;
    }
    // The same path in other letters: the first entry, whatever the maxima.
    std::string upper = root + "/WIDE.TFX";
    const ui::PreviewTexture first = ui::GetImagePreviewTexture((root + "/wide.tfx").c_str(), 100, 100);
    const ui::PreviewTexture again = ui::GetImagePreviewTexture(upper.c_str(), 10, 10);
    EXPECT_EQ(again.texture, first.texture);
    EXPECT_EQ(again.width, 100);
    // A picture that cannot be read is not cached: it is tried again.
    const std::string later = root + "/later.tfx";
    EXPECT_EQ(ui::GetImagePreviewTexture(later.c_str(), 64, 64).texture, -1);
    Put("later.tfx", "8 8");
    EXPECT_EQ(ui::GetImagePreviewTexture(later.c_str(), 64, 64).width, 8);
}

TEST_F(TextureFiles, TexturesByNameOrThroughAnImage) {
    render_testing::RecordingRenderer renderer;
    const std::string picture = Put("p.tfx", "8 8");
    // filter, address mode of all three axes
    const struct {
        bool clamp, throughImage;
        int filter, wrap;
    } cases[] = {{false, false, 1, 0}, {true, false, 1, 1}, {false, true, 3, 0}, {true, true, 3, 1}};
    for (const auto& c : cases) {
        renderer.samplerStates.clear();
        const int texture = ui::LoadTextureFile(picture.c_str(), c.clamp, c.throughImage);
        ASSERT_GE(texture, 0);
        ASSERT_FALSE(renderer.samplerStates.empty());
        EXPECT_EQ(renderer.samplerStates.back(),
                  std::make_pair(texture, render_testing::RecordingRenderer::kSamplerBase + c.filter * 27 + c.wrap * 13))
            << c.clamp << c.throughImage;
    }
    // Through an image, a file that cannot be read gives no texture.
    EXPECT_EQ(ui::LoadTextureFile((root + "/missing.tfx").c_str(), false, true), -1);
}

TEST_F(TextureFiles, NamesAndBrushFiles) {
    // Without a renderer or for a handle it does not know: no name.
    EXPECT_EQ(ui::GetTextureName(3), "");
    render_testing::RecordingRenderer renderer;
    EXPECT_EQ(ui::GetTextureName(-1), "");
    EXPECT_EQ(ui::GetTextureName(renderer.AddTexture(4, 4)), "");
    // A brush file that cannot be opened gives no brushes.
    EXPECT_EQ(ui::ExtractAbrBrushes((root + "/none.abr").c_str(), root.c_str()), 0);
}

}  // namespace

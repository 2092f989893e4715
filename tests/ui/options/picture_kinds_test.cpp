// Pictures of every common kind as textures and layers take them (the
// four-byte loader): each file is written here by the format's own library or
// byte by byte, and four of its pixels are compared with what an image viewer
// shows; a picture that cannot be read is refused, with a log line naming the
// file and why. Also the EXR files the program writes, read with the EXR
// library itself.
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>
#include <png.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <half.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "tests/support/dialogs.h"
#include "tests/support/picture_codecs.h"
#include "tests/support/temp_files.h"
#include "ui/options/texture_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgba {
    int r, g, b, a;
};

// Pixels of a 2 x 2 picture, rows from the top: top left, top right, bottom
// left, bottom right.
using Four = Rgba[4];

void PutBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A PNG of the colour type with the rows given, through libpng; palette and
// alphas for a palette picture.
void WritePng(const std::string& path, int width, int height, int colourType, const std::vector<Bytes>& rows,
              const std::vector<png_color>& palette = {}, const Bytes& alphas = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    for (const Bytes& row : rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A 16 x 16 CMYK JPEG through libjpeg (which marks it as Adobe's), four 8 x 8
// quarters of the stored ink values given (inverted, as CMYK JPEGs are
// stored: 255 is no ink), best quality.
void WriteCmykJpeg(const std::string& path, const uint8_t (&quarters)[4][4]) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    uint8_t row[16 * 4];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) std::memcpy(row + x * 4, quarters[(y / 8) * 2 + x / 8], 4);
        JSAMPROW p = row;
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

void Le(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A 2 x 2 BMP with the 124-byte header of 32-bit pixels in bit fields with an
// alpha mask, as ImageMagick writes pictures with alpha; or, with rle set, a
// compressed 8-bit one, which is not read.
Bytes Bmp124(const Four& px, bool rle) {
    Bytes b;
    Le(b, 0x4D42, 2);
    Le(b, 14 + 124 + 16, 4);
    Le(b, 0, 4);
    Le(b, 14 + 124, 4);
    Le(b, 124, 4);
    Le(b, 2, 4);
    Le(b, 2, 4);  // bottom row first
    Le(b, 1, 2);
    Le(b, rle ? 8 : 32, 2);
    Le(b, rle ? 1 : 3, 4);
    Le(b, 16, 4);
    Le(b, 2835, 4);
    Le(b, 2835, 4);
    Le(b, 0, 4);
    Le(b, 0, 4);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Le(b, mask, 4);
    Le(b, 0x73524742, 4);  // "sRGB"
    b.resize(14 + 124, 0);  // end points, gamma, intent, profile: zero
    for (int row : {2, 0})
        for (int x = 0; x < 2; ++x) {
            const Rgba& p = px[row + x];
            for (int v : {p.b, p.g, p.r, p.a}) b.push_back(uint8_t(v));
        }
    return b;
}

// A 2 x 2 EXR of channels R, G, B, A through the EXR library.
void WriteExr(const std::string& path, Imf::Compression compression, Imf::PixelType type, const float (&px)[4][4]) {
    Imf::Header header(2, 2);
    header.compression() = compression;
    static const char* const kNames[4] = {"R", "G", "B", "A"};
    for (const char* n : kNames) header.channels().insert(n, Imf::Channel(type));
    std::vector<float> planes[4];
    std::vector<half> halves[4];
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i) planes[c].push_back(px[i][c]), halves[c].push_back(half(px[i][c]));
    Imf::OutputFile file(path.c_str(), header);
    Imf::FrameBuffer fb;
    for (int c = 0; c < 4; ++c)
        fb.insert(kNames[c], type == Imf::HALF ? Imf::Slice(Imf::HALF, reinterpret_cast<char*>(halves[c].data()),
                                                            sizeof(half), 2 * sizeof(half))
                                               : Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes[c].data()),
                                                            sizeof(float), 2 * sizeof(float)));
    file.setFrameBuffer(fb);
    file.writePixels(2);
}

class PictureKinds : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::RegisterPictureCodecs(); }
    void SetUp() override { dir = testing_support::MakeTempDir("pictures"); }
    void TearDown() override { testing_support::RemoveTree(dir); }
    std::string Path(const std::string& n) const { return dir + "/" + n; }
    std::string dir;
};

// The loader's pixel at (x, y) of the picture, y from the top: its rows
// are bottom first, its bytes blue, green, red, alpha.
Rgba At(const comms::cImage& image, int x, int y) {
    const uint8_t* p = image.data + (size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

TEST_F(PictureKinds, EachComesInAsAViewerShowsIt) {
    // Grey with alpha: grey 230, 120, 20, 200 at alphas 255, 128, 0, 64.
    WritePng(Path("grey_alpha.png"), 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, {{230, 255, 120, 128}, {20, 0, 200, 64}});
    // A palette whose alphas cover its first three entries.
    WritePng(Path("palette_trns.png"), 2, 2, PNG_COLOR_TYPE_PALETTE, {{0, 1}, {2, 3}},
             {{230, 120, 20}, {20, 200, 90}, {40, 60, 250}, {200, 30, 160}}, {255, 0, 128});
    const uint8_t inks[4][4] = {{230, 120, 20, 255}, {20, 200, 90, 255}, {255, 200, 100, 128}, {90, 255, 180, 200}};
    WriteCmykJpeg(Path("cmyk.jpg"), inks);
    const Four bmp = {{230, 120, 20, 255}, {20, 200, 90, 128}, {40, 60, 250, 0}, {200, 30, 160, 64}};
    PutBytes(Path("v5.bmp"), Bmp124(bmp, false));
    // Linear light; a viewer shows it through the sRGB curve, alpha as it is.
    const float linear[4][4] = {{0.5f, 0.2f, 0.05f, 1.0f},
                                {0.8f, 0.1f, 0.02f, 0.5f},
                                {0.01f, 0.6f, 0.3f, 0.25f},
                                {0.214f, 0.0f, 1.0f, 1.0f}};
    struct Exr {
        const char* name;
        Imf::Compression compression;
        Imf::PixelType type;
    } exrs[] = {{"zip_half.exr", Imf::ZIP_COMPRESSION, Imf::HALF},
                {"zip_float.exr", Imf::ZIP_COMPRESSION, Imf::FLOAT},
                {"piz_half.exr", Imf::PIZ_COMPRESSION, Imf::HALF},
                {"piz_float.exr", Imf::PIZ_COMPRESSION, Imf::FLOAT}};
    for (const Exr& e : exrs) WriteExr(Path(e.name), e.compression, e.type, linear);

    // What ImageMagick shows of the same files (convert FILE -colorspace sRGB
    // -depth 8 txt:, which cuts where the loader rounds: hence one step of
    // tolerance).
    const Four exrSeen = {{187, 123, 63, 255}, {231, 89, 38, 128}, {25, 203, 148, 64}, {127, 0, 255, 255}};
    struct Case {
        std::string file;
        Four seen;
        int tolerance;
        int x[4], y[4];
    } cases[] = {
        {"grey_alpha.png", {{230, 230, 230, 255}, {120, 120, 120, 128}, {20, 20, 20, 0}, {200, 200, 200, 64}}, 0,
         {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"palette_trns.png", {{230, 120, 20, 255}, {20, 200, 90, 0}, {40, 60, 250, 128}, {200, 30, 160, 255}}, 0,
         {0, 1, 0, 1}, {0, 0, 1, 1}},
        // The black ink darkens the lower quarters (ImageMagick's reading).
        {"cmyk.jpg", {{230, 120, 20, 255}, {20, 200, 90, 255}, {128, 100, 50, 255}, {70, 200, 141, 255}}, 3,
         {4, 12, 4, 12}, {4, 4, 12, 12}},
        {"v5.bmp", {bmp[0], bmp[1], bmp[2], bmp[3]}, 0, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"zip_half.exr", {exrSeen[0], exrSeen[1], exrSeen[2], exrSeen[3]}, 1, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"zip_float.exr", {exrSeen[0], exrSeen[1], exrSeen[2], exrSeen[3]}, 1, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"piz_half.exr", {exrSeen[0], exrSeen[1], exrSeen[2], exrSeen[3]}, 1, {0, 1, 0, 1}, {0, 0, 1, 1}},
        {"piz_float.exr", {exrSeen[0], exrSeen[1], exrSeen[2], exrSeen[3]}, 1, {0, 1, 0, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        comms::cImage image;
        const bool read = ui::LoadImageRGBA(image, Path(c.file).c_str());
        EXPECT_TRUE(read) << c.file;
        if (!read) continue;
        for (int i = 0; i < 4; ++i) {
            const Rgba got = At(image, c.x[i], c.y[i]);
            const Rgba& want = c.seen[i];
            EXPECT_NEAR(got.r, want.r, c.tolerance) << c.file << " point " << i;
            EXPECT_NEAR(got.g, want.g, c.tolerance) << c.file << " point " << i;
            EXPECT_NEAR(got.b, want.b, c.tolerance) << c.file << " point " << i;
            EXPECT_NEAR(got.a, want.a, c.tolerance) << c.file << " point " << i;
        }
    }
}

TEST_F(PictureKinds, APictureThatCannotBeReadIsRefusedSayingWhy) {
    const Four px = {{230, 120, 20, 255}, {20, 200, 90, 255}, {40, 60, 250, 255}, {200, 30, 160, 255}};
    PutBytes(Path("rle.bmp"), Bmp124(px, true));
    WritePng(Path("whole.png"), 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, {{230, 255, 120, 128}, {20, 0, 200, 64}});
    Bytes png;
    {
        FILE* f = std::fopen(Path("whole.png").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        for (int c; (c = std::fgetc(f)) != EOF;) png.push_back(uint8_t(c));
        std::fclose(f);
    }
    png.resize(png.size() - 20);  // the end of its pixel data and its end mark are gone
    PutBytes(Path("cut.png"), png);
    struct {
        const char* file;
        const char* why;
    } cases[] = {{"rle.bmp", "its pixels are compressed"},
                 {"cut.png", "its PNG data cannot be decoded"},
                 {"missing.png", "PICTURE_MISSING"}};  // the text key, in the test's empty text table
    for (const auto& c : cases) {
        testing_support::ScriptedDialogs dialogs;
        std::string shown;
        dialogs.message = [&](const win32::MessageBoxRequest& r) {
            shown = r.text;
            return 1;
        };
        comms::cImage image;
        EXPECT_FALSE(ui::LoadPictureOrTell(image, Path(c.file).c_str())) << c.file;
        EXPECT_NE(shown.find(Path(c.file)), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
        // Asked again (the loader keeps its last answer), the reason holds.
        shown.clear();
        EXPECT_FALSE(ui::LoadPictureOrTell(image, Path(c.file).c_str())) << c.file;
        EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    }
}

TEST_F(PictureKinds, WrittenExrHoldsLinearLightAndItsAlphaAsA) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 2, 1, 1, 1);
    const uint8_t texels[8] = {128, 64, 230, 200, 255, 0, 20, 10};
    std::memcpy(image.data, texels, 8);
    ASSERT_TRUE(comms::cIO::SaveImage(Path("out.exr").c_str(), image));
    Imf::InputFile file(Path("out.exr").c_str());
    const Imf::ChannelList& channels = file.header().channels();
    std::vector<std::string> names;
    for (auto it = channels.begin(); it != channels.end(); ++it) names.push_back(it.name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "G", "R"}));
    float planes[4][2] = {};
    Imf::FrameBuffer fb;
    const char* order[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c)
        fb.insert(order[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(planes[c]), sizeof(float), 0));
    file.setFrameBuffer(fb);
    file.readPixels(0, 0);
    // sRGB 128, 64, 230 are linear 0.2159, 0.0513, 0.7913; alpha is not curved.
    const float want[4][2] = {{0.2159f, 1.0f}, {0.0513f, 0.0f}, {0.7913f, 0.0070f}, {200 / 255.0f, 10 / 255.0f}};
    for (int c = 0; c < 4; ++c)
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(planes[c][x], want[c][x], 2e-4) << order[c] << x;
    // And read back as a picture, the same bytes.
    comms::cImage back;
    ASSERT_TRUE(ui::LoadImageRGBA(back, Path("out.exr").c_str()));
    const Rgba first = At(back, 0, 0), second = At(back, 1, 0);
    EXPECT_EQ(first.r, 128);
    EXPECT_EQ(first.g, 64);
    EXPECT_EQ(first.b, 230);
    EXPECT_EQ(first.a, 200);
    EXPECT_EQ(second.b, 20);
    EXPECT_EQ(second.a, 10);
}

}  // namespace

#include "comms/core/image_codecs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/image.h"

using comms::cImage;
using comms::NamedBuffer;

namespace {

void Fill(NamedBuffer& b, const std::vector<uint8_t>& bytes) { b.Set(bytes.data(), int(bytes.size()), "test"); }

std::vector<uint8_t> Pvr(int w, int h, int mips, uint8_t alpha, int dataBytes) {
    std::vector<uint8_t> f(17 + dataBytes, 0x5A);
    const int32_t head[4] = {0x20525650, w, h, mips};
    std::memcpy(f.data(), head, 16);
    f[16] = alpha;
    return f;
}

// A PNG made by libpng itself, rows given top first.
std::vector<uint8_t> MakePng(int w, int h, int colorType, int bitDepth, const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<png_color>& palette = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, w, h, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    for (const auto& r : rows) png_write_row(png, r.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The file's stored rows (top first) and header, read by libpng with no
// transformation: the bytes as they are in the file.
struct RawPng {
    int width = 0, height = 0, colorType = -1, bitDepth = 0;
    std::vector<std::vector<uint8_t>> rows;
};
RawPng ReadRawPng(const uint8_t* data, size_t size) {
    struct Reader {
        const uint8_t* data;
        size_t size, at;
    } reader{data, size, 0};
    RawPng raw;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep d, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + n > r->size) png_error(p, "short");
        std::memcpy(d, r->data + r->at, n);
        r->at += n;
    });
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return RawPng{};
    }
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    raw.width = int(png_get_image_width(png, info));
    raw.height = int(png_get_image_height(png, info));
    raw.colorType = png_get_color_type(png, info);
    raw.bitDepth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < raw.height; ++y) raw.rows.emplace_back(rows[y], rows[y] + rowBytes);
    png_destroy_read_struct(&png, &info, nullptr);
    return raw;
}

}  // namespace

TEST(CodecPvr, HeaderAndData) {
    comms::cCodecPvr codec;
    NamedBuffer b;
    cImage img;
    Fill(b, Pvr(8, 8, 1, 0, 32));
    ASSERT_TRUE(codec.Decode(b, img));
    EXPECT_EQ(img.format, cImage::Pvrtc4Rgb);
    EXPECT_EQ(img.GetLevelsSize(0, 1), 32);
    EXPECT_EQ(img.data[31], 0x5A);

    Fill(b, Pvr(8, 8, 1, 1, 31));  // one byte short
    EXPECT_FALSE(codec.Decode(b, img));
    EXPECT_EQ(img.data, nullptr);
    for (auto bad : {Pvr(-8, 8, 1, 0, 32), Pvr(8, 8, 40, 0, 32), Pvr(0x40000000, 0x40000000, 1, 0, 32),
                     // Found by fuzzing: a side of INT_MAX overflowed the block count.
                     Pvr(0x7FFFFFFF, 1, 1, 0, 0), Pvr(1, 0x7FFFFFFE, 1, 1, 0)}) {
        Fill(b, bad);
        EXPECT_FALSE(codec.Decode(b, img));
    }
    EXPECT_EQ(cImage::ComputeSize(cImage::Dxt1, 0x7FFFFFFF, 1, 1, 1), (int64_t(1) << 29) * 8);
    std::vector<uint8_t> wrongMagic = Pvr(8, 8, 1, 0, 32);
    wrongMagic[0] = 'X';
    Fill(b, wrongMagic);
    EXPECT_FALSE(codec.Decode(b, img));
    cImage any;
    EXPECT_FALSE(codec.Encode(any, b));
}

TEST(CodecPng, SixteenBitRoundTripAndRowOrder) {
    // Two rows of one Rgb16 texel: the top row of the picture is (0x0102, 0x0304, 0x0506).
    std::vector<uint8_t> top = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    std::vector<uint8_t> bottom = {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1};
    comms::cCodecPng codec;
    NamedBuffer b;
    Fill(b, MakePng(1, 2, PNG_COLOR_TYPE_RGB, 16, {top, bottom}));
    cImage img;
    ASSERT_TRUE(codec.Decode(b, img));
    EXPECT_EQ(img.format, cImage::Rgb16);
    uint16_t px[6];
    std::memcpy(px, img.data, 12);
    EXPECT_EQ(px[0], 0xA0A1);  // row 0 is the picture's bottom row
    EXPECT_EQ(px[3], 0x0102);  // little-endian in memory

    NamedBuffer out;
    ASSERT_TRUE(codec.Encode(img, out));
    out.position = 0;
    cImage again;
    ASSERT_TRUE(codec.Decode(out, again));
    EXPECT_EQ(std::memcmp(again.data, img.data, 12), 0);
}

TEST(CodecPng, PaletteAndLowBitDepths) {
    std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    comms::cCodecPng codec;
    NamedBuffer b;
    cImage img;
    // 4-bit palette of width 3 (odd: the row ends in a padding nibble).
    Fill(b, MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x21, 0x00}}, palette));
    ASSERT_TRUE(codec.Decode(b, img));
    EXPECT_EQ(img.format, cImage::Rgb8);
    EXPECT_EQ((std::vector<uint8_t>(img.data, img.data + 9)), (std::vector<uint8_t>{70, 80, 90, 40, 50, 60, 10, 20, 30}));

    // An index beyond the palette fails the decode.
    Fill(b, MakePng(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x05}}, palette));
    EXPECT_FALSE(codec.Decode(b, img));

    // 1-bit grey expands to 0 and 255.
    Fill(b, MakePng(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}}));
    ASSERT_TRUE(codec.Decode(b, img));
    EXPECT_EQ(img.format, cImage::R8);
    EXPECT_EQ((std::vector<uint8_t>(img.data, img.data + 3)), (std::vector<uint8_t>{255, 0, 255}));
}

TEST(CodecPng, EncodeFormatsAndBrokenFiles) {
    comms::cCodecPng codec;
    cImage rg;
    rg.Create(cImage::Rg8, 2, 1, 1, 1);
    std::memset(rg.data, 7, 4);
    NamedBuffer out;
    ASSERT_TRUE(codec.Encode(rg, out));
    EXPECT_EQ(uint8_t(out.Data()[25]), PNG_COLOR_TYPE_GRAY_ALPHA);  // colour type in the header
    cImage f;
    f.Create(cImage::R32f, 1, 1, 1, 1);
    NamedBuffer none;
    EXPECT_FALSE(codec.Encode(f, none));

    // Truncated and corrupted files fail without ending the process.
    std::vector<uint8_t> good(out.Data(), out.Data() + out.Size());
    cImage img;
    for (size_t cut : {size_t(5), size_t(20), size_t(40), good.size() - 4}) {
        NamedBuffer b;
        Fill(b, std::vector<uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_FALSE(codec.Decode(b, img)) << cut;
        EXPECT_EQ(img.data, nullptr);
    }
    std::vector<uint8_t> corrupt = good;
    for (size_t i = 40; i < corrupt.size(); i += 3) corrupt[i] ^= 0x5A;
    NamedBuffer c;
    Fill(c, corrupt);
    EXPECT_FALSE(codec.Decode(c, img));
}

// A two-channel picture the program writes is stored as grey with alpha, and
// both channels come back: the first as the grey of red, green and blue, the
// second as alpha (grey with alpha reads as a viewer shows it).
TEST(CodecPng, TwoChannelPicturesComeBackWithBothChannels) {
    for (int bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        const int w = 3, h = 2;
        cImage rg;
        rg.Create(bytes == 1 ? cImage::Rg8 : cImage::Rg16, w, h, 1, 1);
        // Texel i (bottom row first in memory): grey 10 + 40 i, alpha 250 - 30 i,
        // in 16 bits the same numbers times 257 plus the texel's own low bits.
        auto grey = [&](int i) { return bytes == 1 ? 10 + 40 * i : (10 + 40 * i) * 257 + i; };
        auto alpha = [&](int i) { return bytes == 1 ? 250 - 30 * i : (250 - 30 * i) * 257 + 2 * i + 1; };
        for (int i = 0; i < w * h; ++i) {
            if (bytes == 1) {
                rg.data[2 * i] = uint8_t(grey(i));
                rg.data[2 * i + 1] = uint8_t(alpha(i));
            } else {
                const uint16_t v[2] = {uint16_t(grey(i)), uint16_t(alpha(i))};
                std::memcpy(rg.data + 4 * i, v, 4);
            }
        }
        comms::cCodecPng codec;
        NamedBuffer out;
        ASSERT_TRUE(codec.Encode(rg, out));

        // The file, read without our decoder: grey with alpha, top row first,
        // 16-bit samples big-endian.
        const RawPng raw = ReadRawPng(reinterpret_cast<const uint8_t*>(out.Data()), size_t(out.Size()));
        ASSERT_EQ(raw.colorType, PNG_COLOR_TYPE_GRAY_ALPHA);
        ASSERT_EQ(raw.bitDepth, 8 * bytes);
        ASSERT_EQ(raw.width, w);
        ASSERT_EQ(raw.height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = (h - 1 - y) * w + x;
                const uint8_t* s = raw.rows[size_t(y)].data() + 2 * bytes * x;
                const int g = bytes == 1 ? s[0] : s[0] << 8 | s[1];
                const int a = bytes == 1 ? s[1] : s[2] << 8 | s[3];
                EXPECT_EQ(g, grey(i)) << x << "," << y;
                EXPECT_EQ(a, alpha(i)) << x << "," << y;
            }

        // Our decoder gives both channels back, texel for texel.
        cImage back;
        NamedBuffer in;
        in.Set(out.Data(), out.Size(), "two.png");
        ASSERT_TRUE(codec.Decode(in, back));
        ASSERT_EQ(back.format, bytes == 1 ? cImage::Rgba8 : cImage::Rgba16);
        ASSERT_EQ(back.width, w);
        ASSERT_EQ(back.height, h);
        for (int i = 0; i < w * h; ++i) {
            int c[4];
            for (int k = 0; k < 4; ++k) {
                if (bytes == 1) {
                    c[k] = back.data[4 * i + k];
                } else {
                    uint16_t v;
                    std::memcpy(&v, back.data + 8 * i + 2 * k, 2);
                    c[k] = v;
                }
            }
            EXPECT_EQ(c[0], grey(i)) << i;
            EXPECT_EQ(c[1], grey(i)) << i;
            EXPECT_EQ(c[2], grey(i)) << i;
            EXPECT_EQ(c[3], alpha(i)) << i;
        }
    }
}

TEST(CodecJpeg, RoundTripLargeOutputAndRefusals) {
    comms::cCodecJpeg codec;
    cImage src;
    const int w = 512, h = 512;
    src.Create(cImage::Rgb8, w, h, 1, 1);
    uint32_t s = 1;
    for (int i = 0; i < w * h * 3; ++i) {
        s = s * 1664525u + 1013904223u;
        src.data[i] = uint8_t(s >> 24);  // noise compresses badly: well over 65,535 bytes
    }
    // Top row of the picture is the last image row: mark it white.
    std::memset(src.data + size_t(h - 1) * w * 3, 255, size_t(w) * 3);
    std::memset(src.data, 0, size_t(w) * 3);
    NamedBuffer out;
    ASSERT_TRUE(codec.Encode(src, out));
    EXPECT_GT(out.Size(), 65535 * 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.Data());
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[out.Size() - 2], 0xFF);  // complete: ends with the end marker
    EXPECT_EQ(bytes[out.Size() - 1], 0xD9);

    out.position = 0;
    cImage img;
    ASSERT_TRUE(codec.Decode(out, img));
    EXPECT_EQ(img.format, cImage::Rgb8);
    EXPECT_EQ(img.width, w);
    EXPECT_GT(img.data[size_t(h - 1) * w * 3 + 100], 200);  // the white row is back on top
    EXPECT_LT(img.data[100], 60);

    // A truncated file still decodes (the missing part is filled); garbage fails.
    NamedBuffer cut;
    cut.Set(out.Data(), out.Size() / 2, "cut");
    EXPECT_TRUE(codec.Decode(cut, img));
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x13, 0x37, 0x00};
    NamedBuffer g;
    Fill(g, garbage);
    EXPECT_FALSE(codec.Decode(g, img));
    EXPECT_EQ(img.data, nullptr);
    NamedBuffer notJpeg;
    Fill(notJpeg, {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(codec.Decode(notJpeg, img));

    cImage rgba;
    rgba.Create(cImage::Rgba8, 4, 4, 1, 1);
    NamedBuffer none;
    EXPECT_FALSE(codec.Encode(rgba, none));
}

// A JPEG cut short decodes as far as its data goes: the rows it holds come
// back, the rest is grey, and the reader says what was missing.
TEST(CodecJpeg, ATruncatedFileIsKeptAndToldAsDamaged) {
    comms::cCodecJpeg codec;
    const int w = 256, h = 256;
    cImage src;
    src.Create(cImage::Rgb8, w, h, 1, 1);
    uint32_t s = 7;
    for (int i = 0; i < w * h * 3; ++i) {
        s = s * 1664525u + 1013904223u;
        src.data[i] = uint8_t((s >> 24) % 90);  // dark noise: far from the grey fill
    }
    NamedBuffer out;
    ASSERT_TRUE(codec.Encode(src, out));
    cImage img;
    comms::cIO::SetLoadShortfall("");
    out.position = 0;
    ASSERT_TRUE(codec.Decode(out, img));
    EXPECT_STREQ(comms::cIO::GetLoadShortfall(), "");

    NamedBuffer cut;
    cut.Set(out.Data(), out.Size() / 2, "cut");
    ASSERT_TRUE(codec.Decode(cut, img)) << comms::cIO::GetLoadRefusal();
    const std::string told = comms::cIO::GetLoadShortfall();
    unsigned rows = 0;
    ASSERT_EQ(std::sscanf(told.c_str(), "its JPEG data ends after about %u of its 256 rows; the rest is grey", &rows), 1)
        << told;
    EXPECT_GT(rows, 64u);
    EXPECT_LT(rows, 192u);
    // The picture's top row is the image's last, its bottom row the first:
    // dark noise above, the library's grey below.
    auto rowMean = [&](int y) {
        double sum = 0;
        for (int i = 0; i < w * 3; ++i) sum += img.data[size_t(y) * w * 3 + size_t(i)];
        return sum / (w * 3);
    };
    EXPECT_LT(rowMean(h - 1), 70);
    EXPECT_NEAR(rowMean(0), 128, 4);
}

TEST(CodecJpeg, ClaimedSizeIsBoundByTheData) {
    comms::cCodecJpeg codec;
    auto encode = [&](int w, int h, uint8_t grey) {
        cImage src;
        src.Create(cImage::R8, w, h, 1, 1);
        std::memset(src.data, grey, size_t(w) * h);
        NamedBuffer out;
        EXPECT_TRUE(codec.Encode(src, out));
        const auto* b = reinterpret_cast<const uint8_t*>(out.Data());
        return std::vector<uint8_t>(b, b + out.Size());
    };
    // A flat 2048 x 2048 picture is among the best a real file compresses;
    // it still decodes.
    std::vector<uint8_t> flat = encode(2048, 2048, 200);
    NamedBuffer f;
    Fill(f, flat);
    cImage img;
    ASSERT_TRUE(codec.Decode(f, img));
    EXPECT_EQ(img.width, 2048);
    EXPECT_NEAR(img.data[2048 * 1024 + 7], 200, 2);

    // A small file whose frame header claims 63760 x 10247 texels (the library
    // would fill all but the first rows itself): refused, nothing allocated.
    std::vector<uint8_t> bomb = encode(16, 16, 90);
    size_t sof = 0;
    for (size_t i = 2; i + 9 < bomb.size(); ++i)
        if (bomb[i] == 0xFF && bomb[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    bomb[sof + 5] = 10247 >> 8, bomb[sof + 6] = 10247 & 0xFF;  // height, big-endian
    bomb[sof + 7] = 63760 >> 8, bomb[sof + 8] = 63760 & 0xFF;  // width
    NamedBuffer b;
    Fill(b, bomb);
    EXPECT_FALSE(codec.Decode(b, img));
    EXPECT_EQ(img.data, nullptr);
}

// PSD documents: PackBits rows, a document written and read back (names,
// blend keys, opacity, flags, pixels), the section lengths, and files that
// are cut short or damaged.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/exchange/psd.h"
#include "tests/support/temp_files.h"

namespace {

using io::psd_Document;

// Google Test builds a new fixture for each test, so each one writes into its own directory, and
// TearDown still removes it when an ASSERT has ended the test body early.
class Psd : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = testing_support::MakeTempDir("psd"); }
    void TearDown() override { testing_support::RemoveTree(dir); }
    std::string Path(const char* n) const { return dir + "/" + n; }
};

// The output vector starts empty, so its size is the exact packed length of this one row.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    io::PackBitsRow(row.data(), int(row.size()), out);
    return out;
}

TEST(PsdPackBits, RunsAndLiterals) {
    const std::vector<uint8_t> same(200, 9);
    // A repeat is stored as 257 minus its length, then the byte. 257 - 131 = 126 and 257 - 183 =
    // 74, which add up to 200, so a long run is split after 126.
    EXPECT_EQ(Packed(same), (std::vector<uint8_t>{131, 9, 183, 9}));
    std::vector<uint8_t> distinct(300);
    // Neighbours differ by 7, or by 8 on the step from 255 to 256, so no two adjacent bytes match
    // and the row has to be stored as literals.
    for (int i = 0; i < 300; ++i) distinct[size_t(i)] = uint8_t(i * 7 + i / 256);
    const std::vector<uint8_t> p = Packed(distinct);
    // A literal is stored as its length minus one, then the bytes. 300 splits into 127 + 127 + 46,
    // so three count bytes are added, at offsets 0, 128 and 256, holding 126, 126 and 45.
    ASSERT_EQ(p.size(), 303u);
    EXPECT_EQ(p[0], 126);
    EXPECT_EQ(p[128], 126);
    EXPECT_EQ(p[256], 45);
    // A pair is not worth a repeat: the literal 1, 2, 3 ends after the first 3, and the second 3
    // opens the literal 3, 4.
    EXPECT_EQ(Packed({1, 2, 3, 3, 4}), (std::vector<uint8_t>{2, 1, 2, 3, 1, 3, 4}));
}

TEST(PsdBlendKeys, TableAndUnknownModes) {
    // Modes 23 and 3 share one key, so the way back cannot tell them apart and gives 3. In the
    // same way 24 comes back as 10 and 26 as 0, and a key outside the table also gives 0.
    EXPECT_EQ(io::PsdModeToBlendKey(23), io::PsdModeToBlendKey(3));
    EXPECT_EQ(io::PsdBlendKeyToMode(io::PsdModeToBlendKey(23)), 3);
    EXPECT_EQ(io::PsdBlendKeyToMode(io::PsdModeToBlendKey(24)), 10);
    EXPECT_EQ(io::PsdBlendKeyToMode(io::PsdModeToBlendKey(26)), 0);
    EXPECT_EQ(io::PsdBlendKeyToMode(0x12345678u), 0);
    EXPECT_EQ(io::SwapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(io::SwapBytes16(0x1122), 0x2211);
}

TEST_F(Psd, LayersComeBackAsWritten) {
    psd_Document doc;
    doc.width = 5;
    doc.height = 3;
    std::vector<uint32_t> a(15), b(15);
    for (int i = 0; i < 15; ++i) {
        // The largest colour is 14 * 0x010203 = 0x0E1C2A, which never carries into the alpha byte,
        // so each texel stays opaque.
        a[size_t(i)] = 0xFF000000u | uint32_t(i * 0x010203);
        b[size_t(i)] = i % 2 ? 0x80FF0000u : 0;
    }
    ASSERT_TRUE(doc.AddLayerFromARGB(a.data(), "Base"));
    ASSERT_TRUE(doc.AddLayerFromARGB(b.data(), "abcd"));
    ASSERT_TRUE(doc.AddLayerFromARGB(b.data(), ""));
    // Modes 23 and 26 are chosen because they do not survive the file: they are expected back as 3
    // and 0, while 7 returns unchanged.
    doc.layers.Values[0]->blendMode = 23;
    doc.layers.Values[1]->blendMode = 7;
    doc.layers.Values[1]->opacity = 127;
    doc.layers.Values[1]->locked = true;
    doc.layers.Values[2]->hidden = true;
    doc.layers.Values[2]->blendMode = 26;
    ASSERT_TRUE(doc.WritePsd(Path("a.psd").c_str()));

    psd_Document in;
    in.ReadPsd(Path("a.psd").c_str());
    ASSERT_EQ(in.width, 5);
    ASSERT_EQ(in.height, 3);
    ASSERT_EQ(in.layers.NValues, 3);
    EXPECT_STREQ(in.layers.Values[0]->name.c_str(), "Base");
    EXPECT_STREQ(in.layers.Values[1]->name.c_str(), "abcd");
    EXPECT_STREQ(in.layers.Values[2]->name.c_str(), "");
    EXPECT_EQ(in.layers.Values[0]->blendMode, 3);
    EXPECT_EQ(in.layers.Values[1]->blendMode, 7);
    EXPECT_EQ(in.layers.Values[2]->blendMode, 0);
    EXPECT_EQ(in.layers.Values[1]->opacity, 127);
    EXPECT_TRUE(in.layers.Values[1]->locked);
    EXPECT_FALSE(in.layers.Values[1]->hidden);
    EXPECT_TRUE(in.layers.Values[2]->hidden);
    // Asking for the document's own size copies without resampling, so the bytes can be compared
    // exactly. The array belongs to the caller and is released with delete[].
    for (int l = 0; l < 2; ++l) {
        uint32_t* px = in.GetLayerARGB(l, 5, 3);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(std::memcmp(px, (l ? b : a).data(), 15 * 4), 0) << l;
        delete[] px;
    }
}

TEST_F(Psd, SectionLengthsOfAnEmptyDocument) {
    psd_Document doc;
    doc.width = 2;
    doc.height = 2;
    ASSERT_TRUE(doc.WritePsd(Path("e.psd").c_str()));
    const std::string f = testing_support::ReadFile(Path("e.psd"));
    ASSERT_GE(f.size(), 42u);
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and spoil the higher bits.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(f[at])) << 24 | uint32_t(uint8_t(f[at + 1])) << 16 | uint32_t(uint8_t(f[at + 2])) << 8 |
               uint8_t(f[at + 3]);
    };
    // Offset 34 follows the 26-byte header and two empty four-byte lengths. The 10 there counts
    // the inner length field (4) and the 6 bytes which that field announces at offset 38.
    EXPECT_EQ(be32(34), 10u);
    EXPECT_EQ(be32(38), 6u);
    // After the layer section come a two-byte compression word and three raw planes of 2 x 2, so
    // the file is 42 + 6 + 2 + 12 = 62 bytes long.
    EXPECT_EQ(f.size(), 42u + 6 + 2 + 2 * 2 * 3);
    psd_Document in;
    in.ReadPsd(Path("e.psd").c_str());
    EXPECT_EQ(in.width, 2);
    EXPECT_EQ(in.layers.NValues, 0);
}

TEST_F(Psd, DamagedFilesAreReadSafely) {
    psd_Document doc;
    doc.width = 9;
    doc.height = 7;
    std::vector<uint32_t> a(63);
    for (int i = 0; i < 63; ++i) a[size_t(i)] = uint32_t(i * 0x01030507);
    ASSERT_TRUE(doc.AddLayerFromARGB(a.data(), "L1"));
    ASSERT_TRUE(doc.AddLayerFromARGB(a.data(), "L2"));
    ASSERT_TRUE(doc.WritePsd(Path("good.psd").c_str()));
    const std::string good = testing_support::ReadFile(Path("good.psd"));
    // Every prefix of the file, and the file with any one byte set to 0xFF.
    for (size_t n = 0; n < good.size(); n += 7) {
        // The cut lengths run 0, 7, 14 and so on. Nothing is asserted about the result; the reader
        // has to return, and each layer it did keep must still be convertible.
        testing_support::PutFile(dir, "cut.psd", good.substr(0, n));
        psd_Document in;
        in.ReadPsd(Path("cut.psd").c_str());
        // The size comes from the damaged file itself, so it may be zero or odd. A null result
        // needs no check because delete[] accepts it.
        for (int l = 0; l < in.layers.NValues; ++l) delete[] in.GetLayerARGB(l, in.width, in.height);
    }
    // Starting at 4 keeps the signature intact, so the reader gets past it and meets the damage in
    // the later fields. Even offsets up to 238 are tried.
    for (size_t at = 4; at < good.size() && at < 240; at += 2) {
        std::string bad = good;
        bad[at] = char(0xFF);
        testing_support::PutFile(dir, "bad.psd", bad);
        psd_Document in;
        in.ReadPsd(Path("bad.psd").c_str());
        for (int l = 0; l < in.layers.NValues; ++l) delete[] in.GetLayerARGB(l, in.width, in.height);
    }
    // Only the last signature character changes and the rest is a valid document, so a width of 0
    // shows that reading stopped at the signature.
    testing_support::PutFile(dir, "sig.psd", "8BPX" + good.substr(4));
    psd_Document in;
    in.ReadPsd(Path("sig.psd").c_str());
    EXPECT_EQ(in.width, 0);
    EXPECT_EQ(in.layers.NValues, 0);
}

// Big-endian fields of hand-made documents.
struct Be {
    std::string b;
    // The comma expression appends first and then yields *this, which lets calls be chained. The
    // char conversion keeps the low eight bits, so the wider writers need no masks: U16(0x1234)
    // appends 0x12, then 0x34.
    Be& U8(uint32_t v) { return b.push_back(char(v)), *this; }
    Be& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    Be& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    // Appending stops at the first zero byte, so zeros have to be written with U8, U16 or U32.
    Be& Text(const char* t) { return b += t, *this; }
};

// The 26-byte header, empty colour data and resources, and the lengths of
// the layer section.
Be Header(int channels, uint32_t height, uint32_t width, int depth, uint32_t layerInfo) {
    Be f;
    f.Text("8BPS").U16(1).U32(0).U16(0).U16(uint32_t(channels)).U32(height).U32(width).U16(uint32_t(depth)).U16(3);
    f.U32(0).U32(0).U32(layerInfo ? layerInfo + 4 : 0).U32(layerInfo);
    return f;
}

TEST_F(Psd, SizesTheBytesCannotFillAreRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        std::string file;
    };
    // A layer record of the given rectangle with four channels whose
    // stored data (length - 2 bytes after the compression word) is tiny.
    auto layered = [](int32_t bottom, int32_t right, uint32_t length, uint32_t compression) {
        Be rec;
        rec.U16(1).U32(0).U32(0).U32(uint32_t(bottom)).U32(uint32_t(right)).U16(4);
        // Going through int16_t and uint16_t turns id -1 into 0xFFFF, the two-byte form stored in
        // the file.
        for (int id : {-1, 0, 1, 2}) rec.U16(uint32_t(uint16_t(int16_t(id)))).U32(length);
        // The extra length 12 covers two empty four-byte blocks and the name: a length byte of 2,
        // the two letters and one zero that pads it to four bytes.
        rec.Text("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(12).U32(0).U32(0).U8(2).Text("L1").U8(0);
        for (int k = 0; k < 4; ++k) {
            rec.U16(compression);
            for (uint32_t i = 2; i < length; ++i) rec.U8(0);
        }
        // The record is built first because its size goes into the header. With length 10 it takes
        // 72 bytes plus 4 x 10 of channel data, 112 in all.
        Be f = Header(3, 64, 64, 8, uint32_t(rec.b.size()));
        f.b += rec.b;
        f.U16(0);
        for (int i = 0; i < 64 * 64 * 3; ++i) f.U8(0);
        return f.b;
    };
    // The sizes claimed far exceed the bytes supplied: the raw planes would need 400 x 400 x 3 =
    // 480000 bytes but get 3000, and each layer channel would need 256 million.
    const Case cases[] = {
        // 16384 x 16384, four channels of 16 bits in 49 bytes.
        {"canvas", Header(4, 16384, 16384, 16, 0).U32(0).U16(1).U8(0).b},
        // A picture whose raw planes are not there.
        {"raw planes", Header(3, 400, 400, 8, 0).U32(0).U16(0).Text(std::string(3000, 'x').c_str()).b},
        // A layer of 16000 x 16000 whose packed channels hold 8 bytes each.
        {"layer", layered(16000, 16000, 10, 1)},
        // The same layer stored raw.
        {"raw layer", layered(16000, 16000, 10, 0)},
    };
    for (const Case& c : cases) {
        testing_support::PutFile(dir, "bomb.psd", c.file);
        psd_Document in;
        in.ReadPsd(Path("bomb.psd").c_str());
        size_t made = 0;
        for (int l = 0; l < in.layers.NValues; ++l)
            for (const std::vector<uint8_t>& b : in.layers.Values[l]->channelBuffers) made += b.size();
        // The bound grows with the file. A layered case is 42 + 112 + 2 + 12288 = 12444 bytes,
        // which allows 796416 bytes of buffers, while four full channels would take 1024 million.
        EXPECT_LE(made, 64u * c.file.size()) << c.name;
    }
}

TEST_F(Psd, ALayerWithoutAreaReadsNoPixels) {
    Be rec;
    // Top, left, bottom and right are all 5, giving zero width and height. The single channel
    // still claims 6 bytes: the compression word and four more.
    rec.U16(1).U32(5).U32(5).U32(5).U32(5).U16(1).U16(0).U32(6);
    rec.Text("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(12).U32(0).U32(0).U8(2).Text("L0").U8(0);
    rec.U16(0).U32(0xDEADBEEF);  // raw, four bytes for no texel
    Be f = Header(3, 2, 2, 8, uint32_t(rec.b.size()));
    f.b += rec.b;
    f.U16(0);
    for (int i = 0; i < 12; ++i) f.U8(0);
    testing_support::PutFile(dir, "empty.psd", f.b);
    psd_Document in;
    in.ReadPsd(Path("empty.psd").c_str());
    ASSERT_EQ(in.layers.NValues, 1);
    // The layer and its channel entry are kept, so indices stay valid, but the entry holds no
    // bytes.
    ASSERT_EQ(in.layers.Values[0]->channelBuffers.size(), 1u);
    EXPECT_TRUE(in.layers.Values[0]->channelBuffers[0].empty());
    delete[] in.GetLayerARGB(0, in.width, in.height);
}

TEST(PsdBleed, ColourReachesPastThePaintedArea) {
    psd_Document doc;
    doc.width = doc.height = 6;
    std::vector<uint32_t> a(36, 0);
    a[2 * 6 + 2] = 0xFF204060u;
    ASSERT_TRUE(doc.AddLayerFromARGB(a.data(), "paint"));
    doc.BleedLayers(2);
    uint32_t* px = doc.GetLayerARGB(0, 6, 6);
    // The mask leaves alpha out of the comparison, so only the spread colour is checked here.
    EXPECT_EQ(px[2 * 6 + 3] & 0xFFFFFFu, 0x204060u);
    EXPECT_EQ(px[3 * 6 + 3] & 0xFFFFFFu, 0x204060u);  // the second ring
    EXPECT_EQ(px[5 * 6 + 5], 0u);                     // beyond two passes
    delete[] px;
}

// Coverage is kept one bit a position: a painted column of a document whose
// rows do not end on a byte bleeds one texel to each side in every inner
// row, and a first layer named "Wireframe" covers nothing.
TEST(PsdBleed, OneBitCoverageAcrossRowsAndBytes) {
    // With 13 texels a row, the painted positions y * 13 + 7 are 7, 20, 33, 46 and 59, each at a
    // different place within a byte, so a slip in the bit arithmetic would show in some row.
    const int W = 13, H = 5;
    for (const char* name : {"paint", "Wireframe"}) {
        SCOPED_TRACE(name);
        psd_Document doc;
        doc.width = W, doc.height = H;
        std::vector<uint32_t> a(size_t(W * H), 0);
        for (int y = 0; y < H; ++y) a[size_t(y * W + 7)] = 0xFF102030u;
        ASSERT_TRUE(doc.AddLayerFromARGB(a.data(), name));
        doc.BleedLayers(1);
        uint32_t* px = doc.GetLayerARGB(0, W, H);
        const bool bleeds = std::string(name) != "Wireframe";
        for (int y = 0; y < H; ++y)
            for (int x : {5, 6, 8, 9}) {
                // One pass reaches columns 6 and 8 but not 5 or 9, and rows 0 and 4 take no bleed
                // although their own column 7 is painted.
                const bool reached = bleeds && (x == 6 || x == 8) && y > 0 && y < H - 1;
                EXPECT_EQ(px[y * W + x], reached ? 0xFF102030u : 0u) << x << " " << y;
            }
        delete[] px;
    }
}

}  // namespace

namespace {

TEST(PsdLayerAccess, PixelsTexelsAndResampling) {
    io::psd_Document doc;
    doc.width = 2;
    doc.height = 2;
    // Interleaved red, green, blue, alpha: ids 0, 1, 2 and -1 for the last.
    const uint8_t rgba[16] = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 43};
    ASSERT_TRUE(doc.AddLayerFromPixels(rgba, 4, "Four"));
    const uint8_t grey[4] = {0, 100, 200, 255};
    ASSERT_TRUE(doc.AddLayerFromPixels(grey, 1, "Grey"));
    const io::psd_Layer& four = *doc.layers.Values[0];
    ASSERT_EQ(four.channelIds.NValues, 4);
    EXPECT_EQ(four.channelIds[3], -1);
    EXPECT_EQ(doc.layers.Values[1]->channelIds[0], 0);
    EXPECT_TRUE(four.packed);

    // Four channels come out blue, green, red, alpha; others in buffer order.
    int n = 0;
    // The call sets n to the channel count, which is also the distance between texels in the
    // returned array. The caller owns that array.
    uint8_t* p = doc.GetLayerPixels(&n, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
    delete[] p;
    p = doc.FindLayerPixels(&n, "Grey");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p[3], 255);
    delete[] p;
    // Names are matched with case. A miss returns null and also resets n, which still held 1 from
    // the call before.
    EXPECT_EQ(doc.FindLayerPixels(&n, "grey"), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(doc.layers.Values[0]->packed) << "packed again after the copy";

    // A rectangle partly outside the document is clipped; channels the layer
    // lacks and positions outside it read 0.
    io::psd_Layer& moved = *doc.layers.Values[0];
    // Both edges move by one, so the width stays 2 and still agrees with the stored channel data.
    // Column 2 now lies outside the document and is cut off.
    moved.left = 1;
    moved.right = 3;
    p = doc.GetLayerPixels(&n, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[4 + 2], 10) << "texel (1, 0) holds the layer's first";
    delete[] p;
    EXPECT_EQ(doc.GetChannelTexel(0, 0, 1, 0), 10);
    EXPECT_EQ(doc.GetChannelTexel(0, 0, 0, 0), 0);
    // The second argument is an index into the layer's channels, not a channel id: -1 does not
    // select the alpha channel, and 4 is one past the last.
    EXPECT_EQ(doc.GetChannelTexel(0, 4, 1, 0), 0);
    EXPECT_EQ(doc.GetChannelTexel(0, -1, 1, 0), 0);
    EXPECT_EQ(doc.GetChannelTexel(1, 1, 0, 0), 0);
    EXPECT_EQ(doc.GetChannelTexel(7, 0, 0, 0), 0);
    // The rectangle has to be put back, since the resampling checks below expect layer 0 to cover
    // the document exactly.
    moved.left = 0;
    moved.right = 2;

    // Bilinear between texel centres: a quarter of the way from 0 to 100.
    EXPECT_EQ(doc.SampleChannel(1, 0, 0.125f, 0.0f), 25);
    EXPECT_EQ(doc.SampleChannel(1, 0, 0.0f, 0.0f), 0);
    // 0.25 of two texels is 0.5 in each direction, so the four values weigh the same: (0 + 100 +
    // 200 + 255) / 4 = 138.75, cut down to 138.
    EXPECT_EQ(doc.SampleChannel(1, 0, 0.25f, 0.25f), 138);
    // Another size resamples every channel; the same size copies.
    uint32_t* big = doc.GetLayerARGB(0, 4, 4);
    ASSERT_NE(big, nullptr);
    // Alpha is the top byte, then red, green and blue: 40, 10, 20, 30 become 0x28, 0x0A, 0x14,
    // 0x1E.
    EXPECT_EQ(big[0], 0x280A141Eu) << "output (0, 0) samples texel (0, 0)";
    delete[] big;
    uint32_t* same = doc.GetLayerARGB(0, 2, 2);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same[3], 0x2B0D1721u);
    delete[] same;
}

}  // namespace

namespace {

uint32_t Be32(const std::string& f, size_t at) {
    return uint32_t(uint8_t(f[at])) << 24 | uint32_t(uint8_t(f[at + 1])) << 16 | uint32_t(uint8_t(f[at + 2])) << 8 |
           uint8_t(f[at + 3]);
}

TEST_F(Psd, RecordBytesOfNamesAndFlags) {
    psd_Document doc;
    doc.width = doc.height = 1;
    const uint32_t px = 0xFF102030u;
    for (const char* n : {"abc", "abcd", ""}) ASSERT_TRUE(doc.AddLayerFromARGB(&px, n));
    doc.layers.Values[0]->locked = doc.layers.Values[0]->hidden = true;
    doc.layers.Values[1]->locked = true;
    ASSERT_TRUE(doc.WritePsd(Path("r.psd").c_str()));
    const std::string f = testing_support::ReadFile(Path("r.psd"));
    // The last record's name ends at 220 + 66 + 4 = 290, so this keeps the fixed offsets below
    // inside the file.
    ASSERT_GT(f.size(), 300u);
    // Each record: 18 bytes of rectangle and count, 4 x 6 of channels, then
    // "8BIM", the key, opacity, clipping, flags, filler, the extra length.
    struct {
        // The first record follows the 42 bytes of header and lengths and a two-byte layer count.
        // A record takes 58 bytes plus its extra length: 44 + 58 + 28 = 130, and 130 + 58 + 32 =
        // 220.
        size_t at;
        uint8_t flags;
        // Eight bytes of empty blocks, the padded name and, for a locked layer, a 16-byte block: 8
        // + 4 + 16 = 28, 8 + 8 + 16 = 32 and 8 + 4 = 12.
        uint32_t extra;
        // Built with an explicit length because the padding contains zeros, which would end an
        // ordinary C string.
        std::string name;  // the padded name bytes
    } records[] = {{44, 15, 28, std::string("\3abc", 4)},
                   {130, 13, 32, std::string("\4abcd\0\0\0", 8)},
                   {220, 0, 12, std::string("\0\0\0\0", 4)}};
    for (const auto& r : records) {
        EXPECT_EQ(f.substr(r.at + 42, 4), "8BIM") << r.at;
        EXPECT_EQ(uint8_t(f[r.at + 52]), r.flags) << r.at;
        EXPECT_EQ(Be32(f, r.at + 54), r.extra) << r.at;
        EXPECT_EQ(f.substr(r.at + 66, r.name.size()), r.name) << r.at;
        // Both locked layers have bit 0 set, and only they carry the extra block, placed directly
        // after the padded name.
        if (r.flags & 1) {
            const size_t block = r.at + 66 + r.name.size();
            EXPECT_EQ(f.substr(block, 8), "8BIMlspf") << r.at;
            EXPECT_EQ(Be32(f, block + 8), 4u);
            EXPECT_EQ(Be32(f, block + 12), 7u);
        }
    }
    psd_Document in;
    in.ReadPsd(Path("r.psd").c_str());
    ASSERT_EQ(in.layers.NValues, 3);
    EXPECT_TRUE(in.layers.Values[0]->locked && in.layers.Values[0]->hidden);
    EXPECT_TRUE(in.layers.Values[1]->locked && !in.layers.Values[1]->hidden);
    EXPECT_STREQ(in.layers.Values[1]->name.c_str(), "abcd");
}

TEST_F(Psd, AFifthChannelIsDroppedAndTooManyLayersReadNone) {
    // One 1 x 1 layer of five raw channels: red, green, blue, transparency and
    // a mask.
    Be f = Header(3, 1, 1, 8, 100);
    f.U16(1).U32(0).U32(0).U32(1).U32(1).U16(5);
    // The mask reduces -1 and -2 to 0xFFFF and 0xFFFE. Each length is 3: the compression word and
    // one texel.
    for (int id : {0, 1, 2, -1, -2}) f.U16(uint32_t(id) & 0xFFFF).U32(3);
    f.Text("8BIMnorm").U8(255).U8(0).U8(0).U8(0).U32(12).U32(0).U32(0).U32(0);
    for (int k = 0; k < 5; ++k) f.U16(0).U8(uint32_t(10 + k));
    f.U32(0).U16(0).Text("\xff\xff\xff");
    testing_support::PutFile(dir, "five.psd", f.b);
    psd_Document in;
    in.ReadPsd(Path("five.psd").c_str());
    ASSERT_EQ(in.layers.NValues, 1);
    // channelCount keeps the number from the file while only four buffers exist, so it must not be
    // used as the bound for channelBuffers.
    EXPECT_EQ(in.layers.Values[0]->channelCount, 5);
    ASSERT_EQ(in.layers.Values[0]->channelBuffers.size(), 4u);
    // The channels hold 10 to 14 in file order, so index 3 gives 13, and the dropped fifth reads 0
    // instead of its 14.
    EXPECT_EQ(in.GetChannelTexel(0, 3, 0, 0), 13);
    EXPECT_EQ(in.GetChannelTexel(0, 4, 0, 0), 0);

    Be many = Header(3, 1, 1, 8, 100);
    // A count of 151 must give no layers at all, not a shortened list.
    many.U16(151);
    many.b.append(400, '\0');
    testing_support::PutFile(dir, "many.psd", many.b);
    psd_Document none;
    none.ReadPsd(Path("many.psd").c_str());
    EXPECT_EQ(none.layers.NValues, 0);
}

}  // namespace

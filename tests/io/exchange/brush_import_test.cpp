// Brush files into square TGA pictures: the versions and kinds, the picture
// layout, PackBits runs, the names, and damaged files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/exchange/brush_import.h"
#include "tests/support/abr_bytes.h"
#include "tests/support/temp_files.h"

namespace {

using testing_support::AbrBytes;
using testing_support::AbrTip;
using testing_support::RawTip;

class BrushImport : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("quil_abr_"); }
    void TearDown() override { testing_support::RemoveTree(dir); }
    int Convert(const std::vector<uint8_t>& file) {
        return io::ReadAbrBrushes(file.data(), file.size(), "brush", dir.c_str());
    }
    std::string Picture(int n) const {
        char name[32];
        std::snprintf(name, sizeof name, "/brush_%03d.tga", n);
        return testing_support::ReadFile(dir + name);
    }
    // Pixel (x, y) of a picture as blue, green, red, alpha.
    static std::vector<uint8_t> Pixel(const std::string& tga, int x, int y) {
        const int s = uint8_t(tga[12]) | uint8_t(tga[13]) << 8;
        const size_t at = 18 + (size_t(y) * size_t(s) + size_t(x)) * 4;
        return {uint8_t(tga[at]), uint8_t(tga[at + 1]), uint8_t(tga[at + 2]), uint8_t(tga[at + 3])};
    }
    std::string dir;
};

TEST_F(BrushImport, SampledTipBecomesACentredSquarePicture) {
    // A computed brush gives no picture; the sampled one is number 000.
    const std::vector<uint8_t> file = AbrBytes::Version12(2, {{1, {}, 20}, {2, RawTip(30, 40)}});
    EXPECT_EQ(Convert(file), 1);
    const std::string tga = Picture(0);
    ASSERT_EQ(tga.size(), 18u + 50 * 50 * 4);
    EXPECT_EQ(Picture(1), "");
    const std::vector<uint8_t> header(tga.begin(), tga.begin() + 18);
    EXPECT_EQ(header, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 50, 0, 32, 8}));
    using P = std::vector<uint8_t>;
    EXPECT_EQ(Pixel(tga, 0, 0), (P{0, 0, 0, 255}));      // black, opaque around the tip
    EXPECT_EQ(Pixel(tga, 9, 5), (P{0, 0, 0, 255}));
    EXPECT_EQ(Pixel(tga, 10, 5), (P{0, 0, 0, 255}));     // sample (0, 0) is 0
    EXPECT_EQ(Pixel(tga, 11, 6), (P{4, 4, 4, 255}));     // sample (1, 1)
    EXPECT_EQ(Pixel(tga, 39, 44), (P{146, 146, 146, 255}));  // the last sample (29, 39)
    EXPECT_EQ(Pixel(tga, 40, 44), (P{0, 0, 0, 255}));
    EXPECT_EQ(io::AbrBrushReader::SideOf(30, 40), 50);
    EXPECT_EQ(io::AbrBrushReader::SideOf(9999, 1), 9999);  // never below the longer side
}

TEST_F(BrushImport, VersionsAndPackBitsRuns) {
    // One row: 0x81 repeats the next byte 128 times, 0x80 129 times, a
    // control byte of 2 copies three bytes.
    AbrTip packed;
    packed.w = 260, packed.h = 1, packed.compressed = true;
    packed.rows = {{0x81, 7, 0x80, 9, 2, 1, 2, 3}};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int pictures;
    } cases[] = {
        {"v1", AbrBytes::Version12(1, {{1, {}}, {2, packed}, {2, RawTip(3, 2)}}), 2},
        {"v2 unknown kind skipped by its size", AbrBytes::Version12(2, {{7, {}, 33}, {2, packed}}), 1},
        {"v6.1", AbrBytes::Version6(1, {packed, RawTip(5, 3)}), 2},
        {"v6.2", AbrBytes::Version6(2, {RawTip(5, 3), packed}), 2},
        {"v6.3 not read", AbrBytes::Version6(3, {packed}), 0},
        {"v5 not read", [&packed] {
             std::vector<uint8_t> f = AbrBytes::Version12(2, {{2, packed}});
             f[1] = 5;
             return f;
         }(), 0},
    };
    for (const Case& c : cases) {
        testing_support::RemoveTree(dir);
        dir = testing_support::MakeTempDir("quil_abr_");
        EXPECT_EQ(Convert(c.file), c.pictures) << c.name;
        for (int n = 0; n < c.pictures; ++n) {
            const std::string tga = Picture(n);
            ASSERT_GE(tga.size(), 18u) << c.name << " " << n;
            if (uint8_t(tga[12]) != 4) continue;  // 260 x 1 gives a side of 260 (0x104)
            const int oy = (260 - 1) / 2;
            EXPECT_EQ(Pixel(tga, 0, oy)[0], 7) << c.name;
            EXPECT_EQ(Pixel(tga, 127, oy)[0], 7) << c.name;
            EXPECT_EQ(Pixel(tga, 128, oy)[0], 9) << c.name;
            EXPECT_EQ(Pixel(tga, 256, oy)[0], 9) << c.name;
            EXPECT_EQ(Pixel(tga, 257, oy)[0], 1) << c.name;
            EXPECT_EQ(Pixel(tga, 259, oy)[0], 3) << c.name;
        }
    }
}

TEST_F(BrushImport, FolderTakesOneSeparator) {
    const std::vector<uint8_t> file = AbrBytes::Version12(2, {{2, RawTip(2, 2)}});
    for (const std::string& folder : {dir, dir + "/", dir + "\\"}) {
        io::AbrBrushReader reader;
        ASSERT_TRUE(reader.Open(file.data(), file.size(), "some/where\\Soft Round"));
        EXPECT_EQ(reader.ConvertAll(folder.c_str()), 1) << folder;
        const std::string expected = folder.back() == '\\' ? folder + "Soft Round_000.tga" : dir + "/Soft Round_000.tga";
        EXPECT_EQ(reader.ImageName(0), expected) << folder;
    }
    EXPECT_TRUE(testing_support::PathExists(dir + "/Soft Round_000.tga"));
    // Without a folder the pictures go beside the name given.
    io::AbrBrushReader beside;
    ASSERT_TRUE(beside.Open(file.data(), file.size(), (dir + "/near").c_str()));
    EXPECT_EQ(beside.ConvertAll(""), 1);
    EXPECT_TRUE(testing_support::PathExists(dir + "/near_000.tga"));
}

TEST_F(BrushImport, DamagedFilesEndWithWhatWasRead) {
    AbrTip packed;
    packed.w = 6, packed.h = 2, packed.compressed = true;
    packed.rows = {{0x85, 1}, {0x85, 2}};
    const std::vector<std::vector<uint8_t>> files = {
        AbrBytes::Version12(1, {{2, RawTip(4, 4)}, {2, packed}}),
        AbrBytes::Version12(2, {{1, {}, 9}, {2, packed}, {2, RawTip(4, 4)}}),
        AbrBytes::Version6(1, {RawTip(4, 4), packed}),
        AbrBytes::Version6(2, {packed, RawTip(4, 4)}),
    };
    for (size_t k = 0; k < files.size(); ++k) {
        const std::vector<uint8_t>& whole = files[k];
        ASSERT_EQ(Convert(whole), 2) << k;
        // Every cut gives no more pictures than a longer cut.
        int last = 0;
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
            const int n = Convert(part);
            EXPECT_GE(n, last) << k << " cut " << cut;
            EXPECT_LE(n, 2) << k << " cut " << cut;
            last = n;
        }
        EXPECT_EQ(last, 2) << k;
    }
    // Tips of no size or of a side above the limit are refused without
    // taking a number; the record after them is read.
    for (const int32_t side : {0, -3, io::kMaxAbrTipSide + 1}) {
        AbrTip bad;
        bad.w = side, bad.h = 2;
        EXPECT_EQ(Convert(AbrBytes::Version12(2, {{2, bad}, {2, RawTip(3, 3)}})), 1) << side;
        EXPECT_EQ(Convert(AbrBytes::Version6(1, {bad, RawTip(3, 3)})), 1) << side;
        EXPECT_EQ(uint8_t(Picture(0)[12]), 4) << side;  // the 3 x 3 tip's square
    }
    // A header that promises more rows than the data holds.
    AbrTip cut;
    cut.w = 5000, cut.h = 5000, cut.compressed = true;
    cut.rows = {{0x81, 1}};
    EXPECT_EQ(Convert(AbrBytes::Version12(2, {{2, cut}})), 0);
    EXPECT_EQ(Convert({}), 0);
}

}  // namespace

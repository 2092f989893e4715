/*
 * Checks a table that groups pixel offsets into rings by their distance from the centre, and the
 * file that caches it. The table is either read from the file or, if that is absent or fails a
 * check, built and written anew; the return value tells which. The damage test alters a good file
 * piece by piece and expects the same table and the same bytes back. The last test covers the
 * global table, which is filled once per process.
 */
#include "app/services/ring_offsets.h"
#include "app/startup/app_main.h"
#include "tests/support/user_data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Table = comms::cList<comms::cList<app::RingOffset>>;

// The folder name contains the process id and the test's name, so tests running side by side do
// not touch each other's files.
struct RingFile : ::testing::Test {
    fs::path dir;
    std::string path;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quil_rings_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "Temp");
        path = (dir / "Temp" / "rrad.dat").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A missing file gives an empty vector, which the size assertions in the tests then catch.
    std::vector<unsigned char> Bytes() {
        std::ifstream f(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
    void Put(const std::vector<unsigned char>& bytes) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Stores the value low byte first. at() throws on a bad offset instead of writing past the
    // end.
    static void SetWord(std::vector<unsigned char>& b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<unsigned char>(v >> (8 * k));
    }
    // Adds up the 32-bit words after the first, which holds the checksum itself. The sum wraps at
    // 2^32, and up to three left-over bytes are ignored.
    static uint32_t Sum(const std::vector<unsigned char>& b) {
        uint32_t s = 0;
        for (size_t i = 4; i + 4 <= b.size(); i += 4)
            s += uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
        return s;
    }
};

// The order within a ring counts too, not just the set of offsets.
bool SameTable(const Table& a, const Table& b) {
    if (a.count != b.count) return false;
    for (int r = 0; r < a.count; ++r) {
        if (a[r].count != b[r].count) return false;
        for (int k = 0; k < a[r].count; ++k)
            if (a[r][k].dx != b[r][k].dx || a[r][k].dy != b[r][k].dy) return false;
    }
    return true;
}

TEST(RingOffsets, BuiltRings) {
    const testing_support::TempUserDataFolder data;  // the table's file goes there
    Table t;
    app::BuildRingOffsets(t);
    ASSERT_EQ(t.count, 50);
    ASSERT_EQ(t[0].count, 1);
    EXPECT_EQ(t[0][0].dx, 0);
    EXPECT_EQ(t[0][0].dy, 0);
    // The walk starts at (-1, -1), where atan2(dx, dy) is -135 degrees, passes (0, 1) at 0 and
    // ends at (0, -1) with 180.
    const int want1[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    ASSERT_EQ(t[1].count, 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(t[1][k].dx, want1[k][0]) << k;
        EXPECT_EQ(t[1][k].dy, want1[k][1]) << k;
    }
    const int counts[12] = {8, 12, 16, 32, 20, 48, 40, 56, 52, 48, 44, 88};
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(t[r].count, counts[r - 1]) << "ring " << r;
    // Returns the first ring that holds the offset, or -1 when none does.
    auto ringOf = [&t](int dx, int dy) {
        for (int r = 0; r < t.count; ++r)
            for (auto& o : t[r])
                if (o.dx == dx && o.dy == dy) return r;
        return -1;
    };
    // The exact root of 4 + 25 is about 5.39, which would truncate to 5. (50, 50) is about 70.7
    // away, beyond the last ring, 49.
    EXPECT_EQ(ringOf(2, 5), 6);  // not 5: the table follows the approximate root
    EXPECT_EQ(ringOf(3, 4), 5);
    EXPECT_EQ(ringOf(50, 50), -1);
    // Each ring walks round by ascending atan2(dx, dy).
    for (int r = 1; r < 50; ++r)
        for (int k = 1; k < t[r].count; ++k)
            EXPECT_LE(std::atan2(double(t[r][k - 1].dx), double(t[r][k - 1].dy)),
                      std::atan2(double(t[r][k].dx), double(t[r][k].dy)));
}

TEST_F(RingFile, BuildWritesThenLoads) {
    Table first, second;
    // False means that the table was built and written, true that it came from the file.
    EXPECT_FALSE(app::LoadOrBuildRingOffsetsFrom(path.c_str(), first));
    auto bytes = Bytes();
    ASSERT_GT(bytes.size(), 32u);
    // The first word is the sum of all later words; the second starts with the ring count.
    EXPECT_EQ(Sum(bytes), uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    EXPECT_EQ(bytes[4], 50);
    EXPECT_TRUE(app::LoadOrBuildRingOffsetsFrom(path.c_str(), second));
    EXPECT_TRUE(SameTable(first, second));
    EXPECT_EQ(Bytes(), bytes);  // not rewritten
}

// The offsets used below follow from the layout: checksum at 0, ring count at 4, ring 0's count at
// 8 and its single offset at 12. Ring 1's count is then at 8 + 4 + 8 = 20, its first dx at 24 and
// its first dy at 28.
TEST_F(RingFile, DamagedFilesAreRebuilt) {
    Table good;
    app::LoadOrBuildRingOffsetsFrom(path.c_str(), good);
    const auto original = Bytes();
    ASSERT_GT(original.size(), 200u);

    std::vector<std::vector<unsigned char>> damaged;
    auto flipped = original;
    flipped[100] ^= 0x10;  // a byte after the checksum
    damaged.push_back(flipped);
    auto badSum = original;
    badSum[0] ^= 1;  // only the checksum
    damaged.push_back(badSum);
    // Exactly 32 bytes with a matching checksum.
    std::vector<unsigned char> small(original.begin(), original.begin() + 32);
    // With a correct sum, the checksum cannot be the reason for rejecting this file.
    SetWord(small, 0, Sum(small));
    damaged.push_back(small);
    // Valid checksums over wrong contents: ring count 3, a negative count, a
    // count past the end, the last ring cut short.
    auto fix = [](std::vector<unsigned char> b) {
        // Works on a copy and renews the checksum, so the contents alone must lead to the
        // rejection.
        SetWord(b, 0, Sum(b));
        return b;
    };
    auto rings3 = original;
    SetWord(rings3, 4, 3);
    damaged.push_back(fix(rings3));
    auto negative = original;
    SetWord(negative, 8 + 4 + 8, 0xFFFFFFFFu);  // ring 1's count
    damaged.push_back(fix(negative));
    auto huge = original;
    // At 8 bytes an offset this count asks for 2^31 bytes, which no longer fits a signed 32-bit
    // size.
    SetWord(huge, 8 + 4 + 8, 0x10000000u);
    damaged.push_back(fix(huge));
    // Offsets that do not lie on their ring: far outside every ring (a brush
    // reading pixels there would leave its buffer), and one of another ring.
    auto far = original;
    SetWord(far, 8 + 4 + 8 + 4, 100000u);  // ring 1's first dx
    damaged.push_back(fix(far));
    auto elsewhere = original;
    SetWord(elsewhere, 8 + 4 + 8 + 4, 7u);
    SetWord(elsewhere, 8 + 4 + 8 + 8, 0u);  // (7, 0) lies on ring 7
    damaged.push_back(fix(elsewhere));
    // 16 bytes are two offsets, so the last ring promises more than the file holds.
    std::vector<unsigned char> cut(original.begin(), original.end() - 16);
    damaged.push_back(fix(cut));
    damaged.push_back(fix(std::vector<unsigned char>(64, 0xAB)));

    // Each case must report a rebuild, give the good table and leave the original bytes on disk.
    // The index in the messages is the order of the push_back calls above.
    for (size_t i = 0; i < damaged.size(); ++i) {
        Put(damaged[i]);
        Table t;
        EXPECT_FALSE(app::LoadOrBuildRingOffsetsFrom(path.c_str(), t)) << i;
        EXPECT_TRUE(SameTable(t, good)) << i;
        EXPECT_EQ(Bytes(), original) << i;
    }
}

// The global load does its work only once, so no earlier call in the same process may have done
// it.
TEST_F(RingFile, OnceFromTheUserFolder) {
    const fs::path old = fs::current_path();
    fs::remove_all(dir / "Temp");  // the folder is made by the write
    // Had the path been taken relative to the current folder, the file would turn up here, which
    // the last existence check rules out.
    fs::current_path(fs::temp_directory_path());  // not where the file must go
    app::SetUserDataFolderForTesting(dir.string().c_str());
    app::LoadOrBuildRingOffsets();
    EXPECT_TRUE(fs::exists(dir / "Temp" / "rrad.dat"));
    ASSERT_EQ(app::RingOffsetTable.count, 50);
    EXPECT_EQ(app::RingOffsetTable[1].count, 8);
    fs::remove(dir / "Temp" / "rrad.dat");
    // The file was just removed, so its continued absence shows that this second call neither
    // reads nor builds.
    app::LoadOrBuildRingOffsets();  // done already
    EXPECT_FALSE(fs::exists(dir / "Temp" / "rrad.dat"));
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "Temp" / "rrad.dat"));
    // The user folder and the current folder belong to the whole process and must be put back for
    // later tests.
    app::SetUserDataFolderForTesting("");
    fs::current_path(old);
}

}  // namespace

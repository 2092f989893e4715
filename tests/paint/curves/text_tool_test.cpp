// The text tool's store file, coverage weights and stroke factor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "paint/curves/curve_tools.h"

namespace {

// Round-trips the text tool's store file through the temp folder, then checks coverage weights on
// a picture of the text. The fixture fills the one shared tool and the paint globals, a test saves
// them, Forget replaces them with different values, and loading must either bring the saved ones
// back or leave the replacements alone. Since tool and globals outlive a test, the tests put the
// globals back at the end.
std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The stream closes on return, so the bytes are on disk before a load opens the file; an empty
// vector still creates a file of length zero.
void WriteAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

class TextStore : public ::testing::Test {
protected:
    paint::TextTool& tool = paint::GetTextTool();
    void SetUp() override {
        tool.Clear();
        // The five arrays run in parallel, one entry per point. Only x and the sharp flag differ
        // by index, so a shifted or reordered read shows up in the checks.
        for (int i = 0; i < 3; ++i) {
            tool.Positions.Add(comms::cVec3(float(i), 2, 3));
            tool.Directions.Add(comms::cVec3(0, 0, 1));
            tool.Radii.Add(1.5f);
            tool.Depths.Add(0.5f);
            tool.SharpFlags.Add(uint8_t(i == 1));
        }
        paint::CurveClosed = true;
        paint::TextFont = 0x01020304;
        paint::TextToType.Set("abc");
    }
    void TearDown() override {
        tool.Clear();
        paint::CurveClosed = false;
        paint::TextFont = 0;
        paint::TextToType.Set("Some text");
    }
    // Leaves one point at 9 and values unlike those SetUp stored, so a load that does nothing
    // can't pass for a success, and a refused load that writes something is noticed.
    void Forget() {
        tool.Clear();
        tool.Positions.Add(comms::cVec3(9, 9, 9));
        paint::CurveClosed = false;
        paint::TextFont = 0;
        paint::TextToType.Set("kept");
    }
};

TEST_F(TextStore, ThreePointsAndAbcMakeA122ByteFileThatReadsBack) {
    const std::string path = TempPath("three.text");
    tool.SaveStoreFile(path.c_str());
    const std::vector<char> bytes = ReadAll(path);
    // The text length sits at byte 115, so 115 + 4 + 3 letters = 122. Stopping here on a mismatch
    // also keeps the end() - 3 below within the vector.
    ASSERT_EQ(bytes.size(), 122u);
    EXPECT_EQ(std::memcmp(bytes.data(), "3XET", 4), 0);  // "TEX3" little-endian
    EXPECT_EQ(std::string(bytes.end() - 3, bytes.end()), "abc");

    Forget();
    ASSERT_TRUE(tool.LoadStoreFile(path.c_str()));
    ASSERT_EQ(tool.PointCount(), 3);
    EXPECT_EQ(tool.Positions[2].x, 2);
    EXPECT_EQ(tool.Radii[1], 1.5f);
    EXPECT_EQ(tool.SharpFlags[1], 1);
    EXPECT_EQ(tool.SharpFlags[2], 0);
    EXPECT_TRUE(paint::CurveClosed);
    EXPECT_EQ(paint::TextFont, 0x01020304);
    EXPECT_STREQ(paint::TextToType.c_str(), "abc");
    std::remove(path.c_str());
}

TEST_F(TextStore, DamagedFilesAreRefusedAndChangeNothing) {
    const std::string path = TempPath("good.text");
    tool.SaveStoreFile(path.c_str());
    const std::vector<char> good = ReadAll(path);
    ASSERT_EQ(good.size(), 122u);
    // Returns a patched copy, leaving the good bytes intact for the next case. It copies with
    // memcpy because offset 115 is not aligned for a 32-bit write; at + 4 must not exceed 122.
    auto withWord = [&](size_t at, uint32_t value) {
        std::vector<char> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"cut inside the points", std::vector<char>(good.begin(), good.begin() + 60)},
        {"cut inside the text", std::vector<char>(good.begin(), good.end() - 1)},
        {"cut before the text length", std::vector<char>(good.begin(), good.begin() + 114)},
        {"point count past the end", withWord(4, 1000000)},
        {"point count that overflows", withWord(4, 0xFFFFFFFFu)},
        {"text length past the end", withWord(115, 4)},
        {"text length far past the end", withWord(115, 0x7FFFFFFFu)},
        {"another tag", withWord(0, 0x50494332u)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const std::string bad = TempPath("bad.text");
        WriteAll(bad, c.bytes);
        // Runs for each case, so nothing an earlier load changed can carry over.
        Forget();
        EXPECT_FALSE(tool.LoadStoreFile(bad.c_str())) << c.what;
        EXPECT_EQ(tool.PointCount(), 1) << c.what;
        EXPECT_EQ(tool.Positions[0].x, 9) << c.what;
        EXPECT_FALSE(paint::CurveClosed) << c.what;
        EXPECT_STREQ(paint::TextToType.c_str(), "kept") << c.what;
        std::remove(bad.c_str());
    }
    std::remove(path.c_str());
}

TEST(TextTool, CoverageIsZeroOnTheBandsBordersAndTheIconIsCellFive) {
    paint::TextTool& tool = paint::GetTextTool();
    EXPECT_EQ(tool.GetIcon().index, 5);
    EXPECT_EQ(tool.GetOrderKey(), 7.5f);
    // A picture of the text is needed for any weight; none on the borders.
    paint::TextToType.Set("Quillom");
    tool.RebuildTextPicture();
    ASSERT_GT(tool.picture.Width, 0);
    ASSERT_GT(paint::TextWidth, 0);
    // The share of the picture that the text fills; without the casts the integer division would
    // drop the fraction.
    tool.fx = float(paint::TextWidth) / float(tool.picture.Width);
    tool.fy = float(paint::TextHeight) / float(tool.picture.Height);
    // Starts non-zero so that the zeros expected at the end prove PictureCoverage wrote them.
    float stamp[2] = {0.3f, 0.4f};
    for (auto [u, v] : {std::pair{0.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {-0.1f, 0.5f}})
        EXPECT_EQ(tool.PictureCoverage(stamp, u, v), 0.0f) << u << " " << v;
    // Somewhere along the middle of the text the letters cover the band,
    // and the pen is always read at its centre.
    float most = 0;
    // Scans u from 0.01 to 0.99, because a single sample could fall in a gap between letters.
    for (int i = 1; i < 100; ++i) most = std::max(most, tool.PictureCoverage(stamp, float(i) / 100, 0.5f));
    EXPECT_GT(most, 0.5f);
    EXPECT_EQ(stamp[0], 0);
    EXPECT_EQ(stamp[1], 0);
    // The empty text has no extent: Enter takes the key and paints nothing.
    paint::TextToType.Set("");
    tool.RebuildTextPicture();
    EXPECT_TRUE(tool.OnKeyDown(13));
    paint::TextToType.Set("Some text");
}

}  // namespace

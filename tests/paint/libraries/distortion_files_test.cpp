// ".distortion" files: sizes of the two grids, the camera record, the older
// version without adjustments, counts that are not squares, and files that
// are refused whole.

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "tests/support/temp_files.h"

namespace {

using paint::DistortionGrid;
using paint::PatternImage;

std::string Bytes(const std::string& path) { return testing_support::ReadFile(path); }

// Overwrites four bytes in place and never grows the string, so `at + 4` must not pass its end.
// Copying bytes avoids any alignment need, and the value lands in the byte order of the machine
// running the test.
void Put(std::string& s, size_t at, float v) { std::memcpy(&s[at], &v, 4); }
void PutU(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }

class DistortionFiles : public ::testing::Test {
protected:
    std::string dir = testing_support::MakeTempDir("quil_distortion_");
    PatternImage picture;
    comms::cViewer viewer;
    // These initialisers run when the fixture is built, before SetUp changes the two program-wide
    // matrices, so TearDown can put the earlier values back.
    comms::cMat4 savedMask = paint::MaskPattern.ScreenToPattern, savedMaterial = paint::MaterialPattern.ScreenToPattern;

    void SetUp() override {
        // The file functions take no camera argument. The tests see the view through the current
        // camera, so this viewer must be installed before a file is written or read.
        comms::cRender::SetCurrentCamera(&viewer);
        viewer.params.eye = comms::cVec3(1, 2, 3);
        viewer.params.fov = 45;
        viewer.params.orthographic = true;
        viewer.params.orthoScale = 2.5f;
        viewer.UpdateCamera();
        paint::MaskPattern.ScreenToPattern = comms::cMat4::Identity;
        paint::MaterialPattern.ScreenToPattern = comms::cMat4::Identity;
        // Makes the two matrices differ, so a mix-up of their places in the file would show.
        paint::MaterialPattern.ScreenToPattern.m[12] = 0.25f;
    }
    void TearDown() override {
        // The viewer is a member and dies after TearDown, so the program-wide pointer to it has to
        // be cleared first.
        comms::cRender::SetCurrentCamera(nullptr);
        delete picture.Distortion;
        picture.Distortion = nullptr;
        paint::MaskPattern.ScreenToPattern = savedMask;
        paint::MaterialPattern.ScreenToPattern = savedMaterial;
        testing_support::RemoveTree(dir);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
};

TEST_F(DistortionFiles, SizesTagAndRoundTrip) {
    const std::string empty = Path("none.distortion");
    ASSERT_TRUE(paint::WriteDistortionFile(picture, empty.c_str()));
    std::string bytes = Bytes(empty);
    // The head alone: tag 4, two matrices of 64 each, adjustments 24, camera 96 and the pair count
    // 4 make 256.
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x31\x54\x53\x44", 4));
    // The last four bytes of the head are the pair count, zero for a picture without a grid.
    EXPECT_EQ(bytes.substr(252), std::string(4, '\0'));

    picture.Distortion = DistortionGrid::MakeZero(64);
    picture.Distortion->Nodes[5] = {0.125f, -0.5f};
    // Filled on purpose, so that the check after writing shows that the write empties it.
    picture.Distortion->Backup = picture.Distortion->Nodes;
    picture.Gamma = 1.5f;
    const std::string full = Path("full.distortion");
    ASSERT_TRUE(paint::WriteDistortionFile(picture, full.c_str()));
    EXPECT_TRUE(picture.Distortion->Backup.empty());
    bytes = Bytes(full);
    // 64 * 64 = 4096 nodes of two floats take 32768 bytes, which follow the 256 of the head.
    ASSERT_EQ(bytes.size(), 33024u);
    float gamma, eyeY, orthoScale, tx;
    std::memcpy(&gamma, &bytes[132 + 20], 4);
    std::memcpy(&eyeY, &bytes[156 + 4], 4);
    std::memcpy(&orthoScale, &bytes[156 + 88], 4);
    // The second matrix starts at 68, and element 12 lies 12 * 4 = 48 bytes into it.
    std::memcpy(&tx, &bytes[68 + 48], 4);
    EXPECT_EQ(gamma, 1.5f);
    EXPECT_EQ(eyeY, 2.0f);
    EXPECT_EQ(orthoScale, 2.5f);
    EXPECT_EQ(tx, 0.25f);
    EXPECT_EQ(uint8_t(bytes[156 + 84]), 1);

    // Reading it into another picture and another view brings all back.
    PatternImage other;
    // The view and matrix are moved away from the saved values, so the checks below can pass only
    // if the read restores them.
    viewer.params.eye = comms::cVec3(9, 9, 9);
    paint::MaterialPattern.ScreenToPattern = comms::cMat4::Identity;
    const int stamp = paint::PenChangeStamp;
    ASSERT_TRUE(paint::ReadDistortionFile(other, full.c_str()));
    ASSERT_NE(other.Distortion, nullptr);
    EXPECT_EQ(other.Distortion->Size, 64);
    EXPECT_EQ(other.Distortion->Nodes[5].dv, -0.5f);
    EXPECT_EQ(other.Gamma, 1.5f);
    EXPECT_EQ(viewer.params.eye.y, 2.0f);
    EXPECT_EQ(paint::MaterialPattern.ScreenToPattern.m[12], 0.25f);
    EXPECT_NE(paint::PenChangeStamp, stamp);
    // The grid-less file takes the grid away.
    ASSERT_TRUE(paint::ReadDistortionFile(other, empty.c_str()));
    EXPECT_EQ(other.Distortion, nullptr);
}

TEST_F(DistortionFiles, OlderFilesKeepTheAdjustmentsAndCountsNeedNotBeSquares) {
    // "DSTR": tag, two matrices, camera, count 99, 99 pairs.
    std::string old(232 + 99 * 8, '\0');
    PutU(old, 0, paint::kOldDistortionFileTag);
    // Elements 0, 5, 10 and 15 are the diagonal: the first matrix becomes the identity, the second
    // has 2 there.
    for (int i = 0; i < 16; ++i) Put(old, 4 + 4 * size_t(i), i % 5 == 0 ? 1.0f : 0.0f), Put(old, 68 + 4 * size_t(i), i % 5 == 0 ? 2.0f : 0.0f);
    Put(old, 132 + 0, 7.0f);   // eye x
    Put(old, 132 + 24, 1.0f);  // orientation w
    Put(old, 132 + 48, 60.0f);
    Put(old, 132 + 88, 1.0f);
    PutU(old, 228, 99);
    // Pair k starts at 232 + 8k, so the last one, 98, starts at 1016 and ends exactly at the
    // file's 1024 bytes.
    for (int k = 0; k < 99; ++k) Put(old, 232 + 8 * size_t(k), float(k));
    const std::string path = Path("old.distortion");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << old;
    picture.Gamma = 0.75f;
    ASSERT_TRUE(paint::ReadDistortionFile(picture, path.c_str()));
    EXPECT_EQ(picture.Gamma, 0.75f);
    EXPECT_EQ(viewer.params.eye.x, 7.0f);
    EXPECT_EQ(paint::MaterialPattern.ScreenToPattern.m[0], 2.0f);
    ASSERT_NE(picture.Distortion, nullptr);
    // The side is the whole part of the square root of the count: 9 * 9 = 81 fits in 99, 10 * 10
    // does not. The 18 pairs beyond the square are still kept.
    EXPECT_EQ(picture.Distortion->Size, 9);
    ASSERT_EQ(picture.Distortion->Nodes.size(), 99u);
    const std::string back = Path("back.distortion");
    ASSERT_TRUE(paint::WriteDistortionFile(picture, back.c_str()));
    // Writing uses the newer, longer head even for a grid read from an older file, and puts out
    // all 99 pairs.
    EXPECT_EQ(Bytes(back).size(), 256u + 99 * 8);
}

TEST_F(DistortionFiles, DamagedFilesChangeNothing) {
    picture.Distortion = DistortionGrid::MakeZero(4);
    const std::string good = Path("good.distortion");
    ASSERT_TRUE(paint::WriteDistortionFile(picture, good.c_str()));
    const std::string bytes = Bytes(good);
    struct Case {
        const char* what;
        std::string content;
    };
    std::string otherTag = bytes;
    otherTag[0] = 'X';
    std::string bigCount = bytes;
    // One more than the largest count accepted.
    PutU(bigCount, 252, (1u << 24) + 1);
    std::string nanMatrix = bytes;
    Put(nanMatrix, 4, std::nanf(""));
    std::string infCamera = bytes;
    Put(infCamera, 156 + 48, INFINITY);
    const Case cases[] = {
        {"another tag", otherTag},
        {"short of its pairs", bytes.substr(0, bytes.size() - 1)},
        {"short of its head", bytes.substr(0, 100)},
        {"empty", ""},
        {"count above 2^24", bigCount},
        {"matrix not a number", nanMatrix},
        {"camera not finite", infCamera},
    };
    // Set after the good file was written, so memory and file now disagree: node 0 is zero in the
    // file and eye x is 1 there. A read that applied part of a file before refusing it would be
    // noticed.
    picture.Distortion->Nodes[0] = {0.5f, 0.5f};
    picture.Gamma = 3;
    viewer.params.eye = comms::cVec3(5, 5, 5);
    for (const Case& c : cases) {
        const std::string path = Path("bad.distortion");
        // Opening for output truncates, so a shorter case leaves no tail of the one before it
        // under the shared name.
        std::ofstream(path, std::ios::binary) << c.content;
        EXPECT_FALSE(paint::ReadDistortionFile(picture, path.c_str())) << c.what;
        ASSERT_NE(picture.Distortion, nullptr) << c.what;
        EXPECT_EQ(picture.Distortion->Nodes[0].du, 0.5f) << c.what;
        EXPECT_EQ(picture.Gamma, 3.0f) << c.what;
        EXPECT_EQ(viewer.params.eye.x, 5.0f) << c.what;
    }
    EXPECT_FALSE(paint::ReadDistortionFile(picture, Path("missing.distortion").c_str()));
}

}  // namespace

// Writing and reading Ptex map files, and refusing damaged ones.
#include "tests/support/temp_files.h"
#include "platform/ptex/ptex_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ptex {
namespace {

std::string TempPath(const char* name) {
    return testing_support::TempRoot() + "/ptex_codec_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two faces of 8-bit RGBA: face 0 a 4 x 2 ramp next to face 1, a constant.
std::string WriteSample() {
    const std::string path = TempPath("sample.ptx");
    std::string error;
    auto w = Writer::Open(path, kQuadMesh, kUInt8, 4, 3, 2, error);
    EXPECT_TRUE(w) << error;
    FaceInfo a;
    a.ulog2 = 2, a.vlog2 = 1;
    a.adjFaces[1] = 1, a.adjEdges[1] = 3;
    uint8_t ramp[4 * 2 * 4];
    for (int i = 0; i < int(sizeof ramp); ++i) ramp[i] = uint8_t(i * 7);
    EXPECT_TRUE(w->WriteFace(0, a, ramp));
    FaceInfo b;
    b.ulog2 = 1, b.vlog2 = 1;
    b.adjFaces[3] = 0, b.adjEdges[3] = 1;
    const uint8_t flat[4 * 4] = {9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255};
    EXPECT_TRUE(w->WriteFace(1, b, flat));
    const int32_t counts[2] = {4, 4};
    const float positions[3] = {1.5f, -2.0f, 3.25f};
    w->WriteMeta("PtexFaceVertCounts", counts, 2);
    w->WriteMeta("PtexVertPositions", positions, 3);
    EXPECT_TRUE(w->Close(error)) << error;
    return path;
}

TEST(PtexCodec, FacesNeighboursAndMetaDataComeBackAsWritten) {
    const std::string path = WriteSample();
    std::string error;
    auto t = Texture::Open(path, error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->NumFaces(), 2);
    EXPECT_EQ(t->NumChannels(), 4);
    EXPECT_EQ(t->GetDataType(), kUInt8);
    EXPECT_EQ(t->AlphaChannel(), 3);
    EXPECT_EQ(t->GetMeshType(), kQuadMesh);
    const FaceInfo& a = t->GetFaceInfo(0);
    EXPECT_EQ(a.UWidth(), 4);
    EXPECT_EQ(a.VHeight(), 2);
    EXPECT_EQ(a.adjFaces[1], 1);
    EXPECT_EQ(a.adjEdges[1], 3);
    EXPECT_EQ(a.adjFaces[0], -1);
    EXPECT_EQ(t->GetFaceInfo(1).adjFaces[3], 0);
    EXPECT_EQ(t->GetFaceInfo(1).adjEdges[3], 1);

    uint8_t ramp[32];
    ASSERT_TRUE(t->GetData(0, ramp));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(ramp[i], uint8_t(i * 7)) << i;
    // A row stride wider than the row leaves the gap alone.
    uint8_t wide[2][12];
    std::memset(wide, 0xEE, sizeof wide);
    ASSERT_TRUE(t->GetData(1, wide, 12));
    EXPECT_EQ(wide[1][4], 9);
    EXPECT_EQ(wide[1][7], 255);
    EXPECT_EQ(wide[0][8], 0xEE);

    std::vector<int32_t> counts;
    std::vector<float> positions;
    ASSERT_TRUE(t->GetMeta("PtexFaceVertCounts", counts));
    ASSERT_TRUE(t->GetMeta("PtexVertPositions", positions));
    EXPECT_EQ(counts, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(positions, (std::vector<float>{1.5f, -2.0f, 3.25f}));
    EXPECT_FALSE(t->GetMeta("PtexVertPositions", counts));  // another type
    EXPECT_FALSE(t->GetMeta("Missing", positions));
    std::remove(path.c_str());
}

TEST(PtexCodec, WideTypesKeepTheirValues) {
    struct Case {
        DataType type;
        int channels;
    } cases[] = {{kUInt16, 2}, {kHalf, 1}, {kFloat, 3}};
    for (const Case& c : cases) {
        const std::string path = TempPath("wide.ptx");
        std::string error;
        auto w = Writer::Open(path, kQuadMesh, c.type, c.channels, -1, 1, error);
        ASSERT_TRUE(w) << error;
        FaceInfo info;
        info.ulog2 = 3, info.vlog2 = 2;
        const size_t size = size_t(8 * 4 * c.channels * DataSize(c.type));
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 31 + 5);
        ASSERT_TRUE(w->WriteFace(0, info, data.data()));
        ASSERT_TRUE(w->Close(error)) << error;
        auto t = Texture::Open(path, error);
        ASSERT_TRUE(t) << error;
        EXPECT_EQ(t->GetDataType(), c.type);
        std::vector<uint8_t> back(size);
        ASSERT_TRUE(t->GetData(0, back.data()));
        EXPECT_EQ(back, data) << "type " << c.type;
        std::remove(path.c_str());
    }
}

TEST(PtexCodec, DamagedFilesAreRefusedWithAMessage) {
    const std::string path = WriteSample();
    const std::vector<uint8_t> good = ReadAll(path);
    std::remove(path.c_str());
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* what;
        size_t at;   // byte to overwrite, or the length to cut to when value < 0
        int value;
    } cases[] = {
        {"empty", 0, -1},
        {"header only", 64, -1},
        {"cut in the face data", good.size() - 30, -1},
        {"cut by one byte", good.size() - 1, -1},
        {"bad magic", 0, 'X'},
        {"version", 4, 7},
        {"data type", 12, 9},
        {"no channels", 20, 0},
        {"face count", 27, 0x7F},
        {"face table size", 35, 0x40},
        {"level data size", 55, 0x10},
        {"damaged face table", 66, 0x55},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.value < 0)
            bytes.resize(c.at);
        else
            bytes[c.at] = uint8_t(c.value);
        std::string error;
        EXPECT_FALSE(Texture::FromBytes(bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(Texture::Open(TempPath("missing.ptx"), error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(Writer::Open("/nonexistent-folder/x.ptx", kQuadMesh, kUInt8, 1, -1, 1, error));
}

TEST(PtexCodec, ADamagedFaceBlockFailsThatFaceAlone) {
    const std::string path = WriteSample();
    std::vector<uint8_t> bytes = ReadAll(path);
    std::remove(path.c_str());
    std::string error;
    auto good = Texture::FromBytes(bytes, error);
    ASSERT_TRUE(good);
    // The ramp's block follows the level header; find it by decoding faces
    // after spoiling bytes one at a time until only face 0 fails.
    bool seen = false;
    for (size_t at = 100; at < bytes.size() && !seen; ++at) {
        std::vector<uint8_t> spoilt = bytes;
        spoilt[at] ^= 0xFF;
        auto t = Texture::FromBytes(spoilt, error);
        if (!t) continue;
        uint8_t ramp[32], flat[16];
        if (!t->GetData(0, ramp) && t->GetData(1, flat)) seen = true;
    }
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace ptex

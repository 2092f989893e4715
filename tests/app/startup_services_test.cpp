#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include "app/chardecode.h"
#include "app/hooktoken.h"
#include "app/meshcodecs.h"
#include "app/parsefloat.h"
#include "app/text_hooks.h"
#include "app/weldgrid.h"

namespace {

std::vector<int> gRan;
void HookA() { gRan.push_back(1); }
void HookB() { gRan.push_back(2); }
void HookC() { gRan.push_back(3); }

TEST(HookToken, RunsHooksOfOneKeyInRegistrationOrder) {
    gRan.clear();
    RunHooks(777);  // nothing under this key yet
    EXPECT_TRUE(gRan.empty());
    HookToken a, b, c;
    a.Register(HookA, 777);
    b.Register(HookB, 778);
    c.Register(HookC, 777);
    EXPECT_EQ(c.slot, a.slot + 2);
    RunHooks(777);
    EXPECT_EQ(gRan, (std::vector<int>{1, 3}));
}

TEST(ParseFloat, ValuesAndRangeRules) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float value;
        bool range;
    } cases[] = {
        {"  -1,5", -1.5f, false},
        {"1.5e3", 1500.0f, false},
        {"+2.25E-1", 0.225f, false},
        {"42abc", 42.0f, false},
        {"\t7.", 7.0f, false},
        {",5", 0.5f, false},
        {".5e+1", 5.0f, false},
        {"abc", 0.0f, true},
        {"-", 0.0f, true},
        {"", 0.0f, true},
        {"nan", 0.0f, true},
        {"e5", 0.0f, true},
        {"1e200", inf, true},
        {"-1e200", -inf, true},
        {"1e-200", 0.0f, true},
        {"1e999999999999", inf, true},
        {"-1e999999999999", -inf, true},
        {"1e-999999999999", 0.0f, true},
        {"1e128", inf, true},   // in range as an exponent, overflows the float
        {"-1e39", -inf, true},  // overflow of either sign is reported
        {"1e38", 1e38f, false},
    };
    for (const Case& c : cases) {
        errno = 0;
        const float v = ParseFloat(c.text);
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range) << c.text;
    }
}

TEST(ParseFloat, LongFractionsSaturateTheExponent) {
    std::string zeros = "0." + std::string(200, '0') + "1";
    errno = 0;
    EXPECT_EQ(ParseFloat(zeros.c_str()), 0.0f);
    EXPECT_EQ(errno, ERANGE);
}

TEST(DecodeUtf8Char, Table) {
    struct Case {
        std::vector<uint8_t> bytes;
        int available;
        int result;
        uint16_t unit;
    } cases[] = {
        {{0xC3, 0xA9}, 2, 2, 0x00E9},
        {{0xC0, 0x80}, 2, -1, 0},        // over-long
        {{0xE2, 0x82}, 2, -1, 0},        // ends inside the sequence
        {{0xE2, 0x82, 0xAC}, 3, 3, 0x20AC},
        {{0x41}, 1, 1, 0x41},
        {{0x41}, 0, -1, 0},
        {{0x80}, 1, -1, 0},               // continuation byte as lead
        {{0xC3, 0x20}, 2, -1, 0},         // not a continuation byte
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 4, 0xF600},  // U+1F600 keeps its low 16 bits
        {{0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, 7, -1, 0},
    };
    for (const Case& c : cases) {
        uint16_t unit = 0;
        EXPECT_EQ(DecodeUtf8Char(&unit, c.bytes.data(), c.available), c.result);
        if (c.result > 0) {
            EXPECT_EQ(unit, c.unit);
        }
    }
    uint16_t unit = 0;
    EXPECT_EQ(DecodeUtf8Char(&unit, nullptr, 4), 0);
}

TEST(DoubleByteDecoders, PairsAndTheBytePath) {
    uint16_t unit = 0;
    const uint8_t ab[] = {'A', 'B', 0};
    EXPECT_EQ(DecodeShiftJisChar(&unit, ab), 1);
    EXPECT_EQ(unit, 'A');
    const uint8_t sjis[] = {0x82, 0xA0, 0};  // HIRAGANA A
    EXPECT_EQ(DecodeShiftJisChar(&unit, sjis), 2);
    EXPECT_EQ(unit, 0x3042);
    const uint8_t gbk[] = {0xB0, 0xA1, 0};  // U+554A
    EXPECT_EQ(DecodeGbkChar(&unit, gbk), 2);
    EXPECT_EQ(unit, 0x554A);
    const uint8_t lonely[] = {0xB0, 0};
    EXPECT_EQ(DecodeGbkChar(&unit, lonely), 1);  // never reads past the terminator
    EXPECT_EQ(unit, 0xB0);
}

TEST(PointWeldGrid, WeldsWithinToleranceAndKeepsTagsApart) {
    PointWeldGrid grid;
    grid.Init(0, 0.01f);
    EXPECT_FLOAT_EQ(grid.scale, 25.0f);
    EXPECT_EQ(grid.FindOrAdd(0, 0, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(0.005f, 0, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(0.02f, 0, 0, 0), 1);
    EXPECT_EQ(grid.FindOrAdd(0, 0, 0, 1), 2);
    EXPECT_EQ(grid.FindOrAdd(0, 0, 0, 1), 2);
    EXPECT_EQ(grid.count, 3);

    // Both sides of a cell edge (cells are 8 x tolerance = 0.08 wide).
    grid.Init(16, 0.01f);
    EXPECT_EQ(grid.FindOrAdd(0.0799f, 0, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(0.0801f, 0, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(-0.004f, 0, 0, 0), 1);
    EXPECT_EQ(grid.FindOrAdd(0.004f, 0, 0, 0), 1);
    // The nearer of two candidates wins.
    EXPECT_EQ(grid.FindOrAdd(0.0899f, 0, 0, 0), 2);
    EXPECT_EQ(grid.FindOrAdd(0.0860f, 0, 0, 0), 2);
    EXPECT_EQ(grid.FindOrAdd(0.0820f, 0, 0, 0), 0);
}

TEST(PointWeldGrid, HugeAndNanCornersStayDefined) {
    PointWeldGrid grid;
    grid.Init(0, 0.005f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(grid.FindOrAdd(1e38f, -1e38f, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(1e38f, -1e38f, 0, 0), 0);
    EXPECT_EQ(grid.FindOrAdd(nan, 0, 0, 0), 1);
    EXPECT_EQ(grid.FindOrAdd(nan, 0, 0, 0), 2);  // NaN never welds
    grid.Init(0, 0.0f);
    EXPECT_FLOAT_EQ(grid.scale, 1.0f);
}

struct FakeCodec {
    const char* ext;
    int read;
    int write;
};
std::vector<FakeCodec> gCodecs;

class FakeCodecs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = text_hooks::Get();
        text_hooks::Get().meshCodecCount = [] { return int(gCodecs.size()); };
        text_hooks::Get().meshCodecCanRead = [](int i) { return gCodecs[size_t(i)].read; };
        text_hooks::Get().meshCodecCanWrite = [](int i) { return gCodecs[size_t(i)].write; };
        text_hooks::Get().meshCodecExtension = [](int i) { return gCodecs[size_t(i)].ext; };
    }
    void TearDown() override {
        text_hooks::Get() = saved_;
        gCodecs.clear();
    }
    text_hooks::Table saved_;
};

TEST_F(FakeCodecs, CapabilityRepliesUseTheLowByte) {
    gCodecs = {{"obj", 1, 0x100}, {"lwo", 0x201, 1}};
    EXPECT_TRUE(MeshCodecCanRead(0));
    EXPECT_FALSE(MeshCodecCanWrite(0));
    EXPECT_TRUE(MeshCodecCanRead(1));
    EXPECT_TRUE(MeshCodecCanWrite(1));
    EXPECT_FALSE(MeshCodecCanRead(2));
    EXPECT_FALSE(MeshCodecCanRead(-1));
}

TEST(MeshCodecs, AbsentRegistryHasNoCodecs) {
    EXPECT_EQ(GetMeshCodecCount(), 0);
    EXPECT_FALSE(MeshCodecCanRead(0));
}

TEST(ScreenshotUpload, RequestIsOneShot) {
    EXPECT_FALSE(TakeScreenshotUploadRequest());
    RequestScreenshotUpload();
    EXPECT_TRUE(IsScreenshotUploadRequested());
    EXPECT_TRUE(TakeScreenshotUploadRequest());
    EXPECT_FALSE(IsScreenshotUploadRequested());
}

}  // namespace

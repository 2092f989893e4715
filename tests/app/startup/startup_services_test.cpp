#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/services/char_decoding.h"
#include "app/startup/startup_hooks.h"
#include "io/exchange/mesh_codec_lists.h"

using namespace app;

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

TEST(MeshCodecs, CapabilityRepliesUseTheLowByte) {
    struct Case {
        int reply;
        bool yes;
    } cases[] = {{1, true}, {0x100, false}, {0x201, true}, {0, false}, {-256, false}, {-1, true}};
    for (const Case& c : cases) EXPECT_EQ(CodecReplyIsYes(c.reply), c.yes) << c.reply;
    // The registry's lists normalise the same way.
    const MeshCodecInfo codecs[] = {{"obj", 1, 0x100}, {"lwo", 0x201, 1}};
    char readers[64] = "", writers[64] = "";
    AppendMeshExtensions(codecs, 2, false, readers, sizeof readers, "", ",");
    AppendMeshExtensions(codecs, 2, true, writers, sizeof writers, "", ",");
    EXPECT_STREQ(readers, "obj,lwo");
    EXPECT_STREQ(writers, "lwo");
}

TEST(MeshCodecs, OutsideTheRegistryNothingReadsOrWrites) {
    const int n = GetMeshCodecCount();
    EXPECT_FALSE(MeshCodecCanRead(n));
    EXPECT_FALSE(MeshCodecCanWrite(-1));
}

TEST(ScreenshotUpload, RequestIsOneShot) {
    EXPECT_FALSE(TakeScreenshotUploadRequest());
    RequestScreenshotUpload();
    EXPECT_TRUE(TakeScreenshotUploadRequest());
    EXPECT_FALSE(TakeScreenshotUploadRequest());
}

}  // namespace

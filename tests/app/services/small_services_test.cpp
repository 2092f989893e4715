#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ClassEngine/binstream.h"
#include "app/services/base64.h"
#include "app/services/small_services.h"

namespace {

uint32_t Splat(uint32_t c) { return c | c << 8 | c << 16 | c << 24; }

TEST(ColourOps, ScaleColourSaturates) {
    EXPECT_EQ(app::ScaleColour(0xFFFFFFFFu, 256), 0xFFFFFFFFu);
    EXPECT_EQ(app::ScaleColour(0xFFFFFFFFu, 257), 0xFFFFFFFFu);
    EXPECT_EQ(app::ScaleColour(0xFFFFFFFFu, 258), 0xFFFFFFFFu);
    EXPECT_EQ(app::ScaleColour(0x80402010u, 128), 0x40201008u);
    EXPECT_EQ(app::ScaleColour(0x80402010u, 0), 0u);
}

TEST(ColourOps, ModulateAndBlend) {
    EXPECT_EQ(app::ModulateColour2x(Splat(128), Splat(200)), Splat(200));
    EXPECT_EQ(app::ModulateColour2x(Splat(255), Splat(255)), Splat(255));
    EXPECT_EQ(app::ModulateColour2x(0x000000FFu, 0x00000001u), 1u);
    EXPECT_EQ(app::ModulateColour(Splat(255), Splat(255)), Splat(254));
    EXPECT_EQ(app::ModulateColour(0x00FF0080u, 0x00800080u), 0x007F0040u);
    // Weights 300 and -5 act as 255 and 0: (127 + 255 * c) >> 8.
    EXPECT_EQ(app::BlendColours(0x10FF0080u, 0xFFFFFFFFu, 300, -5), 0x10FE007Fu);
    EXPECT_EQ(app::BlendColours(Splat(255), Splat(255), 255, 255), Splat(255));  // saturated
    EXPECT_EQ(app::BlendColours(Splat(100), Splat(200), 128, 128), Splat(150));
}

TEST(ColourOps, ScaleColourChannels) {
    // Channels 0-2 use their factor times fc, channel 3 its factor times fa.
    EXPECT_EQ(app::ScaleColourChannels(0x80808080u, 1.0f, 0.5f, 2.0f, 0.25f, 1.0f, 2.0f), 0x40FF4080u);
    EXPECT_EQ(app::ScaleColourChannels(0xFFFFFFFFu, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0xFFFFFF00u);
    EXPECT_EQ(app::ScaleColourChannels(0x000000FFu, 0.999f, 0, 0, 0, 1.0f, 1.0f), 254u);  // truncates
}

TEST(Base64, MatchesRfc4648Vectors) {
    const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                              {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        MemoryBinStream src, dst;
        src.Write(c[0], int(strlen(c[0])));
        app::EncodeBase64(dst, src);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.Data()), dst.Size()), c[1]) << c[0];
        EXPECT_EQ(app::EncodeBase64(c[0], strlen(c[0])), c[1]);
    }
}

TEST(Base64, LineFeedAfterEvery45Groups) {
    std::string bytes(135, '\xff');  // exactly 45 groups
    MemoryBinStream src, dst;
    src.Write(bytes.data(), int(bytes.size()));
    app::EncodeBase64(dst, src);
    std::string text(reinterpret_cast<char*>(dst.Data()), dst.Size());
    ASSERT_EQ(text.size(), 181u);
    EXPECT_EQ(text[180], '\n');
    EXPECT_EQ(text.find('\n'), 180u);

    // A big stream crosses the chunk boundaries: one feed per 180 characters, no trailing one.
    std::string big(100000, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + 3);
    MemoryBinStream s2, d2;
    s2.Write(big.data(), int(big.size()));
    app::EncodeBase64(d2, s2);
    std::string out(reinterpret_cast<char*>(d2.Data()), d2.Size());
    std::string unbroken = app::EncodeBase64(big.data(), big.size(), false);
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') EXPECT_EQ((i + 1) % 181, 0u) << i;
        else joined += out[i];
    }
    EXPECT_EQ(joined, unbroken);
    EXPECT_NE(out.back(), '\n');
    EXPECT_EQ(out, app::EncodeBase64(big.data(), big.size(), true));
}

TEST(UpperExtension, Cases) {
    const char* cases[][2] = {{"model.obj", ".OBJ"},        {"C:\\a.b\\name", ""}, {"dir.x/file", ""},
                              {"/tmp/a.tar.Gz", ".GZ"},      {"noext", ""},        {"x/.hidden", ".HIDDEN"}};
    for (auto& c : cases) EXPECT_STREQ(app::GetUpperExtension(c[0]), c[1]) << c[0];
}

TEST(Geometry, BarycentricAndPerpendicular) {
    const float a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {0, 4};
    float w[3];
    app::Barycentric2D(w, a, b, c, a);
    EXPECT_NEAR(w[0], 1, 1e-6);
    EXPECT_NEAR(w[1], 0, 1e-6);
    EXPECT_NEAR(w[2], 0, 1e-6);
    const float p[2] = {1, 2};
    app::Barycentric2D(w, a, b, c, p);
    EXPECT_NEAR(w[0] * a[0] + w[1] * b[0] + w[2] * c[0], 1, 1e-5);
    EXPECT_NEAR(w[0] * a[1] + w[1] * b[1] + w[2] * c[1], 2, 1e-5);
    // Collinear triangle: finite weights summing to 1.
    const float d[2] = {8, 0};
    app::Barycentric2D(w, a, b, d, p);
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[1], 0.0f);
    EXPECT_EQ(w[2], 0.0f);
    float out[2];
    app::Perpendicular2D(out, 3, 5);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], -3);
    int32_t none = -1, some = 7;
    EXPECT_TRUE(app::IsNoneHandle(&none));
    EXPECT_FALSE(app::IsNoneHandle(&some));
}

TEST(DiskSpace, AnswersForExistingAndMissingPaths) {
    const uint64_t here = app::GetDiskFreeSpace("/tmp");
    EXPECT_GT(here, 0u);
    // A file not yet written answers for its folder's disk.
    EXPECT_GT(app::GetDiskFreeSpace("/tmp/not/there/file.bin"), 0u);
}

}  // namespace

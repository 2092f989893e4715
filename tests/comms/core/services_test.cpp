#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/services.h"
#include "platform/win32/clipboard.h"
#include "temp_tree.h"
#include "tests/support/recording_hooks.h"

namespace {

using Services = testing_support::TempTree;

TEST_F(Services, FileOpenReadPrefersTheWriteFolderCopy) {
    Put("prog/Shaders/a.glsl", "installed");
    Put("user/Shaders/a.glsl", "mine");
    comms::FileHandle h = comms::FileOpenRead("Shaders/a.glsl");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    char buf[16] = {};
    EXPECT_EQ(comms::FileSize(h), 4);
    EXPECT_EQ(comms::FileRead(h, buf, 16), 4);
    EXPECT_STREQ(buf, "mine");
    EXPECT_TRUE(comms::FileSeek(h, 1));
    EXPECT_EQ(comms::FileRead(h, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "in");
    comms::FileClose(h);
    // Only the installed copy: that one.
    Put("prog/Shaders/b.glsl", "b");
    h = comms::FileOpenRead("Shaders/b.glsl");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    comms::FileClose(h);
    EXPECT_EQ(comms::FileOpenRead("Shaders/none.glsl"), comms::kInvalidFileHandle);
}

TEST_F(Services, FileCreateMakesTheFoldersInTheWriteFolder) {
    comms::FileHandle h = comms::FileCreate("Undo/Scene/00000001.dat");
    ASSERT_NE(h, comms::kInvalidFileHandle);
    EXPECT_EQ(comms::FileWrite(h, "data", 4), 4);
    comms::FileClose(h);
    EXPECT_EQ(Get("user/Undo/Scene/00000001.dat"), "data");
    EXPECT_FALSE(Has("prog/Undo"));
    h = comms::FileCreate("Store.d/CLIP");  // no extension, a dot in the folder
    ASSERT_NE(h, comms::kInvalidFileHandle);
    comms::FileClose(h);
    EXPECT_TRUE(Has("user/Store.d/CLIP"));
}

TEST_F(Services, FileSizeRefusesTwoGigabytesAndMore) {
    int fd = open((root + "/big.bin").c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0x80000000ll), 0);  // sparse
    close(fd);
    comms::FileHandle h = comms::FileOpenRead(E("big.bin").c_str());
    ASSERT_NE(h, comms::kInvalidFileHandle);
    EXPECT_EQ(comms::FileSize(h), -1);
    comms::FileClose(h);
}

TEST(ServicesShell, WaitReportsOnlyExitCodeZero) {
    EXPECT_TRUE(comms::ShellOpen("sh", "-c \"exit 0\"", true));
    EXPECT_FALSE(comms::ShellOpen("sh", "-c \"exit 3\"", true));
}

TEST(ServicesEnvironment, UnsetVariableAndScratchRoot) {
    EXPECT_STREQ(comms::GetEnvironmentText("QUIL_SURELY_UNSET_VARIABLE").text, "");
    EXPECT_STREQ(comms::GetEnvironmentText(nullptr).text, "");
    EXPECT_STREQ(comms::GetScratchRoot().text, "");
}

TEST(ServicesFont, StartsAsTimesNewRoman96) {
    EXPECT_EQ(comms::GetTextFontHeight(), 96);
    EXPECT_STREQ(comms::GetTextFontName().text, "Times New Roman");
    EXPECT_TRUE(comms::TakeFontChanged());
    EXPECT_FALSE(comms::TakeFontChanged());
    comms::SetTextFontHeight(40);
    EXPECT_EQ(comms::GetTextFontHeight(), 40);
}

TEST(ServicesText, TextImageIsRgba8AndAPowerOfTwo) {
    comms::SetTextFontHeight(20);
    comms::cImage image;
    int w = 0, h = 0;
    ASSERT_TRUE(comms::RenderTextToImage("Quillom", image, w, h));
    EXPECT_EQ(image.format, comms::cImage::Rgba8);
    EXPECT_EQ(image.mipCount, 1);
    EXPECT_EQ(image.depth, 1);
    EXPECT_GT(w, 32);
    EXPECT_GE(image.width, w);
    EXPECT_LT(image.width, 2 * w);
    EXPECT_EQ(image.width & (image.width - 1), 0);
    EXPECT_EQ(image.height, 32);
    EXPECT_GE(h, 20);
    comms::SetTextFontHeight(96);
}

}  // namespace

namespace {

// A stand-in BMP codec: a 14-byte file header, then the four texels' bytes.
bool FakeEncode(const void* image, void* buffer) {
    auto* img = static_cast<const comms::cImage*>(image);
    auto* buf = static_cast<comms::NamedBuffer*>(buffer);
    char header[14] = {'B', 'M', 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    buf->Write(header, 14);
    buf->Write(img->data, 4);
    return true;
}
bool FakeDecode(void* buffer, void* image) {
    auto* buf = static_cast<comms::NamedBuffer*>(buffer);
    if (buf->Size() != 18 || buf->Data()[0] != 'B' || buf->Data()[1] != 'M' || buf->Data()[2] != 0) return false;
    static_cast<comms::cImage*>(image)->CreateFromData(buf->Data() + 14, comms::cImage::Rgba8, 1, 1, 1, 1);
    return true;
}

TEST(ServicesClipboard, ImagesTravelAsBitmapsWithoutTheFileHeader) {
    testing_support::RecordingHooks recorder;
    comms::cImage image;
    const uint8_t texel[4] = {1, 2, 3, 4};
    image.CreateFromData(texel, comms::cImage::Rgba8, 1, 1, 1, 1);
    EXPECT_FALSE(comms::CopyImageToClipboard(image));  // no codec
    hooks::Get().bmpEncode = FakeEncode;
    hooks::Get().bmpDecode = FakeDecode;
    ASSERT_TRUE(comms::CopyImageToClipboard(image));
    std::vector<unsigned char> dib;
    ASSERT_TRUE(win32::GetClipboardBitmap(&dib));
    EXPECT_EQ(dib, (std::vector<unsigned char>{1, 2, 3, 4}));
    comms::cImage pasted;
    ASSERT_TRUE(comms::PasteImageFromClipboard(pasted));  // header "BM" and zeros
    EXPECT_EQ(pasted.width, 1);
    EXPECT_EQ(pasted.data[3], 4);
}

}  // namespace

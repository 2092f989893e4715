/*
 * Checks the path from a captured screen to an HTML page that posts the picture to an upload
 * address, along with the image writers and the crop. The page text is first checked in memory;
 * the fixture then runs the steps on disk in temporary folders. It fills the dialog hook table
 * with small functions tied to the g_ variables, so a test sets the endpoint and the picker's
 * answer before a call and reads the opened path and the open count after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/dialog_hooks.h"
#include "app/meshcodecs.h"
#include "app/screenupload.h"
#include "app_fixture.h"
#include "comms/core/cio.h"
#include "dialog_hooks_scope.h"

namespace {

// Returns the text after the first a up to the next b, without either marker. A page that lacks a
// gives a readable word, so the comparison fails with a message instead of substr throwing.
std::string Between(const std::string& page, const std::string& a, const std::string& b) {
    const size_t s = page.find(a);
    if (s == std::string::npos) return "<missing>";
    const size_t e = page.find(b, s + a.size());
    return page.substr(s + a.size(), e - s - a.size());
}

TEST(UploadPage, SkeletonAndUnbrokenBase64) {
    const std::string page4 = app::BuildUploadPage("https://example.org/community/participate/upload-screenshot/", "abcd", 4);
    EXPECT_NE(page4.find("<form name=\"imageUpload\" method=\"post\" "
                         "action=\"https://example.org/community/participate/upload-screenshot/\">"),
              std::string::npos);
    EXPECT_NE(page4.find("Please wait. The image is uploading to server now."), std::string::npos);
    // Base64 turns three bytes into four characters: abc gives YWJj, and the left-over d gives
    // ZA== with padding. The three-byte image below needs no padding.
    EXPECT_EQ(Between(page4, "name=\"image64\"\nvalue=\"\n", "\t\t\">"), "YWJjZA==");
    EXPECT_EQ(Between(app::BuildUploadPage("e", "abc", 3), "value=\"\n", "\t\t\">"), "YWJj");
    EXPECT_NE(page4.find("<script language=\"JavaScript\">\nSubmitForm();"), std::string::npos);
    EXPECT_NE(page4.find("document.imageUpload.submit()"), std::string::npos);
    EXPECT_EQ(page4.substr(page4.size() - 9), "</script>");
    // A large image stays on one line.
    std::string big(1000, 'x');
    const std::string pageBig = app::BuildUploadPage("e", big.data(), big.size());
    EXPECT_EQ(Between(pageBig, "value=\"\n", "\t\t\">").find('\n'), std::string::npos);
}

// The finite results fit 128 + 127 * v held to 0..255: 1 gives 255, -1 gives 1, and -5 would give
// -507 and so ends at 0. NaN and infinity get 128, the same grey as zero.
TEST(GreyImage, ValuesClampAndNonFinite) {
    EXPECT_EQ(app::GreyOfFloat(1.0f), 255);
    EXPECT_EQ(app::GreyOfFloat(-1.0f), 1);
    EXPECT_EQ(app::GreyOfFloat(0.0f), 128);
    EXPECT_EQ(app::GreyOfFloat(5.0f), 255);
    EXPECT_EQ(app::GreyOfFloat(-5.0f), 0);
    EXPECT_EQ(app::GreyOfFloat(std::numeric_limits<float>::quiet_NaN()), 128);
    EXPECT_EQ(app::GreyOfFloat(std::numeric_limits<float>::infinity()), 128);
}

// The hooks are plain function pointers and carry no state, so they share these variables. SetUp
// does not clear g_opened, so read it only after g_opens has risen.
std::string g_endpoint;
std::string g_opened;
int g_opens = 0;
bool g_pick = false;
const char* Endpoint() { return g_endpoint.c_str(); }
bool Open(const char* path) {
    g_opened = path;
    ++g_opens;
    return true;
}
bool ReadScreen(comms::cImage& out) {
    out.Create(comms::cImage::Rgba8, 64, 32, 1, 1);
    for (int i = 0; i < 64 * 32 * 4; ++i) out.data[i] = uint8_t(i);
    return true;
}
bool Viewport(app::dialog_hooks::Rect* r) {
    *r = {0, 0, 64, 32};
    return true;
}
bool Pick(const char*, float, float) { return g_pick; }

struct UploadFiles : app_testing::TempFolders {
    app_testing::ScopedDialogHooks hooks;
    void SetUp() override {
        TempFolders::SetUp();
        // Exists looks under the user folder, so writing there must be switched on before a test
        // produces files.
        UseWriteFolder();
        auto& t = app::dialog_hooks::Get();
        t.uploadEndpoint = &Endpoint;
        t.openDocument = &Open;
        t.readScreen = &ReadScreen;
        t.workViewport = &Viewport;
        t.pickRegion = &Pick;
        g_endpoint = "https://example.org/community/participate/upload-screenshot/";
        g_opens = 0;
        g_pick = false;
        // A request still pending from earlier would make the first UploadScreenshot call of a
        // test do work, so it is taken here.
        app::TakeScreenshotUploadRequest();
    }
    bool Exists(const char* name) const { return std::filesystem::exists(user + "/" + name); }
};

TEST_F(UploadFiles, PageNeedsReadableImageAndEndpoint) {
    EXPECT_FALSE(app::WriteUploadPage("Temp/none.jpg"));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    WriteFile(user + "/Temp/pic.jpg", "abcd");
    g_endpoint = "";
    EXPECT_FALSE(app::WriteUploadPage("Temp/pic.jpg"));
    // The quote and bracket would end the form's action attribute early, so this endpoint is
    // refused before a page is written or opened.
    g_endpoint = "x\"><script>";
    EXPECT_FALSE(app::WriteUploadPage("Temp/pic.jpg"));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    EXPECT_EQ(g_opens, 0);
    g_endpoint = "https://example.org/up/";
    ASSERT_TRUE(app::WriteUploadPage("Temp/pic.jpg"));
    ASSERT_TRUE(Exists("Temp/upload.html"));
    std::ifstream in(user + "/Temp/upload.html");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("YWJjZA=="), std::string::npos);
    EXPECT_EQ(g_opens, 1);
    EXPECT_NE(g_opened.find("upload.html"), std::string::npos);
}

TEST_F(UploadFiles, NoRequestTouchesNothingCancelKeepsCapture) {
    app::UploadScreenshot();
    EXPECT_FALSE(Exists("Temp/screen.jpg"));
    app::RequestScreenshotUpload();
    app::UploadScreenshot();  // the picker is cancelled
    // The capture is kept even when no region is confirmed; the page appears only once Pick
    // returns true.
    EXPECT_TRUE(Exists("Temp/screen.jpg"));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    g_pick = true;
    app::RequestScreenshotUpload();
    app::UploadScreenshot();
    EXPECT_TRUE(Exists("Temp/upload.html"));
    comms::cImage back;
    ASSERT_TRUE(comms::cIO::LoadImage("Temp/screen.jpg", back));
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 32);
}

TEST_F(UploadFiles, WritersSwapAndGrey) {
    // The writer takes the low byte as blue: 0xFF0000FF is read back with red 0 and blue 255.
    const uint32_t pixels[2] = {0xFF0000FFu, 0xFF00FF00u};
    ASSERT_TRUE(app::SaveRgbaImage("Temp/rgba.png", pixels, 2, 1));
    comms::cImage back;
    ASSERT_TRUE(comms::cIO::LoadImage("Temp/rgba.png", back));
    ASSERT_TRUE(back.ConvertTo(comms::cImage::Rgba8));
    EXPECT_EQ(back.data[0], 0);
    EXPECT_EQ(back.data[2], 255);
    const float values[4] = {1.0f, -1.0f, 0.0f, std::nanf("")};
    ASSERT_TRUE(app::SaveFloatImageAsGrey("Temp/grey.png", values, 4, 1));
    ASSERT_TRUE(comms::cIO::LoadImage("Temp/grey.png", back));
    ASSERT_TRUE(back.ConvertTo(comms::cImage::Rgba8));
    // Four bytes per pixel, so offsets 0, 4, 8 and 12 are the red bytes of the four values.
    EXPECT_EQ(back.data[0], 255);
    EXPECT_EQ(back.data[4], 1);
    EXPECT_EQ(back.data[8], 128);
    EXPECT_EQ(back.data[12], 128);
    EXPECT_FALSE(app::SaveFloatImageAsGrey("Temp/bad.png", values, -1, 4));
}

TEST(Crop, ClipsToTheCapture) {
    comms::cImage src, out;
    src.Create(comms::cImage::Rgba8, 4, 4, 1, 1);
    for (int i = 0; i < 64; ++i) src.data[i] = uint8_t(i);
    // From column 2 and row 1 of a 4 x 4 image only 2 columns and 3 rows remain of the 10 x 10
    // asked for.
    ASSERT_TRUE(app::CropImage(src, 2, 1, 10, 10, out));
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 3);
    // Each source byte equals its own offset, so the value 24 proves that the copy began at pixel
    // (2, 1).
    EXPECT_EQ(out.data[0], (1 * 4 + 2) * 4);
    // Column 5 lies past the right edge, so nothing is left to copy and the call fails.
    EXPECT_FALSE(app::CropImage(src, 5, 0, 2, 2, out));
}

}  // namespace

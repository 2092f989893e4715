#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "io/exchange/mesh_codec_lists.h"
#include "app/services/screenshot_upload.h"
#include "tests/app/app_fixture.h"
#include "comms/core/cio.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "ui/file_commands/upload_params.h"
#include "ui/kit/localized_text.h"

namespace {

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

TEST(GreyImage, ValuesClampAndNonFinite) {
    EXPECT_EQ(app::GreyOfFloat(1.0f), 255);
    EXPECT_EQ(app::GreyOfFloat(-1.0f), 1);
    EXPECT_EQ(app::GreyOfFloat(0.0f), 128);
    EXPECT_EQ(app::GreyOfFloat(5.0f), 255);
    EXPECT_EQ(app::GreyOfFloat(-5.0f), 0);
    EXPECT_EQ(app::GreyOfFloat(std::numeric_limits<float>::quiet_NaN()), 128);
    EXPECT_EQ(app::GreyOfFloat(std::numeric_limits<float>::infinity()), 128);
}

// A renderer whose back buffer is a 64 x 32 picture.
struct ScreenRenderer : render_testing::RecordingRenderer {
    bool ReadScreen(comms::cImage* out) override {
        out->Create(comms::cImage::Rgba8, 64, 32, 1, 1);
        for (int i = 0; i < 64 * 32 * 4; ++i) out->data[i] = uint8_t(i);
        return true;
    }
};

struct UploadFiles : app_testing::TempFolders {
    void SetUp() override {
        TempFolders::SetUp();
        UseWriteFolder();
        app::TakeScreenshotUploadRequest();
    }
    bool Exists(const char* name) const { return std::filesystem::exists(user + "/" + name); }
};

TEST_F(UploadFiles, PageNeedsReadableImageAndEndpoint) {
    testing_support::FakeDesktopOpener opener(root);
    const char* endpoint = "https://example.org/up/";
    EXPECT_FALSE(app::WriteUploadPageTo("Temp/none.jpg", endpoint));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    WriteFile(user + "/Temp/pic.jpg", "abcd");
    EXPECT_FALSE(app::WriteUploadPageTo("Temp/pic.jpg", ""));
    EXPECT_FALSE(app::WriteUploadPageTo("Temp/pic.jpg", "x\"><script>"));
    // The setting's endpoint: none is set yet.
    EXPECT_STREQ(ui::UploadEndpoint(), "");
    EXPECT_FALSE(app::WriteUploadPage("Temp/pic.jpg"));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    ASSERT_TRUE(app::WriteUploadPageTo("Temp/pic.jpg", endpoint));
    ASSERT_TRUE(Exists("Temp/upload.html"));
    std::ifstream in(user + "/Temp/upload.html");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("YWJjZA=="), std::string::npos);
    // The page is handed to the desktop's opener, once.
    const std::string opened = testing_support::WaitForRecord(opener.Record());
    EXPECT_NE(opened.find("upload.html"), std::string::npos) << opened;
}

TEST_F(UploadFiles, NoRequestTouchesNothingCancelKeepsCapture) {
    ScreenRenderer renderer;
    app::UploadScreenshot();
    EXPECT_FALSE(Exists("Temp/screen.jpg"));
    app::RequestScreenshotUpload();
    {
        // The region picker shows the capture with the upload texts; Cancel.
        testing_support::ModalAnswers answers({2});
        app::UploadScreenshot();
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |");
    }
    EXPECT_TRUE(Exists("Temp/screen.jpg"));
    EXPECT_FALSE(Exists("Temp/upload.html"));
    // Ok with the user's upload address set: the page is written for it.
    {
        testing_support::FakeDesktopOpener opener(root);
        std::ofstream(user + "/UploadEndpoint.txt") << "  https://example.org/up/\n";
        EXPECT_STREQ(ui::UploadEndpoint(), "https://example.org/up/");
        testing_support::ModalAnswers answers({1});
        app::RequestScreenshotUpload();
        app::UploadScreenshot();
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_TRUE(Exists("Temp/upload.html"));
        std::filesystem::remove(user + "/UploadEndpoint.txt");
        std::filesystem::remove(user + "/Temp/upload.html");
    }
    comms::cImage back;
    ASSERT_TRUE(comms::cIO::LoadImage("Temp/screen.jpg", back));
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 32);
    // A picked region is cropped into the picture.
    comms::cImage capture;
    ASSERT_TRUE(renderer.ReadScreen(&capture));
    EXPECT_TRUE(app::UploadCaptureRegion(capture, app::UploadRect{8, 4, 40, 20}));
    ASSERT_TRUE(comms::cIO::LoadImage("Temp/screen.jpg", back));
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 20);
    EXPECT_FALSE(app::UploadCaptureRegion(capture, app::UploadRect{100, 100, 10, 10}));
}

TEST_F(UploadFiles, WritersSwapAndGrey) {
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
    ASSERT_TRUE(app::CropImage(src, 2, 1, 10, 10, out));
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 3);
    EXPECT_EQ(out.data[0], (1 * 4 + 2) * 4);
    EXPECT_FALSE(app::CropImage(src, 5, 0, 2, 2, out));
}

}  // namespace

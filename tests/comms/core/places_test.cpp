#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "tests/support/recording_hooks.h"

namespace {

using comms::cIO;
using comms::cStr;

struct Seen {
    int kind = -1;
    bool open = false;
    std::string folder, name;
};
Seen seen;
const char* answer = nullptr;

bool Dialog(int kind, bool open, const char* folder, const char* name, char* out, int outSize) {
    seen = {kind, open, folder, name};
    if (!answer) return false;
    std::strncpy(out, answer, static_cast<size_t>(outSize));
    return true;
}

class Places : public ::testing::Test {
protected:
    void SetUp() override {
        saved = cIO::GetProgramFolder().text;
        cIO::DefaultSource()->SetFolder("C:\\Prog");
        hooks::Get().mediaFileDialog = Dialog;
        answer = nullptr;
    }
    void TearDown() override { cIO::DefaultSource()->SetFolder(saved.c_str()); }
    testing_support::RecordingHooks recorder;
    std::string saved;
};

TEST_F(Places, NamesCompareWithLetterCase) {
    EXPECT_STREQ(cIO::GetPlace("NeverRecorded").text, "C:\\Prog");
    EXPECT_FALSE(cIO::HasPlace("NeverRecorded"));
    cIO::SetPlace("CaseMedia", "Models");
    cIO::SetPlace("casemedia", "X");
    EXPECT_STREQ(cIO::GetPlace("CaseMedia").text, "C:\\Prog\\Models");
    EXPECT_STREQ(cIO::GetPlace("casemedia").text, "C:\\Prog\\X");
    cIO::SetPlace("CaseMedia", "D:/other");
    EXPECT_STREQ(cIO::GetPlace("CaseMedia").text, "D:\\other");
}

TEST_F(Places, ModelBrowserRemembersTheFileAndSharesTheMediaFolder) {
    cStr out("unchanged");
    EXPECT_FALSE(cIO::BrowseModelFile(out));  // cancelled
    EXPECT_STREQ(out.text, "unchanged");
    EXPECT_EQ(seen.kind, 2);
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.folder, "Models");
    EXPECT_EQ(seen.name, "");
    EXPECT_STREQ(cIO::GetPlace("Media").text, "C:\\Prog\\Models");

    answer = "C:\\Prog\\Models\\Head.obj";
    ASSERT_TRUE(cIO::BrowseModelFile(out));
    EXPECT_STREQ(out.text, "Models\\Head.obj");
    // The camera browser opens in the same folder, without a file name.
    answer = nullptr;
    cIO::BrowseCameraFile(out);
    EXPECT_EQ(seen.kind, 1);
    EXPECT_EQ(seen.folder, "C:\\Prog\\Models\\");
    EXPECT_EQ(seen.name, "");
    // The model browser proposes the last file.
    cIO::BrowseModelFile(out);
    EXPECT_EQ(seen.name, "Head.obj");
}

TEST_F(Places, SaveBrowsersReturnTheFullPath) {
    answer = "C:\\Prog\\Xmls\\a.xml";
    cStr out;
    ASSERT_TRUE(cIO::BrowseXmlFileToSave(out));
    EXPECT_FALSE(seen.open);
    EXPECT_STREQ(out.text, "C:\\Prog\\Xmls\\a.xml");
    ASSERT_TRUE(cIO::BrowseXmlFile(out));
    EXPECT_STREQ(out.text, "Xmls\\a.xml");
    EXPECT_STREQ(cIO::GetLastXmlFile().text, "C:\\Prog\\Xmls\\a.xml");
    EXPECT_STREQ(cIO::GetLastXmlFolder().text, "C:\\Prog\\Xmls\\");
}

TEST_F(Places, WithoutDialogsEveryBrowserCancels) {
    hooks::Get().mediaFileDialog = nullptr;
    cStr out("x");
    EXPECT_FALSE(cIO::BrowseImageFile(out));
    EXPECT_FALSE(cIO::BrowseSoundFile(out));
    EXPECT_STREQ(out.text, "x");
}

}  // namespace

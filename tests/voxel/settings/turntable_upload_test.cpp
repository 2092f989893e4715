// The turntable upload page: the pictures as hidden inputs in Base64 (a last
// group filled with zero bytes), the extra first input and the form fields
// of the video-site pages, and the commands' cancel and missing-picture
// cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/base64.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/turntable.h"
#include "voxel/settings/turntable_upload.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

// The search restarts one character after each hit, so overlapping matches would count too.
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(TurntablePage, PicturesBecomeZeroFilledBase64Inputs) {
    // Three bytes fill a Base64 group exactly, so the fourth argument, which asks for zero
    // filling, changes nothing here.
    EXPECT_EQ(app::EncodeBase64("abc", 3, false, true), "YWJj");
    // The lone "d" (0x64) is encoded as if two zero bytes followed it. Its bits split into 25, 0,
    // 0 and 0, which gives "ZAAA", and a decoder therefore returns two extra zero bytes instead of
    // seeing padding.
    EXPECT_EQ(app::EncodeBase64("abcd", 4, false, true), "YWJjZAAA");
    EXPECT_EQ(app::EncodeBase64("abcd", 4, false), "YWJjZA==") << "the padded form stays";

    testing_support::TempUserDataFolder user;
    testing_support::PutFile(user.path, "three.jpg", "abc");
    testing_support::PutFile(user.path, "four.jpg", "abcd");
    // The third path is deliberately never written. It still takes index 2, with an empty value,
    // so one unreadable picture does not shift the numbering of the others.
    const std::vector<std::string> pictures = {user.path + "/three.jpg", user.path + "/four.jpg",
                                               user.path + "/gone.jpg"};
    const std::string gallery = BuildTurntablePage(kPageGallery, pictures, "https://example.org", "c1");
    EXPECT_NE(gallery.find("<input type=\"hidden\" name=\"0\"value=\"YWJj\">\n"), std::string::npos);
    EXPECT_NE(gallery.find("<input type=\"hidden\" name=\"1\"value=\"YWJjZAAA\">\n"), std::string::npos);
    EXPECT_NE(gallery.find("<input type=\"hidden\" name=\"2\"value=\"\">\n"), std::string::npos) << "unreadable";
    // The gallery page numbers its inputs from 0 and has neither the extra -1 input nor any action
    // field. Both belong to the video pages tested below.
    EXPECT_EQ(gallery.find("name=\"-1\""), std::string::npos);
    EXPECT_EQ(gallery.find("ImageAction"), std::string::npos);
    EXPECT_NE(gallery.find("action=\"https://example.org/community/participate/upload-screenshot/?code=c1\""),
              std::string::npos);
    EXPECT_NE(gallery.find("\"621\""), std::string::npos);
    EXPECT_NE(gallery.find("Upload to Server"), std::string::npos);

    const std::string video = BuildTurntablePage(kPageVimeo, pictures, "https://example.org", "c1");
    const size_t first = video.find("name=\"-1\"value=\"YWJj\">"), fields = video.find("name=\"img_title\"");
    const size_t zero = video.find("name=\"0\"value=\"YWJj\">");
    // These three must stop the test. npos is the largest size_t, so a missing "0" input would
    // otherwise pass the order check against the form fields.
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(fields, std::string::npos);
    ASSERT_NE(zero, std::string::npos);
    // The order on a video page is the first picture as input -1, then the form fields, then the
    // numbered pictures starting with the same first picture again.
    EXPECT_LT(first, fields);
    EXPECT_LT(fields, zero);
    // Three paths give four picture inputs: -1, 0, 1 and 2. The first picture appears twice, and
    // the unreadable one still counts.
    EXPECT_EQ(Count(video, "<input type=\"hidden\" name=\""), 4u + 2u);  // 4 pictures, 2 actions
    EXPECT_NE(video.find("value=\"UploadToVimeo\""), std::string::npos);
    EXPECT_NE(video.find("value=\"DeleteJPGFiles\""), std::string::npos);
    EXPECT_NE(video.find("https://example.org/images/vimeo_logo_upload.png"), std::string::npos);
    EXPECT_NE(video.find("\"508\""), std::string::npos);
    EXPECT_NE(BuildTurntablePage(kPageYouTube, pictures, "", "c1").find("value=\"UploadToYoutube\""),
              std::string::npos);
}

TEST(TurntablePage, CancelAndMissingPicturesWriteNoPage) {
    testing_support::TempUserDataFolder user;
    RenderParams& r = RenderParamsInstance();
    r.ResetMembers(&r);
    // This value is a marker: finding 40 again at the end shows that the run put the caller's
    // settings back.
    r.AO_Percent = 40;
    {
        // Answer 2 backs out of the upload. Neither the settings file nor the picture folder may
        // exist afterwards, so the question has to come before any disk work.
        testing_support::ModalAnswers answers({2});
        UploadTurntable();
    }
    EXPECT_FALSE(testing_support::PathExists(user.path + "/rparam2.xml"));
    EXPECT_FALSE(testing_support::PathExists(user.path + "/RenderedImages/temp_turn"));
    // Without a renderer no picture is made: no page, the settings restored.
    testing_support::PutFile(user.path, "RenderedImages/temp_turn/old.jpg", "x");
    {
        // Answer 1 goes ahead, so this run gets as far as writing rparam2.xml and emptying the
        // picture folder before it ends without pictures.
        testing_support::ModalAnswers answers({1});
        UploadTurntableToVideoSite(1);
    }
    EXPECT_EQ(TurntableVideoSite, 1);
    EXPECT_TRUE(testing_support::PathExists(user.path + "/rparam2.xml"));
    EXPECT_FALSE(testing_support::PathExists(user.path + "/RenderedImages/upload.html"));
    EXPECT_FALSE(testing_support::PathExists(user.path + "/RenderedImages/temp_turn/old.jpg")) << "emptied";
    EXPECT_EQ(r.AO_Percent, 40.0f);
    EXPECT_EQ(r.RenderFramesSeq, 0);
    // The parameters and the site number outlive the test, so both are put back by hand. The
    // checks above are all non-fatal, so a failed one still reaches these lines.
    r.ResetMembers(&r);
    TurntableVideoSite = 0;
}

}  // namespace
}  // namespace voxel

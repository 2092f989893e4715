// The screenshot upload's texts: one record for the run, read by name.
#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "ui/kit/localized_text.h"
#include "ui/file_commands/upload_params.h"

namespace {

// Sets texts on the shared upload record, reads them back through UploadText, then carries them
// through XML into a second record. The lookup is case-sensitive; an unset text, an unknown name
// and a null name each give an empty string.
TEST(UploadParams, TextsAreReadByNameAndKeptThroughTheRecord) {
    ui::ScrUploadParams& p = ui::UploadParams();
    p.CaptionText.Set("My dragon");
    p.BrandingText.Set("made with care");
    EXPECT_STREQ(ui::UploadText("CaptionText"), "My dragon");
    EXPECT_STREQ(ui::UploadText("CentralText"), "");
    EXPECT_STREQ(ui::UploadText("BrandingText"), "made with care");
    EXPECT_STREQ(ui::UploadText("captiontext"), "");
    EXPECT_STREQ(ui::UploadText(nullptr), "");
    EXPECT_STREQ(p.GetClassName(), "ScrUploadParams");
    XmlNode saved;
    p.SaveToXml(&saved, &p, nullptr);
    ui::ScrUploadParams copy;
    copy.RegisterMembers();
    copy.LoadFromXml(&saved, &copy, nullptr, nullptr);
    EXPECT_STREQ(copy.CaptionText.c_str(), "My dragon");
    // The record outlives this test, so the texts set here are cleared for later ones.
    p.CaptionText.Set("");
    p.BrandingText.Set("");
}

}  // namespace

// The morph render's parameter record: its members, the output folder rules
// and the stored file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/user_data_folder.h"
#include "ui/options/user_folders.h"
#include "voxel/extensions/morph_param.h"

namespace voxel {
namespace {

// Expected paths are compared in backslash form, so "D:/out/morph" must come out as
// "D:\out\morph".
std::string Backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

TEST(MorphParam, MembersInOrder) {
    GetTypeHandler<MorphParam>();
    MorphParam p;
    p.RegisterMembers();
    const char* names[] = {"MorphSource", "NumFrames", "162", "RenderDestination", "Open"};
    // Stops the test on a wrong count, since the loop below asks for five names by index.
    ASSERT_EQ(p.GetMemberCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(p.GetMemberName(i), names[i]) << i;
    EXPECT_EQ(p.NumFrames, 0);
}

TEST(MorphParam, RenderFolderRules) {
    testing_support::TempUserDataFolder userData;
    const std::string images = Backslashed(ui::GetUserDataPath("RenderedImages/"));
    // A destination with a drive is used as it stands, and a bare name becomes a folder under
    // images. An empty destination takes the last part of the source path, so "C:\seq\a.qx" gives
    // "a.qx\"; a source that ends in a slash has no last part and gives "render_morph\".
    struct Case {
        const char* destination;
        const char* source;
        std::string expected;
    } cases[] = {
        {"D:/out/morph", "", "D:\\out\\morph"},
        {"take2", "C:\\seq\\a.qx", images + "take2\\"},
        {"", "C:\\seq\\a.qx", images + "a.qx\\"},
        {"", "/home/me/seq/", images + "render_morph\\"},
        {"", "", images + "render_morph\\"},
        {"a\"b;rm -rf x", "", images + "a\"b;rm -rf x\\"},  // kept as text of one path
    };
    for (const Case& c : cases) {
        // A new record for each case keeps one case's strings out of the next.
        MorphParam p;
        p.RenderDestination.string.Assign(c.destination);
        p.MorphSource.string.Assign(c.source);
        EXPECT_EQ(std::string(p.GetRenderFolder().c_str()), c.expected) << c.destination << " | " << c.source;
    }
}

TEST(MorphParam, StoredFileRoundTripAndClamp) {
    testing_support::TempUserDataFolder userData;
    // A reference to the shared record that the load and save functions work on, so a load shows
    // up in p.
    MorphParam& p = MorphParams();
    EXPECT_FALSE(LoadMorphParams());  // no file yet: nothing changes
    p.MorphSource.string.Assign("C:\\seq\\a.qx");
    p.RenderDestination.string.Assign("take2");
    p.NumFrames = 5000;
    ASSERT_TRUE(SaveMorphParams());
    // Changed after the save, so the checks below pass only if the load brings the stored values
    // back.
    p.MorphSource.string.Assign("");
    p.NumFrames = 7;
    ASSERT_TRUE(LoadMorphParams());
    EXPECT_STREQ(p.MorphSource.string.TextOr(""), "C:\\seq\\a.qx");
    EXPECT_STREQ(p.RenderDestination.string.TextOr(""), "take2");
    EXPECT_EQ(p.NumFrames, 1024);  // clamped into the slider's range

    // A damaged file leaves a usable record.
    const std::string path = ui::GetUserDataPath("Temp/rendermorph.xml");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("<MorphParam><NumFrames>-3</NumFrames><Broken", f);
        std::fclose(f);
    }
    // The result is not checked: the record may keep its 1024 or take a clamped value, as long as
    // it stays within 2 to 1024.
    LoadMorphParams();
    EXPECT_GE(p.NumFrames, 2);
    EXPECT_LE(p.NumFrames, 1024);
    // The shared record outlives this test, so its fields are emptied again.
    p.MorphSource.string.Assign("");
    p.RenderDestination.string.Assign("");
    p.NumFrames = 0;
}

}  // namespace
}  // namespace voxel

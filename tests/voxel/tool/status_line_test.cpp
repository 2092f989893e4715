// The voxel room's status line, the custom shader's hint box and the menu
// extensions.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "comms/core/math.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/status_line.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using StatusLine = testing::VoxelScene;

// Only the y scale varies, as a ratio to the other two axes. Ratios of 1.04 and 0.96 still count
// as uniform, while 0.9 and 1.2 bring in the "{CR}" part. The 0.50 is one divided by the scale of
// 2 and stays the same in all five cases.
TEST_F(StatusLine, UniformityFollowsTheAxisRatiosWithinFivePercent) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    DrawnTriangles = 1234567;
    CurrentVolumeTriangles = 999;
    struct Case {
        float sy;
        bool uniform;
    };
    for (const Case& c : {Case{1.0f, true}, Case{1.04f, true}, Case{0.96f, true}, Case{1.2f, false},
                          Case{0.9f, false}}) {
        comms::cMat4 m = comms::cMat4::Identity;
        m.At(0, 0) = 2.0f;
        m.At(1, 1) = 2.0f * c.sy;
        m.At(2, 2) = 2.0f;
        ASSERT_TRUE(v->SetTransform(m));
        // The function appends to what the buffer holds, so the text already there must still be
        // at the front afterwards.
        char line[512] = "Voxels; ";
        StatisticsLine(line, sizeof line);
        const std::string text = line;
        EXPECT_EQ(text.rfind("Voxels; ", 0), 0u) << text;
        EXPECT_EQ(text.find("{CR}") != std::string::npos, !c.uniform) << c.sy << " " << text;
        EXPECT_NE(text.find(": 0.50 ("), std::string::npos) << text;
        EXPECT_NE(text.find(": 1 234 567; "), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 5), ": 999") << text;
    }
    // A full buffer is left alone; a short one is cut, never overrun.
    char full[8] = "1234567";
    // Seven characters and the terminator fill all eight bytes, so nothing can be appended.
    StatisticsLine(full, sizeof full);
    EXPECT_STREQ(full, "1234567");
    char small[24] = "ab";
    // The buffer has one byte more than the size passed, and that byte is a guard. With a size of
    // 23 the text may have 22 characters, its terminator goes to index 22, and the X at index 23
    // must survive.
    small[23] = 'X';
    StatisticsLine(small, 23);
    EXPECT_EQ(std::strlen(small), 22u);
    EXPECT_EQ(small[23], 'X');
    // Nothing without a current volume.
    CurrentVolume = nullptr;
    char none[16] = "keep";
    StatisticsLine(none, sizeof none);
    EXPECT_STREQ(none, "keep");
}

// Groups after the first keep their leading zeros: 1005 becomes "1 005", not "1 5". Up to 999
// there is no space at all.
TEST(StatusCounts, GroupsOfThreeDigits) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {1005, "1 005"}, {999999, "999 999"}, {1234567, "1 234 567"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(GroupedCount(n), text) << n;
}

// A hint is drawn as a shader box only when it begins with "@@@SHD", and the rest of the text is
// the picture's path. Other texts make both functions return false, which leaves them to the
// caller.
TEST(ShaderHint, OnlyShaderTextsAndOneLoadPerPicture) {
    render_testing::RecordingRenderer renderer;
    int w = 0, h = 0;
    EXPECT_FALSE(MeasureCustomHint("@@@PENsomething", &w, &h));
    EXPECT_FALSE(DrawCustomHint("plain hint", 10, 10));
    ASSERT_TRUE(MeasureCustomHint("@@@SHDShaders/Custom/Rock/mcubes_256.tga", &w, &h));
    EXPECT_EQ(w, 260);
    EXPECT_GE(h, 280);

    // The renderer is asked for a picture once however its name is spelt.
    auto pictureLoads = [&] {
        // Only loads whose name contains mcubes_256 are counted, so other textures the box may
        // need do not disturb the result. The checks compare with the count taken before drawing.
        return std::count_if(renderer.textureLoads.begin(), renderer.textureLoads.end(),
                             [](const std::string& f) { return f.find("mcubes_256") != std::string::npos; });
    };
    const auto before = pictureLoads();
    // The two names differ only in case and must share one load, so the count rises by one for
    // both calls together.
    EXPECT_TRUE(DrawCustomHint("@@@SHDShaders/Custom/Rock/mcubes_256.tga", 10, 10));
    EXPECT_TRUE(DrawCustomHint("@@@SHDshaders/custom/ROCK/mcubes_256.tga", 10, 10));
    EXPECT_EQ(pictureLoads(), before + 1);
    // A picture that cannot be loaded: the box still answers.
    renderer.failTextureLoads = 1;
    // This path has not been drawn before, so a load is tried and recorded even though it fails.
    // The box must still report that it was drawn.
    EXPECT_TRUE(DrawCustomHint("@@@SHDShaders/Custom/Gone/mcubes_256.tga", 10, 10));
    EXPECT_EQ(pictureLoads(), before + 2);
}

// An extension with two commands, the first in the main menu, the second in
// the layer menu.
struct TwoCommands : MainMenuExtension {
    // A null group puts the commands straight into the menu; a test sets a name here to get a
    // submenu. RunCommand records each index, which shows what ran and how often.
    const char* group = nullptr;
    std::vector<int> runs;
    int GetCommandCount() override { return 2; }
    const char* GetCommandName(int i) override { return i == 0 ? "#First" : "#Second"; }
    const char* GetGroupName() override { return group; }
    bool InMainMenu(int i) override { return i == 0; }
    bool InLayerMenu(int i) override { return i == 1; }
    void RunCommand(int i) override { runs.push_back(i); }
};

using MenuExtension = testing::VoxelScene;

// Comparing the pointers, not just the text, shows that the class name is made once and then kept.
// The menu part needs an empty extension list, and the number of children shows that neither kind
// of menu gains anything.
TEST_F(MenuExtension, ListsAreNamedOnceAndAnEmptyListAddsNothing) {
    const char* name = MenuExtensions().GetClassName();
    EXPECT_STREQ(name, "ClassArray.MainMenuExtension");
    EXPECT_EQ(MenuExtensions().GetClassName(), name);
    EXPECT_STREQ(VoxelExtensionList.GetClassName(), "ClassArray.VoxelExtension");
    EXPECT_EQ(VoxelExtensionList.GetClassName(), VoxelExtensionList.GetClassName());
    ASSERT_EQ(MenuExtensions().Count(), 0);
    ui::BaseWidget holder;
    auto* m = new ui::TextMenu(3, 0, "VOXMENU");
    holder.AddChild(m);
    const size_t before = m->Children.size();
    AddMenuExtensions(m, "Voxels", nullptr, nullptr, nullptr, true);
    AddMenuExtensions(m, "Voxels", &VoxLayerTree, nullptr, nullptr, true);
    EXPECT_EQ(m->Children.size(), before);  // not even a separator
}

TEST_F(MenuExtension, CommandsGoToTheirMenuAndRunOnPress) {
    auto* ext = new TwoCommands();
    MenuExtensions().Add(ext);
    ui::BaseWidget holder;
    auto menu = [&holder] {
        auto* m = new ui::TextMenu(3, 0, "VOXMENU");
        holder.AddChild(m);
        return m;
    };
    ui::TextMenu* main = menu();
    // With no branch given, the commands are those for the main menu; with a branch, as in the
    // last call of this test, they are those for the layer menu.
    AddMenuExtensions(main, "Voxels", nullptr, nullptr, nullptr, false);
    AddMenuExtensions(main, "Other", nullptr, nullptr, nullptr, false);
    ui::BaseWidget* first = main->FindChild("$#First", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main->FindChild("$#Second", true), nullptr);
    // The command runs when the button goes down, without waiting for the release. The list must
    // hold just the index 0, so one press runs one command.
    first->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(ext->runs, std::vector<int>{0});

    // A group goes into its own submenu unless groups were chosen; excluded
    // groups are left out.
    ext->group = "Tools";
    // Each case gets a fresh menu, since entries added by an earlier call would still be found and
    // hide a mistake.
    ui::TextMenu *grouped = menu(), *chosen = menu(), *excluded = menu();
    AddMenuExtensions(grouped, "Voxels", nullptr, nullptr, nullptr, false);
    EXPECT_NE(grouped->FindChild("$Tools", true), nullptr);
    // Naming the group as chosen puts its commands directly into the menu, with no "Tools" submenu
    // around them. The same name in the next argument excludes the group instead.
    AddMenuExtensions(chosen, "Voxels", nullptr, "Tools", nullptr, false);
    EXPECT_EQ(chosen->FindChild("$Tools", true), nullptr);
    EXPECT_NE(chosen->FindChild("$#First", true), nullptr);
    AddMenuExtensions(excluded, "Voxels", nullptr, nullptr, "Tools", false);
    EXPECT_EQ(excluded->FindChild("$#First", true), nullptr);
    // The layer menu takes the second command.
    ext->group = nullptr;
    ui::TextMenu* layer = menu();
    AddMenuExtensions(layer, "Voxels", &VoxLayerTree, nullptr, nullptr, true);
    EXPECT_NE(layer->FindChild("$#Second", true), nullptr);
    EXPECT_EQ(layer->FindChild("$#First", true), nullptr);
    // The extension list is shared by all tests, and the one above expects to find it empty
    // whatever the order they run in.
    MenuExtensions().ResetMembers(&MenuExtensions());
}

}  // namespace
}  // namespace voxel

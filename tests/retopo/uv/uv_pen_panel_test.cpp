/*
 * Checks which named controls the UV tool puts into the pen panel for a given work mode and set of
 * switches, and how a checker choice changes the texture and the mesh. The panel tests point the
 * global panel at a bare frame, let the shared tool fill it, and read back the names of the live
 * children. The checker tests need no panel; they set the global options directly, script the file
 * dialog and put the options back at the end.
 */
#include "retopo/uv/uv_pen_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "retopo/uv/uv_map_tool.h"
#include "tests/support/dialogs.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

class UVPenPanel : public ::testing::Test {
protected:
    // The tool and the panel pointers are global, so their state is saved before anything is
    // replaced. The tests can then set modes and switches freely.
    void SetUp() override {
        savedPanel = ui::PenPanel;
        savedBar = ui::OptionBarB();
        ui::OptionBarB() = nullptr;
        ui::PenPanel = &bar;
        mode = tool.UV_WorkMode;
        for (int i = 0; i < 8; ++i) flags[i] = Flag(i);
    }
    // The global panel pointer must stop pointing at `bar` here, because `bar` is destroyed with
    // the fixture right after.
    void TearDown() override {
        for (int i = 0; i < 8; ++i) Flag(i) = flags[i];
        tool.UV_WorkMode = mode;
        ui::PenPanel = savedPanel;
        ui::OptionBarB() = savedBar;
    }
    bool& Flag(int i) {
        // The array is local, but its entries point at the tool's own members, so the returned
        // reference stays valid. The index must lie in 0 to 7.
        bool* f[8] = {&tool.uvVerts, &tool.uvEdges,  &tool.uvFaces,  &tool.uvBody,
                      &tool.uvBrush, &tool.uvTweak, &tool.uvSelect, &tool.uvManipulate};
        return *f[i];
    }
    // The named controls in order.
    std::vector<std::string> Build(int workMode) {
        // Controls of an earlier call stay among the children, so they are marked dead and skipped
        // below. Without this a second call in one test would also list the first call's names.
        for (ui::BaseWidget* c : bar.Children) c->MarkDead();
        tool.UV_WorkMode = workMode;
        tool.BuildPenPanel();
        std::vector<std::string> names;
        for (ui::BaseWidget* c : bar.Children)
            if (!c->Dead && !c->Name.empty()) names.push_back(c->Name);
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    UV_map_Tool& tool = GlobalUVMapTool();
    ui::FrameWidget bar;
    ui::BaseWidget* savedPanel = nullptr;
    ui::BaseWidget* savedBar = nullptr;
    int mode = 0;
    bool flags[8];
};

TEST_F(UVPenPanel, PathModeShowsOnlyTheCriteria) {
    const std::vector<std::string> names = Build(16);
    const std::vector<std::string> expected = {"UVSET_HINT", "UVMOVE_HINT", "$Path_length", "$Path_straightness",
                                               "$Prefer_seams"};
    std::vector<std::string> named;
    // "Criterium" is left out of the comparison, while the order of the other five names still
    // counts.
    for (const std::string& n : names)
        if (n != "Criterium") named.push_back(n);
    EXPECT_EQ(named, expected);
}

TEST_F(UVPenPanel, ElementSwitchesCheckerAndBrush) {
    tool.uvVerts = tool.uvEdges = tool.uvFaces = tool.uvTweak = tool.uvBrush = false;
    tool.uvBody = true;
    std::vector<std::string> names = Build(1);
    for (const char* n : {"$uvVerts", "$uvEdges", "$uvFaces", "$uvBody", "$uvBrush", "$uvTweak", "$uvSelect",
                          "$uvManipulate", "UV_CHECKER_HINT", "$IslandsPreview"})
        EXPECT_TRUE(Has(names, n)) << n;
    EXPECT_FALSE(Has(names, "$PreserveEdges"));
    EXPECT_FALSE(Has(names, "$Path_length"));
    // The six element switches are one exclusive group.
    int grouped = 0;
    // Children of other widget types give a null cast and are passed over. The count must come
    // before the next Build, which marks these controls dead.
    for (ui::BaseWidget* c : bar.Children)
        if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !c->Dead && t->RadioGroup == 123) ++grouped;
    EXPECT_EQ(grouped, 6);

    tool.uvBody = false;
    tool.uvBrush = true;
    names = Build(0);
    EXPECT_FALSE(Has(names, "$uvSelect"));
    EXPECT_FALSE(Has(names, "$uvManipulate"));
    EXPECT_TRUE(Has(names, "$PreserveEdges"));
    // Outside the UV modes no islands switch.
    names = Build(13);
    EXPECT_FALSE(Has(names, "$IslandsPreview"));
}

TEST(UVChecker, FailedLoadKeepsThePreviousTexture) {
    const int kept = ui::opt::CustomCheckerTexture;
    // 77 is just a recognisable value: the rejected handle -1 must leave it in place.
    ui::opt::CustomCheckerTexture = 77;
    EXPECT_FALSE(AdoptCustomChecker(-1));
    EXPECT_EQ(ui::opt::CustomCheckerTexture, 77);
    ui::opt::CustomCheckerTexture = kept;
}

TEST(UVChecker, ChoosingTheCustomTextureAsksForAPictureAndACancelKeepsTheOldOne) {
    UV_map_Tool tool;
    const int keptChoice = ui::opt::UVChecker, keptTexture = ui::opt::CustomCheckerTexture;
    testing_support::ScriptedDialogs dialogs;
    std::vector<win32::FileDialogRequest> asked;
    // Each request is recorded and answered with false, which stands for a cancelled dialog.
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        asked.push_back(r);
        return win32::FileDialogAnswer{false, "", 1};
    };
    // A plain checker redraws the faces and asks nothing.
    ui::opt::UVChecker = 2;
    // Cleared first, so that a true value afterwards can only come from the call.
    tool.Mesh.Changed = false;
    OnUVCheckerChanged(tool);
    EXPECT_TRUE(tool.Mesh.Changed);
    EXPECT_TRUE(asked.empty());
    // The custom one opens the picture dialog; cancelled, the texture stays.
    ui::opt::UVChecker = 3;
    ui::opt::CustomCheckerTexture = 41;
    OnUVCheckerChanged(tool);
    // Stops the test here if no dialog was asked for, since the next lines index the first
    // request.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].open);
    ASSERT_FALSE(asked[0].filters.empty());
    // The five picture kinds, in the order given.
    const std::vector<std::string> patterns = {"*.tga", "*.bmp", "*.png", "*.jpg", "*.dds"};
    EXPECT_EQ(asked[0].filters[0].patterns, patterns);
    EXPECT_EQ(ui::opt::CustomCheckerTexture, 41);
    EXPECT_EQ(ui::opt::UVChecker, 3);
    ui::opt::UVChecker = keptChoice, ui::opt::CustomCheckerTexture = keptTexture;
}

}  // namespace
}  // namespace retopo

// The symmetry choice, option-bar placement and the voxel extensions behind
// mode-list entries.
#include <gtest/gtest.h>

#include <cstring>

#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/paint/fake_tool.h"
#include "ui/options/option_values.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using namespace ui;

struct BoxTool : paint_testing::FakeTool {
    void GetFocusBounds(float out[6]) override {
        for (int i = 0; i < 6; ++i) out[i] = float(i + 1);
    }
};

class SharedCommands : public paint_testing::ToolTest {
protected:
    // The mode lists are invalidated after the extensions are removed, so that no list made
    // earlier goes on naming them.
    void TearDown() override {
        paint::SymmetryMode = paint::SymmetryFlags = 0;
        paint::SymmetryCentre = paint::SymmetryDefaultCentre;
        voxel::VoxelExtensionList.ResetMembers(&voxel::VoxelExtensionList);
        voxel::InvalidateModeLists();
        ToolTest::TearDown();
    }
};

TEST_F(SharedCommands, SymmetryChoices) {
    BoxTool tool;
    paint::RegisterTool(&tool, "BoxTool");
    tool.active = true;
    SetSymmetry(2);
    EXPECT_EQ(paint::SymmetryMode, 2);
    // The mirror mask that painting and sculpting read follows at once.
    EXPECT_EQ(paint::SymmetryFlags, 2);
    // The sixth bound from BoxTool, which shows that the choice also took the active tool's box.
    EXPECT_EQ(paint::SymmetryBox[5], 6.0f);
    paint::SymmetryCentre = comms::cVec3(3, 4, 5);
    SetSymmetry(4);  // the origin goes back, the axis stays
    EXPECT_EQ(paint::SymmetryMode, 2);
    EXPECT_EQ(paint::SymmetryFlags, 2);
    EXPECT_EQ(paint::SymmetryCentre.x, paint::SymmetryDefaultCentre.x);
    SetSymmetry(3);
    // An axis choice n sets the mask bit 1 << (n - 1): 2 gives 2 and 3 gives 4.
    EXPECT_EQ(paint::SymmetryFlags, 4);
    SetSymmetry(5);
    // Choice 5 is stored as mode -1, so the mode is not always the number passed in; its mask is
    // 1.
    EXPECT_EQ(paint::SymmetryMode, -1);
    EXPECT_EQ(paint::SymmetryFlags, 1);
    SetSymmetry(0);
    EXPECT_EQ(paint::SymmetryFlags, 0);
}

TEST_F(SharedCommands, BarPlacementCountsVisibleLiveItems) {
    BaseWidget bar;
    const float xs[] = {0, 50, 200}, ws[] = {40, 30, 100};
    for (int i = 0; i < 3; ++i) {
        auto* c = bar.AddChild(new BaseWidget);
        c->X = xs[i];
        c->Width = ws[i];
        c->State = kStateVisible;
    }
    bar.Children[2]->State = 0;  // hidden
    // The widths of the visible items added up, 40 + 30, without the gap between them.
    EXPECT_FLOAT_EQ(GetToolBarNextX(&bar), 70);
    // The right edge of the last visible item, 50 + 30, so here the gap counts.
    EXPECT_FLOAT_EQ(GetBarNextX(&bar), 80);
    // A dead item is skipped even though its visible bit is still set.
    bar.Children[1]->Dead = 1;
    EXPECT_FLOAT_EQ(GetToolBarNextX(&bar), 40);
}

struct NamedExtension : voxel::VoxelExtension {
    // Stores the pointer and not the text, so the name must outlive the extension; string literals
    // do.
    explicit NamedExtension(const char* n) : name(n) {}
    const char* GetName() override { return name; }
    bool IsBetaTool() override { return false; }
    const char* name;
};

TEST_F(SharedCommands, ModeEntriesNameTheirExtensions) {
    paint::RegisterTool(&voxel::GetVoxelTool(), paint::kVoxelToolName);
    int tool = -1;
    // ModeEntryKind takes a tool's index, so the voxel tool's place in the registry is looked up
    // first.
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::ToolAt(i) == &voxel::GetVoxelTool()) tool = i;
    ASSERT_GE(tool, 0);
    voxel::RegisterVoxelExtension(new NamedExtension("PlainExt"));
    auto* custom = new NamedExtension("Base");
    // The caption replaces the name in the mode list: the entry is found as "MyTool", not "Base".
    custom->Caption.Set("MyTool");
    voxel::RegisterVoxelExtension(custom);
    // Taken after both extensions are registered, so their entries are in it.
    Enumerator* list = voxel::VoxelModeList();
    const int plain = list->IndexOfName("PlainExt"), mine = list->IndexOfName("MyTool");
    ASSERT_GE(plain, 0);
    ASSERT_GE(mine, 0);
    // 1 is an extension under its own name and 3 one with a caption. A built-in mode, an index
    // past the list and tool -1 all give 0.
    EXPECT_EQ(ModeEntryKind(tool, false, plain), 1);
    EXPECT_EQ(ModeEntryKind(tool, false, mine), 3);
    EXPECT_EQ(ModeEntryKind(tool, false, list->IndexOfName("SCULP_GROW")), 0);
    EXPECT_EQ(ModeEntryKind(tool, false, 100000), 0);
    EXPECT_EQ(ModeEntryKind(-1, false, 0), 0);
}

}  // namespace

#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "ui/file_commands/vdisp_params.h"

namespace {

TEST(DisplacementOptions, TheDialogsShowTheirMembers) {
    ui::VDispParams& p = ui::DisplacementOptions();
    p.VMapType = 0;
    {
        // The block limits the scripted answer to this one dialog.
        testing_support::ModalAnswers ok({1});
        EXPECT_TRUE(ui::AskDisplacementImportOptions(1));
        EXPECT_EQ(ok.asked.size(), 1u);
    }
    EXPECT_EQ(p.Import, 1);
    EXPECT_EQ(p.GetMemberMask(), 2 | 1);  // the space and the scale
    p.VMapType = 1;
    EXPECT_EQ(p.GetMemberMask(), 2);  // zero based: no scale
    {
        testing_support::ModalAnswers cancel({2});
        EXPECT_FALSE(ui::AskDisplacementExportOptions(0));
    }
    // Import already follows the argument although the dialog was cancelled.
    EXPECT_EQ(p.Import, 0);
    EXPECT_EQ(p.GetMemberMask(), 4);
    // These options outlive the test, so the type goes back to 0.
    p.VMapType = 0;
}

TEST(TextureSets, FacesFollowTheirMaterialsSetAndTheSizeTheCurrentSet) {
    scene::PaintScene s;
    for (int i = 0; i < 3; ++i) s.Materials.Add(new scene::OneMaterial);
    for (int i = 0; i < 2; ++i) {
        auto* set = new scene::RTUVSet;
        // Set 0 is 512 by 256 and set 1 is 1024 by 512, so the size tells which set was used.
        set->TexSizeX = 512 << i;
        set->TexSizeY = 256 << i;
        s.UVSets.Add(set);
    }
    s.UVSets[1]->AddMaterial();
    // Only material 2 is listed in a set, here set 1.
    s.UVSets[1]->MtlsList[0]->MtlIndex = 2;
    for (int m : {0, 2, 1}) {
        scene::FacePatch f;
        f.Material = uint16_t(m);
        // Set 7 does not exist, so a face that is not updated is noticed.
        f.TextureSet = 7;
        s.Faces.Add(f);
    }
    s.ActiveTextureSet = 1;
    s.RefreshTextureSetSize();
    EXPECT_EQ(s.TextureWidth, 1024);
    EXPECT_EQ(s.TextureHeight, 512);
    EXPECT_EQ(s.Faces[0].TextureSet, 0);
    EXPECT_EQ(s.Faces[1].TextureSet, 1);
    // Material 1 is in no set's list, so its face falls back to set 0.
    EXPECT_EQ(s.Faces[2].TextureSet, 0);
}

}  // namespace

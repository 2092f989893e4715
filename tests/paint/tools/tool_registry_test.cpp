/*
 * Drives the tool registry with fake tools and checks which tool is current, which one answers a
 * key or mouse step, and in what order the calls arrive. The fakes note their calls as "Name.call"
 * in a shared Log, which several tests compare as a whole. The registry keeps state between calls,
 * such as the place of the tool found last and the selected list position, so the order of lines
 * within a test matters. The last part checks the pen panel's layout arithmetic with a table of
 * cases.
 */
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/widget_tree.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/widgets/widget.h"
#include "tests/paint/fake_tool.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/option_values.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"

namespace {

using paint::BasicTool;
using paint_testing::FakeTool;
using paint_testing::Log;
using paint_testing::ToolTest;

std::vector<std::string> RegistryNames() {
    std::vector<std::string> names;
    for (int i = 0; i < paint::ToolCount(); ++i) names.push_back(paint::ToolAt(i)->name.c_str());
    return names;
}

class Registry : public ToolTest {
protected:
    // Each fake has its own heap block, so the pointers given to the registry stay good when this
    // vector grows.
    std::vector<std::unique_ptr<FakeTool>> tools;
    // The place in the registry follows the order key, not the call order alone. The returned
    // pointer stays owned by the fixture.
    FakeTool* Add(const char* name, float key = paint::kBaseOrderKey, bool stays = false) {
        tools.push_back(std::make_unique<FakeTool>(key, stays));
        paint::RegisterTool(tools.back().get(), name);
        return tools.back().get();
    }
};

TEST_F(Registry, StartUpOrderGivesTheListOrderOfTheOrderKeys) {
    // Registration order of the start-up with each tool's order key.
    const std::pair<const char*, float> startup[] = {
        {"Airbrush", 1.0f},       {"BakeTexture", 100000.0f}, {"ChangeColor", 2.0f},    {"ChangeHeight", 3.0f},
        {"CloneTool", 5.0f},      {"CopyPaste", 6.0f},        {"PictTool", 7.6f},       {"CurveTool", 7.0f},
        {"CutFace", 9.0f},        {"EraserTool", 8.0f},       {"FillTool", 11.0f},      {"MagicWand", 11.0f},
        {"FreezeTool", 10.0f},    {"LayerOpSmooth", 100000.0f}, {"MeasureTool", 17.0f}, {"OcclusionTool", 100000.0f},
        {"WrapTool", 100000.0f},  {"ResizeTool", 100000.0f},  {"PickTool", 12.0f},      {"PlaneTool", 13.0f},
        {"SculptTool", 14.0f},    {"SmudgeTool", 3.1f},       {"StdPen", 0.0f},         {"TextTool", 7.5f},
        {"TopoSymmTool", 15.0f},  {"RectTransformTool", 5.5f}, {"uv_mapper_tool", 15.0f}, {"RetopoTool", 14.5f},
        {"StillImageTool", 1.0f}, {"VOX_SCULPT_TOOL", 17.0f}, {"RenderTool", 100000.0f}, {"PTEX_SAVER", 100000.0f},
        {"PTEX_RES", 30.0f},
    };
    // Tools are sorted by key, and equal keys keep the order of registration: Airbrush and
    // StillImageTool share 1.0, and Airbrush, added earlier, comes first. PTEX_RES is added last,
    // yet its 30.0 puts it after the 17.0 pair and before the 100000.0 group.
    for (const auto& [name, key] : startup) Add(name, key);
    const std::vector<std::string> expected = {
        "StdPen",       "Airbrush",      "StillImageTool", "ChangeColor",    "ChangeHeight",    "SmudgeTool",
        "CloneTool",    "RectTransformTool", "CopyPaste",  "CurveTool",      "TextTool",        "PictTool",
        "EraserTool",   "CutFace",       "FreezeTool",     "FillTool",       "MagicWand",       "PickTool",
        "PlaneTool",    "SculptTool",    "RetopoTool",     "TopoSymmTool",   "uv_mapper_tool",  "MeasureTool",
        "VOX_SCULPT_TOOL", "PTEX_RES",   "BakeTexture",    "LayerOpSmooth",  "OcclusionTool",   "WrapTool",
        "ResizeTool",   "RenderTool",    "PTEX_SAVER",
    };
    EXPECT_EQ(RegistryNames(), expected);
}

TEST_F(Registry, RegisteringTwiceKeepsOneEntryAndItsName) {
    FakeTool* pen = Add("StdPen", 0.0f);
    paint::RegisterTool(pen, "Other");
    ASSERT_EQ(paint::ToolCount(), 1);
    EXPECT_STREQ(pen->name.c_str(), "StdPen");
    paint::RegisterTool(nullptr, "Nothing");
    EXPECT_EQ(paint::ToolCount(), 1);
}

TEST_F(Registry, FindByNameIgnoresCaseAndAnswersNullWhenNothingMatches) {
    FakeTool* fill = Add("FillTool", 11.0f);
    EXPECT_EQ(paint::FindToolByName("filltool"), fill);
    EXPECT_EQ(paint::FindToolByName("FILLTOOL"), fill);
    // The whole name has to match; a beginning is not enough.
    EXPECT_EQ(paint::FindToolByName("Fill"), nullptr);
    EXPECT_EQ(paint::FindToolByName(nullptr), nullptr);
}

TEST_F(Registry, DefaultToolStandsInWhenNoToolIsActive) {
    // An empty registry still yields a tool here, so a non-null answer does not mean that a tool
    // is active. AnyToolActive tells the two cases apart.
    BasicTool* stand = paint::GetActiveTool();
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand, paint::GetDefaultTool());
    EXPECT_FALSE(paint::AnyToolActive());
    Add("A", 1.0f);
    Add("B", 2.0f);
    EXPECT_EQ(paint::GetActiveTool(), stand);  // registered, none active
    EXPECT_EQ(paint::ToolCount(), 2);           // the stand-in is never registered
}

// The scan starts at the index where the last one ended. B is found at 1; with B off and C on, the
// scan goes from 1 to 2; with C off as well, it runs past the end and reaches A at 0. The answer
// thus depends on the earlier calls, not on the flags alone.
TEST_F(Registry, TheToolFoundLastIsFoundFirstAgain) {
    FakeTool* a = Add("A", 1.0f);
    FakeTool* b = Add("B", 2.0f);
    FakeTool* c = Add("C", 3.0f);
    b->active = true;
    EXPECT_EQ(paint::GetActiveTool(), b);
    a->active = true;  // earlier in the registry, but the scan starts at B
    EXPECT_EQ(paint::GetActiveTool(), b);
    b->active = false;
    c->active = true;
    EXPECT_EQ(paint::GetActiveTool(), c);  // at or after the last position
    c->active = false;
    EXPECT_EQ(paint::GetActiveTool(), a);  // wraps around
    EXPECT_TRUE(paint::AnyToolActive());
}

TEST_F(Registry, ListedToolsCountByCategoryListingAndRoom) {
    FakeTool* pen = Add("StdPen", 0.0f);
    FakeTool* hidden = Add("Hidden", 0.5f);
    hidden->listed = false;
    FakeTool* adjust = Add("Adjust", 0.7f);
    adjust->category = 3;
    FakeTool* sculpt = Add("Sculpt", 0.8f);
    sculpt->roomIndex = 1;
    FakeTool* air = Add("Airbrush", 1.0f);
    EXPECT_EQ(paint::GetListedTool(0, 0), pen);
    // Positions are counted within one category, after hidden tools and those of other rooms are
    // left out. Of the five tools here, category 0 has StdPen at 0 and Airbrush at 1.
    EXPECT_EQ(paint::GetListedTool(0, 1), air);
    EXPECT_EQ(paint::GetListedTool(0, 2), nullptr);
    EXPECT_EQ(paint::GetListedTool(3, 0), adjust);
    // The sculpt tool belongs to room 1, never listed in the paint room.
    for (int i = 0; i < 3; ++i) EXPECT_NE(paint::GetListedTool(0, i), sculpt);
}

TEST_F(Registry, ActivationByNameLeavesTheOldToolBeforeEnteringTheNew) {
    FakeTool* pen = Add("StdPen", 0.0f);
    Add("Hidden", 0.5f)->listed = false;
    FakeTool* air = Add("Airbrush", 1.0f);
    FakeTool* fill = Add("FillTool", 11.0f);
    pen->active = true;

    // FillTool is the fourth entry of the registry with the hidden tool counted in, while the list
    // position checked below leaves that tool out and starts at 0.
    EXPECT_EQ(paint::ActivateToolByName("FILLTOOL"), 4);
    const std::vector<std::string> expected = {"StdPen.leave", "FillTool.enter"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(paint::GetActiveTool(), fill);
    EXPECT_EQ(paint::SelectedListPosition(), 2);  // StdPen and Airbrush are listed before it
    EXPECT_EQ(fill->activationCount, 0);          // only the frame step's switch counts

    Log().clear();
    paint::ActivateToolByName("FillTool");  // already current: nothing happens
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(air->active);
}

TEST_F(Registry, ActivationByNameActivatesEveryToolOfThatName) {
    FakeTool* first = Add("Twin", 1.0f);
    Add("Between", 2.0f);
    FakeTool* second = Add("twin", 3.0f);
    paint::ActivateToolByName("TWIN");
    EXPECT_TRUE(first->active);
    EXPECT_TRUE(second->active);
    // The positions are Twin 0, Between 1 and twin 2. The selected position follows the last match
    // while the current tool is the first match, so the two do not name the same tool.
    EXPECT_EQ(paint::SelectedListPosition(), 2);  // the last one found
    EXPECT_EQ(paint::GetActiveTool(), first);
}

TEST_F(Registry, ActivationOfAnUnknownNameLeavesNoToolActive) {
    FakeTool* pen = Add("StdPen", 0.0f);
    FakeTool* still = Add("StillImageTool", 1.0f, true);
    pen->active = still->active = true;
    paint::ActivateToolByName("NoSuchTool");
    EXPECT_FALSE(pen->active);
    EXPECT_FALSE(still->active);
    EXPECT_EQ(paint::GetActiveTool(), paint::GetDefaultTool());
}

TEST_F(Registry, ActivationFillsTheOptionsPanelOnlyWhenItExists) {
    struct PanelTool : FakeTool {
        using FakeTool::FakeTool;
        ui::BaseWidget* built = nullptr;
        bool BuildOptionsPanel(ui::BaseWidget* panel) override {
            built = panel;
            Note("optionsPanel");
            return true;
        }
        void BuildPenPanel() override { Note("penPanel"); }
    } sculpt(14.0f);
    paint::RegisterTool(&sculpt, "SculptTool");
    sculpt.roomIndex = 1;  // the room switch is asked for (ui::SwitchRoom)
    paint::ActivateToolByName("SculptTool");
    EXPECT_EQ(Log(), (std::vector<std::string>{"SculptTool.enter"}));

    Log().clear();
    ui::BaseWidget options;
    ui::OptionsPanel = &options;
    // With the flag still set the tool would already be current, and the call would do nothing, as
    // the activation test above shows.
    sculpt.active = false;
    paint::ActivateToolByName("SculptTool");
    // The global points at a local widget, so it is cleared as soon as the call is over. The
    // checks that follow need only the log and the address.
    ui::OptionsPanel = nullptr;
    EXPECT_EQ(Log(), (std::vector<std::string>{"SculptTool.enter", "SculptTool.optionsPanel", "SculptTool.penPanel"}));
    EXPECT_EQ(sculpt.built, &options);
}

TEST_F(Registry, AToolOfAnotherRoomKeepsThePaintRoomsChoice) {
    Add("StdPen", 0.0f);
    FakeTool* voxels = Add("VOX_SCULPT_TOOL", 0.5f);
    voxels->roomIndex = 1;
    FakeTool* air = Add("Airbrush", 1.0f);
    paint::ActivateToolByName("Airbrush");
    EXPECT_EQ(paint::SelectedListPosition(), 1);  // the voxel tool is not listed in the paint room
    paint::ActivateToolByName("VOX_SCULPT_TOOL");
    // Activating a tool of room 1 leaves the paint room's position on the airbrush, and that is
    // what brings the airbrush back on return.
    EXPECT_EQ(paint::SelectedListPosition(), 1);
    // Back in the paint room the frame step switches to the airbrush again
    // (the rooms that the switch collected know the fake tools as paint
    // tools only).
    voxels->roomIndex = 1;
    ui::SetCurrentRoomIndex(0);
    EXPECT_EQ(paint::RequestedTool(), air);
}

TEST_F(Registry, RequestedToolIsTheListedToolAtTheSelectedPosition) {
    Add("StdPen", 0.0f);
    FakeTool* air = Add("Airbrush", 1.0f);
    paint::SetSelectedListPosition(1);
    EXPECT_EQ(paint::RequestedTool(), air);
    air->active = true;
    EXPECT_EQ(paint::RequestedTool(), nullptr);  // already current
    paint::SetSelectedListPosition(7);
    EXPECT_EQ(paint::RequestedTool(), nullptr);  // nothing listed there
}

TEST_F(Registry, EnteringCountsTheActivationAndTakesTheFocusBox) {
    FakeTool* pen = Add("StdPen", 0.0f);
    float box[6];
    EXPECT_FALSE(paint::SceneFocusBox(box));
    paint::EnterTool(pen);
    paint::EnterTool(pen);
    EXPECT_EQ(pen->activationCount, 2);
    EXPECT_TRUE(pen->active);
    ASSERT_TRUE(paint::SceneFocusBox(box));
    EXPECT_FLOAT_EQ(box[0], -100.0f);  // empty paint model
    EXPECT_FLOAT_EQ(box[5], 100.0f);
}

TEST_F(Registry, DeactivateAllLeavesEachActiveTool) {
    FakeTool* a = Add("A", 1.0f);
    Add("B", 2.0f);
    FakeTool* c = Add("C", 3.0f);
    a->active = c->active = true;
    paint::DeactivateAllTools();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A.leave", "C.leave"}));
    EXPECT_FALSE(a->active || c->active);
}

TEST_F(Registry, StaysActiveToolsTakeInputInRegistryOrder) {
    FakeTool* current = Add("Current", 0.0f);
    FakeTool* first = Add("First", 1.0f, true);
    FakeTool* second = Add("Second", 2.0f, true);
    current->active = true;
    current->takesInput = true;  // never asked: it is not a stays-active tool
    // Both tools decline, so each is asked in turn and the result is false. The test never sets
    // their active flags: being made with stays = true is what brings them the call.
    EXPECT_FALSE(paint::StaysActiveLeftButtonDown());
    EXPECT_EQ(Log(), (std::vector<std::string>{"First.leftDown", "Second.leftDown"}));

    Log().clear();
    first->takesInput = true;
    second->takesInput = true;
    // Both would take the move now, but the first to accept ends the round, so Second is not
    // asked.
    EXPECT_TRUE(paint::StaysActiveMouseMove());
    EXPECT_EQ(Log(), (std::vector<std::string>{"First.move"}));

    Log().clear();
    // These two calls do not stop at a willing tool: First still has takesInput set, and Second
    // gets its turn all the same.
    paint::StaysActiveProcessInput();
    paint::StaysActiveDrawOverlay();
    EXPECT_EQ(Log(), (std::vector<std::string>{"First.input", "Second.input", "First.overlay", "Second.overlay"}));
}

TEST_F(Registry, OperationsRunOnEveryActiveToolAndMeshNoticeOnEveryTool) {
    FakeTool* a = Add("A", 1.0f);
    Add("B", 2.0f);
    FakeTool* c = Add("C", 3.0f, true);
    a->active = c->active = true;
    paint::RunActiveToolOperations();
    paint::NotifySceneMeshesCreated();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A.operation", "C.operation", "A.meshes", "B.meshes", "C.meshes"}));
}

TEST_F(Registry, StrokeShapeKeysComeBeforeTheToolsKeys) {
    FakeTool* a = Add("A", 1.0f);
    a->active = true;
    a->takesKeyDown = true;
    paint::ResetStrokeShapes();
    paint::ShapeMode = paint::kShapeSpline;
    paint::StrokePointList.Add(paint::MakeStrokePoint(1, 1));
    // Together with the mode and the point this sets up a spline in progress. The first Escape
    // goes to it and not to tool A, although A would take the key.
    paint::ShapeState().present = true;
    // Escape in add mode ends the segment: the shapes take the key.
    EXPECT_TRUE(paint::DispatchToolKey(paint::kKeyEscape));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(paint::ShapeState().editMode);
    // Mode 0 means that no shape is in use, so the same key now reaches the tool, with nothing
    // else reset in between.
    paint::ShapeMode = 0;
    EXPECT_TRUE(paint::DispatchToolKey(paint::kKeyEscape));  // no shape: the tool's
    EXPECT_EQ(Log(), (std::vector<std::string>{"A.keyDown"}));
    // The shape mode, points and state are global and would carry over into a later test.
    paint::ResetStrokeShapes();
}

TEST_F(Registry, KeysGoToTheCurrentToolThenToEveryOtherTool) {
    FakeTool* a = Add("A", 1.0f);
    FakeTool* b = Add("B", 2.0f);
    FakeTool* c = Add("C", 3.0f);
    b->active = true;
    EXPECT_FALSE(paint::DispatchToolKey('K'));
    // The current tool is asked twice, first for the key and then for the shortcut. The others
    // follow in registry order, and B is not asked again when its place comes up.
    EXPECT_EQ(Log(), (std::vector<std::string>{"B.keyDown", "B.shortcut", "A.shortcut", "C.shortcut"}));

    Log().clear();
    a->takesShortcut = true;
    c->takesShortcut = true;
    EXPECT_TRUE(paint::DispatchToolKey('K'));
    EXPECT_EQ(Log(), (std::vector<std::string>{"B.keyDown", "B.shortcut", "A.shortcut"}));

    Log().clear();
    b->takesKeyDown = true;
    EXPECT_TRUE(paint::DispatchToolKey('K'));
    EXPECT_EQ(Log(), (std::vector<std::string>{"B.keyDown"}));
}

TEST_F(Registry, PendingPointPickTakesOneLeftPress) {
    // Static because the lambda below captures nothing yet has to change it. A static keeps its
    // value when the test is repeated in one process, hence the reset that follows.
    static int calls = 0;
    calls = 0;
    paint::PendingPointPick pick;
    pick.onDone = [](paint::PendingPointPick* p) {
        ++calls;
        EXPECT_TRUE(p->done);
    };
    const float point[3] = {1, 2, 3};
    EXPECT_FALSE(paint::TakePendingPointPick(point));
    paint::SetPendingPointPick(&pick);
    EXPECT_TRUE(paint::TakePendingPointPick(point));
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(pick.point[2], 3.0f);
    // The press clears the pending pointer, so the next press is not taken and no pointer to this
    // local pick stays behind.
    EXPECT_EQ(paint::GetPendingPointPick(), nullptr);
    EXPECT_FALSE(paint::TakePendingPointPick(point));
}

// Where inversion is allowed, the result is whether the key state differs from invertAction: true
// with false gives true, true with true gives false, false with true gives true. Other tools get
// the key state unchanged.
TEST_F(Registry, InvertKeyFlipsOnlyForToolsThatAllowInversion) {
    struct Invertible : FakeTool {
        bool AllowsInvert() override { return true; }
    } tool;
    FakeTool plain;
    plain.invertAction = true;  // ignored without AllowsInvert
    EXPECT_TRUE(paint::InvertStateFor(plain, true));
    EXPECT_FALSE(paint::InvertStateFor(plain, false));
    EXPECT_TRUE(paint::InvertStateFor(tool, true));
    tool.invertAction = true;
    EXPECT_FALSE(paint::InvertStateFor(tool, true));
    EXPECT_TRUE(paint::InvertStateFor(tool, false));
}

TEST_F(Registry, IconSheetFollowsTheThemeTextColour) {
    const uint32_t saved = ui::opt::FontColor1;
    EXPECT_STREQ(paint::GetIconSheetName(), "textures\\light\\baseicons.tga");  // the default 0xFFADADAD
    // The lowest byte decides between these values: 0x81 with zeros above it gives the light
    // sheet, and 0x80 with FF above it gives the dark one, so the limit lies between 0x80 and
    // 0x81. The default's 0xAD is above it.
    ui::opt::FontColor1 = 0xFF000081;
    EXPECT_STREQ(paint::GetIconSheetName(), "textures\\light\\baseicons.tga");
    ui::opt::FontColor1 = 0xFFFFFF80;
    EXPECT_STREQ(paint::GetIconSheetName(), "textures\\dark\\baseicons.tga");
    ui::opt::FontColor1 = saved;
    // Without a renderer the sheet is not loaded: no columns or rows.
    const paint::ToolIcon icon = paint::GetDefaultToolIcon();
    EXPECT_EQ(icon.columns, 0);
    EXPECT_EQ(icon.rows, 0);
    EXPECT_EQ(icon.index, 0);
    EXPECT_EQ(paint::GetIconSheetTexture(), -1);
}

TEST_F(Registry, TextureFilterNamesTheEightExtensions) {
    ui::OpenFileDialog dialog;
    paint::SetTextureFileFilter(dialog);
    std::vector<std::string> extensions;
    for (const comms::cStr& e : dialog.Extensions()) extensions.push_back(e.text);
    EXPECT_EQ(extensions, (std::vector<std::string>{"tga", "bmp", "png", "jpg", "dds", "tif", "tiff", "exr"}));
    EXPECT_STREQ(ui::FileDialogFolderKey(dialog.Extensions()), "Images");
}

// ---- pen panel layout ----

struct LayoutCase {
    const char* what;
    float freeWidth;
    std::vector<paint::PenPanelItem> items;
    // Expected values after the layout, one for each item in the same order. The test reads them
    // by the item's index, so a shorter list would be read past its end.
    std::vector<float> x, width;
};

class PenPanelLayout : public testing::TestWithParam<LayoutCase> {};

paint::PenPanelItem Item(float x, float w, bool stretch, bool selfSizing = false, float change = 0,
                         bool visible = true) {
    paint::PenPanelItem item;
    item.x = x, item.width = w, item.stretchable = stretch, item.selfSizing = selfSizing;
    item.sizeChange = change, item.visible = visible;
    return item;
}

TEST_P(PenPanelLayout, SpreadsTheFreeWidth) {
    // A copy, because the layout changes x and width in place and the parameter is const.
    LayoutCase c = GetParam();
    paint::LayoutPenPanelItems(c.items.data(), static_cast<int>(c.items.size()), c.freeWidth);
    for (size_t k = 0; k < c.items.size(); ++k) {
        EXPECT_FLOAT_EQ(c.items[k].x, c.x[k]) << c.what << " item " << k;
        EXPECT_FLOAT_EQ(c.items[k].width, c.width[k]) << c.what << " item " << k;
    }
}

// In "last fills" the share of 150 is cut to 100, so the first widget grows from 10 to 110, and
// the remaining 50 raises the last from 10 to 60. In "share capped" 300 - 200 leaves 100, which is
// not below 80, so the last widget gets nothing more. In "hidden" the one visible stretchable
// takes 100 of the 500.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenPanelLayout,
    testing::Values(
        // 300 over two stretchables: 150 each, limited to 100; 100 left over.
        LayoutCase{"share capped", 300, {Item(0, 50, true), Item(50, 20, false), Item(70, 50, true)},
                   {0, 150, 170}, {150, 20, 150}},
        // Negative free width: each shrinks by at most 50, and an overflow is
        // not taken out of the last widget.
        LayoutCase{"negative", -400, {Item(0, 80, true), Item(80, 80, true), Item(160, 40, false)},
                   {0, 30, 60}, {30, 30, 40}},
        // Less than 80 left at the right: the last widget takes it.
        LayoutCase{"last fills", 150, {Item(0, 10, true), Item(10, 10, false)}, {0, 110}, {110, 60}},
        // A self-sizing slider pushes the ones after it by its own change.
        LayoutCase{"self sizing", 1000, {Item(0, 30, false, true, 12), Item(30, 30, false)},
                   {0, 42}, {30, 30}},
        // Hidden widgets neither move nor count.
        LayoutCase{"hidden", 500, {Item(0, 10, true, false, 0, false), Item(10, 10, true)}, {0, 10}, {10, 110}},
        // Nothing stretchable: nothing moves, even with little room left.
        LayoutCase{"nothing", 10, {Item(0, 10, false)}, {0}, {10}}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        // googletest accepts letters, digits and underscores in these names, so "share capped"
        // becomes share_capped. The names also have to differ from one another.
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace

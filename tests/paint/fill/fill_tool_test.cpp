// The fill tool and magic wand declarations: members, the member mask, the
// shared settings, the hooks and the two choice records.

#include "paint/fill/fill_tool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/slider_range.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_writers.h"
#include "app/startup/app_main.h"
#include "scene/model/paint_scene.h"
#include "paint/fill/noise_tables.h"
#include "paint/tools/register_tools.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "tests/paint/program_folder.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panels.h"
#include <algorithm>

namespace {

using paint::FillTool;
using paint::MagicWand;

// Runs each test against the program folder its base class prepares, with the member table
// registered and the shared settings at known values. Most settings checked here are static
// members of FillTool, so a value left by one test would show in the next and in any wand as well;
// that is why the defaults are applied both before and after a test.
class FillToolTest : public paint_testing::ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        paint::GetFillTool().RegisterMembers();  // builds the pattern list
        Defaults();
    }
    void TearDown() override {
        Defaults();
        ProgramFolderTest::TearDown();
    }
    // Only the settings listed here are restored. A test that changes anything else, such as
    // paint::StrokeMode or ui::PenPanel, must put it back itself. FillWithFreeze is set through
    // the global tool because it is a field of each tool, not a shared static.
    static void Defaults() {
        FillTool::LinesMode = false;
        FillTool::UseColorDiff = true;
        FillTool::DistortionType = 0;
        FillTool::DistortDepth = FillTool::DistortColor = FillTool::DistortSpecular = true;
        FillTool::FillWithSmooth = false;
        FillTool::ColorDiff = 32.0f;
        paint::GetFillTool().FillWithFreeze = false;
    }
    // GetMemberCount follows the object's current mask, unlike ClassRecord::MemberCount, which
    // counts the whole table. Each name ends in a bar, so searching for "|Scale|" matches a whole
    // name and not part of a longer one. The first name has no bar before it and cannot be found
    // that way.
    static std::string Shown(BaseClass& object) {
        std::string names;
        for (int i = 0; i < object.GetMemberCount(); ++i) names += std::string(object.GetMemberName(i)) + "|";
        return names;
    }
};

// The rows must stay in registration order, since names such as "D" and "2" repeat and the checks
// below go by index. A member shows when its mask shares a bit with GetMemberMask, and -1 shares
// one with any non-zero mask. For example, FillWithSmooth has 3, so it shows with a pattern (2) or
// without (1), but not under a freeze mask of 0x1000.
TEST_F(FillToolTest, TheMemberTable) {
    struct Row {
        const char* name;
        int mask;
    };
    const Row rows[] = {
        {"3", -1},          {"ApplyToAll", -1},        {"ApplyToMaterial", -1},  {"ApplyToObject", -1},
        {"FILL_DIFF", -1},  {"ColorDiff", 0x2000},     {"FillWithFreeze", -1},   {"FreezeDegree", 0x1000},
        {"FillWithSmooth", 3}, {"LinesMode", -1},      {"1", 0x4800},            {"$GradientType", 0x4800},
        {"$GradientShape", 0x4800}, {"2", 0x4800},     {"PickPoint1", 0x4800},   {"PickPoint2", 0x4800},
        {"UseInOtherTools", 2}, {"DistortionType", -1}, {"Ptr", 0x1002},         {"Scale", 0x400},
        {"Anisotropy", 0x400}, {"D", 2},               {"DistortDepth", 2},      {"Amplitude", 4},
        {"ExtrudeValue", 4}, {"D", 2},                 {"DistortColor", 2},      {"ColorShift", 8},
        {"Opacity2", 8},    {"COLOR2", 8},             {"Opacity1", 8},          {"COLOR1", 8},
        {"D", 2},           {"DistortSpecular", 2},    {"Specular2", 0x10},      {"Specular1", 0x10},
        {"D", -1},          {"2", 0x1002},             {"STORE_FILL", 0x1002},   {"RESTORE_FILL", 0x1002},
        {"", 0x1002},       {"GeneralPen::Color.x", 0x1002}, {"GeneralPen::Color.y", 0x1002},
        {"GeneralPen::Color.z", 0x1002}, {"GeneralPen::Color.w", 0x1002}, {"GeneralPen::Color2.x", 0x1002},
        {"GeneralPen::Color2.y", 0x1002}, {"GeneralPen::Color2.z", 0x1002}, {"GeneralPen::Color2.w", 0x1002},
    };
    FillTool& tool = paint::GetFillTool();
    ClassRecord* record = tool.GetClassRecord();
    // This has to stop the test on a mismatch: the loop runs to the record's count and would read
    // past the end of rows if the record were longer.
    ASSERT_EQ(record->MemberCount(), int(std::size(rows)));
    for (int i = 0; i < record->MemberCount(); ++i) {
        const MemberEntry* e = record->Member(i);
        EXPECT_STREQ(e->name, rows[i].name) << i;
        EXPECT_EQ(e->mask, rows[i].mask) << i << " " << rows[i].name;
        // rfind with position 0 can match only at the start, so this is a prefix test. The pen
        // colour members are in the table but flagged as hidden in the panel, whatever their mask
        // says.
        const bool pen = std::string(e->name).rfind("GeneralPen::", 0) == 0;
        EXPECT_EQ(e->hiddenInPanel != 0, pen) << e->name;
        // The check uses indices because the name "2" occurs twice, at 13 and at 37, and only the
        // first of them is excluded from saving.
        EXPECT_EQ(e->noSave != 0, i == 10 || i == 13) << i;  // the two gradient separators
    }
    // "FillWithFreeze" is bound to the global fill tool's own field.
    EXPECT_EQ(record->Member(6)->AddressIn(nullptr), &tool.FillWithFreeze);
    EXPECT_EQ(FillTool::COLOR1, 0xFFAA7080u);
    EXPECT_EQ(FillTool::COLOR2, 0xFF403020u);
    const auto* colourDiff = static_cast<const FloatSliderRange*>(record->Member(5)->extra);
    EXPECT_EQ(colourDiff->minimum, 1.0f);
    EXPECT_EQ(colourDiff->maximum, 512.0f);
    EXPECT_EQ(colourDiff->defaultValue, 32.0f);
    // The pointers are compared, so the member must refer to the very enumerator the registry
    // holds under this name, not to an equal copy.
    EXPECT_EQ(record->Member(17)->extra, EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE"));
}

// Bit 1 stands for no pattern and 2 for a pattern; freezing replaces either with 0x1000 and also
// drops the channel bits 4, 8 and 0x10, even with all three switches on. The noise bit 0x400
// survives freezing: type 10 with freeze and colour difference gives 0x1000 + 0x2000 + 0x400 =
// 0x3400. Gradient mode adds 0x800, or 0x4000 when freezing, which is why the gradient members
// carry 0x4800.
TEST_F(FillToolTest, TheMemberMask) {
    struct Row {
        bool lines, freeze, diff;
        int type;  // 1 SimpleNoise, 10 FractalNoise, 14 FractalWood1, 99 beyond the list
        bool depth, colour, specular;
        int mask;
    } rows[] = {
        {false, false, false, 0, true, true, true, 1},
        {true, false, true, 0, true, true, true, 1 | 0x800 | 0x2000},
        {false, true, false, 0, true, true, true, 0x1000},
        {true, true, false, 0, true, true, true, 0x1000 | 0x4000},
        {false, false, false, 1, true, true, true, 2 | 4 | 8 | 0x10},
        {false, false, false, 10, true, false, true, 2 | 4 | 0x10 | 0x400},
        {false, true, true, 10, true, true, true, 0x1000 | 0x2000 | 0x400},
        {false, false, false, 14, false, false, false, 2 | 0x400},
        {false, false, false, 99, true, true, true, 2 | 4 | 8 | 0x10},
    };
    FillTool& tool = paint::GetFillTool();
    // Every row assigns all seven inputs, so no row depends on the one before it. The last row's
    // type lies beyond the pattern list and must act as a pattern without the 0x400 group.
    for (const Row& r : rows) {
        FillTool::LinesMode = r.lines;
        tool.FillWithFreeze = r.freeze;
        FillTool::UseColorDiff = r.diff;
        FillTool::DistortionType = r.type;
        FillTool::DistortDepth = r.depth;
        FillTool::DistortColor = r.colour;
        FillTool::DistortSpecular = r.specular;
        EXPECT_EQ(tool.GetMemberMask(), r.mask) << r.type << " " << r.freeze << " " << r.lines;
    }

    // No pattern, no freeze: smoothing shows; freezing and the pattern groups do not.
    Defaults();
    // Defaults turns the colour difference on, which would show ColorDiff through bit 0x2000, so
    // it is switched off before the names are collected.
    FillTool::UseColorDiff = false;
    const std::string shown = Shown(tool);
    EXPECT_NE(shown.find("|FillWithSmooth|"), std::string::npos);
    for (const char* hidden : {"|FreezeDegree|", "|DistortDepth|", "|Scale|", "|ColorDiff|", "|STORE_FILL|"})
        EXPECT_EQ(shown.find(hidden), std::string::npos) << hidden;
    FillTool::DistortionType = 10;
    EXPECT_NE(Shown(tool).find("|Scale|Anisotropy|"), std::string::npos);
    FillTool::DistortionType = 1;
    EXPECT_EQ(Shown(tool).find("|Scale|"), std::string::npos);
}

// Constructing a wand resets the static settings that the fill tool uses too, so making one later
// in a session discards the user's fill choices. The freeze field is separate: it starts on in the
// wand and stays off in the global fill tool.
TEST_F(FillToolTest, TheWandSharesTheSettingsAndResetsThemWhenMade) {
    FillTool::FillWithSmooth = true;
    FillTool::DistortionType = 5;
    FillTool::UseColorDiff = false;
    // The wand is made only after the three settings have left their defaults; otherwise the
    // checks below would pass even if the constructor reset nothing.
    MagicWand wand;
    EXPECT_FALSE(FillTool::FillWithSmooth);
    EXPECT_EQ(FillTool::DistortionType, 0);
    EXPECT_TRUE(FillTool::UseColorDiff);
    EXPECT_TRUE(wand.FillWithFreeze);
    EXPECT_FALSE(wand.showsPreview);
    EXPECT_TRUE(wand.selects);
    EXPECT_FALSE(paint::GetFillTool().FillWithFreeze);

    wand.RegisterMembers();
    EXPECT_EQ(Shown(wand), "FILL_DIFF|ColorDiff|FreezeDegree|MENU_INVERT_FREEZE|");
    EXPECT_EQ(wand.GetMemberMask(), 0x1000 | 0x2000);  // the fill tool's rule, its own freeze field
    // One value under both tools' members.
    BaseClass* handler = nullptr;
    void* address = nullptr;
    void* extra = nullptr;
    // The lookup returns the member's address through its reference arguments. Writing there and
    // reading the same member through the fill tool shows that both tables point at one float, so
    // the cast must match the field's type.
    ASSERT_TRUE(wand.FindMemberByName("ColorDiff", handler, address, extra, &wand));
    *static_cast<float*>(address) = 100.0f;
    EXPECT_EQ(FillTool::ColorDiff, 100.0f);
    FillTool& fill = paint::GetFillTool();
    ASSERT_TRUE(fill.FindMemberByName("ColorDiff", handler, address, extra, &fill));
    EXPECT_EQ(*static_cast<float*>(address), 100.0f);
}

TEST_F(FillToolTest, HooksAndChoiceRecords) {
    FillTool& fill = paint::GetFillTool();
    MagicWand& wand = paint::GetMagicWand();
    EXPECT_EQ(fill.GetOrderKey(), 11.0f);
    EXPECT_EQ(wand.GetOrderKey(), 11.0f);
    EXPECT_STREQ(fill.GetNameKey(), "FILL_TOOL");
    EXPECT_STREQ(fill.GetWorkHintKey(), "FILL_TOOL_WORK_HINT");
    EXPECT_STREQ(wand.GetNameKey(), "MWAND_TOOL");
    EXPECT_STREQ(wand.GetHintKey(), "MWAND_TOOL_HINT");
    EXPECT_TRUE(fill.ShowsPatternInCursor() && fill.ShowsPenPreview() && fill.ShowsDepthProfileInCursor());
    EXPECT_FALSE(fill.UsesStripsRow());
    EXPECT_EQ(fill.GetStrokeFlags(), 0);
    _str kind, extension;
    wand.GetStoreKind(&kind, &extension);
    EXPECT_STREQ(kind.c_str(), "Filler");
    EXPECT_STREQ(extension.c_str(), "fill");
    EXPECT_STREQ(fill.GetClassName(), "FillTool");
    EXPECT_STREQ(wand.GetClassName(), "MagicWand");

    paint::SelMtl2 material;
    paint::SelObj2 object;
    EXPECT_EQ(material.MATERIAL, -1);
    EXPECT_EQ(object.OBJECT, 0);
    EXPECT_FALSE(material.UsePreview || object.UsePreview);
    EXPECT_EQ(Shown(material), "MATERIAL|UsePreview|");
    EXPECT_EQ(Shown(object), "OBJECT|UsePreview|");

    // The pick command only records which point is awaited: 1 for the first, 2 for the second, 0
    // for none. The point itself is placed later by ProcessInput.
    fill.PickPoint2();
    EXPECT_EQ(fill.pickState, 2);
}

// The fill's pen panel: the channels, depth and smoothing, opacity and
// specular; no radius or stroke controls, since every fill sets its own.
TEST_F(FillToolTest, ThePenPanelHoldsNoRadiusOrStrokeControls) {
    // The panel is built into a bar on the stack, so ui::PenPanel must be restored before this
    // test returns, or it would point to a destroyed widget.
    ui::FrameWidget bar;
    bar.Width = 2000, bar.Height = 24;
    ui::BaseWidget* kept = ui::PenPanel;
    ui::PenPanel = &bar;
    paint::GetFillTool().BuildPenPanel();
    std::vector<std::string> names;
    for (ui::BaseWidget* c : bar.Children)
        if (!c->Dead) names.push_back(c->Name);
    ui::PenPanel = kept;
    const auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    // Without this, an empty panel would satisfy all the checks for absent controls.
    EXPECT_FALSE(names.empty());
    for (const char* absent : {"$PEN_RADIUS", "$SMOOTH_STROKE", "$FOCAL_SHIFT"})
        EXPECT_FALSE(has(absent)) << absent << " " << ::testing::PrintToString(names);
    for (const char* present : {"$PEN_DEPTH", "$SMOOTH_DEG", "$PEN_MASK", "$PEN_SPEC"}) EXPECT_TRUE(has(present)) << present;
}

TEST_F(FillToolTest, ActivationLifecycle) {
    FillTool& fill = paint::GetFillTool();
    const float rect[4] = {0, 0, 800, 600};
    ui::CreateWidgetRoots(rect);
    auto* window = new ui::BaseWidget();
    window->Name = "MTL_PREVIEW";
    ui::InterfaceRoot()->AddChild(window);

    // The state is made dirty first, so the checks after OnActivate prove that it clears a waiting
    // pick and the highlight.
    fill.pickState = 2;
    paint::FillPreviewHighlighted = true;
    const int strokeMode = paint::StrokeMode;
    paint::StrokeMode = 7;
    fill.OnActivate();
    paint::StrokeMode = 3;  // the pen bar changes it while the fill is current
    EXPECT_TRUE(fill.IsActive());
    EXPECT_EQ(fill.pickState, 0);
    EXPECT_FALSE(paint::FillPreviewHighlighted);
    EXPECT_FALSE(paint::NoiseVolume().IsEmpty());

    fill.previewWindow = window;
    // Deactivation writes the stroke mode saved on activation, here 7 over the 3 set meanwhile, so
    // the test's own value can be put back only afterwards. The preview window is marked Dead
    // rather than freed at once, which lets the next lines still read it.
    fill.OnDeactivate();
    EXPECT_EQ(paint::StrokeMode, 7);  // the stroke mode of the activation is back
    paint::StrokeMode = strokeMode;
    EXPECT_FALSE(fill.IsActive());
    EXPECT_EQ(window->Dead, 1);
    EXPECT_EQ(fill.previewWindow, nullptr);
    ui::ClearTopLevelWidgets();

    // Releasing the work empties the preview grid.
    paint::FillPreviewGrid& grid = paint::FillToolPreview();
    // The grid accepts pixels only inside a begun capture, and the operation only inside its own
    // width and height, so both are set to 4 x 4 before the pixel is written.
    grid.BeginCapture(0, 0, 4, 4);
    paint::RastFPreview op;
    op.target = &grid;
    op.width = op.height = 4;
    op.OnPixel(1, 1, 1.0f, 0, 0);
    ASSERT_EQ(grid.samples.Count(), 1);
    fill.ResetState();
    EXPECT_EQ(grid.samples.Count(), 0);
    EXPECT_EQ(grid.SampleAt(1, 1), nullptr);
}

// "Pick the first point of the path" clicked on the panel, its button still
// down in the frames after: that click places nothing, the hint asks for the
// point, and the next press on the model places it without filling.
TEST_F(FillToolTest, APickCommandTakesTheNextPressOnTheModel) {
    FillTool& fill = paint::GetFillTool();
    FillTool::LinesMode = true;
    scene::PaintScene& s = scene::AppScene;
    const comms::cVec3 first = paint::GradientHandles.First;
    // Each call is one frame: it sets the left button and the point under the pen, then lets the
    // tool process them. The tool reacts to changes between frames, so the order of the calls
    // matters.
    auto frame = [&](bool held, const comms::cVec3& at) {
        app::Frame().buttons[0] = held;
        s.PenHit.Point = at;
        fill.ProcessInput();
    };
    fill.PickPoint1();
    // These coordinates differ from every later point, so a point placed by the command's own
    // click would be noticed.
    frame(true, comms::cVec3(-7, -8, -9));  // the command's own click, over the panel
    frame(true, comms::cVec3(-7, -8, -9));
    EXPECT_EQ(fill.pickState, 1);
    EXPECT_EQ(paint::GradientHandles.First, first);
    EXPECT_STREQ(fill.GetWorkHintKey(), "PICK_LINPT1");
    frame(false, comms::cVec3(1, 2, 3));  // let go, on to the model
    EXPECT_EQ(fill.pickState, 1);
    frame(true, comms::cVec3(4, 5, 6));  // the press on the model
    EXPECT_EQ(fill.pickState, 0);
    EXPECT_EQ(paint::GradientHandles.First, comms::cVec3(4, 5, 6));
    // The press that placed the point fills nothing, though it is still held.
    EXPECT_TRUE(fill.pickPress);
    EXPECT_STREQ(fill.GetWorkHintKey(), "FILL_TOOL_WORK_HINT");
    frame(false, comms::cVec3(4, 5, 6));
    EXPECT_FALSE(fill.pickPress);
    // The second point the same way.
    fill.PickPoint2();
    EXPECT_STREQ(fill.GetWorkHintKey(), "PICK_LINPT2");
    frame(true, comms::cVec3(-1, -1, -1));
    frame(false, comms::cVec3(0, 0, 0));
    frame(true, comms::cVec3(10, 0, 0));
    EXPECT_EQ(paint::GradientHandles.Second, comms::cVec3(10, 0, 0));
    EXPECT_EQ(fill.pickState, 0);
    // A right click gives a waiting pick up: the press swaps the point, the
    // release cancels it, and the next press on the model fills.
    fill.PickPoint1();
    // A frame with the button up ends the wait for the command's click, so the right click meets a
    // pick that is ready for a press.
    app::Frame().buttons[0] = false;
    fill.ProcessInput();
    EXPECT_TRUE(fill.OnRightButtonDown());
    EXPECT_STREQ(fill.GetWorkHintKey(), "PICK_LINPT2");
    fill.OnRightButtonUp();
    EXPECT_EQ(fill.pickState, 0);
    EXPECT_STREQ(fill.GetWorkHintKey(), "FILL_TOOL_WORK_HINT");
    frame(true, comms::cVec3(20, 20, 20));
    EXPECT_EQ(paint::GradientHandles.First, comms::cVec3(4, 5, 6)) << "the click placed no point";
    // The button state is global, so it is released and processed here to keep a held press from
    // reaching a later test.
    app::Frame().buttons[0] = false;
    fill.ProcessInput();
    fill.pickState = 0;
}

TEST_F(FillToolTest, BothToolsAreRegisteredAtStartUp) {
    // The registry is emptied first, so the lookups can find only what RegisterAllTools adds, and
    // again at the end, so later tests do not inherit it. Comparing addresses shows that it holds
    // the global tools themselves.
    paint::ResetToolRegistryForTests();
    paint::RegisterAllTools();
    EXPECT_EQ(paint::FindToolByName("FillTool"), &paint::GetFillTool());
    EXPECT_EQ(paint::FindToolByName("MagicWand"), &paint::GetMagicWand());
    paint::ResetToolRegistryForTests();
}

}  // namespace

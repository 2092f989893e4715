/*
 * Checks that pen, tool and edit settings survive a trip through presets: CapturePreset copies the
 * live globals into a preset, Save and LoadPresets carry it through an XML file, and ApplyPreset
 * writes it back. The round-trip tests change the live values between capture and apply, so a
 * value that comes back must come from the preset. Other tests cover the list itself (adding,
 * importing, moving, deleting), the files kept per tool and the resolving of pen names. The
 * managers and the paint settings are shared by the whole process, so the fixture empties or
 * restores them around each of its tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/pressure_curves.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/modal_answers.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/preset_commands.h"
#include "ui/options/presets.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using namespace ui;

// A fake tool whose name key equals the key it is registered under, so a preset's ToolName and its
// default name can be checked against a known text.
struct KeyedTool : paint_testing::FakeTool {
    const char* GetNameKey() override { return "PRESET_TEST_TOOL"; }
};

class PresetApply : public paint_testing::ToolTest {
protected:
    // The folder is a member, so it exists before SetUp runs and outlasts TearDown; files the
    // tests save by relative name land in it.
    testing_support::TempUserDataFolder folder;
    // Member initialisers run when the fixture is constructed, before SetUp turns ShowFalloff and
    // ShowFocalShift on, so these copies hold the values from before the test.
    opt::GeneralPenOptions savedPen = opt::GeneralPen;
    bool savedFalloff = opt::ShowFalloff, savedFocal = opt::ShowFocalShift;
    void SetUp() override {
        ToolTest::SetUp();
        Presets().ResetMembers(&Presets());
        ToolPresets().ResetMembers(&ToolPresets());
        // Applying a preset sets the falloff to 0 while ShowFalloff is off, so the round trip
        // needs the switches on.
        opt::ShowFalloff = opt::ShowFocalShift = true;
    }
    void TearDown() override {
        Presets().ResetMembers(&Presets());
        ToolPresets().ResetMembers(&ToolPresets());
        paint::ShapeMode = paint::StrokeMode = 0;
        paint::AllowDepthVariation = false;
        // Setting the count to zero empties the point list; points left here would be captured by
        // a later test.
        paint::StrokePointList.NValues = 0;
        paint::ClearPressureCurveEdits();
        opt::GeneralPen = savedPen;
        opt::ShowFalloff = savedFalloff;
        opt::ShowFocalShift = savedFocal;
        // One test points CurrentPen at a local pen that has gone out of scope by now, so the
        // pointer is cleared before the base class tears down.
        paint::CurrentPen = nullptr;
        ToolTest::TearDown();
    }
    std::string File(const std::string& rel) const { return folder.path + "/" + rel; }
};

TEST_F(PresetApply, CaptureSaveLoadApplyRestoresThePen) {
    opt::GeneralPen.PenRadius = 12.0f;
    opt::GeneralPen.DeepDegree = 0.75f;
    opt::GeneralPen.FocalShift = 0.3f;
    opt::GeneralPen.Falloff = 0.2f;
    opt::GeneralPen.ColorOpacity = 0.5f;
    opt::GeneralPen.SpecularDegree = 0.25f;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) opt::GeneralPen.Color[i] = colour[i];
    OnePreset* p = new OnePreset();
    p->Name.Set("Mine");
    CapturePreset(*p);
    // Each channel becomes one byte: red 1.0 gives FF in the lowest, green 0.5 gives 80 (127.5
    // rounded up), blue 0 gives 00 and alpha 1.0 gives FF at the top.
    EXPECT_EQ(unsigned(p->Color), 0xFF0080FFu);  // red in the low byte
    p->Sets.StoreColors = true;
    // The list takes the raw pointer, and the test does not delete it.
    Presets().Presets.Add(p);
    ASSERT_TRUE(Presets().Save(kPresetsFile));
    ASSERT_TRUE(testing_support::PathExists(File("Presets.xml")));

    // Every captured value is moved away from what the preset holds, so a field that is not
    // restored shows up below.
    opt::GeneralPen.PenRadius = 1.0f;
    opt::GeneralPen.DeepDegree = 0.1f;
    opt::GeneralPen.FocalShift = opt::GeneralPen.Falloff = 0.0f;
    opt::GeneralPen.ColorOpacity = opt::GeneralPen.SpecularDegree = 1.0f;
    for (float& c : opt::GeneralPen.Color) c = 0.0f;
    // With true the file replaces the list, so the count is 1 and not 2 although the saved preset
    // was still in memory.
    ASSERT_TRUE(Presets().LoadPresets(kPresetsFile, true));
    ASSERT_EQ(Presets().Presets.Count(), 1);
    Presets().ApplyPresetAt(0);
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, 12.0f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.DeepDegree, 0.75f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.FocalShift, 0.3f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.Falloff, 0.2f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.ColorOpacity, 0.5f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.SpecularDegree, 0.25f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.Color[0], 1.0f);
    // Green went through a byte: 0.5 was stored as 128 and returns as 128/255, about 0.50196. That
    // is 0.002 off and inside the tolerance, while 1.0 and 0.0 come back exactly.
    EXPECT_NEAR(opt::GeneralPen.Color[1], 0.5f, 0.003f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.Color[2], 0.0f);

    // Switches off: those groups stay; without the falloff shown it is 0.
    OnePreset& q = *Presets().Presets[0];
    q.Sets.StoreRadius = q.Sets.StoreColors = false;
    opt::GeneralPen.PenRadius = 3.0f;
    opt::GeneralPen.Color[0] = 0.0f;
    opt::ShowFalloff = false;
    ApplyPreset(q);
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, 3.0f);
    EXPECT_FLOAT_EQ(opt::GeneralPen.Color[0], 0.0f);
    // The preset still holds 0.2; the zero comes from ShowFalloff being off.
    EXPECT_FLOAT_EQ(opt::GeneralPen.Falloff, 0.0f);
}

TEST_F(PresetApply, AddPresetNamesAfterTheToolModeNewestFirst) {
    KeyedTool tool;
    paint::RegisterTool(&tool, "PRESET_TEST_TOOL");
    tool.active = true;
    const std::string m = GetLocalizedText("PRESET_TEST_TOOL");
    // Each call puts its preset at the front. The first takes the plain name and the next two add
    // 1 and 2 to it, so the list reads "2", "1", plain from index 0.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Presets().AddPreset());
    ClonesArray<OnePreset>& list = Presets().Presets;
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(std::string(list[0]->Name.c_str()), m + "2");
    EXPECT_EQ(std::string(list[1]->Name.c_str()), m + "1");
    EXPECT_EQ(std::string(list[2]->Name.c_str()), m);
    EXPECT_STREQ(list[0]->ToolName.c_str(), "PRESET_TEST_TOOL");
    EXPECT_TRUE(list[0]->HasExtraEOptions);
    // Save is not called in this test, so finding three presets in the file shows that AddPreset
    // writes it.
    PresetsManager back;
    ASSERT_TRUE(back.LoadXmlFile(File("Presets.xml").c_str()));
    EXPECT_EQ(back.Presets.Count(), 3);
}

// A capture writes the live state in place of the preset's texts: taken
// again it holds the tool's settings once, and applied it gives back what
// the tool had (a preset whose texts grew by every capture read back only
// the first tool's settings and left the tool's members at zero).
TEST_F(PresetApply, ACaptureReplacesTheTextsItTookBefore) {
    KeyedTool tool;
    paint::RegisterTool(&tool, "PRESET_TEST_TOOL");
    tool.active = true;
    OnePreset p;
    CapturePreset(p);
    const std::string once = p.ToolParam.c_str(), flow = p.PressureFlow.c_str();
    // Two empty texts would compare equal below and prove nothing.
    ASSERT_FALSE(once.empty());
    // Two further captures into the same preset, so text that is appended instead of replaced
    // would differ from the first.
    CapturePreset(p);
    CapturePreset(p);
    EXPECT_EQ(std::string(p.ToolParam.c_str()), once);
    EXPECT_EQ(std::string(p.PressureFlow.c_str()), flow);
}

TEST_F(PresetApply, ImportGoesInFrontAndKeepsQuickAccess) {
    PresetsManager other;
    auto* a = new OnePreset();
    a->Name.Set("Imported");
    a->ShapeName.Set("#7");  // beyond the pens there are: the first shape
    other.Presets.Add(a);
    auto* b = new OnePreset();
    b->Name.Set("Builtin");
    b->ShapeName.Set("#3");  // a built-in shape: kept
    other.Presets.Add(b);
    // This quick access item goes into the file but must not reach the manager that imports it.
    other.SetQAItem(9, 9, 1, "FROM_FILE");
    ASSERT_TRUE(other.Save(File("x.preset").c_str()));

    auto* own = new OnePreset();
    own->Name.Set("Own");
    Presets().Presets.Add(own);
    Presets().SetQAItem(1, 1, 5, "MINE");
    // With false the file's presets go before the existing ones in their own order: Imported,
    // Builtin, Own. The quick access list stays as it was, with the single item MINE.
    ASSERT_TRUE(Presets().LoadPresets(File("x.preset").c_str(), false));
    ClonesArray<OnePreset>& list = Presets().Presets;
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list[0]->Name.c_str(), "Imported");
    EXPECT_STREQ(list[0]->ShapeName.c_str(), "#0");
    EXPECT_STREQ(list[1]->ShapeName.c_str(), "#3");
    EXPECT_STREQ(list[2]->Name.c_str(), "Own");
    ASSERT_EQ(Presets().QA.Count(), 1);
    EXPECT_STREQ(Presets().QA[0]->ItemName.c_str(), "MINE");

    // A file that cannot be read: replacing leaves the list empty.
    testing_support::PutFile(folder.path, "bad.preset", "<PresetsManager><Presets><OnePreset>");
    Presets().LoadPresets(File("bad.preset").c_str(), true);
    // The broken text opens one preset element before it ends, so one preset is tolerated here;
    // for the missing file the count has to be exactly 0.
    EXPECT_LE(Presets().Presets.Count(), 1);
    Presets().LoadPresets(File("missing.preset").c_str(), true);
    EXPECT_EQ(Presets().Presets.Count(), 0);
}

// "#n" gives n if it lies in 0 to count - 1, otherwise -1. Other names are searched for and the
// last match wins: a.png stands at 1 and 3, so it gives 3 of 5 entries but 1 of the first 2. An
// empty name gives -1 although entries 0 and 4 are empty too.
TEST(PenNames, ResolveIndex) {
    // Five entries, while one case passes a count of 10: "#7" has to resolve from its number
    // alone, since asking nameOf for entry 7 would read past this array.
    static const char* kNames[] = {"", "a.png", "b.png", "a.png", ""};
    auto nameOf = [](int i) { return std::string(kNames[i]); };
    const struct {
        const char* name;
        int count;
        int index;
    } cases[] = {
        {"#3", 5, 3}, {"#7", 10, 7}, {"#7", 5, -1}, {"#-3", 5, -1}, {"#", 5, -1},
        {"a.png", 5, 3}, {"b.png", 5, 2}, {"c.png", 5, -1}, {"", 5, -1}, {"a.png", 2, 1},
    };
    // The plus turns the lambda, which captures nothing, into a plain function pointer.
    for (const auto& c : cases)
        EXPECT_EQ(ResolvePenIndex(c.name, c.count, +nameOf), c.index) << c.name << " of " << c.count;
}

// GetToolPreset and ApplyToolPreset take a tool's settings from its own file, and SaveToolPreset
// writes the live pen to it. The "#" of a tool key becomes "_" in the file name, so VOXTOOL_#12 is
// kept in VOXTOOL__12.xml.
TEST_F(PresetApply, ToolPresetFileIsReadOnFirstUseAndWrittenOnLeave) {
    // Without a current pen nothing is written and no preset is made.
    SaveToolPreset("VOXTOOL_#12");
    EXPECT_EQ(ToolPresets().Count(), 0);
    EXPECT_FALSE(testing_support::PathExists(File("ToolsPresets/Tools/VOXTOOL__12.xml")));

    OneToolPreset stored;
    stored.Name.Set("AIR_TOOL");
    stored.Radius = 33.0f;
    testing_support::PutFile(folder.path, "ToolsPresets/Tools/AIR_TOOL.xml", "");
    ASSERT_TRUE(stored.SaveXmlFile(File("ToolsPresets/Tools/AIR_TOOL.xml").c_str()));
    // Unlike the 33 in the file, so the radius found tells which of the two the preset was made
    // from.
    opt::GeneralPen.PenRadius = 7.0f;
    OneToolPreset* got = GetToolPreset("AIR_TOOL");
    ASSERT_NE(got, nullptr);
    EXPECT_FLOAT_EQ(got->Radius, 33.0f);  // the file, not the live pen
    // The second request returns the same object, so the preset is kept after its first use and
    // the pointer stays valid between these calls.
    EXPECT_EQ(GetToolPreset("AIR_TOOL"), got);
    EXPECT_EQ(GetToolPreset(nullptr), nullptr);

    paint::BasicPenShape pen;
    paint::CurrentPen = &pen;
    ApplyToolPreset("AIR_TOOL");
    // The radius is taken from the tool preset only with StorePenRadiusForTools on; otherwise the
    // live 7 stays. The test accepts whichever way the option is set.
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, opt::StorePenRadiusForTools ? 33.0f : 7.0f);
    // A third value, neither 33 nor 7, so the file written next must have come from the live pen.
    opt::GeneralPen.PenRadius = 9.0f;
    SaveToolPreset("VOXTOOL_#12");
    ASSERT_TRUE(testing_support::PathExists(File("ToolsPresets/Tools/VOXTOOL__12.xml")));
    OneToolPreset back;
    ASSERT_TRUE(back.LoadXmlFile(File("ToolsPresets/Tools/VOXTOOL__12.xml").c_str()));
    EXPECT_FLOAT_EQ(back.Radius, 9.0f);
    EXPECT_FALSE(back.Sets.StoreColors);
    EXPECT_FALSE(back.Sets.StoreMaterial);
    EXPECT_TRUE(back.Sets.StoreEMode);
}

// The edit-mode block travels through the presets file and comes back only
// while its check value matches; curves and selection points follow the
// live switches at every capture.
TEST_F(PresetApply, EditModeBlockNeedsItsCheckValue) {
    paint::ShapeMode = 1;
    paint::StrokeMode = 4;
    paint::AllowDepthVariation = true;
    paint::PressureCurve& radius = paint::GetPressureCurve(paint::kRadiusCurve);
    radius.edited = true;
    // The middle point's 0.9 is the mark looked for later, first in the preset's curve text and
    // then in the live curve after applying.
    radius.points = {{0, 0.2f, 4}, {0.5f, 0.9f, 0}, {1, 1, 4}};
    paint::StrokePointList.NValues = 0;
    for (float x : {1.0f, 2.0f}) {
        paint::StrokePoint point = paint::MakeStrokePoint(x, 0);
        point.SpacePos[0] = x;  // the stored position
        paint::StrokePointList.Add(point);
    }
    auto* p = new OnePreset();
    p->Name.Set("Edit");
    CapturePreset(*p);
    CapturePreset(*p);  // twice: still the two live points
    // A capture replaces the selection points; appending them would give 4 after two captures.
    EXPECT_EQ(p->SelPoints.Count(), 2);
    EXPECT_TRUE(p->RadiusCurveChanged);
    EXPECT_FALSE(p->OpacityCurveChanged);
    // A curve switched off later keeps the earlier curve in the preset.
    radius.edited = false;
    CapturePreset(*p);
    EXPECT_TRUE(p->RadiusCurveChanged);
    EXPECT_NE(std::string(p->RadiusCurve.c_str()).find("0.9"), std::string::npos);
    Presets().Presets.Add(p);
    ASSERT_TRUE(Presets().Save(kPresetsFile));
    ASSERT_TRUE(Presets().LoadPresets(kPresetsFile, true));

    // The live edit state is wiped so that whatever returns must come from the preset read back
    // from the file.
    paint::ShapeMode = paint::StrokeMode = 0;
    paint::AllowDepthVariation = false;
    paint::StrokePointList.NValues = 0;
    radius.points.clear();
    OnePreset& q = *Presets().Presets[0];
    q.Sets.StoreCurrentTool = false;
    // One off is enough for a mismatch. The whole edit block is then skipped, while the radius and
    // the other pen settings still apply.
    q.EModeHash += 1;  // changed after the capture
    opt::GeneralPen.PenRadius = 2.0f;
    ApplyPreset(q);
    EXPECT_EQ(paint::ShapeMode, 0);
    EXPECT_FALSE(paint::AllowDepthVariation);
    EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, q.Radius);  // the rest applies

    // Takes the change back, so the check value matches the block again and the same preset now
    // applies in full.
    q.EModeHash -= 1;
    ApplyPreset(q);
    EXPECT_EQ(paint::ShapeMode, 1);
    EXPECT_EQ(paint::StrokeMode, 4);
    EXPECT_TRUE(paint::AllowDepthVariation);
    // The curve was switched off before the last capture, so being on here shows that applying
    // sets the switch as well as the points.
    EXPECT_TRUE(radius.edited);
    ASSERT_EQ(radius.points.size(), 3u);
    EXPECT_FLOAT_EQ(radius.points[1].y, 0.9f);
    ASSERT_EQ(paint::StrokePointList.Count(), 2);
    EXPECT_FLOAT_EQ(paint::StrokePointList[1].SpacePos[0], 2.0f);
}

// The area settings a preset keeps are the ones the area shapes read: the
// border width, the far plane switch and the depth limit behind the pick.
TEST_F(PresetApply, AreaSettingsComeBackToWhatTheShapesRead) {
    // The fixture does not restore these three settings, so the test keeps its own copies and puts
    // them back at the end.
    const float border = paint::BorderWidth, limit = paint::DepthLimit;
    const bool far = paint::EnableFarPlane;
    paint::BorderWidth = 6, paint::DepthLimit = 9, paint::EnableFarPlane = true;
    OnePreset p;
    p.Name.Set("Area");
    CapturePreset(p);
    p.Sets.StoreCurrentTool = false;
    EXPECT_FLOAT_EQ(p.EBorderWidth, 6.0f);
    // The live EnableFarPlane is kept in the preset under the name EAllowDepthLimit.
    EXPECT_TRUE(p.EAllowDepthLimit);
    EXPECT_FLOAT_EQ(p.EDepthLimit, 9.0f);
    paint::BorderWidth = 12, paint::DepthLimit = 30, paint::EnableFarPlane = false;
    ApplyPreset(p);
    EXPECT_FLOAT_EQ(paint::BorderWidth, 6.0f);
    EXPECT_TRUE(paint::EnableFarPlane);
    EXPECT_FLOAT_EQ(paint::DepthLimit, 9.0f);
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // reached in that case too.
    paint::BorderWidth = border, paint::DepthLimit = limit, paint::EnableFarPlane = far;
}

// The smoothing's pressure switch of a preset reaches the smoothing itself,
// not only its toggle.
TEST_F(PresetApply, SmoothPressureSwitchReachesTheSmoothing) {
    // Both values are tried, each against live flags set to the opposite; with one value alone, an
    // apply that wrote a constant could pass.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        paint::AllowSmoothVariation = stored;
        OnePreset p;
        p.Name.Set("Smooth");
        CapturePreset(p);
        p.Sets.StoreCurrentTool = false;
        paint::AllowSmoothVariation = !stored;
        // A separate flag from AllowSmoothVariation. Applying has to set both, or the toggle and
        // the smoothing would disagree.
        paint::SmoothFollowsPressure = !stored;
        ApplyPreset(p);
        EXPECT_EQ(paint::AllowSmoothVariation, stored);
        EXPECT_EQ(paint::SmoothFollowsPressure, stored);
    }
    paint::AllowSmoothVariation = paint::SmoothFollowsPressure = true;
}

// A stored index becomes the pen's file name where it has one ("#7" of 10). Beyond the list or
// negative it falls back to "#0", and an index in range without a name stays ("#8" of 10). With a
// count of 0, "#3" is kept, and names that are not indices pass through unchanged.
TEST(PenNames, RepairOfStoredIndices) {
    // Entry 7 is the one with a name; the rest return an empty string, which leaves their index as
    // the stored form.
    auto nameOf = [](int i) { return i == 7 ? std::string("seven.png") : std::string(); };
    const struct {
        const char* name;
        int count;
        const char* repaired;
    } cases[] = {
        {"#7", 10, "seven.png"}, {"#7", 5, "#0"}, {"#3", 5, "#3"},  {"#3", 0, "#3"},
        {"#8", 10, "#8"},        {"#-3", 10, "#0"}, {"a.png", 0, "a.png"}, {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairShapeName(c.name, c.count, +nameOf), c.repaired) << c.name << " of " << c.count;
    // Without a pen list nothing has a preview, also for "#" beyond it.
    EXPECT_EQ(GetPenPreviewByName("#-3"), -1);
    EXPECT_EQ(GetPenPreviewByName(""), -1);
    EXPECT_EQ(GetStripPreviewByName("none.png"), -1);
}

TEST_F(PresetApply, DropMovesPresetsAndDeletesAsk) {
    for (const char* n : {"A", "B", "C"}) {
        auto* p = new OnePreset();
        p->Name.Set(n);
        Presets().Presets.Add(p);
    }
    auto order = [] {
        std::string s;
        for (int i = 0; i < Presets().Presets.Count(); ++i) s += Presets().Presets[i]->Name.c_str();
        return s;
    };
    // The arguments are the row to move, the row it is dropped on and whether it goes below that
    // row. C leaves row 2 and lands under A, so ABC becomes ACB; the next call puts B above the
    // first row and gives BAC.
    EXPECT_TRUE(MovePreset(2, 0, true));  // the lower half of the first row
    EXPECT_EQ(order(), "ACB");
    EXPECT_TRUE(MovePreset(2, 0, false));
    EXPECT_EQ(order(), "BAC");
    // Remembered to show that refused moves leave the change counter alone as well as the order.
    const int changes = PresetsChangeCount;
    EXPECT_FALSE(MovePreset(1, 1, false));  // onto itself
    EXPECT_FALSE(MovePreset(0, 0, true));   // just below itself
    EXPECT_FALSE(MovePreset(5, 0, false));
    EXPECT_EQ(changes, PresetsChangeCount);
    EXPECT_EQ(order(), "BAC");

    // The answers are used in turn: 2 keeps the preset and 1 deletes it, so the first
    // DeletePreset(1) changes nothing and the second takes A out of BAC.
    testing_support::ModalAnswers answers({2, 1});  // no, then yes
    DeletePreset(1);
    EXPECT_EQ(order(), "BAC");
    DeletePreset(1);
    EXPECT_EQ(order(), "BC");
    answers.answers = {1};
    DeletePreset(9);  // out of range: nothing
    EXPECT_EQ(order(), "BC");
    ClearPresets();
    EXPECT_EQ(Presets().Presets.Count(), 0);
    // Three deletes and one clear make four questions. The delete of row 9 is among them, so the
    // question comes up even for a row that does not exist.
    ASSERT_EQ(answers.asked.size(), 4u);
    // An entry in asked starts with the text key of the question, and the part from the first bar
    // on is cut off.
    EXPECT_EQ(answers.asked[0].substr(0, answers.asked[0].find('|')), "SURE_DELETE_PRESET");
    EXPECT_EQ(answers.asked[3].substr(0, answers.asked[3].find('|')), "SURE_CLEAR_PRESET");
}

TEST_F(PresetApply, RoomGroupOfAPreset) {
    KeyedTool tool;
    tool.roomIndex = 4;
    paint::RegisterTool(&tool, "PRESET_TEST_TOOL");
    OnePreset p;
    p.ToolName.Set("NO_SUCH_TOOL");
    // A tool name that is not registered falls into group 6.
    EXPECT_EQ(PresetRoomKind(p), 6);
    p.ToolName.Set("PRESET_TEST_TOOL");
    EXPECT_EQ(PresetRoomKind(p), 4);
    p.VoxSurfMode = true;
    // The surface flag moves a preset from group 4 to 5.
    EXPECT_EQ(PresetRoomKind(p), 5);
    tool.roomIndex = 2;
    // The flag is still set, yet room 2 stays 2: the flag matters for a tool of room 4 and not for
    // this one.
    EXPECT_EQ(PresetRoomKind(p), 2);
}

TEST_F(PresetApply, ModelRenameOnlyForModelLibraries) {
    // The pen library is no model library: no text box is asked for.
    EXPECT_TRUE(RenameModelItem(0, 0));
    // Returns true for a negative library too, so true here does not mean that something was
    // renamed.
    EXPECT_TRUE(RenameModelItem(-1, 4));
    // An emptied list has nothing to delete or make current.
    EXPECT_TRUE(DeleteStrip(0));
    EXPECT_TRUE(DeletePen(-3));
}

// A voxel preset that wants the surface while the volume is in voxels asks
// first; Cancel, and a switch that does not happen, leave mode and pen.
TEST_F(PresetApply, VoxelSurfaceQuestionGuardsTheRest) {
    // The volume is put into the volume list and, through a branch, into the layer tree, and then
    // made current. Mode 0 with surfaceMode 0 is the voxel state that makes a surface preset ask.
    voxel::VoxelSculptTool& vox = voxel::GetVoxelTool();
    paint::RegisterTool(&vox, paint::kVoxelToolName);
    auto* volume = new voxel::VolumeObject();
    voxel::VolumeList.Add(volume);
    auto* branch = new voxel::VoxTreeBranch();
    branch->volume = volume;
    voxel::VoxLayerTree.ChildObjects.Add(branch);
    voxel::CurrentVolume = volume;
    voxel::CurrentVoxMode = 0;

    OnePreset p;
    p.ToolName.Set(paint::kVoxelToolName);
    p.SubTool.Set("SCULPT_DRAW");
    p.VoxSurfMode = true;
    p.Radius = 40.0f;
    // Far from the preset's 40, so the pen radius shows whether the rest of the preset was
    // applied.
    opt::GeneralPen.PenRadius = 3.0f;
    {
        // Declined: the volume and the pen stay as they were.
        testing_support::ModalAnswers answers({2});
        // The question comes before any setting is written, so an answer of 2 leaves the pen
        // radius at 3 along with the mode.
        ApplyPreset(p);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].substr(0, answers.asked[0].find('|')), "TurnToSurfaceMode");
        EXPECT_EQ(voxel::CurrentVoxMode, 0);
        EXPECT_EQ(volume->surfaceMode, 0);
        EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, 3.0f);
    }
    {
        // Accepted: the volume goes to surface mode and the preset applies.
        testing_support::ModalAnswers answers({1});
        ApplyPreset(p);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(volume->surfaceMode, 0);
        // The volume has changed to surface mode first, and the tool mode named by SubTool is then
        // current.
        EXPECT_EQ(voxel::CurrentVoxMode, 41);
        EXPECT_FLOAT_EQ(opt::GeneralPen.PenRadius, 40.0f);
    }
    // The test sets SubTool but never this number, so applying filled it in and thereby changed
    // the preset.
    EXPECT_EQ(p.VoxelToolID, 41);  // looked up by name

    // The tools are deactivated and the current volume is cleared before the tree and the list are
    // emptied, so neither still refers to a volume these lists held.
    paint::DeactivateAllTools();
    voxel::CurrentVolume = nullptr;
    voxel::VoxLayerTree.ChildObjects.ResetMembers(&voxel::VoxLayerTree.ChildObjects);
    voxel::VolumeList.ResetMembers(&voxel::VolumeList);
}

}  // namespace

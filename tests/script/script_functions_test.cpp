/*
 * Runs short scripts through the engine and compares what they print with the widgets, tools,
 * rooms and volumes they act on. Run wraps statements in a main function, executes it and returns
 * the lines marked "out:" that this run added to the script log. Widget time comes from a counter
 * which the tests move by hand, so nothing waits for a real clock. Widgets, registered tools and
 * the current volume are program-wide state, so the fixture clears them before the base fixture
 * puts the folders back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "script/commands.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/script/script_fixture.h"
#include "ui/kit/button_manager.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/slider.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/command_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

// Milliseconds. The value is not put back between tests, so tests may rely on differences but not
// on the absolute time.
uint32_t g_now = 100000;
uint32_t FakeTicks() { return g_now; }

class ScriptFunctions : public script_testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        savedTicks = ui::g_widgetTicks;
        ui::g_widgetTicks = FakeTicks;
    }
    // Undoes the program-wide state first and leaves the base class for last, the reverse of
    // SetUp.
    void TearDown() override {
        ui::g_widgetTicks = savedTicks;
        ui::ClearTopLevelWidgets();
        paint::ResetToolRegistryForTests();
        voxel::CurrentVolume = nullptr;
        ScriptTest::TearDown();
    }
    // The lines the script printed, each after "out:".
    std::vector<std::string> Run(const std::string& body) {
        // The log keeps growing within a test. Starting at its old size keeps lines of an earlier
        // Run out of this result.
        const size_t from = ScriptLog().size();
        // The result is not looked at here. A body that fails to build prints nothing, and the
        // caller notices the short list.
        script::RunScriptText(("void main(){\n" + body + "\n}").c_str(), "main");
        std::vector<std::string> out;
        const std::string log = ScriptLog().substr(from);
        // For "out:true 2" at position 0 the newline is at 10, so 10 - 0 - 4 = 6 characters are
        // kept: "true 2". A second "out:" inside one printed line would give an entry of its own.
        for (size_t at = log.find("out:"); at != std::string::npos; at = log.find("out:", at + 1))
            out.push_back(log.substr(at + 4, log.find('\n', at) - at - 4));
        return out;
    }
    uint32_t (*savedTicks)() = nullptr;
};

TEST_F(ScriptFunctions, WidgetValuesThroughTheirNames) {
    int count = 0;
    float amount = 0.5f;
    auto* intSlider = new ui::SimpleSlider;
    intSlider->Name = "Count";
    intSlider->IntTarget = &count;
    auto* floatSlider = new ui::SimpleSlider;
    floatSlider->Name = "Amount";
    floatSlider->FloatTarget = &amount;
    auto* mute = new ui::BaseWidget;  // answers no value event
    mute->Name = "Mute";
    auto* edit = new ui::BaseWidget;
    edit->Name = "Edit";
    // Static because the callbacks are lambdas turned into plain function pointers, which cannot
    // capture a local.
    static std::string supplied;
    edit->SetCallback(ui::kEventValueRequested, ui::NewCallback(edit, +[] {
                          ui::WidgetValueBuffer() = "2,5";
                          return true;
                      }));
    edit->SetCallback(ui::kEventValueSupplied, ui::NewCallback(edit, +[] {
                          supplied = ui::WidgetValueBuffer();
                          return true;
                      }));
    // The casts give the braced list a single element type; without them its type could not be
    // deduced.
    for (ui::BaseWidget* w : {static_cast<ui::BaseWidget*>(intSlider), static_cast<ui::BaseWidget*>(floatSlider), mute, edit})
        ui::AddTopLevelWidget(w);

    const std::vector<std::string> out = Run(
        "print(\"out:\" + SetSliderValue(\"Count\", 2.9) + \" \" + GetSliderValue(\"Count\"));\n"
        "print(\"out:\" + SetSliderValue(\"Amount\", 0.25) + \" \" + GetSliderValue(\"Amount\"));\n"
        "print(\"out:\" + SetSliderValue(\"Nobody\", 1) + \" \" + GetSliderValue(\"Mute\"));\n"
        "print(\"out:\" + GetEditBoxValue(\"Mute\") + \" \" + GetEditBoxValue(\"Edit\"));\n"
        "string t; bool found = GetEditBoxValue(\"Edit\", t); print(\"out:\" + found + \" \" + t);\n"
        "print(\"out:\" + SetEditBoxValue(\"Edit\", \"abc\") + \" \" + SetEditBoxValue(\"Nobody\", 1.5));");
    // Stops the test here on a wrong count, since the checks below index the list.
    ASSERT_EQ(out.size(), 6u);
    // An int slider drops the fraction: 2.9 is stored as 2, where rounding would give 3.
    EXPECT_EQ(out[0], "true 2");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[1], "true 0.25");
    // Setting an unknown name reports false, while reading a widget that answers no value gives 0.
    EXPECT_EQ(out[2], "false 0");
    // Read as a number, the edit box text "2,5" has its comma taken as a decimal point. The string
    // overload checked next hands the text over unchanged.
    EXPECT_EQ(out[3], "0 2.5");
    EXPECT_EQ(out[4], "true 2,5");
    EXPECT_EQ(out[5], "true false");
    EXPECT_EQ(supplied, "abc");
}

TEST_F(ScriptFunctions, RecentPressesAndHighlightsFollowTheClock) {
    auto* button = new ui::BaseWidget;
    button->Name = "$Button";
    button->Width = 40;
    button->Height = 20;
    ui::AddTopLevelWidget(button);
    button->SendEvent(ui::kEventLeftDown);
    // 400 ms after the press lies within the 0.5 s window; the 200 ms added later make it 600 ms
    // and end it.
    g_now += 400;
    EXPECT_EQ(Run("print(\"out:\" + WasRecentlyPressed(\"$Button\", 0.5) + \" \" + WasRecentlyPressed(\"$Other\", 0.5));"),
              std::vector<std::string>{"true false"});
    g_now += 200;
    EXPECT_EQ(Run("print(\"out:\" + WasRecentlyPressed(\"$Button\", 0.5));"), std::vector<std::string>{"false"});

    // A frame per call, drawn on every frame until its time is up.
    render_testing::RecordingRenderer renderer;
    Run("HighlightUIElement(\"$Button\", 1.0); HighlightUIElement(\"Nobody\", 1.0);");
    // Draws at 0 and 500 ms after the call and leaves the clock at 1000. The extra millisecond
    // below makes it 1001, just past the 1.0 s asked for.
    for (int frame = 0; frame < 2; ++frame) {
        renderer.draws.clear();
        script::DrawScriptHighlights();
        EXPECT_EQ(renderer.draws.size(), 2u) << frame;
        g_now += 500;
    }
    g_now += 1;
    renderer.draws.clear();
    script::DrawScriptHighlights();
    EXPECT_EQ(renderer.draws.size(), 0u);
}

// A tool of a given room that notes its activations.
class RoomTool : public paint::BasicTool {
public:
    explicit RoomTool(const char* room) : room_(room) {}
    bool active = false;
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetRoomName() override { return room_; }

private:
    // The pointer is kept without a copy, so the name must outlive the tool; the tests pass string
    // literals.
    const char* room_;
};

TEST_F(ScriptFunctions, RoomsAreFoundByTheirKeys) {
    RoomTool paintTool("Paint"), sculpt("Sculpt"), voxels("Voxels"), render("Render");
    paint::RegisterTool(&paintTool, "PaintTool");
    paint::RegisterTool(&sculpt, "Sculpt");
    paint::RegisterTool(&voxels, "VOX_SCULPT_TOOL");
    paint::RegisterTool(&render, "RenderTool");
    ui::CollectRooms();
    const int voxelRoom = ui::FindRoomIndex("Voxels"), sculptRoom = ui::FindRoomIndex("Sculpt");
    // Index 0 is also the answer for an unknown name, so a real room at 0 would make the cases
    // below prove nothing.
    ASSERT_GT(voxelRoom, 0);
    // Script names are keys of their own and match by case: "Tweak" leads to the room called
    // "Sculpt", while "Sculpt" itself is unknown.
    const std::pair<const char*, int> cases[] = {
        {"Voxels", voxelRoom}, {"voxels", 0}, {"Tweak", sculptRoom}, {"Sculpt", 0}, {"", 0}, {"UV", 0}};
    for (const auto& [name, room] : cases) EXPECT_EQ(script::RoomIndexOfScriptName(name), room) << name;
    ui::SetCurrentRoomIndex(sculptRoom);
    EXPECT_EQ(Run("print(\"out:\" + IsInRoom(\"Tweak\") + \" \" + IsInRoom(\"Paint\") + \" \" + IsInRoom(\"Bogus\"));"),
              std::vector<std::string>{"true false false"});
    // TearDown does not reset the current room, so the test does it here.
    ui::SetCurrentRoomIndex(0);
}

TEST_F(ScriptFunctions, VoxelCommandsAndVolumes) {
    const std::vector<std::string> out = Run(
        "AddNewVolume(\"sA\"); AddNewVolume(\"sB\"); AddNewVolume(\"sC\");\n"
        "print(\"out:\" + GetCurVolume() + \" \" + CurVolumeIsEmpty() + \" \" + GetCurVolumePolycount());\n"
        "print(\"out:\" + SetCurVolume(\"sB\") + \" \" + GetCurVolume() + \" \" + SetCurVolume(\"none\"));\n"
        "print(\"out:\" + SelectNextVolume(false) + \" \" + GetCurVolume());\n"
        "print(\"out:\" + SelectNextVolume(false) + \" \" + GetCurVolume());\n"
        "RenameCurVolume(\"sZ\"); print(\"out:\" + GetCurVolume());\n"
        "sphere(0); sphere(-3);\n"
        "prim(\"Cube\"); print(\"out:\" + IsSurface());\n"
        "mergeopt(\"[separate=true][skin=2.5]\");");
    ASSERT_EQ(out.size(), 6u);
    // Each added volume becomes the current one, hence the last of the three.
    EXPECT_EQ(out[0], "sC true 0");
    EXPECT_EQ(out[1], "true sB false");
    // Going on from sB to sC also shows that the failed SetCurVolume("none") left sB selected.
    EXPECT_EQ(out[2], "true sC");   // the next entry, the last one included
    EXPECT_EQ(out[3], "false sC");  // nothing after the last
    EXPECT_EQ(out[4], "sZ");
    EXPECT_EQ(out[5], "false");
    ASSERT_NE(voxel::CurrentVolume, nullptr);
    EXPECT_EQ(voxel::CurrentVolume->FindCell(0, 0, 0), nullptr);  // no sphere of radius 0 or less
    EXPECT_NE(voxel::CurrentVoxMode, 38);                          // "Cube" is not "cube"
    EXPECT_TRUE(voxel::MergeToSeparateVolumes);
    EXPECT_FLOAT_EQ(voxel::InSkinThickness, 2.5f);
    // Empty options set defaults instead of keeping what the previous script chose: the thickness
    // goes from 2.5 to 6.0 and separate volumes are switched off.
    Run("mergeopt(\"\"); prim(\"cube\");");
    EXPECT_FALSE(voxel::MergeToSeparateVolumes);
    EXPECT_TRUE(voxel::RespectNegativeVolumes);
    EXPECT_FLOAT_EQ(voxel::InSkinThickness, 6.0f);
    EXPECT_EQ(voxel::CurrentVoxMode, 38);
    EXPECT_EQ(voxel::PrimitiveShapeIndex, 1);
}

}  // namespace

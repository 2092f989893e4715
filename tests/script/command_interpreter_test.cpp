/*
 * Runs command texts through the interpreter and checks their effects on tools, voxel settings,
 * volumes, widgets and the log. A text is either a chain of keywords such as "vox:" and "uv:" or
 * script code, and both routes are covered. The fixture registers three recording tools under the
 * names the keywords look for, and their activations go to one shared log. Much of the state is
 * global, so SetUp resets the tools, the log and the merge options, and tests that change more put
 * it back themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "script/commands.h"
#include "script/start_menu.h"
#include "tests/script/script_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/command_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace {

// The log is a function-local static shared by the tools and outlives a single test, so it must be
// cleared before a text whose activations are to be compared.
std::vector<std::string>& Activated() {
    static std::vector<std::string> log;
    return log;
}

// A tool that notes its activations.
class RecordingTool : public paint::BasicTool {
public:
    // Starts false and stays true until OnDeactivate, so the interpreter can tell that a tool is
    // already current. A test may therefore see no new activation for a keyword naming that tool.
    bool active = false;
    bool IsActive() override { return active; }
    void OnActivate() override {
        active = true;
        Activated().push_back(name.c_str());
    }
    void OnDeactivate() override { active = false; }
};

class CommandTexts : public script_testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The registry is emptied first, so that the keywords find the recording tools and not
        // ones registered earlier.
        paint::ResetToolRegistryForTests();
        for (auto& [tool, name] : {std::pair{&retopo, "RetopoTool"}, std::pair{&uv, "uv_mapper_tool"},
                                   std::pair{&vox, "VOX_SCULPT_TOOL"}})
            paint::RegisterTool(tool, name);
        Activated().clear();
        script::ResetMergeOptions();
        voxel::MergeFromCommand = false;
    }
    void TearDown() override {
        // The registry holds pointers to the fixture's own tool members, which die with the
        // fixture, so it must be emptied here.
        paint::ResetToolRegistryForTests();
        ui::ClearTopLevelWidgets();
        voxel::CurrentVolume = nullptr;
        ScriptTest::TearDown();
    }
    RecordingTool retopo, uv, vox;
};

TEST_F(CommandTexts, KeywordsRunInTheirTestOrderWithOneCharacterSkipped) {
    struct Case {
        const char* text;
        std::vector<std::string> tools;
    };
    // The rows fit a pass that tests "retopo:" before "uv:" and then skips one character.
    // "retopo:uv:" matches both in one pass. In "uv:;retopo:" the skip uses up the ';', while in
    // "uv:retopo:" it takes the 'r' and leaves "etopo:", which matches nothing.
    const Case cases[] = {
        {"uv:;retopo:", {"uv_mapper_tool", "RetopoTool"}},
        {"uv:retopo:", {"uv_mapper_tool"}},  // the skip lands inside "retopo:"
        {"retopo:uv:", {"RetopoTool", "uv_mapper_tool"}},
        {"merge:", {}},
        {"bass:", {}},
        {"", {}},
        {"nothing at all;", {}},
    };
    for (const Case& c : cases) {
        Activated().clear();
        script::InterpretCommandText(c.text);
        EXPECT_EQ(Activated(), c.tools) << c.text;
    }
    EXPECT_FALSE(voxel::MergeFromCommand);  // "merge:" counts only after "vox:"
}

TEST_F(CommandTexts, VoxelModesOfTheKeywords) {
    struct Case {
        const char* text;
        int mode, shape;
    };
    const Case cases[] = {
        {"repair:vox:bass:", 25, -1},
        {"repair:undercut:", 26, -1},
        {"vox:prim:cubes", 38, 1},  // the shape word counts by its beginning
        {"vox:prim:gear", 38, 8},
    };
    // The repair import asks for a model: none is chosen.
    testing_support::ScriptedDialogs dialogs;
    // An empty answer stands for a cancelled dialog. The repair rows still expect their mode, so
    // the mode doesn't depend on a file being chosen.
    dialogs.file = [](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{}; };
    for (const Case& c : cases) {
        voxel::CurrentVoxMode = 0;
        // -1 is reset for each row, so an expected shape of -1 means that the text left the shape
        // alone. "cubes" gives 1 because it begins with the word for that shape.
        voxel::PrimitiveShapeIndex = -1;
        script::InterpretCommandText(c.text);
        EXPECT_EQ(voxel::CurrentVoxMode, c.mode) << c.text;
        EXPECT_EQ(voxel::PrimitiveShapeIndex, c.shape) << c.text;
    }
}

TEST_F(CommandTexts, CmdClicksTheNamedWidgetOrLogsTheFailure) {
    // Static, because the callback below is turned into a plain function pointer by the unary plus
    // and so can't capture a local. It keeps its contents if the test is repeated in one run,
    // hence the clear.
    static std::vector<int> events;
    events.clear();
    auto* w = new ui::BaseWidget;
    w->Name = "Target";
    for (int e : {ui::kEventLeftDown, ui::kEventLeftUp})
        w->SetCallback(e, ui::NewCallback(w, +[](int event) {
                           events.push_back(event);
                           return false;
                       }, e));
    ui::AddTopLevelWidget(w);
    script::InterpretCommandText("cmd:Target;cmd:Nobody");
    // One click must give a press followed by a release, in that order. The unknown name after it
    // is logged as a failure and doesn't undo the first command.
    EXPECT_EQ(events, (std::vector<int>{ui::kEventLeftDown, ui::kEventLeftUp}));
    EXPECT_TRUE(Logged("Command failed: Nobody"));
}

TEST_F(CommandTexts, MergeOptionsFollowTheMergeKeyword) {
    script::InterpretCommandText("vox:merge:[voxelize=false][separate=true]m.obj");
    // The option is the reverse of the flag: voxelize=false sets MergeWithoutVoxelizing to true.
    EXPECT_TRUE(voxel::MergeWithoutVoxelizing);
    EXPECT_TRUE(voxel::MergeToSeparateVolumes);
    // The text doesn't name this option, so true is its value when nothing is said.
    EXPECT_TRUE(voxel::RespectNegativeVolumes);
    EXPECT_TRUE(voxel::MergeFromCommand);
    EXPECT_EQ(voxel::CurrentVoxMode, 31);

    // An unclosed "[skin=" ends the whole text (the voxel tool stays current).
    Activated().clear();
    script::InterpretCommandText("vox:merge:[skin=3.5;uv:");
    // The number is still read up to the ';', giving 3.5, but the missing ']' makes the rest part
    // of the option, so "uv:" never runs.
    EXPECT_FLOAT_EQ(voxel::InSkinThickness, 3.5f);
    EXPECT_TRUE(Activated().empty());
}

TEST_F(CommandTexts, ScriptCodeRunsAsTheBodyOfMain) {
    script::InterpretCommandText("print(\"snippet ran\");");
    // The text has no main of its own; the statement runs because the interpreter wraps it in one.
    EXPECT_NE(ScriptLog().find("snippet ran"), std::string::npos);
    EXPECT_TRUE(Logged("Interpreting command: print(\"snippet ran\");"));
    // A keyword before code does not save it: the whole text is script.
    testing_support::ModalAnswers answers({1});
    Activated().clear();
    script::InterpretCommandText("uv:print(\"mixed\");");
    EXPECT_TRUE(Activated().empty());
    EXPECT_EQ(answers.asked.size(), 1u);  // its build errors
    // Long names are refused, not copied.
    script::InterpretCommandText("script:" + std::string(300, 'x'));
    // The message gives the length of the name, 300 here and 40 below, so the check also shows
    // that the whole name was measured.
    EXPECT_TRUE(Logged("a script file name of 300 characters"));
    script::InterpretCommandText("activate:" + std::string(40, 'M') + ";");
    EXPECT_TRUE(Logged("a mode name of 40 characters"));
}

TEST_F(CommandTexts, VoxSphereAddsAVolumeWithOneDabAtTheOrigin) {
    // The volume list is global and may already hold volumes, so the test compares with the count
    // before the command, not with a fixed number.
    const int before = voxel::VolumeList.Count();
    script::InterpretCommandText("vox:sphere:40;");
    EXPECT_EQ(Activated(), std::vector<std::string>{"VOX_SCULPT_TOOL"});
    ASSERT_EQ(voxel::VolumeList.Count(), before + 1);
    voxel::VolumeObject* v = voxel::CurrentVolume;
    ASSERT_NE(v, nullptr);
    // The sphere fills the cells at its centre and none far beyond its radius.
    EXPECT_NE(v->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(v->FindCell(20, 0, 0), nullptr);
}

TEST_F(CommandTexts, SurfKeywordPutsTheNewVolumeIntoSurfaceMode) {
    script::InterpretCommandText("vox:sphere:40;surf:");
    voxel::VolumeObject* v = voxel::CurrentVolume;
    ASSERT_NE(v, nullptr);
    // The same sphere without "surf:" stays at mode 0, as the surface cache test below asserts, so
    // a nonzero mode comes from the keyword.
    EXPECT_NE(v->surfaceMode, 0);
    voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->VoxSurf);
    // The branch's checkbox agrees, so the layer panel changes nothing back.
    EXPECT_TRUE(b->syncedSurface);
}

TEST_F(CommandTexts, AnOpenedPageEatsTheFirstLetterOfTheNextKeyword) {
    testing_support::PutFile(root, "page.xml",
                             "<mitem><Width>100</Width><Height>50</Height><Items><mitem><Text>A</Text></mitem>"
                             "</Items></mitem>");
    float rect[4] = {0, 0, 800, 600};
    // The page opens under the interface root, which is dereferenced below, so the roots must
    // exist before the text runs.
    ui::CreateWidgetRoots(rect);
    const std::string page = root + "/page.xml";
    // The ';' ends the path, and the one-character skip then takes the 'u', leaving "v:", which is
    // no keyword. With ";;" further down, the skip takes the second ';' and "uv:" survives.
    script::InterpretCommandText("open:" + page + ";uv:");
    EXPECT_TRUE(Activated().empty());
    ASSERT_NE(ui::InterfaceRoot()->FindChild("STARTMENU", false), nullptr);
    script::InterpretCommandText("open:" + page + ";;uv:");
    EXPECT_EQ(Activated(), std::vector<std::string>{"uv_mapper_tool"});
}

// A model merged from a command text, placed without rotation or scale, comes
// in at the scene's scale, as one merged through the menu does.
TEST_F(CommandTexts, MergedModelTakesTheSceneScale) {
    testing_support::PutFile(root, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The fixture's TearDown doesn't restore the scene's scale and shift, so they are kept here
    // and put back after the loop.
    const float savedScale = scene::AppScene.DisplayScale;
    const comms::cVec3 savedShift = scene::AppScene.ModelShift;
    struct Case {
        const char* text;
        float sceneScale, expected;
    };
    // The keyword and the script function must give the same result. A scene scale of 2.5 should
    // appear as 2.5 on the diagonal of the placement matrix.
    const Case cases[] = {
        {"vox:merge:tri.obj", 2.5f, 2.5f},
        {"merge(\"tri.obj\");", 0.5f, 0.5f},
        {"vox:merge:tri.obj", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        voxel::VoxelSculptTool& tool = voxel::GetVoxelTool();
        // Each row starts from identity, so a scale left by the previous row can't carry over into
        // this one.
        tool.CHandler.CP.placement[3] = comms::cMat4::Identity;
        scene::AppScene.DisplayScale = c.sceneScale;
        scene::AppScene.ModelShift = comms::cVec3(3, -2, 7);
        script::InterpretCommandText(c.text);
        const comms::cMat4& m = tool.CHandler.CP.placement[3];
        // Elements 0, 5 and 10 are the matrix diagonal, so equal values there mean a uniform
        // scale. Element 1 lies off the diagonal and stays 0 without rotation.
        EXPECT_FLOAT_EQ(m.m[0], c.expected) << c.text;
        EXPECT_FLOAT_EQ(m.m[5], c.expected) << c.text;
        EXPECT_FLOAT_EQ(m.m[10], c.expected) << c.text;
        EXPECT_FLOAT_EQ(m.m[1], 0.0f) << c.text;
        // 7 is the z of the ModelShift set above, so a scaled merge takes the scene's shift as
        // well. The row with scale 1 makes no claim about the position.
        if (c.sceneScale != 1.0f) EXPECT_FLOAT_EQ(tool.CHandler.CP.Pos.z, 7.0f) << c.text;
    }
    scene::AppScene.DisplayScale = savedScale;
    scene::AppScene.ModelShift = savedShift;
    // The merge object and its placement go, so later tests start without one.
    voxel::FreePlacementMesh();
    voxel::GetVoxelTool().CHandler.CP.placement[3] = comms::cMat4::Identity;
    voxel::GetVoxelTool().CHandler.CP.Pos = comms::cVec3(0, 0, 0);
    voxel::CurrentVoxMode = 0;
}

// A script's switch to surface mode asks nothing: a volume's surface cache is
// given back and dropped without the colour question.
TEST_F(CommandTexts, SurfaceModeFromAScriptDropsTheCacheWithoutAQuestion) {
    script::InterpretCommandText("vox:sphere:40;");
    voxel::VolumeObject* v = voxel::CurrentVolume;
    ASSERT_NE(v, nullptr);
    // Checked beforehand, so that the nonzero mode at the end can only be the work of the script.
    ASSERT_EQ(v->surfaceMode, 0);
    // The volume takes over this cache and the test never deletes it; the mode switch is expected
    // to leave the pointer null.
    v->surfaceCache = new voxel::SurfaceCache();
    // An answer is prepared only so that an unexpected question would be recorded in asked, which
    // must stay empty.
    testing_support::ModalAnswers answers({2});
    script::InterpretCommandText("SetCurVolumeMode(true, true);");
    EXPECT_TRUE(answers.asked.empty()) << (answers.asked.empty() ? "" : answers.asked[0]);
    EXPECT_EQ(v->surfaceCache, nullptr);
    EXPECT_NE(v->surfaceMode, 0);
}

}  // namespace

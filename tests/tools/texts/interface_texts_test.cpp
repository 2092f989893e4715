// Every text key that the interface asks for while the real program builds
// it has an entry in "Languages/English.xml": the program runs on a fresh
// user data folder with a model named on the command line (so the import
// question is asked), and a script walks every room, opens every panel of the
// Windows menu and every menu of the bar, shows the preferences dialog on
// each of its pages and builds the parameter dialogs of the commands. The
// text lookup keeps every key it did not find in the current table (with
// the English file as "text.xml", the current table starts as the English
// one), so what it added by the end is the list of keys that the interface
// showed as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "io/exchange/import_questions.h"
#include "io/exchange/import_settings.h"
#include "io/exchange/resize_records.h"
#include "paint/layers/colour_adjustments.h"
#include "paint/layers/layer_smoothing.h"
#include "paint/layers/layer_utilities.h"
#include "paint/bake/bake_params.h"
#include "paint/fill/fill_patterns.h"
#include "paint/fill/fill_tool.h"
#include "paint/tools/texture_layout_tools.h"
#include "paint/tools/tool_registry.h"
#include "paint/tools/basic_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/model/uv_tool_records.h"
#include "script/script_engine.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/file_commands/upload_params.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/file_commands/vdisp_params.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/generated_objects.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/object_panels.h"
#include "ui/menus/menu_commands.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "ui/menus/room_commands.h"
#include "ui/menus/scene_units.h"
#include "ui/menus/voxel_imports.h"
#include "ui/options/options_dialog.h"
#include "voxel/core/surface_holes.h"
#include "voxel/data/raw_voxels.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/curve_element.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/param_records.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/settings/turntable.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/tool/room_services.h"
#include "voxel/cells/surface_smooth.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::Script;

// A small model with texture coordinates.
constexpr const char* kModel =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

// Builds the dialog panel of one record, as the modal dialog does.
void BuildRecordPanel(BaseClass* object) {
    ui::BaseWidget container;  // its widgets go with it
    container.Width = 525 - 24;
    container.Height = 1000;
    ui::PanelRect rect{4, 0, 525 - 24 - 4, 0};
    ui::BuildClassPanel(&container, rect, "", nullptr, object, object, nullptr, nullptr);
}

template <class T>
void BuildRecordPanelOf() {
    T record;
    BuildRecordPanel(&record);
}

template <class... T>
void BuildRecordPanels() {
    (BuildRecordPanelOf<T>(), ...);
}

// The parameter records that the commands show in their dialogs.
void BuildDialogRecords() {
    BuildRecordPanels<
        voxel::TurnScr, voxel::TurnYT, voxel::VoxShaderParams, voxel::CurvePeriod, voxel::ImportVoxParams,
        voxel::NewShaderParams, voxel::ExShaderParam, voxel::NewShaderParam, voxel::ResampleParams,
        voxel::DecimationParams, voxel::QuadranParams, voxel::QuadranParams2, voxel::ShowSurfHintClass,
        voxel::SmoothParams, voxel::CloudParams, voxel::DenseParam, voxel::HullParams, voxel::ExtrudeParams,
        voxel::CurvImpParam, voxel::ReqPoly, voxel::BakeLen, voxel::ShellParams, voxel::MergeParams,
        voxel::ExportVoxParams, voxel::SplContainer, voxel::InputContourLength, voxel::RenderParams,
        voxel::ExtraLight, voxel::TSmooth, voxel::FreeFormPrim, paint::DepthClamper, paint::RemoveSpikes,
        paint::ChannelsCopier, paint::LayerOpSmooth, paint::LayerOpSharpen, paint::CorrectBrightContrast,
        paint::CorrectCMYK, paint::CorrectRGB, paint::CorrectHSV, paint::CorrectGamma, paint::TransformColorSpace,
        paint::BakeParams, io::TempResize, paint::uv_shift, io::ImpUV2, io::ImpUVSet2, ui::ImagePlaneParams,
        ui::SceneUnitsClass, ui::ScaleCorrespondenceClass, ui::SLMapParams, ui::ImAsMeshParam, ui::SelUV,
        ui::VDispParams, ui::ScrUploadParams, paint::SelMtl2, paint::SelObj2, ui::SelMtl, ui::SelObj, scene::uv_smoothing,
        io::AskAboutUV_class, io::AskAboutUVPatch_class, io::AskAboutUV_Ptex, io::DPSettings>();
    // The fill patterns' own rows, which the fill panel shows below the pattern's choice.
    BuildRecordPanels<paint::SimpleNoise, paint::GaussianNoise, paint::FractalNoise, paint::FractalNoise2,
                      paint::FractalNoise3, paint::FractalNoise4, paint::SinualShape, paint::StepsShape,
                      paint::SawShape, paint::HexShape, paint::RandSpheresShape, paint::FractalPores,
                      paint::FractalPimples, paint::FractalWood1, paint::FractalWood2, paint::FractalWood3,
                      paint::CustomPattern>();
}

// Every menu of the tree under w.
void CollectMenus(ui::BaseWidget* w, std::vector<ui::TextMenu*>& menus) {
    if (!w) return;
    for (ui::BaseWidget* c : w->Children) {
        if (!c || c->Dead) continue;
        if (c->GetWidgetTypeId() == ui::kTypeTextMenu) menus.push_back(static_cast<ui::TextMenu*>(c));
        CollectMenus(c, menus);
    }
}

// Looked up, but not a key that needs an entry: a text with a blank (shown as
// written), a number (the fit legend's distances), a file name key (shown as
// the name: the language list), the links menu that only some language files
// define.
bool IsTextKey(const std::string& key) {
    std::string value = key;
    if (value.size() > 5 && value.compare(value.size() - 5, 5, "_HINT") == 0) value.resize(value.size() - 5);
    if (!value.empty() && value.find_first_not_of("-.0123456789") == std::string::npos) return false;
    return key.find(' ') == std::string::npos && key.find(".XML") == std::string::npos &&
           key.rfind("@ADV_MENU", 0) != 0 && key.rfind("@ADG_ITEM", 0) != 0;
}

// The tool icons of the tree under w without a hint: an icon is named "$"
// and its tool's hint key, so a tool without one leaves the name "$".
void CollectToolsWithoutHint(ui::BaseWidget* w, const std::string& room, std::set<std::string>& out) {
    if (!w) return;
    for (ui::BaseWidget* c : w->Children) {
        if (!c || c->Dead || !c->IsVisible()) continue;
        if (c->Name == "$") out.insert(room);
        CollectToolsWithoutHint(c, room, out);
    }
}

class InterfaceTexts : public road::ProgramRun {};

// One step of the script, then frames of the program's own; the pointer
// moves a little each frame, so the program's idle pause never waits.
void Then(Script& script, std::function<void()> f, int frames) {
    static int turn = 0;
    auto jiggle = [] {
        ++turn;
        road::Post(win32::WM_MOUSEMOVE, 0, 600 + 8 * (turn % 2), 500);
    };
    script.Do([f, jiggle] {
        jiggle();
        f();
    });
    for (int i = 0; i < frames; ++i) script.Do(jiggle);
}

TEST_F(InterfaceTexts, EveryTextTheInterfaceAsksForHasAnEnglishEntry) {
    if (user.empty()) return;  // skipped
    // The interface language chosen before: no first-start language box.
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    const std::string obj = user + "/quad.obj";
    std::ofstream(obj) << kModel;
    testing_support::ModalAnswers answers({1});  // every question answered with its first button
    // A tool chosen may ask for a file (an image to work with): cancelled.
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{}; };

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    Then(*script, [] {}, 2);
    // Each room with two frames of its own; then the tools it lists are
    // looked at.
    int frame = 0;
    std::set<std::string> roomsWithToolsWithoutHint;
    script->Until([&frame, &roomsWithToolsWithoutHint] {
        const int room = frame / 2;
        const bool switching = frame++ % 2 == 0;
        road::Post(win32::WM_MOUSEMOVE, 0, 600 + 8 * (frame % 2), 500);
        if (!switching) return false;
        if (room > 0)
            CollectToolsWithoutHint(ui::InterfaceRoot(), ui::Rooms()[size_t(room - 1)].key, roomsWithToolsWithoutHint);
        if (room >= int(ui::Rooms().size())) return true;
        ui::SwitchRoom(room);
        return false;
    });
    Then(*script, [] {
        for (int code = 0; code < ui::kPanelNumbers; ++code) ui::ShowPanelByNumber(code);
        script::ShowStartMenu();
        ui::PopUpPanelAtPointer(voxel::VoxTreePanel());
        ui::ShowPickerPanel();
        ui::ShowPaletteCommand();
    }, 1);
    Then(*script, [] {
        std::vector<ui::TextMenu*> menus;
        CollectMenus(ui::InterfaceRoot(), menus);
        for (ui::TextMenu* m : menus) m->Open(ui::TextMenu::kOpenByClick);
    }, 1);
    for (int page : {ui::kOptionsGeneral, ui::kOptionsViewport, ui::kOptionsBrushing, ui::kOptionsMouse3D,
                     ui::kOptionsTheme, ui::kOptionsBorders})
        Then(*script, [page] {
            ui::OptionsPageMask() = ui::kOptionsEveryPage | page;
            ui::ShowOptionsDialog();
        }, 0);
    Then(*script, BuildDialogRecords, 0);
    // Every tool of the Voxels room's tool column chosen in turn, in voxel
    // and in surface mode, each with frames for its own panel to be built
    // and shown (the commands at the list's end are left alone: they act).
    Then(*script, [] { ui::SwitchRoom(ui::FindRoomIndex("Voxels")); }, 3);
    struct ToolWalk {
        int entry = 0, frame = 0, pass = 0;
        bool keptSurface = false;
    };
    auto walk = std::make_shared<ToolWalk>();
    script->Until([walk] {
        road::Post(win32::WM_MOUSEMOVE, 0, 600 + 8 * (walk->frame % 2), 500);
        if (walk->frame++ % 3 != 0) return false;
        voxel::VolumeObject* volume = voxel::CurrentVolume;
        paint::BasicTool* tool = paint::GetActiveTool();
        if (!volume || tool != static_cast<paint::BasicTool*>(&voxel::GetVoxelTool())) return false;
        Enumerator* list = tool->GetModeList();
        const std::set<std::string> commands = {"IncRes", "Resample", "Clear", "SmAll"};
        while (walk->entry < list->GetCount() && commands.count(list->GetName(walk->entry))) ++walk->entry;
        if (walk->entry < list->GetCount()) {
            ui::SelectToolMode(walk->entry++);
            return false;
        }
        if (walk->pass++ == 0) {
            walk->keptSurface = volume->surfaceMode != 0;
            volume->surfaceMode = walk->keptSurface ? 0 : 1;
            walk->entry = 0;
            return false;
        }
        volume->surfaceMode = walk->keptSurface ? 1 : 0;
        ui::SelectToolMode(0);
        return true;
    });
    // The parameter panel of every registered tool, as its room shows it.
    Then(*script, [] {
        for (int i = 0; i < paint::ToolCount(); ++i)
            if (paint::BasicTool* tool = paint::ToolAt(i)) BuildRecordPanel(tool);
        // The voxel tool shows the members of its current mode only: once
        // more with the members of every mode.
        voxel::VoxelSculptTool& voxels = voxel::GetVoxelTool();
        voxels.SavingAllMembers = 1;
        BuildRecordPanel(&voxels);
        voxels.SavingAllMembers = 0;
        // Every brush of the voxel room's extensions (the surface brushes
        // among them) with the rows of its own panel.
        for (int i = 0; i < voxel::VoxelExtensionCount(); ++i)
            if (voxel::VoxelExtension* extension = voxel::VoxelExtensionAt(i)) BuildRecordPanel(extension);
        // The fill panel with a pattern chosen shows the pattern's rows too.
        const int pattern = paint::FillTool::DistortionType;
        paint::FillTool::DistortionType = 1;
        if (paint::BasicTool* fill = paint::FindToolByName("FillTool")) BuildRecordPanel(fill);
        paint::FillTool::DistortionType = pattern;
    }, 0);
    const int code = Run(obj, script);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Script::stoppedAt, Script::stepCount) << "the script did not get through";
    ASSERT_FALSE(answers.asked.empty());
    EXPECT_EQ(roomsWithToolsWithoutHint, std::set<std::string>{}) << "rooms that list a tool without a hint";

    std::set<std::string> english;
    for (int i = 0; i < ui::EnglishTextTable().Count(); ++i)
        if (const ui::TextItem* item = ui::EnglishTextTable()[i]) english.insert(item->ID.c_str());
    ASSERT_GT(english.size(), 100u);
    std::set<std::string> missing;
    for (int i = 0; i < ui::CurrentTextTable().Count(); ++i)
        if (const ui::TextItem* item = ui::CurrentTextTable()[i])
            if (!english.count(item->ID.c_str()) && IsTextKey(item->ID.c_str())) missing.insert(item->ID.c_str());
    std::string list;
    for (const std::string& m : missing) list += "  " + m + "\n";
    EXPECT_EQ(list, "") << missing.size() << " keys without an entry in data/Languages/English.xml:\n" << list;
}

}  // namespace

// The panels each room shows, in the whole program: a model opened from the
// command line, a paint tool with a panel of its own chosen, then every
// room in turn, as a person goes through the room tabs. A room shows the
// panels of its own tools; what another room opened is put away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "comms/io/image_codecs.h"
#include "comms/widgets/widget.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/retopo_room_tool.h"
#include "platform/win32/window.h"
#include "scene/model/paint_scene.h"
#include "tests/support/frame_driver.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/sphere_obj.h"
#include "ui/kit/docking.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/layers_panel.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"

int QuillomProgramMain(int argc, char** argv);  // the program entry, compiled here under this name

namespace {


bool ShownUpTo(const ui::BaseWidget* w) {
    for (; w; w = w->GetParentWidget())
        if (!w->IsVisible()) return false;
    return true;
}

// The named panels the person sees: the shown panels of the shown dock
// windows, floating or docked.
void CollectShownPanels(const ui::BaseWidget* root, std::set<std::string>& out) {
    if (!root) return;
    for (const ui::BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->GetWidgetTypeId() == ui::kTypeDockableHeader) {
            if (!ShownUpTo(c)) continue;
            for (const ui::FrameWidget* p : ui::TabPanels(c))
                if (p->IsVisible() && !p->Name.empty()) out.insert(p->Name);
        } else {
            CollectShownPanels(c, out);
        }
    }
}

// The texts of the shown buttons and labels that their widgets cut short
// ("Pack without tu..."): "text (text width in room) name", one per widget.
// A combo box sizes its caption when it paints (its width less the arrow's
// 16), so a caption is measured against that.
void CollectCutTexts(const ui::BaseWidget* root, std::vector<std::string>& out) {
    if (!root || root->Dead || !root->IsVisible()) return;
    // The pen bar is a row that runs past a narrow window, not a panel.
    if (root == ui::PenBarWidget()) return;
    if (const auto* t = dynamic_cast<const ui::TextWidget*>(root);
        t && !t->Text.empty() && t->WrapWidth >= 10000 && t->ScreenX > -500) {
        const ui::BaseWidget* up = t->GetParentWidget();
        const bool caption = up && up->GetWidgetTypeId() == ui::kTypeComboBox;
        const float width = caption ? up->Width - 16 : t->Width;
        const float room = width - 2 - t->TextInset - t->IconInset;
        const int text = app::MeasureTextWidth(t->Text.c_str());
        const bool blank = t->Text.find_first_not_of(' ') == std::string::npos;
        if (!blank && float(text) > room) {
            char line[64];
            std::snprintf(line, sizeof line, " (%d in %d) ", text, int(room));
            out.push_back("\"" + t->Text + "\"" + line + t->Name);
        }
    }
    for (const ui::BaseWidget* c : root->Children) CollectCutTexts(c, out);
}

struct RoomWalk : comms::cWidget {
    static constexpr int kStart = 25, kFramesPerRoom = 8;
    int frames = 0;
    size_t next = 0;
    std::vector<std::function<void()>> steps;
    std::vector<std::pair<int, std::set<std::string>>> seen;  // room, panels shown there
    std::vector<std::string> hints;                           // the hint line there
    std::vector<std::vector<std::string>> cut;                // texts cut short there
    int faces = 0;

    void Look() {
        std::set<std::string> shown;
        CollectShownPanels(ui::MainWindowWidget(), shown);
        CollectShownPanels(ui::DockRoot(), shown);
        seen.push_back({ui::CurrentRoom(), shown});
        std::vector<std::string> cutHere;
        CollectCutTexts(ui::InterfaceRoot(), cutHere);
        CollectCutTexts(ui::MainWindowWidget(), cutHere);
        CollectCutTexts(ui::DockRoot(), cutHere);
        cut.push_back(cutHere);
        hints.push_back(ui::HintRoot() ? ui::HintRoot()->Hint : std::string());
        // The layer docks' window, and the bottom of the bars above the view
        // (menus, pen bar, room tabs with the navigation icons and "View").
        if (const ui::BaseWidget* layers = ui::LayersDock())
            if (const ui::BaseWidget* window = layers->GetParentWidget(); window && ShownUpTo(window)) {
                layersTop = std::min(layersTop, window->ScreenY);
                layersRight = std::max(layersRight, window->ScreenX + window->Width);
            }
        if (const ui::BaseWidget* dock = ui::DockRoot()) barsBottom = dock->ScreenY;
        viewRight = ui::GetViewRect().width;
    }
    float layersTop = 1e9f, layersRight = -1e9f, barsBottom = 0, viewRight = 0;
    void Stay() {
        for (int wait = 1; wait < kFramesPerRoom; ++wait) steps.push_back([] {});
        steps.push_back([this] { Look(); });
    }
    RoomWalk() {
        steps.push_back([this] {
            faces = scene::AppScene.Faces.NValues;
            paint::ActivateToolByName("ChangeColor");
            ui::ShowPanelByNumber(9);  // Windows > Pens
        });
        Stay();
        // Paint, then UV, Retopo, Sculpt, Voxels, Render and back to Paint
        // and Retopo, by the rooms' tabs.
        // In the sculpt room the interface is built anew (as the options,
        // a scheme or a retopology merge ask): the layer docks made again
        // stay out of that room and come back in the paint room.
        for (const char* room : {"UV", "Retopo", "Sculpt", "Voxels", "Render", "Paint", "Retopo"}) {
            steps.push_back([room] { ui::SwitchRoom(ui::FindRoomIndex(room)); });
            if (std::string(room) == "Sculpt") steps.push_back([] { app::Frame().rebuildRequest = true; });
            Stay();
        }
    }
    void OnRender() override {
        testing_support::KeepTheProgramAwake();
        ++frames;
        if (frames < kStart) return;
        // The walk starts once the model is open with its layer docks.
        if (next == 0 && !(ui::LayersDock() && scene::AppScene.CurrentLayerId != -1) && frames < kStart + 2000)
            return;
        if (next < steps.size()) {
            const std::function<void()> step = steps[next++];
            step();
        } else {
            win32::PostQuitMessage(0);
        }
    }
};

// The whole program run with a sphere named on its command line, from a
// user folder of its own, the walk added as a frame widget: the import box
// takes its defaults and the question at exit is answered "No" (do not
// save). `read` takes the walk's findings before the walk goes; the
// program's folder, hooks and user folder are put back after.
void RunWithASphere(comms::cWidget* walk, const char* folderPrefix, const std::function<void()>& read) {
    const std::string user = testing_support::MakeTempDir(folderPrefix);
    setenv("QUIL_FILES_PATH", user.c_str(), 1);
    comms::InstallMediaCodecs();
    testing_support::PutFile(user, "text.xml",
                             testing_support::ReadFile(std::string(QUIL_APP_DIR) + "/Languages/English.xml"));
    testing_support::PutFile(user, "sphere.obj", testing_support::UvSphereObj(24, 12));
    const std::string savedFolder = comms::cIO::GetProgramFolder().text;
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
    const hooks::Table savedHooks = hooks::Get();
    {
        testing_support::ModalAnswers answers({1, 2});
        comms::AddWidget(walk, 4);
        std::string model = user + "/sphere.obj";
        char name[] = "QuillomGLS";
        char* argv[] = {name, model.data(), nullptr};
        EXPECT_EQ(QuillomProgramMain(2, argv), 0);
        comms::UseProcessAffinity();
        read();
        comms::RemoveWidget(walk, true);
    }
    hooks::Get() = savedHooks;
    comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
    comms::cWinMain_Reset();
    unsetenv("QUIL_FILES_PATH");
    testing_support::RemoveTree(user);
}

TEST(ProgramRooms, EachRoomShowsItsOwnPanelsAndPutsAwayTheOthers) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    RoomWalk* walk = new RoomWalk;
    std::vector<std::pair<int, std::set<std::string>>> seen;
    std::vector<std::string> hints;
    std::vector<std::vector<std::string>> cut;
    int faces = 0;
    float layersTop = 0, layersRight = 0, barsBottom = 0, viewRight = 0;
    RunWithASphere(walk, "quil_rooms_", [&] {
        seen = walk->seen;
        hints = walk->hints;
        cut = walk->cut;
        faces = walk->faces;
        layersTop = walk->layersTop, layersRight = walk->layersRight, barsBottom = walk->barsBottom;
        viewRight = walk->viewRight;
    });

    EXPECT_GT(faces, 0) << "the model did not open";
    // The layer docks open below the bars and inside the window.
    EXPECT_GT(barsBottom, 0.0f);
    EXPECT_GE(layersTop, barsBottom);
    EXPECT_LE(layersRight, viewRight);
    ASSERT_EQ(seen.size(), 8u);
    const std::vector<std::string> walked = {"Paint", "UV", "Retopo", "Sculpt", "Voxels", "Render", "Paint", "Retopo"};
    // The panels that belong to one room: each room's tool parameters, the
    // UV preview and the retopology groups.
    std::map<std::string, std::string> owner = {{"UV_PREV", "UV"}, {"RetopoGroups", "Retopo"}};
    for (const std::string& room : walked) owner["TOOL_PARAM" + std::to_string(ui::FindRoomIndex(room.c_str()))] = room;
    for (size_t i = 0; i < seen.size(); ++i) {
        const std::string room = walked[i];
        const std::set<std::string>& shown = seen[i].second;
        std::string list;
        for (const std::string& n : shown) list += " " + n;
        SCOPED_TRACE(room + " shows:" + list);
        EXPECT_EQ(seen[i].first, ui::FindRoomIndex(room.c_str()));
        for (const std::string& n : shown) {
            const auto o = owner.find(n);
            if (o != owner.end()) {
                EXPECT_EQ(o->second, room) << n << " is another room's panel";
            }
        }
        // The room's tools show their own panels: the tools with panels of
        // parameters (the paint room's Change colour at first; coming back,
        // the room's first tool, Draw, has none; nor has the sculpt room's
        // first brush), the UV preview, the groups and the volumes.
        const std::string params = "TOOL_PARAM" + std::to_string(ui::FindRoomIndex(room.c_str()));
        const bool withParams = room == "UV" || room == "Render" || (room == "Paint" && i == 0);
        EXPECT_EQ(shown.count(params), withParams ? 1u : 0u) << params;
        EXPECT_EQ(shown.count("UV_PREV"), room == "UV" ? 1u : 0u);
        EXPECT_EQ(shown.count("RetopoGroups"), room == "Retopo" ? 1u : 0u);
        if (room == "Voxels") {
            EXPECT_EQ(shown.count("VoxTree"), 1u);
        }
        // The pens that the person opened in the paint room stay there.
        EXPECT_EQ(shown.count("Pen"), room == "Paint" ? 1u : 0u);
        // The layers opened with the model, and stay in its room.
        EXPECT_EQ(shown.count("Layers"), room == "Paint" ? 1u : 0u);
    }
    // Every room's buttons and labels fit their texts (or wrap them).
    ASSERT_EQ(cut.size(), seen.size());
    for (size_t i = 0; i < cut.size(); ++i)
        for (const std::string& text : cut[i]) ADD_FAILURE() << walked[i] << " cuts " << text;
    // The render room's hint line tells of its own work, not of painting
    // (the paint room, back with Draw, shows the paint text).
    ASSERT_EQ(hints.size(), seen.size());
    EXPECT_FALSE(hints[5].empty());
    EXPECT_EQ(hints[5].find("_HINT"), std::string::npos) << "an untranslated key: " << hints[5];
    EXPECT_NE(hints[5], hints[6]) << "the render room shows the paint room's hint";
}

// The UV preview in the UV room after the retopology room: the retopology
// tool (in its own mode, or in one of its UV modes, which show the preview
// there too) was current, then the UV room's tab. At each visit: every live
// panel "UV_PREV", a hidden one too, and the left edge of the window it
// stands in, against the right edge of the room's tool column.
struct PreviewLook {
    int room = -1;
    int live = 0, shown = 0;
    float left = 1e9f;          // the leftmost shown preview window
    float columnRight = -1e9f;  // the "ToolsColumn" widget's right edge
};

void CollectPreviews(const ui::BaseWidget* root, PreviewLook& look) {
    if (!root || root->Dead) return;
    for (const ui::BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == "UV_PREV" && c->GetWidgetTypeId() != ui::kTypeDockableHeader) {
            ++look.live;
            if (ShownUpTo(c)) {
                ++look.shown;
                const ui::BaseWidget* window = c;
                for (const ui::BaseWidget* up = c; up; up = up->GetParentWidget())
                    if (up->GetWidgetTypeId() == ui::kTypeDockableHeader) window = up;
                look.left = std::min(look.left, window->ScreenX);
            }
        }
        CollectPreviews(c, look);
    }
}

// One visit: the room, how it is reached, and the retopology tool's work
// mode set then.
enum class Reach {
    Tab,   // the room's tab
    Tool,  // the retopology tool activated from the paint room, as the
           // automatic retopology does
    Mode,  // staying in the room, only the work mode changes (the tool
           // column is measured anew for the mode's lists)
};
struct PreviewVisit {
    const char* room;
    Reach how;
    int retopoMode;  // 3 "Select": no preview there; 1 "Mark seams": shown
};

const PreviewVisit kPreviewVisits[] = {
    {"Retopo", Reach::Tool, 3}, {"UV", Reach::Tab, 3},  {"Retopo", Reach::Tab, 3}, {"UV", Reach::Tab, 3},
    {"Retopo", Reach::Tab, 3},  {"Retopo", Reach::Mode, 1}, {"UV", Reach::Tab, 1},  {"Retopo", Reach::Tool, 1},
    {"UV", Reach::Tab, 1},
};

struct PreviewWalk : comms::cWidget {
    static constexpr int kStart = 25, kFramesPerRoom = 8;
    int frames = 0;
    size_t next = 0;
    std::vector<std::function<void()>> steps;
    std::vector<PreviewLook> seen;

    void Look() {
        PreviewLook look;
        look.room = ui::CurrentRoom();
        CollectPreviews(ui::InterfaceRoot(), look);
        CollectPreviews(ui::MainWindowWidget(), look);
        CollectPreviews(ui::DockRoot(), look);
        if (const ui::BaseWidget* root = ui::InterfaceRoot())
            if (const ui::BaseWidget* column = root->FindChild("ToolsColumn", true))
                look.columnRight = column->ScreenX + column->Width;
        seen.push_back(look);
    }
    void Wait() {
        for (int wait = 0; wait < kFramesPerRoom; ++wait) steps.push_back([] {});
    }
    void Stay() {
        for (int wait = 1; wait < kFramesPerRoom; ++wait) steps.push_back([] {});
        steps.push_back([this] { Look(); });
    }
    PreviewWalk() {
        for (const PreviewVisit& v : kPreviewVisits) {
            if (v.how == Reach::Tool) {
                steps.push_back([] { ui::SwitchRoom(ui::FindRoomIndex("Paint")); });
                Wait();
            }
            steps.push_back([v] {
                retopo::GlobalRetopoTool().UV_WorkMode = v.retopoMode;
                if (v.how == Reach::Tool)
                    paint::ActivateToolByName("RetopoTool");
                else if (v.how == Reach::Tab)
                    ui::SwitchRoom(ui::FindRoomIndex(v.room));
            });
            Stay();
        }
    }
    void OnRender() override {
        testing_support::KeepTheProgramAwake();
        ++frames;
        if (frames < kStart) return;
        // The walk starts once the model is open; the preview does not need
        // it, so a program run again in this process, which may not open it,
        // does not wait long.
        if (next == 0 && !(ui::LayersDock() && scene::AppScene.CurrentLayerId != -1) && frames < kStart + 400)
            return;
        if (next < steps.size()) {
            const std::function<void()> step = steps[next++];
            step();
        } else {
            win32::PostQuitMessage(0);
        }
    }
};

TEST(ProgramRooms, UVRoomAfterTheRetopologyRoomShowsOnePreviewBesideTheToolColumn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const int savedMode = retopo::GlobalRetopoTool().UV_WorkMode;
    PreviewWalk* walk = new PreviewWalk;
    std::vector<PreviewLook> seen;
    RunWithASphere(walk, "quil_preview_", [&] { seen = walk->seen; });
    retopo::GlobalRetopoTool().UV_WorkMode = savedMode;

    const size_t visits = sizeof kPreviewVisits / sizeof kPreviewVisits[0];
    ASSERT_EQ(seen.size(), visits);
    for (size_t i = 0; i < visits; ++i) {
        const PreviewVisit& v = kPreviewVisits[i];
        const PreviewLook& look = seen[i];
        const char* how = v.how == Reach::Tool ? " by the tool" : v.how == Reach::Mode ? " staying" : " by its tab";
        SCOPED_TRACE(std::string("visit ") + std::to_string(i + 1) + ": " + v.room + how + ", retopology mode " +
                     std::to_string(v.retopoMode));
        ASSERT_EQ(look.room, ui::FindRoomIndex(v.room));
        ASSERT_GT(look.columnRight, 0.0f) << "no tool column";
        // One preview window at most, in the rooms and modes that show it.
        EXPECT_LE(look.live, 1) << "preview windows of one name";
        const bool wanted = std::string(v.room) == "UV" || v.retopoMode < 3;
        EXPECT_EQ(look.shown, wanted ? 1 : 0);
        if (look.shown > 0) {
            EXPECT_GE(look.left, look.columnRight) << "the preview covers the tool column";
        }
    }
}

}  // namespace

// The "Retopo" menu of the retopology room and the room's popup entries.
#include <functional>
#include <string>

#include "paint/tools/store_files.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/dxf_export.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_layout_ops.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/menus.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/room_commands.h"
#include "ui/menus/menu_bar.h"
#include "ui/options/option_values.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace retopo {

namespace {

using Command = std::function<void()>;

// Menu items and popup entries alike bind their callbacks to this one widget. Being static, it
// keeps its address until the program exits, so the bound pointer does not depend on a menu
// staying open.
ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

// The commands of the menu, kept for the run: the items call them by index.
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

// An index outside the current list does nothing, as for an item that outlived a rebuild with
// fewer commands. The answer is true either way.
bool RunIndexed(int i) {
    if (i >= 0 && i < int(Commands().size())) Commands()[size_t(i)]();
    return true;
}

void Item(ui::TextMenu* menu, const char* key, Command command, bool hint = true) {
    Commands().push_back(std::move(command));
    // The command is already stored here, so its index is the new size less one: the first item
    // after a clear gets 0, the next 1. The hint key is derived from the item's key, "Unwrap"
    // giving "Unwrap_HINT".
    ui::AddCommandItem(menu, key, hint ? (std::string(key) + "_HINT").c_str() : "",
                       ui::NewCallback(Gate(), &RunIndexed, int(Commands().size()) - 1));
}

// The item gets the address of the switch rather than its value, so the target has to outlive the
// menu; the callers pass program-wide switches. A toggle stores no command and takes no index.
void Toggle(ui::TextMenu* menu, const char* key, bool* target) {
    ui::AddCheckItem(menu, key, (std::string(key) + "_HINT").c_str(), target);
}

RetopoTool& Tool() { return GlobalRetopoTool(); }

// An item whose body is the retopology mesh's own menu body of that key.
void Body(ui::TextMenu* menu, const char* key) {
    // The lambda captures the pointer, not the text, so the key must live as long as the command
    // list; string literals do.
    Item(menu, key, [key] { RunRetopoMenuBody(Tool(), key); });
}

// Every shown face unwrapped, the selection kept.
void UnwrapAll() {
    ClusteredMesh& m = Tool().Mesh;
    // The undo step comes before the selection is borrowed for the unwrap and before any chart
    // changes.
    PushRetopoUndo(0);
    DynArray<int> kept;
    for (int f : m.SelFaces) kept.Add(f);
    m.SelFaces.NValues = 0;
    for (int f = 0; f < m.Faces.NValues; ++f)
        if (m.Faces[f].Shown) m.SelFaces.Add(f);
    m.UnwrapSelectedCharts(0);
    m.SelFaces.NValues = 0;
    // The kept numbers are face indices, so putting them back relies on the unwrap leaving the
    // numbering of the faces alone.
    for (int f : kept) m.SelFaces.Add(f);
    m.Changed = true;
    ReportUnwrapFailures(m);
}

}  // namespace

void BuildRetopoMenu(ui::TextMenu* menu, bool withPtex) {
    if (!menu) return;
    // Indices restart at 0 with each build. Without the clear, the list would grow by a whole menu
    // each time the room's menus are built.
    Commands().clear();
    Item(menu, "ImportRawMesh", [] { Tool().ImportRawMesh(); });
    Item(menu, "ExportRawMesh", [] { Tool().ExportRawMesh(); });
    Item(menu, "ExportSelected", [] { Tool().ExportSelected(); });
    Item(menu, "ExportGroups", [] { Tool().ExportGroups(); });
    Item(menu, "ExportDXF", [] { ExportRetopoDxf(); });
    Body(menu, "UseCurrMesh");
    menu->AddSeparator();
    // If the title or the submenu cannot be made, its three commands are not stored either. The
    // later items still match, because each takes its index from the list's size at that moment.
    if (ui::TextWidget* title = menu->AddTextItem("SelectFaces", "")) {
        if (ui::TextMenu* sub = menu->AttachSubMenu(title, "SelectFaces")) {
            Item(sub, "SelectTriangles", [] { Tool().SelectFacesByCornerCount(3); });
            Item(sub, "SelectQuads", [] { Tool().SelectFacesByCornerCount(4); });
            Item(sub, "SelectNGons", [] { Tool().SelectFacesByCornerCount(5); });
        }
    }
    menu->AddSeparator();
    Body(menu, "ApplyTopoSymm");
    Body(menu, "ApplyTopoSymmCurr");
    Toggle(menu, "Show_Mirrored_Side", &ui::opt::ShowMirrored);
    menu->AddSeparator();
    Toggle(menu, "AutoUnwrapAttachedFaces", &ui::opt::AutoUnwrapAttachedFaces);
    Item(menu, "Unwrap", [] { UnwrapAll(); });
    Item(menu, "Close_Holes", [] { CloseHoles(Tool()); });
    Item(menu, "RemoveNGons", [] { RemoveNGons(Tool().Mesh); });
    Body(menu, "ClearTopoMesh");
    Body(menu, "ApplyTopoSubdiv");
    Body(menu, "ApplyTopoSmooth");
    Item(menu, "BakeTexture", [] { Tool().BakeTexture(); });
    menu->AddSeparator();
    Toggle(menu, "MergeSelectedOnly", &MergeSelectedOnly);
    Toggle(menu, "MergeCoarsedMesh", &MergeCoarsedMesh);
    Toggle(menu, "UseNamesCorrespondence", &UseNamesCorrespondence);
    Item(menu, "CheckGroupsCorrespondence", [] { CheckGroupsCorrespondence(); });
    menu->AddSeparator();
    Item(menu, "Baking_parameters", [] { EditBakingParameters(); });
    // The three Ptex commands shift what follows: "MergeIntoScene" has index 20 without them and
    // 23 with them. Code that needs a command should therefore go by its key, not by a fixed
    // number.
    if (withPtex) {
        menu->AddSeparator();
        Item(menu, "MergeIntoScenePtex", [] { Tool().MergeIntoScene(1); });
        Item(menu, "MergeHullIntoScenePtex", [] { Tool().MergeHullIntoScene(1); });
        Item(menu, "MergePatchIntoScenePtex", [] { Tool().MergePatchIntoScene(1); });
    }
    menu->AddSeparator();
    Item(menu, "MergeIntoScene", [] { Tool().MergeIntoScene(0); });
    Item(menu, "MergeHullIntoScene", [] { Tool().MergeHullIntoScene(0); });
    Item(menu, "MergePatchIntoScene", [] { Tool().MergePatchIntoScene(0); });
    menu->AddSeparator();
    Item(menu, "MergeForDPNM", [] { Tool().MergeForDPNM(); });
    Item(menu, "MergePatchIntoSceneDP", [] { Tool().MergePatchIntoSceneDP(); });
    Item(menu, "MergeForDP_disp", [] { Tool().MergeForDisplacement(); });
    menu->AddSeparator();
    Body(menu, "STORE_RETOPO_MESH");
    Body(menu, "RESTORE_RETOPO_MESH");
}

// The bar and the count passed in are not used. Ptex availability is asked while the menu is
// built, so a later change shows after the next build.
int RetopoTool::AddRoomMenus(ui::BaseWidget*, int) {
    BuildRetopoMenu(ui::AddMenuBarTitle("Retopo", "Retopo"), ui::PtexAvailable());
    return 0;
}

void ToggleRetopoGroupsPanel() {
    // The room's own groups list (rows and button row), built when the
    // panel does not exist yet, then opened or closed like its dock header.
    RetopoTool& tool = GlobalRetopoTool();
    if (!tool.GroupsPanel) tool.UpdateGroupsPanel();
    // The pointer is tested again because the update just above may leave the panel unbuilt.
    if (tool.GroupsPanel) ui::DockHeaderClicked(tool.GroupsPanel);
}

namespace {

// The case numbers are the positions in kKeys of AddActiveMenuItems: 0 "RetopoGroups", 1
// "UV_PREV", 2 "RetopoModels". Reordering one side means reordering the other.
bool PopupCommand(int which) {
    switch (which) {
        case 0: ToggleRetopoGroupsPanel(); break;
        case 1: GlobalRetopoTool().PopupsPreviewItem(); break;
        case 2: voxel::ToggleShortcutPanel(2); break;  // the "RtpModels" panel
        default: break;
    }
    return true;
}

}  // namespace

void RetopoTool::AddActiveMenuItems(ui::BaseWidget* widget, const char* menuName) {
    // The cast gives null for a null widget or one that is not a text menu, and the room's own
    // entries are then skipped.
    auto* menu = dynamic_cast<ui::TextMenu*>(widget);
    if (menu && menuName && std::string(menuName) == "Popups") {
        static const char* const kKeys[3] = {"RetopoGroups", "UV_PREV", "RetopoModels"};
        for (int i = 0; i < 3; ++i) ui::AddCommandItem(menu, kKeys[i], "", ui::NewCallback(Gate(), &PopupCommand, i));
    }
    // The voxel tool is asked for every menu name, not just "Popups", and adds its entries after
    // the room's own.
    voxel::GetVoxelTool().AddActiveMenuItems(widget, menuName);
}

}  // namespace retopo

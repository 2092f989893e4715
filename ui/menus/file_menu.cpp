// The File menu: opening, importing, saving and exporting, the hand-back to
// the application that sent the model, extension packages and the program's
// folders. Built anew with the menu bar and after each addition to the recent
// files, since its content follows the room, the active tool and the scene.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/diskfile.h"
#include "app/startup/app_flags.h"
#include "app/services/font_pages.h"
#include "comms/core/cio.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/menus/bridge_import.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/exit_commands.h"
#include "ui/file_commands/file_commands.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/generated_objects.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/user_folders.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

// Starts true and is computed again by BuildFileMenu before any item is chosen. Between builds it
// keeps the answer of the last one, so it does not follow the scene by itself.
bool SceneIsEmpty = true;

namespace {

// The codes equal the ASCII capitals of the letters.
constexpr int kKeyM = 77, kKeyO = 79, kKeyS = 83;

// Binds the function and its values into a callback when the menu is built, so an item keeps the
// arguments it was built with until the next build.
template <class F, class... V>
TextWidget* Command(TextMenu* menu, const char* key, const char* hint, F function, V... values) {
    return AddCommandItem(menu, key, hint, NewCallback(GetPenInterface(), function, values...));
}

std::string HintOf(const char* key) { return std::string(key) + "_HINT"; }

// Suits items whose hint is the key plus "_HINT", as "OPEN_FILE" and "OPEN_FILE_HINT". Items with
// another hint name, such as "ImportRetopoMesh", go through Command directly. The temporary hint
// string lives until the call returns.
TextWidget* HintedCommand(TextMenu* menu, const char* key, auto function, auto... values) {
    return Command(menu, key, HintOf(key).c_str(), function, values...);
}

// Returns null when the item could not be added, so callers test the result before they fill it.
// The same key names the item and its drop-down.
TextMenu* SubMenu(TextMenu* menu, const char* key) {
    TextWidget* item = menu->AddTextItem(key, "", nullptr, true);
    return item ? menu->AttachSubMenu(item, key) : nullptr;
}

// Matches the tool's internal name exactly, case included; with no active tool the answer is
// false.
bool ActiveToolIs(const char* name) {
    paint::BasicTool* tool = paint::GetActiveTool();
    return tool && std::strcmp(tool->name.c_str(), name) == 0;
}

// Gives an empty string when there is no tool or the tool names no room. Callers compare it with
// "Voxels" and "Retopo", so an empty name takes their general branch.
std::string ActiveRoomName() {
    paint::BasicTool* tool = paint::GetActiveTool();
    const char* room = tool ? tool->GetRoomName() : nullptr;
    return room ? room : "";
}

// The title "FILE" of the bar when it is already there (a rebuild after a
// recent file was added): its old drop-down goes to the sweep and a new one
// takes its place. Otherwise a new title at MenuBarX.
TextMenu* FileMenuTitle() {
    FrameWidget* bar = MenuBarWidget();
    if (!bar) return nullptr;
    const std::string caption = GetLocalizedText("FILE");
    for (BaseWidget* c : bar->Children) {
        // Dead widgets still stand among the children until they are swept, so they are passed
        // over. The type test has to come before the cast to TextWidget.
        if (!c || c->Dead || c->GetWidgetTypeId() != kTypeTextWidget) continue;
        auto* title = static_cast<TextWidget*>(c);
        if (title->Text != caption) continue;
        // Must come before AddChild: marked afterwards, the new drop-down would be swept with the
        // old one.
        title->MarkChildrenDead();
        auto* menu = new TextMenu(3, 0, "FILEMENU");
        menu->MenuBarMember = true;
        menu->Colour = opt::InterfaceColor1;
        title->AddChild(menu);
        return menu;
    }
    return AddMenuBarTitle("FILE", "FILEMENU");
}

// An empty list adds no submenu at all, rather than one without items.
void AddRecentFiles(TextMenu* menu) {
    ClassArray<_str>& list = opt::RecentFiles();
    if (list.NValues <= 0) return;
    TextMenu* sub = SubMenu(menu, "RecentFiles");
    if (!sub) return;
    // Walks from the end, so the entry stored last stands at the top of the submenu.
    for (int i = list.NValues - 1; i >= 0; --i) {
        const _str* entry = list.Values[i];
        if (!entry) continue;
        const std::string path = entry->c_str();
        const size_t slash = path.find_last_of("\\/");
        const std::string key = "#" + (slash == std::string::npos ? path : path.substr(slash + 1));
        const std::string hint = "#" + path;
        // No index or path is bound to the callback. The key carries the bare file name and the
        // hint the full path: "D:\work\a.obj" gives "#a.obj" and "#D:\work\a.obj".
        Command(sub, key.c_str(), hint.c_str(), &OpenRecentFile);
    }
}

// Adds two independent things: the hand-back item, present while BridgeResultPath is set, and the
// submenu of applications to send to. The room picks the variant of both, with the paint model as
// the fallback.
void AddBridgeItems(TextMenu* menu, const std::string& room) {
    if (!BridgeResultPath.empty()) {
        if (room == "Voxels")
            HintedCommand(menu, "BringVoxelsBackToApp", &BringVoxelsBackToApp);
        else if (room == "Retopo")
            HintedCommand(menu, "BringRetopoMeshBackToApp", &BringRetopoMeshBackToApp);
        else
            HintedCommand(menu, "BringBackToApp", &BringModelBackToApp);
    }
    // Registration has to come before the list is read, or the submenu would be built from what
    // was known earlier.
    RegisterBridgeApplications();
    const std::vector<BridgeApplication>& apps = BridgeApplications();
    if (apps.empty()) return;
    const char* key = room == "Voxels" ? "ExportVoxelsTo" : room == "Retopo" ? "ExportRetopoTo" : "ExportTo";
    // Written out instead of calling SubMenu because that helper gives its item an empty hint, and
    // this one has a hint.
    TextWidget* item = menu->AddTextItem(key, HintOf(key).c_str(), nullptr, true);
    TextMenu* sub = item ? menu->AttachSubMenu(item, key) : nullptr;
    if (!sub) return;
    auto* send = room == "Voxels" ? &ExportVoxelsToApp : room == "Retopo" ? &ExportRetopoToApp : &ExportToApp;
    // The callback carries the position in the list, so the order of the applications must not
    // change while this menu is in use.
    for (int i = 0; i < int(apps.size()); ++i) Command(sub, ("#" + apps[size_t(i)].Name).c_str(), "", send, i);
}

void AddBrowseMenu(TextMenu* menu) {
    TextMenu* sub = SubMenu(menu, "Browse");
    if (!sub) return;
    // The position is the folder number handed to OpenProgramFolder, so this order must match the
    // table in ProgramFolderPath: "PensFolder" is 1 there and "TempFolder" is 11. A name inserted
    // in one place shifts the others unless both are changed.
    static const char* const kFolders[] = {"InstFolder",       "PensFolder",           "StripsFolder",
                                           "MasksFolder",      "MaterialsFolder",      "UserDataFolder",
                                           "ObjSamplesFolder", "ObjPensSamplesFolder", "StoredStatesFolder",
                                           "PaletteFolder",    "ShadersFolder",        "TempFolder"};
    for (int i = 0; i < int(std::size(kFolders)); ++i) Command(sub, kFolders[i], "", &OpenProgramFolder, i);
}

// One item under one key, with its action picked by the first test that holds. The order matters:
// a scene with a marked UV set and patches gets the per-pixel dialog, since patches are tested
// later. The arguments 1 and 3 are the merging forms of the 0 and 2 that the Import menu passes.
void AddMergeItem(TextMenu* menu) {
    const char* hint = "MERGEOBJ_HINT";
    if (ActiveToolIs("VOX_SCULPT_TOOL") || ActiveToolIs("RetopoTool"))
        Command(menu, "MERGEOBJ", hint, &OpenModelDialog, 1);
    else if (AnyUVSetMarked())
        Command(menu, "MERGEOBJ", hint, &ImportPerPixelModelDialog, 1);
    else if (AnyPtexTarget())
        Command(menu, "MERGEOBJ", hint, &OpenModelDialog, 3);
    else if (AnyFaceHasPatch())
        Command(menu, "MERGEOBJ", hint, &OpenModelDialog, 1);
    else
        Command(menu, "MERGEOBJ", hint, &ImportReferenceMeshDialog, 1);
}

// The base entries are the same in each room; the others depend on the application flags, the Ptex
// switch, the active tool and the UV sets. The conditions are read at build time, so a change
// shows after the next build.
void AddImportMenu(TextMenu* menu) {
    TextMenu* sub = SubMenu(menu, "Import");
    if (!sub) return;
    const app::AppFlags& flags = app::Flags();
    if (flags.gameStoreMode) {
        HintedCommand(sub, "ImportTF2Mesh", &ImportGameSampleMesh, 0);
        HintedCommand(sub, "MergeTF2_VoxelReference", &MergeGameVoxelReference);
        sub->AddSeparator();
    }
    HintedCommand(sub, "ImportDPMesh", &ImportPerPixelModelDialog, 0);
    // Shares its key with OPEN_FILE; the first flag, true here and false there, keeps the two
    // shortcuts apart.
    SetDefaultHotKeyForWidget(HintedCommand(sub, "OPENOBJ", &OpenModelDialog, 0), kKeyO, true, true, false);
    if (PtexAvailable()) HintedCommand(sub, "OPENOBJ_PTEX", &OpenModelDialog, 2);
    HintedCommand(sub, "IMPORT_FOR_RETOPO", &ImportForRetopoDialog);
    Command(sub, "ImportRetopoMesh", "ImportRawMesh_HINT", &retopo::ImportRetopoMesh);
    HintedCommand(sub, "ImportRefMesh", &ImportReferenceMeshDialog, 0);
    HintedCommand(sub, "IMPORT_HUGE_MESH", &ImportHugeMesh);
    SetDefaultHotKeyForWidget(Command(sub, "IMPORT_PLANE", "IMPORTPLANE_HINT", &ImportImagePlane), kKeyM, true,
                              true, false);
    Command(sub, "IMPORT_SL_OBJECT", "IMPORTSLOBJ_HINT", &ImportSLObject);
    HintedCommand(sub, "ImportForVoxelizing", &ImportForVoxelizing);
    if (flags.simpleVoxelMode) {
        HintedCommand(sub, "SimpleImportForVoxelizing", &SimpleImportForVoxelizing);
        HintedCommand(sub, "SimpleImportForSurfaceVoxelizing", &SimpleImportForSurfaceVoxelizing);
    }
    // Simple voxel mode hides this item even when one of the other two flags is set.
    if (!flags.simpleVoxelMode && (flags.vertexPaintImportEnabled || flags.gameStoreMode))
        HintedCommand(sub, "ImportForVertexPainting", &ImportForVertexPainting);
    HintedCommand(sub, "ImportImageAsMesh", &ImportImageAsMesh);
    if (ActiveToolIs("VOX_SCULPT_TOOL")) HintedCommand(sub, "ImportRawVoxelObject", &voxel::ImportRawVoxels);
    // Both commands work on a model already in the scene, so they wait for a marked UV set.
    if (AnyUVSetMarked()) {
        HintedCommand(sub, "ImportPositions", &ImportPositions);
        HintedCommand(sub, "ReplaceGeometry", &ReplaceGeometryDialog);
    }
}

// level goes to the exporter and which selects the caption, and they run in opposite directions:
// X4 is level 2 and caption 0, X64 is level 0 and caption 2. The paint callback renews the face
// count as the item is drawn.
void AddSubdividedItem(TextMenu* menu, const char* key, int level, int which) {
    TextWidget* item = HintedCommand(menu, key, &ExportSubdividedObj, level);
    if (item) item->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &UpdateSubdividedPolyCountCaption, which));
}

// Adds one of four blocks and leaves. The sculpt tool is tested before the room, and the
// subdivided exports are reached just when no UV set is marked.
void AddExportBlock(TextMenu* menu, const std::string& room) {
    if (ActiveToolIs("VOX_SCULPT_TOOL")) {
        TextMenu* sub = SubMenu(menu, "Export");
        if (!sub) return;
        HintedCommand(sub, "ExportScene", &voxel::ExportVoxelScene);
        HintedCommand(sub, "ExportObject", &voxel::ExportVoxelObject);
        HintedCommand(sub, "ExportDenseQuads", &voxel::ExportDenseQuads);
        HintedCommand(sub, "ExportProjectedQuads", &retopo::ExportProjectedQuads);
        HintedCommand(sub, "ExportPatternForMerge", &voxel::ExportPatternForMerge);
        HintedCommand(sub, "ExportCurveProfile", &voxel::ExportCurveProfile);
        HintedCommand(sub, "ExportRawVoxelObject", &voxel::ExportRawVoxelObject);
        return;
    }
    if (room == "Retopo") {
        HintedCommand(menu, "ExportRtpMesh", &retopo::ExportRetopoMesh);
        return;
    }
    if (AnyUVSetMarked()) {
        HintedCommand(menu, "EXPORTOBJECT", &ExportObject, 0);
        if (app::Flags().gameStoreMode) {
            if (TextMenu* sub = SubMenu(menu, "WorkshopExport")) {
                HintedCommand(sub, "ExportTF2", &ExportGameItem);
                // A plain line of text with no callback, so choosing it runs no command.
                sub->AddTextItem("MoreComesSoon", "", nullptr, true);
            }
        }
        return;
    }
    TextMenu* sub = SubMenu(menu, "Export");
    if (!sub) return;
    HintedCommand(sub, "EXPORTOBJECT", &ExportObject, 0);
    AddSubdividedItem(sub, "SAVEHIPOLYX4", 2, 0);
    AddSubdividedItem(sub, "SAVEHIPOLYX16", 1, 1);
    AddSubdividedItem(sub, "SAVEHIPOLYX64", 0, 2);
}

}  // namespace

// Empty slots in the target list are passed over. One target with Ptex occupancy is enough.
bool AnyPtexTarget() {
    const scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (s.RenderTargets.Values[i] && s.RenderTargets.Values[i]->PtexOccupancy) return true;
    return false;
}

// Ptex is on unless the marker file exists. The disk is asked on each call, so adding or removing
// the file takes effect at the next menu build.
bool PtexAvailable() { return !diskfile::Exists(comms::cIO::FullPath("ToolsPresets/noptex.txt").c_str()); }

// Needs no faces, no current volume, an empty retopology mesh and room number 0. In another room
// the answer is false even with nothing loaded, so the save, merge and export items are still
// offered there.
bool ComputeSceneIsEmpty() {
    const bool empty = scene::AppScene.Faces.Count() == 0 && !voxel::HasCurrentVolume() && retopo::RetopoMeshIsEmpty();
    return empty && CurrentRoom() == 0;
}

// Builds the caption from the localized name and the face count in thousands: 12500 faces with
// which 1 give 12500 * 16 / 1000, shown as "(200k poly)". The division cuts off, so 100 faces at
// X4 show 0k. A which outside 0 to 2 gives an empty string.
std::string SubdividedPolyCountCaption(int which, int faces) {
    static const char* const kKeys[] = {"SAVEHIPOLYX4", "SAVEHIPOLYX16", "SAVEHIPOLYX64"};
    static const int kFactor[] = {4, 16, 64};
    if (which < 0 || which > 2) return "";
    char text[256];
    // The product is taken in 64 bits: 40 million faces times 64 is 2.56 billion, too much for a
    // 32-bit int, while the count in thousands fits again.
    std::snprintf(text, sizeof text, "%s(%dk poly)", GetLocalizedText(kKeys[which]),
                  int(int64_t(faces) * kFactor[which] / 1000));
    return text;
}

// Meant to run as the paint callback of its own item, since it finds that item through
// GetCurrentWidget. Called elsewhere, it would act on whatever text widget is current.
bool UpdateSubdividedPolyCountCaption(int which) {
    auto* item = static_cast<TextWidget*>(GetCurrentWidget());
    if (!item || item->GetWidgetTypeId() != kTypeTextWidget) return false;
    const std::string caption = SubdividedPolyCountCaption(which, scene::AppScene.Faces.Count());
    // An unchanged caption ends here, so the text is not measured again at each paint.
    if (caption.empty() || caption == item->Text) return false;
    item->Text = caption;
    // The width follows the text; a count that gains digits would otherwise keep the old, narrower
    // width.
    item->Width = float(item->GetTextWidth());
    return false;
}

std::string ProgramFolderPath(int folder) {
    // The null entries at 5, 8 and 11 stand for the user-data folders, which are worked out at run
    // time. They have their own branches below and must keep them, because assigning null to a
    // std::string is undefined.
    static const char* const kRelative[] = {"",           "textures\\patterns\\", "textures\\strips\\",
                                            "textures\\masks\\", "patterns\\",  nullptr,
                                            "samples\\",  "objpens\\",            nullptr,
                                            "Palette\\",  "Shaders\\",            nullptr};
    if (folder < 0 || folder > 11) return "";
    std::string path;
    if (folder == 5)
        path = GetUserDataPath("UserData\\");
    else if (folder == 8)
        path = GetUserDataPath("UserData\\StoreData\\");
    else if (folder == 11)
        path = MakeUserDataPath("Temp\\");
    else
        path = kRelative[folder];
    // The characters are copied into the returned string before the temporary from FullPath is
    // destroyed.
    return comms::cIO::FullPath(path.c_str()).c_str();
}

bool OpenProgramFolder(int folder) {
    const std::string path = ProgramFolderPath(folder);
    // A number outside 0 to 11 comes back as an empty path and opens nothing.
    if (!path.empty()) ShellExecuteCommand("explore", path.c_str(), "");
    return false;
}

// Fills the menu from top to bottom, so the order of the calls is the order on screen. Without a
// menu bar there is no title to fill, and SceneIsEmpty then keeps its earlier value.
void BuildFileMenu() {
    TextMenu* menu = FileMenuTitle();
    if (!menu) return;
    // Must precede the tests below, which decide on it whether the save, merge and export items
    // appear.
    SceneIsEmpty = ComputeSceneIsEmpty();
    const std::string room = ActiveRoomName();

    HintedCommand(menu, "CLEARSCENE", &ClearScene);
    SetDefaultHotKeyForWidget(HintedCommand(menu, "OPEN_FILE", &OpenSceneFile), kKeyO, false, true, false);
    AddRecentFiles(menu);
    AddBridgeItems(menu, room);
    HintedCommand(menu, "InstallExtension", &InstallExtensionPackage);
    HintedCommand(menu, "CreateExtension", &BuildExtensionPackage);
    AddBrowseMenu(menu);
    menu->AddSeparator();
    if (!SceneIsEmpty) {
        // The three save commands share the S key and differ in their flags, so each needs its own
        // combination. SAVE_INC sets the first flag and SAVE_FILE the third.
        SetDefaultHotKeyForWidget(HintedCommand(menu, "SAVE_FILEFAST", &SaveSceneCommand), kKeyS, false, true, false);
        SetDefaultHotKeyForWidget(HintedCommand(menu, "SAVE_FILE", &SaveSceneAs), kKeyS, false, true, true);
        SetDefaultHotKeyForWidget(HintedCommand(menu, "SAVE_INC", &SaveSceneIncremental), kKeyS, true, true, false);
        if (app::Flags().gameStoreMode) HintedCommand(menu, "Save_to_Steam_cloud", &SaveToCloudFolder);
        menu->AddSeparator();
        AddMergeItem(menu);
    }
    // Stands outside the tests on SceneIsEmpty, because importing is a way to fill an empty scene.
    AddImportMenu(menu);
    if (!SceneIsEmpty) {
        AddExportBlock(menu, room);
        menu->AddSeparator();
    }
    HintedCommand(menu, "EXIT", &ExitCommand);
    // Comes last, when the items exist, and starts from the title above the menu so that the whole
    // drop-down is covered. Items added after this call would be left out.
    if (BaseWidget* title = menu->GetParentWidget()) ApplyHotKeysToWidgets(title);
}

}  // namespace ui

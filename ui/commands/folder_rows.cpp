// The rows of a folder tree in a class panel: opening folders, choosing a
// file, and the folder and file operations of the row menu.
#include <cstring>
#include <string>

#include "app/input/input_boxes.h"
#include "io/exchange/mesh_codec_lists.h"
#include "ui/kit/object_browser.h"
#include "comms/core/cio.h"
#include "comms/core/list.h"
#include "comms/core/log.h"
#include "ui/file_commands/command_files.h"
#include "ui/kit/button_manager.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

// Gives null both for a null node and for an object of another class, so each row callback tests
// the result before using it.
app::FolderRoot* Node(BaseClass* node) { return dynamic_cast<app::FolderRoot*>(node); }

// A rescan may replace the tree's nodes, so callers make this their last step with the node.
void Rescan(app::FolderRoot* node) {
    if (node && node->owner) node->owner->Rescan();
}

// The folder a row's operations work in, ending in a separator.
std::string TargetFolder(const app::FolderRoot& node) {
    // A std::string can't be built from a null pointer, so a missing path text becomes the empty
    // string here.
    std::string path = node.fullPath.c_str() ? node.fullPath.c_str() : "";
    if (node.isFolder) {
        // "Models/Cars" becomes "Models/Cars/", so a file name can be appended directly. An empty
        // path stays empty, since a lone "/" would name the root of the disk.
        if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
        return path;
    }
    // A file row works in the folder that holds the file: "Models/Cars/a.obj" gives
    // "Models/Cars/". A bare file name gives an empty string.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}


// A name typed for a new folder: one component, no way out of the folder.
bool IsPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "../a".
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// The model file the user picks, from the folder remembered for models.
bool ChooseModelFile(std::string* path) {
    // The buffer is static, so "Samples\" is just the value before the first call and later calls
    // start from what the previous one left.
    static char folder[kFolderBufferSize] = "Samples\\";
    char names[1024] = "", patterns[1024] = "";
    // The same list of extensions is written twice: separated by commas for the caption, and as
    // "*." patterns separated by semicolons for the filter.
    app::AppendReadableMeshExtensions(names, sizeof names, "", ",");
    app::AppendReadableMeshExtensions(patterns, sizeof patterns, "*.", ";");
    OpenFileDialog dialog;
    dialog.SetFilter((std::string(names) + " files").c_str(), patterns);
    dialog.SetDefaultExtension("obj");
    GetRememberedFolder(kOpenObjFolderKey, folder);
    if (!RunFileDialogRemembered(dialog, folder)) return false;
    SetRememberedFolder(kOpenObjFolderKey, folder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    return !path->empty();
}

// The menu commands take no arguments, so the row they act on is passed through this pointer. It
// owns nothing, and the next menu opened replaces it.
app::FolderRoot* g_menuNode = nullptr;

void MenuNewFolder() { GetButtonManager().NewFolder(g_menuNode); }
void MenuRemove() { GetButtonManager().RemoveEntry(g_menuNode); }
void MenuAddModel() { GetButtonManager().AddModelFile(g_menuNode); }
void MenuAddFolder() { GetButtonManager().AddFolderFiles(g_menuNode); }

}  // namespace

bool ButtonManager::ToggleFolder(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (n && n->isFolder) n->isOpen = !n->isOpen;
    return false;
}

// The sign is derived from isOpen at each paint, so ToggleFolder only has to flip the flag.
bool ButtonManager::DrawFolderSign(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    auto* box = dynamic_cast<TextWidget*>(GetCurrentWidget());
    if (!box) return false;
    if (n) box->Text = n->isOpen ? "-" : "+";
    DrawExpandSign(*box, 0);
    return false;
}

bool ButtonManager::SelectFile(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (!n || n->isFolder || !n->owner) return false;
    // The path and the changed flag are set before the rescan, so the browser already holds the
    // new selection while it rebuilds its rows.
    n->owner->selectedPath.Set(n->fullPath.c_str());
    n->owner->selectionChanged = 1;
    n->owner->Rescan();
    return false;
}

bool ButtonManager::NewFolder(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (!n) return false;
    // The buffer holds the proposed name on entry and the typed one after the box is confirmed.
    char name[app::kInputTextBoxSize] = "NewFolder";
    if (!app::InputTextBox(Input().MouseX, Input().MouseY, name)) return false;
    if (!IsPlainFolderName(name)) {
        comms::LogMessage("Folder not made: \"%s\" is no folder name", name);
        return false;
    }
    // On a file row the new folder appears beside the file: "Models/a.obj" with the name
    // "NewFolder" makes "Models/NewFolder/".
    comms::cIO::CreateFolders((TargetFolder(*n) + name + "/").c_str());
    Rescan(n);
    return false;
}

bool ButtonManager::RemoveEntry(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    // The root row is refused, so the tree's own base folder can't be deleted from its menu.
    if (!n || n->isRoot) return false;
    std::string path = n->fullPath.c_str() ? n->fullPath.c_str() : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    // The owner is read before anything is removed, so the rescan at the end doesn't need the
    // node.
    app::ObjBrowser* owner = n->owner;
    // A file is removed without a question; only a folder asks first.
    if (!n->isFolder) {
        comms::cIO::RemoveFile(path.c_str());
    } else {
        // The button set is filled on demand, as this may be the first dialog that uses it.
        if (DialogButtonsYesNo.empty()) InitDialogButtonSets();
        if (ShowModalDialog("ARE_YOU_SURE_DELETE_FOLDER", "DELETING_FOLDER", DialogButtonsYesNo, 0) == 1)
            comms::cIO::RemoveFolder(path.c_str(), true);
    }
    // The node may go with the rescan.
    if (owner) owner->Rescan();
    return false;
}

bool ButtonManager::AddModelFile(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (!n) return false;
    std::string chosen;
    if (!ChooseModelFile(&chosen)) return false;
    // Only the file name of the choice is kept: "D:/in/cup.obj" added on the row "Models/box.obj"
    // is copied to "Models/cup.obj".
    CopyFileResolved(chosen.c_str(), (TargetFolder(*n) + PathFileName(chosen)).c_str(), false);
    Rescan(n);
    return false;
}

// The user picks one model file, but it only serves to name the source folder; the files listed
// there are then copied without a test of their extension.
bool ButtonManager::AddFolderFiles(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (!n) return false;
    std::string chosen;
    if (!ChooseModelFile(&chosen)) return false;
    const size_t cut = chosen.find_last_of("/\\");
    // The separator stays at the end of the source folder. A choice without one gives an empty
    // source.
    const std::string source = cut == std::string::npos ? std::string() : chosen.substr(0, cut + 1);
    comms::cList<comms::cStr> files;
    comms::cIO::ListFiles(source.c_str(), files, true);
    const std::string target = TargetFolder(*n);
    for (const comms::cStr& f : files) {
        const std::string file = f.text ? f.text : "";
        CopyFileResolved(file.c_str(), (target + PathFileName(file)).c_str(), false);
    }
    Rescan(n);
    return false;
}

bool ButtonManager::OpenFolderRowMenu(BaseClass* node) {
    app::FolderRoot* n = Node(node);
    if (!n) return false;
    // Must be set before the menu opens, because the commands read it when they run.
    g_menuNode = n;
    const PopupMenuItem items[] = {
        {"ADD_NEW_FOLDER", "", &MenuNewFolder},
        {n->isFolder ? "REMOVE_FOLDER" : "REMOVE_FILE", "", &MenuRemove},
        {"ADD_OBJECT", "", &MenuAddModel},
        {"ADD_EX_FILDER", "", &MenuAddFolder},
    };
    // The count must match the entries of the array above.
    OpenPopupMenu(items, 4, float(Input().MouseX), float(Input().MouseY));
    return true;
}

}  // namespace ui

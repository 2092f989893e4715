// Page layouts, workspaces and hot-key files.
#include "ui/menus/page_layouts.h"

#include <cstdio>
#include <cstdlib>

#include "ClassEngine/containers.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/members.h"
#include "app/startup/app_main.h"
#include "comms/core/log.h"
#include "ui/options/app_options.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

// Turns menu codes into file operations on the page layouts and the hot keys. Each page's layout
// lives in its own working file: a reset copies a default over it, and a workspace packs the
// working files into one list and unpacks them again. LayoutCommand drives this: it asks for a
// path, gives up when the path is empty, and otherwise calls the matching writer or reader.
// SaveDockPage runs before the working files are read or replaced as a group, and LoadDockPage
// after they have been replaced.
constexpr const char* kLayoutFolderKey = "LAYOUT";
constexpr const char* kLayoutFolder = "Layouts/";

// Asks for a file in the folder remembered under "LAYOUT"; the chosen path,
// or empty when cancelled (then nothing is remembered).
std::string AskLayoutFile(BasicFileDialog& dialog) {
    char folder[kFolderBufferSize];
    // The buffer holds the default folder before GetRememberedFolder is handed it, so it is never
    // uninitialised when the dialog runs; snprintf cuts an overlong path instead of overrunning.
    std::snprintf(folder, sizeof folder, "%s", GetUserDataPath(kLayoutFolder).c_str());
    GetRememberedFolder(kLayoutFolderKey, folder);
    if (!RunFileDialog(dialog, folder, false)) return {};
    SetRememberedFolder(kLayoutFolderKey, folder);
    const char* name = dialog.GetFileName();
    // A null name becomes an empty string, which the callers treat like a cancelled dialog;
    // building a std::string from null would be undefined.
    return name ? name : "";
}

template <class Dialog>
std::string AskFile(const char* description, const char* pattern, const char* extension) {
    Dialog dialog;
    dialog.SetFilter(description, pattern);
    dialog.SetDefaultExtension(extension);
    return AskLayoutFile(dialog);
}

// Reads the leading decimal digits: "7" and "7abc" give 7, while null, "" and "abc" give 0.
int PageNumber(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text ? text : "", &end, 10);
    if (end == text) return 0;
    // Out-of-range numbers become -1 before narrowing; otherwise, with a 64-bit long, 4294967297
    // could turn into the valid page 1.
    return n < -1000000 || n > 1000000 ? -1 : int(n);
}

}  // namespace

std::string WorkingPagePath(int page) {
    char name[32];
    std::snprintf(name, sizeof name, "/page_%d.xml", page);
    return MakeUserDataPath("Temp") + name;
}

std::string DefaultPagePath(int page) {
    char name[48];
    std::snprintf(name, sizeof name, "ToolsPresets/page_%d.xml", page);
    return name;
}

// Stores each page's number in front of its text, so gaps do not shift the others: with text only
// for pages 0 and 3, the entries are "0", text, "3", text.
bool WriteWorkspace(const char* path) {
    ClassArray<_str> list;
    for (int page = 0; page < kLayoutPages; ++page) {
        DString text;
        // Skipping here leaves out number and text together, which keeps the pairs aligned for
        // ReadWorkspace's step of two.
        if (text.LoadFromFile(WorkingPagePath(page).c_str()) <= 0) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%d", page);
        list.Add(new _str(number));
        list.Add(new _str(text.TextOr("")));
    }
    return list.SaveXmlFile(path);
}

// Overwrites page by page: pages the workspace lacks keep their working files, and of two pairs
// with the same number the later wins. True means the list was loaded, however many pairs were
// usable.
bool ReadWorkspace(const char* path) {
    ClassArray<_str> list;
    if (!list.LoadXmlFile(path)) {
        comms::LogMessage("Workspace \"%s\" could not be read", path ? path : "");
        return false;
    }
    for (int i = 0; i + 1 < list.NValues; i += 2) {
        if (!list[i] || !list[i + 1]) continue;
        const int page = PageNumber(list[i]->c_str());
        if (page < 0 || page >= kLayoutPages) {
            comms::LogMessage("Workspace \"%s\": page \"%s\" skipped", path ? path : "", list[i]->c_str());
            continue;
        }
        DString text;
        text.Assign(list[i + 1]->c_str());
        text.SaveToFile(WorkingPagePath(page).c_str());
    }
    return true;
}

bool LayoutCommand(int code) {
    GetUserDataPath(kLayoutFolder);  // makes the folder
    const int room = CurrentRoom();
    switch (code) {
    case kLayoutResetThisPage:
        // The room number doubles as the page number; a room outside 0..9 has no working file to
        // reset, but the docks are still loaded again.
        if (room >= 0 && room < kLayoutPages)
            CopyFileResolved(DefaultPagePath(room).c_str(), WorkingPagePath(room).c_str(), false);
        LoadDockPage();
        break;
    case kLayoutResetAllPages:
        for (int page = 0; page < kLayoutPages; ++page)
            CopyFileResolved(DefaultPagePath(page).c_str(), WorkingPagePath(page).c_str(), false);
        LoadDockPage();
        break;
    case kLayoutStoreThisPage: {
        const std::string path = AskFile<SaveFileDialog>("One page layout", "*.OnePageLayout", "OnePageLayout");
        if (!path.empty()) SaveDocksLayoutFile(path.c_str());
        break;
    }
    case kLayoutRestoreThisPage: {
        const std::string path = AskFile<OpenFileDialog>("One page layout", "*.OnePageLayout", "OnePageLayout");
        if (!path.empty()) LoadDocksLayoutFile(path.c_str());
        break;
    }
    case kLayoutStoreAllPages: {
        const std::string path = AskFile<SaveFileDialog>("Workspace", "*.qlm_workspace", "qlm_workspace");
        if (path.empty()) break;
        // Comes after the path check, so a cancelled dialog saves nothing, and before
        // WriteWorkspace, which reads the working files.
        SaveDockPage();
        WriteWorkspace(path.c_str());
        break;
    }
    case kLayoutRestoreAllPages: {
        OpenFileDialog dialog;
        dialog.SetFilter("Workspace", "*.qlm_wrokspace");
        dialog.SetFilter("Workspace", "*.qlm_workspace");
        dialog.SetDefaultExtension("qlm_workspace");
        const std::string path = AskLayoutFile(dialog);
        if (path.empty()) break;
        SaveDockPage();
        // A failed read returns before any working file is written, so the docks are left as they
        // are.
        if (ReadWorkspace(path.c_str())) LoadDockPage();
        break;
    }
    case kLayoutSaveHotKeys: {
        const std::string path = AskFile<SaveFileDialog>("Hotkeys", "*.hotkeys", "hotkeys");
        if (!path.empty() && !SaveHotKeysFile(path.c_str()))
            comms::LogMessage("Hot keys could not be written to \"%s\"", path.c_str());
        break;
    }
    case kLayoutLoadHotKeys: {
        const std::string path = AskFile<OpenFileDialog>("Hotkeys", "*.hotkeys", "hotkeys");
        if (path.empty()) break;
        // The user's keys are replaced only by a file that parsed.
        if (!LoadHotKeysFile(path.c_str())) {
            comms::LogMessage("Hot keys of \"%s\" not loaded: the file could not be read", path.c_str());
            break;
        }
        app::Frame().rebuildRequest = true;
        Options().SaveAllOptions(false, true, true);
        break;
    }
    default: break;
    }
    return false;
}

}  // namespace ui

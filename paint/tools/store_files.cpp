#include "paint/tools/store_files.h"

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "comms/core/dialogs.h"
#include "scene/file/scene_files.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/localized_text.h"

namespace paint {

namespace {

constexpr int kProposedNameTries = 10000;

std::vector<std::string>& KindsUsed() {
    static std::vector<std::string> kinds;
    return kinds;
}

std::vector<std::string>& RecentPaths() {
    static std::vector<std::string> paths;
    return paths;
}

// The file name of a path without folder and extension.
std::string BareName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

bool CanOpen(const std::string& path) {
    const int handle = diskfile::OpenRead(path.c_str());
    if (handle < 0) return false;
    diskfile::Close(handle);
    return true;
}

// The engine's file dialog over the folder with the one filter "<ext> -
// files" of "*.<ext>"; a save dialog proposes saveName. True with the chosen
// absolute path.
bool RunDialog(bool save, const char* folder, const char* extension, const std::string& saveName,
               std::string* out) {
    comms::FileDialogRequest r;
    r.isOpen = !save;
    r.extensions.Add(comms::cStr(extension));
    if (save) r.defaultExtension.Set(extension);
    std::string filter = std::string(extension) + " - files";
    filter += '\0';
    filter += std::string("*.") + extension;
    filter += '\0';
    filter += '\0';
    r.filter.AssignRange(filter.data(), 0, int(filter.size()));
    r.filterIndex = 1;
    r.initialFolder.Set(folder);
    if (save) r.initialSaveName.Set(saveName.c_str());
    comms::RunFileDialog(r);
    if (!r.accepted || !r.result.length) return false;
    *out = r.result.text;
    return true;
}

bool KindOf(BasicTool* tool, std::string* kind, std::string* extension) {
    _str k, e;
    tool->GetStoreKind(&k, &e);
    *kind = k.c_str();
    *extension = e.c_str();
    return !kind->empty() && !extension->empty();
}

}  // namespace

std::string StoreFolderOf(const char* kind) {
    return std::string("UserData\\StoreData\\") + (kind ? kind : "") + "s\\";
}

std::string PrepareStoreFolder(const char* kind) {
    const std::string relative = StoreFolderOf(kind);
    const char* absolute = hooks::GetUserDataPath(relative.c_str());
    if (!absolute) return {};
    std::string folder = absolute;  // copied at once: the result may be shared
    std::string disk = diskfile::DiskPath(folder.c_str(), true);
    if (!disk.empty() && disk.back() != '/') disk += '/';
    diskfile::MakeParentFolders(disk + "probe");
    return folder;
}

std::string ProposeStoreFileName(const char* folder, const char* kind, const char* extension) {
    std::string scene;
    if (scene::CurrentSceneName.text) scene = scene::CurrentSceneName.text;
    const std::string base = BareName(scene) + "_" + (kind ? kind : "");
    std::string candidate;
    for (int i = 0; i < kProposedNameTries; ++i) {
        const std::string name = base + std::to_string(i) + "." + (extension ? extension : "");
        candidate = std::string(folder ? folder : "") + name;
        if (!CanOpen(candidate)) return name;
    }
    return candidate;
}

bool ChooseStoreFileToLoad(std::string* out, const char* folder, const char* kind, const char* extension) {
    (void)kind;
    return RunDialog(false, folder, extension, std::string(), out);
}

bool ChooseStoreFileToSave(std::string* out, const char* folder, const char* kind, const char* extension) {
    return RunDialog(true, folder, extension, ProposeStoreFileName(folder, kind, extension), out);
}

void StoreToolData(BasicTool* tool) {
    std::string kind, extension, path;
    if (!tool || !KindOf(tool, &kind, &extension)) return;
    const std::string folder = PrepareStoreFolder(kind.c_str());
    if (!ChooseStoreFileToSave(&path, folder.c_str(), kind.c_str(), extension.c_str())) return;
    tool->SaveStoreFile(path.c_str());
    AddRecentStoreFile(kind.c_str(), path.c_str());
}

void RestoreToolData(BasicTool* tool) {
    std::string kind, extension, path;
    if (!tool || !KindOf(tool, &kind, &extension)) return;
    const std::string folder = PrepareStoreFolder(kind.c_str());
    if (!ChooseStoreFileToLoad(&path, folder.c_str(), kind.c_str(), extension.c_str())) return;
    if (tool->LoadStoreFile(path.c_str())) AddRecentStoreFile(kind.c_str(), path.c_str());
}

Enumerator* RecentStoreFileList(const char* kind) {
    Enumerator* list = EnumeratorRegistry::GetOrCreate(kind ? kind : "");
    if (list->GetCount() == 0) {
        KindsUsed().push_back(kind ? kind : "");
        const std::string first = std::string("#( [") + ui::GetLocalizedText("SELECT_FILE") + "] )";
        list->Add(first.c_str(), 0);
    }
    return list;
}

void AddRecentStoreFile(const char* kind, const char* path) {
    if (!path) return;
    Enumerator* list = RecentStoreFileList(kind);
    const std::string text = "#" + BareName(path);
    if (list->IndexOfName(text.c_str()) >= 0) return;
    RecentPaths().push_back(path);
    list->Add(text.c_str(), int(RecentPaths().size()));
    RebuildToolPanel();
}

int RecentStoreFileCount() { return int(RecentPaths().size()); }

const char* RecentStoreFile(int i) {
    return i >= 0 && i < RecentStoreFileCount() ? RecentPaths()[size_t(i)].c_str() : nullptr;
}

int& RecentStoreFilePick() {
    static int pick = 0;
    return pick;
}

void LoadPickedStoreFile() {
    int& pick = RecentStoreFilePick();
    if (pick == 0) return;
    BasicTool* tool = GetActiveTool();
    _str k, e;
    tool->GetStoreKind(&k, &e);
    if (!*k.c_str()) return;  // ignored while the current tool has no store kind
    if (const char* path = RecentStoreFile(pick - 1)) tool->LoadStoreFile(path);
    pick = 0;
}

void ResetRecentStoreFilesForTests() {
    for (const std::string& kind : KindsUsed()) EnumeratorRegistry::GetOrCreate(kind.c_str())->Clear();
    KindsUsed().clear();
    RecentPaths().clear();
    RecentStoreFilePick() = 0;
}

}  // namespace paint

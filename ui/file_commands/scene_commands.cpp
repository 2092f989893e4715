// The scene file commands of the File menu (save, save as) and the editing
// keys that work before any hot key is assigned: Ctrl+Z undo, Ctrl+Y redo,
// Ctrl+S save.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/input/input_queries.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/render/render.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "ui/commands/commands.h"
#include "ui/file_commands/file_commands.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/commands/pen_interface.h"

namespace ui {

namespace {

constexpr int kKeyS = 'S', kKeyY = 'Y', kKeyZ = 'Z';

// The picture of the view that the next saved scene takes as its preview.
void TakeScenePreview() {
    scene::PendingPreviewImagePath = comms::cIO::FullPath("Temp/screenshot.jpg");
    if (!comms::cRender::GetRenderer()) return;
    comms::cImage screen;
    if (!comms::cRender::ReadScreen(&screen) || !screen.ConvertTo(comms::cImage::Rgb8)) return;
    if (!comms::cIO::SaveImage(scene::PendingPreviewImagePath.c_str(), screen))
        comms::LogMessage("The scene preview could not be written to %s\n", scene::PendingPreviewImagePath.c_str());
}

// The person's save: once the work is in a file of theirs, a crash backup
// it was loaded from is no longer its only copy.
bool SaveScene(const char* path) {
    const bool saved = scene::SaveSceneFile(scene::AppScene, path);
    if (saved && !scene::IsCrashBackupPath(path)) scene::DropRecoveredCrashBackup();
    return saved;
}

bool SaveUnder(const char* path) {
    const bool saved = SaveScene(path);
    if (saved) scene::CurrentSceneName.Set(path);
    return saved;
}

// The scene file that a save dialog proposes: the open scene's own file
// (its folder and name), none while the scene has no file of its own.
std::string OpenSceneFile() {
    const char* name = scene::CurrentSceneName.c_str();
    if (!name || !name[0]) return {};
    std::string path = comms::cIO::FullPath(name).c_str();
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "qx" ? path : std::string();
}

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The name of a file without its folder and extension.
std::string StemOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

// The folder a file lies in, with its last "/", when the path names one that
// exists on the disk; else the dialog's folder. A model named without a
// folder (a sample of the program's own) has none of its own to offer.
std::string FolderBeside(const std::string& path, const char* dialogFolder) {
    const std::string slashed = Slashed(path);
    const size_t slash = slashed.rfind('/');
    if (!slashed.empty() && slashed[0] == '/' && slash != std::string::npos) {
        std::error_code error;
        const std::string folder = slashed.substr(0, slash + 1);
        if (std::filesystem::is_directory(folder, error)) return folder;
    }
    std::string at = dialogFolder ? dialogFolder : "";
    if (!at.empty() && at.back() != '/' && at.back() != '\\') at += '/';
    return at;
}

}  // namespace

std::string ProposedSceneFile(const char* folder) {
    std::string proposed = OpenSceneFile();
    if (!proposed.empty()) return proposed;
    // A model opened from a file of its own: its name, as a scene, beside it.
    const std::string model = scene::PaintModelFileName();
    const std::string stem = StemOf(model);
    if (stem.empty()) return {};
    return FolderBeside(model, folder) + stem + ".qx";
}

std::string ProposedExportFile(const char* folder, const char* extension) {
    // The work's own file: the open scene's, else the opened model's.
    std::string work = OpenSceneFile();
    const std::string model = scene::PaintModelFileName();
    if (work.empty()) work = model;
    const std::string stem = StemOf(work);
    if (stem.empty()) return {};
    const std::string at = FolderBeside(work, folder);
    const std::string ext = extension && extension[0] ? std::string(".") + extension : std::string();
    std::string proposed = at + stem + ext;
    // Never the model's own file: a confirmed export over it would lose the
    // original the scene was painted on.
    if (!model.empty() && Slashed(comms::cIO::FullPath(model.c_str()).c_str()) == proposed)
        proposed = at + stem + "_export" + ext;
    return proposed;
}

namespace {

// The scene save dialog from the command's folder buffer, proposing the open
// scene's file or the opened model's name; on a choice the chosen name
// becomes the scene's (written or not) and true.
bool AskSceneFileName(char* folder, std::string* path) {
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveMeshFolderKey, folder);
    SaveFileDialog dialog;
    dialog.SetFilter("Quillom files", "*.qx");
    dialog.SetDefaultExtension("qx");
    const std::string proposed = ProposedSceneFile(folder);
    if (!RunFileDialog(dialog, folder, true, proposed.c_str())) return false;
    SetRememberedFolder(kSaveMeshFolderKey, folder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    if (path->empty()) return false;
    scene::CurrentSceneName.Set(path->c_str());
    return true;
}

}  // namespace

bool CanSaveScene() { return true; }

bool SaveSceneAs() {
    static char folder[kFolderBufferSize] = "UserData\\";
    TakeScenePreview();
    std::string path;
    const bool saved = AskSceneFileName(folder, &path) && SaveUnder(path.c_str());
    scene::PendingPreviewImagePath.Set("");
    return saved;
}

bool SaveSceneCommand() {
    const char* name = scene::CurrentSceneName.c_str();
    if (name && name[0]) return SaveUnder(name);
    return SaveSceneAs();
}

std::string NextIncrementalSceneName(const std::string& name) {
    if (name.size() <= 3) return {};
    std::string stem = name.substr(0, name.size() - 3);
    const size_t n = stem.size();
    int k = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (n > 3 && stem[n - 4] == '_' && digit(stem[n - 3]) && digit(stem[n - 2]) && digit(stem[n - 1])) {
        k = (stem[n - 3] - '0') * 100 + (stem[n - 2] - '0') * 10 + (stem[n - 1] - '0');
        stem.resize(n - 4);
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%03d.qx", k + 1);
    return stem + suffix;
}

bool SaveSceneIncremental() {
    if (!scene::CurrentSceneName.length) {
        static char folder[kFolderBufferSize] = "UserData\\";
        std::string chosen;
        if (!AskSceneFileName(folder, &chosen)) return false;
    }
    const std::string next = NextIncrementalSceneName(scene::CurrentSceneName.c_str());
    if (next.empty()) return false;
    scene::CurrentSceneName.Set(next.c_str());
    return SaveScene(next.c_str());
}

bool TakeEditingKey(int key) {
    if (!app::IsCtrlPressed() || app::IsAltPressed() || app::IsShiftPressed()) return false;
    switch (key) {
        case kKeyZ: scene::UndoCommand(); return true;
        case kKeyY: scene::RedoCommand(); return true;
        case kKeyS: SaveSceneCommand(); return true;
        default: return false;
    }
}

}  // namespace ui

#include "scene/file/scene_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/core/mainloop.h"
#include "platform/win32/diskfile.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/commands/commands.h"
#include "ui/commands/scene_panels.h"
#include "scene/file/undo_store.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"

namespace scene {

comms::cStr LastSceneFilePath;
comms::cStr PendingPreviewImagePath;
comms::cStr CurrentSceneName;
PaintScene* SceneFileScene = nullptr;

namespace {

bool g_crashBackupChecked = false;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The named file gave nothing to work on: told in the log and in a box,
// and the program goes on.
void ReportUnopenedFile(const std::string& path) {
    comms::LogMessage("The file named on the command line could not be opened: %s\n", path.c_str());
    char text[1200];
    std::snprintf(text, sizeof text, ui::GetLocalizedText("CMDLINE_OPEN_FAILED"), path.c_str());
    // A model the reader refused says why.
    const std::string why = LastModelImportRefusal();
    if (!why.empty()) std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), "\n%s.", why.c_str());
    static const char* const kOk[] = {"Ok"};
    ui::ShowModalDialogKeys(text, "CMDLINE_OPEN_FAILED_HDR", kOk, 1, 0, nullptr, nullptr, nullptr, 0);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string RemoveAll(std::string s, const std::string& what) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
    return s;
}

// The extension after the last dot of the file name part.
std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}


}  // namespace

bool ShowSceneLoadLosses() {
    const SceneLoadOutcome& outcome = LastSceneLoad();
    if (!outcome.opened || outcome.lost.empty()) return false;
    // The caption says the file is damaged and the rest kept; the text lists
    // what was not loaded.
    // The box names the scene, with the path as the system writes it.
    std::string where = outcome.path;
    for (char& c : where)
        if (c == '\\') c = '/';
    std::string text = "#";
    if (!where.empty()) text += where + "\n";
    text += ui::GetLocalizedText("SceneLoadLost");
    for (const std::string& line : outcome.lost) text += "\n- " + line;
    ui::ShowModalDialog(text.c_str(), "FileIsBroken", ui::DialogButtonsOk, 0);
    return true;
}

comms::cStr CrashBackupPath() {
    std::string folder = app::GetUserDataFolder();
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    const std::string name = std::string(kCrashBackupName).substr(sizeof("UserData") - 1);
    return comms::cIO::FullPath((folder + name).c_str());
}

namespace {

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Set while the scene this run loaded from the crash backup is not saved yet.
bool g_recoveredBackupPending = false;

}  // namespace

bool IsCrashBackupPath(const char* path) {
    if (!path || !*path) return false;
    return Slashed(comms::cIO::FullPath(path).c_str()) == Slashed(CrashBackupPath().c_str());
}

void CheckCrashBackup() {
    if (g_crashBackupChecked) return;
    g_crashBackupChecked = true;
    const comms::cStr path = CrashBackupPath();
    win32::FileHandle h = win32::FileOpenRead(path.text);
    if (h == win32::kInvalidFile) return;
    win32::FileClose(h);
    static const char* const kButtons[] = {"Load", "Delete", "Skip"};
    const int answer =
        ui::ShowModalDialogKeys("AutoBackup", "PrevBackupFound", kButtons, 3, 0, nullptr, nullptr, nullptr, -1);
    if (answer == 1) {
        // The loaded work lives in memory alone until the person saves it: a
        // run that ends before (killed, the power gone) would lose it with
        // the backup. So the backup stays on the disk until that save, and
        // a backup that did not load whole stays for the next start.
        if (LoadSceneFile(AppScene, path.text)) g_recoveredBackupPending = true;
        else ShowSceneLoadLosses();
    } else if (answer == 2) {
        comms::cIO::RemoveFile(path.text);
    }
}

void DropRecoveredCrashBackup() {
    if (!g_recoveredBackupPending) return;
    g_recoveredBackupPending = false;
    const comms::cStr path = CrashBackupPath();
    comms::cIO::RemoveFile(path.text);
    comms::LogMessage("The work loaded from the crash backup is saved: %s removed\n", path.text);
}

void ResetCrashBackupCheckForTesting() {
    g_crashBackupChecked = false;
    g_recoveredBackupPending = false;
}

int& CommandLineCountdown() {
    static int countdown = 4;
    return countdown;
}

bool ProcessCommandLine() {
    int& countdown = CommandLineCountdown();
    if (countdown == 0) return false;
    if (countdown > 1) {
        --countdown;
        return false;
    }
    countdown = 0;
    const comms::cStr line = comms::GetCommandLineText();
    OpenFromCommandLine(line.text);
    return true;
}

namespace {

struct CommandLineWords {
    std::string text;  // what is left after the switches
    bool mv = false, recent = false, ref = false;
};

CommandLineWords ParseCommandLine(const char* commandLine) {
    CommandLineWords out;
    std::string& text = out.text;
    text = Trim(RemoveAll(commandLine ? commandLine : "", "\""));
    while (!text.empty() && text[0] == '-') {
        size_t end = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string word = text.substr(0, end);
        text = Trim(text.substr(end));
        if (word == "-mv") out.mv = true;
        else if (word == "-recent") out.recent = true;
        else if (word == "-ref") out.ref = true;
    }
    return out;
}

}  // namespace

bool CommandLineOpenPending() {
    if (CommandLineCountdown() == 0) return false;
    const CommandLineWords words = ParseCommandLine(comms::GetCommandLineText().text);
    return !words.text.empty();
}

void OpenFromCommandLine(const char* commandLine) {
    CommandLineWords words = ParseCommandLine(commandLine);
    std::string& text = words.text;
    const bool mv = words.mv, recent = words.recent, ref = words.ref;
    if (text.empty()) return;
    ui::ResetScenePanels();

    // "-recent": the newest entry of the recent-files list, its kind told
    // by its mark.
    int kind = ref ? 1 : mv ? 2 : 0;
    if (recent) {
        std::string entry;
        if (!ui::NewestRecentFile(&entry) || entry.empty()) return;
        kind = entry.find("(ref)") != std::string::npos ? 1 : entry.find("(dp)") != std::string::npos ? 0 : 2;
        text = RemoveAll(RemoveAll(entry, "(ref)"), "(dp)");
    }
    const bool scene = recent ? Lower(Extension(text)) == "qx" : Lower(text).find(".qx") != std::string::npos;
    bool opened = false;
    if (scene) {
        const bool whole = LoadSceneFile(AppScene, text.c_str());
        // A scene that did not load whole keeps no name, so that a save
        // cannot write the part of it over the file.
        CurrentSceneName.Set(whole ? text.c_str() : "");
        // A damaged scene keeps what could be read and says what was lost.
        opened = LastSceneLoad().opened;
        if (opened) ShowSceneLoadLosses();
    } else {
        opened = ImportModel(kind, text.c_str()) || ImportCancelled;
    }
    if (!opened) ReportUnopenedFile(text);
}

}  // namespace scene

// The Scripts menu and script runs.
#include "ui/menus/scripts_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ClassEngine/dstring.h"
#include "comms/core/cio.h"
#include "script/script_engine.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/menus.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

// Builds the Scripts menu of the bar and turns its items into script runs. A chosen file is
// logged, loaded, moved to the top of the recent list, which rebuilds the menu, and then run. A
// recent item carries its path in its widget name behind a prefix, and the click reads it back
// from there. The Run item changes its caption from its paint callback, through one flag that a
// rebuild of the menu resets.
constexpr const char* kExecutePrefix = "$execute:";
// Must equal the length of the prefix above: it is both the length compared and the place where
// the path begins.
constexpr size_t kExecutePrefixLength = 9;
const std::string kRule(76, '=');

// Set while the Run item reads "StopScript".
bool g_runShowsStop = false;

std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Both characters end a line, and empty lines are dropped, so "a\r\nb" gives "a" and "b"
        // with nothing between them.
        if (*p == '\r' || *p == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // The last line may lack a line ending.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

template <class F, class... V>
TextWidget* Command(TextMenu* menu, const char* key, const char* hint, F function, V... values) {
    return AddCommandItem(menu, key, hint, NewCallback(GetPenInterface(), function, values...));
}

// The live "Scripts" title of the bar, when one was built.
TextWidget* FindScriptsTitle() {
    FrameWidget* bar = MenuBarWidget();
    if (!bar) return nullptr;
    // The title is found by its caption in the current language, so the text is looked up the same
    // way before comparing.
    const std::string caption = GetLocalizedText("Scripts");
    for (BaseWidget* c : bar->Children) {
        // Dead widgets can still be in the child list, and a menu added to one would vanish with
        // it. The type test is what allows the static_cast below.
        if (!c || c->Dead || c->GetWidgetTypeId() != kTypeTextWidget) continue;
        auto* t = static_cast<TextWidget*>(c);
        if (t->Text == caption) return t;
    }
    return nullptr;
}

}  // namespace

std::string RecentScriptsPath() { return GetUserDataPath("Scripts/recent.txt"); }

std::vector<std::string> ReadRecentScripts() {
    DString text;
    text.LoadFromFile(RecentScriptsPath().c_str());
    return SplitLines(text.TextOr(""));
}

void AddRecentScript(const char* path) {
    if (!path || !*path) return;
    std::vector<std::string> lines = ReadRecentScripts();
    // Removing before inserting turns A, B, C into C, A, B when C runs again. The file keeps the
    // whole list; the limit on recent items applies just to the menu.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string(path)), lines.end());
    lines.insert(lines.begin(), path);
    DString out;
    for (const std::string& line : lines) {
        out.Append(line.c_str());
        out.Append("\r\n");
    }
    out.SaveToFile(RecentScriptsPath().c_str());
    AddScriptsMenu();
}

void RunScriptFile(const char* path) {
    const std::string file = path ? path : "";
    script::AppendScriptLog(kRule.c_str(), false);
    char line[1200];
    // A path too long for the buffer is cut in the log line alone; the load below uses the full
    // string.
    std::snprintf(line, sizeof line, "Executing script: %s", file.c_str());
    script::AppendScriptLog(line, true);
    script::AppendScriptLog(kRule.c_str(), false);
    DString text;
    // The log lines are already written here, so a file that fails to load leaves its start in the
    // log but does not enter the recent list.
    if (text.LoadFromFile(file.c_str()) <= 0) return;
    // Recorded before the run, so a script that is aborted or fails is listed as well.
    AddRecentScript(file.c_str());
    script::RunScriptText(text.TextOr(""), "main");
}

bool RunScriptDialog() {
    // The same item starts and stops: while a script runs, a click on it aborts the script and
    // asks for no file.
    if (script::IsScriptRunning()) {
        script::AbortRunningScript();
        return false;
    }
    OpenFileDialog dialog;
    dialog.SetFilter("*.script.txt", "*.script.txt");
    dialog.SetDefaultExtension("*.script.txt");
    char folder[kFolderBufferSize];
    std::snprintf(folder, sizeof folder, "%s", GetUserDataPath("Scripts/").c_str());
    if (!RunFileDialog(dialog, folder, false)) return false;
    const char* chosen = dialog.GetFileName();
    if (chosen && *chosen) RunScriptFile(chosen);
    return false;
}

bool RunRecentScript() {
    BaseWidget* item = GetCurrentWidget();
    if (!item || item->Name.compare(0, kExecutePrefixLength, kExecutePrefix) != 0) return false;
    // This copy is needed: RunScriptFile rebuilds the menu through AddRecentScript, which marks
    // the clicked item dead before the script starts.
    const std::string path = item->Name.substr(kExecutePrefixLength);
    RunScriptFile(path.c_str());
    return false;
}

bool RunScriptItemDraw() {
    BaseWidget* current = GetCurrentWidget();
    if (!current || current->GetWidgetTypeId() != kTypeTextWidget) return false;
    auto* item = static_cast<TextWidget*>(current);
    const bool running = script::IsScriptRunning();
    // The texts are set at the two changes of state, so the localized lookups are not repeated in
    // each frame.
    if (running && !g_runShowsStop) {
        item->Text = GetLocalizedText("StopScript");
        item->Hint = GetLocalizedText("StopScript_HINT");
        g_runShowsStop = true;
    } else if (!running && g_runShowsStop) {
        item->Text = GetLocalizedText("RunScript");
        item->Hint = GetLocalizedText("RunScript_HINT");
        g_runShowsStop = false;
    }
    return false;
}

bool ShowScriptLog() {
    ShellExecuteCommand("open", script::ScriptLogPath().c_str(), "");
    return false;
}

bool ShowScriptingManual() {
    ShellExecuteCommand("open", comms::cIO::FullPath("Scripts/Scripting.pdf").text, "");
    return false;
}

void AddScriptsMenu() {
    TextMenu* menu = nullptr;
    if (TextWidget* title = FindScriptsTitle()) {
        // A rebuild after a run: the title keeps its place.
        title->MarkChildrenDead();
        menu = new TextMenu(3, 0, "Scripts");
        // Set by hand because this path makes the menu itself instead of going through
        // AddMenuBarTitle.
        menu->MenuBarMember = true;
        menu->Colour = MenuBarWidget()->Colour;
        title->AddChild(menu);
    } else {
        menu = AddMenuBarTitle("Scripts", "Scripts");
    }
    if (!menu) return;
    // The new Run item starts with the "RunScript" caption. Were the flag still set during a run,
    // the item would keep that caption; reset, its next paint puts "StopScript" back.
    g_runShowsStop = false;
    if (TextWidget* run = Command(menu, "RunScript", "RunScript_HELP", &RunScriptDialog))
        run->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(run), &RunScriptItemDraw));
    Command(menu, "CreateScript", "CreateScript_HELP", &NewScriptFromTemplate);
    Command(menu, "HowToWriteScripts", "HowToWriteScripts_HINT", &ShowScriptingManual);
    Command(menu, "ViewExecutionLog", "ViewExecutionLog_HINT", &ShowScriptLog);
    const std::vector<std::string> recent = ReadRecentScripts();
    if (!recent.empty()) {
        menu->AddSeparator();
        int shown = 0;
        for (const std::string& path : recent) {
            // The count is compared before it goes up, so the loop stops at the twenty-first path
            // with twenty items made.
            if (shown++ == kRecentScriptItems) break;
            std::string slashed = path;
            // With one kind of slash a single search finds the file name: C:\work\a.txt becomes
            // C:/work/a.txt and the item key "#a.txt". A path without a slash is used whole.
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            const size_t cut = slashed.rfind('/');
            const std::string key = "#" + (cut == std::string::npos ? slashed : slashed.substr(cut + 1));
            TextWidget* item = Command(menu, key.c_str(), "", &RunRecentScript);
            if (!item) continue;
            // RunRecentScript depends on this name; the caption holds no folder and could not be
            // run from.
            item->Name = kExecutePrefix + slashed;
            if (!item->Text.empty()) item->Hint = slashed;
        }
    }
    // The items were made anew, so their hot keys have to be applied again, after the last item
    // has been added.
    if (BaseWidget* title = menu->GetParentWidget()) ApplyHotKeysToWidgets(title);
}

}  // namespace ui

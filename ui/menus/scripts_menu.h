#pragma once
// The Scripts menu and the one place where the interface starts a script
// file: the run dialog, the template, the manual, the log and the recent
// scripts ("Scripts/recent.txt" of the user data folder, newest first).
// Main thread only.

#include <string>
#include <vector>

namespace ui {

// At most this many recent scripts are listed.
constexpr int kRecentScriptItems = 20;

// Logs the start, skips a file that is empty or cannot be read, records the
// file as recent and runs its "main".
void RunScriptFile(const char* path);
// The command of "RunScript": aborts a running script, else asks for a
// script file and runs it. False.
bool RunScriptDialog();
// The command of a recent-script item: runs the path after "$execute:" in
// the clicked item's name. False.
bool RunRecentScript();
// Per frame on the "RunScript" item: it reads "StopScript" while a script
// runs.
bool RunScriptItemDraw();

// The non-empty lines of "Scripts/recent.txt", newest first.
std::vector<std::string> ReadRecentScripts();
std::string RecentScriptsPath();
// Moves the path to the top of the recent list (no duplicate, empty lines
// dropped) and rebuilds the Scripts menu.
void AddRecentScript(const char* path);
// Open the execution log and the scripting manual with the desktop. False.
bool ShowScriptLog();
bool ShowScriptingManual();

}  // namespace ui

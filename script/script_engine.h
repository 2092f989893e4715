#pragma once
// What other folders ask of the script engine.

#include <string>

namespace script {

// Registers an application function with the script engine by its
// declaration ("int GetLastButtonIndex()").
void RegisterScriptFunction(const char* declaration, void* function);
// The script command step of a dialog cycle.
void RunScriptCommandStep();
// Draws the script engine's timed highlight rectangles.
void DrawScriptHighlights();
// The active tool's name, then "::" and its current mode's name when it has
// one: how scripts name the tool.
std::string GetActiveToolCommandName();
// Opens the start menu (the first page of the start dialog).
void ShowStartMenu();
// Opens the start-menu page a start-menu file asked for, when one waits.
void ReopenStartMenuPage();

// Runs the function of a script text (a module built before for the same
// text is reused); false when it did not run. Absent: false, nothing run.
bool RunScriptText(const char* text, const char* function);
// A script context is active. Absent: false.
bool IsScriptRunning();
// Aborts the running script. Absent: nothing.
void AbortRunningScript();
// Appends one entry to the execution log "Scripts/log.txt" of the user data
// folder: the text and a line feed, or with stamped the text after the local
// time ("dd.mm.yyyy hh:mm:ss : "). Nothing when the log cannot be opened.
void AppendScriptLog(const char* text, bool stamped);
// The log's path.
std::string ScriptLogPath();

}  // namespace script

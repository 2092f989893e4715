#pragma once
// What other folders ask of the script engine.

#include <string>

namespace script {

// The script step of a modal dialog's cycle: the modal-dialog callbacks of
// the running scripts.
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
// text is reused); false when the module or the function is missing. A text
// that does not build shows its messages and answers true.
bool RunScriptText(const char* text, const char* function);
// A script context is active.
bool IsScriptRunning();
// Asks the running script to stop at its next suspension point.
void AbortRunningScript();
// Appends one entry to the execution log "Scripts/log.txt" of the user data
// folder: the text and a line feed, or with stamped the text after the local
// time ("dd.mm.yyyy hh:mm:ss : "). Nothing when the log cannot be opened.
void AppendScriptLog(const char* text, bool stamped);
// The log's path.
std::string ScriptLogPath();

}  // namespace script

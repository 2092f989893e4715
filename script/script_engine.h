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

}  // namespace script

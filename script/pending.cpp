// Services of the script folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "script/script_engine.h"

namespace script {

// Will register the function with the script engine.
void RegisterScriptFunction(const char*, void*) {}
// Will run the command step of a dialog cycle (slot `runScriptCommandStep`).
void RunScriptCommandStep() {}
// Will draw the timed highlight rectangles (slot `drawScriptHighlights`).
void DrawScriptHighlights() {}

// Will open the start menu.
void ShowStartMenu() {}
// Will reopen the start-menu page a start-menu file asked for.
void ReopenStartMenuPage() {}

// Will run a script text's function with the script engine.
bool RunScriptText(const char*, const char*) { return false; }
// Will tell whether a script context is active, and abort it.
bool IsScriptRunning() { return false; }
void AbortRunningScript() {}

}  // namespace script

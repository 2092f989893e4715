#pragma once
// The script host's own operations, for the script functions and the command
// interpreter: one AngelScript engine for the whole run, each distinct script
// text built once into its own module, a stack of the runs in progress, the
// modal-dialog callbacks of the running scripts. Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The system's AngelScript keeps its classes in its own namespace.
namespace AngelScript {
class asIScriptEngine;
class asIScriptModule;
class asIScriptContext;
class asIScriptFunction;
}  // namespace AngelScript

namespace script {

using AngelScript::asIScriptContext;
using AngelScript::asIScriptEngine;
using AngelScript::asIScriptFunction;
using AngelScript::asIScriptModule;

using ScriptHash = std::array<int32_t, 4>;
// Four wrapping sums over the text's bytes read as signed values.
ScriptHash ScriptTextHash(const char* text);

// Creates and sets up the engine on first use; the engine (null only when the
// library refused to create one).
asIScriptEngine* EnsureScriptEngine();
// The module number of the text (built the first time it is seen), or -1
// when it cannot be built.
int ScriptModuleForText(const char* text);
// Runs "void <name>()" of module "module<number>"; true when the function
// existed and ran, whatever its outcome.
bool RunModuleFunction(int number, const char* name);

// One running script function, innermost last.
struct ActiveScriptRun {
    asIScriptModule* module = nullptr;
    asIScriptContext* context = nullptr;
};
const std::vector<ActiveScriptRun>& ActiveScriptRuns();
// The tick at which the innermost run started (0 when none runs).
uint32_t InnermostRunStartTick();

// The script function "void <name>()" of the calling script runs on every
// pass of every modal dialog's loop until that script ends; nothing when it
// does not exist or no script runs.
void SetModalDialogCallback(const char* name);
// Removes the callbacks of the innermost run's context.
void RemoveModalDialogCallbacks();
// Runs every registered callback once, nested on its script's context.
void RunModalDialogCallbacks();

// Calls "void <declaration>" of the innermost run's module (a function
// taking one string) nested on its context for each text; false when no
// script runs or the function is missing.
bool CallInnermostWithText(const char* declaration, const std::vector<std::string>& texts);
// The innermost run's module has the function of the declaration.
bool InnermostHasFunction(const char* declaration);

// Registers the application functions with the engine, in their order.
void RegisterApplicationScriptFunctions(asIScriptEngine* engine);

}  // namespace script

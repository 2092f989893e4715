// The script host: the AngelScript engine with its add-ons and the
// application functions, one module per distinct script text, the runs in
// progress and the modal-dialog callbacks.
#include "script/script_host.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptfile.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptmathcomplex.h>
#include <angelscript/scriptstdstring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comms/core/log.h"
#include "script/script_engine.h"
#include "ui/options/file_dialogs.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"

using namespace AngelScript;

namespace script {

namespace {

// Builds each distinct script text into its own AngelScript module and runs functions from it.
// RunScriptText hands the text to ScriptModuleForText, which returns the number of a known module
// or builds a new one, and RunModuleFunction then finds that module by name and executes the
// function in a fresh context. The state sits in the one HostState behind H(). While a script
// runs, its module and context are the last entry of the run stack, through which dialog callbacks
// are registered and further functions are called nested on the same context.
struct ModuleRecord {
    ScriptHash hash;
    int number;
    std::string text;  // equal hashes of different texts get their own modules
};

struct DialogCallback {
    asIScriptModule* module;
    asIScriptContext* context;
    asIScriptFunction* function;
};

// runs and startTicks grow and shrink together, one entry per RunModuleFunction in progress. depth
// counts Execute calls instead, so a script waiting in a dialog while its callback runs gives one
// run and a depth of 2.
struct HostState {
    bool notCreated = true;
    asIScriptEngine* engine = nullptr;
    CScriptBuilder builder;
    std::vector<ModuleRecord> modules;
    int moduleCounter = 0;
    std::string buildMessages;
    bool collecting = false;
    std::vector<ActiveScriptRun> runs;
    std::vector<uint32_t> startTicks;
    int depth = 0;
    std::vector<DialogCallback> callbacks;
};

HostState& H() {
    static HostState* state = new HostState;  // lives until the program ends
    return *state;
}

// This name is used to build a module and again to find it, so both places must take it from here.
// Number 3 gives "module3".
std::string ModuleName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "module%d", number);
    return name;
}

// Appends a message to the script log as it stands (the log adds the line
// end that the message itself ends with).
void LogWithoutTime(const std::string& text) {
    std::string line = text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    AppendScriptLog(line.c_str(), false);
}

void OnScriptMessage(const asSMessageInfo* msg, void*) {
    const char* kind = msg->type == asMSGTYPE_WARNING ? "WARN" : msg->type == asMSGTYPE_INFORMATION ? "INFO" : "ERR ";
    char head[64];
    // A message for row 12, column 5 of module3 starts as "module3 (12, 5) : ERR  : ". The section
    // name is the module name passed to AddSectionFromMemory.
    std::snprintf(head, sizeof head, " (%d, %d) : %s : ", msg->row, msg->col, kind);
    const std::string line = std::string(msg->section ? msg->section : "") + head + (msg->message ? msg->message : "") + "\n";
    LogWithoutTime(line);
    HostState& h = H();
    if (h.collecting) h.buildMessages += line;
}

void ScriptPrint(const std::string& text) { LogWithoutTime(text); }

// Runs the prepared context nested in the run depth.
int ExecuteCounted(asIScriptContext* context) {
    HostState& h = H();
    // Execute is called nowhere else in the host, because IsScriptRunning and AbortRunningScript
    // rely on this count.
    ++h.depth;
    const int r = context->Execute();
    --h.depth;
    return r;
}

}  // namespace

// A byte enters with its sign, so 0xE9 adds -23, and the sums wrap at 32 bits. h1, h2 and h3 also
// mix in the position and up to one, two and three earlier bytes, so they stay 0 for shorter
// texts: "ab" gives h0 = 97 + 98 = 195, h1 = 98 * 5 + 97 * 257 = 25419, then two zeros.
ScriptHash ScriptTextHash(const char* text) {
    uint32_t h0 = 0, h1 = 0, h2 = 0, h3 = 0;
    const size_t n = text ? std::strlen(text) : 0;
    auto c = [text](size_t i) { return uint32_t(int32_t(static_cast<signed char>(text[i]))); };
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = uint32_t(k);
        h0 += c(k);
        if (k > 0) h1 += c(k) * (2 * i + 3) + c(k - 1) * (i + 256);
        if (k > 1) h2 += c(k) * (7 * i + c(k - 2)) + c(k - 1) * c(k) * (i + 253) + c(k - 2) * (7 * i + 65731);
        if (k > 2)
            h3 += c(k) * (3 * i + c(k - 3) - 5 * c(k - 2)) + c(k - 1) * c(k - 3) * (i + 253) +
                  c(k - 2) * (i * c(k - 1) + 65731 - c(k - 2));
    }
    return {int32_t(h0), int32_t(h1), int32_t(h2), int32_t(h3)};
}

asIScriptEngine* EnsureScriptEngine() {
    HostState& h = H();
    if (!h.notCreated) return h.engine;
    // Cleared before the attempt, so a failed creation is not tried again: later calls return the
    // null engine at once.
    h.notCreated = false;
    // The library checks the number it is given against its own version.
    h.engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    comms::LogMessage("Script engine %s (version %d)", asGetLibraryVersion(), ANGELSCRIPT_VERSION);
    if (!h.engine) {
        comms::LogMessage("The script engine could not be created");
        return nullptr;
    }
    // Set before the registrations so that errors they raise reach the log. The string type must
    // in turn exist before print is registered, since its declaration names string.
    h.engine->SetMessageCallback(asFUNCTION(OnScriptMessage), nullptr, asCALL_CDECL);
    RegisterStdString(h.engine);
    RegisterScriptArray(h.engine, true);
    RegisterScriptMath(h.engine);
    RegisterScriptMathComplex(h.engine);
    RegisterScriptFile(h.engine);
    h.engine->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(ScriptPrint), asCALL_CDECL);
    RegisterApplicationScriptFunctions(h.engine);
    return h.engine;
}

int ScriptModuleForText(const char* text) {
    HostState& h = H();
    asIScriptEngine* engine = EnsureScriptEngine();
    if (!engine) return -1;
    const std::string source = text ? text : "";
    const ScriptHash hash = ScriptTextHash(source.c_str());
    // The texts are compared too: two scripts whose sums happen to agree
    // would otherwise run one another's code.
    for (const ModuleRecord& m : h.modules)
        if (m.hash == hash && m.text == source) return m.number;
    const int number = ++h.moduleCounter;
    h.modules.push_back({hash, number, source});
    const std::string name = ModuleName(number);
    if (h.builder.StartNewModule(engine, name.c_str()) < 0) {
        comms::LogMessage("Unrecoverable error while starting a new module.\n");
        return -1;
    }
    // The empty text builds an empty module (the engine takes no empty section).
    if (!source.empty() && h.builder.AddSectionFromMemory(name.c_str(), source.c_str(), unsigned(source.size())) < 0) {
        comms::LogMessage("Please correct the errors in the script and try again.\n");
        return -1;
    }
    h.collecting = true;
    h.buildMessages.clear();
    if (h.builder.BuildModule() >= 0) {
        h.collecting = false;
        return number;
    }
    h.collecting = false;
    // A copy, because the buffer is shared: a build started while the dialog is open would clear
    // it.
    const std::string messages = h.buildMessages;
    ui::ShowModalDialog(messages.c_str(), " ", ui::DialogButtonsOk, 0, nullptr, nullptr, nullptr, nullptr, 0, 525);
    comms::LogMessage("Please correct the errors in the script and try again.\n");
    return -1;
}

bool RunModuleFunction(int number, const char* name) {
    HostState& h = H();
    ui::DialogState& dialog = ui::Dialog();
    // The pending file name and the pending button belong to one run: both
    // are reset on every way out.
    ui::PendingDialogFileName().Set("");
    dialog.ForcedDialogResult = -1;
    const int restoredButton = dialog.ForcedDialogResult;
    struct Restore {
        int button;
        ~Restore() {
            ui::Dialog().ForcedDialogResult = button;
            ui::PendingDialogFileName().Set("");
        }
    } restore{restoredButton};

    asIScriptEngine* engine = EnsureScriptEngine();
    if (!engine) return false;
    asIScriptModule* module = engine->GetModule(ModuleName(number).c_str(), asGM_ONLY_IF_EXISTS);
    if (!module) return false;
    const std::string declaration = std::string("void ") + (name ? name : "") + "()";
    asIScriptFunction* function = module->GetFunctionByDecl(declaration.c_str());
    if (!function) {
        const char* missing = "The script must have the function 'void main()'. Please add it and try again.\n";
        std::fputs(missing, stdout);
        LogWithoutTime(missing);
        return false;
    }
    asIScriptContext* context = engine->CreateContext();
    if (!context) return false;
    context->Prepare(function);
    // Pushed before execution, because functions the script calls, such as SetModalDialogCallback,
    // take the last entry as their own module and context.
    h.runs.push_back({module, context});
    h.startTicks.push_back(ui::g_widgetTicks());
    const int r = ExecuteCounted(context);
    if (!h.startTicks.empty()) h.startTicks.pop_back();
    // Only an exception is reported; an aborted run ends quietly, and both still return true.
    if (r == asEXECUTION_EXCEPTION) {
        char line[1024];
        std::snprintf(line, sizeof line, "An exception '%s' occurred. Please correct the code and try again.\n",
                      context->GetExceptionString() ? context->GetExceptionString() : "");
        std::fputs(line, stdout);
        LogWithoutTime(line);
    }
    // The callbacks hold the context pointer, so they go before Release gives it up; otherwise a
    // later dialog pass could use a context that no longer exists.
    std::erase_if(h.callbacks, [context](const DialogCallback& c) { return c.context == context; });
    if (!h.runs.empty()) h.runs.pop_back();
    context->Release();
    return true;
}

bool RunScriptText(const char* text, const char* function) {
    const int number = ScriptModuleForText(text);
    // A text that could not be built counts as dealt with; false is left for a module, function or
    // context that could not be had.
    if (number == -1) return true;
    return RunModuleFunction(number, function);
}

bool IsScriptRunning() { return H().depth > 0 && asGetActiveContext() != nullptr; }

void AbortRunningScript() {
    if (H().depth <= 0) return;
    // Only the context now executing on this thread is told to stop; scripts waiting further out
    // go on once it returns.
    if (asIScriptContext* context = asGetActiveContext()) context->Abort();
}

const std::vector<ActiveScriptRun>& ActiveScriptRuns() { return H().runs; }
uint32_t InnermostRunStartTick() { return H().startTicks.empty() ? 0 : H().startTicks.back(); }

// The name is resolved here, once, in the module of the calling run. Registering one name twice
// makes two entries, and both run on a pass.
void SetModalDialogCallback(const char* name) {
    HostState& h = H();
    if (h.runs.empty()) return;
    const ActiveScriptRun run = h.runs.back();
    const std::string declaration = std::string("void ") + (name ? name : "") + "()";
    if (asIScriptFunction* f = run.module->GetFunctionByDecl(declaration.c_str()))
        h.callbacks.push_back({run.module, run.context, f});
}

void RemoveModalDialogCallbacks() {
    HostState& h = H();
    if (h.runs.empty()) return;
    asIScriptContext* context = h.runs.back().context;
    std::erase_if(h.callbacks, [context](const DialogCallback& c) { return c.context == context; });
}

void RunModalDialogCallbacks() {
    HostState& h = H();
    // A callback may add or remove callbacks: walk a copy, skipping entries
    // removed meanwhile.
    const std::vector<DialogCallback> pass = h.callbacks;
    for (const DialogCallback& c : pass) {
        const bool still = std::any_of(h.callbacks.begin(), h.callbacks.end(), [&](const DialogCallback& e) {
            return e.context == c.context && e.function == c.function;
        });
        if (!still || !c.context) continue;
        // The context is still inside the Execute call that led to the dialog. PushState sets that
        // call aside so the context can be prepared anew, and PopState brings it back; without the
        // pair, Prepare would be refused on an active context. An entry whose state cannot be
        // pushed is skipped for this pass.
        if (c.context->PushState() < 0) continue;
        c.context->Prepare(c.function);
        ExecuteCounted(c.context);
        c.context->PopState();
    }
}

void RunScriptCommandStep() { RunModalDialogCallbacks(); }

// The declaration goes to the engine as given, so it must be whole, with return type and
// parameters, unlike the bare name SetModalDialogCallback takes.
bool InnermostHasFunction(const char* declaration) {
    HostState& h = H();
    return !h.runs.empty() && h.runs.back().module->GetFunctionByDecl(declaration) != nullptr;
}

bool CallInnermostWithText(const char* declaration, const std::vector<std::string>& texts) {
    HostState& h = H();
    if (h.runs.empty()) return false;
    const ActiveScriptRun run = h.runs.back();
    asIScriptFunction* f = run.module->GetFunctionByDecl(declaration);
    if (!f) return false;
    for (const std::string& t : texts) {
        // A failed push drops the remaining texts and still answers true, since the function
        // exists; an empty list likewise gives true without a call.
        if (run.context->PushState() < 0) return true;
        std::string argument = t;
        run.context->Prepare(f);
        run.context->SetArgObject(0, &argument);
        ExecuteCounted(run.context);
        run.context->PopState();
    }
    return true;
}

}  // namespace script

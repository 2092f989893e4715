#include "app/reports/call_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/reports/crash.h"
#include "comms/core/log.h"
#include "platform/win32/dialogs.h"

#ifndef QUIL_SOURCE_ROOT
#define QUIL_SOURCE_ROOT ""
#endif

namespace app {

namespace {

std::atomic<int> g_assertions{0};

uintptr_t MainEntry() {
    static uintptr_t entry = reinterpret_cast<uintptr_t>(dlsym(RTLD_DEFAULT, "main"));
    return entry;
}

}  // namespace

ReportSettings& GetReportSettings() {
    static ReportSettings* s = new ReportSettings{QUIL_SOURCE_ROOT, "", "the Quillom support team"};
    return *s;
}

int WalkFrameChain(uintptr_t framePointer, uintptr_t* addresses, int max) {
    return stackwalk::WalkFrames(framePointer, addresses, max);
}

__attribute__((noinline)) int CaptureCallStack(uintptr_t* addresses, int count) {
    uintptr_t fp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t mainEntry = MainEntry();
    int i = 0;
    while (i < count) {
        uintptr_t ret = 0, link = 0;
        if (!stackwalk::SafeReadWord(fp + sizeof(uintptr_t), &ret)) break;
        addresses[i] = ret;
        if (mainEntry && ret == mainEntry) {
            ++i;
            break;
        }
        if (!stackwalk::SafeReadWord(fp, &link)) break;
        ++i;
        fp = link;
    }
    for (int j = i; j < count; ++j) addresses[j] = 0;
    return i;
}

namespace {

// The debug information of the process's modules, read once: the modules
// mapped at the first lookup, each with its symbol table and DWARF lines.
struct SymbolSessionTable {
    std::atomic<bool> loaded{false};  // set before loading; never cleared
    Dwfl* session = nullptr;          // null when the process could not be read
};

SymbolSessionTable& Table() {
    static SymbolSessionTable* t = new SymbolSessionTable;  // lives to the end
    return *t;
}

// One lookup at a time: the session is not safe across threads.
std::mutex g_resolveLock;
// Set while this thread is inside the resolver. A fault in there reaches the
// crash report, which resolves its stack again: that second entry, or any
// after a fault jumped out of the resolver, answers "no line" at once
// instead of walking a half-updated session again.
thread_local bool t_resolving = false;

const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    nullptr,
};

void LoadTable(SymbolSessionTable& t) {
    Dwfl* dwfl = dwfl_begin(&kCallbacks);
    if (!dwfl) return;
    dwfl_report_begin(dwfl);
    int failed = dwfl_linux_proc_report(dwfl, getpid());
    if (dwfl_report_end(dwfl, nullptr, nullptr) != 0 || failed != 0) {
        dwfl_end(dwfl);
        return;
    }
    t.session = dwfl;
}

std::string Demangled(const char* name) {
    int status = -1;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    if (out.size() > 1023) out.resize(1023);
    return out;
}

// The source file of a line as a full path: the line tables name files
// relative to the folder the compiler ran in, and the build-root setting is
// a full path.
std::string SourceFile(Dwfl_Line* line, const char* name) {
    if (!name || !*name) return "???";
    if (name[0] == '/') return name;
    const char* folder = dwfl_line_comp_dir(line);
    if (!folder || !*folder) return name;
    return (std::filesystem::path(folder) / name).lexically_normal().string();
}

// The source line of an address in a module; null when there is none.
Dwfl_Line* SourceLine(Dwfl_Module* module, uintptr_t address) {
    return dwfl_module_getsrc(module, static_cast<Dwarf_Addr>(address));
}

}  // namespace

bool ResolveCodeAddress(uintptr_t address, int* line, std::string* function, std::string* file,
                        int* lineDisplacement) {
    *line = -1;
    if (lineDisplacement) *lineDisplacement = 0;
    if (t_resolving) return true;
    // Bounded wait for another thread's lookup: a thread that faulted while
    // holding the lock never gives it back, and the crash report must not
    // wait for it.
    std::unique_lock<std::mutex> hold(g_resolveLock, std::defer_lock);
    for (int tries = 0; !hold.try_lock(); ++tries) {
        if (tries >= 200) return true;
        usleep(1000);
    }
    t_resolving = true;
    SymbolSessionTable& t = Table();
    if (!t.loaded.exchange(true)) LoadTable(t);
    Dwfl_Module* module = t.session && address ? dwfl_addrmodule(t.session, static_cast<Dwarf_Addr>(address)) : nullptr;
    // A module of the process is named by its file's path.
    const char* path = module ? dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                              : nullptr;
    // The system's libraries never resolve, as the reports expect.
    if (module && !(path && IsSystemModulePath(path))) {
        GElf_Off offset = 0;
        GElf_Sym sym{};
        const char* name = dwfl_module_addrinfo(module, static_cast<GElf_Addr>(address), &offset, &sym, nullptr,
                                                nullptr, nullptr);
        bool fileSet = false;
        if (name) {
            *function = Demangled(name);
            // The file is the one of the function's first line.
            if (sym.st_size != 0) {
                if (Dwfl_Line* first = SourceLine(module, address - offset)) {
                    const char* source = dwfl_lineinfo(first, nullptr, nullptr, nullptr, nullptr, nullptr);
                    *file = SourceFile(first, source);
                    fileSet = true;
                }
            }
        }
        if (Dwfl_Line* at = SourceLine(module, address)) {
            int number = 0;
            Dwarf_Addr lineStart = 0;
            const char* source = dwfl_lineinfo(at, &lineStart, &number, nullptr, nullptr, nullptr);
            if (number > 0) {
                *line = number;
                if (lineDisplacement && lineStart <= address)
                    *lineDisplacement = static_cast<int>(address - lineStart);
                if (!fileSet) *file = SourceFile(at, source);
            }
        }
    }
    t_resolving = false;
    return true;
}

std::string CutBuildRoot(const std::string& file, const std::string& prefix) {
    if (prefix.empty()) return file;
    size_t at = file.find(prefix);
    if (at == std::string::npos) return file;
    return file.substr(at + prefix.size());
}

std::string CutBuildMarker(const std::string& file, const std::string& marker) {
    if (marker.empty()) return file;
    size_t at = file.find(marker);
    if (at == std::string::npos) return file;
    size_t from = at + marker.size() + 1;
    return from >= file.size() ? std::string() : file.substr(from);
}

std::string FormatCodeAddress(uintptr_t address) {
    int line = -1;
    std::string function, file;
    ResolveCodeAddress(address, &line, &function, &file);
    char text[2200];
    if (line == -1) {
        std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(address));
    } else {
        std::string cut = CutBuildRoot(file, GetReportSettings().buildRoot);
        std::snprintf(text, sizeof text, "%08llX %s %s %d", static_cast<unsigned long long>(address),
                      function.c_str(), cut.c_str(), line);
    }
    return text;
}

namespace {

void LogResolvedFrames(const uintptr_t* frames, int count) {
    for (int i = 0; i < count; ++i) {
        int line = -1;
        std::string function, file;
        ResolveCodeAddress(frames[i], &line, &function, &file);
        if (line == -1) continue;
        std::string cut = CutBuildRoot(file, GetReportSettings().buildRoot);
        comms::LogMessage("%s %s %d", function.c_str(), cut.c_str(), line);
    }
}

constexpr int kRetry = 4, kCancel = 2;

}  // namespace

int ReportAssertion(const char* file, int line, const char* expression) {
    int before = g_assertions.fetch_add(1);
    if (before < 20) {
        uintptr_t frames[64];
        CaptureCallStack(frames, 64);
        comms::LogMessage("Assertion failure (%s) :\nfile: %s, line %d\n\nCall stack state:\n",
                          expression ? expression : "", file ? file : "", line);
        LogResolvedFrames(frames, 64);
        if (before == 0) {
            win32::MessageBoxRequest box;
            box.caption = "Assertion!";
            box.text =
                "Internal error occured! Please press \"Retry\" if you want to try to avoid it, "
                "\"Cancel\" to terminate program. Please send the file log.txt to " +
                GetReportSettings().supportAddress + " to help fix the issue.";
            box.kind = 1;
            box.buttons = {{kRetry, "Retry"}, {kCancel, "Cancel"}};
            int answer = win32::ShowMessageBox(box, kCancel);
            if (answer == kCancel) {
                comms::FlushLog();
                CrashHere();  // the crash report ends the process
            }
        }
    }
    return before + 1;
}

void ResetAssertionCountForTesting() { g_assertions.store(0); }

void LogCallStack() {
    uintptr_t frames[64];
    CaptureCallStack(frames, 64);
    comms::LogMessage("Call stack info:");
    LogResolvedFrames(frames, 64);
}

// ---- the profiler's walker ------------------------------------------------

MyStackWalker::MyStackWalker() : stackwalk::StackWalker(stackwalk::kOptionsAll) {}

std::string MyStackWalker::FormatEntry(const stackwalk::CallstackEntry& e) {
    std::string out;
    char part[64];
    std::snprintf(part, sizeof part, "%08X ", static_cast<unsigned>(e.address));
    out += part;
    out += CutBuildMarker(e.fileName, GetReportSettings().buildMarker);
    std::snprintf(part, sizeof part, " line %d [+%d], ", e.line, e.lineDisplacement);
    out += part;
    out += e.function;
    std::snprintf(part, sizeof part, "+%d\n", static_cast<int>(static_cast<uint32_t>(e.functionDisplacement)));
    out += part;
    return out;
}

void MyStackWalker::OnCallstackEntry(const stackwalk::CallstackEntry& entry) {
    constexpr size_t kTextCapacity = 64 * 1024;  // later frames are dropped
    if (entry.address == 0) return;
    // The kit names the function only; the source file and line come from
    // the program's own debug information, as in the other reports.
    stackwalk::CallstackEntry resolved = entry;
    if (resolved.fileName.empty()) {
        int number = -1, displacement = 0;
        std::string function, file;
        ResolveCodeAddress(entry.address, &number, &function, &file, &displacement);
        if (number > 0) {
            resolved.fileName = file;
            resolved.line = number;
            resolved.lineDisplacement = displacement;
        }
        if (resolved.function.empty() && !function.empty()) resolved.function = function;
    }
    std::string line = FormatEntry(resolved);
    if (text_.size() + line.size() <= kTextCapacity) text_ += line;
}

const std::string& MyStackWalker::Walk(pthread_t thread) {
    text_.clear();
    ShowCallstack(thread, 64);
    return text_;
}

MyStackWalker& GetStackWalker() {
    static MyStackWalker* walker = new MyStackWalker;
    return *walker;
}

}  // namespace app

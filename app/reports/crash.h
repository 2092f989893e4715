#pragma once
// The crash filter. A fault (segmentation fault, bus error, illegal
// instruction, arithmetic trap, breakpoint trap, abort) that reaches the
// signal handler on any thread writes "!!crash!!.log" and the binary dump
// "!!crash!!.dmp", offers to save the work, appends the readable report to
// "crash.txt", shows it, builds the bug-report page "Bugreport/bug.html" in
// the user data folder and opens it, starts the report sender "Tarvik" with
// the log's name, and ends the process with the signal's default action.
//
// The log and the dump are written with calls that are safe in a signal
// handler only (no heap, no stdio), so they are complete whatever lock the
// fault left held. The report after them needs the heap: it runs under a
// watchdog, and a fault inside the filter outside the report's guarded steps
// ends the process at once. A crash never hangs.
//
// Facts that are unreliable after a crash (memory, disk space, the system's
// name, the display adapters, the start time) are gathered at installation.
// Registers and addresses are written into the dump's 32-bit fields by their
// low 32 bits; the texts show them at full width.

#include <csignal>
#include <cstdint>
#include <string>

namespace app {

// The dump's format number (record 10).
constexpr uint32_t kCrashFormatNumber = 2049;

struct MemoryStatus {
    uint32_t length = 32;
    uint32_t load = 0;  // percent of physical memory in use
    uint32_t totalPhys = 0, availPhys = 0;
    uint32_t totalPageFile = 0, availPageFile = 0;
    uint32_t totalVirtual = 0, availVirtual = 0;
};
// Byte counts saturate at 4 GiB - 1, as the record's fields are 32-bit.
MemoryStatus ReadMemoryStatus();

struct CrashSettings {
    std::string banner = "QUILLOM 4.00";
    // The readable report after the log and the dump needs the heap, which
    // the fault may have left locked: when it has not finished after this
    // many seconds the process ends anyway.
    unsigned reportSeconds = 10;
};
CrashSettings& GetCrashSettings();
// The time a person gets to answer a box of the crash report.
constexpr unsigned kCrashAnswerSeconds = 300;

// Opens the folder the crash files go to (the write folder of
// "!!crash!!.log") and notes the program's "Versions" folder, so that the
// fault handler needs neither the heap nor a path of its own. Called by
// InstallCrashFilter and again once the user data folder is known.
void PrepareCrashFiles();
// While the crash report runs on the calling thread: the watchdog allows
// this many more seconds (before a box that waits for a person). Does
// nothing otherwise.
void ExtendCrashWatchdog(unsigned seconds);

// Installs the handler for every fault signal of the calling thread's
// process, with an alternate signal stack for the calling thread, and takes
// the start-up snapshot. The file-size limit's signal is ignored from then
// on (IgnoreFileSizeSignal).
void InstallCrashFilter();
// A write past the process's file-size limit ("ulimit -f") fails with its
// error instead of ending the program: the save says it failed and the old
// file is kept.
void IgnoreFileSizeSignal();
// Ends the program through the crash report, as a breakpoint here would.
[[noreturn]] void CrashHere();

// The readable report; always true.
bool WriteCrashReport(const char* caption, uintptr_t framePointer, uintptr_t instruction);

// The operating system's name ("Linux 6.1.0 #1 SMP ... x86_64"); empty when
// it cannot be read.
std::string GetOsVersionText();
// Total and free bytes of the file system holding path.
void GetDriveSpace(const char* path, uint64_t* total, uint64_t* free);
// Always empty.
std::string GetUserInfoText();
void LogCrashInCrash(const char* text);
// Every display device, one per line.
std::string BuildDisplayAdapterText();
// True for a module under the system's library folders.
bool IsSystemModulePath(const char* path);
// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string HtmlEscape(const std::string& text);

}  // namespace app

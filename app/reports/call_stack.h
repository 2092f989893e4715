#pragma once
// Call stacks for the diagnostics: the return addresses of a frame-pointer
// chain, a readable form of a code address, the assertion report and the
// walker that the profiler uses on the main thread.
//
// Addresses resolve to function name, source file and line through the
// debug information (DWARF) of the modules mapped at the first lookup, read
// with elfutils. An address without a source line (no module, a system
// library, a module without debug information) keeps line -1 and formats as
// its bare hexadecimal value.

#include <pthread.h>

#include <cstdint>
#include <string>

#include "platform/stackwalk/stackwalk.h"

namespace app {

// Stops when a word of the chain cannot be read; never faults.
int WalkFrameChain(uintptr_t framePointer, uintptr_t* addresses, int max);
// From the caller's frame: entry 0 is the return address into the caller's
// caller... the rest of the array up to count is cleared. Stops after the
// entry address of main when it shows up.
int CaptureCallStack(uintptr_t* addresses, int count);

// Line -1 when no source line is known; always true. lineDisplacement, when
// given, receives how far the address lies past the start of its line.
bool ResolveCodeAddress(uintptr_t address, int* line, std::string* function, std::string* file,
                        int* lineDisplacement = nullptr);
// "%08X", or "%08X %s %s %d" (address, function, file with the build root
// cut, line) when a line is known. Addresses wider than 32 bits show all
// their digits.
std::string FormatCodeAddress(uintptr_t address);

// Everything up to and including the first occurrence of prefix removed; the
// whole name when it does not occur (or the prefix is empty).
std::string CutBuildRoot(const std::string& file, const std::string& prefix);
// Up to the marker, the marker and the one character after it removed.
std::string CutBuildMarker(const std::string& file, const std::string& marker);

struct ReportSettings {
    std::string buildRoot;       // source folder prefix of the build
    std::string buildMarker;     // shorter marker used by the profiler's walker
    std::string supportAddress;  // where users send their log
};
ReportSettings& GetReportSettings();

// The assertion report: logs the first 20 with the call stack, asks
// Retry/Cancel on the first (Cancel ends the program through the crash
// report). Returns the number of assertions so far, this one included.
int ReportAssertion(const char* file, int line, const char* expression);
void ResetAssertionCountForTesting();

// "Call stack info:" and one line per frame with a source line.
void LogCallStack();

// The profiler's walker: the text of the last walk, one line per frame.
class MyStackWalker : public stackwalk::StackWalker {
public:
    MyStackWalker();
    // Walks thread's stack; the text starts empty on every walk.
    const std::string& Walk(pthread_t thread);
    const std::string& Text() const { return text_; }
    // The line of one frame as the walker writes it.
    static std::string FormatEntry(const stackwalk::CallstackEntry& entry);

protected:
    void OnCallstackEntry(const stackwalk::CallstackEntry& entry) override;
    void OnOutput(const char*) override {}

private:
    std::string text_;
};

MyStackWalker& GetStackWalker();

}  // namespace app

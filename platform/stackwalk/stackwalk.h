#pragma once
// Call stacks of the running process: reads that never fault, frame-pointer
// chains, symbol lookup through the dynamic symbol table, and a walker that
// samples another thread's stack by signalling it.
//
// Function names come from dladdr (programs link with -rdynamic so that their
// own functions are named); source files and lines are not available, so a
// frame's line is -1 and its file name empty.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace stackwalk {

// Copies n bytes from address into out when all of them are readable; false
// (out unspecified) otherwise. Never faults, also inside a signal handler.
bool SafeRead(const void* address, void* out, size_t n);
bool SafeReadWord(uintptr_t address, uintptr_t* out);

// Walks saved frame pointers from fp: entry i is the return address stored
// beside frame i. Stops when a return address or the next link cannot be
// read (the return address just read is then not counted). Returns the count.
int WalkFrames(uintptr_t fp, uintptr_t* out, int max);

struct Symbol {
    std::string function;       // demangled when possible; empty when unknown
    std::string module;         // path of the module holding the address
    uintptr_t functionStart = 0;
    uintptr_t moduleBase = 0;
};
// False when no module holds the address; a module without a symbol for it
// gives an empty function name.
bool LookupSymbol(uintptr_t address, Symbol* out);

// Bounds [low, high) of the calling thread's stack; false when unknown.
bool CurrentThreadStack(uintptr_t* low, uintptr_t* high);

struct CallstackEntry {
    uintptr_t address = 0;
    std::string fileName;         // empty: no source information
    int line = -1;
    int lineDisplacement = 0;
    std::string function;
    int64_t functionDisplacement = 0;
    std::string module;
};

// Walker options (all on: 63).
enum : int {
    kRetrieveSymbol = 1,
    kRetrieveLine = 2,
    kRetrieveModuleInfo = 4,
    kRetrieveFileVersion = 8,
    kSymBuildPath = 16,
    kSymUseSymSrv = 32,
    kOptionsAll = 63,
};

class StackWalker {
public:
    explicit StackWalker(int options = kOptionsAll);
    virtual ~StackWalker() = default;
    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    // Prepares the symbol lookup (loads what lazy lookups would load on the
    // first sample). Always true here.
    bool LoadModules();
    // Walks the stack of thread (the caller's own when it is the calling
    // thread), innermost frame first, calling OnCallstackEntry per frame. The
    // other thread is stopped in a signal handler while its frame chain is
    // read. False when the thread could not be sampled within 200 ms.
    bool ShowCallstack(pthread_t thread, int maxFrames = 64);

protected:
    virtual void OnCallstackEntry(const CallstackEntry& entry);
    virtual void OnOutput(const char* text);

private:
    int options_;
};

}  // namespace stackwalk

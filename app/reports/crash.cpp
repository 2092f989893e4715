#include "app/reports/crash.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/reports/call_stack.h"
#include "app/reports/diagnostic_files.h"
#include "app/services/memory.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "platform/stackwalk/stackwalk.h"
#include "platform/win32/shell.h"
#include "platform/win32/window.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/draw/exit_confirm.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "app/services/threader.h"
#include "ui/file_commands/exit_commands.h"
#include "ui/options/option_values.h"
#include "voxel/tool/voxel_tool.h"

namespace app {

namespace {

struct DriveSpace {
    uint64_t total = 0, freeAtStart = 0, freeAtCrash = 0;
};

struct Snapshot {
    std::string displayAdapters;
    std::string audioName;
    uint8_t systemDrive = 0, currentDrive = 0;
    std::string currentFolder;
    DriveSpace drives[2];
    std::string osText;
    MemoryStatus memoryAtStart;
    uint64_t startTickMs = 0;
    pthread_t mainThread;
    uintptr_t mainStackTop = 0;
};

Snapshot& S() {
    static Snapshot* s = new Snapshot;
    return *s;
}

struct Registers {
    uintptr_t exceptionAddress, ax, bx, cx, dx, si, di, sp, bp, ip;
    uintptr_t dr[6];
    uint32_t gs, fs, es, ds, ss;
};

Registers g_regs;
std::atomic<int> g_captured{0};
std::atomic<pid_t> g_filterOwner{0};
sigjmp_buf* volatile g_currentGuard = nullptr;  // where a fault inside a guarded step returns to
int g_savedErrno = 0;

constexpr int kMaxCandidates = 1024;
uintptr_t g_callAddress[kMaxCandidates], g_callTarget[kMaxCandidates], g_callSlot[kMaxCandidates];
int g_candidates = 0;

uint64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

std::string ProgramPath(const char* name) { return ProgramFilePath(name); }
std::string WritePath(const char* name) { return WriteFilePath(name); }
FILE* OpenWrite(const std::string& path, const char* mode) { return OpenFileForWriting(path, mode); }

// ---- output for the fault handler ----------------------------------------
//
// The fault handler may run while the faulting thread holds a lock of the C
// library (the heap's, a stream's, the loader's): it writes through a fixed
// buffer and write(2), reads through open(2) and read(2), and formats numbers
// itself. No allocation, no stdio.

size_t Length(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

void WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

ssize_t ReadSome(int fd, void* out, size_t n) {
    for (;;) {
        ssize_t r = read(fd, out, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// The folder of the crash files, opened while the program starts (and again
// once the user data folder is known), and the program's "Versions" folder.
std::atomic<int> g_crashFolder{-1};
char g_versionsFolder[4096];

class RawFile {
public:
    bool Create(const char* name, bool append) {
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        const int folder = g_crashFolder.load();
        fd_ = folder >= 0 ? openat(folder, name, flags, 0644) : open(name, flags, 0644);
        used_ = 0;
        return fd_ >= 0;
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n > 0) {
            if (used_ == sizeof buffer_) Flush();
            size_t part = sizeof buffer_ - used_ < n ? sizeof buffer_ - used_ : n;
            std::memcpy(buffer_ + used_, p, part);
            used_ += part;
            p += part;
            n -= part;
        }
    }
    void Text(const char* s) { Bytes(s, Length(s)); }
    void Dec(uint64_t v) {
        char digits[24];
        int n = 0;
        do digits[n++] = char('0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0) Bytes(&digits[--n], 1);
    }
    // At least `width` digits, upper-case unless `lower`.
    void Hex(uint64_t v, int width, bool lower = false) {
        const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
        char digits[16];
        int n = 0;
        do digits[n++] = set[v & 15];
        while ((v >>= 4) != 0);
        for (int i = n; i < width; ++i) Bytes("0", 1);
        while (n > 0) Bytes(&digits[--n], 1);
    }
    void Word(uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Bytes(b, 4);
    }
    void Wide(uint64_t v) {
        Word(static_cast<uint32_t>(v));
        Word(static_cast<uint32_t>(v >> 32));
    }
    void Close() {
        Flush();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    void Flush() {
        if (fd_ >= 0 && used_ > 0) WriteAll(fd_, buffer_, used_);
        used_ = 0;
    }
    int fd_ = -1;
    size_t used_ = 0;
    unsigned char buffer_[8192];
};

// Appends a line to "crash_in_crash.log"; safe inside the fault handler.
void NoteCrashInCrash(const char* text) {
    RawFile f;
    if (!f.Create("crash_in_crash.log", true)) return;
    f.Text(text);
    f.Close();
}

// ---- records ------------------------------------------------------------

void PutRecordHeader(RawFile& f, uint32_t type, uint32_t size) {
    f.Word(type);
    f.Word(size);
}
void PutTextRecord(RawFile& f, uint32_t type, const char* text) {
    uint32_t n = static_cast<uint32_t>(Length(text));
    PutRecordHeader(f, type, n + 1);
    f.Bytes(text, n + 1);
}
void PutWordRecord(RawFile& f, uint32_t type, uint32_t value) {
    PutRecordHeader(f, type, 4);
    f.Word(value);
}
void PutArrayRecord(RawFile& f, uint32_t type, const uintptr_t* values, int count) {
    PutRecordHeader(f, type, 4u * static_cast<uint32_t>(count) + 4u);
    f.Word(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) f.Word(static_cast<uint32_t>(values[i]));
}
void PutMemory(RawFile& f, const MemoryStatus& m) {
    const uint32_t* words = &m.length;
    for (int i = 0; i < 8; ++i) f.Word(words[i]);
}

void LogMemory(RawFile& log, const MemoryStatus& m, bool last) {
    const char* names[] = {"Memory load: ",   "TotalPhys: ",    "AvailPhys: ",   "TotalPageFile: ",
                           "AvailPageFile: ", "TotalVirtual: ", "AvailVirtual: "};
    const uint32_t values[] = {m.load,          m.totalPhys,    m.availPhys,   m.totalPageFile,
                               m.availPageFile, m.totalVirtual, m.availVirtual};
    for (int i = 0; i < 7; ++i) {
        log.Text(names[i]);
        log.Dec(values[i]);
        log.Text("\n");
    }
    if (last) log.Text("\n");
}

// Records 1 for "Versions/*.version": the first bytes (at most 255) up to a zero.
void PutVersionRecords(RawFile& dump) {
    struct Entry64 {
        uint64_t inode;
        int64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    int folder = open(g_versionsFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    alignas(8) static char entries[8192];
    for (;;) {
        long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const Entry64*>(entries + at);
            at += e->length;
            const size_t n = Length(e->name);
            if (n < 8 || !SameNoCase(e->name + n - 8, ".version", 8)) continue;
            int file = openat(folder, e->name, O_RDONLY | O_CLOEXEC);
            if (file < 0) continue;
            char text[256];
            size_t have = 0;
            while (have < 255) {
                ssize_t r = ReadSome(file, text + have, 255 - have);
                if (r <= 0) break;
                have += static_cast<size_t>(r);
            }
            close(file);
            text[have] = 0;
            if (text[0]) PutTextRecord(dump, 1, text);
        }
    }
    close(folder);
}

// ---- the process's mappings ---------------------------------------------

struct Module {
    uintptr_t base, size;
    char path[512];
};
constexpr int kMaxModules = 512;
Module g_modules[kMaxModules];
int g_moduleCount = 0;
struct Range {
    uintptr_t low, high;
};
Range g_exec[kMaxModules * 2];
int g_execCount = 0;

uintptr_t ParseHex(const char*& p, const char* end) {
    uintptr_t v = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        v = v << 4 | static_cast<uintptr_t>(d);
    }
    return v;
}

// One line of /proc/self/maps: "low-high perms offset dev inode   path".
void TakeMapping(const char* line, const char* end, uintptr_t sp, uintptr_t* stackEnd) {
    const char* p = line;
    const uintptr_t low = ParseHex(p, end);
    if (p >= end || *p != '-') return;
    ++p;
    const uintptr_t high = ParseHex(p, end);
    if (p + 6 > end) return;
    const bool exec = p[3] == 'x';  // p[0] is the blank before "rwxp"
    p += 6;
    const uintptr_t offset = ParseHex(p, end);
    for (int field = 0; field < 2 && p < end; ++field) {  // device, inode
        while (p < end && *p == ' ') ++p;
        while (p < end && *p != ' ') ++p;
    }
    while (p < end && *p == ' ') ++p;
    const char* path = p;
    size_t pathLength = static_cast<size_t>(end - p);
    constexpr const char kDeleted[] = " (deleted)";
    constexpr size_t kDeletedLength = sizeof kDeleted - 1;
    if (pathLength > kDeletedLength && std::memcmp(path + pathLength - kDeletedLength, kDeleted, kDeletedLength) == 0)
        pathLength -= kDeletedLength;

    if (low <= sp && sp < high) *stackEnd = high;
    if (exec && g_execCount < kMaxModules * 2) g_exec[g_execCount++] = {low, high};
    if (pathLength == 0 || path[0] != '/' || pathLength >= sizeof g_modules[0].path) return;
    if (g_moduleCount > 0) {
        Module& last = g_modules[g_moduleCount - 1];
        if (Length(last.path) == pathLength && std::memcmp(last.path, path, pathLength) == 0) {
            if (high > last.base) last.size = high - last.base;
            return;
        }
    }
    // A module starts with its ELF header; other mapped files are data.
    static const unsigned char kElfMagic[4] = {0x7F, 0x45, 0x4C, 0x46};
    unsigned char magic[4];
    if (offset != 0 || g_moduleCount >= kMaxModules ||
        !stackwalk::SafeRead(reinterpret_cast<const void*>(low), magic, 4) || std::memcmp(magic, kElfMagic, 4) != 0)
        return;
    Module& m = g_modules[g_moduleCount++];
    m.base = low;
    m.size = high - low;
    std::memcpy(m.path, path, pathLength);
    m.path[pathLength] = 0;
}

// The modules and executable ranges of the process, and the end of the
// mapping that holds sp (a thread's stack ends there).
void CollectMappings(uintptr_t sp, uintptr_t* stackEnd) {
    g_moduleCount = g_execCount = 0;
    *stackEnd = 0;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    static char text[65536];
    size_t have = 0;
    for (;;) {
        ssize_t got = ReadSome(fd, text + have, sizeof text - have);
        if (got <= 0) break;
        have += static_cast<size_t>(got);
        size_t start = 0;
        for (size_t i = 0; i < have; ++i) {
            if (text[i] != '\n') continue;
            TakeMapping(text + start, text + i, sp, stackEnd);
            start = i + 1;
        }
        if (start == 0 && have == sizeof text) have = 0;  // a line longer than the buffer is dropped
        std::memmove(text, text + start, have - start);
        have -= start;
    }
    close(fd);
}

bool InExecutableRange(uintptr_t v) {
    for (int i = 0; i < g_execCount; ++i)
        if (v >= g_exec[i].low && v < g_exec[i].high) return true;
    return false;
}

// The module's name as the dump stores it: a system module's by its file
// name after "*", any other with its longest case-insensitive common prefix
// with the current folder cut (see IsSystemModulePath); the length without
// the closing zero.
size_t StoredModuleName(const char* path, char* out, size_t capacity) {
    const char* from = path;
    size_t n = 0;
    if (IsSystemModulePath(path)) {
        for (const char* p = path; *p; ++p)
            if (*p == '/') from = p + 1;
        out[n++] = '*';
    } else {
        const char* folder = S().currentFolder.c_str();
        while (*from && *folder && LowerAscii(*from) == LowerAscii(*folder)) ++from, ++folder;
    }
    while (*from && n + 1 < capacity) out[n++] = *from++;
    out[n] = 0;
    return n;
}

void PutModuleRecord(RawFile& dump, RawFile& log) {
    static char stored[sizeof g_modules[0].path + 2];
    uint32_t bytes = 4;
    for (int i = 0; i < g_moduleCount; ++i)
        bytes += 12 + static_cast<uint32_t>(StoredModuleName(g_modules[i].path, stored, sizeof stored)) + 1;
    PutRecordHeader(dump, 2, bytes);
    dump.Word(static_cast<uint32_t>(g_moduleCount));
    for (int i = 0; i < g_moduleCount; ++i) {
        const Module& m = g_modules[i];
        const uint32_t nameBytes = static_cast<uint32_t>(StoredModuleName(m.path, stored, sizeof stored)) + 1;
        dump.Word(static_cast<uint32_t>(m.base));
        dump.Word(nameBytes + 4);
        dump.Bytes(stored, nameBytes);
        dump.Word(static_cast<uint32_t>(m.size));
        log.Text("Module found ");
        log.Text(m.path);
        log.Text("   \t(");
        log.Text(stored);
        log.Text(") \tHandle: ");
        log.Hex(m.base, 8, true);
        log.Text(" Base address: ");
        log.Hex(m.base, 8, true);
        log.Text("\n");
    }
}

// ---- the stack ----------------------------------------------------------

// The crashed thread's stack ends at the program entry's marker on the main
// thread and at the end of its stack's mapping elsewhere.
uintptr_t StackTopFor(uintptr_t sp, uintptr_t mappingEnd) {
    uintptr_t top = 0;
    if (pthread_equal(pthread_self(), S().mainThread)) {
        top = reinterpret_cast<uintptr_t>(comms::GetStackMarker());
        if (!top || top <= sp) top = S().mainStackTop;
    } else {
        top = mappingEnd;
    }
    if (top <= sp) return sp;
    constexpr uintptr_t kMaxStack = 64u << 20;
    if (top - sp > kMaxStack) top = sp + kMaxStack;
    return top;
}

unsigned char g_chunk[4096 + 16];

void PutStackRecord(RawFile& dump, uintptr_t sp, uintptr_t top) {
    PutRecordHeader(dump, 4, static_cast<uint32_t>(top - sp));
    for (uintptr_t p = sp; p < top;) {
        size_t n = static_cast<size_t>(top - p < 4096 ? top - p : 4096);
        if (!stackwalk::SafeRead(reinterpret_cast<void*>(p), g_chunk, n)) std::memset(g_chunk, 0, n);
        dump.Bytes(g_chunk, n);
        p += n;
    }
}

bool Readable(uintptr_t a, void* out, size_t n) { return stackwalk::SafeRead(reinterpret_cast<void*>(a), out, n); }

void AddCandidate(uintptr_t call, uintptr_t target, uintptr_t slot) {
    if (target != UINTPTR_MAX) {
        unsigned char jump[5];
        for (int i = 0; i < 64 && Readable(target, jump, 5) && jump[0] == 0xE9; ++i) {
            int32_t d;
            std::memcpy(&d, jump + 1, 4);
            target = target + static_cast<uintptr_t>(static_cast<intptr_t>(d)) + 5;
        }
    }
    if (g_candidates >= kMaxCandidates) return;
    g_callAddress[g_candidates] = call;
    g_callTarget[g_candidates] = target;
    g_callSlot[g_candidates] = slot;
    ++g_candidates;
}

void TestReturnAddress(uintptr_t v, uintptr_t slot) {
    if (v < 8 || !InExecutableRange(v)) return;
    unsigned char c[7];  // c[k] is the byte at v - 7 + k
    if (!Readable(v - 7, c, 7)) return;
    auto at = [&](int back) { return c[7 - back]; };  // byte at v - back
    constexpr uintptr_t kIndirect = UINTPTR_MAX;
    if (at(7) == 0xFF && at(6) == 0x94) AddCandidate(v - 7, kIndirect, slot);
    if (at(6) == 0xFF && ((at(5) >= 0x90 && at(5) <= 0x97 && at(5) != 0x94) || at(5) == 0x15))
        AddCandidate(v - 6, kIndirect, slot);
    if (at(5) == 0xE8) {
        int32_t d;
        std::memcpy(&d, &c[3], 4);
        uintptr_t target = v + static_cast<uintptr_t>(static_cast<intptr_t>(d));
        unsigned char probe[4];
        if (Readable(target, probe, 4)) AddCandidate(v - 5, target, slot);
    }
    if (at(4) == 0xFF && at(3) == 0x54) AddCandidate(v - 4, kIndirect, slot);
    if (at(3) == 0xFF && ((at(2) >= 0x50 && at(2) <= 0x57 && at(2) != 0x54) || at(2) == 0x14))
        AddCandidate(v - 3, kIndirect, slot);
    if (at(2) == 0xFF && at(1) >= 0xD0 && at(1) <= 0xD7) AddCandidate(v - 2, kIndirect, slot);
}

void ScanStack(uintptr_t sp, uintptr_t top) {
    g_candidates = 0;
    constexpr size_t W = sizeof(uintptr_t);
    if (top < sp + W) return;
    for (uintptr_t base = sp; base + W <= top; base += 4096) {
        size_t want = static_cast<size_t>(top - base < 4096 + W ? top - base : 4096 + W);
        if (!Readable(base, g_chunk, want)) continue;
        for (size_t off = 0; off < 4096 && off + W <= want; ++off) {
            uintptr_t v;
            std::memcpy(&v, g_chunk + off, W);
            TestReturnAddress(v, base + off);
        }
    }
}

// ---- the filter ---------------------------------------------------------

void CaptureRegisters(siginfo_t* info, ucontext_t* uc) {
    Registers r{};
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    r.ax = static_cast<uintptr_t>(g[REG_RAX]);
    r.bx = static_cast<uintptr_t>(g[REG_RBX]);
    r.cx = static_cast<uintptr_t>(g[REG_RCX]);
    r.dx = static_cast<uintptr_t>(g[REG_RDX]);
    r.si = static_cast<uintptr_t>(g[REG_RSI]);
    r.di = static_cast<uintptr_t>(g[REG_RDI]);
    r.sp = static_cast<uintptr_t>(g[REG_RSP]);
    r.bp = static_cast<uintptr_t>(g[REG_RBP]);
    r.ip = static_cast<uintptr_t>(g[REG_RIP]);
    uint64_t seg = static_cast<uint64_t>(g[REG_CSGSFS]);
    r.gs = static_cast<uint32_t>((seg >> 16) & 0xFFFF);
    r.fs = static_cast<uint32_t>((seg >> 32) & 0xFFFF);
    r.ss = static_cast<uint32_t>((seg >> 48) & 0xFFFF);
#else
    (void)uc;
#endif
    (void)info;
    r.exceptionAddress = r.ip;
    g_regs = r;
}

// One address of a call stack as FormatCodeAddress writes an address without
// a source line: the log is written inside the fault handler, where looking
// up symbols and lines (which takes locks and allocates) is not safe, so no
// line is ever known here.
void PutAddressLine(RawFile& log, uintptr_t address) {
    log.Hex(address, 8);
    log.Text("\n");
}

// The log and the dump. Runs inside the fault handler: only calls that are
// safe there (see RawFile).
void FilterBody(int sig) {
    const Registers& r = g_regs;
    Snapshot& s = S();
    int lastError = g_savedErrno;
    GetDriveSpace("/", &s.drives[0].total, &s.drives[0].freeAtCrash);
    GetDriveSpace(s.currentFolder.c_str(), &s.drives[1].total, &s.drives[1].freeAtCrash);
    MemoryStatus now = ReadMemoryStatus();
    const char* banner = GetCrashSettings().banner.c_str();

    static RawFile log, dump;
    if (!log.Create("!!crash!!.log", false)) {
        // No box can be shown from here: the reason goes to the error stream.
        WriteAll(2, "Cannot open log file: !!crash!!.log\n", 36);
        _exit(-1);
    }
    if (!dump.Create("!!crash!!.dmp", false)) {
        WriteAll(2, "Cannot open dump file: !!crash!!.dmp\n", 37);
        _exit(-1);
    }
    dump.Bytes("FEXD", 4);
    PutTextRecord(dump, 1, banner);
    log.Text("Exception code:");
    log.Hex(static_cast<unsigned>(sig), 1);
    log.Text("\n");
    log.Text(banner);
    log.Text("\nMemory status before run:\n\n");
    LogMemory(log, s.memoryAtStart, false);
    log.Text("\nMemory status after crash:\n\n");
    LogMemory(log, now, true);

    PutVersionRecords(dump);
    uintptr_t stackMappingEnd = 0;
    CollectMappings(r.sp, &stackMappingEnd);
    PutModuleRecord(dump, log);

    PutRecordHeader(dump, 3, 84);
    const uintptr_t words[] = {r.exceptionAddress, r.ax, r.bx, r.dx, r.cx, r.si, r.di, r.sp, r.bp, r.ip,
                               r.dr[0], r.dr[1], r.dr[2], r.dr[3], r.dr[4], r.dr[5],
                               r.gs, r.fs, r.es, r.ds, r.ss};
    for (uintptr_t w : words) dump.Word(static_cast<uint32_t>(w));
    uintptr_t top = StackTopFor(r.sp, stackMappingEnd);
    PutStackRecord(dump, r.sp, top);

    ScanStack(r.sp, top);
    const struct {
        const char* label;
        uintptr_t value;
    } lines[] = {{"\nAddress: ", r.exceptionAddress}, {"\nEAX = ", r.ax}, {" EBX = ", r.bx}, {"\nECX = ", r.cx},
                 {" EDX = ", r.dx}, {"\nESI = ", r.si}, {" EDI = ", r.di}, {"\nESP = ", r.sp}, {" EBP = ", r.bp}};
    for (const auto& l : lines) {
        log.Text(l.label);
        log.Hex(l.value, 8);
    }
    log.Text("\nStack size: ");
    log.Dec(static_cast<uint32_t>(top - r.sp));
    log.Text("\nFunction calls: ");
    log.Dec(static_cast<uint32_t>(g_candidates));
    log.Text("\n");

    PutArrayRecord(dump, 5, g_callAddress, g_candidates);
    PutArrayRecord(dump, 6, g_callTarget, g_candidates);
    PutArrayRecord(dump, 7, g_callSlot, g_candidates);
    PutWordRecord(dump, 8, static_cast<uint32_t>(lastError));
    PutWordRecord(dump, 9, static_cast<uint32_t>(lastError));
    PutWordRecord(dump, 10, kCrashFormatNumber);
    PutRecordHeader(dump, 11, 50);
    const uint8_t indexes[2] = {s.systemDrive, s.currentDrive};
    for (int i = 0; i < 2; ++i) {
        dump.Bytes(&indexes[i], 1);
        dump.Wide(s.drives[i].total);
        dump.Wide(s.drives[i].freeAtStart);
        dump.Wide(s.drives[i].freeAtCrash);
    }
    PutTextRecord(dump, 12, s.osText.c_str());
    PutRecordHeader(dump, 13, 64);
    PutMemory(dump, s.memoryAtStart);
    PutMemory(dump, now);
    PutTextRecord(dump, 14, s.displayAdapters.c_str());
    log.Text("Video name: ");
    log.Text(s.displayAdapters.c_str());
    log.Text("\n");
    PutTextRecord(dump, 15, s.audioName.c_str());
    log.Text("Audio name: ");
    log.Text(s.audioName.c_str());
    log.Text("\n");
    // The user information text (GetUserInfoText) is always empty; it is
    // written here as it is, since no string may be made in the handler.
    PutTextRecord(dump, 16, "");
    log.Text("User info:\n\n");

    log.Text("Call stack due to calls\n\n");
    for (int i = 0; i < g_candidates; ++i) PutAddressLine(log, g_callAddress[i]);
    log.Text("\n[EBP_CALLSTACK]\n");
    PutAddressLine(log, r.ip);
    static uintptr_t chain[63];
    int n = WalkFrameChain(r.bp, chain, 63);
    for (int i = 0; i < n; ++i) PutAddressLine(log, chain[i]);
    log.Close();
    dump.Close();
}

// Where the filter stands on the thread that reports: the records (written
// with the safe calls only), then the report (the save offer, "crash.txt",
// the box, the page and the sender), which needs the heap and runs under the
// watchdog.
constexpr sig_atomic_t kPhaseNone = 0, kPhaseRecords = 1, kPhaseReport = 2;
volatile sig_atomic_t g_phase = kPhaseNone;
volatile sig_atomic_t g_inGuardedStep = 0;
volatile sig_atomic_t g_crashSignal = 0;

// Ends the process with the signal's default action, at once.
[[noreturn]] void EndNow(int sig) {
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // a signal whose default action does not end the process
}

// The report stopped making progress (a lock that the faulting thread held,
// a box that nobody answers): the process ends all the same.
void WatchdogFired(int) {
    NoteCrashInCrash("the crash report did not finish in time\n");
    EndNow(g_crashSignal ? int(g_crashSignal) : SIGABRT);
}

void ArmWatchdog(unsigned seconds) {
    struct sigaction sa{};
    sa.sa_handler = WatchdogFired;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    alarm(seconds ? seconds : 1);
}

void ReportAndSend() {
    const Registers& r = g_regs;
    WriteCrashReport("CRASH!!!", r.bp, r.ip);
    win32::Spawn({"./Tarvik", "!!crash!!.log"}, false, nullptr);
    comms::FlushLog();
}

void Guarded(void (*step)(void*), void* context, const char* failure);
void KeepSceneStep(void*) { scene::KeepSceneForNextStart(); }

// A fault once the session is over (the display connection is lost, or the
// system ends the program): nobody is left to answer, and a box would only
// be refused by the dead display (or wait for nobody). The work is what
// counts: the changed scene goes to the crash backup first, as the session's
// end keeps it, then the log and the dump record the fault for the report
// sender of a later start, and the program ends as the session's end ends
// it, with code 0. No box, no page, no sender.
[[noreturn]] void EndSessionAfterFault(int sig) {
    g_phase = kPhaseReport;
    ArmWatchdog(GetCrashSettings().reportSeconds);
    Guarded(KeepSceneStep, nullptr, "the crash backup at the session's end failed\n");
    alarm(0);
    g_phase = kPhaseRecords;
    FilterBody(sig);
    NoteCrashInCrash("the session had ended: the scene was kept, nothing was asked\n");
    _exit(0);
}

void CrashSignal(int sig, siginfo_t* info, void* context) {
    g_savedErrno = errno;
    const pid_t self = static_cast<pid_t>(gettid());
    if (g_filterOwner.load() == self && g_phase != kPhaseNone) {
        // A fault inside the filter: a guarded step of the report gives up and
        // the report goes on; anywhere else the process ends at once.
        if (g_phase == kPhaseReport && g_inGuardedStep) siglongjmp(*g_currentGuard, 1);
        NoteCrashInCrash("crash in the crash filter\n");
        EndNow(g_crashSignal ? int(g_crashSignal) : sig);
    }
    pid_t none = 0;
    if (!g_filterOwner.compare_exchange_strong(none, self) && none != self) {
        for (;;) pause();  // another thread reports; it ends the process
    }
    if (!g_captured.exchange(1)) CaptureRegisters(info, static_cast<ucontext_t*>(context));
    g_crashSignal = sig;
    if (win32::SessionEnding()) EndSessionAfterFault(sig);
    g_phase = kPhaseRecords;
    FilterBody(sig);
    g_phase = kPhaseReport;
    ArmWatchdog(GetCrashSettings().reportSeconds);
    ReportAndSend();
    alarm(0);
    EndNow(sig);
}

// The save offer and the reads of the paint model may fault in a damaged
// process: inside the report such a fault returns here, `failure` goes to the
// crash-in-crash log and the report goes on.
__attribute__((noinline)) void Guarded(void (*step)(void*), void* context, const char* failure) {
    if (g_phase != kPhaseReport) {
        step(context);
        return;
    }
    static sigjmp_buf local;
    if (sigsetjmp(local, 1) == 0) {
        g_currentGuard = &local;
        g_inGuardedStep = 1;
        step(context);
    } else {
        NoteCrashInCrash(failure);
    }
    g_inGuardedStep = 0;
}

struct SceneSummary {
    std::string name, path;
    int vertices = 0, polygons = 0, textureWidth = 0, textureHeight = 0;
};

void ReadSceneSummary(void* out) {
    SceneSummary& s = *static_cast<SceneSummary*>(out);
    const scene::PaintScene& model = scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene;
    s.name = model.ObjectName.c_str();
    s.path = scene::CurrentSceneName.text ? scene::CurrentSceneName.text : "";
    s.vertices = model.Vertices.Count();
    s.polygons = model.PolygonCount;
    s.textureWidth = model.TextureWidth;
    s.textureHeight = model.TextureHeight;
}

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

}  // namespace

CrashSettings& GetCrashSettings() {
    static CrashSettings* s = new CrashSettings;
    return *s;
}

// Read with open(2) and read(2) into the stack, parsed by hand: also called
// by the fault handler.
MemoryStatus ReadMemoryStatus() {
    MemoryStatus m;
    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    char text[8192];
    size_t have = 0;
    int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        while (have + 1 < sizeof text) {
            ssize_t got = ReadSome(fd, text + have, sizeof text - 1 - have);
            if (got <= 0) break;
            have += static_cast<size_t>(got);
        }
        close(fd);
    }
    text[have] = 0;
    const struct {
        const char* key;
        uint64_t* out;
    } fields[] = {{"MemTotal:", &total}, {"MemAvailable:", &avail}, {"SwapTotal:", &swapTotal}, {"SwapFree:", &swapFree}};
    for (const char* line = text; *line;) {
        for (const auto& f : fields) {
            const size_t n = Length(f.key);
            if (std::strncmp(line, f.key, n) != 0) continue;
            const char* p = line + n;
            while (*p == ' ') ++p;
            uint64_t kb = 0;
            while (*p >= '0' && *p <= '9') kb = kb * 10 + static_cast<uint64_t>(*p++ - '0');
            *f.out = kb * 1024;
        }
        while (*line && *line != '\n') ++line;
        if (*line) ++line;
    }
    auto sat = [](uint64_t v) { return static_cast<uint32_t>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
    m.load = total ? static_cast<uint32_t>((total - (avail < total ? avail : total)) * 100 / total) : 0;
    m.totalPhys = sat(total);
    m.availPhys = sat(avail);
    m.totalPageFile = sat(total + swapTotal);
    m.availPageFile = sat(avail + swapFree);
    m.totalVirtual = 0xFFFFFFFFu;
    m.availVirtual = 0xFFFFFFFFu;
    return m;
}

std::string GetOsVersionText() {
    utsname u;
    if (uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

// statfs(2) itself, which the fault handler may call (statvfs reads the
// mount table through stdio).
void GetDriveSpace(const char* path, uint64_t* total, uint64_t* free) {
    struct statfs v;
    if (!path || statfs(path, &v) != 0) {
        *total = *free = 0;
        return;
    }
    const uint64_t unit = v.f_frsize ? static_cast<uint64_t>(v.f_frsize) : static_cast<uint64_t>(v.f_bsize);
    *total = static_cast<uint64_t>(v.f_blocks) * unit;
    *free = static_cast<uint64_t>(v.f_bavail) * unit;
}

std::string GetUserInfoText() { return {}; }

void LogCrashInCrash(const char* text) {
    if (g_crashFolder.load() >= 0) {
        NoteCrashInCrash(text);
        return;
    }
    FILE* f = OpenWrite(WritePath("crash_in_crash.log"), "a");
    if (!f) return;
    std::fputs(text, f);
    std::fclose(f);
}

void PrepareCrashFiles() {
    const std::string log = WritePath("!!crash!!.log");
    const size_t slash = log.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : log.substr(0, slash);
    for (size_t i = 1; i < folder.size(); ++i)
        if (folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        const int old = g_crashFolder.exchange(fd);
        if (old >= 0) close(old);
    }
    const std::string versions = ProgramPath("Versions");
    const size_t n = std::min(versions.size(), sizeof g_versionsFolder - 1);
    std::memcpy(g_versionsFolder, versions.data(), n);
    g_versionsFolder[n] = 0;
}

void ExtendCrashWatchdog(unsigned seconds) {
    if (g_phase == kPhaseReport && g_filterOwner.load() == static_cast<pid_t>(gettid())) alarm(seconds ? seconds : 1);
}

std::string BuildDisplayAdapterText() {
    std::string out;
    DIR* d = opendir("/sys/class/drm");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, "card", 4) != 0 || std::strchr(e->d_name, '-')) continue;
        std::string dev = std::string("/sys/class/drm/") + e->d_name + "/device/";
        char driver[256] = "";
        ssize_t n = readlink((dev + "driver").c_str(), driver, sizeof driver - 1);
        driver[n > 0 ? n : 0] = 0;
        const char* name = std::strrchr(driver, '/');
        std::string ids;
        for (const char* file : {"vendor", "device"}) {
            FILE* f = std::fopen((dev + file).c_str(), "r");
            char v[32] = "";
            if (f) {
                if (!std::fgets(v, sizeof v, f)) v[0] = 0;
                std::fclose(f);
            }
            v[std::strcspn(v, "\n")] = 0;
            if (!ids.empty()) ids += ":";
            ids += v;
        }
        out += std::string(e->d_name) + " " + (name ? name + 1 : driver) + " " + ids + "\n";
        if (out.size() > 1000) break;
    }
    closedir(d);
    if (out.size() > 1023) out.resize(1023);
    return out;
}

bool IsSystemModulePath(const char* path) {
    static const char* const kSystem[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/", "/usr/lib32/"};
    const size_t n = Length(path);
    for (const char* s : kSystem) {
        const size_t k = Length(s);
        if (n >= k && SameNoCase(path, s, k)) return true;
    }
    return false;
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

void InstallCrashFilter() {
    Snapshot& s = S();
    s.mainThread = pthread_self();
    uintptr_t low = 0, high = 0;
    if (stackwalk::CurrentThreadStack(&low, &high)) s.mainStackTop = high;
    s.displayAdapters = BuildDisplayAdapterText();
    s.audioName.clear();
    char cwd[4096];
    s.currentFolder = getcwd(cwd, sizeof cwd) ? cwd : "";
    struct stat root{}, here{};
    s.systemDrive = 0;
    s.currentDrive = stat("/", &root) == 0 && stat(s.currentFolder.c_str(), &here) == 0 && root.st_dev != here.st_dev;
    GetDriveSpace("/", &s.drives[0].total, &s.drives[0].freeAtStart);
    GetDriveSpace(s.currentFolder.c_str(), &s.drives[1].total, &s.drives[1].freeAtStart);
    s.osText = GetOsVersionText();
    s.memoryAtStart = ReadMemoryStatus();
    s.startTickMs = NowMs();
    GetStackWalker();  // the walker lives from start-up
    PrepareCrashFiles();
    // A display lost in the middle of a frame ends the run before the GL
    // driver faults on the dead connection's answers.
    win32::OnDisplayLostWhileDrawing(scene::EndLostSession);

    // The handler runs on its own stack, so that a stack overflow is reported too.
    static char altStack[256 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = CrashSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;  // a fault inside the filter reaches its guard
    sigemptyset(&sa.sa_mask);
    for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
    IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void CrashHere() {
    raise(SIGTRAP);
    for (;;) pause();  // without a filter the default action has ended the process
}

bool WriteCrashReport(const char* caption, uintptr_t framePointer, uintptr_t instruction) {
    Snapshot& s = S();
    Guarded([](void*) { ui::OfferSaveAfterCrash(); }, nullptr, "the save offer failed\n");
    std::string report;
    char line[2400];
    auto add = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        report += line;
    };
    const char* banner = GetCrashSettings().banner.c_str();
    add("Version:%s\nMemory status: OK\n", banner);  // the C library offers no heap check
    add("pointers: %d\n\n", static_cast<int>(LiveBlockCount()));
    uint64_t seconds = s.startTickMs ? (NowMs() - s.startTickMs) / 1000 : 0;
    add("Work time: %d m %ds\n\n", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    MemoryStatus now = ReadMemoryStatus();
    const MemoryStatus& then = s.memoryAtStart;
    constexpr uint32_t MB = 1048576;
    add("TotalPhys: %u -> %u Mb\n", then.totalPhys / MB, now.totalPhys / MB);
    add("AvailPhys: %u -> %u Mb\n", then.availPhys / MB, now.availPhys / MB);
    add("TotalPageFile: %u -> %u Mb\n", then.totalPageFile / MB, now.totalPageFile / MB);
    add("AvailPageFile: %u -> %u Mb\n", then.availPageFile / MB, now.availPageFile / MB);
    add("TotalVirtual: %u -> %u Mb\n", then.totalVirtual / MB, now.totalVirtual / MB);
    add("AvailVirtual: %u -> %u Mb\n\n", then.availVirtual / MB, now.availVirtual / MB);
    add("Video: %s\n", BuildDisplayAdapterText().c_str());
    add("nproc: %d (%d)", WorkerCount, ui::opt::UseMultiCore ? 1 : 0);
    SceneSummary scene;
    Guarded(ReadSceneSummary, &scene, "the scene summary failed\n");
    add("object: %s (%s)\nvert: %d poly: %d rt:%dx%d\n", scene.name.c_str(), scene.path.c_str(), scene.vertices,
        scene.polygons, scene.textureWidth, scene.textureHeight);
    add("undo: %s\n", scene::DescribeUndoHistory().c_str());
    paint::BasicTool* tool = paint::GetActiveTool();
    add("tool: %s\n\n", tool ? tool->name.c_str() : "");
    int loads = 0, since = 0;
    scene::MeshLoads(&loads, &since);
    add("NumMeshLoads: %d\n", loads);
    if (loads > 0) add("Time since mesh loading: %d s\n", since);
    add("VoxelTool: %d\n", voxel::VoxelToolMode());
    add("RetopoTool: %d\n", retopo::RetopoToolMode());
    add("UV_Tool: %d\n", retopo::UvToolMode());
    uintptr_t stack[24] = {instruction};
    WalkFrameChain(framePointer, stack + 1, 23);
    // Reading the debug information after a fault is best effort: it runs as
    // a guarded step, so a fault inside it leaves the lines it had not
    // resolved as bare addresses and the report goes on (the watchdog ends a
    // lookup that hangs).
    struct Resolved {
        int line = -1;
        std::string function, file;
    };
    struct Lookup {
        const uintptr_t* addresses;
        Resolved* out;
    };
    Resolved resolved[24];
    Lookup lookup{stack, resolved};
    Guarded(
        [](void* context) {
            Lookup& l = *static_cast<Lookup*>(context);
            for (int i = 0; i < 24; ++i) {
                Resolved r;
                ResolveCodeAddress(l.addresses[i], &r.line, &r.function, &r.file);
                l.out[i] = r;
            }
        },
        &lookup, "the call stack could not be resolved\n");
    bool anyResolved = false;
    for (int i = 0; i < 24; ++i) {
        const uintptr_t a = stack[i];
        const int ln = resolved[i].line;
        const std::string& function = resolved[i].function;
        const std::string& file = resolved[i].file;
        if (ln != -1) {
            anyResolved = true;
            add("%08llX %s %s %d\n", static_cast<unsigned long long>(a), function.c_str(),
                CutBuildRoot(file, GetReportSettings().buildRoot).c_str(), ln);
        } else {
            add("%08llX\n", static_cast<unsigned long long>(a));
        }
    }
    if (!anyResolved) report += ".PDB file missed of stack failed\n";

    if (FILE* f = OpenWrite(WritePath("crash.txt"), "a")) {
        time_t t = std::time(nullptr);
        tm lt{};
        localtime_r(&t, &lt);
        char host[64] = "";
        gethostname(host, sizeof host - 1);
        std::fprintf(f, "%d.%d.%d %02d:%02d  %s:%s\n\n%s\n\n", lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900,
                     lt.tm_hour, lt.tm_min, host, caption, report.c_str());
        std::fclose(f);
    } else {
        LogCrashInCrash("unable to open dump file.\n");
    }
    LogCrashInCrash("fastcrash dump: done\n");
    ExtendCrashWatchdog(kCrashAnswerSeconds);
    hooks::MessageBox(caption, report.c_str(), 2);
    if (Flags().unattended) return true;

    // The bug-report page: the template and its pictures copied into the user
    // data folder, then the report, the crash log, the program log and the
    // options appended. The texts may hold file names: they are escaped.
    static const char* const kPageFiles[] = {
        "Bugreport/images/big_table_bkg_bottom.jpg", "Bugreport/images/big_table_bkg_middle.jpg",
        "Bugreport/images/big_table_bkg_top.jpg", "Bugreport/images/cap_quillom.jpg"};
    auto copyFile = [](const std::string& from, const std::string& to) {
        if (from == to) return;
        FILE* in = std::fopen(from.c_str(), "rb");
        if (!in) return;
        FILE* out = OpenWrite(to, "wb");
        if (out) {
            char buf[3000];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
            std::fclose(out);
        }
        std::fclose(in);
    };
    auto sourceOf = [](const char* name) {
        std::string user = UserDataPath(name);
        if (access(user.c_str(), R_OK) == 0) return user;
        return ProgramPath(name);
    };
    std::string page = UserDataPath("Bugreport/bug.html");
    copyFile(sourceOf("Bugreport/start.html"), page);
    for (const char* name : kPageFiles) copyFile(sourceOf(name), UserDataPath(name));
    FILE* out = OpenWrite(page, "a");
    if (out) {
        auto appendFile = [&](const std::string& path, bool escape, size_t limit) {
            FILE* in = std::fopen(path.c_str(), "rb");
            if (!in) return false;
            char buf[3000];
            size_t n, total = 0;
            while (total < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - total), in)) > 0) {
                if (escape) {
                    std::string part = HtmlEscape(std::string(buf, n));
                    std::fwrite(part.data(), 1, part.size(), out);
                } else {
                    std::fwrite(buf, 1, n, out);
                }
                total += n;
            }
            std::fclose(in);
            return true;
        };
        std::string head = HtmlEscape(report) + "\n\n\nGeneral information:\n\n\n";
        std::fwrite(head.data(), 1, head.size(), out);
        appendFile(WritePath("!!crash!!.log"), true, SIZE_MAX);
        comms::FlushLog();
        std::string logPath = UserDataPath("Log.txt");
        if (access(logPath.c_str(), R_OK) != 0) logPath = WritePath("Log.txt");
        if (FILE* probe = std::fopen(logPath.c_str(), "rb")) {
            std::fclose(probe);
            std::fputs("\n\n\nLog.txt:\n\n\n", out);
            appendFile(logPath, true, SIZE_MAX);
        }
        std::string options = UserDataPath("Options.xml");
        if (FILE* probe = std::fopen(options.c_str(), "rb")) {
            std::fclose(probe);
            std::fputs("\n\n\nOptions.xml:\n\n\n", out);
            appendFile(options, true, SIZE_MAX);
        }
        appendFile(ProgramPath("Bugreport/end.html"), false, 8192);
        std::fclose(out);
    }
    win32::ShellOpen(page.c_str(), nullptr, false);
    return true;
}

}  // namespace app

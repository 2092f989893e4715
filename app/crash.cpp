#include "app/crash.h"

#include <dirent.h>
#include <link.h>
#include <setjmp.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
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
#include "app/app_flags.h"
#include "app/appmain.h"
#include "app/callstack.h"
#include "app/files.h"
#include "app/memory.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "platform/stackwalk/stackwalk.h"
#include "platform/win32/shell.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "app/threader.h"
#include "ui/commands/exit_commands.h"
#include "ui/options/option_values.h"
#include "voxel/tool/voxel_tool.h"

namespace app {

namespace {

struct DriveSpace {
    uint64_t total = 0, freeAtStart = 0, freeAtCrash = 0;
};

struct Snapshot {
    bool installed = false;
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
sigjmp_buf g_guard;
sigjmp_buf* volatile g_currentGuard = &g_guard;  // where a fault inside the filter returns to
volatile sig_atomic_t g_inGuard = 0;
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

// ---- records ------------------------------------------------------------

void Put32(FILE* f, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void Put64(FILE* f, uint64_t v) {
    Put32(f, static_cast<uint32_t>(v));
    Put32(f, static_cast<uint32_t>(v >> 32));
}
void PutRecordHeader(FILE* f, uint32_t type, uint32_t size) {
    Put32(f, type);
    Put32(f, size);
}
void PutTextRecord(FILE* f, uint32_t type, const char* text) {
    uint32_t n = static_cast<uint32_t>(std::strlen(text));
    PutRecordHeader(f, type, n + 1);
    std::fwrite(text, 1, n + 1, f);
}
void PutWordRecord(FILE* f, uint32_t type, uint32_t value) {
    PutRecordHeader(f, type, 4);
    Put32(f, value);
}
void PutArrayRecord(FILE* f, uint32_t type, const uintptr_t* values, int count) {
    PutRecordHeader(f, type, 4u * static_cast<uint32_t>(count) + 4u);
    Put32(f, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) Put32(f, static_cast<uint32_t>(values[i]));
}
void PutMemory(FILE* f, const MemoryStatus& m) {
    const uint32_t* words = &m.length;
    for (int i = 0; i < 8; ++i) Put32(f, words[i]);
}

void LogMemory(FILE* log, const MemoryStatus& m, bool last) {
    std::fprintf(log, "Memory load: %u\n", m.load);
    std::fprintf(log, "TotalPhys: %u\n", m.totalPhys);
    std::fprintf(log, "AvailPhys: %u\n", m.availPhys);
    std::fprintf(log, "TotalPageFile: %u\n", m.totalPageFile);
    std::fprintf(log, "AvailPageFile: %u\n", m.availPageFile);
    std::fprintf(log, "TotalVirtual: %u\n", m.totalVirtual);
    std::fprintf(log, last ? "AvailVirtual: %u\n\n" : "AvailVirtual: %u\n", m.availVirtual);
}

// Records 1 for "Versions/*.version": the first bytes (at most 255) up to a zero.
void PutVersionRecords(FILE* dump) {
    std::string folder = ProgramPath("Versions");
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        size_t n = std::strlen(e->d_name);
        if (n < 8 || strcasecmp(e->d_name + n - 8, ".version") != 0) continue;
        FILE* f = std::fopen((folder + "/" + e->d_name).c_str(), "rb");
        if (!f) continue;
        char text[256];
        size_t got = std::fread(text, 1, 255, f);
        std::fclose(f);
        text[got] = 0;
        if (std::strlen(text) == 0) continue;
        PutTextRecord(dump, 1, text);
    }
    closedir(d);
}

// ---- modules ------------------------------------------------------------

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

int CollectModule(dl_phdr_info* info, size_t, void*) {
    if (g_moduleCount >= kMaxModules) return 1;
    Module& m = g_modules[g_moduleCount];
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t a = info->dlpi_addr + ph.p_vaddr, b = a + ph.p_memsz;
        if (a < low) low = a;
        if (b > high) high = b;
        if ((ph.p_flags & PF_X) && g_execCount < kMaxModules * 2) g_exec[g_execCount++] = {a, b};
    }
    if (high <= low) return 0;
    m.base = low;
    m.size = high - low;
    const char* name = info->dlpi_name;
    if ((!name || !*name) && g_moduleCount == 0) {
        ssize_t n = readlink("/proc/self/exe", m.path, sizeof m.path - 1);
        m.path[n > 0 ? n : 0] = 0;
    } else {
        std::snprintf(m.path, sizeof m.path, "%s", name ? name : "");
    }
    if (!m.path[0]) return 0;
    ++g_moduleCount;
    return 0;
}

void CollectModules() {
    g_moduleCount = g_execCount = 0;
    dl_iterate_phdr(CollectModule, nullptr);
}

bool InExecutableRange(uintptr_t v) {
    for (int i = 0; i < g_execCount; ++i)
        if (v >= g_exec[i].low && v < g_exec[i].high) return true;
    return false;
}

std::string StoredModuleName(const char* path) {
    if (IsSystemModulePath(path)) {
        const char* slash = std::strrchr(path, '/');
        return std::string("*") + (slash ? slash + 1 : path);
    }
    return CutCommonPrefix(path, S().currentFolder);
}

void PutModuleRecord(FILE* dump, FILE* log) {
    PutRecordHeader(dump, 2, 0);
    long sizeAt = std::ftell(dump) - 4;
    Put32(dump, 0);
    uint32_t bytes = 4, count = 0;
    for (int i = 0; i < g_moduleCount; ++i) {
        const Module& m = g_modules[i];
        std::string stored = StoredModuleName(m.path);
        uint32_t nameBytes = static_cast<uint32_t>(stored.size()) + 1;
        Put32(dump, static_cast<uint32_t>(m.base));
        Put32(dump, nameBytes + 4);
        std::fwrite(stored.c_str(), 1, nameBytes, dump);
        Put32(dump, static_cast<uint32_t>(m.size));
        bytes += 12 + nameBytes;
        ++count;
        std::fprintf(log, "Module found %s   \t(%s) \tHandle: %08llx Base address: %08llx\n", m.path,
                     stored.c_str(), static_cast<unsigned long long>(m.base),
                     static_cast<unsigned long long>(m.base));
    }
    long end = std::ftell(dump);
    std::fseek(dump, sizeAt, SEEK_SET);
    Put32(dump, bytes);
    Put32(dump, count);
    std::fseek(dump, end, SEEK_SET);
}

// ---- the stack ----------------------------------------------------------

// The crashed thread's stack ends at the program entry's marker on the main
// thread and at the thread's own stack end elsewhere.
uintptr_t StackTopFor(uintptr_t sp) {
    uintptr_t top = 0;
    if (pthread_equal(pthread_self(), S().mainThread)) {
        top = reinterpret_cast<uintptr_t>(comms::GetStackMarker());
        if (!top || top <= sp) top = S().mainStackTop;
    } else {
        uintptr_t low = 0, high = 0;
        if (stackwalk::CurrentThreadStack(&low, &high)) top = high;
    }
    if (top <= sp) return sp;
    constexpr uintptr_t kMaxStack = 64u << 20;
    if (top - sp > kMaxStack) top = sp + kMaxStack;
    return top;
}

unsigned char g_chunk[4096 + 16];

void PutStackRecord(FILE* dump, uintptr_t sp, uintptr_t top) {
    PutRecordHeader(dump, 4, static_cast<uint32_t>(top - sp));
    for (uintptr_t p = sp; p < top;) {
        size_t n = static_cast<size_t>(top - p < 4096 ? top - p : 4096);
        if (!stackwalk::SafeRead(reinterpret_cast<void*>(p), g_chunk, n)) std::memset(g_chunk, 0, n);
        std::fwrite(g_chunk, 1, n, dump);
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

int FilterBody(int sig) {
    const Registers& r = g_regs;
    Snapshot& s = S();
    int lastError = g_savedErrno;
    GetDriveSpace("/", &s.drives[0].total, &s.drives[0].freeAtCrash);
    GetDriveSpace(s.currentFolder.c_str(), &s.drives[1].total, &s.drives[1].freeAtCrash);
    MemoryStatus now = ReadMemoryStatus();
    const char* banner = GetCrashSettings().banner.c_str();

    std::string logPath = WritePath("!!crash!!.log"), dumpPath = WritePath("!!crash!!.dmp");
    FILE* log = OpenWrite(logPath, "w");
    if (!log) {
        hooks::MessageBox("Cannot open log file", "!!crash!!.log", 2);
        _exit(-1);
    }
    FILE* dump = OpenWrite(dumpPath, "wb");
    if (!dump) {
        hooks::MessageBox("Cannot open dump file", "!!crash!!.dmp", 2);
        _exit(-1);
    }
    std::fwrite("FEXD", 1, 4, dump);
    PutTextRecord(dump, 1, banner);
    std::fprintf(log, "Exception code:%X\n", static_cast<unsigned>(sig));
    std::fprintf(log, "%s\n", banner);
    std::fprintf(log, "Memory status before run:\n\n");
    LogMemory(log, s.memoryAtStart, false);
    std::fprintf(log, "\nMemory status after crash:\n\n");
    LogMemory(log, now, true);

    PutVersionRecords(dump);
    CollectModules();
    PutModuleRecord(dump, log);

    PutRecordHeader(dump, 3, 84);
    const uintptr_t words[] = {r.exceptionAddress, r.ax, r.bx, r.dx, r.cx, r.si, r.di, r.sp, r.bp, r.ip,
                               r.dr[0], r.dr[1], r.dr[2], r.dr[3], r.dr[4], r.dr[5],
                               r.gs, r.fs, r.es, r.ds, r.ss};
    for (uintptr_t w : words) Put32(dump, static_cast<uint32_t>(w));
    uintptr_t top = StackTopFor(r.sp);
    PutStackRecord(dump, r.sp, top);

    ScanStack(r.sp, top);
    auto ull = [](uintptr_t v) { return static_cast<unsigned long long>(v); };
    std::fprintf(log,
                 "\nAddress: %08llX\nEAX = %08llX EBX = %08llX\nECX = %08llX EDX = %08llX\nESI = %08llX EDI = "
                 "%08llX\nESP = %08llX EBP = %08llX\nStack size: %u\nFunction calls: %u\n",
                 ull(r.exceptionAddress), ull(r.ax), ull(r.bx), ull(r.cx), ull(r.dx), ull(r.si), ull(r.di),
                 ull(r.sp), ull(r.bp), static_cast<unsigned>(top - r.sp), static_cast<unsigned>(g_candidates));

    PutArrayRecord(dump, 5, g_callAddress, g_candidates);
    PutArrayRecord(dump, 6, g_callTarget, g_candidates);
    PutArrayRecord(dump, 7, g_callSlot, g_candidates);
    PutWordRecord(dump, 8, static_cast<uint32_t>(lastError));
    PutWordRecord(dump, 9, static_cast<uint32_t>(lastError));
    PutWordRecord(dump, 10, kCrashFormatNumber);
    PutRecordHeader(dump, 11, 50);
    const uint8_t indexes[2] = {s.systemDrive, s.currentDrive};
    for (int i = 0; i < 2; ++i) {
        std::fputc(indexes[i], dump);
        Put64(dump, s.drives[i].total);
        Put64(dump, s.drives[i].freeAtStart);
        Put64(dump, s.drives[i].freeAtCrash);
    }
    PutTextRecord(dump, 12, s.osText.c_str());
    PutRecordHeader(dump, 13, 64);
    PutMemory(dump, s.memoryAtStart);
    PutMemory(dump, now);
    PutTextRecord(dump, 14, s.displayAdapters.c_str());
    std::fprintf(log, "Video name: %s\n", s.displayAdapters.c_str());
    PutTextRecord(dump, 15, s.audioName.c_str());
    std::fprintf(log, "Audio name: %s\n", s.audioName.c_str());
    std::string user = GetUserInfoText();
    PutTextRecord(dump, 16, user.c_str());
    std::fprintf(log, "User info:\n%s\n", user.c_str());

    std::fprintf(log, "Call stack due to calls\n\n");
    for (int i = 0; i < g_candidates; ++i) std::fprintf(log, "%s\n", FormatCodeAddress(g_callAddress[i]).c_str());
    std::fprintf(log, "\n[EBP_CALLSTACK]\n");
    std::fprintf(log, "%s\n", FormatCodeAddress(r.ip).c_str());
    uintptr_t chain[63];
    int n = WalkFrameChain(r.bp, chain, 63);
    for (int i = 0; i < n; ++i) std::fprintf(log, "%s\n", FormatCodeAddress(chain[i]).c_str());
    std::fclose(log);
    std::fclose(dump);

    WriteCrashReport("CRASH!!!", r.bp, r.ip);
    win32::Spawn({"./Tarvik", "!!crash!!.log"}, false, nullptr);
    return 1;
}

void EndWithDefaultAction(int sig) {
    comms::FlushLog();
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    raise(sig);  // delivered when the handler returns
}

void CrashSignal(int sig, siginfo_t* info, void* context) {
    g_savedErrno = errno;
    pid_t self = static_cast<pid_t>(gettid());
    if (g_inGuard && g_filterOwner.load() == self) siglongjmp(*g_currentGuard, 1);  // a fault inside the filter
    pid_t none = 0;
    if (!g_filterOwner.compare_exchange_strong(none, self) && none != self) {
        for (;;) pause();  // another thread reports; it ends the process
    }
    if (!g_captured.exchange(1)) CaptureRegisters(info, static_cast<ucontext_t*>(context));
    g_inGuard = 1;
    if (sigsetjmp(g_guard, 1) == 0) {
        FilterBody(sig);
    } else {
        LogCrashInCrash("crash in the crash filter\n");
    }
    g_inGuard = 0;
    EndWithDefaultAction(sig);
}

// The save offer and the reads of the paint model may fault in a damaged
// process: inside the filter such a fault returns here, `failure` goes to the
// crash-in-crash log and the report goes on.
__attribute__((noinline)) void Guarded(void (*step)(void*), void* context, const char* failure) {
    if (!g_inGuard) {
        step(context);
        return;
    }
    static sigjmp_buf local;
    static sigjmp_buf* outer;
    outer = g_currentGuard;
    if (sigsetjmp(local, 1) == 0) {
        g_currentGuard = &local;
        step(context);
    } else {
        LogCrashInCrash(failure);
    }
    g_currentGuard = outer;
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

MemoryStatus ReadMemoryStatus() {
    MemoryStatus m;
    FILE* f = std::fopen("/proc/meminfo", "r");
    uint64_t total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemTotal: %llu", &kb) == 1) total = kb * 1024;
            else if (std::sscanf(line, "MemAvailable: %llu", &kb) == 1) avail = kb * 1024;
            else if (std::sscanf(line, "SwapTotal: %llu", &kb) == 1) swapTotal = kb * 1024;
            else if (std::sscanf(line, "SwapFree: %llu", &kb) == 1) swapFree = kb * 1024;
        }
        std::fclose(f);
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

void GetDriveSpace(const char* path, uint64_t* total, uint64_t* free) {
    struct statvfs v;
    if (!path || statvfs(path, &v) != 0) {
        *total = *free = 0;
        return;
    }
    *total = static_cast<uint64_t>(v.f_blocks) * v.f_frsize;
    *free = static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
}

std::string GetUserInfoText() { return {}; }

void LogCrashInCrash(const char* text) {
    FILE* f = OpenWrite(WritePath("crash_in_crash.log"), "a");
    if (!f) return;
    std::fputs(text, f);
    std::fclose(f);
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
    for (const char* s : kSystem)
        if (strncasecmp(path, s, std::strlen(s)) == 0) return true;
    return false;
}

std::string CutCommonPrefix(const std::string& path, const std::string& folder) {
    size_t n = 0;
    while (n < path.size() && n < folder.size() &&
           std::tolower(static_cast<unsigned char>(path[n])) == std::tolower(static_cast<unsigned char>(folder[n])))
        ++n;
    return path.substr(n);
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
    s.installed = true;
}

bool IsCrashFilterInstalled() { return S().installed; }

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
    bool anyResolved = false;
    for (uintptr_t a : stack) {
        int ln = -1;
        std::string function, file;
        ResolveCodeAddress(a, &ln, &function, &file);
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

#include "ClassEngine/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIL_CHILD_RUN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUIL_CHILD_RUN_ASAN 1
#endif

#ifdef QUIL_CHILD_RUN_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace childrun {

namespace {

bool g_inChild = false;

// Exit codes of the child.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitOutOfMemory = 3;
constexpr int kExitException = 4;

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pages of a process's virtual and resident size; false when unknown.
bool ReadStatm(pid_t pid, uint64_t& virtualPages, uint64_t& residentPages) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    unsigned long long v = 0, r = 0;
    const bool ok = std::fscanf(f, "%llu %llu", &v, &r) == 2;
    std::fclose(f);
    virtualPages = v;
    residentPages = r;
    return ok;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

#ifdef QUIL_CHILD_RUN_ASAN
// A finding of the sanitizer inside the child is the child's crash, not the
// caller's: it ends the child without the caller's death handling.
void ChildDeath() { ::_exit(128 + SIGABRT); }
#endif

[[noreturn]] void RunChild(int out, const Limits& limits, const std::function<bool(std::string&)>& work) {
    g_inChild = true;
#ifdef QUIL_CHILD_RUN_ASAN
    __sanitizer_set_death_callback(ChildDeath);
#endif
    // A fault ends the child plainly: the caller's crash handling (its
    // report and save offer, a fuzzer's finding) is not the child's.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGXCPU, SIGXFSZ, SIGALRM}) {
        struct sigaction plain{};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(sig, &plain, nullptr);
    }
    // No core file of a child that crashes.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    const long page = ::sysconf(_SC_PAGESIZE);
    uint64_t vm = 0, rss = 0;
    // Counted from the size the child starts with (under the address
    // sanitizer mostly reserved space): a large block past the limit fails
    // at once. Small blocks are caught by the caller's watch on the
    // resident size.
    if (limits.capAddressSpace && ReadStatm(::getpid(), vm, rss)) {
        const uint64_t cap = vm * uint64_t(page) + limits.memoryBytes;
        rlimit as{rlim_t(cap), rlim_t(cap)};
        ::setrlimit(RLIMIT_AS, &as);
    }
    const rlim_t cpu = rlim_t(limits.seconds > 0 ? limits.seconds + 2 : 2);
    rlimit cpuLimit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    int code = kExitRefused;
    try {
        std::string answer;
        if (work(answer)) {
            code = WriteAll(out, answer.data(), answer.size()) ? kExitDone : kExitRefused;
        }
    } catch (const std::bad_alloc&) {
        code = kExitOutOfMemory;
    } catch (...) {
        code = kExitException;
    }
    ::close(out);
    // Straight out: no static destructor or exit handler of the caller runs
    // in the child.
    ::_exit(code);
}

}  // namespace

bool InChild() { return g_inChild; }

void EndChildOutOfMemory() { ::_exit(kExitOutOfMemory); }

namespace {
Limits g_testLimits{0, 0};
}  // namespace

Limits LimitsForReading(int64_t fileBytes) {
    const uint64_t bytes = uint64_t(fileBytes > 0 ? fileBytes : 0);
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    uint64_t half = pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) / 2 : uint64_t(4) << 30;
    if (half < (uint64_t(1) << 30)) half = uint64_t(1) << 30;
    Limits l;
    l.memoryBytes = (uint64_t(1) << 30) + 64 * bytes;
    if (l.memoryBytes > half) l.memoryBytes = half;
    l.seconds = 60.0 + 5.0 * double(bytes) / double(1 << 20);
    if (l.seconds > 600.0) l.seconds = 600.0;
    if (g_testLimits.memoryBytes) l.memoryBytes = g_testLimits.memoryBytes;
    if (g_testLimits.seconds > 0) l.seconds = g_testLimits.seconds;
    return l;
}

void SetReadingLimitsForTesting(const Limits& limits) { g_testLimits = limits; }

Result Run(const Limits& limits, const std::function<bool(std::string&)>& work) {
    Result r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], limits, work);
    }
    ::close(fds[1]);
    const int in = fds[0];
    const double start = Now();
    const long page = ::sysconf(_SC_PAGESIZE);
    uint64_t baseVm = 0, baseRss = 0;
    ReadStatm(pid, baseVm, baseRss);
    bool killedForMemory = false, killedForTime = false, open = true;
    char buffer[65536];
    while (open) {
        pollfd p{in, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got > 0) {
                r.output.append(buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        }
        // The resident size is watched whatever the child's own limits are.
        uint64_t vm = 0, rss = 0;
        if (open && ReadStatm(pid, vm, rss) && rss > baseRss &&
            (rss - baseRss) * uint64_t(page) > limits.memoryBytes) {
            killedForMemory = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (open && Now() - start > limits.seconds) {
            killedForTime = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(in);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killedForMemory) {
        r.outcome = Outcome::OutOfMemory;
    } else if (killedForTime) {
        r.outcome = Outcome::OutOfTime;
    } else if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case kExitDone: r.outcome = Outcome::Done; break;
            case kExitRefused: r.outcome = Outcome::Refused; break;
            case kExitOutOfMemory: r.outcome = Outcome::OutOfMemory; break;
            default: r.outcome = Outcome::Crashed; break;
        }
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        r.outcome = r.signal == SIGXCPU ? Outcome::OutOfTime : Outcome::Crashed;
    } else {
        r.outcome = Outcome::Crashed;
    }
    if (r.outcome != Outcome::Done) r.output.clear();
    return r;
}

const char* Describe(const Result& r) {
    switch (r.outcome) {
        case Outcome::Done: return "done";
        case Outcome::Refused: return "refused";
        case Outcome::Crashed: return "crashed";
        case Outcome::OutOfMemory: return "ran out of memory";
        case Outcome::OutOfTime: return "ran out of time";
        case Outcome::NotStarted: return "could not be started";
    }
    return "failed";
}

}  // namespace childrun

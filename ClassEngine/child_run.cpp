#include "ClassEngine/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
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

namespace {

// Watches a child that writes its answer into `in`: collects the answer and
// kills the child when it goes past the memory or the time limit.
struct Watch {
    bool killedForMemory = false;
    bool killedForTime = false;
};

Watch WatchChild(pid_t pid, int in, const Limits& limits, std::string& output) {
    Watch w;
    const double start = Now();
    const long page = ::sysconf(_SC_PAGESIZE);
    uint64_t baseVm = 0, baseRss = 0;
    ReadStatm(pid, baseVm, baseRss);
    bool open = true;
    char buffer[65536];
    while (open) {
        pollfd p{in, POLLIN, 0};
        const int ready = ::poll(&p, 1, 20);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                open = false;
            }
        }
        // The resident size is watched whatever the child's own limits are.
        uint64_t vm = 0, rss = 0;
        if (open && ReadStatm(pid, vm, rss) && rss > baseRss &&
            (rss - baseRss) * uint64_t(page) > limits.memoryBytes) {
            w.killedForMemory = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (open && Now() - start > limits.seconds) {
            w.killedForTime = true;
            ::kill(pid, SIGKILL);
            break;
        }
    }
    return w;
}

// The outcome of a child that ended with `status` (known: a wait status).
void Conclude(const Watch& w, bool known, int status, Result& r) {
    if (w.killedForMemory) {
        r.outcome = Outcome::OutOfMemory;
    } else if (w.killedForTime) {
        r.outcome = Outcome::OutOfTime;
    } else if (known && WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case kExitDone: r.outcome = Outcome::Done; break;
            case kExitRefused: r.outcome = Outcome::Refused; break;
            case kExitOutOfMemory: r.outcome = Outcome::OutOfMemory; break;
            default: r.outcome = Outcome::Crashed; break;
        }
    } else if (known && WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        r.outcome = r.signal == SIGXCPU ? Outcome::OutOfTime : Outcome::Crashed;
    } else {
        r.outcome = Outcome::Crashed;
    }
    if (r.outcome != Outcome::Done) r.output.clear();
}

}  // namespace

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
    const Watch w = WatchChild(pid, fds[0], limits, r.output);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Conclude(w, true, status, r);
    return r;
}

// The reader spawner. The caller sends it one request at a time over a
// socket: the work to run, the limits, and two descriptors (a memory file
// holding the request's bytes, the pipe for the answer). The spawner forks
// the child, answers with the child's id, waits for it and answers with its
// wait status. The caller watches the child's size and time itself, as it
// watches a child of its own.
namespace {

constexpr uint32_t kRequestTag = 0x51524452;  // "QRDR"

struct SpawnRequest {
    uint32_t tag = kRequestTag;
    uint32_t capAddressSpace = 1;
    uint64_t memoryBytes = 0;
    double seconds = 0;
    Work work = nullptr;
};

struct SpawnReply {
    int32_t value = -1;  // the child's id, then its wait status
};

std::mutex g_spawnerLock;
int g_spawnerSocket = -1;
pid_t g_spawnerPid = -1;

bool SendReply(int socket, int32_t value) {
    SpawnReply reply;
    reply.value = value;
    return ::send(socket, &reply, sizeof reply, MSG_NOSIGNAL) == ssize_t(sizeof reply);
}

bool ReceiveReply(int socket, int32_t& value) {
    SpawnReply reply;
    ssize_t got;
    while ((got = ::recv(socket, &reply, sizeof reply, 0)) < 0 && errno == EINTR) {
    }
    if (got != ssize_t(sizeof reply)) return false;
    value = reply.value;
    return true;
}

// Reads a whole memory file from its start.
bool ReadWholeFile(int fd, std::string& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    out.resize(size_t(st.st_size));
    size_t at = 0;
    while (at < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + at, out.size() - at, off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += size_t(got);
    }
    return true;
}

// The spawner has one thread, so nothing can hold a lock at its forks: the
// fork handlers (under the address sanitizer they lock and so copy whole
// tables) are of no use there.
pid_t ForkSingleThreaded() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::_Fork();
#else
    return ::fork();
#endif
}

[[noreturn]] void SpawnerLoop(int socket) {
    g_inChild = true;
    for (;;) {
        SpawnRequest request;
        iovec part{&request, sizeof request};
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t got;
        while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
        }
        if (got <= 0) ::_exit(0);  // the caller is gone
        int fds[2] = {-1, -1};
        int taken = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < n; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (taken < 2)
                    fds[taken++] = fd;
                else
                    ::close(fd);
            }
        }
        const bool sound = got == ssize_t(sizeof request) && request.tag == kRequestTag && request.work && taken == 2;
        const pid_t pid = sound ? ForkSingleThreaded() : -1;
        if (pid == 0) {
            ::close(socket);
            std::string bytes;
            const bool haveRequest = ReadWholeFile(fds[0], bytes);
            ::close(fds[0]);
            Limits limits;
            limits.memoryBytes = request.memoryBytes;
            limits.seconds = request.seconds;
            limits.capAddressSpace = request.capAddressSpace != 0;
            const Work work = request.work;
            RunChild(fds[1], limits, [&](std::string& answer) {
                return haveRequest && work(bytes.data(), bytes.size(), answer);
            });
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        if (!SendReply(socket, int32_t(pid))) ::_exit(0);
        if (pid < 0) continue;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!SendReply(socket, int32_t(status))) ::_exit(0);
    }
}

// Forgets a spawner that stopped answering (held: g_spawnerLock).
void DropSpawner() {
    if (g_spawnerSocket >= 0) ::close(g_spawnerSocket);
    g_spawnerSocket = -1;
    if (g_spawnerPid > 0) {
        ::kill(g_spawnerPid, SIGKILL);
        while (::waitpid(g_spawnerPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    g_spawnerPid = -1;
}

}  // namespace

bool StartSpawner() {
    std::lock_guard<std::mutex> hold(g_spawnerLock);
    if (g_spawnerSocket >= 0) return true;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return false;
    }
    if (pid == 0) {
        ::close(pair[0]);
        // Gone with the caller, even when it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        SpawnerLoop(pair[1]);
    }
    ::close(pair[1]);
    g_spawnerSocket = pair[0];
    g_spawnerPid = pid;
    return true;
}

void StopSpawner() {
    std::lock_guard<std::mutex> hold(g_spawnerLock);
    DropSpawner();
}

bool HaveSpawner() {
    std::lock_guard<std::mutex> hold(g_spawnerLock);
    return g_spawnerSocket >= 0;
}

Result RunWork(const Limits& limits, Work work, const char* request, size_t size) {
    const auto direct = [&] {
        return Run(limits, [&](std::string& answer) { return work(request, size, answer); });
    };
    std::unique_lock<std::mutex> hold(g_spawnerLock, std::try_to_lock);
    if (!hold.owns_lock() || g_spawnerSocket < 0) {
        if (hold.owns_lock()) hold.unlock();
        return direct();
    }
    Result r;
    const int bytes = ::memfd_create("reader request", MFD_CLOEXEC);
    if (bytes < 0) {
        hold.unlock();
        return direct();
    }
    size_t at = 0;
    while (at < size) {
        const ssize_t put = ::write(bytes, request + at, size - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        at += size_t(put);
    }
    int fds[2];
    if (at < size || ::pipe2(fds, O_CLOEXEC) != 0) {
        ::close(bytes);
        hold.unlock();
        return direct();
    }
    SpawnRequest message;
    message.capAddressSpace = limits.capAddressSpace ? 1 : 0;
    message.memoryBytes = limits.memoryBytes;
    message.seconds = limits.seconds;
    message.work = work;
    iovec part{&message, sizeof message};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int passed[2] = {bytes, fds[1]};
    std::memcpy(CMSG_DATA(c), passed, sizeof passed);
    ssize_t sent;
    while ((sent = ::sendmsg(g_spawnerSocket, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    ::close(bytes);
    ::close(fds[1]);
    int32_t pid = -1;
    if (sent != ssize_t(sizeof message) || !ReceiveReply(g_spawnerSocket, pid)) {
        // The spawner is gone: this and later work forks the caller.
        ::close(fds[0]);
        DropSpawner();
        hold.unlock();
        return direct();
    }
    if (pid <= 0) {  // no child could be made
        ::close(fds[0]);
        return r;
    }
    const Watch w = WatchChild(pid_t(pid), fds[0], limits, r.output);
    ::close(fds[0]);
    int32_t status = 0;
    const bool known = ReceiveReply(g_spawnerSocket, status);
    if (!known) DropSpawner();
    Conclude(w, known, status, r);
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

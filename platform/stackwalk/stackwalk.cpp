/*
 * Reads this process's own memory without faulting, follows saved frame pointers with those reads,
 * and names addresses through dladdr. For the calling thread ShowCallstack walks its own frame
 * chain; for another it sends a signal, and the handler on that thread fills one process-wide slot
 * and posts a semaphore. The requester copies the slot, then looks up symbols and calls
 * OnCallstackEntry outside the handler, because that work allocates memory. The slot's mutex
 * admits one requester at a time, and its wanted flag settles whether the handler or the timed-out
 * requester owns a request.
 */
#include "platform/stackwalk/stackwalk.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace stackwalk {

namespace {

std::atomic<int> g_vmReadWorks{1};  // cleared when the system refuses process_vm_readv

// Fallback: the kernel checks the source of a write to a pipe and answers
// EFAULT for unreadable memory instead of faulting.
bool PipeRead(const void* address, void* out, size_t n) {
    // A fresh pipe per call keeps concurrent readers from mixing their bytes; O_CLOEXEC keeps the
    // descriptors out of programs started meanwhile.
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return false;
    bool ok = true;
    const char* src = static_cast<const char*>(address);
    char* dst = static_cast<char*>(out);
    while (n > 0 && ok) {
        // Each part is read back before the next is written, so the pipe never fills up and blocks
        // the writer. 10000 bytes go as 4096, 4096 and 1808.
        size_t part = n < 4096 ? n : 4096;
        ssize_t w = write(fd[1], src, part);
        if (w <= 0) {
            ok = false;
            break;
        }
        ssize_t r = read(fd[0], dst, static_cast<size_t>(w));
        if (r != w) ok = false;
        src += w;
        dst += w;
        n -= static_cast<size_t>(w);
    }
    close(fd[0]);
    close(fd[1]);
    return ok;
}

}  // namespace

bool SafeRead(const void* address, void* out, size_t n) {
    if (n == 0) return true;
    if (!address) return false;
    if (g_vmReadWorks.load(std::memory_order_relaxed)) {
        iovec local{out, n};
        iovec remote{const_cast<void*>(address), n};
        int saved = errno;
        // The kernel does the copying, so a bad address comes back as an error or a short count,
        // not as SIGSEGV. errno is restored because this also runs inside the sampling handler.
        ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        int err = errno;
        errno = saved;
        if (got == static_cast<ssize_t>(n)) return true;
        // A short count or EFAULT is a final answer about the memory; the pipe would find the
        // same, so it is not tried.
        if (got >= 0 || err == EFAULT) return false;
        if (err != ENOSYS && err != EPERM) return false;
        // ENOSYS or EPERM concerns the call itself, so later reads go straight to the pipe.
        // Relaxed order is enough: the flag guards no other data, and a thread seeing the old
        // value merely repeats the refused call.
        g_vmReadWorks.store(0, std::memory_order_relaxed);
    }
    int saved = errno;
    bool ok = PipeRead(address, out, n);
    errno = saved;
    return ok;
}

bool SafeReadWord(uintptr_t address, uintptr_t* out) {
    return SafeRead(reinterpret_cast<const void*>(address), out, sizeof *out);
}

// Relies on the x86-64 and AArch64 frame layout: the caller's frame pointer at fp and the return
// address one word above. With fp 0x1000 the link is read at 0x1000 and the return address at
// 0x1008. Unreadable memory ends the chain, and max bounds it even if the links form a loop.
int WalkFrames(uintptr_t fp, uintptr_t* out, int max) {
    int i = 0;
    while (i < max) {
        uintptr_t ret = 0, link = 0;
        if (!SafeReadWord(fp + sizeof(uintptr_t), &ret)) break;
        out[i] = ret;
        if (!SafeReadWord(fp, &link)) break;
        ++i;
        fp = link;
    }
    return i;
}

bool LookupSymbol(uintptr_t address, Symbol* out) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(address), &info)) return false;
    out->module = info.dli_fname ? info.dli_fname : "";
    out->moduleBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
    out->functionStart = reinterpret_cast<uintptr_t>(info.dli_saddr);
    out->function.clear();
    if (info.dli_sname) {
        int status = -1;
        // The demangler returns a malloc'd buffer, or null with a nonzero status for a name that
        // is not mangled, such as main, which is then kept as it stands. Freeing null is harmless.
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        out->function = status == 0 && demangled ? demangled : info.dli_sname;
        std::free(demangled);
    }
    return true;
}

bool CurrentThreadStack(uintptr_t* low, uintptr_t* high) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void* addr = nullptr;
    size_t size = 0;
    bool ok = pthread_attr_getstack(&attr, &addr, &size) == 0;
    // Destroyed before the result is tested, so that both outcomes release what pthread_getattr_np
    // allocated.
    pthread_attr_destroy(&attr);
    if (!ok) return false;
    *low = reinterpret_cast<uintptr_t>(addr);
    *high = *low + size;
    return true;
}

// ---- sampling another thread -------------------------------------------

namespace {

// Fixed, since the handler must not allocate; ShowCallstack clamps its request to this, which
// keeps the handler's writes inside frames.
constexpr int kMaxSampleFrames = 256;

struct SampleSlot {
    std::mutex lock;  // one sample at a time
    sem_t done;
    std::atomic<int> wanted{0};
    uintptr_t frames[kMaxSampleFrames];
    std::atomic<int> count{0};
    int max = 0;
    bool ready = false;
};

// Allocated once and never destroyed, so a signal arriving during program exit still finds a live
// slot. ShowCallstack calls this before it signals, so the handler does not run the initialiser.
SampleSlot& Slot() {
    static SampleSlot* s = [] {
        auto* p = new SampleSlot;
        sem_init(&p->done, 0, 0);
        return p;
    }();
    return *s;
}

// A function because SIGRTMIN is a run-time value in glibc, not a constant.
int SampleSignal() { return SIGRTMIN + 4; }

void OnSampleSignal(int, siginfo_t*, void* context) {
    SampleSlot& s = Slot();
    if (!s.wanted.exchange(0)) return;  // a late signal after a time-out
    // The interrupted code may be about to test errno, so the handler must leave it as it was.
    int saved = errno;
    auto* uc = static_cast<ucontext_t*>(context);
    int n = 0;
#if defined(__x86_64__)
    uintptr_t ip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    uintptr_t fp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    uintptr_t ip = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    uintptr_t fp = static_cast<uintptr_t>(uc->uc_mcontext.regs[29]);
#else
    uintptr_t ip = 0, fp = 0;
    (void)uc;
#endif
    // The unwinder follows the call-frame records, so frames without a frame
    // pointer (leaf functions) keep their callers; its list starts in this
    // handler, and the interrupted frame is the entry that equals ip. Without
    // that entry the saved frame pointers are followed instead.
    void* unwound[kMaxSampleFrames + 16];
    // The 16 extra entries leave room for the handler's own frames, which precede the interrupted
    // one and are skipped below.
    int got = backtrace(unwound, kMaxSampleFrames + 16);
    int from = -1;
    for (int i = 0; i < got && i < 16; ++i)
        if (reinterpret_cast<uintptr_t>(unwound[i]) == ip || reinterpret_cast<uintptr_t>(unwound[i]) == ip + 1) {
            from = i;
            break;
        }
    if (from >= 0) {
        for (int i = from; i < got && n < s.max; ++i) s.frames[n++] = reinterpret_cast<uintptr_t>(unwound[i]);
        // The match may have been ip + 1; the first entry is set back to the exact interrupted
        // address.
        if (n > 0) s.frames[0] = ip;
    } else if (s.max > 0) {
        s.frames[n++] = ip;
        n += WalkFrames(fp, s.frames + n, s.max - n);
    }
    // The count is stored before the post, so a requester woken by the semaphore sees finished
    // frames.
    s.count.store(n);
    sem_post(&s.done);
    errno = saved;
}

void InstallSampleHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The first unwind loads the unwinder; do it here, not in the handler.
        void* warm[4];
        backtrace(warm, 4);
        struct sigaction sa{};
        sa.sa_sigaction = OnSampleSignal;
        // SA_SIGINFO supplies the register context; SA_RESTART lets restartable system calls of
        // the sampled thread resume after the handler.
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SampleSignal(), &sa, nullptr);
    });
}

}  // namespace

StackWalker::StackWalker(int options) : options_(options) {}

bool StackWalker::LoadModules() {
    // dladdr loads nothing lazily that could fail later; warm the demangler.
    Symbol sym;
    LookupSymbol(reinterpret_cast<uintptr_t>(&LookupSymbol), &sym);
    return true;
}

bool StackWalker::ShowCallstack(pthread_t thread, int maxFrames) {
    if (maxFrames > kMaxSampleFrames) maxFrames = kMaxSampleFrames;
    if (maxFrames < 1) return false;
    uintptr_t frames[kMaxSampleFrames];
    int n = 0;
    if (pthread_equal(thread, pthread_self())) {
        // Starts at this function's own frame, so the first entry is the return address into the
        // caller.
        n = WalkFrames(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), frames, maxFrames);
    } else {
        InstallSampleHandler();
        SampleSlot& s = Slot();
        std::lock_guard<std::mutex> guard(s.lock);
        // A post left pending would end the wait below before the new sample exists.
        while (sem_trywait(&s.done) == 0) {
        }
        // Set before wanted, because the handler reads max as soon as it has claimed the request.
        s.max = maxFrames;
        s.wanted.store(1);
        if (pthread_kill(thread, SampleSignal()) != 0) {
            s.wanted.store(0);
            return false;
        }
        timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        // sem_timedwait takes an absolute time with nanoseconds below one second, hence the carry:
        // 900000000 + 200000000 becomes one more second and 100000000.
        until.tv_nsec += 200 * 1000 * 1000;
        if (until.tv_nsec >= 1000000000) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000;
        }
        int r;
        // A retry after EINTR uses the same deadline, so interruptions do not lengthen the wait.
        while ((r = sem_timedwait(&s.done, &until)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            // Whoever swaps out the 1 owns the request. If it is still set here, a late handler
            // will find 0 and leave; otherwise the handler is writing to the slot, and it must
            // finish before the lock is released. The 200 ms thus limit the handler's start, not
            // its end.
            if (s.wanted.exchange(0)) return false;  // never ran
            sem_wait(&s.done);                        // it is running now
        }
        n = s.count.load();
        std::memcpy(frames, s.frames, sizeof(uintptr_t) * static_cast<size_t>(n));
    }
    for (int i = 0; i < n; ++i) {
        CallstackEntry e;
        e.address = frames[i];
        if (options_ & (kRetrieveSymbol | kRetrieveModuleInfo)) {
            Symbol sym;
            if (LookupSymbol(frames[i], &sym)) {
                if (options_ & kRetrieveSymbol) {
                    e.function = sym.function;
                    if (sym.functionStart)
                        e.functionDisplacement = static_cast<int64_t>(frames[i] - sym.functionStart);
                }
                if (options_ & kRetrieveModuleInfo) e.module = sym.module;
            }
        }
        // Called even when the lookup found nothing, with the address alone. The slot's lock is
        // already released, so an override may itself sample another thread.
        OnCallstackEntry(e);
    }
    return true;
}

void StackWalker::OnCallstackEntry(const CallstackEntry& entry) {
    // Longer text is cut to the buffer by snprintf. Address 0x401A2B prints as 0000000000401A2B.
    char text[1200];
    std::snprintf(text, sizeof text, "%016llX %s\n", static_cast<unsigned long long>(entry.address),
                  entry.function.c_str());
    OnOutput(text);
}

void StackWalker::OnOutput(const char*) {}

}  // namespace stackwalk

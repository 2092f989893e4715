#include "comms/core/log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/mainloop.h"
#include "comms/core/namedbuffer.h"

namespace comms {

namespace {

struct LogState {
    std::mutex pathLock;  // guards path against the writer
    std::string path;
    std::atomic<bool> enabled{false};
    std::atomic<bool> writerStarted{false};
    std::atomic<uint8_t> lock{0};  // the log lock: guards pending
    // Entries in queue order. Each is built outside the lock and moved in, so
    // the lock is held only for a pointer-sized append, never for a copy of
    // the text queued so far.
    std::vector<std::string> pending;
    std::mutex writeLock;  // one append at a time, in queue order
    std::mutex wakeLock;
    std::condition_variable wake;
    std::atomic<LogListener> listener{nullptr};
    cStr messageText;
};

LogState& L() {
    static LogState* s = new LogState;  // never destroyed: the writer outlives main
    return *s;
}

// Swaps the pending text out under the lock and appends it outside it.
void WritePending() {
    LogState& s = L();
    std::lock_guard<std::mutex> order(s.writeLock);
    std::vector<std::string> entries;
    {
        SpinLock::Scoped guard(&s.lock);
        entries.swap(s.pending);
    }
    if (entries.empty()) return;
    std::string text;
    size_t total = 0;
    for (const auto& e : entries) total += e.size();
    text.reserve(total);
    for (const auto& e : entries) text += e;
    std::string path;
    {
        std::lock_guard<std::mutex> g(s.pathLock);
        path = s.path;
    }
    size_t done = 0;
    while (done < text.size()) {
        size_t n = text.size() - done;
        if (n > 0x40000000) n = 0x40000000;
        cIO::SaveBytes(path.c_str(), text.data() + done, static_cast<int>(n), true, false);
        done += n;
    }
}

void WriterThread() {
    UseProcessAffinity();
    LogState& s = L();
    for (;;) {
        WritePending();
        std::unique_lock<std::mutex> g(s.wakeLock);
        s.wake.wait_for(g, std::chrono::milliseconds(500));
    }
}

void StartWriter() {
    LogState& s = L();
    bool expected = false;
    if (!s.writerStarted.compare_exchange_strong(expected, true)) return;
    std::atexit(FlushLog);
    std::thread(WriterThread).detach();
}

}  // namespace

void LogWrite(const char* format, va_list args) {
    char raw[9999];
    if (!format) format = "";
    std::vsnprintf(raw, sizeof raw, format, args);
    // Whole "\r\n" lines: every CR dropped, every LF made CR LF, one line end
    // added when the text does not end with one.
    char text[sizeof raw * 2 + 3];
    size_t n = 0;
    for (const char* p = raw; *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') text[n++] = '\r';
        text[n++] = *p;
    }
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') {
        text[n++] = '\r';
        text[n++] = '\n';
    }
    text[n] = 0;
    LogState& s = L();
    if (LogListener fn = s.listener.load()) fn(text);
    if (!s.enabled.load(std::memory_order_acquire)) return;
    StartWriter();
    std::string entry(text, n);
    SpinLock::Scoped guard(&s.lock);
    s.pending.push_back(std::move(entry));
}

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogWrite(format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogWrite(format, args);
    va_end(args);
}

void LogErrorBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogWrite(format, args);
    va_end(args);
    ShowMessageDialog(kMessageError);
}

void SetLogFile(bool enable, const char* path) {
    LogState& s = L();
    if (!s.enabled.load() && enable) {
        cIO::RemoveFile(path);
        SaveMessageText(path);
    }
    {
        std::lock_guard<std::mutex> g(s.pathLock);
        s.path = path ? path : "";
    }
    s.enabled.store(enable, std::memory_order_release);
}

bool IsLogEnabled() { return L().enabled.load(); }

void SaveMessageText(const char* path) {
    cStr& text = L().messageText;
    if (!text.length) return;
    NamedBuffer buffer;
    buffer.Set(text.text, text.length, path);
    cIO::SaveFile(path, buffer, false, true);
}

cStr& GetMessageText() { return L().messageText; }

void FlushLog() { WritePending(); }

void SetLogListener(LogListener listener) { L().listener.store(listener); }

}  // namespace comms

#include "comms/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // Entries on their way into the message text (under the log lock), logging
    // on or off; the main thread moves them in when it reads the text.
    std::string messageQueued;
    cStr messageText;  // main thread only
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

// Keeps the last part of the text, from the start of a line, when it would
// pass the bound.
void AppendBounded(cStr& text, const std::string& tail) {
    const size_t keep = kMessageTextLimit - kMessageTextLimit / 4;
    if (size_t(text.length) + tail.size() > kMessageTextLimit) {
        if (tail.size() >= keep) {
            size_t from = tail.size() - keep;
            size_t line = tail.find('\n', from);
            if (line != std::string::npos && line + 1 < tail.size()) from = line + 1;
            text.AssignRange(tail.data() + from, 0, int(tail.size() - from));
            return;
        }
        int cut = int(size_t(text.length) + tail.size() - keep);
        int line = text.FindChar('\n', cut, text.length - cut);
        text.Erase(0, line >= 0 ? line + 1 : cut);
    }
    const int need = text.length + int(tail.size()) + 1;
    if (need > text.capacity) {
        // Room for more than this merge, so that appends stay linear.
        const int64_t grown = int64_t(text.capacity) + text.capacity / 2;
        text.Reserve(grown > need && grown < int64_t(kMessageTextLimit) + 64 ? int(grown) : need, true);
    }
    text.AppendText(tail.data(), 0, int(tail.size()));
}

// The entries queued for the message text since the last call.
std::string TakeMessageEntries() {
    LogState& s = L();
    std::string entries;
    SpinLock::Scoped guard(&s.lock);
    entries.swap(s.messageQueued);
    return entries;
}

// Queues an entry for the message text (log lock held). Past the bound the
// older half goes, from a line start.
void QueueForMessageText(LogState& s, const char* text, size_t n) {
    std::string& q = s.messageQueued;
    if (q.size() + n > kMessageTextLimit) {
        size_t cut = q.size() / 2;
        size_t line = q.find('\n', cut);
        q.erase(0, line == std::string::npos ? q.size() : line + 1);
    }
    q.append(text, n);
}

void SaveText(const char* path, const cStr& text) {
    if (!text.length) return;
    NamedBuffer buffer;
    buffer.Set(text.text, text.length, path);
    cIO::SaveFile(path, buffer, false, true);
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
    // An entry holds at most kEntryChars characters of its text. Most
    // entries are a line of a few dozen: they are formed in small buffers on
    // the stack, and only a longer text takes buffers of its length.
    constexpr size_t kEntryChars = 9998;
    constexpr size_t kShortChars = 511;
    char shortRaw[kShortChars + 1];
    char shortText[2 * kShortChars + 3];
    std::vector<char> longRaw, longText;
    if (!format) format = "";
    va_list again;
    va_copy(again, args);
    const int formed = std::vsnprintf(shortRaw, sizeof shortRaw, format, args);
    const char* raw = shortRaw;
    char* text = shortText;
    if (formed < 0) {
        shortRaw[0] = 0;
    } else if (size_t(formed) > kShortChars) {
        longRaw.resize(std::min(size_t(formed), kEntryChars) + 1);
        std::vsnprintf(longRaw.data(), longRaw.size(), format, again);
        raw = longRaw.data();
        longText.resize(2 * longRaw.size() + 3);
        text = longText.data();
    }
    va_end(again);
    // Whole "\r\n" lines: every CR dropped, every LF made CR LF, one line end
    // added when the text does not end with one.
    size_t n = 0;
    // The engine builds its paths with backslashes and the file layer turns
    // them into "/" at the disk; the log shows a path as this system writes
    // it (a backslash names no file there, the file layer takes it for a
    // separator too).
    // The runs between those characters are copied whole.
    for (const char* p = raw; *p; ++p) {
        const size_t run = std::strcspn(p, "\r\n\\");
        std::memcpy(text + n, p, run);
        n += run;
        p += run;
        if (!*p) break;
        if (*p == '\r') continue;
        if (*p == '\n') text[n++] = '\r';
        text[n++] = *p == '\\' ? '/' : *p;
    }
    if (n < 2 || text[n - 2] != '\r' || text[n - 1] != '\n') {
        text[n++] = '\r';
        text[n++] = '\n';
    }
    text[n] = 0;
    LogState& s = L();
    if (LogListener fn = s.listener.load()) fn(text);
    // Every entry goes to the message text; while logging is on, to the file
    // too. Both under one lock, so that SetLogFile finds each entry in exactly
    // one of the file's first content and the pending text. The message text
    // is what the message dialog shows: an error box opened after logging
    // its error (LogErrorBox) shows that error, and the log opened with
    // Ctrl+~ shows the log, where a text of the shader compiler alone would
    // leave them empty; and a start-up that fails before the log file is
    // set still leaves its lines at the top of "Log.txt".
    std::string entry;
    if (s.enabled.load(std::memory_order_relaxed)) entry.assign(text, n);
    bool toFile;
    {
        SpinLock::Scoped guard(&s.lock);
        toFile = s.enabled.load(std::memory_order_relaxed);
        QueueForMessageText(s, text, n);
        if (toFile) {
            if (entry.empty()) entry.assign(text, n);  // enabled just now
            s.pending.push_back(std::move(entry));
        }
    }
    if (toFile) StartWriter();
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

void LogErrorBoxCaption(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogWrite(format, args);
    va_end(args);
    ShowMessageDialog(kMessageError, caption);
}

void SetLogFile(bool enable, const char* path) {
    LogState& s = L();
    if (s.enabled.load() || !enable) {
        {
            std::lock_guard<std::mutex> g(s.pathLock);
            s.path = path ? path : "";
        }
        SpinLock::Scoped guard(&s.lock);
        s.enabled.store(enable, std::memory_order_release);
        return;
    }
    // The writer waits until the file holds its first content.
    std::lock_guard<std::mutex> order(s.writeLock);
    cIO::RemoveFile(path);
    {
        std::lock_guard<std::mutex> g(s.pathLock);
        s.path = path ? path : "";
    }
    std::string earlier;
    {
        SpinLock::Scoped guard(&s.lock);
        earlier.swap(s.messageQueued);
        s.enabled.store(true, std::memory_order_release);
    }
    AppendBounded(s.messageText, earlier);
    SaveText(path, s.messageText);
}

bool IsLogEnabled() { return L().enabled.load(); }

void SaveMessageText(const char* path) { SaveText(path, GetMessageText()); }

cStr& GetMessageText() {
    const std::string entries = TakeMessageEntries();
    if (!entries.empty()) AppendBounded(L().messageText, entries);
    return L().messageText;
}

void FlushLog() { WritePending(); }

void SetLogListener(LogListener listener) { L().listener.store(listener); }

}  // namespace comms

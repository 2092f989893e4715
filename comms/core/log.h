#pragma once
// The engine log ("Log.txt" once the application enables it) and the message
// text that the message dialog shows.
//
// LogWrite formats on the caller's thread and only appends to a pending text
// under a spin lock; a writer thread swaps that text out every 500 ms and
// appends it to the file outside the lock. FlushLog writes what is pending at
// once; it runs at exit and belongs in any crash handler.

#include <cstdarg>
#include <cstddef>

#include "comms/core/str.h"

namespace comms {

void LogWrite(const char* format, va_list args);
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs, then shows the message dialog as an error (it shows the message text).
void LogErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same under the caller's caption.
void LogErrorBoxCaption(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Turning logging on (from off) removes the file and starts it with the
// message text, which holds the entries logged so far; later entries are
// appended to the file.
void SetLogFile(bool enable, const char* path);
bool IsLogEnabled();
// Writes the message text to the file (nothing for an empty text).
void SaveMessageText(const char* path);
// The text the message dialog shows: every log entry, logging on or off,
// and what the shader compiler adds. Main thread only. It keeps its last
// kMessageTextLimit bytes at most, cut at a line start.
cStr& GetMessageText();
constexpr size_t kMessageTextLimit = size_t(1) << 20;

// Appends the pending text to the log file now (any thread).
void FlushLog();

// Sees every entry as it is queued (whole "\r\n" lines), logging on or off.
using LogListener = void (*)(const char* entry);
void SetLogListener(LogListener listener);

}  // namespace comms

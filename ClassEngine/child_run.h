#pragma once
// Runs a piece of work that may crash, run away with memory or never end (a
// foreign library reading a hostile file) in a child process of its own,
// with a memory and a time limit. The child is a fork of this process: the
// work sees the caller's state as it was, and whatever it leaves behind
// (leaks, a damaged heap) goes with the child. Its answer comes back as
// bytes through a pipe; a crash, an exhausted limit or a refusal of the
// work all come back as an outcome, never as a fault in the caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace childrun {

struct Limits {
    // The most the work may add to the process's memory (virtual size where
    // it can be limited, resident size in every case).
    uint64_t memoryBytes = uint64_t(2) << 30;
    // Wall-clock time of the whole run.
    double seconds = 120.0;
    // The virtual size is capped too, so that a huge request fails at once
    // (false: only the resident size is watched, and a block that is asked
    // for and filled is seen as it grows).
    bool capAddressSpace = true;
};

enum class Outcome {
    Done,         // the work answered true; output holds its answer
    Refused,      // the work answered false
    Crashed,      // it ended on a signal or an unexpected exit
    OutOfMemory,  // it went past the memory limit
    OutOfTime,    // it went past the time limit
    NotStarted,   // no child could be made
};

struct Result {
    Outcome outcome = Outcome::NotStarted;
    int signal = 0;      // the signal that ended a crashed child
    std::string output;  // the work's answer, on Done
};

// The work fills `answer` and says whether it succeeded. It runs in the
// child only: it must not count on other threads of the caller (they are
// not in the child), and what it changes in memory is not seen by the
// caller.
Result Run(const Limits& limits, const std::function<bool(std::string& answer)>& work);

// Work that needs nothing of the caller's state but its request: a plain
// function of the request's bytes that fills `answer` and says whether it
// succeeded.
using Work = bool (*)(const char* request, size_t size, std::string& answer);

// Runs work(request) in a child process with the limits, as Run does. The
// child comes from the reader spawner where one was started: a fork of a
// small process costs a fraction of a fork of a large caller (its page
// tables, and the pages both then copy on their next write). Without a
// spawner, or while another thread uses it, the child is a fork of the
// caller. Either way a crash, a refusal or an exhausted limit comes back as
// the outcome.
Result RunWork(const Limits& limits, Work work, const char* request, size_t size);

// Starts the reader spawner: a fork of this process, which from then on only
// forks the children of RunWork and reports how each ended. Call it early,
// while the process is small and has no other thread, from the thread that
// lives as long as the process (the spawner ends with it); the work functions
// then see the process as it was at that moment (which is why they take all
// they need in their request). False when it could not be started.
bool StartSpawner();
// Ends the spawner (RunWork then forks the caller again).
void StopSpawner();
// True while a spawner runs.
bool HaveSpawner();

// The limits for reading a file of that many bytes: 1 GiB plus 64 bytes
// per byte of the file, at most half the memory of the machine; a minute
// plus five seconds per megabyte, at most ten minutes.
Limits LimitsForReading(int64_t fileBytes);
// Tests and fuzz targets set smaller limits for reading; a zero field keeps
// the computed one. Reset with {0, 0}.
void SetReadingLimitsForTesting(const Limits& limits);

// A short text for an outcome ("crashed", "ran out of memory", ...).
const char* Describe(const Result& r);

// True inside a child made by Run (for code that must not do, there, what
// only the caller may: boxes, the log thread, files of the session).
bool InChild();
// In a child made by Run: ends it at once as out of memory (the program's
// allocator calls it where it would otherwise report the failure with a
// box and a save offer, which belong to the caller).
[[noreturn]] void EndChildOutOfMemory();

}  // namespace childrun

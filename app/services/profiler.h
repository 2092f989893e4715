#pragma once
// The sampling profiler of the main thread and the process information files.
//
// On the first frame StartProfiling writes "process.txt" (the profiled
// thread's id, 0 when profiling is off) and "executable.txt" (the program's
// path). When "doprofile.txt" exists a thread polls F11 every 10 ms; F11
// switches sampling on and off, and while it is on the main thread's stack
// is appended to "suspend.txt" every 10 ms.

#include <pthread.h>

#include <cstdint>

namespace app {

// Every frame; works on the first call only.
void StartProfiling();
bool IsProfilingArmed();
// The polling thread's body; never returns.
uint32_t ProfilerThread(void*);
// One sample of the profiled thread into "suspend.txt".
void TakeProfileSample();
// "//////////////////////\n//%02d %02d %04d %02d:%02d:%02d\n%s\n" (local day,
// month, year, hour, minute, second, then text), appended; nothing when the
// file cannot be opened.
void AppendTimeStampedLog(const char* fileName, const char* text);

// Folds "suspend.txt" into the profile tree and writes "profiling.xml" when
// it held a sample; answers the number of samples.
int BuildProfileXml();

// The first of "ScreenShots\Screen%.4d.bmp" (0 to 9998) that cannot be read,
// after creating "ScreenShots"; the last name tried when all exist.
void FindFreeScreenshotName(char* name, int size);
void ProbeScreenshotName();

// Tests: the thread to sample, and the start-up state cleared.
void SetProfiledThreadForTesting(pthread_t thread);
void ResetProfilingForTesting();

}  // namespace app

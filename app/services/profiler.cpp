/*
 * Samples one thread's call stack from a second thread and turns the samples into a profile. The
 * start-up call arms this only if the trigger file exists, and then the polling thread does the
 * rest: it appends stacks while sampling is on and builds the XML when it is switched off. The
 * threads share one state object. The screenshot name search stands apart and uses only the file
 * test.
 */
#include "app/services/profiler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

#include "ClassEngine/profiler.h"
#include "app/reports/call_stack.h"
#include "app/reports/diagnostic_files.h"
#include "comms/core/input.h"
#include "comms/core/threads.h"
#include "platform/win32/diskfile.h"

namespace app {

namespace {

constexpr int kF11 = 11, kF12 = 12;  // engine key indices

struct ProfilerState {
    std::atomic<bool> started{false};
    std::atomic<bool> sampling{false};
    bool previousKey = false;
    std::atomic<bool> armed{false};
    pthread_t mainThread{};
    long mainThreadId = 0;  // written to "process.txt"
    comms::ThreadHandle thread = nullptr;  // runs until the process ends
};

ProfilerState& P() {
    // Allocated once and never deleted, so the polling thread can still use it while static
    // objects are destroyed at exit.
    static ProfilerState* p = new ProfilerState;
    return *p;
}

bool FileExistsAndReadable(const std::string& path) {
    FILE* f = std::fopen(win32::DiskPath(path.c_str()).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void WriteTextFile(const char* name, const std::string& text) {
    FILE* f = OpenFileForWriting(WriteFilePath(name), "w");
    if (!f) return;  // skipped
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

}  // namespace

void StartProfiling() {
    ProfilerState& p = P();
    // The exchange lets exactly one caller through, even if two threads arrive together.
    if (p.started.exchange(true)) return;
    p.mainThreadId = 0;
    if (FileExistsAndReadable(ReadFilePath("doprofile.txt"))) {
        GetStackWalker().LoadModules();
        // Empties the sample file, so that the profile does not mix in stacks from an earlier run.
        WriteTextFile("suspend.txt", "");
        // The calling thread becomes the sampled one, so this must run on the thread to be
        // profiled. It is stored before the polling thread starts.
        p.mainThread = pthread_self();
        p.mainThreadId = static_cast<long>(gettid());
        p.armed = true;
        // After a test reset the old thread is still polling and is kept; a second one would
        // double the samples.
        if (!p.thread) p.thread = comms::ThreadStart(ProfilerThread, nullptr, false);
    }
    char exe[257];
    // readlink adds no terminating zero: 256 bytes at most leave room for it in the 257, and a
    // failure (-1) gives an empty text.
    ssize_t n = readlink("/proc/self/exe", exe, 256);
    exe[n > 0 ? n : 0] = 0;
    WriteTextFile("process.txt", std::to_string(p.mainThreadId));
    WriteTextFile("executable.txt", std::string(exe).substr(0, 255));
}

bool IsProfilingArmed() { return P().armed; }

uint32_t ProfilerThread(void*) {
    ProfilerState& p = P();
    for (;;) {
        comms::SleepMs(10);
        if (p.sampling) TakeProfileSample();
        bool f11 = comms::GetKeyIndexState(kF11);
        // Acts on the change from up to down, so holding F11 alone switches once.
        if (!p.previousKey && f11) {
            if (p.sampling) {
                // Switched off before the build; this loop does both jobs, so it appends nothing
                // while the file is being read.
                p.sampling = false;
                BuildProfileXml();
            } else {
                p.sampling = true;
            }
        }
        p.previousKey = f11 && !comms::GetKeyIndexState(kF12);
    }
}

void TakeProfileSample() {
    const std::string& text = GetStackWalker().Walk(P().mainThread);
    AppendTimeStampedLog("suspend.txt", text.c_str());
}

void AppendTimeStampedLog(const char* fileName, const char* text) {
    FILE* f = OpenFileForWriting(WriteFilePath(fileName), "a");
    if (!f) return;
    time_t t = std::time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    // tm counts months from 0 and years from 1900: tm_mon 0 and tm_year 100 print as 01 and 2000.
    std::fprintf(f, "//////////////////////\n//%02d %02d %04d %02d:%02d:%02d\n%s\n", lt.tm_mday, lt.tm_mon + 1,
                 lt.tm_year + 1900, lt.tm_hour, lt.tm_min, lt.tm_sec, text);
    std::fclose(f);
}

int BuildProfileXml() {
    return BuildProfile(ReadFilePath("suspend.txt").c_str(), WriteFilePath("profiling.xml").c_str());
}

void FindFreeScreenshotName(char* name, int size) {
    mkdir(WriteFilePath("ScreenShots").c_str(), 0755);
    // With Screen0000 and Screen0001 present, the result is Screen0002. The name is only found,
    // not reserved.
    for (int i = 0; i < 9999; ++i) {
        std::snprintf(name, static_cast<size_t>(size), "ScreenShots\\Screen%.4d.bmp", i);
        if (!FileExistsAndReadable(ReadFilePath(name))) return;
    }
}

void ProbeScreenshotName() {
    char name[128];
    FindFreeScreenshotName(name, sizeof name);
}

void SetProfiledThreadForTesting(pthread_t thread) { P().mainThread = thread; }

void ResetProfilingForTesting() {
    // The thread handle stays, so the next start reuses the running thread.
    P().started = false;
    P().armed = false;
    P().sampling = false;
}

}  // namespace app

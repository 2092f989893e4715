#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_files.h"
#include "ClassEngine/hooks.h"
#include "comms/core/automation.h"
#include "comms/core/mainloop.h"
#include "comms/core/threads.h"
#include "comms/core/winmain.h"
#include "platform/openautomate/openautomate.h"
#include "platform/win32/shell.h"
#include "platform/win32/window.h"
#include "window_fixture.h"

namespace {

int frames = 0;
int steps = 0;
bool quit = false;
bool rendererOk = true;

void CountFrame(int, int, int, int) { ++frames; }
bool Yes() { return true; }
bool Quit() { return quit; }
bool MakeRenderer(int) { return rendererOk; }
void Step() { ++steps; }

class MainLoop : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        frames = steps = 0;
        quit = false;
        auto& t = hooks::Get();
        t.hasRenderer = Yes;
        t.onRender = CountFrame;
        t.appQuitFlag = Quit;
        comms::cWinMain_LoopHooks().renderIfVisible = comms::cWinMain_RenderIfVisible;
    }
    void TearDown() override {
        comms::cWinMain_LoopHooks().renderIfVisible = nullptr;
        WindowFixture::TearDown();  // restores the hook table
    }
    void Post(win32::UINT message) { win32::PostMessage(window, message, 0, 0); }
    win32::Msg msg{};
};

TEST_F(MainLoop, ActiveRendersWhenTheQueueIsEmptyAndMessagesGoFirst) {
    comms::cWinMain_SetInactive(false);
    Post(win32::WM_NULL);
    comms::cWinMain_OneIterationOfMessageLoop(&msg, false);
    EXPECT_EQ(frames, 0);
    comms::cWinMain_OneIterationOfMessageLoop(&msg, false);
    EXPECT_EQ(frames, 1);
}

// A mouse button coming up with more input waiting behind it gets a frame of
// its own before the next message; a press, the last message, and any other
// message with more waiting render nothing.
TEST_F(MainLoop, AMouseButtonComingUpWithMoreWaitingIsTakenByAFrameOfItsOwn) {
    comms::cWinMain_SetInactive(false);
    struct Case {
        win32::UINT first;
        bool more;  // another message waits behind it
        int frames;
    } cases[] = {
        {win32::WM_LBUTTONUP, true, 1},    {win32::WM_RBUTTONUP, true, 1},     {win32::WM_MBUTTONUP, true, 1},
        {win32::WM_LBUTTONUP, false, 0},   {win32::WM_LBUTTONDOWN, true, 0},   {win32::WM_LBUTTONDBLCLK, true, 0},
        {win32::WM_MOUSEMOVE, true, 0},    {win32::WM_MOUSEWHEEL, true, 0},    {win32::WM_KEYUP, true, 0},
    };
    for (const Case& c : cases) {
        frames = 0;
        Post(c.first);
        if (c.more) Post(win32::WM_MOUSEMOVE);
        comms::cWinMain_OneIterationOfMessageLoop(&msg, false);
        EXPECT_EQ(frames, c.frames) << std::hex << c.first << (c.more ? " with more waiting" : " alone");
        while (win32::PeekMessage(&msg, true)) {
        }
    }
}

TEST_F(MainLoop, InactiveDrawsOnlyOnARepaintRequest) {
    comms::cWinMain_SetInactive(true);
    Post(win32::WM_NULL);
    comms::cWinMain_OneIterationOfMessageLoop(&msg, false);
    EXPECT_EQ(frames, 0);
    comms::cWinMain_OneIterationOfMessageLoop(&msg, true);  // polling, nothing waiting
    EXPECT_EQ(frames, 0);
    Post(win32::WM_ERASEBKGND);
    comms::cWinMain_OneIterationOfMessageLoop(&msg, false);
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(comms::cWinMain_RedrawRequested());
}

TEST_F(MainLoop, NoFrameWithoutRendererOrWithAnEmptyClientArea) {
    hooks::Get().hasRenderer = nullptr;
    comms::cWinMain_RenderIfVisible();
    EXPECT_EQ(frames, 0);
    hooks::Get().hasRenderer = Yes;
    win32::SetWindowPos(window, nullptr, 0, 0, 0, 0, win32::SWP_NOMOVE);
    comms::cWinMain_RenderIfVisible();
    EXPECT_EQ(frames, 0);
}

TEST_F(MainLoop, ModalCallbackAnsweringTrueEndsBeforeAnyMessage) {
    Post(win32::WM_NULL);
    comms::cWinMain_RunModalLoop(Yes);
    win32::Msg m;
    EXPECT_TRUE(win32::PeekMessage(&m, false));  // still waiting
    EXPECT_EQ(frames, 0);
}

// A modal loop never ends the process: a quit flag or a quit message taken
// inside it is left for the main loop, which shuts the program down.
TEST_F(MainLoop, ModalLoopLeavesTheQuitForTheMainLoop) {
    quit = true;
    comms::cWinMain_RunModalLoop(nullptr);
    ASSERT_TRUE(win32::PeekMessage(&msg, true));
    EXPECT_EQ(msg.message, win32::WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);

    quit = false;
    EXPECT_FALSE(comms::cWinMain_QuitTaken());
    win32::PostQuitMessage(3);
    comms::cWinMain_RunModalLoop(nullptr);  // takes the quit and ends
    win32::Msg again{};
    ASSERT_TRUE(win32::PeekMessage(&again, true));
    EXPECT_EQ(again.message, win32::WM_QUIT);
    EXPECT_EQ(again.wParam, 3u);
    EXPECT_FALSE(win32::PeekMessage(&again, true));
    // Noted, so that a dialog waiting in the loop does not wait on.
    EXPECT_TRUE(comms::cWinMain_QuitTaken());
}

// Processors of the process's main thread (the set a library that counts
// processors at start-up sees) and of the calling thread.
int MainThreadProcessors() {
    cpu_set_t s;
    return sched_getaffinity(getpid(), sizeof s, &s) == 0 ? CPU_COUNT(&s) : -1;
}
int OwnProcessors() {
    cpu_set_t s;
    return pthread_getaffinity_np(pthread_self(), sizeof s, &s) == 0 ? CPU_COUNT(&s) : -1;
}

struct StartSeen {
    int atStartup = 0, atRenderer = 0, libraryThread = 0, engineThread = 0, firstFrame = 0;
} seen;

uint32_t EngineThreadBody(void*) {
    seen.engineThread = OwnProcessors();
    return 0;
}

// The program's start-up and its renderer's creation (where the software
// renderer counts the processors and starts its rasteriser threads, and the
// parallel-loop pool takes its size) see all the process's processors, as
// does a thread the pinned main thread starts through the engine; the frames
// run on the main thread pinned to one.
TEST(ProgramEntry, LibrariesStartedWithTheProgramSeeAllItsProcessors) {
    const int given = OwnProcessors();
    if (given < 2) GTEST_SKIP() << "needs two processors";
    testing_support::RecordingHooks recorder;
    seen = StartSeen{};
    auto& t = hooks::Get();
    t.appStartup = [] { seen.atStartup = MainThreadProcessors(); };
    t.createRenderer = [](int) {
        seen.atRenderer = MainThreadProcessors();
        std::thread([] { seen.libraryThread = OwnProcessors(); }).join();
        return true;
    };
    t.hasRenderer = Yes;
    t.onRender = [](int, int, int, int) {
        if (!seen.firstFrame) {
            seen.firstFrame = OwnProcessors();
            comms::ThreadHandle h = comms::ThreadStart(EngineThreadBody, nullptr, false);
            comms::ThreadJoin(&h);
        }
        win32::PostQuitMessage(0);
    };
    EXPECT_EQ(comms::WinMain("", true), 0);
    comms::UseProcessAffinity();
    comms::cWinMain_Reset();
    EXPECT_EQ(seen.atStartup, given);
    EXPECT_EQ(seen.atRenderer, given);
    EXPECT_EQ(seen.libraryThread, given) << "a thread the renderer starts";
    EXPECT_EQ(seen.firstFrame, 1) << "the main thread draws its frames pinned";
    EXPECT_EQ(seen.engineThread, given) << "a thread started from the pinned main thread";
}

// The processors a thread may run on, read through its id.
bool ThreadMask(pid_t tid, cpu_set_t* out) {
    CPU_ZERO(out);
    return sched_getaffinity(tid, sizeof *out, out) == 0;
}
bool Within(const cpu_set_t& inner, const cpu_set_t& outer) {
    cpu_set_t both;
    CPU_AND(&both, &inner, &outer);
    return CPU_EQUAL(&both, &inner);
}

struct Strays {
    std::atomic<pid_t> wide{0}, plain{0};
    std::atomic<bool> wideEscaped{false}, done{false};
    cpu_set_t given;
    cpu_set_t mainDuringFrames;
    int frames = 0;
    bool settled = false;
    std::chrono::steady_clock::time_point firstFrame;
} strays;

// Every thread of the process.
std::vector<pid_t> Threads() {
    std::vector<pid_t> out;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (const int tid = std::atoi(e->d_name); tid > 0) out.push_back(tid);
        closedir(d);
    }
    return out;
}

void WaitUntilDone() {
    while (!strays.done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Run by the test below in a fresh process of this program started on two
// processors (the program takes its set once, at its first start): a library
// thread takes every processor of the machine for itself (as Mesa's
// shader-cache queue does), and during the frames the pinned main thread
// starts a plain thread (which inherits its one processor).
TEST(ProgramEntry, DISABLED_ThreadsOfAFreshStart) {
    ASSERT_EQ(sched_getaffinity(0, sizeof strays.given, &strays.given), 0);
    ASSERT_EQ(CPU_COUNT(&strays.given), 2);
    testing_support::RecordingHooks recorder;
    auto& t = hooks::Get();
    static std::thread plain;
    t.createRenderer = [](int) { return true; };
    // Taken before the program starts: it runs on every processor of the
    // machine when the start-up looks.
    std::thread wide([] {
        cpu_set_t all;
        CPU_ZERO(&all);
        for (long c = 0; c < sysconf(_SC_NPROCESSORS_ONLN); ++c) CPU_SET(int(c), &all);
        sched_setaffinity(0, sizeof all, &all);
        cpu_set_t now;
        ThreadMask(0, &now);
        strays.wideEscaped = !Within(now, strays.given);
        strays.wide = gettid();
        WaitUntilDone();
    });
    while (!strays.wide.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.hasRenderer = Yes;
    t.onRender = [](int, int, int, int) {
        if (strays.frames++ == 0) {
            strays.firstFrame = std::chrono::steady_clock::now();
            pthread_getaffinity_np(pthread_self(), sizeof strays.mainDuringFrames, &strays.mainDuringFrames);
            plain = std::thread([] {
                strays.plain = gettid();
                WaitUntilDone();
            });
        }
        // Frames go on until both threads are on the given processors, or
        // 20 s pass.
        cpu_set_t w, p;
        const pid_t plainId = strays.plain.load();
        strays.settled = plainId && ThreadMask(strays.wide, &w) && ThreadMask(plainId, &p) &&
                         CPU_EQUAL(&w, &strays.given) && CPU_EQUAL(&p, &strays.given);
        if (strays.settled || std::chrono::steady_clock::now() - strays.firstFrame > std::chrono::seconds(20))
            win32::PostQuitMessage(0);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    EXPECT_EQ(comms::WinMain("", true), 0);
    comms::cWinMain_Reset();

    EXPECT_TRUE(strays.wideEscaped) << "the library thread's own set reached past the given processors";
    EXPECT_TRUE(strays.settled) << "a thread stayed off the given processors";
    EXPECT_EQ(CPU_COUNT(&strays.mainDuringFrames), 1) << "the main thread draws its frames pinned";
    EXPECT_TRUE(Within(strays.mainDuringFrames, strays.given));
    int outside = 0;
    for (pid_t tid : Threads()) {
        cpu_set_t m;
        if (ThreadMask(tid, &m) && !Within(m, strays.given)) ++outside;
    }
    EXPECT_EQ(outside, 0) << "threads of the process outside the given processors";
    strays.done = true;
    wide.join();
    if (plain.joinable()) plain.join();
}

// The processors this test process may run on.
std::vector<int> AllowedProcessors() {
    cpu_set_t allowed;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    return cpus;
}

// Runs one disabled test of this program in a fresh copy of it started on
// the processors given, as `taskset -c` starts a program; answers what the
// copy printed, and its wait status in `status`.
std::string RunFreshCopyOn(const std::vector<int>& given, const char* test, int* status) {
    *status = -1;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "no path of this program";
    self[n] = 0;
    const std::string filter = std::string("--gtest_filter=ProgramEntry.") + test;
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : given) CPU_SET(c, &set);
        dup2(fds[1], 1);
        close(fds[0]);
        if (sched_setaffinity(0, sizeof set, &set) == 0)
            execl(self, self, "--gtest_also_run_disabled_tests", filter.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(got));
    close(fds[0]);
    waitpid(child, status, 0);
    return out;
}

// Started on two processors, the program keeps every one of its threads on
// them: those the libraries start, those started during the frames.
TEST(ProgramEntry, EveryThreadRunsOnTheProcessorsTheProgramWasGiven) {
    const std::vector<int> cpus = AllowedProcessors();
    if (cpus.size() < 3 || sysconf(_SC_NPROCESSORS_ONLN) < 3) GTEST_SKIP() << "needs three processors";
    int status = 0;
    const std::string out = RunFreshCopyOn({cpus[1], cpus[2]}, "DISABLED_ThreadsOfAFreshStart", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// The processors in a "Cpus_allowed_list:" line of a /proc status text
// ("0-3,8,10-11"); empty when the line is missing.
std::vector<int> ProcessorsInStatus(const std::string& status) {
    std::vector<int> cpus;
    const size_t at = status.find("Cpus_allowed_list:");
    if (at == std::string::npos) return cpus;
    const char* p = status.c_str() + at + 18;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p >= '0' && *p <= '9') {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            p = end;
        }
        for (long c = first; c <= last; ++c) cpus.push_back(int(c));
        if (*p != ',') break;
        ++p;
    }
    return cpus;
}

// A program started by the pinned main thread, through either way the
// program starts one, runs on the program's whole set of processors, not
// on the main thread's one.
TEST(ProgramEntry, AProgramStartedByThePinnedMainThreadRunsOnTheWholeSet) {
    const std::vector<int> cpus = AllowedProcessors();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two processors";
    const std::string dirMade = testing_support::MakeTempDir("quil_spawn");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    const std::string file = std::string(dir) + "/status.txt";
    comms::PinMainThread();
    cpu_set_t pin;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof pin, &pin), 0);
    struct Way {
        const char* what;
        std::string (*start)(const std::string& file);
    };
    const Way ways[] = {
        {"started and waited for",
         [](const std::string& f) {
             int code = -1;
             if (!win32::Spawn({"sh", "-c", "cat /proc/self/status > '" + f + "'"}, true, &code) || code != 0)
                 return std::string();
             std::ifstream in(f);
             return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
         }},
        {"its output read",
         [](const std::string&) {
             std::string out;
             int code = -1;
             if (!win32::RunAndCapture({"cat", "/proc/self/status"}, &out, &code) || code != 0) return std::string();
             return out;
         }},
    };
    for (const Way& w : ways) {
        EXPECT_EQ(ProcessorsInStatus(w.start(file)), cpus) << w.what;
        // The starting thread keeps its pin.
        cpu_set_t after;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof after, &after), 0);
        EXPECT_TRUE(CPU_EQUAL(&after, &pin)) << w.what;
    }
    comms::UseProcessAffinity();
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(ProgramEntry, RendererFailureEndsWithExitCodeZeroAndNoFrame) {
    testing_support::RecordingHooks recorder;
    frames = steps = 0;
    rendererOk = false;
    auto& t = hooks::Get();
    t.createRenderer = MakeRenderer;
    t.onRender = CountFrame;
    t.sceneStartup = Step;
    t.appStartup = Step;
    EXPECT_EQ(comms::WinMain("", true), 0);
    comms::UseProcessAffinity();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(steps, 1);  // the application start-up ran, the scene start-up did not
    comms::cWinMain_Reset();
}

TEST(ProgramEntry, AutomationExitEndsTheLoop) {
    testing_support::RecordingHooks recorder;
    const std::string dirMade = testing_support::MakeTempDir("quil_entry");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string cmds = std::string(dir) + "/cmds.txt";
    std::ofstream(cmds) << "options\nexit\n";
    frames = steps = 0;
    rendererOk = true;
    auto& t = hooks::Get();
    t.createRenderer = MakeRenderer;
    t.hasRenderer = Yes;
    t.onRender = CountFrame;
    t.appShutdown = Step;
    EXPECT_EQ(comms::WinMain(("-openautomate \"" + cmds + "\"").c_str(), true), 0);
    comms::UseProcessAffinity();
    EXPECT_EQ(steps, 1);       // shut down after the loop
    EXPECT_GE(frames, 1);      // the first frame before the loop
    EXPECT_EQ(comms::Automation().mode, 0);
    EXPECT_EQ(oa::Transcript().front(), "option CUDA Usage=Enabled");
    oa::Shutdown();
    comms::cWinMain_Reset();
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(ProgramEntry, OnlyTheMainThreadIsPinned) {
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    comms::PinMainThread();
    cpu_set_t now;
    pthread_getaffinity_np(pthread_self(), sizeof now, &now);
    EXPECT_EQ(CPU_COUNT(&now), 1);
    int lowest = 0;
    while (!CPU_ISSET(lowest, &before)) ++lowest;
    EXPECT_TRUE(CPU_ISSET(lowest, &now)) << "pinned off the first processor the process was given";
    int inThread = 0;
    std::thread([&] {
        comms::UseProcessAffinity();
        cpu_set_t s;
        pthread_getaffinity_np(pthread_self(), sizeof s, &s);
        inThread = CPU_COUNT(&s);
    }).join();
    EXPECT_EQ(inThread, CPU_COUNT(&before));
    comms::UseProcessAffinity();
}

// Run by the test below in a fresh process of this program started on a
// chosen set of processors: pins itself as the program's start does and
// prints the processor its main thread was left on.
TEST(ProgramEntry, DISABLED_PinOfAFreshStart) {
    comms::PinMainThread();
    cpu_set_t now;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof now, &now), 0);
    ASSERT_EQ(CPU_COUNT(&now), 1);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &now)) printf("\npinned to %d\n", c);
}

// Two programs started on different processors (as `taskset -c 2-3` and
// `taskset -c 3` start them) each keep their main thread on the first of
// their own, never on processor 0 that neither was given.
TEST(ProgramEntry, ProgramsStartedOnDifferentProcessorsArePinnedToTheirOwn) {
    const std::vector<int> cpus = AllowedProcessors();
    if (cpus.size() < 3) GTEST_SKIP() << "needs three processors";
    auto pinnedIn = [&](const std::vector<int>& given) {
        int status = 0;
        const std::string out = RunFreshCopyOn(given, "DISABLED_PinOfAFreshStart", &status);
        const size_t at = out.find("\npinned to ");
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 11);
    };
    const int a = cpus[cpus.size() - 2], b = cpus.back();
    EXPECT_EQ(pinnedIn({a, b}), a);
    EXPECT_EQ(pinnedIn({b}), b);
    EXPECT_EQ(pinnedIn(cpus), cpus.front());
}

}  // namespace

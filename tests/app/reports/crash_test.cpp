// The crash filter, run in forked children that fault; the parent reads what
// they left behind.
#include "app/reports/crash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/services/threader.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "platform/win32/window.h"
#include "tests/support/fake_programs.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"
#include "app/reports/call_stack.h"
#include "app/reports/diagnostic_files.h"
#include "platform/stackwalk/stackwalk.h"
#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "tests/app/app_test_support.h"

namespace {

volatile uintptr_t g_badAddress = 16;

// The line of the faulting store below, as the crash report names it.
constexpr int kFaultLine = __LINE__ + 2;
__attribute__((noinline)) void Fault() {
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

std::string g_folder;

void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(g_folder + "/" + name, std::ios::binary) << text;
}

void WriteStackTop() {
    uintptr_t low = 0, high = 0;
    stackwalk::CurrentThreadStack(&low, &high);
    WriteText("top.txt", std::to_string(high));
}

struct ChildOptions {
    bool unattended = false;
    bool onWorker = false;
    bool faultingSave = false;
    bool assertionCancel = false;
    bool heapLocked = false;     // the fault comes while the heap's lock is held
    bool faultInFilter = false;  // the filter itself faults while it writes the records
    bool sessionEnded = false;   // the system asked the program to end (SIGTERM) before the fault
};
ChildOptions g_options;

void* (*volatile g_malloc)(size_t) = std::malloc;
void (*volatile g_free)(void*) = std::free;

// A block freed twice with a second thread alive: the C library takes the
// heap's lock for the second free, finds the damage and aborts without
// letting go of the lock, as a heap corrupted by a stray write does.
// The thread's cache of small blocks is emptied first, so that any block the
// filter asks for needs the lock, whatever the test run happened to free.
[[noreturn]] void AbortInsideTheHeap() {
    std::thread([] { pause(); }).detach();
    for (size_t size = 8; size <= 1100; size += 8)
        for (int i = 0; i < 16; ++i) g_malloc(size);
    void* block = g_malloc(4096);
    g_free(block);
    g_free(block);
    _exit(5);
}

// Runs in the child: the filter installed, the user data folder in the
// scratch folder, and two stand-ins that record their calls into files: the
// crash-report sender "./Tarvik" and the desktop's opener.
[[noreturn]] void ChildBody() {
    hooks::Get() = hooks::Table{};
    if (chdir(g_folder.c_str()) != 0) _exit(3);
    testing_support::WriteFakeProgram(g_folder + "/Tarvik", g_folder + "/started.txt");
    static testing_support::FakeDesktopOpener opener(g_folder);
    app::SetUserDataFolderForTesting((g_folder + "/user").c_str());
    app::Flags().unattended = g_options.unattended;
    ui::Options();  // made before the worker count is set, as in the program
    app::WorkerCount = 3;
    ui::opt::UseMultiCore = false;
    scene::AppScene.ObjectName.Set("boat");
    scene::AppScene.PolygonCount = 12;
    scene::AppScene.TextureWidth = 512;
    scene::AppScene.TextureHeight = 256;
    scene::CurrentSceneName.Set("boat.qx");
    // A damaged process: the paint model pointer leads nowhere, so the save
    // offer faults (and the scene summary with it).
    if (g_options.faultingSave) scene::CurrentPaintScene = reinterpret_cast<scene::PaintScene*>(g_badAddress);
    app::InstallCrashFilter();
    app::GetCrashSettings().reportSeconds = 1;
    if (g_options.faultInFilter) {
        // The banner's text pointer leads nowhere: the filter faults reading it.
        auto* words = reinterpret_cast<uintptr_t*>(&app::GetCrashSettings().banner);
        words[0] = g_badAddress;
        words[1] = 5;
    }
    if (g_options.sessionEnded) {
        // The session ends with a changed scene: the end signal reaches the
        // window layer's pump, as in the program. Every box asked is noted.
        win32::StartVideo();
        raise(SIGTERM);
        win32::Msg m;
        win32::PeekMessage(&m, false);
        if (!win32::SessionEnding()) _exit(6);
        scene::MarkSceneModified();
        static testing_support::ScriptedDialogs dialogs;
        dialogs.message = [](const win32::MessageBoxRequest& r) {
            WriteText("asked.txt", r.caption);
            return win32::kMessageBoxClosed;
        };
        Fault();
    }
    if (g_options.heapLocked) {
        WriteStackTop();
        AbortInsideTheHeap();
    } else if (g_options.onWorker) {
        std::thread([] {
            WriteStackTop();
            Fault();
        }).join();
    } else if (g_options.assertionCancel) {
        WriteStackTop();
        static testing_support::ScriptedDialogs dialogs;
        dialogs.message = [](const win32::MessageBoxRequest&) { return 2; };  // Cancel
        app::ReportAssertion("a.cpp", 1, "false");
    } else {
        WriteStackTop();
        Fault();
    }
    _exit(0);
}

constexpr int kHung = -1;

// Forks the child; answers its wait status, or kHung when it has not ended
// within the seconds given (it is killed then).
int RunChild(const ChildOptions& options, int seconds = 30) {
    g_options = options;
    pid_t pid = fork();
    if (pid == 0) ChildBody();
    int status = 0;
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return kHung;
}

struct Record {
    uint32_t type;
    std::string payload;
};

uint32_t Word(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Splits the dump into records; false when a size runs past the end.
bool ParseDump(const std::string& dump, std::vector<Record>* out) {
    if (dump.compare(0, 4, "FEXD") != 0) return false;
    size_t at = 4;
    while (at < dump.size()) {
        if (at + 8 > dump.size()) return false;
        uint32_t type = Word(dump, at), size = Word(dump, at + 4);
        if (at + 8 + size > dump.size()) return false;
        out->push_back({type, dump.substr(at + 8, size)});
        at += 8 + size;
    }
    return true;
}

class CrashFilter : public ::testing::Test {
protected:
    void SetUp() override {
        g_folder = scratch_.Path();
        scratch_.Write("Bugreport/start.html", "<html>START\n");
        scratch_.Write("Bugreport/end.html", "END</html>\n");
        scratch_.Write("user/Log.txt", "opened <b>&x.qx\n");
    }
    std::vector<Record> Dump() {
        std::vector<Record> records;
        EXPECT_TRUE(ParseDump(scratch_.Read("!!crash!!.dmp"), &records));
        return records;
    }
    // The record of a program the crash filter started; those run on their own.
    std::string Started(const char* name) { return testing_support::WaitForRecord(g_folder + "/" + name); }
    uintptr_t StackTop() { return static_cast<uintptr_t>(std::stoull(scratch_.Read("top.txt"))); }
    app_test::ScratchFolders scratch_;
};

TEST_F(CrashFilter, MainThreadFaultWritesDumpLogReportAndPage) {
    int status = RunChild({});
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<Record> r = Dump();
    const uint32_t order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(r.size(), std::size(order));
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].type, order[i]) << i;
    EXPECT_EQ(r[0].payload, std::string("QUILLOM 4.00", 13));

    // Modules: the size field covers the count and every entry exactly.
    const std::string& m = r[1].payload;
    uint32_t count = Word(m, 0);
    size_t at = 4;
    bool sawLibc = false, sawProgram = false;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_LE(at + 8, m.size());
        uint32_t length = Word(m, at + 4);
        ASSERT_GE(length, 5u);
        std::string name = m.substr(at + 8, length - 4);
        ASSERT_EQ(name.back(), '\0');
        name.pop_back();
        if (name.rfind("*libc.so", 0) == 0) sawLibc = true;
        if (name.size() >= 9 && name.compare(name.size() - 9, 9, "app_tests") == 0) {
            sawProgram = true;
            char cwd[4096];
            ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
            EXPECT_EQ(name.find(cwd), std::string::npos) << name;
        }
        at += 8 + length;  // base, length, name, size
    }
    EXPECT_EQ(at, m.size());
    EXPECT_TRUE(sawLibc);
    EXPECT_TRUE(sawProgram);

    // Registers, then the stack from the stack pointer to the top.
    ASSERT_EQ(r[2].payload.size(), 84u);
    uint32_t esp = Word(r[2].payload, 7 * 4);
    EXPECT_EQ(r[3].payload.size(), static_cast<uint32_t>(StackTop()) - esp);
    // Call candidates: three arrays of one count.
    uint32_t calls = Word(r[4].payload, 0);
    EXPECT_GT(calls, 0u);
    EXPECT_LE(calls, 1024u);
    for (int k = 4; k <= 6; ++k) {
        EXPECT_EQ(Word(r[k].payload, 0), calls);
        EXPECT_EQ(r[k].payload.size(), 4u * calls + 4u);
    }
    EXPECT_EQ(r[9].payload.size(), 4u);
    EXPECT_EQ(Word(r[9].payload, 0), app::kCrashFormatNumber);
    EXPECT_EQ(r[10].payload.size(), 50u);
    EXPECT_EQ(r[12].payload.size(), 64u);
    EXPECT_EQ(Word(r[12].payload, 0), 32u);
    EXPECT_EQ(r[14].payload, std::string(1, '\0'));
    EXPECT_EQ(r[15].payload, std::string(1, '\0'));

    std::string log = scratch_.Read("!!crash!!.log");
    EXPECT_EQ(log.rfind("Exception code:B\nQUILLOM 4.00\nMemory status before run:\n\n", 0), 0u) << log;
    EXPECT_NE(log.find("Function calls: " + std::to_string(calls) + "\n"), std::string::npos);
    EXPECT_NE(log.find("Call stack due to calls\n\n"), std::string::npos);
    EXPECT_NE(log.find("\n[EBP_CALLSTACK]\n"), std::string::npos);
    EXPECT_NE(log.find("Module found "), std::string::npos);

    std::string report = scratch_.Read("crash.txt");
    EXPECT_NE(report.find(":CRASH!!!\n\nVersion:QUILLOM 4.00\nMemory status: OK\npointers: "), std::string::npos);
    EXPECT_NE(report.find("nproc: 3 (0)object: boat (boat.qx)\nvert: 0 poly: 12 rt:512x256\n"), std::string::npos);
    EXPECT_NE(report.find("NumMeshLoads: 0\nVoxelTool: 0\n"), std::string::npos);
    // The faulting function is named with its file and line. (The file is
    // matched by its ending: an object file the compiler cache made in
    // another checkout names that checkout's folder, which no build root
    // cuts; the cut itself is held by CodeAddress.BuildRootAndMarkerCuts.)
    EXPECT_EQ(report.find(".PDB file missed of stack failed\n"), std::string::npos) << report;
    const size_t fault = report.find(" (anonymous namespace)::Fault() ");
    ASSERT_NE(fault, std::string::npos) << report;
    const std::string faultLine = report.substr(fault, report.find('\n', fault) - fault);
    const std::string wanted = "tests/app/reports/crash_test.cpp " + std::to_string(kFaultLine);
    EXPECT_TRUE(faultLine.size() >= wanted.size() &&
                faultLine.compare(faultLine.size() - wanted.size(), wanted.size(), wanted) == 0)
        << faultLine;
    EXPECT_NE(scratch_.Read("crash_in_crash.log").find("fastcrash dump: done\n"), std::string::npos);

    // The page: the template, the escaped texts, the end.
    std::string page = scratch_.Read("user/Bugreport/bug.html");
    EXPECT_EQ(page.rfind("<html>START\n", 0), 0u);
    EXPECT_NE(page.find("General information:"), std::string::npos);
    EXPECT_NE(page.find("Exception code:B"), std::string::npos);
    EXPECT_NE(page.find("\n\n\nLog.txt:\n\n\nopened &lt;b&gt;&amp;x.qx\n"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 11), "END</html>\n");
    EXPECT_EQ(Started("opened.txt"), g_folder + "/fakebin/xdg-open " + g_folder + "/user/Bugreport/bug.html");
    EXPECT_EQ(Started("started.txt"), "./Tarvik !!crash!!.log");
}

TEST_F(CrashFilter, VersionFilesFollowTheBanner) {
    scratch_.Write("Versions/a.version", std::string("1.2.3\0junk", 10));
    scratch_.Write("Versions/empty.version", std::string("\0\0", 2));
    scratch_.Write("Versions/other.txt", "ignored");
    RunChild({});
    std::vector<Record> r = Dump();
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0].type, 1u);
    EXPECT_EQ(r[1].type, 1u);
    EXPECT_EQ(r[1].payload, std::string("1.2.3", 6));
    EXPECT_EQ(r[2].type, 2u);
}

TEST_F(CrashFilter, UnattendedBuildsNoPageButStartsTheSender) {
    ChildOptions o;
    o.unattended = true;
    RunChild(o);
    EXPECT_TRUE(scratch_.Exists("crash.txt"));
    EXPECT_FALSE(scratch_.Exists("user/Bugreport/bug.html"));
    EXPECT_EQ(Started("started.txt"), "./Tarvik !!crash!!.log");
    EXPECT_FALSE(scratch_.Exists("opened.txt"));
}

// Once the session has ended nobody is left to answer: the changed scene
// goes to the crash backup first, the log and the dump follow, nothing is
// asked, no report is shown or sent, and the program ends as the session's
// end ends it, with code 0.
TEST_F(CrashFilter, AFaultAfterTheSessionEndedKeepsTheSceneFirstAsksNothingAndEndsWithCodeZero) {
    ChildOptions o;
    o.sessionEnded = true;
    const int status = RunChild(o);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string backup = scratch_.Read("user/AutoBackupOnCrash.qx");
    EXPECT_EQ(backup.substr(0, 8), std::string("HSEM\1\0\0\0", 8)) << backup.size() << " bytes";
    EXPECT_FALSE(Dump().empty());
    struct stat kept{}, dump{};
    ASSERT_EQ(stat((g_folder + "/user/AutoBackupOnCrash.qx").c_str(), &kept), 0);
    ASSERT_EQ(stat((g_folder + "/!!crash!!.dmp").c_str(), &dump), 0);
    EXPECT_LE(kept.st_mtim.tv_sec * 1000000000LL + kept.st_mtim.tv_nsec,
              dump.st_mtim.tv_sec * 1000000000LL + dump.st_mtim.tv_nsec)
        << "the backup came after the dump";
    EXPECT_FALSE(scratch_.Exists("asked.txt")) << scratch_.Read("asked.txt");
    EXPECT_FALSE(scratch_.Exists("crash.txt"));
    EXPECT_FALSE(scratch_.Exists("started.txt"));
    EXPECT_FALSE(scratch_.Exists("opened.txt"));
}

TEST_F(CrashFilter, WorkerFaultCopiesThatThreadsStack) {
    ChildOptions o;
    o.onWorker = true;
    o.unattended = true;
    int status = RunChild(o);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::vector<Record> r = Dump();
    ASSERT_GE(r.size(), 4u);
    ASSERT_EQ(r[3].type, 4u);
    uint32_t esp = Word(r[2].payload, 7 * 4);
    EXPECT_EQ(r[3].payload.size(), static_cast<uint32_t>(StackTop()) - esp);
    EXPECT_LT(r[3].payload.size(), 64u << 20);
}

TEST_F(CrashFilter, AFaultingSaveOfferDoesNotStopTheReport) {
    ChildOptions o;
    o.faultingSave = true;
    o.unattended = true;
    RunChild(o);
    EXPECT_NE(scratch_.Read("crash.txt").find(":CRASH!!!"), std::string::npos);
    const std::string crashInCrash = scratch_.Read("crash_in_crash.log");
    EXPECT_NE(crashInCrash.find("the save offer failed\n"), std::string::npos);
    EXPECT_NE(crashInCrash.find("the scene summary failed\n"), std::string::npos);
    EXPECT_NE(scratch_.Read("crash.txt").find("object:  ()\nvert: 0 poly: 0 rt:0x0\n"), std::string::npos);
}

TEST_F(CrashFilter, AssertionCancelEndsThroughTheCrashReport) {
    ChildOptions o;
    o.assertionCancel = true;
    o.unattended = true;
    int status = RunChild(o);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTRAP);
    EXPECT_EQ(scratch_.Read("!!crash!!.log").rfind("Exception code:5\n", 0), 0u);
    EXPECT_TRUE(scratch_.Exists("crash.txt"));
}

TEST_F(CrashFilter, AHeapLockedByTheFaultStillGivesLogAndDumpAndEnds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap reports the double free itself";
#endif
    ChildOptions o;
    o.heapLocked = true;
    o.unattended = true;
    int status = RunChild(o, 30);
    // What the child left, shown with any failure below.
    const std::string left = "crash_in_crash.log:\n" + scratch_.Read("crash_in_crash.log") + "\n!!crash!!.log:\n" +
                             scratch_.Read("!!crash!!.log").substr(0, 400);
    ASSERT_NE(status, kHung) << "the crash hung\n" << left;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << left;
    EXPECT_EQ(WTERMSIG(status), SIGABRT) << left;
    // The records need no heap: both files are whole.
    std::vector<Record> r = Dump();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r.back().type, 16u);
    const std::string log = scratch_.Read("!!crash!!.log");
    EXPECT_EQ(log.rfind("Exception code:6\n", 0), 0u);
    EXPECT_NE(log.find("\n[EBP_CALLSTACK]\n"), std::string::npos);
    // The report waits on the lock until the watchdog ends the process.
    EXPECT_NE(scratch_.Read("crash_in_crash.log").find("the crash report did not finish in time\n"),
              std::string::npos)
        << left;
}

TEST_F(CrashFilter, AFaultInsideTheFilterEndsTheProcessAtOnce) {
    ChildOptions o;
    o.faultInFilter = true;
    o.unattended = true;
    int status = RunChild(o, 10);
    ASSERT_NE(status, kHung) << "the crash hung";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(scratch_.Read("crash_in_crash.log").find("crash in the crash filter\n"), std::string::npos);
    EXPECT_FALSE(scratch_.Exists("crash.txt"));  // no report after a fault in the filter
}

TEST(CrashTexts, HtmlEscapeAndPrefixes) {
    EXPECT_EQ(app::HtmlEscape("a<b>&c"), "a&lt;b&gt;&amp;c");
    EXPECT_EQ(app::HtmlEscape("plain"), "plain");
    EXPECT_TRUE(app::IsSystemModulePath("/usr/lib/x86_64-linux-gnu/libc.so.6"));
    EXPECT_FALSE(app::IsSystemModulePath("/home/u/quil/app"));
    EXPECT_FALSE(app::GetOsVersionText().empty());
}

}  // namespace

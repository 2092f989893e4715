#include "app/reports/call_stack.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win32/dialogs.h"
#include "tests/support/dialogs.h"
#include "tests/app/app_test_support.h"

// Exported (not in the unnamed namespace), so that call stacks name it.
extern "C" __attribute__((noinline)) int AppTestCapture(uintptr_t* frames, int count) {
    int n = app::CaptureCallStack(frames, count);
    asm volatile("" ::: "memory");
    return n;
}

namespace {

// Upper-case hexadecimal digits only, count within [minDigits, maxDigits].
bool IsHex(const std::string& t, size_t minDigits, size_t maxDigits) {
    if (t.size() < minDigits || t.size() > maxDigits) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

TEST(CallStack, CaptureFillsTheChainAndClearsTheRest) {
    uintptr_t frames[64];
    std::memset(frames, 0xAB, sizeof frames);
    int n = AppTestCapture(frames, 64);
    ASSERT_GT(n, 1);
    ASSERT_LT(n, 64);
    // Entry 0 returns into the caller.
    stackwalk::Symbol sym;
    ASSERT_TRUE(stackwalk::LookupSymbol(frames[0], &sym));
    EXPECT_EQ(sym.function, "AppTestCapture");
    for (int i = n; i < 64; ++i) EXPECT_EQ(frames[i], 0u) << i;
    // A short array is filled to its end.
    uintptr_t two[2];
    EXPECT_EQ(app::CaptureCallStack(two, 2), 2);
}

TEST(CallStack, UnreadableFirstFrameGivesNothing) {
    long page = sysconf(_SC_PAGESIZE);
    void* bad = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uintptr_t out[4];
    EXPECT_EQ(app::WalkFrameChain(reinterpret_cast<uintptr_t>(bad), out, 4), 0);
    munmap(bad, static_cast<size_t>(page));
}

TEST(CodeAddress, AddressesWithoutLinesFormatAsHexOnly) {
    // A system library's function, an address outside every module and null.
    void* libcFunction = dlsym(RTLD_DEFAULT, "qsort");
    ASSERT_NE(libcFunction, nullptr);
    for (uintptr_t a : {reinterpret_cast<uintptr_t>(libcFunction), uintptr_t{0x10}, uintptr_t{0x1234}, uintptr_t{0}}) {
        std::string text = app::FormatCodeAddress(a);
        EXPECT_TRUE(IsHex(text, 8, 16)) << text;
        int line = 7;
        std::string function, file;
        EXPECT_TRUE(app::ResolveCodeAddress(a, &line, &function, &file));
        EXPECT_EQ(line, -1);
    }
    EXPECT_EQ(app::FormatCodeAddress(0x1234), "00001234");
    // System modules never resolve.
    int line;
    std::string function, file;
    app::ResolveCodeAddress(reinterpret_cast<uintptr_t>(libcFunction), &line, &function, &file);
    EXPECT_EQ(function, "");
}

}  // namespace

// A function of this file whose lines are known: the address resolved is the
// return address of its call, inside its body.
namespace call_stack_probe {
__attribute__((noinline)) uintptr_t ReturnAddress() {
    uintptr_t a = reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
    asm volatile("" ::: "memory");
    return a;
}
const int kProbeFirstLine = __LINE__;
__attribute__((noinline)) uintptr_t ResolvedHere(int step) {
    (void)step;
    uintptr_t a = ReturnAddress();
    asm volatile("" ::: "memory");
    return a;
}
const int kProbeLastLine = __LINE__;
}  // namespace call_stack_probe

namespace {

TEST(CodeAddress, OwnFunctionGivesNameFileAndLine) {
    const uintptr_t a = call_stack_probe::ResolvedHere(1);
    int line = -1;
    std::string function, file;
    EXPECT_TRUE(app::ResolveCodeAddress(a, &line, &function, &file));
    EXPECT_EQ(function, "call_stack_probe::ResolvedHere(int)");
    const std::string tail = "tests/app/reports/call_stack_test.cpp";
    ASSERT_GE(file.size(), tail.size()) << file;
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail) << file;
    EXPECT_GT(line, call_stack_probe::kProbeFirstLine);
    EXPECT_LT(line, call_stack_probe::kProbeLastLine);

    // The report line with the build root cut: everything through the first
    // occurrence of the folder that holds "tests/".
    const std::string saved = app::GetReportSettings().buildRoot;
    const std::string root = file.substr(0, file.size() - tail.size());
    for (const std::string& prefix : {root, std::string("/no/such/root/")}) {
        app::GetReportSettings().buildRoot = prefix;
        char expected[4096];
        std::snprintf(expected, sizeof expected, "%08llX call_stack_probe::ResolvedHere(int) %s %d",
                      static_cast<unsigned long long>(a), prefix == root ? tail.c_str() : file.c_str(), line);
        EXPECT_EQ(app::FormatCodeAddress(a), expected);
    }
    app::GetReportSettings().buildRoot = saved;
    // The program's own library too, through the same session.
    function.clear();
    app::ResolveCodeAddress(reinterpret_cast<uintptr_t>(&app::FormatCodeAddress), &line, &function, &file);
    EXPECT_EQ(function.rfind("app::FormatCodeAddress", 0), 0u) << function;
    EXPECT_NE(line, -1);
    EXPECT_NE(file.find("app/reports/call_stack.cpp"), std::string::npos) << file;
}

TEST(CodeAddress, BuildRootAndMarkerCuts) {
    // Root "/src/quil/" cut through its first occurrence; marker "quil" cut
    // with the one character after it.
    struct Case {
        const char* file;
        const char* root;
        const char* marker;
    } cases[] = {
        {"/src/quil/app/crash.cpp", "app/crash.cpp", "app/crash.cpp"},
        {"/other/app/crash.cpp", "/other/app/crash.cpp", "/other/app/crash.cpp"},
        {"/a/src/quil/x/src/quil/y.cpp", "x/src/quil/y.cpp", "x/src/quil/y.cpp"},
        {"", "", ""},
        {"/b/quil", "/b/quil", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::CutBuildRoot(c.file, "/src/quil/"), c.root) << c.file;
        EXPECT_EQ(app::CutBuildMarker(c.file, "quil"), c.marker) << c.file;
        EXPECT_EQ(app::CutBuildRoot(c.file, ""), c.file);
        EXPECT_EQ(app::CutBuildMarker(c.file, ""), c.file);
    }
}

int g_boxes = 0;
int g_answer = 4;  // Retry
int CountingBox(const win32::MessageBoxRequest& request) {
    ++g_boxes;
    EXPECT_EQ(request.caption, "Assertion!");
    EXPECT_NE(request.text.find("Please send the file log.txt to "), std::string::npos);
    EXPECT_EQ(request.buttons.size(), 2u);
    return g_answer;
}

TEST(AssertionReport, FirstAsksFirstTwentyLogAllCount) {
    app::ResetAssertionCountForTesting();
    app_test::LogRecorder log;
    g_boxes = 0;
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.message = CountingBox;
        for (int i = 1; i <= 22; ++i) EXPECT_EQ(app::ReportAssertion("file.cpp", i, "x > 0"), i);
    }
    EXPECT_EQ(g_boxes, 1);  // Retry went on; no later box
    EXPECT_EQ(app_test::LogRecorder::Count("Assertion failure (x > 0) :\r\nfile: file.cpp, line 1\r\n"), 1);
    EXPECT_EQ(app_test::LogRecorder::Count("Assertion failure"), 20);
    EXPECT_EQ(app_test::LogRecorder::Count("line 20\r\n"), 1);
    EXPECT_EQ(app_test::LogRecorder::Count("line 21\r\n"), 0);
    // Each logged report lists the caller's frame: function, file, line (the
    // file by its ending, see the crash report's test).
    EXPECT_EQ(app_test::LogRecorder::Count("::AssertionReport_FirstAsksFirstTwentyLogAllCount_Test::TestBody() "), 20);
    EXPECT_GE(app_test::LogRecorder::Count("tests/app/reports/call_stack_test.cpp "), 20);
    app::ResetAssertionCountForTesting();
}

TEST(StackWalkerText, EntryFormat) {
    stackwalk::CallstackEntry e;
    e.address = 0x123456789ABCull;
    e.fileName = "/src/quil/app/x.cpp";
    e.line = 12;
    e.lineDisplacement = 3;
    e.function = "Foo";
    e.functionDisplacement = 0x10;
    app::GetReportSettings().buildMarker = "quil";
    EXPECT_EQ(app::MyStackWalker::FormatEntry(e), "56789ABC app/x.cpp line 12 [+3], Foo+16\n");
    app::GetReportSettings().buildMarker = "";
    e.fileName = "";
    e.line = -1;
    e.lineDisplacement = 0;
    EXPECT_EQ(app::MyStackWalker::FormatEntry(e), "56789ABC  line -1 [+0], Foo+16\n");
}

std::atomic<bool> g_stop{false}, g_spinning{false};
constexpr int kSpinFirstLine = __LINE__;
extern "C" __attribute__((noinline)) void AppTestSpinInner() {
    g_spinning = true;
    while (!g_stop.load()) asm volatile("" ::: "memory");
}
extern "C" __attribute__((noinline)) void AppTestSpinOuter() {
    AppTestSpinInner();
    asm volatile("" ::: "memory");
}
constexpr int kSpinLastLine = __LINE__;

TEST(StackWalkerText, WalksAnotherThreadInnermostFirst) {
    g_stop = false;
    g_spinning = false;
    std::thread t(AppTestSpinOuter);
    while (!g_spinning) std::this_thread::yield();
    const std::string text = app::GetStackWalker().Walk(t.native_handle());
    g_stop = true;
    t.join();
    size_t inner = text.find("AppTestSpinInner+"), outer = text.find("AppTestSpinOuter+");
    ASSERT_NE(inner, std::string::npos) << text;
    ASSERT_NE(outer, std::string::npos) << text;
    EXPECT_LT(inner, outer);
    // The first line: the address's low 32 bits, a source line (the spin's
    // inlined atomic load may name a library header), the function.
    EXPECT_TRUE(IsHex(text.substr(0, 8), 8, 8)) << text;
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first.find(" line -1 "), std::string::npos) << first;
    EXPECT_NE(first.find("], AppTestSpinInner+"), std::string::npos) << first;
    // The caller's frame returns into the call in this file, at its line.
    const size_t lineStart = text.rfind('\n', outer) + 1;
    const std::string caller = text.substr(lineStart, text.find('\n', outer) - lineStart);
    const std::string file = "tests/app/reports/call_stack_test.cpp line ";
    size_t at = caller.find(file);
    ASSERT_NE(at, std::string::npos) << caller;
    const int line = std::atoi(caller.c_str() + at + file.size());
    EXPECT_GT(line, kSpinFirstLine) << caller;
    EXPECT_LT(line, kSpinLastLine) << caller;
    // Every frame of the test's own file carries a line.
    EXPECT_EQ(text.find("call_stack_test.cpp line -1"), std::string::npos) << text;
}

}  // namespace

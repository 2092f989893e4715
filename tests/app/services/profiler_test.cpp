/*
 * Drives the profiler through files in a scratch folder: a switch file arms it, samples are added
 * to a text file as call stacks, and the report step merges these into an XML tree. Starting does
 * its work once until it is reset, so each start scenario resets it first. The last tests cover
 * the time-stamped log and the choice of a screenshot name.
 */
#include "app/services/profiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/app/app_test_support.h"

namespace {

// readlink adds no terminator, so one byte is kept free for it. A failure returns -1 and gives an
// empty string.
std::string OwnExecutable() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return exe;
}

TEST(Profiler, StartWritesProcessFilesAndArmsOnlyWithTheSwitchFile) {
    {
        app_test::ScratchFolders scratch;
        app::ResetProfilingForTesting();
        app::StartProfiling();
        EXPECT_FALSE(app::IsProfilingArmed());
        EXPECT_EQ(scratch.Read("process.txt"), "0");
        // The file holds at most 255 characters of the path, so a longer one is compared by its
        // beginning.
        EXPECT_EQ(scratch.Read("executable.txt"), OwnExecutable().substr(0, 255));
        EXPECT_FALSE(scratch.Exists("suspend.txt"));
        // Later frames do nothing.
        scratch.Write("doprofile.txt", "");
        app::StartProfiling();
        EXPECT_FALSE(app::IsProfilingArmed());
    }
    {
        app_test::ScratchFolders scratch;
        scratch.Write("doprofile.txt", "");
        scratch.Write("suspend.txt", "old samples");
        app::ResetProfilingForTesting();
        app::StartProfiling();
        EXPECT_TRUE(app::IsProfilingArmed());
        // Arming empties the sample file, so that old stacks do not mix with the new run.
        EXPECT_EQ(scratch.Read("suspend.txt"), "");
        // An armed start writes the calling thread's id, where the unarmed one above wrote "0".
        EXPECT_EQ(scratch.Read("process.txt"), std::to_string(gettid()));
    }
}

std::atomic<bool> g_stop{false}, g_spinning{false};
// C linkage keeps the symbol name plain and noinline keeps a frame of its own, so the stack text
// can contain "ProfilerTestBusy+".
extern "C" __attribute__((noinline)) void ProfilerTestBusy() {
    g_spinning = true;
    while (!g_stop.load()) asm volatile("" ::: "memory");
}

TEST(Profiler, SamplesAreTimeStampedStacksOfTheProfiledThread) {
    app_test::ScratchFolders scratch;
    g_stop = false;
    g_spinning = false;
    std::thread busy(ProfilerTestBusy);
    while (!g_spinning) std::this_thread::yield();
    // Sampling starts only once the thread is known to be in the busy function, and the thread is
    // stopped after both samples. Its handle must belong to a running thread.
    app::SetProfiledThreadForTesting(busy.native_handle());
    app::TakeProfileSample();
    app::TakeProfileSample();
    g_stop = true;
    busy.join();
    std::string text = scratch.Read("suspend.txt");
    // The separator is 22 slashes and a line break, so the stamp starts at offset 23.
    ASSERT_EQ(text.rfind("//////////////////////\n//", 0), 0u) << text;
    // "//dd mm yyyy hh:mm:ss" then the frames.
    size_t stampEnd = text.find('\n', 23);
    ASSERT_NE(stampEnd, std::string::npos);
    EXPECT_EQ(stampEnd - 23, 21u) << text;
    // Two samples of the same thread share their outer frames (counted
    // twice); the innermost frame lies deepest.
    EXPECT_EQ(app::BuildProfileXml(), 2);
    std::string xml = scratch.Read("profiling.xml");
    EXPECT_EQ(xml.rfind("<root samples=\"2\">\n", 0), 0u) << xml;
    size_t at = xml.find("ProfilerTestBusy+");
    ASSERT_NE(at, std::string::npos) << xml;
    // The first line after the root must be an element counted twice, so both samples share their
    // outermost frame.
    EXPECT_EQ(xml.find("\n  <_2 code="), xml.find('\n')) << xml;
}

TEST(Profiler, ProfileFromSampleFiles) {
    app_test::ScratchFolders scratch;
    const std::string sep = "//////////////////////\n//01 02 2026 10:00:00\n";
    // Only separators and stamps: no samples, no file.
    scratch.Write("suspend.txt", sep + "\n" + sep + "\n");
    EXPECT_EQ(app::BuildProfileXml(), 0);
    EXPECT_FALSE(scratch.Exists("profiling.xml"));
    // Two samples that differ in their innermost frame: siblings under "main";
    // texts are escaped in the code attribute.
    scratch.Write("suspend.txt", sep + "a<b>&\nmain\n" + sep + "c\r\nmain\r\n");
    // Samples list the innermost frame first, while the tree starts at the outermost. "main"
    // occurs in both and becomes _2; its two callees are _1 each. The carriage returns of the
    // second sample are dropped.
    EXPECT_EQ(app::BuildProfileXml(), 2);
    EXPECT_EQ(scratch.Read("profiling.xml"),
              "<root samples=\"2\">\n"
              "  <_2 code=\"main\">\n"
              "    <_1 code=\"a&lt;b&gt;&amp;\">\n"
              "    </_1>\n"
              "    <_1 code=\"c\">\n"
              "    </_1>\n"
              "  </_2>\n"
              "</root>\n");
}

TEST(Profiler, AppendTimeStampedLogAppends) {
    app_test::ScratchFolders scratch;
    app::AppendTimeStampedLog("t.txt", "one");
    app::AppendTimeStampedLog("t.txt", "two");
    std::string text = scratch.Read("t.txt");
    // Each entry is 23 bytes of separator, 22 of stamp with its line break, and 4 of text. The
    // first text therefore starts at 23 + 22 = 45.
    EXPECT_EQ(text.size(), 2 * (23 + 22 + 4));
    EXPECT_EQ(text.substr(45, 4), "one\n");
    EXPECT_EQ(text.substr(text.size() - 4), "two\n");
}

TEST(Screenshots, FirstFreeName) {
    app_test::ScratchFolders scratch;
    char name[128];
    app::FindFreeScreenshotName(name, sizeof name);
    EXPECT_STREQ(name, "ScreenShots\\Screen0000.bmp");
    // Asking for a name already creates the folder.
    EXPECT_TRUE(scratch.Exists("ScreenShots"));
    scratch.Write("ScreenShots/Screen0000.bmp", "x");
    scratch.Write("ScreenShots/Screen0001.bmp", "x");
    app::FindFreeScreenshotName(name, sizeof name);
    EXPECT_STREQ(name, "ScreenShots\\Screen0002.bmp");
}

}  // namespace

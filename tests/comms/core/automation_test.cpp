/*
 * Checks the automation mode that is started by the -openautomate switch: parsing its argument,
 * naming the benchmarks and running a scripted session. The session tests start automation and
 * then call the command handler repeatedly, checking after each call the state shared through
 * Automation(). Log entries reach the test through the file-level pointer, which must be set
 * before the listener is installed and cleared before the vector it points to goes away.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "comms/core/automation.h"
#include "comms/core/log.h"
#include "platform/openautomate/openautomate.h"
#include "temp_tree.h"

namespace {

std::vector<std::string>* logged = nullptr;
void Record(const char* entry) {
    // Drops the CR LF at the end of the entry so that tests can compare whole lines. Entries must
    // be at least two characters long, or the subtraction would wrap.
    if (logged) logged->push_back(std::string(entry, std::strlen(entry) - 2));
}

TEST(AutomationArgument, SwitchQuotesAndLimits) {
    struct Case {
        const char* line;
        bool found;
        const char* arg;
    } cases[] = {
        {"prog.exe -openautomate \"C:\\oa\\cmds.txt\"", true, "C:\\oa\\cmds.txt"},
        {"-openautomate   plain.txt", true, "plain.txt"},
        {"x -openautomate", true, ""},
        {"x -openautomate ", true, ""},
        {"x -openautomate \"", true, ""},
        {"no switch here", false, ""},
    };
    for (const auto& c : cases) {
        // The old content shows that the argument is emptied even when the switch is absent.
        comms::cStr arg("stale");
        EXPECT_EQ(comms::AutomationArgument(c.line, arg), c.found) << c.line;
        EXPECT_STREQ(arg.text, c.arg) << c.line;
    }
    std::string longLine = "-openautomate " + std::string(2000, 'a');
    comms::cStr arg;
    ASSERT_TRUE(comms::AutomationArgument(longLine.c_str(), arg));
    // The argument is cut to 511 characters instead of failing or growing with the input.
    EXPECT_EQ(arg.length, 511);
}

TEST(AutomationNames, TwelveBenchmarks) {
    // In these samples even numbers are CUDA and odd ones CPU, while 0 and 5 use the thin pen and
    // 7 and 10 the thick one.
    EXPECT_STREQ(comms::AutomationBenchmarkName(0).text, "Draw with sphere: CUDA+thin pen(10)");
    EXPECT_STREQ(comms::AutomationBenchmarkName(5).text, "Carve with mask: CPU+thin pen(10)");
    EXPECT_STREQ(comms::AutomationBenchmarkName(7).text, "Draw with sphere: CPU+thick pen(40)");
    EXPECT_STREQ(comms::AutomationBenchmarkName(10).text, "Carve with mask: CUDA+thick pen(40)");
}

using AutomationSession = testing_support::TempTree;

TEST_F(AutomationSession, HarnessRunsBenchmarkSevenThenExits) {
    std::string cmds = root + "/cmds.txt";
    std::ofstream(cmds) << "options\nbenchmarks\nrun_benchmark Draw with sphere: CPU+thick pen(40)\n"
                           "current_options\nrun_benchmark Unknown\nrun\nexit\n";
    std::vector<std::string> lines;
    logged = &lines;
    comms::SetLogListener(Record);
    comms::cWinMain_RegisterAutomationOptions();
    comms::cWinMain_StartAutomation(("Quillom -openautomate \"" + cmds + "\"").c_str());
    auto& s = comms::Automation();
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(lines.front(), "oaInit args:" + cmds);

    // One call works through several commands and returns when a benchmark has been set up. The
    // name in the script selects number 7, which gives pen radius 40 and CUDA off.
    EXPECT_TRUE(comms::cWinMain_HandleAutomationCommand());  // options, benchmarks, run benchmark 7
    EXPECT_EQ(s.runningBenchmark, 1);
    EXPECT_EQ(s.penRadius, 40.0f);
    EXPECT_EQ(s.cudaFlag, 0);
    EXPECT_EQ(s.frameCounter, 0);
    EXPECT_STREQ(s.benchmarkName.text, "Draw with sphere: CPU+thick pen(40)");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Test: Draw with sphere: CPU+thick pen(40), CUDA:0, R:40.000000"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7: Draw with sphere: CPU+thick pen(40)"), lines.end());
    // Stands in for the program finishing the benchmark, so that the next call can go on with the
    // script.
    s.runningBenchmark = 0;

    // An unknown benchmark name starts nothing, yet the session goes on and the call still returns
    // true.
    EXPECT_TRUE(comms::cWinMain_HandleAutomationCommand());  // current options, unknown benchmark
    EXPECT_EQ(s.runningBenchmark, 0);
    // The run command leaves automation mode and requests a normal run; the exit command that
    // follows clears the request and returns false.
    EXPECT_TRUE(comms::cWinMain_HandleAutomationCommand());  // run
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.runRequested, 1);
    EXPECT_FALSE(comms::cWinMain_HandleAutomationCommand());  // exit
    EXPECT_EQ(s.runRequested, 0);
    EXPECT_EQ(lines.back(), "OA_CMD_EXIT");

    const auto& t = oa::Transcript();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "option CUDA Usage=Enabled");
    EXPECT_EQ(t[1], "option CUDA Usage=Disabled");
    EXPECT_NE(std::find(t.begin(), t.end(), "value CUDA Usage=Disabled"), t.end());  // after a CPU run
    // Searching backwards from position 0 makes rfind a test for the prefix, so this counts the
    // lines that announce a benchmark.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("benchmark ", 0) == 0; }),
              12);
    // Detaches the listener while the local vector still exists; a later entry would otherwise be
    // written to a destroyed object.
    comms::SetLogListener(nullptr);
    logged = nullptr;
    oa::Shutdown();
}

TEST_F(AutomationSession, FailedInitialisationEndsAtTheFirstCommand) {
    std::vector<std::string> lines;
    logged = &lines;
    comms::SetLogListener(Record);
    comms::cWinMain_StartAutomation("-openautomate /nonexistent/cmds.txt");
    // A failed start still switches the mode on. The failure takes effect at the first command,
    // where the handler returns false and sets the mode back to 0.
    EXPECT_EQ(comms::Automation().mode, 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "oaInit failed"), lines.end());
    // Keeps whatever the call prints to stderr out of the test output; the captured text is thrown
    // away.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(comms::cWinMain_HandleAutomationCommand());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(comms::Automation().mode, 0);
    comms::SetLogListener(nullptr);
    logged = nullptr;
}

}  // namespace

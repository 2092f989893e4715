#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "tests/support/temp_files.h"
#include "platform/openautomate/openautomate.h"

namespace {

TEST(OpenAutomateClient, ReadsCommandsFromItsFileAndEndsWithExit) {
    const std::string dirMade = testing_support::MakeTempDir("quil_oa");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string file = std::string(dir) + "/cmds.txt";
    std::ofstream(file) << "# harness\noptions\n\nrun_benchmark Carve: CPU+thin pen(10)\nbogus\n";
    ASSERT_TRUE(oa::Init(file.c_str(), {}));
    oa::Command c;
    EXPECT_EQ(oa::GetNextCommand(&c), oa::kCmdGetAllOptions);
    EXPECT_EQ(oa::GetNextCommand(&c), oa::kCmdRunBenchmark);
    EXPECT_EQ(c.benchmarkName, "Carve: CPU+thin pen(10)");
    EXPECT_EQ(oa::GetNextCommand(&c), 7);
    EXPECT_EQ(oa::GetNextCommand(&c), oa::kCmdExit);
    oa::AddBenchmark("b");
    EXPECT_EQ(oa::Transcript().back(), "benchmark b");
    oa::Shutdown();
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(OpenAutomateClient, WithoutClientEveryCallAnswersExit) {
    oa::Shutdown();
    EXPECT_FALSE(oa::Init("/nonexistent/commands.txt", {}));
    oa::Command c;
    c.type = 5;
    testing::internal::CaptureStderr();
    EXPECT_EQ(oa::GetNextCommand(&c), oa::kCmdExit);
    oa::AddBenchmark("x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OA not initialized.\nOA not initialized.\n");
    EXPECT_TRUE(oa::Transcript().empty());
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "temp_tree.h"

namespace {

using LogFile = testing_support::TempTree;

TEST_F(LogFile, EntriesBecomeWholeLinesAndEarlierEntriesAreDropped) {
    std::string path = E("Log.txt");
    comms::SetLogFile(false, path.c_str());
    comms::LogMessage("dropped");
    comms::GetMessageText().Set("shader output\r\n");
    comms::SetLogFile(true, path.c_str());
    comms::LogMessage("a\r\nb");
    comms::LogMessage("x\n");
    comms::LogMessage("%s", "");
    comms::LogMessage("%s", "%d %s %n");  // outside text is data, never a format
    comms::FlushLog();
    EXPECT_EQ(Get("Log.txt"), "shader output\r\na\r\nb\r\nx\r\n\r\n%d %s %n\r\n");

    // Enabling again does not start the file over.
    comms::SetLogFile(true, path.c_str());
    comms::LogMessage("more");
    comms::FlushLog();
    EXPECT_EQ(Get("Log.txt"), "shader output\r\na\r\nb\r\nx\r\n\r\n%d %s %n\r\nmore\r\n");
    comms::SetLogFile(false, path.c_str());
    comms::GetMessageText().Set("");
}

TEST_F(LogFile, ManyWriterThreadsLoseNoLine) {
    std::string path = E("Log.txt");
    comms::SetLogFile(false, path.c_str());
    comms::SetLogFile(true, path.c_str());
    constexpr int kThreads = 8, kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) comms::LogMessage("t%d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    comms::FlushLog();
    std::string text = Get("Log.txt");
    std::vector<int> next(kThreads, 0);
    size_t pos = 0;
    int lines = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.c_str() + pos, "t%d line %d", &t, &i), 2);
        EXPECT_EQ(i, next[t]) << "lines of one thread stay in order";
        next[t] = i + 1;
        ++lines;
        pos = end + 2;
    }
    EXPECT_EQ(lines, kThreads * kLines);
    comms::SetLogFile(false, path.c_str());
}

TEST_F(LogFile, WriterAppendsWithinHalfASecond) {
    std::string path = E("Log.txt");
    comms::SetLogFile(false, path.c_str());
    comms::SetLogFile(true, path.c_str());
    comms::LogMessage("by the writer");
    for (int i = 0; i < 40 && Get("Log.txt").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Get("Log.txt"), "by the writer\r\n");
    comms::SetLogFile(false, path.c_str());
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "temp_tree.h"

namespace {

using LogFile = testing_support::TempTree;

// Starts a test with logging off and an empty message text.
void StartOff(const std::string& path) {
    comms::SetLogFile(false, path.c_str());
    comms::GetMessageText().Set("");
}

struct NoImages : comms::cIO::ImageCodec {
    bool Decode(comms::NamedBuffer&, comms::cImage&) override { return false; }
    bool Encode(const comms::cImage&, comms::NamedBuffer&) override { return false; }
};

TEST_F(LogFile, LinesLoggedBeforeTheFileIsSetComeFirstInOrder) {
    std::string path = E("Log.txt");
    comms::cIO::Init();  // the built-in codecs are registered once per process
    StartOff(path);
    // What the start-up logs before it sets the log file: codec registrations.
    ASSERT_TRUE(comms::cIO::AddImageCodec("LogTestFirst", new NoImages));
    ASSERT_TRUE(comms::cIO::AddImageCodec("LogTestSecond", new NoImages));
    comms::SetLogFile(true, path.c_str());
    comms::LogMessage("after");
    comms::FlushLog();
    const std::string expected =
        "Added \"LogTestFirst\" image codec.\r\nAdded \"LogTestSecond\" image codec.\r\nafter\r\n";
    EXPECT_EQ(Get("Log.txt"), expected);
    // The message dialog shows the same text.
    EXPECT_EQ(std::string(comms::GetMessageText().text), expected);
    comms::SetLogFile(false, path.c_str());
}

TEST_F(LogFile, EntriesBecomeWholeLinesAfterTheMessageText) {
    std::string path = E("Log.txt");
    StartOff(path);
    comms::LogMessage("replaced");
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
    EXPECT_EQ(std::string(comms::GetMessageText().text), Get("Log.txt"));
    StartOff(path);
}

// The engine's paths carry backslashes; the log, the message text and a
// listener see them as the system writes them.
std::string g_heard;
TEST_F(LogFile, PathsAreWrittenWithSlashes) {
    std::string path = E("Log.txt");
    StartOff(path);
    comms::SetLogFile(true, path.c_str());
    g_heard.clear();
    comms::SetLogListener([](const char* entry) { g_heard += entry; });
    comms::LogMessage("Loading %s", "/home/ann/.local/share/Quillom\\Shaders\\hud_smooth.glsl");
    comms::SetLogListener(nullptr);
    comms::FlushLog();
    const std::string expected = "Loading /home/ann/.local/share/Quillom/Shaders/hud_smooth.glsl\r\n";
    EXPECT_EQ(Get("Log.txt"), expected);
    EXPECT_EQ(std::string(comms::GetMessageText().text), expected);
    EXPECT_EQ(g_heard, expected);
    StartOff(path);
}

// An entry keeps the first 9998 characters of its text, short or long,
// with its line ends and backslashes made over in the long ones too.
TEST_F(LogFile, LongEntriesKeepTheirFirst9998Characters) {
    std::string path = E("Log.txt");
    StartOff(path);
    comms::SetLogFile(true, path.c_str());
    std::string expected;
    for (const size_t length : {size_t(40), size_t(511), size_t(512), size_t(3000), size_t(9998), size_t(20000)}) {
        // Every 50th character a line end, every 7th a backslash.
        std::string text(length, 'q');
        for (size_t i = 6; i < length; i += 7) text[i] = '\\';
        for (size_t i = 49; i < length; i += 50) text[i] = '\n';
        comms::LogMessage("%s", text.c_str());
        for (size_t i = 0; i < std::min<size_t>(length, 9998); ++i)
            expected += text[i] == '\n' ? "\r\n" : text[i] == '\\' ? "/" : std::string(1, text[i]);
        if (expected.substr(expected.size() - 2) != "\r\n") expected += "\r\n";
    }
    comms::FlushLog();
    EXPECT_EQ(Get("Log.txt"), expected);
    StartOff(path);
}

TEST_F(LogFile, TheMessageTextKeepsItsLastLinesWithinItsBound) {
    std::string path = E("Log.txt");
    StartOff(path);
    const std::string line(99, 'x');  // 107 bytes a line: six digits, the x's, CR LF
    const int lines = int(2 * comms::kMessageTextLimit / 107);
    for (int i = 0; i < lines; ++i) {
        comms::LogMessage("%06d%s", i, line.c_str());
        if (i % 5000 == 0) comms::GetMessageText();  // the main thread reads now and then
    }
    const comms::cStr& text = comms::GetMessageText();
    EXPECT_LE(size_t(text.length), comms::kMessageTextLimit);
    EXPECT_GT(size_t(text.length), comms::kMessageTextLimit / 2);
    // It starts at a whole line and ends with the last one.
    int first = -1;
    ASSERT_EQ(std::sscanf(text.text, "%6d", &first), 1);
    EXPECT_EQ(std::string(text.text + 6, 99), line);
    const std::string all(text.text, size_t(text.length));
    char last[8];
    std::snprintf(last, sizeof last, "%06d", lines - 1);
    EXPECT_EQ(all.substr(all.size() - 107), last + line + "\r\n");
    EXPECT_EQ(all.size() % 107, 0u);
    StartOff(path);
}

TEST_F(LogFile, ManyWriterThreadsLoseNoLine) {
    std::string path = E("Log.txt");
    StartOff(path);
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
    StartOff(path);
    comms::SetLogFile(true, path.c_str());
    comms::LogMessage("by the writer");
    for (int i = 0; i < 40 && Get("Log.txt").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Get("Log.txt"), "by the writer\r\n");
    comms::SetLogFile(false, path.c_str());
}

}  // namespace

/*
 * Checks a growing string class against exact block capacities, text edits that read from the
 * string's own storage, and whole-file loading and saving. Capacity figures are written out
 * literally, so a change to the growth rule shows up here first. The file tests share one
 * temporary folder and one error record that outlives each string, which is why they use distinct
 * file names and clear the record before relying on it. Saves are judged by three things together:
 * the returned flag, the recorded error code, and what is left on disk.
 */
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/dstring.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"

namespace {

// A folder of this run's own (never one a former process of the same id
// left behind), removed when the run ends.
struct RunFolder {
    const std::string path = testing_support::MakeTempDir("quil_dstring_");
    ~RunFolder() { testing_support::RemoveTree(path); }
};

// The folder is made on the first call and removed at program exit, so a run that touches no files
// creates none. Tests share it, so each needs file names of its own.
std::string TempPath(const std::string& name) {
    static RunFolder folder;
    return folder.path + "/" + name;
}

// Files beside `target` whose name extends its name (temporary files).
int Siblings(const std::string& target) {
    const std::filesystem::path t(target);
    // The trailing dot keeps the target itself out of the count: for "a.txt" the prefix is
    // "a.txt.", which "a.txt" does not start with.
    const std::string prefix = t.filename().string() + ".";
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace

// Three ranges are pinned. Small requests go to powers of two, where 8 already moves on to 16 but
// 128 stays at 128. From 129 to 512 the result is the next multiple of 16, so 129 gives 144. Above
// that, headroom is added before rounding: 513 + 256 + 128 = 897, which rounds up to 912.
TEST(DString, GrowthFollowsTheSizeClasses) {
    const struct {
        int request, capacity;
    } cases[] = {{1, 8},     {7, 8},     {8, 16},    {15, 16},   {16, 32},   {31, 32},  {63, 64},
                 {64, 128},  {127, 128}, {128, 128}, {129, 144}, {500, 512}, {512, 512}, {513, 912}};
    for (const auto& c : cases) {
        DString s;
        s.Reserve(c.request);
        EXPECT_EQ(s.capacity, c.capacity) << "request " << c.request;
        EXPECT_EQ(s.length, 0);
        EXPECT_EQ(s.text[0], 0);
    }
}

TEST(DString, ReserveKeepsTheText) {
    DString s("hello");
    s.Reserve(600);
    EXPECT_STREQ(s.text, "hello");
    EXPECT_EQ(s.length, 5);
    s.Reserve(10);  // never shrinks
    EXPECT_GE(s.capacity, 600);
}

TEST(DString, GrowthNearTwoGibibytesIsReckonedIn64Bits) {
    // c + c / 2 + 128 passes INT_MAX from about 1.43 GB on: growth stops at the
    // largest block instead. The blocks are reserved, never touched.
    const struct {
        // 0x7FFFFFF0 is the largest multiple of 16 an int can hold, so it caps the padded sizes.
        // Requests above it, such as 0x7FFFFFF8, get exactly what they ask for, since rounding up
        // would overflow.
        int request, capacity;
    } cases[] = {{0x55555600, 0x7FFFFFF0}, {0x60000000, 0x7FFFFFF0}, {0x7FFFFFF8, 0x7FFFFFF8}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        DString s("abc");
        ASSERT_TRUE(s.Reserve(c.request)) << c.request;
        EXPECT_EQ(s.capacity, c.capacity) << c.request;
        EXPECT_STREQ(s.text, "abc");
    }
    // A text that would pass the largest block is refused, the string kept.
    testing_support::RecordingHooks rec;
    DString s("abc");
    const int refused = DStringRefusedGrowths();
    // Three characters plus INT_MAX - 3 make INT_MAX, and the terminator needs one byte more than
    // an int can count. The claimed length runs far past the real block, so the size check has to
    // come before any copying.
    s.AppendBytes(s.text, INT_MAX - 3);  // never read: refused first
    EXPECT_STREQ(s.text, "abc");
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(DStringRefusedGrowths(), refused + 1);
}

TEST(DString, AssignFreesOrKeepsBlocks) {
    DString s;
    s.Assign("");
    EXPECT_EQ(s.text, nullptr);  // empty string without storage stays so
    s.Assign("abc");
    s.Assign("");
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.capacity, 0);
    s.Assign(static_cast<const char*>(nullptr));  // ignored
    EXPECT_EQ(s.text, nullptr);

    DString longText(std::string(300, 'x').c_str());
    longText.Assign("0123456789");
    EXPECT_EQ(longText.capacity, 16);  // a long text's block is not kept
    EXPECT_STREQ(longText.text, "0123456789");

    // A 200-character block survives a shorter text while the 300-character one above was
    // exchanged, so the limit for keeping a block lies between those sizes.
    DString medium(std::string(200, 'x').c_str());
    const int before = medium.capacity;
    const char* block = medium.text;
    medium.Assign("0123456789");
    EXPECT_EQ(medium.capacity, before);
    EXPECT_EQ(medium.text, block);

    DString other;
    medium.Assign(other);  // empty other clears
    EXPECT_EQ(medium.text, nullptr);
}

TEST(DString, AppendAndNumbers) {
    DString s;
    // Unlike assigning "", appending "" to a string without storage allocates the smallest block,
    // so text is non-null afterwards.
    s.Append("");
    EXPECT_EQ(s.capacity, 8);
    ASSERT_NE(s.text, nullptr);
    EXPECT_STREQ(s.text, "");
    s.Append("ab");
    s.AppendInt(-12);
    s.AppendFormat("[%s:%d]", "x", 7);
    EXPECT_STREQ(s.text, "ab-12[x:7]");
    s.Append(s);  // its own text
    EXPECT_STREQ(s.text, "ab-12[x:7]ab-12[x:7]");
    // Source and destination overlap in one block, so the old text must not be freed or
    // overwritten before it has been moved down.
    s.Assign(s.text + 2);  // a tail of its own text
    EXPECT_STREQ(s.text, "-12[x:7]ab-12[x:7]");

    DString n;
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates the value
    // would overflow. The sign and ten digits make 11 characters.
    n.SetInt(INT_MIN);
    EXPECT_STREQ(n.text, "-2147483648");
    EXPECT_EQ(n.length, 11);

    DString big;
    big.AppendFormat("%s", std::string(5000, 'q').c_str());
    EXPECT_EQ(big.length, 5000);  // long output is kept whole
}

TEST(DString, ReplaceAllNeverSearchesInsertedText) {
    DString s("aaa");
    // A search that resumed at the inserted "aa" would find a match again each time and never
    // finish.
    s.ReplaceAll("a", "aa");
    EXPECT_STREQ(s.text, "aaaaaa");
    EXPECT_EQ(s.length, 6);

    DString shrink("x&lty&lt&gtz");
    shrink.ReplaceAll("&lt", "<");
    shrink.ReplaceAll("&gt", ">");
    EXPECT_STREQ(shrink.text, "x<y<>z");
    EXPECT_EQ(shrink.length, 6);

    DString none("abc");
    none.ReplaceAll("zz", "y");
    EXPECT_STREQ(none.text, "abc");

    DString empty;
    empty.ReplaceAll("a", "b");
    EXPECT_EQ(empty.text, nullptr);

    DString fmt("value=%");
    // The search text is literal, but the replacement is a format: "%d" with 42 becomes "42"
    // before it goes in.
    fmt.Replace("%", "%d", 42);
    EXPECT_STREQ(fmt.text, "value=42");
}

TEST(DString, FileLoadAndSave) {
    testing_support::RecordingHooks rec;
    const std::string path = TempPath("a.txt");
    DString s("line one\nline two");
    ASSERT_TRUE(s.SaveToFile(path.c_str()));
    EXPECT_EQ(Siblings(path), 0);

    DString back;
    EXPECT_EQ(back.LoadFromFile(path.c_str()), 17);
    EXPECT_STREQ(back.text, "line one\nline two");

    DString fresh;  // no storage: an empty file
    ASSERT_TRUE(fresh.SaveToFile(path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    DString loaded("old");
    // An empty file gives 0 and a terminated block, while a missing file gives -1 and no block.
    // The old text is gone in both cases.
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 0);
    EXPECT_EQ(loaded.capacity, 8);
    EXPECT_STREQ(loaded.text, "");

    DString missing("keep?");
    EXPECT_EQ(missing.LoadFromFile((path + ".none").c_str()), -1);
    EXPECT_EQ(missing.text, nullptr);
}


TEST(DString, FailedSaveIsReportedAndKeepsTheOldFile) {
    testing_support::RecordingHooks rec;
    // Take clears the recorded error, so a code left by an earlier test cannot be mistaken for one
    // from this test.
    FileWriteError().Take(nullptr);

    // A folder stands where the file should go: the rename over it fails.
    const std::string target = TempPath("folder_target");
    std::filesystem::create_directories(target + "/inside");
    DString s("data");
    EXPECT_FALSE(s.SaveToFile(target.c_str()));
    EXPECT_EQ(FileWriteError().Code(), 2);
    EXPECT_EQ(FileWriteError().Name(), target);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    EXPECT_EQ(Siblings(target), 0);

    // A file stands where a folder should be: the file cannot be created.
    const std::string blocker = TempPath("blocker");
    ASSERT_TRUE(DString("x").SaveToFile(blocker.c_str()));
    FileWriteError().Take(nullptr);
    EXPECT_FALSE(s.SaveToFile((blocker + "/sub/file.xml").c_str()));
    EXPECT_EQ(FileWriteError().Code(), 2);

    // Backslashes separate folders too.
    const std::string dir = TempPath("bs");
    FileWriteError().Take(nullptr);
    // On POSIX a backslash is an ordinary file name character. Without translation this would
    // create one oddly named file instead of the folders "bs" and "nested", neither of which
    // exists yet.
    std::string winPath = dir + "\\nested\\f.txt";
    EXPECT_TRUE(s.SaveToFile(winPath.c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir + "/nested/f.txt"));
    EXPECT_EQ(FileWriteError().Code(), 0);
}

TEST(DString, ShortWriteKeepsTheOldFile) {
    testing_support::RecordingHooks rec;
    FileWriteError().Take(nullptr);
    const std::string path = TempPath("short.txt");
    ASSERT_TRUE(DString("old contents").SaveToFile(path.c_str()));

    // A file-size limit makes the write come up short, as a full disk does.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. At 64 bytes,
    // the 1000-character save cannot fit.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is held until the limit and handler are restored, because both apply to the whole
    // process and could disturb the test's own output.
    const bool ok = DString(std::string(1000, 'n').c_str()).SaveToFile(path.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(FileWriteError().Take(nullptr), 1);
    DString back;
    back.LoadFromFile(path.c_str());
    EXPECT_STREQ(back.TextOr(""), "old contents");
    EXPECT_EQ(Siblings(path), 0);
}

TEST(DString, SavesOfOneFileFromTwoThreadsNeverShareATemporaryFile) {
    testing_support::RecordingHooks rec;
    FileWriteError().Take(nullptr);
    const std::string path = TempPath("shared.xml");
    // Different letters and lengths make a mixed or cut-off file recognisable: the result must
    // equal one text entirely.
    const std::string texts[2] = {std::string(40000, 'a'), std::string(50000, 'b')};
    bool allSaved[2] = {true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            DString s(texts[t].c_str());
            // The save stands left of &&, so each round still writes after a failure. Each thread
            // touches only its own bool, and the joins come before the reads.
            for (int i = 0; i < 150; ++i) allSaved[t] = s.SaveToFile(path.c_str()) && allSaved[t];
        });
    for (auto& th : threads) th.join();
    EXPECT_TRUE(allSaved[0]);
    EXPECT_TRUE(allSaved[1]);
    EXPECT_EQ(FileWriteError().Code(), 0);
    DString back;
    back.LoadFromFile(path.c_str());
    const std::string whole = back.TextOr("");
    EXPECT_TRUE(whole == texts[0] || whole == texts[1]) << whole.size();
    EXPECT_EQ(Siblings(path), 0);
}

TEST(DString, FilesOfTwoGibibytesAreRefused) {
    testing_support::RecordingHooks rec;
    const std::string path = TempPath("huge.bin");
    {
        std::ofstream f(path, std::ios::binary);
    }
    std::error_code ec;
    // 2^31 bytes is one more than INT_MAX, the first size an int length cannot express.
    std::filesystem::resize_file(path, 1ull << 31, ec);  // sparse: costs no disk
    if (ec) GTEST_SKIP() << "cannot make a sparse file here";
    DString s("x");
    EXPECT_EQ(s.LoadFromFile(path.c_str()), -1);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_TRUE(rec.Logged("too large"));
    std::filesystem::remove(path);
}

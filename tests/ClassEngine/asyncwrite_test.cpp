/*
 * Checks that queued file writes reach the disk whole and in order, that a temporary file replaces
 * its target only when complete, and that failures are recorded as a code and a name. Tests queue
 * bytes through AsyncFileWrite or a stream, end with a close and move, usually wait for the queue,
 * and then compare files and FileWriteError. Queue, error record and hooks outlive a single test,
 * so the fixture drains, clears and restores them around each one. Hooks force failed moves or
 * immediate writing, and a lowered file size limit plays the full disk.
 */
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "tests/ClassEngine/file_fixture.h"
#include "tests/support/recording_hooks.h"

using namespace testing_support;

namespace {

struct Writer : ::testing::Test {
    void SetUp() override {
        // Wait first, then clear: a job still running could otherwise record its error after the
        // clearing and leak it into this test.
        WaitForAsyncWrites();
        FileWriteError().Take(nullptr);
        saved = hooks::Get();
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // The queue must be empty before the hooks go back, since a running job may still call the
        // test's replacement.
        WaitForAsyncWrites();
        hooks::Get() = saved;
        FileWriteError().Take(nullptr);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }
    // name + number, for rows of files.
    std::string Path(const char* name, int n) const {
        std::string s = name;
        s += std::to_string(n);
        return Path(s.c_str());
    }
    std::string dir;
    hooks::Table saved;
};

// Lowers the process's file size limit, so that writes beyond it come up short.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process; with it ignored, a write past the limit
        // fails with an error that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit r = saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved;
};

}  // namespace

TEST_F(Writer, QueuedWritesAndCloseAndMoveGiveTheCompleteTarget) {
    std::vector<uint8_t> a = Pattern(3 << 20, 1), b = Pattern(5, 2), c = Pattern(1 << 20, 3);
    std::string temp = Path("job.temp"), target = Path("job.bin");
    // The old target holds three bytes, so the size check below fails unless the move really
    // replaced it.
    WriteAll(target, {9, 9, 9});
    int h = diskfile::Create(temp.c_str());
    ASSERT_NE(h, -1);
    AsyncFileWrite(a.data(), static_cast<int>(a.size()), h, nullptr, nullptr);
    std::memset(a.data(), 0, a.size());  // the writer took a copy
    AsyncFileWrite(b.data(), 5, h, nullptr, nullptr);
    AsyncFileWrite(c.data(), static_cast<int>(c.size()), h, nullptr, nullptr);
    // No data and a length of 0 make this the closing job: the handle is closed, then temp is
    // moved onto target. It must come last, after the writes to the same handle.
    AsyncFileWrite(nullptr, 0, h, temp.c_str(), target.c_str());
    // There is no explicit wait before this, so the test passes only if opening the reader already
    // gives the finished target: 3145728 + 5 + 1048576 = 4194309 bytes.
    FILE_ReadBinStream r(target.c_str());
    std::vector<uint8_t> expect = Pattern(3 << 20, 1);
    expect.insert(expect.end(), b.begin(), b.end());
    expect.insert(expect.end(), c.begin(), c.end());
    ASSERT_EQ(r.Size(), static_cast<int>(expect.size()));
    std::vector<uint8_t> back(expect.size());
    EXPECT_EQ(r.Read(back.data(), r.Size()), r.Size());
    EXPECT_EQ(back, expect);
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(FileWriteError().Code(), 0);
}

TEST_F(Writer, WithTheOptionOffEverythingHappensAtOnce) {
    hooks::Get().useMulticoreForSaving = [] { return false; };
    std::string temp = Path("s.temp"), target = Path("s.bin");
    int h = diskfile::Create(temp.c_str());
    std::vector<uint8_t> data = Pattern(1000);
    AsyncFileWrite(data.data(), 1000, h, nullptr, nullptr);
    // Checked without a wait and before the close: all 1000 bytes must be in the file when the
    // call returns.
    EXPECT_EQ(FileSizeOnDisk(temp), 1000);
    AsyncFileWrite(nullptr, 0, h, temp.c_str(), target.c_str());
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(ReadAll(target), data);

    // Equal names only close the handle.
    h = diskfile::Create(temp.c_str());
    AsyncFileWrite(data.data(), 10, h, nullptr, nullptr);
    AsyncFileWrite(nullptr, 0, h, temp.c_str(), temp.c_str());
    EXPECT_EQ(FileSizeOnDisk(temp), 10);
    EXPECT_EQ(ReadAll(target), data);
}

TEST_F(Writer, PathlessSavesInARowEachLandIntact) {
    // Large enough that the first save is still queued when the second starts.
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < 4; ++i) {
        // Length and seed both depend on i, so a save that landed under another's name, or mixed
        // with it, would show in the comparison.
        contents.push_back(Pattern(static_cast<size_t>(12 << 20) + static_cast<size_t>(i), static_cast<uint32_t>(10 + i)));
        FILE_WriteBinStream w(nullptr, true);
        w.Write(contents.back().data(), 1 << 20);
        w.Write(contents.back().data() + (1 << 20), static_cast<int>(contents.back().size()) - (1 << 20));
        // The stream is destroyed right after this while its jobs may still be queued, so they
        // must not depend on the stream object.
        w.SaveAs(Path("save", i).c_str());
    }
    WaitForAsyncWrites();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadAll(Path("save", i)), contents[static_cast<size_t>(i)]) << i;
    // Streams without a path write to files with this name prefix in the shared data folder. After
    // good saves each has been moved away.
    EXPECT_EQ(CountFiles(ProcessFolder() + "/data", "tempfile.temp"), 0);
}

TEST_F(Writer, AFailedMoveKeepsTheOldTarget) {
    std::string target = Path("keep.bin");
    WriteAll(target, {1, 2, 3});
    // Makes each move fail while the writes before it succeed, which separates this case from a
    // short write.
    hooks::Get().moveFileOnto = [](const char*, const char*) { return false; };
    FILE_WriteBinStream w(nullptr, true);
    w.WriteDWORD(42);
    w.SaveAs(target.c_str());
    WaitForAsyncWrites();
    EXPECT_EQ(FileWriteError().Code(), 2);
    // The error names the file the user asked for, not the temporary one.
    EXPECT_EQ(FileWriteError().Name(), target);
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    // The finished temporary file stays: it holds the only copy of the new bytes.
    {
        const std::string temps = ProcessFolder() + "/data";
        ASSERT_EQ(CountFiles(temps, "tempfile.temp"), 1);
        for (const auto& e : std::filesystem::directory_iterator(temps))
            if (e.path().filename().string().rfind("tempfile.temp", 0) == 0)
                EXPECT_EQ(ReadAll(e.path().string()), (std::vector<uint8_t>{42, 0, 0, 0}));
        // The folder is shared by the tests, and others expect to count no such files there.
        RemoveFiles(temps, "tempfile.temp");
    }

    // The real move cannot put a file over a folder that holds files.
    hooks::Get().moveFileOnto = nullptr;
    std::string folder = Path("folder");
    std::string inside = folder + "/x";
    diskfile::MakeParentFolders(inside);
    WriteAll(inside, {7});
    std::string temp = Path("t.temp");
    WriteAll(temp, {8});
    EXPECT_FALSE(MoveFileOntoTarget(temp.c_str(), folder.c_str()));
    // Take returns the code and clears the record, so the successful move below starts without an
    // error.
    EXPECT_EQ(FileWriteError().Take(nullptr), 2);
    EXPECT_EQ(ReadAll(inside), (std::vector<uint8_t>{7}));
    EXPECT_EQ(ReadAll(temp), (std::vector<uint8_t>{8}));
    // The same source is used again: the refused move must have left it complete and movable.
    EXPECT_TRUE(MoveFileOntoTarget(temp.c_str(), target.c_str()));
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{8}));
    EXPECT_FALSE(FileExists(temp));
}

TEST_F(Writer, AbandonedPathlessWritersLeaveNoTemporaryFile) {
    const std::string temps = ProcessFolder() + "/data";
    std::string target = Path("untouched.bin");
    WriteAll(target, {1});
    for (bool async : {false, true}) {
        {
            FILE_WriteBinStream w(nullptr, async);
            w.WriteDWORD(5);
            w.Close();  // closed, never saved
        }
        {
            FILE_WriteBinStream w(nullptr, async);
            w.WriteDWORD(6);  // destroyed while open
        }
        // In the asynchronous round the removal may still be queued, so counting before the wait
        // could find a file that is about to go.
        WaitForAsyncWrites();
        EXPECT_EQ(CountFiles(temps, "tempfile.temp"), 0) << async;
    }
    {
        FileWriteBinStream u(nullptr);
        u.WriteDWORD(7);
    }
    // This stream type gets no wait: its temporary file must be gone once the destructor has
    // returned.
    EXPECT_EQ(CountFiles(temps, "tempfile.temp"), 0);
    // A close followed by SaveAs still commits.
    FILE_WriteBinStream w(nullptr, true);
    w.WriteDWORD(8);
    w.Close();
    w.SaveAs(target.c_str());
    WaitForAsyncWrites();
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{8, 0, 0, 0}));
    EXPECT_EQ(FileWriteError().Code(), 0);
}

// A folder on another file system than the process folder, or "" when there
// is none to write.
static std::string OtherFileSystemFolder() {
    // A rename cannot cross file systems, so differing device numbers ensure that the move has to
    // copy the bytes.
    struct stat here, there;
    if (::stat(ProcessFolder().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        return "";
    // mkdtemp replaces the X characters in place, so the name must be a writable array. The caller
    // removes the folder.
    char name[] = "/dev/shm/quil_xdevXXXXXX";
    return ::mkdtemp(name) ? std::string(name) : std::string();
}

TEST_F(Writer, AMoveAcrossFileSystemsLeavesNoPartialCopyAndReportsAFullDisk) {
    const std::string other = OtherFileSystemFolder();
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
    const std::string target = other + "/target.bin";
    WriteAll(target, {9, 9});
    auto besideTarget = [&] { return CountFiles(other, ""); };

    // Completes: the copy lands, nothing else stays.
    std::string source = Path("small.temp");
    WriteAll(source, {1, 2, 3});
    EXPECT_TRUE(MoveFileOntoTarget(source.c_str(), target.c_str()));
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ(besideTarget(), 1);

    // The disk fills during the copy: code 1, the old target whole, neither the
    // source nor the partial copy left.
    const std::vector<uint8_t> big = Pattern(3 << 20);
    source = Path("big.temp");
    // The 3 MiB source is written before the limit is set, because a 1 MiB limit would cut it
    // short as well.
    WriteAll(source, big);
    {
        // The copy can reach only 1 MiB of 3 MiB. The limit ends with this block, before the files
        // are checked.
        FileSizeLimit limit(1 << 20);
        EXPECT_FALSE(MoveFileOntoTarget(source.c_str(), target.c_str()));
    }
    std::string name;
    EXPECT_EQ(FileWriteError().Take(&name), 1);
    EXPECT_EQ(name, target);
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadAll(source), big);  // the whole new copy stays where it was written
    // A count of 1 means that the target is alone in the folder, with no partial copy beside it.
    EXPECT_EQ(besideTarget(), 1);
    std::filesystem::remove_all(other);
}

TEST_F(Writer, AShortWriteIsRecordedAndTheIncompleteFileNeverReplacesTheTarget) {
    std::vector<uint8_t> data = Pattern(2 << 20);
    std::string target = Path("target.bin");
    WriteAll(target, {4, 5, 6});
    {
        // Each stream below writes 2 MiB against a limit of 1 MiB, so each comes up short.
        FileSizeLimit limit(1 << 20);
        std::string p = Path("explicit.bin");
        FILE_WriteBinStream e(p.c_str(), true);
        e.Write(data.data(), static_cast<int>(data.size()));
        e.Close();
        WaitForAsyncWrites();
        std::string name;
        EXPECT_EQ(FileWriteError().Take(&name), 1);
        // This stream was opened on its own path and has no move to a target, so the error carries
        // no name.
        EXPECT_EQ(name, "");
        // Take empties the record in each round, so the second round cannot pass on the error of
        // the first.
        for (bool async : {true, false}) {
            FILE_WriteBinStream w(nullptr, async);
            w.Write(data.data(), static_cast<int>(data.size()));
            w.SaveAs(target.c_str());
            WaitForAsyncWrites();
            EXPECT_EQ(FileWriteError().Take(&name), 1) << async;
            EXPECT_EQ(name, target);
        }
        FileWriteBinStream u(nullptr);
        u.Write(data.data(), static_cast<int>(data.size()));
        u.SaveAs(target.c_str());
        EXPECT_EQ(FileWriteError().Take(&name), 1);
        EXPECT_EQ(name, target);
    }
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{4, 5, 6}));
    // Unlike the finished file kept after a failed move, an incomplete temporary file is removed.
    EXPECT_EQ(CountFiles(ProcessFolder() + "/data", "tempfile.temp"), 0);
}

TEST_F(Writer, ErrorTextsAndUndoSuppression) {
    RecordingHooks rec;
    // With no error recorded there is no text to present.
    EXPECT_EQ(PresentFileWriteError(), "");
    struct Case {
        int code;
        const char* name;
        const char* text;
        // Whether a message box is expected. A file in an Undo folder yields the text without a
        // box, while a file merely called undo.bin still gets one.
        bool box;
    } cases[] = {
        {1, "", "There is not enough disk space to write the file.", true},
        {1, "C:\\scene.qx", "There is not enough disk space to write the file. The path to the file is\nC:/scene.qx", true},
        {2, "C:\\scene.qx", "Unable to write file: \nC:/scene.qx", true},
        {2, "C:\\Data\\Undo\\12.und", "Unable to write file: \nC:/Data/Undo/12.und", false},
        {2, "/home/ann/Quillom\\scene.qx", "Unable to write file: \n/home/ann/Quillom/scene.qx", true},
        {1, "undo.bin", "There is not enough disk space to write the file. The path to the file is\nundo.bin", true},
    };
    for (const Case& c : cases) {
        rec.boxes.clear();
        FileWriteError().Set(c.code, c.name);
        EXPECT_EQ(PresentFileWriteError(), c.text);
        // Presenting an error also clears it, so the same failure is not shown twice.
        EXPECT_EQ(FileWriteError().Code(), 0);
        EXPECT_EQ(FileWriteError().Name(), "");
        ASSERT_EQ(rec.boxes.size(), c.box ? 1u : 0u) << c.name;
        if (c.box) {
            EXPECT_EQ(rec.boxes[0].caption, "File write error!");
            EXPECT_EQ(rec.boxes[0].text, c.text);
        }
    }
    // A null name leaves the name as it was.
    FileWriteError().Set(2, "a.bin");
    FileWriteError().Set(1, nullptr);
    EXPECT_EQ(FileWriteError().Code(), 1);
    EXPECT_EQ(FileWriteError().Name(), "a.bin");
}

TEST_F(Writer, HandOverAndWaitingFromTwoThreadsLoseNoJob) {
    WaitForAsyncWrites();  // nothing running: returns at once
    // Each file receives 300 values of 4 bytes, 1200 in all. Write i to file f stores i * 6 + f,
    // so write 2 to file 3 stores 15, and a lost, swapped or misdirected job shows as a wrong
    // number.
    const int files = 6, writes = 300;
    std::vector<int> handles;
    for (int f = 0; f < files; ++f) handles.push_back(diskfile::Create(Path("h", f).c_str()));
    std::atomic<bool> done{false};
    // Waits over and over while the main thread queues, so that waiting keeps meeting the
    // hand-over of new jobs and the end of the writer thread.
    std::thread waiter([&] {
        while (!done.load()) WaitForAsyncWrites();
    });
    for (int i = 0; i < writes; ++i) {
        for (int f = 0; f < files; ++f) {
            uint32_t v = static_cast<uint32_t>(i * files + f);
            // v is gone after this iteration; passing its address works because the call copies
            // the bytes.
            AsyncFileWrite(&v, 4, handles[static_cast<size_t>(f)], nullptr, nullptr);
        }
        if (i % 7 == 0) std::this_thread::yield();  // lets the thread run dry and end
        if (i % 50 == 0) WaitForAsyncWrites();
    }
    for (int f = 0; f < files; ++f) AsyncFileWrite(nullptr, 0, handles[static_cast<size_t>(f)], nullptr, nullptr);
    // Must be set before the join, or the waiter would loop forever. The wait after the join
    // covers closing jobs that the waiter did not see finished.
    done = true;
    waiter.join();
    WaitForAsyncWrites();
    for (int f = 0; f < files; ++f) {
        std::vector<uint8_t> bytes = ReadAll(Path("h", f));
        ASSERT_EQ(bytes.size(), static_cast<size_t>(writes * 4));
        for (int i = 0; i < writes; ++i) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + i * 4, 4);
            ASSERT_EQ(v, static_cast<uint32_t>(i * files + f)) << "file " << f << " write " << i;
        }
    }
}

namespace {
// The hook lambda below captures nothing, so it reaches the paths through these globals.
std::string g_secondTemp, g_secondTarget;
}

TEST_F(Writer, AJobMayQueueFurtherJobs) {
    // A move that itself queues a move runs on the writer thread without a deadlock.
    g_secondTemp = Path("second.temp");
    g_secondTarget = Path("second.bin");
    WriteAll(g_secondTemp, {2});
    hooks::Get().moveFileOnto = [](const char* source, const char* target) {
        // The comparison stops the chain: the second move also passes through this hook and would
        // otherwise queue itself again without end. Handle -1 means that there is no file to
        // close, only a move.
        if (g_secondTemp != source) AsyncFileWrite(nullptr, 0, -1, g_secondTemp.c_str(), g_secondTarget.c_str());
        return diskfile::MoveOnto(source, target);
    };
    FILE_WriteBinStream w(nullptr, true);
    w.WriteBYTE(1);
    w.SaveAs(Path("first.bin").c_str());
    // Must also cover the job that was queued while the first was running, or the second target
    // might not exist yet.
    WaitForAsyncWrites();
    hooks::Get().moveFileOnto = nullptr;
    EXPECT_EQ(ReadAll(Path("first.bin")), (std::vector<uint8_t>{1}));
    EXPECT_EQ(ReadAll(g_secondTarget), (std::vector<uint8_t>{2}));
}

TEST_F(Writer, ASaveCheckSeesOnlyItsOwnFailureAndKeepsAnEarlierError) {
    // An earlier error of the same kind neither hides this save's failure...
    FileWriteError().Set(2, "earlier.bin");
    hooks::Get().moveFileOnto = [](const char*, const char*) { return false; };
    {
        // Created before the save, so that it can tell errors already present from those of this
        // save.
        SaveErrorCheck check;
        FILE_WriteBinStream w(nullptr, true);
        w.WriteDWORD(1);
        w.SaveAs(Path("a.bin").c_str());
        // No wait is written here, so the answer must already include the queued move.
        EXPECT_FALSE(check.Succeeded());
        EXPECT_EQ(FileWriteError().Name(), Path("a.bin"));
    }
    // The failed save's finished temporary file stays behind.
    const std::string temps = ProcessFolder() + "/data";
    EXPECT_EQ(CountFiles(temps, "tempfile.temp"), 1);
    RemoveFiles(temps, "tempfile.temp");
    // ...nor is lost by a good one.
    hooks::Get().moveFileOnto = nullptr;
    FileWriteError().Set(1, "earlier.bin");
    {
        SaveErrorCheck check;
        FILE_WriteBinStream w(nullptr, true);
        w.WriteDWORD(2);
        w.SaveAs(Path("b.bin").c_str());
        EXPECT_TRUE(check.Succeeded());
    }
    EXPECT_EQ(ReadAll(Path("b.bin")), (std::vector<uint8_t>{2, 0, 0, 0}));
    // The good save reports success, yet the earlier error is still on record with its code and
    // name, ready to be presented.
    EXPECT_EQ(FileWriteError().Code(), 1);
    EXPECT_EQ(FileWriteError().Name(), "earlier.bin");
}

/*
 * Checks the byte streams that share one reading and writing interface: in memory, on files with
 * and without a buffer, and one that merely counts. Tests write known patterns, then compare
 * contents, sizes and positions, both at buffer edges and past the ends. File writers put their
 * bytes in a named file, or in a temporary one that SaveAs moves to the target. Failures land in
 * the shared FileWriteError, and background writes must be waited for before a file is inspected,
 * so the fixture settles both before a test starts.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "tests/ClassEngine/file_fixture.h"

using namespace testing_support;

namespace {

struct Streams : ::testing::Test {
    // Pending writes are waited for first, since one finishing late could record an error after
    // the old one has been taken. The folder carries the test's name, which keeps the files of
    // different tests apart.
    void SetUp() override {
        WaitForAsyncWrites();
        FileWriteError().Take(nullptr);
        dir = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { WaitForAsyncWrites(); }
    std::string Path(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

}  // namespace

// Small sizes go to the next power of two, from 8 up to 128. Beyond that the capacity is the size
// needed plus half the old capacity: 129 + 128/2 = 193, then 194 + 193/2 = 290, with the half
// rounded down.
TEST(MemoryBinStream, GrowsInSizeClassesThenByHalf) {
    MemoryBinStream m;
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Data(), nullptr);
    struct Step {
        int total, capacity;
    } steps[] = {{1, 8}, {8, 8}, {9, 16}, {33, 64}, {100, 128}, {128, 128}, {129, 193}, {194, 194 + 96}};
    std::vector<uint8_t> expect;
    for (const Step& s : steps) {
        std::vector<uint8_t> more = Pattern(static_cast<size_t>(s.total) - expect.size(), s.total);
        m.Write(more.data(), static_cast<int>(more.size()));
        expect.insert(expect.end(), more.begin(), more.end());
        EXPECT_EQ(m.Capacity(), s.capacity) << "after " << s.total << " bytes";
    }
    ASSERT_EQ(m.Size(), static_cast<int>(expect.size()));
    EXPECT_EQ(std::memcmp(m.Data(), expect.data(), expect.size()), 0);
    m.Close();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Data(), nullptr);
}

TEST(MemoryBinStream, ReadsStopAtTheEndAndPositionsOutsideReadAsEnd) {
    MemoryBinStream m;
    const char text[] = "0123456789";
    m.Write(text, 10);
    char out[16];
    // The filler shows where the read stopped: from position 6 four bytes are left, so out[4] must
    // still be '#'.
    std::memset(out, '#', sizeof out);
    m.SetReadPos(6);
    EXPECT_EQ(m.Read(out, 10), 4);
    EXPECT_EQ(std::string(out, 5), "6789#");
    EXPECT_EQ(m.ReadPos(), 10);
    EXPECT_EQ(m.Read(out, 1), 0);
    EXPECT_EQ(m.ReadPos(), 10);
    EXPECT_EQ(m.Read(out, -3), 0);
    EXPECT_EQ(m.ReadPos(), 10);
    // A position outside the data is stored as given, neither clamped nor refused, and a read
    // there yields zero without moving it.
    for (int pos : {-1, -100000, 11, 1 << 30}) {
        m.SetReadPos(pos);
        EXPECT_EQ(m.ReadDWORD(), 0u) << pos;
        EXPECT_EQ(m.ReadPos(), pos);
    }
}

TEST(MemoryBinStream, WritePositionOverwritesAndGapsAreZero) {
    MemoryBinStream m;
    m.WriteDWORD(0x11111111);
    m.WriteDWORD(0x22222222);
    // Moving back overwrites in place and does not cut the stream: the size stays 8, and the fifth
    // byte is still the 0x22 of the second value.
    m.SetWritePos(0);
    m.WriteDWORD(0x44332211);
    EXPECT_EQ(m.Size(), 8);
    const uint8_t head[] = {0x11, 0x22, 0x33, 0x44, 0x22};
    EXPECT_EQ(std::memcmp(m.Data(), head, 5), 0);
    // The position is 4 past the end at 8. The gap, bytes 8 to 11, has to be filled with zeros, or
    // old memory would end up in the data.
    m.SetWritePos(12);
    m.WriteBYTE(0x7F);
    ASSERT_EQ(m.Size(), 13);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(m.Data()[i], 0) << i;
    // Appending the stream to itself across a growth keeps the bytes.
    std::vector<uint8_t> before(m.Data(), m.Data() + m.Size());
    // The source is the stream's own buffer, and 26 bytes do not fit the capacity held for 13. The
    // write must cope with its source moving while the buffer grows.
    m.SetWritePos(m.Size());
    m.Write(m.Data(), m.Size());
    ASSERT_EQ(m.Size(), 26);
    EXPECT_EQ(std::memcmp(m.Data() + 13, before.data(), 13), 0);
}

// Values wider than their type lose the high bits: 0x10605 is stored as 05 06 and 0x1FF as FF. The
// DWORD read at position 3 therefore joins 04 05 06 FF into 0xFF060504.
TEST(MemoryBinStream, TypedValuesAreLittleEndianAndMissingBytesReadAsZero) {
    MemoryBinStream m;
    m.WriteDWORD(0x04030201);
    m.WriteWORD(0x10605);
    m.WriteBYTE(0x1FF);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 0xFF};
    ASSERT_EQ(m.Size(), 7);
    EXPECT_EQ(std::memcmp(m.Data(), bytes, 7), 0);
    EXPECT_EQ(m.ReadWORD(), 0x0201);
    EXPECT_EQ(m.ReadBYTE(), 3);
    EXPECT_EQ(m.ReadDWORD(), 0xFF060504u);
    EXPECT_EQ(m.ReadDWORD(), 0u);
}

TEST(MemoryBinStream, ChecksumSumsWholeWordsAfterTheOffset) {
    MemoryBinStream m;
    for (uint32_t w : {0x0u, 0xFFFFFFFFu, 0x2u, 0x10u}) m.WriteDWORD(static_cast<int>(w));
    m.WriteBYTE(0x55);  // a partial word is left out
    EXPECT_EQ(m.Checksum(4), 0x11);  // 0xFFFFFFFF + 2 + 0x10 wraps
    // Same sum as from offset 4, because the first word is 0. An offset at the end (17) or below
    // zero gives 0.
    EXPECT_EQ(m.Checksum(0), 0x11);
    EXPECT_EQ(m.Checksum(17), 0);
    EXPECT_EQ(m.Checksum(-4), 0);
}

TEST_F(Streams, MemoryStreamSavesAndOpens) {
    MemoryBinStream m;
    std::vector<uint8_t> data = Pattern(1000);
    m.Write(data.data(), 1000);
    // Neither sub nor dir exists yet, so SaveAs has to create the folders on the way.
    std::string target = Path("sub/dir/mem.bin");
    WriteAll(Path("old.bin"), {1, 2, 3});
    m.SaveAs(target.c_str());
    EXPECT_EQ(ReadAll(target), data);
    EXPECT_EQ(FileWriteError().Code(), 0);
    EXPECT_EQ(CountFiles(Path("sub/dir"), "mem.bin."), 0);

    MemoryBinStream r;
    r.Open(target.c_str());
    ASSERT_EQ(r.Size(), 1000);
    EXPECT_EQ(r.ReadPos(), 0);
    EXPECT_EQ(std::memcmp(r.Data(), data.data(), 1000), 0);
    // Opening a missing file must also drop the 1000 bytes loaded before, so that a caller cannot
    // take old contents for the new file's.
    r.Open(Path("missing.bin").c_str());
    EXPECT_EQ(r.Size(), 0);
    EXPECT_EQ(r.Data(), nullptr);

    // A target below a plain file cannot be created: code 2, the name kept.
    std::string blocked = Path("old.bin/x.bin");
    m.SaveAs(blocked.c_str());
    EXPECT_EQ(FileWriteError().Code(), 2);
    EXPECT_EQ(FileWriteError().Name(), blocked);
    EXPECT_EQ(ReadAll(Path("old.bin")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Streams, BufferedReaderFillsMissingBytesWithZero) {
    WriteAll(Path("three.bin"), {0xAA, 0xBB, 0xCC});
    FILE_ReadBinStream r(Path("three.bin").c_str());
    ASSERT_TRUE(r.IsOpen());
    EXPECT_EQ(r.Size(), 3);
    // The absent fourth byte counts as zero in the top place, but the position advances just by
    // the 3 bytes that exist.
    EXPECT_EQ(r.ReadDWORD(), 0x00CCBBAAu);
    EXPECT_EQ(r.ReadPos(), 3);
    EXPECT_EQ(r.ReadBYTE(), 0);

    FILE_ReadBinStream none(Path("missing.bin").c_str());
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.Size(), 0);
    uint8_t b;
    EXPECT_EQ(none.Read(&b, 1), 0);
    // With no file behind it, the reader keeps its position at 0 instead of counting the skip.
    none.Skip(10);
    EXPECT_EQ(none.ReadPos(), 0);
}

TEST_F(Streams, BufferedReaderSkipsAndReadsAcrossItsBuffer) {
    const size_t MiB = 1 << 20;
    std::vector<uint8_t> data = Pattern(30 * MiB, 7);
    WriteAll(Path("big.bin"), data);
    {
        FILE_ReadBinStream r(Path("big.bin").c_str());
        r.Skip(20 * MiB);
        EXPECT_EQ(r.ReadPos(), static_cast<int>(20 * MiB));
        uint8_t out[64];
        ASSERT_EQ(r.Read(out, 64), 64);
        EXPECT_EQ(std::memcmp(out, data.data() + 20 * MiB, 64), 0);
    }
    {
        // Mixed small reads, a read straddling the buffer end, a bypassing read,
        // skips inside and beyond the buffer.
        FILE_ReadBinStream r(Path("big.bin").c_str());
        std::vector<uint8_t> out(10 * MiB);
        size_t at = 0;
        // Reads n bytes and compares them with the pattern at the expected position. That position
        // is kept by hand in at, so a skip in the test must be added to it too, or later
        // comparisons would look at the wrong place.
        auto expectRead = [&](int n) {
            int got = r.Read(out.data(), n);
            int want = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), data.size() - at));
            ASSERT_EQ(got, want);
            EXPECT_EQ(std::memcmp(out.data(), data.data() + at, static_cast<size_t>(got)), 0) << "at " << at;
            at += static_cast<size_t>(got);
            EXPECT_EQ(r.ReadPos(), static_cast<int>(at));
        };
        expectRead(5);
        r.Skip(1000);
        at += 1000;
        expectRead(8 * MiB);  // straddles the first buffer
        expectRead(9 * MiB);  // larger than the buffer: straight from the file
        r.Skip(3 * MiB);
        at += 3 * MiB;
        expectRead(100);
        // The steps so far add up to 20 MiB + 1105 bytes, so this request for 10 MiB comes back
        // 1105 bytes short.
        expectRead(10 * MiB);  // only what is left
        EXPECT_EQ(r.Read(out.data(), 1), 0);
    }
    {
        FILE_ReadBinStream r(Path("big.bin").c_str());
        r.Skip(-5);  // negative skips go to the end
        EXPECT_EQ(r.ReadPos(), r.Size());
        EXPECT_EQ(r.ReadDWORD(), 0u);
        FILE_ReadBinStream s(Path("big.bin").c_str());
        // The file has 30 MiB, so a skip of 40 MiB stops at its end.
        s.Skip(40 * MiB);
        EXPECT_EQ(s.ReadPos(), s.Size());
    }
}

TEST_F(Streams, UnbufferedReaderReadsAndSkips) {
    std::vector<uint8_t> data = Pattern(5000);
    WriteAll(Path("u.bin"), data);
    FileReadBinStream r(Path("u.bin").c_str());
    ASSERT_TRUE(r.IsOpen());
    EXPECT_EQ(r.Size(), 5000);
    uint8_t out[100];
    // Skip returns how far it really moved. After 4000 skipped and 100 read, 900 of the 5000 bytes
    // remain, which is what the second skip reports.
    EXPECT_EQ(r.Skip(4000), 4000);
    ASSERT_EQ(r.Read(out, 100), 100);
    EXPECT_EQ(std::memcmp(out, data.data() + 4000, 100), 0);
    EXPECT_EQ(r.Skip(5000), 900);
    EXPECT_EQ(r.Read(out, 1), 0);
    EXPECT_EQ(r.Skip(-1), 0);
    r.Close();
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.Size(), 0);
}

// A reader written against any stream steps over a record or goes back to
// its start with SetReadPos: both file readers follow it as the memory stream
// does, inside the buffer, beyond it, backwards and past either end.
TEST_F(Streams, FileReadersMoveToTheReadPositionSet) {
    const size_t MiB = 1 << 20;
    std::vector<uint8_t> data = Pattern(20 * MiB, 3);
    WriteAll(Path("seek.bin"), data);
    FILE_ReadBinStream buffered(Path("seek.bin").c_str());
    FileReadBinStream plain(Path("seek.bin").c_str());
    MemoryBinStream memory;
    memory.Write(data.data(), int(data.size()));
    BinStream* streams[] = {&buffered, &plain, &memory};
    for (BinStream* s : streams) {
        const int size = int(data.size());
        const int steps[] = {100, 40, 9 * int(MiB), 12, 3 * int(MiB), 0, size - 2, -7, size + 50};
        uint8_t out[4];
        for (int at : steps) {
            s->SetReadPos(at);
            const int want = std::min(std::max(at, 0), size);
            // File readers clamp the position to the file: -7 becomes 0 and size + 50 becomes
            // size. The memory stream is left out because it keeps the number as set.
            if (s != &memory) EXPECT_EQ(s->ReadPos(), want) << "set " << at;
            // Reading outside the range is not compared: at -7 the file readers stand at 0 and
            // have data, while the memory stream has none.
            if (at < 0 || at > size) continue;
            const int got = s->Read(out, 4);
            ASSERT_EQ(got, std::min(4, size - at)) << "at " << at;
            EXPECT_EQ(std::memcmp(out, data.data() + at, size_t(got)), 0) << "at " << at;
        }
    }
}

// The path "none" makes a writer that opens no file but still adds up the size, here 20 MiB plus
// 4. Its SaveAs creates no target and counts as no error.
TEST_F(Streams, NoneOnlyCounts) {
    FILE_WriteBinStream w("none", true);
    std::vector<uint8_t> data = Pattern(20 << 20);
    w.Write(data.data(), static_cast<int>(data.size()));
    w.WriteDWORD(1);
    EXPECT_EQ(w.Size(), (20 << 20) + 4);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(FileExists("none"));
    w.SaveAs(Path("target.bin").c_str());
    EXPECT_FALSE(FileExists(Path("target.bin")));
    EXPECT_EQ(FileWriteError().Code(), 0);
}

// A full buffer is not written until another byte needs the room, so the file is still empty after
// the first write. Size() covers both the bytes on disk and those still buffered, hence one more
// than the file holds.
TEST_F(Streams, AWriteOfExactlyOneBufferWaitsForTheNextWrite) {
    std::string p = Path("exact.bin");
    FILE_WriteBinStream w(p.c_str(), false);
    std::vector<uint8_t> data = Pattern(FILE_WriteBinStream::kBufferSize);
    w.Write(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(FileSizeOnDisk(p), 0);
    w.WriteBYTE(9);
    EXPECT_EQ(FileSizeOnDisk(p), FILE_WriteBinStream::kBufferSize);
    EXPECT_EQ(w.Size(), FILE_WriteBinStream::kBufferSize + 1);
    // Close writes out the last buffered byte and then resets the size to 0.
    w.Close();
    data.push_back(9);
    EXPECT_EQ(ReadAll(p), data);
    EXPECT_EQ(w.Size(), 0);
}

// A writer given a path already has its final place, so the name passed to SaveAs is ignored and
// other.bin must keep its two bytes.
TEST_F(Streams, ExplicitPathWritersWriteTheirFileAndSaveAsOnlyCloses) {
    std::vector<uint8_t> data = Pattern(3 * FILE_WriteBinStream::kBufferSize / 2 + 17);
    for (bool async : {false, true}) {
        std::string p = Path(async ? "a.bin" : "s.bin");
        std::string other = Path("other.bin");
        WriteAll(other, {5, 5});
        FILE_WriteBinStream w(p.c_str(), async);
        EXPECT_EQ(w.Path(), p);
        w.Write(data.data(), 100);
        // The first 100 bytes are still in the buffer when this larger block arrives. They have to
        // reach the file ahead of it, or the order would be lost.
        w.Write(data.data() + 100, static_cast<int>(data.size()) - 100);  // larger than the buffer
        w.SaveAs(other.c_str());
        // The asynchronous writer may still be busy after SaveAs, and ReadAll would then see a
        // partial file.
        WaitForAsyncWrites();
        EXPECT_EQ(ReadAll(p), data) << async;
        EXPECT_EQ(ReadAll(other), (std::vector<uint8_t>{5, 5}));
    }
    FileWriteBinStream u(Path("u.bin").c_str());
    u.Write(data.data(), 1234);
    EXPECT_EQ(u.Size(), 1234);
    u.SaveAs(Path("other.bin").c_str());
    EXPECT_EQ(ReadAll(Path("u.bin")), std::vector<uint8_t>(data.begin(), data.begin() + 1234));
    EXPECT_EQ(ReadAll(Path("other.bin")), (std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(FileWriteError().Code(), 0);
}

// Without a path the bytes go to a temporary file, and SaveAs puts that in place of the target,
// including one that already exists. No temporary file may be left in the data folder afterwards.
TEST_F(Streams, PathlessWritersCommitTheirOwnTemporaryFile) {
    std::string tempFolder = ProcessFolder() + "/data";
    std::vector<uint8_t> data = Pattern(100000, 3);
    for (bool async : {false, true}) {
        std::string target = Path(async ? "fa.bin" : "fs.bin");
        WriteAll(target, {1});
        FILE_WriteBinStream w(nullptr, async);
        EXPECT_TRUE(w.Path().empty());
        w.Write(data.data(), static_cast<int>(data.size()));
        w.SaveAs(target.c_str());
        FILE_ReadBinStream r(target.c_str());  // waits for the writer
        std::vector<uint8_t> back(data.size());
        ASSERT_EQ(r.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(data.size()));
        EXPECT_EQ(back, data);
    }
    FileWriteBinStream u(nullptr);
    u.Write(data.data(), 999);
    u.SaveAs(Path("u.bin").c_str());
    EXPECT_EQ(ReadAll(Path("u.bin")), std::vector<uint8_t>(data.begin(), data.begin() + 999));
    EXPECT_EQ(CountFiles(tempFolder, "tempfile.temp"), 0);
    EXPECT_EQ(FileWriteError().Code(), 0);
}

// The writers are used up inside the inner block, so they are destroyed before the real folder is
// put back. The plain file has to be removed first to free the name for the rename.
TEST_F(Streams, AFailedTemporaryFileIsRecordedAndMovesNothing) {
    // Put a plain file where the temporary files' folder is, so they cannot be created.
    GetTempFilePath();  // makes the folder
    std::string tempFolder = ProcessFolder() + "/data";
    std::string aside = ProcessFolder() + "/data.aside";
    ASSERT_EQ(std::rename(tempFolder.c_str(), aside.c_str()), 0);
    WriteAll(tempFolder, {0});
    std::string target = Path("keep.bin");
    WriteAll(target, {1, 2, 3});
    {
        FILE_WriteBinStream w(nullptr, true);
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(FileWriteError().Code(), 2);
        // A writer whose file could not be created still accepts data and counts it; the failure
        // shows in IsOpen() and in the recorded error.
        w.WriteDWORD(7);
        EXPECT_EQ(w.Size(), 4);
        // Takes the error from the constructor, so the code 2 checked next must come from SaveAs,
        // which records the target's name.
        FileWriteError().Take(nullptr);
        w.SaveAs(target.c_str());
        WaitForAsyncWrites();
        EXPECT_EQ(FileWriteError().Code(), 2);
        EXPECT_EQ(FileWriteError().Name(), target);
        FileWriteError().Take(nullptr);
        FileWriteBinStream u(nullptr);
        u.WriteDWORD(7);
        u.SaveAs(target.c_str());
        EXPECT_EQ(FileWriteError().Code(), 2);
        EXPECT_EQ(FileWriteError().Name(), target);
    }
    // The target still has its old bytes: a save with no temporary file behind it must not replace
    // or empty it.
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    std::remove(tempFolder.c_str());
    ASSERT_EQ(std::rename(aside.c_str(), tempFolder.c_str()), 0);
    FileWriteError().Take(nullptr);
}

TEST(BinStreamCounter, CountsWithoutStoring) {
    BinStreamCounter c;
    c.WriteDWORD(1);
    // A null source is fine because the counter never looks at the bytes; the total is 4 + 10 + 2.
    c.Write(nullptr, 10);
    c.WriteWORD(1);
    EXPECT_EQ(c.Size(), 16);
    EXPECT_EQ(c.WritePos(), 16);
    EXPECT_EQ(c.ReadPos(), 0);
    EXPECT_EQ(c.Data(), nullptr);
    // Read reports the full count requested but leaves the caller's memory alone, so the byte
    // keeps its value.
    uint8_t b = 0x5A;
    EXPECT_EQ(c.Read(&b, 1), 1);
    EXPECT_EQ(b, 0x5A);
    c.Close();
    EXPECT_EQ(c.Size(), 0);
}

// Text lines: breaks before a line are skipped, the last line comes with 0,
// and a full line keeps the byte after it for the next call.
TEST(ReadStreamLine, LinesBreaksAndFullBuffers) {
    // maxLength leaves out the terminator. With 3, "abcdef" comes as two full lines, and the break
    // left over gives a last, empty line with 0. A zero byte ends the text: "ab" is already the
    // last line, and "cd" is not delivered.
    struct Case {
        std::string bytes;
        int maxLength;
        std::vector<std::pair<std::string, int>> lines;
    };
    const Case cases[] = {
        {"ab\r\n\r\ncd", 16, {{"ab", 1}, {"cd", 0}}},
        {"abcdef\n", 3, {{"abc", 1}, {"def", 1}, {"", 0}}},
        {"abcd", 3, {{"abc", 1}, {"d", 0}}},
        {"", 8, {{"", 0}}},
        {"\n\n", 8, {{"", 0}}},
        {std::string("ab\0cd", 5), 8, {{"ab", 0}}},
    };
    for (const Case& c : cases) {
        MemoryBinStream s;
        s.Write(c.bytes.data(), static_cast<int>(c.bytes.size()));
        for (const auto& [text, result] : c.lines) {
            char buffer[17];
            // One byte longer than the largest maxLength, for the terminator. The filler makes a
            // missing or misplaced terminator show up in the comparison.
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(ReadStreamLine(s, buffer, c.maxLength), result) << c.bytes;
            EXPECT_EQ(std::string(buffer), text) << c.bytes;
        }
    }
}

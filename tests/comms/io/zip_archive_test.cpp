// ZIP archives: packing folders, unpacking archives, and archives built byte
// by byte here (stored entries, comments, unknown methods, hostile names).
#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comms/io/zip_archive.h"
#include "tests/support/zip_bytes.h"

namespace {

namespace fs = std::filesystem;
using comms::NamedBuffer;

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string t = (fs::temp_directory_path() / "zip_test_XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const char* rel) const { return (path / rel).string(); }
};

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing_support::BuildZip;
using testing_support::ZipEntry;

TEST(ZipArchive, FolderRoundTripAndKeptFolderName) {
    TempFolder t;
    std::string big;
    for (int i = 0; i < 200000; ++i) big += char('a' + (i * 7 + i / 13) % 26);
    WriteText(t / "Pens/Brush/one.txt", "first file");
    WriteText(t / "Pens/Brush/deep/two.bin", big);
    WriteText(t / "Pens/Brush/empty.txt", "");
    fs::create_directories(t / "Pens/Brush/nothing");
    const std::string zip = t / "out.penpack";
    std::vector<float> steps;
    static std::vector<float>* seen;
    seen = &steps;
    ASSERT_TRUE(comms::WriteZipArchive((t / "Pens/Brush").c_str(), zip.c_str(), true,
                                       [](float f) { seen->push_back(f); }));
    ASSERT_FALSE(steps.empty());
    EXPECT_FLOAT_EQ(steps.back(), 1.0f);
    EXPECT_FALSE(fs::exists(zip + ".part"));

    comms::SourceZip source(zip.c_str());
    ASSERT_TRUE(source.Ready);
    ASSERT_EQ(source.Names.count, 3);  // no entry for the empty folder
    for (const comms::cStr& name : source.Names) EXPECT_EQ(std::string(name.c_str()).rfind("Brush/", 0), 0u);
    EXPECT_EQ(source.Headers[0].versionMadeBy, 2836);
    EXPECT_EQ(source.Headers[0].method, 8);
    NamedBuffer b;
    ASSERT_TRUE(source.Load("brush\\DEEP\\two.bin", b));  // any case, either separator
    EXPECT_EQ(std::string(b.Data(), size_t(b.Size())), big);

    ASSERT_TRUE(comms::ExtractZipArchive(zip.c_str(), (t / "unpacked").c_str(), nullptr));
    EXPECT_EQ(ReadText(t / "unpacked/Brush/one.txt"), "first file");
    EXPECT_EQ(ReadText(t / "unpacked/Brush/deep/two.bin"), big);
    EXPECT_TRUE(fs::exists(t / "unpacked/Brush/empty.txt"));

    // Without the folder name the entries start inside it; an empty folder gives no archive.
    ASSERT_TRUE(comms::WriteZipArchive((t / "Pens/Brush").c_str(), (t / "flat.zip").c_str(), false, nullptr));
    comms::SourceZip flat((t / "flat.zip").c_str());
    ASSERT_TRUE(flat.Ready);
    bool found = false;
    for (const comms::cStr& name : flat.Names) found |= name == "one.txt";
    EXPECT_TRUE(found);
    EXPECT_FALSE(comms::WriteZipArchive((t / "Pens/Brush/nothing").c_str(), (t / "none.zip").c_str(), false, nullptr));
    EXPECT_FALSE(fs::exists(t / "none.zip"));
}

TEST(ZipArchive, CommentsStoredEntriesAndDamage) {
    TempFolder t;
    struct Case {
        const char* what;
        std::string bytes;
        bool extracts;
    } cases[] = {
        {"stored with comments",
         BuildZip({{"a.txt", "alpha", 0, "an entry comment"}, {"sub/b.txt", "beta", 0, ""}},
                  std::string(40, 'c')),
         true},
        {"unknown method", BuildZip({{"a.txt", "alpha", 0, ""}, {"b.txt", "beta", 12, ""}}), false},
        {"bad crc", BuildZip({{"a.txt", "alpha", 0, "", 1}}), false},
        {"parent part", BuildZip({{"../evil.txt", "x", 0, ""}}), false},
        {"parent inside", BuildZip({{"a.txt", "alpha"}, {"sub/../../evil.txt", "x"}}), false},
        {"absolute", BuildZip({{"/tmp/evil.txt", "x", 0, ""}}), false},
        {"backslash root", BuildZip({{"\\evil.txt", "x", 0, ""}}), false},
        {"drive letter", BuildZip({{"C:/evil.txt", "x", 0, ""}}), false},
        {"truncated", BuildZip({{"a.txt", "alpha", 0, ""}}).substr(0, 40), false},
        {"no end record", std::string(100, 'z'), false},
    };
    for (const Case& c : cases) {
        const std::string zip = t / "case.zip";
        WriteText(zip, c.bytes);
        const std::string folder = t / "out";
        fs::remove_all(folder);
        EXPECT_EQ(comms::ExtractZipArchive(zip.c_str(), folder.c_str(), nullptr), c.extracts) << c.what;
        EXPECT_FALSE(fs::exists(t / "evil.txt")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/evil.txt")) << c.what;
        if (c.extracts) {
            EXPECT_EQ(ReadText(folder + "/a.txt"), "alpha");
            EXPECT_EQ(ReadText(folder + "/sub/b.txt"), "beta");
        }
    }
    // A source over a damaged archive is not ready and loads nothing.
    WriteText(t / "bad.zip", "PK\x05\x06");
    comms::SourceZip bad((t / "bad.zip").c_str());
    NamedBuffer b;
    EXPECT_FALSE(bad.Ready);
    EXPECT_FALSE(bad.Load("a.txt", b));
}

TEST(ZipArchive, DeflateIsARawStream) {
    NamedBuffer in, out;
    const std::string text(5000, 'q');
    in.Set(text.data(), int(text.size()), "in");
    ASSERT_TRUE(comms::DeflateFileForZip(in, out));
    ASSERT_GT(out.Size(), 0);
    EXPECT_LT(out.Size(), 100);
    std::string back(text.size(), 0);
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(out.Data());
    z.avail_in = uInt(out.Size());
    z.next_out = reinterpret_cast<Bytef*>(back.data());
    z.avail_out = uInt(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    EXPECT_EQ(back, text);
}

// Deflate packs a long run of zeros a thousand to one: an archive of a few
// hundred kilobytes can hold an entry of hundreds of megabytes. The unpack
// weighs the whole before it writes a byte; a small package of the same
// kind still unpacks.
TEST(ZipArchive, AnArchiveThatUnpacksToFarMoreThanAPackageHoldsIsRefused) {
    TempFolder t;
    struct Case {
        const char* name;
        size_t zeros;
        bool unpacks;
    };
    for (const Case& c : {Case{"bomb", size_t(96) << 20, false}, Case{"small", size_t(4) << 20, true}}) {
        const std::string source = t / c.name;
        WriteText(source + "/zeros.bin", std::string(c.zeros, '\0'));
        const std::string zip = t / (std::string(c.name) + ".zip").c_str();
        ASSERT_TRUE(comms::WriteZipArchive(source.c_str(), zip.c_str(), false, nullptr)) << c.name;
        ASSERT_LT(fs::file_size(zip), c.zeros / 500) << c.name;
        const std::string into = t / (std::string(c.name) + "_out").c_str();
        for (bool skipping : {false, true}) {
            const bool unpacked = skipping ? comms::ExtractZipArchiveSkipping(zip.c_str(), into.c_str(), nullptr, nullptr)
                                           : comms::ExtractZipArchive(zip.c_str(), into.c_str(), nullptr);
            EXPECT_EQ(unpacked, c.unpacks) << c.name;
            EXPECT_EQ(fs::exists(into + "/zeros.bin"), c.unpacks) << c.name;
            EXPECT_EQ(comms::ZipUnpackRefusal().empty(), c.unpacks) << c.name;
            if (!c.unpacks) EXPECT_NE(comms::ZipUnpackRefusal().find("more than a package"), std::string::npos);
        }
    }
}

// ZIP64 records and directories of more than 65,535 entries are a form the
// reader does not take: refused plainly, nothing written.
TEST(ZipArchive, Zip64AndOverlongDirectoriesAreRefusedPlainly) {
    TempFolder t;
    const std::string plain = BuildZip({{"a/one.txt", "one"}, {"a/two.txt", "two"}});
    const size_t end = plain.size() - 22;
    std::string countsAtMost = plain;  // the end record's counts at "see ZIP64"
    countsAtMost.replace(end + 8, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    std::string locator = plain;       // a ZIP64 locator before the end record
    std::string record;
    testing_support::Le(record, 0x07064b50, 4), testing_support::Le(record, 0, 4), testing_support::Le(record, 0, 4),
        testing_support::Le(record, 0, 4), testing_support::Le(record, 1, 4);
    locator.insert(end, record);
    std::string sizes = plain;  // an entry's sizes at "see ZIP64"
    const size_t central = plain.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    sizes.replace(central + 20, 8, std::string(8, '\xFF'));
    std::vector<ZipEntry> many;
    for (int i = 0; i < 65536; ++i) many.push_back({"m/" + std::to_string(i), ""});
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"counts", countsAtMost, "it is a ZIP64 archive, a form packages may not use"},
        {"locator", locator, "it is a ZIP64 archive, a form packages may not use"},
        {"sizes", sizes, "it is a ZIP64 archive, a form packages may not use"},
        {"many", BuildZip(many), "it holds more than 65,535 entries"},
    };
    for (const auto& c : cases) {
        const std::string zip = t / (std::string(c.name) + ".zip").c_str();
        WriteText(zip, c.bytes);
        const std::string into = t / (std::string(c.name) + "_out").c_str();
        EXPECT_FALSE(comms::ExtractZipArchiveSkipping(zip.c_str(), into.c_str(), nullptr, nullptr)) << c.name;
        EXPECT_EQ(comms::ZipUnpackRefusal(), c.why) << c.name;
        EXPECT_FALSE(fs::exists(into)) << c.name;
    }
    // The same archive without the marks unpacks.
    WriteText(t / "plain.zip", plain);
    EXPECT_TRUE(comms::ExtractZipArchiveSkipping((t / "plain.zip").c_str(), (t / "plain_out").c_str(), nullptr, nullptr));
    EXPECT_EQ(ReadText(t / "plain_out/a/two.txt"), "two");
}

// Entries left out of an unpack are named with why; a link entry is left
// out whole, with no folder made for it.
TEST(ZipArchive, EntriesLeftOutAreNamedAndLinksLeaveNothing) {
    TempFolder t;
    ZipEntry link{"deep/inside/link", "/etc/passwd"};
    link.madeBy = 0x0314;
    link.external = 0120777u << 16;
    ZipEntry file{"kept/real.txt", "real"};
    file.madeBy = 0x0314;
    file.external = 0100644u << 16;
    const std::string zip = t / "mixed.zip";
    WriteText(zip, BuildZip({{"../up.txt", "x"}, {"/abs.txt", "x"}, {"a\\..\\..\\back.txt", "x"}, link, file,
                             {"other/skipped.txt", "x"}}));
    const std::string into = t / "out";
    ASSERT_TRUE(comms::ExtractZipArchiveSkipping(zip.c_str(), into.c_str(),
                                                 [](const char* name) { return std::string(name) != "other/skipped.txt"; },
                                                 nullptr));
    EXPECT_EQ(ReadText(t / "out/kept/real.txt"), "real");
    EXPECT_FALSE(fs::exists(t / "out/deep"));
    EXPECT_FALSE(fs::exists(t / "up.txt"));
    const std::vector<std::string> want = {
        "../up.txt: it would land outside the folder", "/abs.txt: it would land outside the folder",
        "a\\..\\..\\back.txt: it would land outside the folder", "deep/inside/link: it is a link",
        "other/skipped.txt: it lies in no folder the archive may fill"};
    EXPECT_EQ(comms::ZipRefusedEntries(), want);
    // Unpacked whole, an archive with a link is refused before anything is written.
    WriteText(t / "linked.zip", BuildZip({file, link}));
    EXPECT_FALSE(comms::ExtractZipArchive((t / "linked.zip").c_str(), (t / "whole").c_str(), nullptr));
    EXPECT_FALSE(fs::exists(t / "whole"));
}

// An unpack over a folder that holds files: a name that differs only in
// letter case replaces the file there, a temporary that a killed unpack left
// goes, and an entry that cannot be read stops the unpack with the entries
// before it in place and nothing half-written left.
TEST(ZipArchive, AnUnpackOverFilesTakesTheirCaseAndStopsCleanly) {
    TempFolder t;
    const std::string into = t / "into";
    WriteText(into + "/Brush/Pen.xml", "old pen");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = into + "/Brush/new.txt.quiltmp" + std::to_string(gone) + ".abcdef";
    WriteText(stale, "left by a killed unpack");
    ZipEntry bad{"Brush/bad.bin", "damaged"};
    bad.crcFix = 1;
    const std::string zip = t / "over.zip";
    WriteText(zip, BuildZip({{"brush/pen.xml", "new pen"}, {"Brush/new.txt", "new file"}, bad, {"Brush/after.txt", "late"}}));
    EXPECT_FALSE(comms::ExtractZipArchiveSkipping(zip.c_str(), into.c_str(), nullptr, nullptr));
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(into)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Brush", "Pen.xml", "new.txt"}));
    EXPECT_EQ(ReadText(into + "/Brush/Pen.xml"), "new pen");
    EXPECT_EQ(ReadText(into + "/Brush/new.txt"), "new file");
}

}  // namespace

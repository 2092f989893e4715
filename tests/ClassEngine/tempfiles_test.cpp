// Temporary file names of our own, and the removal of those a gone process left.
#include "ClassEngine/tempfiles.h"

#include "ClassEngine/asyncwrite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/ClassEngine/file_fixture.h"

namespace fs = std::filesystem;

namespace {

// The id of a process that has ended (and been reaped).
long GonePid() {
    pid_t pid = 0;
    char name[] = "true";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

TEST(TempFiles, NamesOfOurOwnCarryTheProcessId) {
    const struct {
        const char* name;
        bool ours;
        long pid;
    } cases[] = {
        {"Options.xml.quiltmp4242.aB3xYz", true, 4242},
        {"a.quiltmp1.000000", true, 1},
        {"tempfile.temp.4242.17", true, 4242},
        {"tempfile.temp.7.1", true, 7},
        {"Options.xml", false, 0},
        {"Options.xml.quiltmp.aB3xYz", false, 0},      // no process id
        {"Options.xml.quiltmp4242.aB3xY", false, 0},   // five characters
        {"Options.xml.quiltmp4242.aB3x-z", false, 0},  // not mkstemp's characters
        {"Options.xml.quiltmp0.aB3xYz", false, 0},
        {"Options.xml.quilsave~3", false, 0},
        {"tempfile.temp", false, 0},
        {"tempfile.temp.4242", false, 0},
        {"tempfile.temp.4242.", false, 0},
        {"tempfile.temp.x.1", false, 0},
        {"tempfile.temp.4242.1b", false, 0},
        {"tempfile.temp.99999999999.1", false, 0},  // no such process id
    };
    for (const auto& c : cases) {
        long pid = 0;
        EXPECT_EQ(tempfiles::IsTemporaryName(c.name, &pid), c.ours) << c.name;
        if (c.ours) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
}

TEST(TempFiles, EachTemporaryIsNewBesideItsTargetWithTheUsualPermissions) {
    const std::string dir = testing_support::FreshFolder("tempfiles_beside");
    const std::string target = dir + "/Options.xml";
    std::string a, b;
    const int fa = tempfiles::CreateBeside(target, &a);
    const int fb = tempfiles::CreateBeside(target, &b);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path(), fs::path(dir));
    EXPECT_EQ(a.rfind(target + ".quiltmp", 0), 0u);
    long pid = 0;
    EXPECT_TRUE(tempfiles::IsTemporaryName(fs::path(a).filename().c_str(), &pid));
    EXPECT_EQ(pid, long(getpid()));
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(fstat(fa, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(fcntl(fa, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fa);
    close(fb);
    EXPECT_EQ(tempfiles::CreateBeside(dir + "/missing/Options.xml", &a), -1);
}

TEST(TempFiles, StartUpRemovesOnlyTheTemporariesOfGoneProcesses) {
    const long gone = GonePid();
    ASSERT_GT(gone, 0);
    ASSERT_TRUE(tempfiles::ProcessIsGone(gone));
    EXPECT_FALSE(tempfiles::ProcessIsGone(getpid()));
    EXPECT_FALSE(tempfiles::ProcessIsGone(1));

    const fs::path root = testing_support::FreshFolder("tempfiles_sweep");
    const std::string g = std::to_string(gone), me = std::to_string(getpid());
    const fs::path stale[] = {
        root / ("tempfile.temp." + g + ".3"),
        root / ("Options.xml.quiltmp" + g + ".Ab12Cd"),
        root / "Xmls" / ("Settings.xml.quiltmp" + g + ".zzzzzz"),
        root / "a" / "b" / "c" / ("deep.qx.quiltmp" + g + ".000000"),
    };
    const fs::path kept[] = {
        root / ("tempfile.temp." + me + ".1"),            // ours, still writing
        root / ("Options.xml.quiltmp" + me + ".Ab12Cd"),  // ours
        root / "Options.xml.quiltmp1.Ab12Cd",             // a live process
        root / "Options.xml",
        root / ("notes.quiltmp" + g),
        root / ("tempfile.temp." + g),
    };
    for (const auto& p : stale) Touch(p);
    for (const auto& p : kept) Touch(p);
    // A linked folder is not entered.
    const fs::path outside = testing_support::FreshFolder("tempfiles_outside");
    Touch(outside / ("tempfile.temp." + g + ".9"));
    fs::create_directory_symlink(outside, root / "linked");
    // A folder of our naming is not a temporary file.
    fs::create_directories(root / ("dir.quiltmp" + g + ".Ab12Cd"));

    std::string engineStyle = root.string() + "\\";
    EXPECT_EQ(tempfiles::RemoveStaleTemporaries(engineStyle.c_str()), 4);
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(outside / ("tempfile.temp." + g + ".9")));
    EXPECT_TRUE(fs::is_directory(root / ("dir.quiltmp" + g + ".Ab12Cd")));
    EXPECT_EQ(tempfiles::RemoveStaleTemporaries((root / "none").c_str()), 0);
    EXPECT_EQ(tempfiles::RemoveStaleTemporaries(""), 0);
}

// A save to a folder outside the user data folder (another file system)
// that was killed leaves its copy beside the target: the next save of that
// target removes it, and nothing of another target or a live process.
TEST(TempFiles, ASaveRemovesTheLeftoversOfItsOwnTarget) {
    const long gone = GonePid();
    ASSERT_GT(gone, 0);
    const fs::path root = testing_support::FreshFolder("tempfiles_target");
    const std::string g = std::to_string(gone), me = std::to_string(getpid());
    const fs::path stale[] = {root / ("scene.qx.quiltmp" + g + ".Ab12Cd"), root / ("scene.qx.quiltmp" + g + ".000000")};
    const fs::path kept[] = {
        root / ("other.qx.quiltmp" + g + ".Ab12Cd"),     // another target
        root / ("scene.qx.quiltmp" + me + ".Ab12Cd"),    // this process, still writing
        root / "scene.qx.quiltmp1.Ab12Cd",               // a live process
        root / ("my scene.qx.quiltmp" + g + ".Ab12Cd"),  // a name that ends like it
        root / "scene.qx",
    };
    for (const auto& p : stale) Touch(p);
    {
        std::ofstream big(stale[0], std::ios::binary);
        big << std::string(1 << 20, 'q');
    }
    for (const auto& p : kept) Touch(p);
    std::string temp;
    const int fd = tempfiles::CreateBeside((root / "scene.qx").string(), &temp);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_EQ(tempfiles::RemoveStaleTemporariesOf((root / "missing" / "scene.qx").string()), 0);
    // A save written elsewhere (the user data folder) and moved onto the
    // target removes them too.
    for (const auto& p : stale) Touch(p);
    const fs::path elsewhere = fs::path(testing_support::FreshFolder("tempfiles_elsewhere")) / "written.part";
    Touch(elsewhere);
    ASSERT_TRUE(MoveFileOntoTarget(elsewhere.c_str(), (root / "scene.qx").c_str()));
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace

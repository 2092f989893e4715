// The session ends under the program after a paint stroke: the display
// server goes away, or the system asks the program to end. Nobody is left to
// answer the exit question, so the program keeps the changed scene in the
// crash backup that the next start offers to load, and ends by itself with
// exit code 0: no crash, no crash report, no hang on the dead connection.
// The real program, in a display server of its own, painted with real X
// events as a person paints.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/road/road_driver.h"
#include "tests/app/road/x_session.h"
#include "tests/support/temp_files.h"
#include "tests/support/sphere_obj.h"

namespace {


enum class End { DisplayGone, TerminatedAndDisplayGone, HungUp };

struct SessionEnd {
    const char* name;
    End end;
};
void PrintTo(const SessionEnd& e, std::ostream* out) { *out << e.name; }

// The last lines of a log, for a failure message.
std::string Tail(const std::string& text, size_t lines = 15) {
    size_t at = text.size();
    for (size_t n = 0; at > 0 && n <= lines; --at)
        if (text[at - 1] == '\n') ++n;
    return text.substr(at);
}

class SessionEndsAfterAStroke : public ::testing::TestWithParam<SessionEnd> {
protected:
    void SetUp() override {
        const std::string missing = road::XSession::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        if (!road::FileExists(program)) GTEST_SKIP() << "no program at " << program;
        user = testing_support::MakeTempDir("quil_session_end_");
    }
    void TearDown() override {
        if (!user.empty()) testing_support::RemoveTree(user);
    }
    const std::string program = std::string(QUIL_APP_DIR) + "/QuillomGLS";
    std::string user;
};

TEST_P(SessionEndsAfterAStroke, KeepsTheSceneAndEndsCleanly) {
    const std::string obj = user + "/sphere.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    road::XSession x(user);
    ASSERT_TRUE(x.StartDisplay()) << "no display server";
    ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
    ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
    int g[4] = {0, 0, 0, 0};
    ASSERT_TRUE(road::XSession::WaitFor(10000, [&] { return x.WindowCount() == 1 && x.Geometry(g); }));
    const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2;
    road::XShot shot;
    ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(shot) && !road::IsBackground(shot.At(cx, cy)); }));
    road::Pause(1000);
    road::XShot before;
    ASSERT_TRUE(x.Shot(before));
    x.Drag(cx - 120, cy, cx + 120, cy, 24);
    x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
    // The session ends once the stroke shows (a busy machine may take a
    // while to paint it; until then there is no change to keep).
    int ridge = 0;
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] {
        return x.Shot(shot) && (ridge = road::RidgeColumns(before, shot, cx - 100, cx + 100, cy, 6)) > 150;
    })) << "the stroke never showed: " << ridge << " of 201 columns changed";
    road::Pause(500);
    ASSERT_TRUE(x.ProgramAlive());

    switch (GetParam().end) {
    case End::DisplayGone:
        x.EndDisplayServer();
        break;
    case End::TerminatedAndDisplayGone:  // a session manager's end: the program asked, the server gone at once
        x.SignalProgram(SIGTERM);
        x.EndDisplayServer();
        break;
    case End::HungUp:
        x.SignalProgram(SIGHUP);
        break;
    }
    int status = 0;
    ASSERT_TRUE(x.WaitProgramEnd(30000, &status)) << "the program did not end:\n" << Tail(log());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << "\n" << Tail(road::ReadText(user + "/out.log"));

    // The stroke is kept: a scene file ("MESH", stored little-endian).
    const std::string backup = road::ReadText(user + "/AutoBackupOnCrash.qx");
    EXPECT_EQ(backup.substr(0, 4), "HSEM") << "no crash backup of " << backup.size() << " bytes";
    EXPECT_GT(backup.size(), 1000u);
    std::vector<std::string> reports;
    for (const std::string& name : road::XSession::TreeOf(user))
        if (name.find("!!crash!!") != std::string::npos || name.find("crash.txt") != std::string::npos)
            reports.push_back(name);
    EXPECT_TRUE(reports.empty()) << reports.front();
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndsAfterAStroke,
                         ::testing::Values(SessionEnd{"DisplayGone", End::DisplayGone},
                                           SessionEnd{"TerminatedAndDisplayGone", End::TerminatedAndDisplayGone},
                                           SessionEnd{"HungUp", End::HungUp}),
                         [](const ::testing::TestParamInfo<SessionEnd>& info) { return std::string(info.param.name); });

}  // namespace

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
#include "ui/options/option_values.h"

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

// The display goes after the work was saved once and painted on again; the
// next start offers the backup, and "Load" brings the work back as the work
// of its own scene: the title names that scene as changed, Ctrl+S writes its
// file (no dialog, nothing into the backup), the window's close ends the run
// with nothing to ask, and the start after that offers nothing and shows
// both strokes from the scene's own file.
class WorkKeptWhenTheDisplayGoes : public SessionEndsAfterAStroke {};

TEST_F(WorkKeptWhenTheDisplayGoes, LoadedSavedAndClosedItIsInItsOwnSceneAndNothingIsOfferedAgain) {
    const std::string obj = user + "/sphere.obj", qx = user + "/s.qx", backup = user + "/AutoBackupOnCrash.qx";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    const auto log = [&] { return road::ReadText(user + "/Log.txt"); };
    const ui::opt::GeneralPenOptions pen;  // the pen as the program starts
    const road::ScreenColour want(pen.Color);
    // The pixels of row y from x0 to x1 that show the pen's colour.
    const auto covered = [&](const road::XShot& shot, int x0, int x1, int y) {
        int n = 0;
        for (int px = x0; px <= x1; ++px) n += road::Shot::Distance(shot.At(px, y), want) <= 12 ? 1 : 0;
        return n;
    };
    int g[4] = {0, 0, 0, 0};
    const auto window = [&](road::XSession& x) {
        return road::XSession::WaitFor(30000, [&] { return x.WindowCount() == 1 && x.Geometry(g) && g[2] >= 640; });
    };
    // A drag across row y, then the pointer away; true once the row shows
    // the pen's colour along the stroke.
    const auto paintRow = [&](road::XSession& x, int cx, int y) {
        x.Drag(cx - 120, y, cx + 120, y, 24);
        x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
        road::XShot shot;
        return road::XSession::WaitFor(20000, [&] { return x.Shot(shot) && covered(shot, cx - 100, cx + 100, y) > 190; });
    };

    // The model imported, painted, saved as s.qx through the dialog,
    // painted again; then the display server goes.
    {
        road::XSession x(user);
        ASSERT_TRUE(x.StartDisplay()) << "no display server";
        ASSERT_TRUE(x.StartProgram(program, {obj}, user)) << road::ReadText(user + "/out.log");
        ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return log().find("Loaded mesh file") != std::string::npos; }));
        ASSERT_TRUE(x.AnswerBox({"Return"})) << "the import question";
        ASSERT_TRUE(window(x));
        const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2;
        road::XShot shot;
        ASSERT_TRUE(road::XSession::WaitFor(15000, [&] { return x.Shot(shot) && !road::IsBackground(shot.At(cx, cy)); }));
        road::Pause(1500);
        x.Chord({"2"});  // the unlit colour view: the paint shows as it is
        road::Pause(1500);
        ASSERT_TRUE(paintRow(x, cx, cy)) << "the first stroke never showed";
        x.Chord({"Control_L", "s"});
        ASSERT_TRUE(x.SaveAsNamed(qx)) << "no save dialog";
        ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return x.Title().rfind("s.qx - ", 0) == 0; })) << x.Title();
        ASSERT_TRUE(paintRow(x, cx, cy + 60)) << "the second stroke never showed";
        ASSERT_TRUE(road::XSession::WaitFor(10000, [&] { return x.Title().rfind("s.qx* - ", 0) == 0; })) << x.Title();
        x.EndDisplayServer();
        int status = 0;
        ASSERT_TRUE(x.WaitProgramEnd(30000, &status)) << "the program did not end:\n" << Tail(log());
    }
    const std::string saved = road::ReadText(qx);
    ASSERT_EQ(road::ReadText(backup).substr(0, 4), "HSEM") << "no crash backup";

    // The next start offers the backup: "Load" (the first button).
    {
        road::XSession x(user);
        ASSERT_TRUE(x.StartDisplay()) << "no display server";
        ASSERT_TRUE(x.StartProgram(program, {}, user)) << road::ReadText(user + "/out.log");
        ASSERT_TRUE(x.AnswerBox({"Return"})) << "the backup was not offered:\n" << Tail(log());
        EXPECT_NE(log().find("The box \"AutoBackup\" waits"), std::string::npos) << Tail(log());
        ASSERT_TRUE(window(x));
        // The title names the scene the work came from, as changed.
        ASSERT_TRUE(road::XSession::WaitFor(30000, [&] { return x.Title().rfind("s.qx* - ", 0) == 0; })) << x.Title();
        road::Pause(1500);
        x.Chord({"Control_L", "s"});
        ASSERT_TRUE(road::XSession::WaitFor(20000, [&] { return x.Title().rfind("s.qx - ", 0) == 0; })) << x.Title();
        EXPECT_FALSE(x.WindowShown("Save As"));
        EXPECT_NE(road::ReadText(qx), saved) << "Ctrl+S did not write the scene's own file";
        EXPECT_FALSE(road::FileExists(backup)) << "the saved work's backup is still there";
        // The window's close: nothing is changed, nothing is asked.
        x.Chord({"Alt_L", "F4"});
        int status = 0;
        ASSERT_TRUE(x.WaitProgramEnd(30000, &status)) << "the program did not end:\n" << Tail(log());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
    EXPECT_FALSE(road::FileExists(backup));

    // Started again with the scene: no backup is offered (the first frame
    // would ask before the scene opens), and the scene holds both strokes.
    {
        road::XSession x(user);
        ASSERT_TRUE(x.StartDisplay()) << "no display server";
        // The run's own log alone.
        std::filesystem::remove(user + "/Log.txt");
        ASSERT_TRUE(x.StartProgram(program, {qx}, user)) << road::ReadText(user + "/out.log");
        ASSERT_TRUE(road::XSession::WaitFor(30000, [&] { return log().find("Loading: done") != std::string::npos; }))
            << Tail(log());
        ASSERT_TRUE(window(x));
        const int cx = g[0] + g[2] / 2, cy = g[1] + g[3] / 2;
        road::Pause(2000);
        x.Chord({"2"});
        x.MoveTo(g[0] + 60, g[1] + g[3] - 60);
        road::XShot shot;
        int first = 0, second = 0;
        road::XSession::WaitFor(15000, [&] {
            if (!x.Shot(shot)) return false;
            first = covered(shot, cx - 100, cx + 100, cy), second = covered(shot, cx - 100, cx + 100, cy + 60);
            return first > 190 && second > 190;
        });
        EXPECT_GT(first, 190) << "the first stroke is not in s.qx";
        EXPECT_GT(second, 190) << "the stroke painted after the save is not in s.qx";
        EXPECT_EQ(log().find("waits for its answer"), std::string::npos) << Tail(log());
        EXPECT_EQ(x.Title().rfind("s.qx - ", 0), 0u) << x.Title();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndsAfterAStroke,
                         ::testing::Values(SessionEnd{"DisplayGone", End::DisplayGone},
                                           SessionEnd{"TerminatedAndDisplayGone", End::TerminatedAndDisplayGone},
                                           SessionEnd{"HungUp", End::HungUp}),
                         [](const ::testing::TestParamInfo<SessionEnd>& info) { return std::string(info.param.name); });

}  // namespace

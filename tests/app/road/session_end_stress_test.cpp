// The session ends under the program at any moment of a stroke: while the
// button is held, in the frame of the release, in the frames of the redraw
// after it. Once the display connection is gone no frame runs any more, so
// whatever the frames had not yet done by then is never done; what the
// session's end keeps (the crash backup the next start offers) must hold
// the stroke all the same. The real program in this process, one start, many
// strokes: after each stroke's chosen moment the test runs what the session's
// end runs, as the window layer does when it finds the connection lost (the
// display itself can be lost only once in a process; the road test of a real
// display ending is beside this one).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scene/draw/exit_confirm.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "tests/support/sphere_obj.h"
#include "tests/support/temp_files.h"

namespace {

using road::Post;
using road::Script;

class SessionEndsAtAnyMoment : public road::ProgramRun {};

// A stroke of 24 moves, in one of two forms: over six frames (the press with
// the first moves, four frames of moves, the last moves with the release),
// or whole in one frame (a busy machine's frame takes all input since the
// last one at once); then three frames of rest, the redraw after it. The
// session ends after each frame of each form in turn.
constexpr int kMoves = 24, kRestFrames = 3, kRepeats = 2;
constexpr int kForms[] = {6, 1};

TEST_F(SessionEndsAtAnyMoment, TheBackupHoldsTheStrokeAtEveryMomentOfItAndOfItsRedraw) {
    const std::string obj = user + "/ball.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    const std::string backup = user + "/AutoBackupOnCrash.qx";
    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    int centre[2] = {0, 0};
    std::string previous;  // the last kept backup's bytes
    struct Strike {
        int trial, moment;
        std::string why;
    };
    std::vector<Strike> strikes;
    int runs = 0;

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    road::Chord(*script, {'2'});  // the unlit view: the paint shows as it is
    script->Wait(3);
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        // The scene as loaded is what a kept stroke must differ from.
        scene::KeepSceneForNextStart();
        previous = testing_support::ReadFile(backup);
        scene::ClearSceneModified();
    });
    struct Trial {
        int strokeFrames, moment;
    };
    std::vector<Trial> trials;
    for (int repeat = 0; repeat < kRepeats; ++repeat)
        for (int frames : kForms)
            for (int moment = 0; moment < frames + kRestFrames; ++moment) trials.push_back({frames, moment});
    for (size_t trial = 0; trial < trials.size(); ++trial) {
        const int frames = trials[trial].strokeFrames, moment = trials[trial].moment, perFrame = kMoves / frames;
        // Each stroke on a row of its own: it paints texels no stroke before
        // it painted.
        auto row = [&centre, trial] { return centre[1] - 100 + 8 * int(trial); };
        auto x = [&centre](int step) { return centre[0] - 80 + 7 * step; };
        script->Do([&, row, x] { Post(win32::WM_MOUSEMOVE, 0, x(0), row()); });
        script->Wait(1);
        for (int frame = 0; frame < frames + kRestFrames; ++frame) {
            script->Do([&, row, x, frame, frames, perFrame] {
                if (frame == 0) Post(win32::WM_LBUTTONDOWN, 1, x(0), row());
                if (frame < frames)
                    for (int step = perFrame * frame + 1; step <= perFrame * (frame + 1); ++step)
                        Post(win32::WM_MOUSEMOVE, 1, x(step), row());
                if (frame == frames - 1) Post(win32::WM_LBUTTONUP, 0, x(kMoves), row());
            });
            if (frame != moment) continue;
            // The frame after: its step took the input posted just before,
            // as the last frame before the connection went; then the
            // session's end.
            script->Do([&, trial] {
                ++runs;
                std::remove(backup.c_str());
                const bool kept = scene::KeepSceneForNextStart();
                const std::string bytes = testing_support::ReadFile(backup);
                std::string why;
                if (!kept || bytes.empty())
                    why = "no crash backup";
                else if (bytes.substr(0, 4) != "HSEM" || bytes.size() < 1000)
                    why = "a backup of " + std::to_string(bytes.size()) + " bytes that is no scene";
                else if (bytes == previous)
                    why = "the backup holds the scene as it was before the stroke";
                if (!why.empty()) strikes.push_back({int(trial), trials[trial].moment, why});
                if (!bytes.empty()) previous = bytes;
                // The next stroke starts from a kept scene, as after a save.
                scene::ClearSceneModified();
            });
        }
    }
    ASSERT_EQ(Run(obj, script), 0);
    ASSERT_EQ(Script::stoppedAt, Script::stepCount) << "the script stopped at step " << Script::stoppedAt;
    EXPECT_EQ(runs, int(trials.size()));
    std::string report;
    for (const Strike& s : strikes) {
        const int frames = trials[size_t(s.trial)].strokeFrames;
        report += "stroke " + std::to_string(s.trial + 1) + " (" + std::to_string(frames) + " frames), after " +
                  (s.moment < frames ? "stroke frame " + std::to_string(s.moment + 1)
                                     : "redraw frame " + std::to_string(s.moment - frames + 1)) +
                  ": " + s.why + "\n";
    }
    EXPECT_TRUE(strikes.empty()) << strikes.size() << " of " << runs << " session ends lost the stroke:\n" << report;
}

}  // namespace

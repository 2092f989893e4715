/*
 * Checks small helpers: the finite test for vectors, the upper-case copy and the restart of the
 * autosave timer, whose effect is observed through app::AutosaveDue.
 */
#include "ui/options/small_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/startup/app_main.h"

namespace {

TEST(SmallRoutines, FiniteVectorsAndUpperCaseCopies) {
    // The largest finite values of either sign must still pass; an infinity or NaN in one
    // component is enough to fail.
    constexpr float kMax = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v[3];
        bool finite;
    } cases[] = {{{0, kMax, -kMax}, true}, {{0, inf, 0}, false}, {{0, 0, -inf}, false}, {{std::nanf(""), 0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(ui::IsFiniteVec3(c.v), c.finite) << c.v[0] << " " << c.v[1];

    EXPECT_STREQ(ui::UpperCaseCopy(comms::cStr("Ctrl+Rmb")).text, "CTRL+RMB");
    // Only a to z change: the characters just outside that range and a byte above 127 stay as they
    // are.
    EXPECT_STREQ(ui::UpperCaseCopy(comms::cStr("az{`\xe9")).text, "AZ{`\xe9");
    const comms::cStr original("keep");
    ui::UpperCaseCopy(original);
    EXPECT_STREQ(original.text, "keep");
}

TEST(SmallRoutines, RestartingTheAutosaveTimerStartsTheIntervalAgain) {
    app::ResetFrameState();
    const uint32_t start = 1000000;
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, start, nullptr));  // the interval starts
    ui::RestartAutosaveTimer();
    // The restart takes no time argument, so the clock value it stored is read back and the later
    // times are counted from it.
    const uint32_t restarted = app::Frame().autosaveClock;
    // One minute after the restart it is due, and not before.
    int remaining = -1;
    // Times are in milliseconds, the interval in minutes and the remainder in seconds: 60000 -
    // 59000 leaves 1.
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, restarted + 59000, &remaining));
    EXPECT_EQ(remaining, 1);
    EXPECT_TRUE(app::AutosaveDue(true, true, 1.0f, restarted + 60001, nullptr));
    app::ResetFrameState();
}

}  // namespace

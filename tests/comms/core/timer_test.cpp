/*
 * Checks frame timing, the frame rate and the stopwatch against a clock that moves only when a
 * test moves it. The fixture installs that clock and resets the timer around each test, and Frame
 * steps the clock before it acquires a frame. Leaving the inactive state restarts the timer's
 * clock, which the pause tests rely on. The stopwatch test installs and removes the fake clock
 * itself, and the last test reads the real one.
 */
#include "comms/core/timer.h"

#include <gtest/gtest.h>

#include "comms/core/winmain.h"

namespace {

double fakeNow = 0;
double FakeClock() { return fakeNow; }

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set and installed before the state calls, so a time they read is the fake
        // one.
        fakeNow = 1000.0;
        comms::SetTimeSource(FakeClock);
        comms::cWinMain_SetInactive(false);
        comms::cTimer::Reset();
    }
    void TearDown() override {
        comms::cWinMain_SetInactive(false);
        comms::cTimer::Reset();
        comms::SetTimeSource(nullptr);
    }
    static void Frame(double seconds) {
        fakeNow += seconds;
        comms::cTimer::Acquire();
    }
};

// The first Acquire after a reset has no earlier frame to measure from, so it gives zero.
TEST_F(TimerTest, FirstFrameIsZeroThenFramesAdvance) {
    comms::cTimer::Acquire();
    EXPECT_FLOAT_EQ(comms::cTimer::GetFrameTime(), 0.0f);
    Frame(0.020);
    EXPECT_NEAR(comms::cTimer::GetFrameTime(), 0.020, 1e-6);
    EXPECT_NEAR(comms::cTimer::GetFrameTimeMs(), 20.0, 1e-3);
    EXPECT_NEAR(comms::cTimer::GetTotalTime(), 0.020, 1e-6);
    EXPECT_NEAR(comms::cTimer::GetRealTime(), 0.020, 1e-6);
}

TEST_F(TimerTest, TimeScaleHalvesFrameAndTotal) {
    comms::cTimer::SetTimeScale(0.5f);
    comms::cTimer::Acquire();
    const float before = comms::cTimer::GetTotalTime();
    Frame(0.020);
    EXPECT_NEAR(comms::cTimer::GetFrameTime(), 0.010, 1e-6);
    EXPECT_NEAR(comms::cTimer::GetTotalTime() - before, 0.010, 1e-6);
}

TEST_F(TimerTest, TenSecondsInactiveGiveAZeroFrame) {
    comms::cTimer::Acquire();
    Frame(0.016);
    comms::cWinMain_SetInactive(true);
    // The clock moves without a frame here, so the next Acquire meets the whole ten-second gap at
    // once.
    fakeNow += 10.0;
    comms::cTimer::Acquire();  // a frame drawn while inactive
    EXPECT_FLOAT_EQ(comms::cTimer::GetFrameTime(), 0.0f);
    comms::cWinMain_SetInactive(false);  // restarts the clock
    EXPECT_FLOAT_EQ(comms::cTimer::GetFrameTime(), 0.0f);
    const float total = comms::cTimer::GetTotalTime();
    Frame(0.016);
    EXPECT_NEAR(comms::cTimer::GetFrameTime(), 0.016, 1e-6);
    EXPECT_NEAR(comms::cTimer::GetTotalTime(), total + 0.016, 1e-5);
    // Only the two 0.016 s frames count, about 0.032 s in all; the ten seconds must not leak in.
    EXPECT_LT(comms::cTimer::GetTotalTime(), 1.0f);
}

TEST_F(TimerTest, ClockRunningBackwardsGivesZeroNotNegative) {
    comms::cTimer::Acquire();
    // The clock goes from 1000.0 to 999.5, and the negative step is clamped for both the frame and
    // the total.
    Frame(-0.5);
    EXPECT_FLOAT_EQ(comms::cTimer::GetFrameTime(), 0.0f);
    EXPECT_FLOAT_EQ(comms::cTimer::GetTotalTime(), 0.0f);
}

TEST_F(TimerTest, FpsStaysZeroForTheFirstHundredFrames) {
    comms::cTimer::Acquire();  // starts the window
    for (int i = 0; i < 99; ++i) {
        Frame(0.010);
        ASSERT_EQ(comms::cTimer::GetFps(), 0.0f) << "frame " << i;
    }
    // The hundredth frame completes the window: 100 frames over 1.0 s give 100.
    Frame(0.010);
    EXPECT_NEAR(comms::cTimer::GetFps(), 100.0, 1e-3);
}

TEST_F(TimerTest, FpsAtAFewFramesASecondCountsOverTime) {
    comms::cTimer::Acquire();
    // Slow frames close the window by time, not by count: four of 0.25 s fill one second and give
    // 4, and a single 3 s frame gives 1/3. The lengths are exact in binary, so the sums reach the
    // second without rounding. Each row starts where the last one closed its window.
    const struct {
        double frame;
        int frames;
        float fps;
    } rates[] = {{0.25, 4, 4.0f}, {0.5, 2, 2.0f}, {0.125, 8, 8.0f}, {3.0, 1, 1.0f / 3}};
    for (const auto& r : rates) {
        for (int i = 0; i < r.frames; ++i) Frame(r.frame);
        EXPECT_NEAR(comms::cTimer::GetFps(), r.fps, 1e-3) << r.frame;
    }
}

TEST_F(TimerTest, PauseDoesNotCountInTheFpsWindow) {
    comms::cTimer::Acquire();
    for (int i = 0; i < 50; ++i) Frame(0.020);
    comms::cWinMain_SetInactive(true);
    Frame(5.0);  // frames while paused keep the window's elapsed time
    Frame(5.0);
    comms::cWinMain_SetInactive(false);
    for (int i = 0; i < 50; ++i) Frame(0.020);
    // The running frames last 0.020 s each, which is 50 a second; counting the ten paused seconds
    // would pull the rate below that.
    EXPECT_NEAR(comms::cTimer::GetFps(), 50.0, 0.5);
}

TEST(Stopwatch, AveragesOverItsWindow) {
    fakeNow = 5.0;
    comms::SetTimeSource(FakeClock);
    // With a window of 0, a single Stop is enough to give an average.
    comms::cStopwatch single(0);
    EXPECT_FALSE(single.Stop());  // not running
    single.Start();
    fakeNow += 0.25;
    EXPECT_TRUE(single.Stop());
    EXPECT_NEAR(single.averageSeconds, 0.25, 1e-6);
    EXPECT_NEAR(single.averageMs, 250.0, 1e-3);

    comms::cStopwatch ten(10);
    for (int i = 1; i <= 10; ++i) {
        ten.Start();
        ten.Start();  // a second Start while running changes nothing
        fakeNow += 0.001 * i;
        EXPECT_EQ(ten.Stop(), i == 10) << i;
    }
    // The samples are 1 to 10 ms, 55 ms in all, so the mean is 5.5. The full window is then
    // emptied for the next round.
    EXPECT_NEAR(ten.averageMs, 5.5, 1e-3);
    EXPECT_EQ(ten.samples.count, 0);
    comms::SetTimeSource(nullptr);
}

// This needs the real time source, so the tests above must have put it back with a null source.
TEST(Clock, RealClockIsMonotonic) {
    double a = comms::GetTime();
    double b = comms::GetTime();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0);
}

}  // namespace

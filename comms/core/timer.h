#pragma once
// The engine's time base: the clock, the frame timer and stopwatches.

#include <cstdint>

#include "comms/core/list.h"

namespace comms {

// Seconds on the monotonic clock. Safe from any thread.
double GetTime();
// Replaces the clock (tests step time by hand); null restores the real one.
void SetTimeSource(double (*source)());

// The frame timer, stepped once per frame. Frame time is scaled by the time
// scale and is 0 for the first frame after the application was inactive, so a
// stay in the background never shows up as one long frame.
class cTimer {
public:
    static void Acquire();
    static void SetTimeScale(float scale);
    static float GetTimeScale();
    static float GetFrameTime();     // seconds
    static float GetFrameTimeMs();
    static float GetTotalTime();     // seconds
    static float GetTotalTimeMs();
    static double GetTotalTimeD();
    static float GetRealTime();      // the real total, seconds
    static float GetFps();           // over 100 frames or one second, whichever ends first; 0 before
    // The first pause flag: set while the application is inactive.
    static bool GetPause();
    // True while either pause flag is set (nothing sets the second one yet).
    static bool IsPaused();
    // Back to the state before the first Acquire (time scale 1).
    static void Reset();
};

// Measures the average duration of a repeated operation over windows of
// `samplesPerAverage` runs.
class cStopwatch {
public:
    explicit cStopwatch(int samplesPerAverage);
    void Start();
    // Ends a run; true when it completed a window and a new average is ready.
    bool Stop();

    float averageMs = 0;
    float averageSeconds = 0;
    cList<double> samples;
    double startTime = -1;
    double windowStart = 0;
    int32_t samplesPerAverage = 1;
};

}  // namespace comms

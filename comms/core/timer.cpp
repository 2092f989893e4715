#include "comms/core/timer.h"

#include <atomic>
#include <chrono>

#include "comms/core/winmain.h"

namespace comms {

namespace {

std::atomic<double (*)()> timeSource{nullptr};

constexpr double kFpsWindowSeconds = 1.0;

struct TimerState {
    double lastReading = 0;
    float timeScale = 1.0f;
    float frameTime = 0, frameTimeMs = 0;
    double total = 0;
    float totalF = 0, totalMs = 0;
    double realFrame = 0, realTotal = 0;
    float realTotalF = 0;
    float fps = 0;
    int32_t frameCounter = -1;
    double windowStart = 0, lastSample = 0;
};

TimerState& T() {
    static TimerState state;
    return state;
}

}  // namespace

double GetTime() {
    if (auto source = timeSource.load(std::memory_order_acquire)) return source();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SetTimeSource(double (*source)()) { timeSource.store(source, std::memory_order_release); }

void cTimer::Acquire() {
    TimerState& t = T();
    const double now = GetTime();
    const bool paused = cWinMain_IsPaused();
    if (t.lastReading == 0 || cWinMain_IsInactive()) t.lastReading = now;

    double real = (now - t.lastReading) * t.timeScale;
    if (real < 0) real = 0;
    t.realFrame = real;
    t.realTotal += real;
    t.realTotalF = float(t.realTotal);

    if (paused) t.lastReading = now;
    double dt = (now - t.lastReading) * t.timeScale;
    if (dt < 0) dt = 0;
    t.lastReading = now;
    t.frameTime = float(dt);
    t.frameTimeMs = float(dt * 1000.0);
    t.total += dt;
    t.totalF = float(t.total);
    t.totalMs = float(t.total * 1000.0);

    if (t.frameCounter == -1) {
        t.windowStart = t.lastSample = GetTime();
        t.frameCounter = 0;
    } else if (paused) {
        // The window keeps the time it had; the pause does not count.
        double s = GetTime();
        t.windowStart = s - (t.lastSample - t.windowStart);
        t.lastSample = s;
    } else {
        ++t.frameCounter;
        double s = GetTime();
        t.lastSample = s;
        // The rate is counted over 100 frames, or over the frames of the last
        // second when fewer come. The rate is not only shown: the scrolling
        // and the navigation devices move by it each frame, and at a few
        // frames a second a 100-frame window would hold a rate from half a
        // minute ago (or none at all), so they would crawl or race.
        const double span = s - t.windowStart;
        if (t.frameCounter >= 100 || span >= kFpsWindowSeconds) {
            if (span > 0) t.fps = float(double(t.frameCounter) / span);
            t.windowStart = s;
            t.frameCounter = 0;
        }
    }
}

void cTimer::SetTimeScale(float scale) { T().timeScale = scale; }
float cTimer::GetTimeScale() { return T().timeScale; }
float cTimer::GetFrameTime() { return T().frameTime; }
float cTimer::GetFrameTimeMs() { return T().frameTimeMs; }
float cTimer::GetTotalTime() { return T().totalF; }
float cTimer::GetTotalTimeMs() { return T().totalMs; }
double cTimer::GetTotalTimeD() { return T().total; }
float cTimer::GetRealTime() { return T().realTotalF; }
float cTimer::GetFps() { return T().fps; }
bool cTimer::GetPause() { return cWinMain_IsInactive(); }
bool cTimer::IsPaused() { return cWinMain_IsPaused(); }
void cTimer::Reset() { T() = TimerState{}; }

cStopwatch::cStopwatch(int perAverage) : samplesPerAverage(perAverage > 0 ? perAverage : 1) {}

void cStopwatch::Start() {
    if (startTime >= 0) return;
    startTime = GetTime();
    if (samples.count == 0) windowStart = startTime;
}

bool cStopwatch::Stop() {
    if (startTime < 0) return false;
    samples.Add(GetTime() - startTime);
    startTime = -1;
    if (samples.count < samplesPerAverage) return false;
    double sum = 0;
    for (double s : samples) sum += s;
    averageSeconds = float(sum / double(samples.count));
    averageMs = averageSeconds * 1000.0f;
    samples.Reset();
    return true;
}

}  // namespace comms

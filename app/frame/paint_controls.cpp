// Pen pressure, colour modes, symmetry masks, the idle throttle, the
// straight-line lock and the pointer jitter of the paint room.
#include <cmath>

#include "app/startup/app_main.h"

namespace app {

float PressureFactor(int pressure, float sensitivity) {
    float p = float(pressure) / float(kFullPressure);
    if (p < 1.0f) {
        float d = sensitivity + 0.25f;
        // A sensitivity at or below -0.25 has no curve; it counts as the
        // smallest positive exponent base.
        if (!(d > 0.01f)) d = 0.01f;
        // Negative pressure counts as zero, since pow of a negative base with a fractional
        // exponent is NaN.
        p = std::pow(p < 0 ? 0.0f : p, 2.0f / d);
    }
    return p;
}

// An unknown mode, or mode 3 without usable distances or radius, leaves c1 and c2 as the caller
// passed them, so the previous colours stay.
void PickPaintColors(int mode, const float primary[4], const float secondary[4], int random, float d1, float d2,
                     float radius, float c1[4], float c2[4]) {
    switch (mode) {
    case 0:
        for (int i = 0; i < 4; ++i) c1[i] = c2[i] = primary[i];
        break;
    case 1: {
        const float* src = random < 16384 ? primary : secondary;
        for (int i = 0; i < 4; ++i) c1[i] = c2[i] = src[i];
        break;
    }
    case 2: {
        float t = float(random) / 32768.0f;
        for (int i = 0; i < 4; ++i) c1[i] = c2[i] = primary[i] * t + secondary[i] * (1.0f - t);
        break;
    }
    case 3: {
        if (!(d1 > 0 && d2 != 0) || !(radius != 0)) break;
        auto clamp01 = [](float t) { return t < 0 ? 0.0f : (t > 1 ? 1.0f : t); };
        float t1 = clamp01(d1 / radius), t2 = clamp01(d2 / radius);
        for (int i = 0; i < 4; ++i) {
            c1[i] = secondary[i] + primary[i] * t1 * (1.0f - t1);
            c2[i] = secondary[i] + primary[i] * t2 * (1.0f - t2);
        }
        break;
    }
    default: break;
    }
}

// The mask has one bit per axis: 1, 2 and 4. A mode outside the cases, such as the menu's reset,
// keeps the current mask.
int SymmetryMask(int mode, int currentMask) {
    switch (mode) {
    case -1: return 1;
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return currentMask;
    }
}

bool IdleShouldSleep(IdleClock& c, uint32_t now, const float pointer[2], const float camera[3], bool hitValid,
                     bool dragging, bool cameraTransitionRecent, bool inputSeen) {
    if (!c.started) {
        c.started = true;
        c.startedAt = now;
        c.lastActivity = now;
        c.lastPointer[0] = pointer[0], c.lastPointer[1] = pointer[1];
        for (int i = 0; i < 3; ++i) c.lastCamera[i] = camera[i];
        return false;
    }
    const float dx = pointer[0] - c.lastPointer[0], dy = pointer[1] - c.lastPointer[1];
    const float moved = std::sqrt(dx * dx + dy * dy);
    // Over a surface the smallest movement counts; elsewhere it takes more than 4 pixels since the
    // previous call.
    const bool pointerMoved = hitValid ? moved > 0 : moved > 4;
    const bool cameraMoved = camera[0] != c.lastCamera[0] || camera[1] != c.lastCamera[1] || camera[2] != c.lastCamera[2];
    c.lastPointer[0] = pointer[0], c.lastPointer[1] = pointer[1];
    for (int i = 0; i < 3; ++i) c.lastCamera[i] = camera[i];
    if (pointerMoved || cameraMoved || inputSeen) c.lastActivity = now;
    // The unsigned difference stays right when the tick counter wraps: from 4294967246 to 100 is
    // 150 ms.
    return now - c.lastActivity > 300 && !dragging && !cameraTransitionRecent;
}

uint32_t IdlePauseMs(const IdleClock& c, uint32_t now) {
    const bool settled = c.started && now - c.startedAt > kSettleMs;
    // The long rest needs both a clock that has run past the settling time and a long quiet spell.
    return settled && now - c.lastActivity > kLongIdleAfterMs ? kRestWaitMs : kIdlePauseMs;
}

// Lock 1 waits for a direction, and 2 to 5 hold a chosen one. False means the pointer is still
// within 5 pixels of the anchor and x and y are untouched.
bool ApplyStraightLineLock(int& lock, const float anchor[2], float& x, float& y) {
    if (lock < 1) return true;
    static const float s = 0.70710678f;
    static const float dirs[4][2] = {{1, 0}, {0, 1}, {s, s}, {-s, s}};
    const float dx = x - anchor[0], dy = y - anchor[1];
    if (lock == 1) {
        if (std::sqrt(dx * dx + dy * dy) <= 5.0f) return false;
        int best = 0;
        float bestDot = -1;
        for (int i = 0; i < 4; ++i) {
            // The absolute value lets a line run either way. Offset (10, 8) scores 10, 8, 12.7 and
            // 1.4, so the lock becomes 4 and the offset (9, 9).
            float d = std::fabs(dx * dirs[i][0] + dy * dirs[i][1]);
            if (d > bestDot) bestDot = d, best = i;
        }
        lock = 2 + best;
    }
    if (lock > 5) return true;
    const float* d = dirs[lock - 2];
    const float t = dx * d[0] + dy * d[1];
    x = anchor[0] + t * d[0];
    y = anchor[1] + t * d[1];
    return true;
}

void JitterOffset(int (*random)(), float screenRadius, float amount, float& x, float& y) {
    float rx, ry;
    int guard = 0;
    do {
        rx = float(random() - 16384) / 16384.0f;
        ry = float(random() - 16384) / 16384.0f;
    } while (rx * rx + ry * ry >= 1.0f && ++guard < 1000);
    if (rx * rx + ry * ry >= 1.0f) rx = ry = 0;
    x += rx * screenRadius * amount;
    y += ry * screenRadius * amount;
}

// Random 16384 leaves the radius alone; jitter 100 spans about 0.0004 to 2, so the factor stays
// positive.
float RadiusJitterFactor(float jitter, int random) { return 1.0f + jitter * float(random - 16384) / 1639000.0f; }

}  // namespace app

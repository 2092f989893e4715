#include "comms/core/half.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "comms/core/timer.h"

namespace comms {

namespace {

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The one generator of the program. Workers draw from it too (the fill
// patterns), so each step is one atomic exchange: a thread alone gets the
// same sequence as before, and concurrent draws never tear the seed.
std::atomic<uint32_t> g_seed{0};

// Advances the seed and returns a float in [1, 2) made from its low 23 bits.
float NextOneToTwo() {
    uint32_t seed = g_seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = seed * 1664525u + 1013904223u;
    } while (!g_seed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return FromBits(0x3F800000u | (next & 0x7FFFFFu));
}

}  // namespace

float HalfToFloat(uint16_t h) {
    uint32_t s = uint32_t(h & 0x8000) << 16;
    int32_t e = (h >> 10) & 0x1F;
    uint32_t m = h & 0x3FF;
    if (e == 0) {
        if (m == 0) return FromBits(s);
        // Subnormal: normalise the mantissa.
        while (!(m & 0x400)) {
            m <<= 1;
            --e;
        }
        ++e;
        m &= ~0x400u;
    } else if (e == 31) {
        return FromBits(s | 0x7F800000u | (m << 13));
    }
    return FromBits(s | (uint32_t(e + 112) << 23) | (m << 13));
}

uint16_t FloatToHalf(float f) {
    uint32_t u = Bits(f);
    uint32_t s = (u >> 16) & 0x8000;
    int32_t e = int32_t((u >> 23) & 0xFF) - 112;
    uint32_t m = u & 0x7FFFFF;
    if (e <= 0) {
        if (e < -10) return uint16_t(s);
        m = ((m | 0x800000u) >> (1 - e)) + 0x1000;
        return uint16_t(s | (m >> 13));
    }
    if (e == 143) {
        if (m == 0) return uint16_t(s | 0x7C00);
        uint32_t top = m >> 13;
        return uint16_t(s | 0x7C00 | (top ? top : 1));
    }
    m += 0x1000;
    if (m & 0x800000) {
        m = 0;
        ++e;
    }
    if (e >= 31) return uint16_t(s | 0x7C00);
    return uint16_t(s | (uint32_t(e) << 10) | (m >> 13));
}

void RandomSeed(int32_t value) {
    if (value == -1) {
        double t = GetTime();
        // Whole seconds, low 32 bits; a clock value that is no number seeds 0.
        g_seed.store((t == t && t > -9e18 && t < 9e18) ? uint32_t(int64_t(t)) : 0u);
        return;
    }
    g_seed.store(uint32_t(value));
}

float RandomFloat() { return NextOneToTwo() - 1.0f; }

float RandomSigned() { return NextOneToTwo() * 2.0f - 3.0f; }

}  // namespace comms

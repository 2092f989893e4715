#pragma once
// 16-bit half floats (IEEE 754 binary16) and the process-wide random generator.

#include <cstdint>

namespace comms {

// Exact widening of a half to a float.
float HalfToFloat(uint16_t h);
// Narrowing with rounding to nearest, ties away from zero; values too large
// become infinity, values below the subnormal range a signed zero, and a NaN
// stays a NaN.
uint16_t FloatToHalf(float f);

// Shared linear congruential generator, seed 0 at start. The value -1 seeds from
// the clock (whole seconds of the engine time). Meant for the main thread.
void RandomSeed(int32_t value);
// Uniform in [0, 1).
float RandomFloat();
// Uniform in [-1, 1).
float RandomSigned();

}  // namespace comms

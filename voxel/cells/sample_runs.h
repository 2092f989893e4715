#pragma once
// The run code of a cell's samples, used wherever samples are written: the
// volume records of scenes, layer files and cache files, and the voxel undo
// steps. A u16 first value, then control bytes until `count` values are
// produced: n of 1-219 repeats the previous value n times; n of 221-255 is
// followed by n - 220 u16 differences (mod 65536) to the value before. The
// writer is greedy (repeats first, at most 219, else at most 35
// differences); the reader also accepts 0 and 220 (empty runs).

#include <cstdint>

class BinStream;

namespace voxel {

// Writes the code of values[0 .. count - 1] (count >= 1).
void WriteSampleRuns(BinStream& stream, const uint16_t* values, int count);
// Reads a code into values[0 .. count - 1], never writing past the end. It
// stops when the stream ends after a control byte (the values not reached
// keep their contents); false then, true when all values were produced.
bool ReadSampleRuns(BinStream& stream, uint16_t* values, int count);

}  // namespace voxel

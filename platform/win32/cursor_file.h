#pragma once
// Cursor files: the animated cursor (".ani": a RIFF "ACON" form of cursor
// frames with their steps and rates) and the plain cursor or icon file
// (".cur", ".ico"), read into frames of straight-alpha pixels. Every size,
// count and offset of the file is checked before use; a file that does not
// hold a cursor is refused with the reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct CursorFrame {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;        // the hot spot, pixels from the top left
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
};

struct CursorAnimation {
    std::vector<CursorFrame> frames;
    // One entry per step of the animation: the frame shown and for how long,
    // in jiffies (1/60 s). A still cursor has one step.
    std::vector<int> stepFrames;
    std::vector<int> stepJiffies;
};

// Largest frame side and counts a cursor file may have.
constexpr int kMaxCursorSide = 256;
constexpr int kMaxCursorFrames = 1024;
constexpr int kMaxCursorSteps = 65536;

// Reads an animated cursor (RIFF "ACON") or a cursor or icon file. False,
// with why set, when the bytes are no cursor this reader can show: frames
// stored as PNG pictures or as bare bitmaps are refused as well.
bool DecodeCursorFile(const uint8_t* data, size_t size, CursorAnimation* out, std::string* why);

// The frame an animation shows elapsedMs after it started: the steps follow
// each other by their rates and the whole run repeats.
int CursorFrameAt(const CursorAnimation& animation, uint64_t elapsedMs);
// Milliseconds from elapsedMs until the next step begins (at least 1); -1 for
// a cursor of one step.
int64_t CursorMsToNextStep(const CursorAnimation& animation, uint64_t elapsedMs);

}  // namespace win32

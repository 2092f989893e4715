// The animated arrow pointer "Cursors/Arrow.ani": a white arrow with a black
// outline that rests for a second, then lets a pale blue glint run down it.
// Written as the RIFF "ACON" form: the "anih" header, the "rate" of every
// step and the eight frames as 32 x 32 cursor files (32-bit pixels with
// alpha and the transparency mask), the hot spot at the arrow's tip.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

constexpr int kSide = 32;
constexpr int kFrames = 8;
constexpr int kHotX = 1, kHotY = 1;
constexpr int kRestJiffies = 60;   // the still arrow: one second
constexpr int kGlintJiffies = 4;   // each frame of the glint

// The arrow's outline, tip first, in pixels with y downwards.
const float kArrow[][2] = {{1, 1}, {1, 18}, {5, 14}, {8.5f, 21}, {11.5f, 19.5f}, {8.5f, 13}, {13.5f, 13}};
constexpr int kArrowPoints = int(sizeof kArrow / sizeof kArrow[0]);

// Signed distance to the arrow's outline, negative inside.
float ArrowDistance(float px, float py) {
    float d = 1e30f;
    bool inside = false;
    for (int i = 0, j = kArrowPoints - 1; i < kArrowPoints; j = i++) {
        const float ax = kArrow[j][0], ay = kArrow[j][1], bx = kArrow[i][0], by = kArrow[i][1];
        d = std::min(d, SegmentDistance(px, py, ax, ay, bx, by, 0.0f));
        if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
    }
    return inside ? -d : d;
}

// Frame 0 is the plain arrow; frames 1-7 carry the glint, a soft diagonal
// band that moves from the tip towards the tail.
Canvas DrawFrame(int frame) {
    Canvas c(kSide, kSide);
    c.Draw([](float x, float y) { return ArrowDistance(x, y) - 0.7f; }, Grey(0.0f));
    const Rgba glint = Hex(0x8CC4F0);
    const float centre = frame == 0 ? -100.0f : -4.0f + float(frame) * 4.5f;  // along x + y
    c.Draw([](float x, float y) { return ArrowDistance(x, y) + 0.7f; },
           [&](float x, float y) {
               const float t = std::clamp(1.0f - std::fabs(x + y - centre) / 5.0f, 0.0f, 1.0f);
               return Mix(Grey(1.0f), glint, t * 0.85f);
           });
    return c;
}

void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back((unsigned char)(v & 0xFF));
    out.push_back((unsigned char)((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

unsigned char Byte(float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// One frame as a cursor file: the directory, its entry and the bitmap (the
// colour rows, then the mask rows, both from the bottom row up).
std::vector<unsigned char> CursorFile(const Canvas& c) {
    const uint32_t maskStride = (kSide + 31) / 32 * 4;
    const uint32_t imageBytes = 40 + kSide * kSide * 4 + maskStride * kSide;
    std::vector<unsigned char> out;
    Put16(out, 0);
    Put16(out, 2);  // a cursor
    Put16(out, 1);  // one picture
    out.push_back(kSide);
    out.push_back(kSide);
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, kHotX);
    Put16(out, kHotY);
    Put32(out, imageBytes);
    Put32(out, 6 + 16);
    Put32(out, 40);
    Put32(out, kSide);
    Put32(out, 2 * kSide);  // colour and mask rows
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, kSide * kSide * 4 + maskStride * kSide);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba& p = c.At(x, y);
            const unsigned char a = Byte(p.a);
            out.push_back(a ? Byte(p.b) : 0);
            out.push_back(a ? Byte(p.g) : 0);
            out.push_back(a ? Byte(p.r) : 0);
            out.push_back(a);
        }
    for (int y = kSide - 1; y >= 0; --y) {
        std::vector<unsigned char> row(maskStride, 0);
        for (int x = 0; x < kSide; ++x)
            if (Byte(c.At(x, y).a) == 0) row[size_t(x / 8)] |= (unsigned char)(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void PutChunk(std::vector<unsigned char>& out, const char* tag, const std::vector<unsigned char>& body) {
    PutTag(out, tag);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

}  // namespace

bool MakeCursors(const std::string& root) {
    std::vector<unsigned char> header;
    Put32(header, 36);
    Put32(header, kFrames);
    Put32(header, kFrames);  // one step a frame, in order
    for (int i = 0; i < 4; ++i) Put32(header, 0);  // sizes and bits come from the frames
    Put32(header, kGlintJiffies);
    Put32(header, 1);  // the frames are cursor files

    std::vector<unsigned char> rates;
    for (int i = 0; i < kFrames; ++i) Put32(rates, i == 0 ? kRestJiffies : kGlintJiffies);

    std::vector<unsigned char> frames;
    PutTag(frames, "fram");
    for (int i = 0; i < kFrames; ++i) PutChunk(frames, "icon", CursorFile(DrawFrame(i)));

    std::vector<unsigned char> form;
    PutTag(form, "ACON");
    PutChunk(form, "anih", header);
    PutChunk(form, "rate", rates);
    PutChunk(form, "LIST", frames);

    std::vector<unsigned char> file;
    PutTag(file, "RIFF");
    Put32(file, uint32_t(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return SaveBytes(root, "Cursors/Arrow.ani", file);
}

}  // namespace artgen

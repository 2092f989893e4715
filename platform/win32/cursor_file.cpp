#include "platform/win32/cursor_file.h"

#include <cstring>

namespace win32 {

namespace {

// Bounded little-endian reads: the caller has checked that the bytes exist.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The image of one directory entry: a bitmap with its transparency mask.
bool DecodeBitmapImage(const uint8_t* p, size_t n, int hotX, int hotY, CursorFrame* frame, std::string* why) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(p, kPng, 8) == 0) return Refuse(why, "a frame is stored as a PNG picture");
    if (n < 40) return Refuse(why, "a frame's bitmap header is cut short");
    const uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > n) return Refuse(why, "a frame's bitmap header has a wrong size");
    const int32_t width = int32_t(U32(p + 4));
    const int32_t doubledHeight = int32_t(U32(p + 8));
    const int bpp = U16(p + 14);
    const uint32_t compression = U32(p + 16);
    const uint32_t colorsUsed = U32(p + 32);
    if (compression != 0) return Refuse(why, "a frame's bitmap is compressed");
    // The bitmap holds the colour rows and the mask rows, so its height is
    // twice the cursor's.
    if (width < 1 || width > kMaxCursorSide || doubledHeight < 2 || doubledHeight > 2 * kMaxCursorSide)
        return Refuse(why, "a frame has no size a cursor can have");
    const int height = doubledHeight / 2;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return Refuse(why, "a frame has " + std::to_string(bpp) + " bits a pixel");
    size_t paletteEntries = 0;
    if (bpp <= 8) {
        const uint32_t most = 1u << bpp;
        if (colorsUsed > most) return Refuse(why, "a frame's palette is larger than its pixels can name");
        paletteEntries = colorsUsed ? colorsUsed : most;
    }
    const size_t colourStride = (size_t(width) * size_t(bpp) + 31) / 32 * 4;
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    const size_t palette = headerSize;
    const size_t colours = palette + paletteEntries * 4;
    const size_t mask = colours + colourStride * size_t(height);
    const bool hasMask = mask + maskStride * size_t(height) <= n;
    // A 32-bit frame carries its transparency in its alpha bytes and may
    // leave the mask out; any other frame needs it.
    if (mask > n || (!hasMask && bpp != 32)) return Refuse(why, "a frame's pixels run past its end");

    frame->width = width;
    frame->height = height;
    frame->hotX = hotX < 0 ? 0 : (hotX >= width ? width - 1 : hotX);
    frame->hotY = hotY < 0 ? 0 : (hotY >= height ? height - 1 : hotY);
    frame->pixels.assign(size_t(width) * size_t(height), 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = p + colours + colourStride * size_t(height - 1 - y);  // rows from the bottom
        for (int x = 0; x < width; ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            if (bpp == 32) {
                const uint8_t* q = row + size_t(x) * 4;
                b = q[0], g = q[1], r = q[2], a = q[3];
                if (a) anyAlpha = true;
            } else if (bpp == 24) {
                const uint8_t* q = row + size_t(x) * 3;
                b = q[0], g = q[1], r = q[2];
            } else {
                const int bit = x * bpp;
                const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index >= paletteEntries) return Refuse(why, "a frame's pixel names a colour beyond its palette");
                const uint8_t* q = p + palette + size_t(index) * 4;
                b = q[0], g = q[1], r = q[2];
            }
            frame->pixels[size_t(y) * size_t(width) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Frames without alpha take their transparency from the mask: a set bit
    // leaves the pixel out. (A pixel that inverts the screen below it is left
    // out too: the desktop's colour cursors cannot invert.)
    if (bpp != 32 || !anyAlpha) {
        if (!hasMask) return Refuse(why, "a frame has neither alpha nor a mask");
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = p + mask + maskStride * size_t(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                uint32_t& px = frame->pixels[size_t(y) * size_t(width) + size_t(x)];
                const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
                px = clear ? 0u : (px | 0xFF000000u);
            }
        }
    }
    return true;
}

// A cursor or icon file: its directory, then the image of the entry nearest
// to the 32 x 32 pixels of a pointer.
bool DecodeIconDirectory(const uint8_t* p, size_t n, CursorFrame* frame, std::string* why) {
    if (n < 6) return Refuse(why, "a cursor file is cut short");
    const int type = U16(p + 2), count = U16(p + 4);
    if (U16(p) != 0 || (type != 1 && type != 2)) return Refuse(why, "not a cursor or icon file");
    if (count < 1) return Refuse(why, "a cursor file holds no picture");
    if (6 + size_t(count) * 16 > n) return Refuse(why, "a cursor file's directory runs past its end");
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + size_t(i) * 16;
        if (e[0] == 32 && e[1] == 32) {
            chosen = i;
            break;
        }
    }
    const uint8_t* e = p + 6 + size_t(chosen) * 16;
    const uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    if (offset > n || bytes > n - offset) return Refuse(why, "a cursor picture lies outside its file");
    // Cursors keep their hot spot in the entry; icons have none (top left).
    const int hotX = type == 2 ? U16(e + 4) : 0, hotY = type == 2 ? U16(e + 6) : 0;
    return DecodeBitmapImage(p + offset, bytes, hotX, hotY, frame, why);
}

struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The animated cursor: the RIFF form "ACON" with its "anih" header, optional
// "rate" and "seq " lists and the frames in "LIST" "fram" as "icon" chunks.
bool DecodeAnimated(const uint8_t* p, size_t n, CursorAnimation* out, std::string* why) {
    size_t end = size_t(U32(p + 4)) + 8;
    if (end > n) end = n;  // a RIFF size beyond the file: what the file holds is read
    const uint8_t* header = nullptr;
    Span rates, sequence;
    std::vector<Span> icons;
    size_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* chunk = p + at;
        const size_t length = U32(chunk + 4);
        if (length > end - at - 8) return Refuse(why, "a chunk of the animated cursor runs past its end");
        const uint8_t* body = chunk + 8;
        if (Tag(chunk, "anih")) {
            if (length < 36) return Refuse(why, "the animated cursor's header is cut short");
            header = body;
        } else if (Tag(chunk, "rate")) {
            rates = {body, length};
        } else if (Tag(chunk, "seq ")) {
            sequence = {body, length};
        } else if (Tag(chunk, "LIST") && length >= 4 && Tag(body, "fram")) {
            size_t in = 4;
            while (in + 8 <= length) {
                const uint8_t* sub = body + in;
                const size_t subLength = U32(sub + 4);
                if (subLength > length - in - 8) return Refuse(why, "a frame of the animated cursor runs past its end");
                if (Tag(sub, "icon")) {
                    if (icons.size() >= size_t(kMaxCursorFrames)) return Refuse(why, "the animated cursor has too many frames");
                    icons.push_back({sub + 8, subLength});
                }
                in += 8 + subLength + (subLength & 1);
            }
        }
        at += 8 + length + (length & 1);
    }
    if (!header) return Refuse(why, "the animated cursor has no header");
    const uint32_t frames = U32(header + 4);
    uint32_t steps = U32(header + 8);
    const uint32_t defaultRate = U32(header + 28);
    const uint32_t flags = U32(header + 32);
    if (!(flags & 1)) return Refuse(why, "the animated cursor's frames are bare bitmaps");
    if (frames < 1 || frames > uint32_t(kMaxCursorFrames)) return Refuse(why, "the animated cursor has no frame count it can have");
    if (icons.size() < frames) return Refuse(why, "the animated cursor holds fewer frames than it names");
    if (steps == 0) steps = frames;
    if (steps > uint32_t(kMaxCursorSteps)) return Refuse(why, "the animated cursor has too many steps");
    const bool sequenced = sequence.data && sequence.size / 4 >= steps;
    if ((flags & 2) && !sequenced) return Refuse(why, "the animated cursor's step list is missing or short");
    const bool rated = rates.data && rates.size / 4 >= steps;

    CursorAnimation a;
    a.frames.resize(frames);
    for (uint32_t i = 0; i < frames; ++i)
        if (!DecodeIconDirectory(icons[i].data, icons[i].size, &a.frames[i], why)) return false;
    for (uint32_t i = 0; i < steps; ++i) {
        const uint32_t frame = sequenced ? U32(sequence.data + size_t(i) * 4) : i % frames;
        if (frame >= frames) return Refuse(why, "a step of the animated cursor names a frame it does not have");
        uint32_t jiffies = rated ? U32(rates.data + size_t(i) * 4) : defaultRate;
        if (jiffies < 1) jiffies = 1;
        if (jiffies > 60u * 3600u) jiffies = 60u * 3600u;  // an hour a step at most
        a.stepFrames.push_back(int(frame));
        a.stepJiffies.push_back(int(jiffies));
    }
    *out = std::move(a);
    return true;
}

// The step shown at elapsedMs, and where it ends, both in thousandths of a
// jiffy from the start of the current run.
int StepAt(const CursorAnimation& a, uint64_t elapsedMs, uint64_t* stepEnd, uint64_t* position) {
    uint64_t total = 0;
    for (int j : a.stepJiffies) total += uint64_t(j) * 1000;
    const uint64_t t = (elapsedMs * 60) % total;
    uint64_t c = 0;
    for (size_t i = 0; i < a.stepJiffies.size(); ++i) {
        c += uint64_t(a.stepJiffies[i]) * 1000;
        if (t < c) {
            *stepEnd = c;
            *position = t;
            return int(i);
        }
    }
    *stepEnd = c;
    *position = t;
    return int(a.stepJiffies.size()) - 1;
}

}  // namespace

bool DecodeCursorFile(const uint8_t* data, size_t size, CursorAnimation* out, std::string* why) {
    if (!data || !out) return Refuse(why, "no bytes");
    if (size >= 12 && Tag(data, "RIFF") && Tag(data + 8, "ACON")) return DecodeAnimated(data, size, out, why);
    CursorAnimation a;
    a.frames.resize(1);
    if (!DecodeIconDirectory(data, size, &a.frames[0], why)) return false;
    a.stepFrames = {0};
    a.stepJiffies = {1};
    *out = std::move(a);
    return true;
}

int CursorFrameAt(const CursorAnimation& a, uint64_t elapsedMs) {
    if (a.stepFrames.empty() || a.stepFrames.size() != a.stepJiffies.size()) return 0;
    if (a.stepFrames.size() == 1) return a.stepFrames[0];
    uint64_t end = 0, position = 0;
    return a.stepFrames[size_t(StepAt(a, elapsedMs, &end, &position))];
}

int64_t CursorMsToNextStep(const CursorAnimation& a, uint64_t elapsedMs) {
    if (a.stepFrames.size() < 2 || a.stepFrames.size() != a.stepJiffies.size()) return -1;
    uint64_t end = 0, position = 0;
    StepAt(a, elapsedMs, &end, &position);
    const uint64_t ms = (end - position + 59) / 60;  // thousandths of a jiffy to milliseconds, rounded up
    return int64_t(ms < 1 ? 1 : ms);
}

}  // namespace win32

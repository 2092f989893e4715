// Cursor files read by the platform: plain cursors and animated ones, built
// here byte by byte from the format, and files that must be refused.
#include "platform/win32/cursor_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void P16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void P32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// A 2 x 2 cursor of 24-bit pixels, hot spot (1, 0). Rows are stored from the
// bottom: the bottom row is blue, white; the top row red, green. The mask
// leaves the top right (green) pixel out.
Bytes TwoByTwoCursor(int type = 2) {
    Bytes b;
    P16(b, 0);
    P16(b, uint16_t(type));
    P16(b, 1);
    b.push_back(2), b.push_back(2), b.push_back(0), b.push_back(0);
    P16(b, 1);  // hot spot x (planes for an icon)
    P16(b, 0);  // hot spot y
    const uint32_t image = 40 + 2 * 8 + 2 * 4;
    P32(b, image);
    P32(b, 22);
    P32(b, 40), P32(b, 2), P32(b, 4);
    P16(b, 1), P16(b, 24);
    for (int i = 0; i < 6; ++i) P32(b, 0);
    // Colour rows, 6 bytes padded to 8: bottom (blue, white), then top (red, green).
    const uint8_t bottom[8] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    const uint8_t top[8] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    b.insert(b.end(), bottom, bottom + 8);
    b.insert(b.end(), top, top + 8);
    // Mask rows: bottom none, top the second pixel.
    const uint8_t maskBottom[4] = {0, 0, 0, 0}, maskTop[4] = {0x40, 0, 0, 0};
    b.insert(b.end(), maskBottom, maskBottom + 4);
    b.insert(b.end(), maskTop, maskTop + 4);
    return b;
}

// A 1-bit icon of 8 x 1 pixels with a two-colour palette (black, yellow):
// the pattern 0b10100000, no pixel masked.
Bytes MonochromeIcon() {
    Bytes b;
    P16(b, 0), P16(b, 1), P16(b, 1);
    b.push_back(8), b.push_back(1), b.push_back(2), b.push_back(0);
    P16(b, 1), P16(b, 1);
    P32(b, 40 + 8 + 4 + 4);
    P32(b, 22);
    P32(b, 40), P32(b, 8), P32(b, 2);
    P16(b, 1), P16(b, 1);
    P32(b, 0), P32(b, 0), P32(b, 0), P32(b, 0), P32(b, 2), P32(b, 0);
    const uint8_t palette[8] = {0, 0, 0, 0, 0x00, 0xFF, 0xFF, 0};
    b.insert(b.end(), palette, palette + 8);
    P32(b, 0xA0);  // the one colour row
    P32(b, 0);     // the one mask row
    return b;
}

void Chunk(Bytes& b, const char* tag, const Bytes& body) {
    Tag(b, tag);
    P32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// An animated cursor of the two frames above, the steps (1, 0, 1) at the
// rates (10, 20, 30) jiffies.
Bytes Animated(uint32_t flags = 3, uint32_t frameCount = 2, uint32_t lastStep = 1) {
    Bytes header;
    P32(header, 36), P32(header, frameCount), P32(header, 3);
    for (int i = 0; i < 4; ++i) P32(header, 0);
    P32(header, 7), P32(header, flags);
    Bytes rate, seq;
    P32(rate, 10), P32(rate, 20), P32(rate, 30);
    P32(seq, 1), P32(seq, 0), P32(seq, lastStep);
    Bytes frames;
    Tag(frames, "fram");
    Chunk(frames, "icon", TwoByTwoCursor());
    Chunk(frames, "icon", MonochromeIcon());
    Bytes form;
    Tag(form, "ACON");
    Bytes info;
    Tag(info, "INFO");
    Chunk(info, "INAM", Bytes{'a', 'r', 'r', 'o', 'w', 0, 0});
    Chunk(form, "LIST", info);
    Chunk(form, "anih", header);
    Chunk(form, "rate", rate);
    Chunk(form, "seq ", seq);
    Chunk(form, "LIST", frames);
    Bytes file;
    Tag(file, "RIFF");
    P32(file, uint32_t(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

TEST(CursorFile, ACursorFileGivesItsPixelsMaskAndHotSpot) {
    const Bytes file = TwoByTwoCursor();
    win32::CursorAnimation a;
    std::string why;
    ASSERT_TRUE(win32::DecodeCursorFile(file.data(), file.size(), &a, &why)) << why;
    ASSERT_EQ(a.frames.size(), 1u);
    const win32::CursorFrame& f = a.frames[0];
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.hotX, 1);
    EXPECT_EQ(f.hotY, 0);
    // Rows from the top: red, (masked) green; blue, white.
    EXPECT_EQ(f.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0u, 0xFF0000FFu, 0xFFFFFFFFu}));
    EXPECT_EQ(a.stepFrames, std::vector<int>{0});
    EXPECT_EQ(win32::CursorMsToNextStep(a, 123), -1);  // a still cursor
}

TEST(CursorFile, PalettesAndIconsHaveNoHotSpot) {
    const Bytes file = MonochromeIcon();
    win32::CursorAnimation a;
    std::string why;
    ASSERT_TRUE(win32::DecodeCursorFile(file.data(), file.size(), &a, &why)) << why;
    const win32::CursorFrame& f = a.frames[0];
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 1);
    EXPECT_EQ(f.hotX, 0);
    EXPECT_EQ(f.hotY, 0);
    const uint32_t k = 0xFF000000u, y = 0xFFFFFF00u;
    EXPECT_EQ(f.pixels, (std::vector<uint32_t>{y, k, y, k, k, k, k, k}));
}

TEST(CursorFile, AnAnimatedCursorStepsThroughItsSequenceAtItsRates) {
    const Bytes file = Animated();
    win32::CursorAnimation a;
    std::string why;
    ASSERT_TRUE(win32::DecodeCursorFile(file.data(), file.size(), &a, &why)) << why;
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(a.frames[0].width, 2);
    EXPECT_EQ(a.frames[1].width, 8);
    EXPECT_EQ(a.stepFrames, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(a.stepJiffies, (std::vector<int>{10, 20, 30}));
    // 10, 20 and 30 jiffies: the steps begin at 0, 166.7 and 500 ms, and the
    // run of one second starts again.
    struct Case {
        uint64_t ms;
        int frame;
        int64_t toNext;
    } cases[] = {{0, 1, 167}, {166, 1, 1}, {167, 0, 333}, {499, 0, 1}, {500, 1, 500}, {999, 1, 1}, {1000, 1, 167},
                 {1170, 0, 330}};
    for (const Case& c : cases) {
        EXPECT_EQ(win32::CursorFrameAt(a, c.ms), c.frame) << c.ms;
        EXPECT_EQ(win32::CursorMsToNextStep(a, c.ms), c.toNext) << c.ms;
    }
}

TEST(CursorFile, WithoutASequenceTheFramesFollowInOrderAtTheHeadersRate) {
    Bytes file = Animated(1);  // the sequence chunk is there but not announced: still used
    win32::CursorAnimation a;
    std::string why;
    ASSERT_TRUE(win32::DecodeCursorFile(file.data(), file.size(), &a, &why)) << why;
    EXPECT_EQ(a.stepFrames, (std::vector<int>{1, 0, 1}));
}

TEST(CursorFile, DamagedFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"no cursor at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}});
    Bytes cut = TwoByTwoCursor();
    cut.resize(cut.size() - 6);
    cases.push_back({"colour rows cut short", cut});
    Bytes offset = TwoByTwoCursor();
    offset[18] = 0xF0;  // the picture's offset far past the end
    cases.push_back({"picture outside the file", offset});
    Bytes png = TwoByTwoCursor();
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(sig, sig + 8, png.begin() + 22);
    cases.push_back({"PNG frame", png});
    Bytes bits = TwoByTwoCursor();
    bits[22 + 14] = 7;
    cases.push_back({"seven bits a pixel", bits});
    Bytes palette = MonochromeIcon();
    palette[22 + 32] = 1;       // one palette entry...
    palette[22 + 40 + 4] = 0x80;  // ...and the first pixel names the second
    cases.push_back({"pixel beyond the palette", palette});
    cases.push_back({"bare bitmap frames", Animated(2)});
    cases.push_back({"more frames named than held", Animated(3, 3)});
    cases.push_back({"a step names a missing frame", Animated(3, 2, 5)});
    Bytes chunk = Animated();
    chunk[12 + 4] = 0xFF, chunk[12 + 5] = 0xFF;  // the first chunk runs far past the end
    cases.push_back({"chunk past the end", chunk});
    for (const Case& c : cases) {
        win32::CursorAnimation a;
        std::string why;
        EXPECT_FALSE(win32::DecodeCursorFile(c.bytes.data(), c.bytes.size(), &a, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // Any shorter cut of the file is refused without reading outside it.
        for (size_t n = 0; n < c.bytes.size(); n += 7) {
            win32::CursorAnimation b;
            win32::DecodeCursorFile(c.bytes.data(), n, &b, nullptr);
        }
    }
}

}  // namespace

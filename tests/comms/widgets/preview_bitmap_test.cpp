#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "comms/widgets/preview_bitmap.h"

namespace {

using comms::PreviewBitmap;
using comms::PreviewColor;

// A w x h bitmap laid out the way the dialogs size it, all black.
void Make(PreviewBitmap& b, int w, int h) {
    b.Clear();
    auto& hd = b.info.bmiHeader;
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    b.rowBytes = (3 * w + 3) & ~3;
    hd.biSizeImage = uint32_t(b.rowBytes * h);
    b.pixels = new uint8_t[size_t(b.rowBytes) * h]();
}

TEST(PreviewBitmap, RowsAreStoredBottomUpWithYFromTheTop) {
    PreviewBitmap b;
    Make(b, 3, 4);
    b.SetPixel(1, 0, {10, 20, 30});
    // y = 0 is the last stored row, in blue, green, red order.
    const uint8_t* last = b.pixels + 3 * b.rowBytes + 3;
    EXPECT_EQ(last[0], 30);
    EXPECT_EQ(last[1], 20);
    EXPECT_EQ(last[2], 10);
    const PreviewColor c = b.GetPixel(1, 0);
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    // Outside the bitmap: nothing written, black read.
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {1 << 30, 1 << 30}};
    for (const auto& o : outside) {
        b.SetPixel(o[0], o[1], {255, 255, 255});
        b.SetPixelDepth(o[0], o[1], {255, 255, 255}, 0, nullptr);
        const PreviewColor r = b.GetPixel(o[0], o[1]);
        EXPECT_EQ(r.r + r.g + r.b, 0);
    }
    int lit = 0;
    for (int i = 0; i < 4 * b.rowBytes; ++i) lit += b.pixels[i] != 0;
    EXPECT_EQ(lit, 3);
}

TEST(PreviewBitmap, DepthTestWritesEqualAndNearerPixels) {
    PreviewBitmap b;
    Make(b, 2, 2);
    float depth[4] = {1, 1, 1, 1};
    b.SetPixelDepth(1, 1, {1, 2, 3}, 1.0f, depth);  // equal: written
    EXPECT_EQ(b.GetPixel(1, 1).r, 1);
    b.SetPixelDepth(1, 1, {9, 9, 9}, 1.5f, depth);  // farther: kept
    EXPECT_EQ(b.GetPixel(1, 1).r, 1);
    EXPECT_EQ(depth[3], 1.0f);
    b.SetPixelDepth(0, 1, {7, 7, 7}, 0.25f, depth);  // nearer: written, row-major from y = 0
    EXPECT_EQ(b.GetPixel(0, 1).g, 7);
    EXPECT_EQ(depth[2], 0.25f);
    EXPECT_EQ(depth[0], 1.0f);
    EXPECT_EQ(depth[1], 1.0f);
}

TEST(PreviewBitmap, ClearTwiceIsHarmless) {
    PreviewBitmap b;
    Make(b, 5, 5);
    b.info.bmiColors[0].rgbRed = 4;
    b.Clear();
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&b);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(raw[i], 0) << i;
    EXPECT_EQ(b.pixels, nullptr);
    b.Clear();
    EXPECT_EQ(b.Width(), 0);
    b.SetPixel(0, 0, {1, 1, 1});
    EXPECT_EQ(b.GetPixel(0, 0).r, 0);
}

TEST(PreviewBitmap, DrawPutsTheTopRowAtTheTopOfTheDevice) {
    PreviewBitmap b;
    Make(b, 3, 2);
    b.SetPixel(0, 0, {255, 0, 0});
    b.SetPixel(2, 1, {0, 0, 255});
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 1, 1, 1));
    win32::HDC dc = win32::CreateSurfaceDC(s);
    b.Draw(dc);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        uint8_t r, g, bl;
        SDL_GetRGB(v, s->format, &r, &g, &bl);
        return (r << 16) | (g << 8) | bl;
    };
    EXPECT_EQ(at(0, 0), 0xFF0000);
    EXPECT_EQ(at(2, 1), 0x0000FF);
    EXPECT_EQ(at(1, 0), 0);
    EXPECT_EQ(at(3, 0), 0x010101) << "outside the bitmap";
    EXPECT_EQ(at(0, 2), 0x010101);
    b.Clear();
    b.Draw(dc);  // nothing to draw
    EXPECT_EQ(at(0, 0), 0xFF0000);
    win32::DeleteSurfaceDC(dc);
    SDL_FreeSurface(s);
}

}  // namespace

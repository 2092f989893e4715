#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"

namespace {

class DIBits : public ::testing::Test {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 24, SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, 0);
        dc = win32::CreateSurfaceDC(surface);
    }
    void TearDown() override {
        win32::DeleteSurfaceDC(dc);
        SDL_FreeSurface(surface);
    }
    // Red channel of a surface pixel.
    int Red(int x, int y) { return static_cast<uint8_t*>(surface->pixels)[y * surface->pitch + x * 3]; }
    // A 2 x 3 bitmap whose stored line i has red 10 * (i + 1) in both pixels.
    win32::BITMAPINFO Info(int height, int bitCount = 24) {
        win32::BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = uint16_t(bitCount);
        return info;
    }
    std::vector<uint8_t> Lines() {
        std::vector<uint8_t> bits(8 * 3, 0);  // pitch 8
        for (int i = 0; i < 3; ++i) bits[i * 8 + 2] = bits[i * 8 + 5] = uint8_t(10 * (i + 1));
        return bits;
    }
    SDL_Surface* surface = nullptr;
    win32::HDC dc = nullptr;
};

TEST_F(DIBits, BottomUpAndTopDownLinesLandTheRightWayUp) {
    auto bits = Lines();
    auto up = Info(3);
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 0, 3, bits.data(), &up, win32::DIB_RGB_COLORS), 3);
    EXPECT_EQ(Red(0, 0), 30);
    EXPECT_EQ(Red(1, 2), 10);
    EXPECT_EQ(Red(2, 0), 0);
    auto down = Info(-3);
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 2, 0, 2, 3, 0, 0, 0, 3, bits.data(), &down, win32::DIB_RGB_COLORS), 3);
    EXPECT_EQ(Red(2, 0), 10);
    EXPECT_EQ(Red(3, 2), 30);
}

TEST_F(DIBits, ClipsAndRefusesWhatItCannotDraw) {
    auto bits = Lines();
    auto up = Info(3);
    // Off the surface's right and bottom edges: the visible part only.
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 3, 1, 2, 3, 0, 0, 0, 3, bits.data(), &up, win32::DIB_RGB_COLORS), 3);
    EXPECT_EQ(Red(3, 1), 30);
    EXPECT_EQ(Red(3, 2), 20);
    // More lines than the bitmap holds are cut to its height.
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 1, 50, bits.data(), &up, win32::DIB_RGB_COLORS), 2);
    auto bad = Info(3, 8);
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 0, 3, bits.data(), &bad, win32::DIB_RGB_COLORS), 0);
    auto wide = Info(0);
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 0, 3, bits.data(), &wide, win32::DIB_RGB_COLORS), 0);
    EXPECT_EQ(win32::SetDIBitsToDevice(nullptr, 0, 0, 2, 3, 0, 0, 0, 3, bits.data(), &up, win32::DIB_RGB_COLORS), 0);
    EXPECT_EQ(win32::SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 3, 1, bits.data(), &up, win32::DIB_RGB_COLORS), 0);
}

}  // namespace

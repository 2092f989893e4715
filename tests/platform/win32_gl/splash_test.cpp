// The splash window: a borderless window of the dialog's size.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/win32/splash.h"

TEST(Splash, DialogSizeAndBorderless) {
    int w = 0, h = 0;
    win32::DialogUnitsToPixels(333, 126, &w, &h);
    EXPECT_EQ(w, 499);
    EXPECT_EQ(h, 204);
    const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    void* splash = win32::CreateSplashWindow(333, 126, pixels, 2, 2);
    if (!splash) GTEST_SKIP() << "no display";
    auto* window = static_cast<SDL_Window*>(splash);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    EXPECT_EQ(ww, 499);
    EXPECT_EQ(wh, 204);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);
    win32::DestroySplashWindow(splash);
    win32::DestroySplashWindow(nullptr);
}

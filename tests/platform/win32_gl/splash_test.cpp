// The splash window's size in dialog units.
#include <gtest/gtest.h>

#include "platform/win32/splash.h"

TEST(Splash, DialogUnitsAndEmptySize) {
    int w = 0, h = 0;
    win32::DialogUnitsToPixels(333, 126, &w, &h);
    EXPECT_EQ(w, 499);
    EXPECT_EQ(h, 204);
    // A dialog without area makes no window; destroying none is harmless.
    EXPECT_EQ(win32::CreateSplashWindow(0, 126, nullptr, 0, 0), nullptr);
    win32::DestroySplashWindow(nullptr);
}

#pragma once
// The start-up splash: a borderless window without owner, centred on the
// screen, sized like a dialog of the given dialog units (4 horizontal units
// are 6 pixels and 8 vertical units 13 pixels with the standard dialog
// font), showing a picture over its whole area.

#include <cstdint>

namespace win32 {

// pixels: pixelW x pixelH 0xAARRGGBB, rows top first, scaled to the window;
// null paints the window plain. Null when no display is available.
void* CreateSplashWindow(int widthUnits, int heightUnits, const uint32_t* pixels, int pixelW, int pixelH);
void DestroySplashWindow(void* splash);
// Pixel size of a dialog of that many units.
void DialogUnitsToPixels(int widthUnits, int heightUnits, int* width, int* height);

}  // namespace win32

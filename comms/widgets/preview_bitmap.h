#pragma once
// The bitmap the native file dialogs paint their preview pane into: a 24-bit
// device-independent bitmap in memory (blue, green, red bytes, rows stored
// bottom-up) that the dialog copies to its window with SetDIBitsToDevice.
// Drawing coordinates count y from the top row.

#include <cstddef>
#include <cstdint>

#include "platform/win32/gdi.h"

namespace comms {

struct PreviewColor {
    uint8_t r = 0, g = 0, b = 0;
};

struct PreviewBitmap {
    win32::BITMAPINFO info;  // handed to GDI as it stands
    int rowBytes = 0;        // bytes per stored row
    uint8_t* pixels = nullptr;  // rowBytes x height bytes, owned (new[])

    PreviewBitmap() = default;
    PreviewBitmap(const PreviewBitmap&) = delete;
    PreviewBitmap& operator=(const PreviewBitmap&) = delete;
    ~PreviewBitmap() { Clear(); }

    int Width() const { return info.bmiHeader.biWidth; }
    int Height() const { return info.bmiHeader.biHeight; }

    // Header and row size zeroed, pixels freed; harmless when already clear.
    void Clear();
    // The whole bitmap to (0, 0) of the device context.
    void Draw(win32::HDC dc) const;
    // Pixels outside the bitmap are ignored.
    void SetPixel(int x, int y, PreviewColor c);
    // Written, with its depth, only when `depth` is not greater than the
    // stored depth; the depth buffer holds one float per pixel, row by row
    // from y = 0.
    void SetPixelDepth(int x, int y, PreviewColor c, float depth, float* depthBuffer);
    // Black outside the bitmap.
    PreviewColor GetPixel(int x, int y) const;

private:
    uint8_t* At(int x, int y) const;
};
static_assert(offsetof(PreviewBitmap, info) == 0);
static_assert(offsetof(PreviewBitmap, rowBytes) == 44);
static_assert(offsetof(PreviewBitmap, pixels) == 48);

}  // namespace comms

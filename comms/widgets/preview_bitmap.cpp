#include "comms/widgets/preview_bitmap.h"

#include <cstring>

namespace comms {

void PreviewBitmap::Clear() {
    info = win32::BITMAPINFO{};
    rowBytes = 0;
    delete[] pixels;
    pixels = nullptr;
}

uint8_t* PreviewBitmap::At(int x, int y) const {
    const int w = Width(), h = Height();
    if (!pixels || x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    return pixels + size_t(h - 1 - y) * size_t(rowBytes) + size_t(x) * 3;
}

void PreviewBitmap::Draw(win32::HDC dc) const {
    if (!pixels || Width() <= 0 || Height() <= 0) return;
    win32::SetDIBitsToDevice(dc, 0, 0, uint32_t(Width()), uint32_t(Height()), 0, 0, 0, uint32_t(Height()), pixels,
                             &info, win32::DIB_RGB_COLORS);
}

void PreviewBitmap::SetPixel(int x, int y, PreviewColor c) {
    if (uint8_t* p = At(x, y)) p[0] = c.b, p[1] = c.g, p[2] = c.r;
}

void PreviewBitmap::SetPixelDepth(int x, int y, PreviewColor c, float depth, float* depthBuffer) {
    uint8_t* p = At(x, y);
    if (!p || !depthBuffer) return;
    float& stored = depthBuffer[size_t(y) * size_t(Width()) + size_t(x)];
    if (depth > stored) return;
    stored = depth;
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
}

PreviewColor PreviewBitmap::GetPixel(int x, int y) const {
    const uint8_t* p = At(x, y);
    if (!p) return {};
    return {p[2], p[1], p[0]};
}

}  // namespace comms

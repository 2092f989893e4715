#include "app/services/text_stamp.h"

#include <cmath>

#include "comms/core/services.h"

namespace app {

void StampTextImage(comms::cImage& image, int x, int y, const comms::cImage& text, int w, int h, int alignX,
                    int alignY, bool background) {
    if (!image.data || !text.data || comms::cImage::GetBytesPerTexel(image.format) != 4 ||
        comms::cImage::GetBytesPerTexel(text.format) != 4)
        return;
    if (alignX == 1) x -= w / 2;
    else if (alignX == 2) x -= w;
    if (alignY == 1) y -= h / 2;
    else if (alignY == 2) y -= h;
    // Only the part of the text inside its image is stamped.
    if (w > text.width) w = text.width;
    if (h > text.height) h = text.height;
    const int W = image.width, H = image.height;
    static const int kOffsets[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
    for (int pass = 0; pass < 5; ++pass) {
        const int dx = kOffsets[pass][0], dy = kOffsets[pass][1];
        const bool last = pass == 4;
        for (int i = 0; i < h; ++i) {
            const int ty = y + i + dy;
            if (ty < 0 || ty >= H) continue;
            const uint8_t* srow = text.data + size_t(text.height - 1 - i) * size_t(text.width) * 4;
            uint8_t* drow = image.data + size_t(ty) * size_t(W) * 4;
            for (int j = 0; j < w; ++j) {
                const int tx = x + j + dx;
                if (tx < 0 || tx >= W) continue;
                const uint8_t* s = srow + size_t(j) * 4;
                uint8_t* d = drow + size_t(tx) * 4;
                float a = s[0] / 255.0f;
                if (pass < 3) a *= 0.3f;
                float b = a;
                if (last && background && a < 0.15f) b = 0.25f;
                for (int k = 0; k < 4; ++k) {
                    float v = d[k] * (1.0f - b);
                    if (last) v += s[k] * a;
                    if (k == 3) v = 255.0f;
                    v = std::nearbyint(v);
                    d[k] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
        }
    }
}

void StampTextIntoImage(comms::cImage& image, int x, int y, const char* text, int alignX, int alignY, int fontHeight,
                        bool background) {
    const int saved = comms::GetTextFontHeight();
    comms::SetTextFontHeight(fontHeight);
    comms::cImage textImage;
    int w = 0, h = 0;
    if (comms::RenderTextToImage(text ? text : "", textImage, w, h))
        StampTextImage(image, x, y, textImage, w, h, alignX, alignY, background);
    comms::SetTextFontHeight(saved);
}

}  // namespace app

/*
 * Unpacks colour words into image bytes with shifts, so the result does not depend on the
 * machine's byte order, then passes the image on for saving.
 */
#include "app/services/rgba_buffer.h"

#include <cstring>

#include "comms/core/image.h"
#include "ui/options/texture_files.h"

namespace app {

bool SaveRGBABuffer(const char* path, const uint32_t* words, int width, int height) {
    if (!path || !*path || !words || width <= 0 || height <= 0) return false;
    comms::cImage image;
    ui::InitImageRGBA8(image, width, height);
    if (!image.data) return false;
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        // For example, 0x80112233 is stored as the bytes 11, 22, 33, 80.
        const uint32_t w = words[i];
        uint8_t* p = image.data + i * 4;
        p[0] = uint8_t(w >> 16);
        p[1] = uint8_t(w >> 8);
        p[2] = uint8_t(w);
        p[3] = uint8_t(w >> 24);
    }
    return ui::SaveImageFile(image, path);
}

}  // namespace app

/*
 * Writes an array of floats as an opaque grey picture through the image library, returning false
 * for missing input, unacceptable sizes or a failed allocation or save.
 */
#include "app/debug_picture.h"

#include <cstdint>

#include "comms/core/cio.h"
#include "comms/core/image.h"

namespace app {

bool WriteDebugPicture(const char* name, const float* values, int width, int height) {
    if (!name || !values || width <= 0 || height <= 0) return false;
    if (!comms::cImage::IsSizeAcceptable(comms::cImage::Rgba8, width, height, 1, 1)) return false;
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, width, height, 1, 1);
    if (!image.data) return false;
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        // Maps -1 to 1, 0 to 128 and 1 to 255. The clamp precedes the cast because converting an
        // out-of-range float to uint8_t is undefined.
        float g = values[i] * 127.0f + 128.0f;
        g = g < 0.0f ? 0.0f : (g > 255.0f ? 255.0f : g);
        uint8_t* p = image.data + i * 4;
        p[0] = p[1] = p[2] = uint8_t(g);
        p[3] = 255;
    }
    return comms::cIO::SaveImage(name, image);
}

}  // namespace app

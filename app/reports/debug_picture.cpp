#include "app/reports/debug_picture.h"

#include <strings.h>

#include <cstdint>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"
#include "comms/io/image_codecs.h"

namespace app {

bool WriteDebugPicture(const char* name, const float* values, int width, int height) {
    if (!name || !values || width <= 0 || height <= 0) return false;
    if (!comms::cImage::IsSizeAcceptable(comms::cImage::Rgba8, width, height, 1, 1)) return false;
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, width, height, 1, 1);
    if (!image.data) return false;
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        float g = values[i] * 127.0f + 128.0f;
        g = g < 0.0f ? 0.0f : (g > 255.0f ? 255.0f : g);
        uint8_t* p = image.data + i * 4;
        p[0] = p[1] = p[2] = uint8_t(g);
        p[3] = 255;
    }
    // Bitmaps are written by their own codec, registered or not; other
    // names go through the codec of their extension.
    if (strcasecmp(comms::cStr(name).GetExtension().c_str(), "bmp") == 0) {
        comms::cCodecBmp codec;
        comms::NamedBuffer buffer;
        buffer.name = name;
        return codec.Encode(image, buffer) && comms::cIO::SaveFile(name, buffer, false, true);
    }
    return comms::cIO::SaveImage(name, image);
}

}  // namespace app

// The TIFF codec of the engine's image registry: pictures of 8-bit, 16-bit
// and float channels through the float-sample image, read from and written
// to the file the buffer names.
#include <cstring>

#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/image_codecs.h"
#include "comms/io/sample_image.h"

namespace comms {

namespace {

// Converts between the engine's pixel buffers and image files, with SampleImage as the go-between.
// The NamedBuffer supplies only a file name: Decode loads from that path and Encode saves to it,
// so the buffer's bytes never carry the picture. Both directions move samples one at a time as
// floats and flip the rows. No state is kept between calls.
class cCodecTiff : public cIO::ImageCodec {
public:
    bool Decode(NamedBuffer& source, cImage& target) override {
        SampleImage s;
        if (!s.Load(source.name.c_str())) return false;
        const int c = s.GetChannelCount(), bits = s.GetBitsPerSample();
        // Relies on each format family running from one to four channels in order: three 16-bit
        // channels give R16 + 2. Channels past the fourth are dropped.
        const int slot = c >= 4 ? 3 : c - 1;
        int format = 0;
        if (bits == 8) format = cImage::R8 + slot;
        else if (bits == 16) format = cImage::R16 + slot;
        else if (bits == 32) format = cImage::R32f + slot;
        else return false;
        const int w = s.GetWidth(), h = s.GetHeight(), used = c < 4 ? c : 4;
        target.Create(format, w, h, 1, 1);
        if (!target.data) return false;
        const int bytes = bits / 8;
        for (int j = 0; j < h; ++j)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = target.data + (size_t(j) * size_t(w) + size_t(x)) * size_t(used * bytes);
                for (int k = 0; k < used; ++k) {
                    // Row 0 of the target is the picture's bottom row: with h = 4, j = 0 reads
                    // file row 3.
                    const float v = s.GetSample(x, h - 1 - j, k);
                    if (bits == 8) {
                        // The cast cuts off the fraction, so a product a hair below 200 still
                        // gives 200, not 199.
                        p[k] = uint8_t(double(v) * 255.0 + 1e-3);
                    } else if (bits == 16) {
                        const uint16_t q = uint16_t(double(v) * 65535.0 + 1e-3);
                        std::memcpy(p + 2 * k, &q, 2);
                    } else {
                        std::memcpy(p + 4 * k, &v, 4);
                    }
                }
            }
        return true;
    }

    bool Encode(const cImage& source, NamedBuffer& target) override {
        const int f = source.format;
        if (f < cImage::R8 || f > cImage::Rgba32f || !source.data) return false;
        // Depth follows from the order of the format values; the 16-bit range takes in the
        // half-float formats too.
        const int bits = f <= cImage::Rgba8 ? 8 : (f <= cImage::Rgba16f ? 16 : 32);
        const int c = cImage::GetChannelCount(f), w = source.width, h = source.height;
        SampleImage s;
        if (!s.Create(w, h, c, bits)) return false;
        const int bytes = bits / 8;
        for (int j = 0; j < h; ++j)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = source.data + (size_t(j) * size_t(w) + size_t(x)) * size_t(c * bytes);
                for (int k = 0; k < c; ++k) {
                    float v;
                    if (bits == 8) {
                        v = float(p[k]) / 255.0f;
                    } else if (bits == 16) {
                        uint16_t q;  // half floats are taken as their bit patterns
                        std::memcpy(&q, p + 2 * k, 2);
                        v = float(q) / 65535.0f;
                    } else {
                        std::memcpy(&v, p + 4 * k, 4);
                    }
                    s.SetSample(x, h - 1 - j, v, k);
                }
            }
        // Emptied before saving, so the buffer holds no bytes whether or not the save succeeds;
        // the earlier returns leave it untouched.
        target.bytes.count = 0;
        // A file that could not be written is not reported as written.
        return s.Save(target.name.c_str());
    }
};

}  // namespace

cIO::ImageCodec* CreateTiffCodec() { return new cCodecTiff(); }

}  // namespace comms

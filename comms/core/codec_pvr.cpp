/*
 * Turns a 17-byte header and the raw texel data behind it into a 4-bit PVRTC cImage, checking the
 * sizes the header claims against the image limits and the bytes left; writing is refused.
 */
#include <cstring>

#include "comms/core/image_codecs.h"

namespace comms {

bool cCodecPvr::Decode(NamedBuffer& source, cImage& target) {
    target.Free();
    uint8_t header[17];
    if (source.Read(header, 17) != 17) return false;
    int32_t magic, width, height, mips;
    std::memcpy(&magic, header, 4);
    std::memcpy(&width, header + 4, 4);
    std::memcpy(&height, header + 8, 4);
    std::memcpy(&mips, header + 12, 4);
    if (magic != 0x20525650) return false;
    const int format = header[16] ? cImage::Pvrtc4Rgba : cImage::Pvrtc4Rgb;
    // The header is outside input: its sizes are checked before anything is made.
    if (!cImage::IsSizeAcceptable(format, width, height, 1, mips)) return false;
    const int64_t size = cImage::ComputeSize(format, width, height, 1, mips);
    // Tested before Create, so a cut-off file costs no allocation. Bytes after the last mip level
    // stay unread.
    if (int64_t(source.Size()) - source.position < size) return false;
    target.Create(format, width, height, 1, mips);
    if (source.Read(target.data, int(size)) != int(size)) {
        target.Free();
        return false;
    }
    return true;
}

bool cCodecPvr::Encode(const cImage&, NamedBuffer&) { return false; }

}  // namespace comms

/*
 * Reads and writes the swatch palette as a stream of big-endian 16-bit words. Loading walks the
 * records with WordReader, turns each into an opaque colour through SwatchOf and appends it to the
 * global palette; saving emits the simplest form that the loader takes back.
 */
#include "paint/libraries/swatches.h"

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"

namespace paint {

DynArray<uint32_t> SwatchPalette;

namespace {

// Big-endian words from the file's bytes; false at the end of the data.
struct WordReader {
    const uint8_t* data;
    int size;
    int pos = 0;
    // At the end of the data neither the position nor the output changes.
    bool Next(uint16_t* out) {
        if (pos + 2 > size) return false;
        *out = uint16_t(data[pos] << 8 | data[pos + 1]);
        pos += 2;
        return true;
    }
};

uint32_t Opaque(int red, int green, int blue) {
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

// The swatch of a record; false for spaces that are not read.
bool SwatchOf(uint16_t space, const uint16_t v[4], uint32_t* out) {
    switch (space) {
        case 0:
            *out = Opaque(v[0] >> 8, v[1] >> 8, v[2] >> 8);
            return true;
        case 2: {
            // Ink is stored inverted, so a high byte of 255 means none. With stored bytes 128 for
            // cyan and 127 for black, k is 128, t is 127 and red becomes 128 * 127 / 255 = 63.
            const int c = 255 - (v[0] >> 8), m = 255 - (v[1] >> 8), y = 255 - (v[2] >> 8), k = 255 - (v[3] >> 8);
            if (k == 0) *out = Opaque(255 - c, 255 - m, 255 - y);
            else if (k == 255) *out = Opaque(0, 0, 0);
            else {
                const int t = 255 - k;
                *out = Opaque((255 - c) * t / 255, (255 - m) * t / 255, (255 - y) * t / 255);
            }
            return true;
        }
        case 8: {
            // Scales 0..10000 to 0..256, hence the clamp: 10000 gives 256, then 255, which is
            // black; 5000 gives 128 and a grey of 127; 0 is white.
            int g = int(float(v[0]) / 39.0625f);
            if (g > 255) g = 255;
            *out = Opaque(255 - g, 255 - g, 255 - g);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void LoadSwatchFile(const char* path) {
    MemoryBinStream file;
    file.Open(path);
    if (file.Size() <= 0) return;
    // Emptied only once the file is known to hold data, but before its version is checked.
    SwatchPalette.NValues = 0;
    WordReader in{file.Data(), file.Size()};
    uint16_t version = 0, count = 0;
    if (!in.Next(&version) || version > 2) {
        comms::LogMessage("Swatch file %s: version %d is not read\n", path, int(version));
        return;
    }
    if (!in.Next(&count)) return;
    for (int i = 0; i < count; ++i) {
        uint16_t space = 0, v[4];
        if (!in.Next(&space) || !in.Next(&v[0]) || !in.Next(&v[1]) || !in.Next(&v[2]) || !in.Next(&v[3])) {
            comms::LogMessage("Swatch file %s ends after %d of %d colours\n", path, i, int(count));
            return;
        }
        // Version 2 puts a name after each colour, its length counted in words: a length of 4
        // skips 8 bytes. The name must be stepped over even for a skipped colour space, or the
        // next record would be read from the wrong place.
        if (version == 2) {
            uint16_t zero = 0, length = 0;
            if (!in.Next(&zero) || !in.Next(&length) || in.pos + 2 * int(length) > in.size) {
                comms::LogMessage("Swatch file %s ends after %d of %d colours\n", path, i, int(count));
                return;
            }
            in.pos += 2 * int(length);
        }
        uint32_t swatch = 0;
        if (SwatchOf(space, v, &swatch)) SwatchPalette.Add(swatch);
    }
}

void SaveSwatchFile(const char* path) {
    const int count = SwatchPalette.NValues < 65535 ? SwatchPalette.NValues : 65535;
    MemoryBinStream out;
    // Version 1, then the count with its high byte first: 300 swatches give 0x01, 0x2C.
    const uint8_t head[4] = {0x00, 0x01, uint8_t(count >> 8), uint8_t(count)};
    out.Write(head, 4);
    for (int i = 0; i < count; ++i) {
        const uint32_t c = SwatchPalette[i];
        const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
        // Each channel byte is doubled to fill a word, 0x80 becoming 0x8080; the loader keeps the
        // high byte, so colours return exactly. The first word is the RGB space, the last an
        // unused fourth component.
        const uint8_t record[10] = {0, 0, r, r, g, g, b, b, 0, 0};
        out.Write(record, 10);
    }
    out.SaveAs(path);
}

}  // namespace paint

#pragma once
// Brush files (ABR versions 1, 2 and 6) built byte by byte, big-endian, for
// the brush-tip reader's tests and fuzz seeds. Tips are 8-bit samples, raw
// or as given PackBits rows.

#include <cstdint>
#include <vector>

namespace testing_support {

struct AbrTip {
    int32_t w = 0, h = 0;
    bool compressed = false;
    std::vector<uint8_t> samples;  // raw: w x h bytes
    std::vector<std::vector<uint8_t>> rows;  // compressed: the PackBits bytes of each row
};

class AbrBytes {
public:
    std::vector<uint8_t> bytes;

    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    // Bounds (top 0, left 0), depth 8, compression, and the image data.
    void Tip(const AbrTip& t) {
        U32(0), U32(0), U32(uint32_t(t.h)), U32(uint32_t(t.w));
        U16(8);
        U8(t.compressed ? 1 : 0);
        if (!t.compressed) {
            bytes.insert(bytes.end(), t.samples.begin(), t.samples.end());
            return;
        }
        for (const auto& row : t.rows) U16(uint32_t(row.size()));
        for (const auto& row : t.rows) bytes.insert(bytes.end(), row.begin(), row.end());
    }

    // A version 1 or 2 file of records: kind 1 (computed, `computed` bytes),
    // 2 (sampled), or any other kind with `computed` bytes.
    struct Record {
        int kind;
        AbrTip tip;
        uint32_t computed = 14;
    };
    static std::vector<uint8_t> Version12(int version, const std::vector<Record>& records) {
        AbrBytes f;
        f.U16(uint32_t(version));
        f.U16(uint32_t(records.size()));
        for (const Record& r : records) {
            AbrBytes body;
            if (r.kind == 2) {
                body.Zeros(4 + 2);  // misc, spacing
                if (version == 2) body.U32(2), body.U16('a'), body.U16('b');  // the name "ab"
                body.Zeros(1 + 8);  // antialias, short bounds
                body.Tip(r.tip);
            } else {
                body.Zeros(r.computed);
            }
            f.U16(uint32_t(r.kind));
            f.U32(uint32_t(body.bytes.size()));
            f.bytes.insert(f.bytes.end(), body.bytes.begin(), body.bytes.end());
        }
        return f.bytes;
    }

    // A version 6 file of the subversion with the tips as its samples.
    static std::vector<uint8_t> Version6(int subversion, const std::vector<AbrTip>& tips) {
        AbrBytes samples;
        for (const AbrTip& t : tips) {
            AbrBytes body;
            body.U8(3), body.U8('i'), body.U8('d'), body.U8('0');  // identifier "id0"
            body.Zeros(subversion == 1 ? 10 : 264);
            body.Tip(t);
            if (subversion == 2) body.Zeros(8);
            samples.U32(uint32_t(body.bytes.size()));
            samples.bytes.insert(samples.bytes.end(), body.bytes.begin(), body.bytes.end());
            while (samples.bytes.size() % 4) samples.U8(0);
        }
        AbrBytes f;
        f.U16(6), f.U16(uint32_t(subversion));
        for (const char c : {'8', 'B', 'I', 'M', 's', 'a', 'm', 'p'}) f.U8(uint8_t(c));
        f.U32(uint32_t(samples.bytes.size()));
        f.bytes.insert(f.bytes.end(), samples.bytes.begin(), samples.bytes.end());
        return f.bytes;
    }
};

// A raw w x h tip whose sample (x, y) is (x + 3 y) & 0xFF.
inline AbrTip RawTip(int32_t w, int32_t h) {
    AbrTip t;
    t.w = w, t.h = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) t.samples.push_back(uint8_t((x + 3 * y) & 0xFF));
    return t;
}

}  // namespace testing_support

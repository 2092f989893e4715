// Height image to tangent-space normal map.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "comms/core/image.h"

namespace comms {

namespace {

struct Field {
    uint32_t mask;
    int shift;
};

struct Packing {
    int wordBytes;
    Field x, y, z, alpha;  // mask 0: the field is absent
};

bool PackingFor(int target, Packing& p) {
    switch (target) {
        case cImage::Rg8: p = {2, {255, 8}, {255, 0}, {0, 0}, {0, 0}}; return true;
        case cImage::Rgba8: p = {4, {255, 0}, {255, 8}, {255, 16}, {255, 24}}; return true;
        case cImage::Rgb565: p = {2, {31, 11}, {63, 5}, {31, 0}, {0, 0}}; return true;
        case cImage::Rgb10a2: p = {4, {1023, 0}, {1023, 10}, {1023, 20}, {3, 30}}; return true;
        default: return false;
    }
}

inline uint32_t Pack(const Field& f, double component) {
    if (!f.mask) return 0;
    return (uint32_t(int64_t((component + 1.0) * f.mask / 2.0)) & f.mask) << f.shift;
}

// The 5x5 kernels are separable: KX = [1 4 6 4 1] (rows) x [1 2 0 -2 -1]
// (columns), KY = [1 2 0 -2 -1] (rows) x [1 4 6 4 1] (columns). Integer sums
// keep the result identical to the direct 25-tap sum.
void NormalsFromHeights(const uint8_t* heights, int w, int h, float scale, const Packing& pack, uint8_t* out) {
    static const int kDeriv[5] = {1, 2, 0, -2, -1};
    static const int kSmooth[5] = {1, 4, 6, 4, 1};
    std::vector<int> dx(size_t(w) * h), sm(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = heights + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            int d = 0, s = 0;
            for (int m = 0; m < 5; ++m) {
                const int v = row[((x + m - 2) % w + w) % w];
                d += kDeriv[m] * v;
                s += kSmooth[m] * v;
            }
            dx[size_t(y) * w + x] = d;
            sm[size_t(y) * w + x] = s;
        }
    }
    const double s = double(scale) * 128.0 / std::max(w, h);
    const double s2 = s * s;
    const double norm = 1.0 / 12240.0;
    for (int y = 0; y < h; ++y) {
        const int* dxRows[5];
        const int* smRows[5];
        for (int l = 0; l < 5; ++l) {
            const int r = ((y + l - 2) % h + h) % h;
            dxRows[l] = dx.data() + size_t(r) * w;
            smRows[l] = sm.data() + size_t(r) * w;
        }
        for (int x = 0; x < w; ++x) {
            int gxi = 0, gyi = 0;
            for (int l = 0; l < 5; ++l) {
                gxi += kSmooth[l] * dxRows[l][x];
                gyi += kDeriv[l] * smRows[l][x];
            }
            const double gx = gxi * norm, gy = gyi * norm;
            const double len = std::sqrt(s2 + gy * gy + gx * gx);
            uint32_t word = 0;
            // A scale of 0 on a flat texel leaves no direction: the packed
            // zero vector stands in instead of a division by zero.
            if (len > 0.0) word = Pack(pack.x, gx / len) | Pack(pack.y, gy / len) | Pack(pack.z, s / len);
            else word = Pack(pack.x, 0.0) | Pack(pack.y, 0.0) | Pack(pack.z, 0.0);
            word |= (heights[size_t(y) * w + x] & pack.alpha.mask) << pack.alpha.shift;
            uint8_t* o = out + (size_t(y) * w + x) * pack.wordBytes;
            for (int b = 0; b < pack.wordBytes; ++b) o[b] = uint8_t(word >> (8 * b));
        }
    }
}

}  // namespace

bool cImage::HeightToNormalMap(int target, float scale, uint8_t keepAlpha) {
    if (IsCompressed(format)) Decompress();
    DropMips();
    if (!ResizeToPowerOfTwo()) return false;
    // Cube faces are not height fields of one surface; they are refused.
    if (IsCube()) return false;
    cImage alpha;
    if (keepAlpha && target == Rgba8 && format == Rgba8) alpha.Copy(*this);
    if (format == Rgb8 || format == Rgba8) ToGrayscale();
    if (format != R8) return false;

    if (depth >= 2) {
        if (target != Rgb8 && target != Rgba8) return false;
        cImage volume;
        volume.Create(Rgba8, width, height, depth, 1);
        const size_t sliceTexels = size_t(width) * height;
        for (int z = 0; z < depth; ++z) {
            cImage slice;
            slice.CreateFromData(data + z * sliceTexels, R8, width, height, 1, 1);
            if (!slice.HeightToNormalMap(Rgba8, 1.0f, 0)) return false;
            std::memcpy(volume.data + z * sliceTexels * 4, slice.data, sliceTexels * 4);
        }
        if (target == Rgb8) volume.SelectChannels(1, 1, 1, 0);
        std::swap(data, volume.data);
        format = volume.format;
        return true;
    }

    Packing pack;
    if (!PackingFor(target, pack)) return false;
    uint8_t* out = new uint8_t[size_t(width) * height * pack.wordBytes];
    NormalsFromHeights(data, width, height, scale, pack, out);
    Replace(out);
    format = target;
    if (alpha.data) {
        const size_t n = size_t(width) * height;
        for (size_t i = 0; i < n; ++i) data[4 * i + 3] = alpha.data[4 * i + 3];
    }
    return true;
}

}  // namespace comms

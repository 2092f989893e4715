/*
 * Holds an image as one heap block with its whole mip chain and does the texel work on it: sizing,
 * conversion, mip filtering, channel edits, resizing and flipping. SumOverChain is the one place
 * that knows how extents halve, and byte sizes, texel counts and level offsets come from it, so
 * allocation and addressing agree. A depth of 0 marks a cube map throughout, and a level then
 * spans six faces. Operations that change the size of the data build a second block while reading
 * the old one, pass it to Replace and then update the fields. Much of the code compares format
 * numbers by range, so it depends on the order of the format enum.
 */
#include "comms/core/image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "ClassEngine/hooks.h"
#include "comms/core/dxt.h"
#include "comms/core/half.h"
#include "comms/core/log.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace comms {

namespace {

// A bytesPerTexel of 0 means that the format has no plain per-texel size here: the depth formats
// and the block-compressed ones. ComputeSize sizes the blocks by its own rule, while depth formats
// come out as 0 bytes.
struct FormatInfo {
    const char* name;
    int channels;
    int bytesPerTexel;
};

// Indexed directly by the format number, so the rows must stay in enum order. The two rows with a
// null name are the PVRTC formats.
const FormatInfo kFormats[cImage::FormatCount] = {
    {"None", 0, 0},           {"R8", 1, 1},         {"Rg8", 2, 2},        {"Rgb8", 3, 3},
    {"Rgba8", 4, 4},          {"R16", 1, 2},        {"Rg16", 2, 4},       {"Rgb16", 3, 6},
    {"Rgba16", 4, 8},         {"R16f", 1, 2},       {"Rg16f", 2, 4},      {"Rgb16f", 3, 6},
    {"Rgba16f", 4, 8},        {"R32f", 1, 4},       {"Rg32f", 2, 8},      {"Rgb32f", 3, 12},
    {"Rgba32f", 4, 16},       {"Rgbe8", 3, 4},      {"Rgb565", 3, 2},     {"Rgba4", 4, 2},
    {"Rgb10a2", 4, 4},        {"Depth16", 1, 0},    {"Depth24", 1, 0},    {"Depth24Stencil8", 1, 0},
    {"Dxt1", 3, 0},           {"Dxt3", 4, 0},       {"Dxt5", 4, 0},       {nullptr, 3, 0},
    {nullptr, 4, 0},
};

// Indexed by kind; GetKindName checks the range up to KindCube before it reads here.
const char* const kKindNames[] = {"None", "1D", "2D", "3D", "Cube"};

// Format 0, None, passes as valid: its table row gives zero channels and zero bytes, so sizes
// computed from it are 0.
bool ValidFormat(int f) { return f >= 0 && f < cImage::FormatCount; }

// Bytes of one component of the channel formats 1-16.
int ComponentSize(int f) {
    // The range tests need the enum to keep the 8-bit, 16-bit, half and 32-bit float runs next to
    // each other in this order.
    if (f >= cImage::R8 && f <= cImage::Rgba8) return 1;
    if (f >= cImage::R16 && f <= cImage::Rgba16f) return 2;
    if (f >= cImage::R32f && f <= cImage::Rgba32f) return 4;
    // Packed, depth and compressed formats have no single component size. Callers that address
    // components test for R8 to Rgba32f first.
    return 0;
}

// Halves share the size of 16-bit integers, so ComponentSize alone cannot tell them apart.
bool IsHalf(int f) { return f >= cImage::R16f && f <= cImage::Rgba16f; }

// Number of significant bits, 0 for zero or negative input. For an extent this is also the length
// of its full mip chain: 5 gives 3, for the levels 5, 2 and 1.
int BitLength(int v) {
    int n = 0;
    while (v > 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Sum of levelSize(w, h, d) over a chain of at most n levels: each level halves
// every extent (keeping at least 1) and the chain ends after 1x1x1. A depth of 0
// marks a cube map, whose six faces each hold the chain.
template <class LevelSize>
int64_t SumOverChain(int w, int h, int d, int n, LevelSize levelSize) {
    // The cube mark is taken off before the loop, because a depth of 0 would make the level sizes
    // zero. The six faces are counted at the end.
    bool cube = d == 0;
    if (cube) d = 1;
    int64_t total = 0;
    while (n > 0) {
        total += levelSize(w, h, d);
        w >>= 1;
        h >>= 1;
        d >>= 1;
        // Tested before the extents are raised to 1 again, since afterwards the end of the chain
        // could not be seen. With 4x2x1 and n = 10 the levels are 4x2, 2x1 and 1x1, 11 texels in
        // all, and the loop stops there although n is not used up.
        if (!w && !h && !d) break;
        w = std::max(w, 1);
        h = std::max(h, 1);
        d = std::max(d, 1);
        --n;
    }
    return cube ? total * 6 : total;
}

// Texels of a chain of levels, with the halving rule of the byte sizes.
int64_t TexelChain(int w, int h, int d, int n) {
    // A negative extent gives no texels, the same answer ComputeSize gives in bytes.
    if (w < 0 || h < 0 || d < 0) return 0;
    return SumOverChain(w, h, d, n, [](int lw, int lh, int ld) { return int64_t(lw) * lh * ld; });
}

// The comparisons are arranged so that a NaN fails the first one and becomes 0. The integer stores
// rely on this, as converting a NaN to an integer is undefined.
inline float Saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// ---- Conversion through four floats per texel -------------------------------

constexpr int kChunk = 256;

// Storage type of one component. It is a template argument below, so the choice is made once per
// conversion and not once per texel.
enum class Comp { U8, U16, Half, F32 };

// A component size of 0 would land in the F32 case, so only channel formats may be passed. Writer
// takes out Rgbe8 and Rgb10a2 before it asks.
Comp CompOf(int f) {
    switch (ComponentSize(f)) {
        case 1: return Comp::U8;
        case 2: return IsHalf(f) ? Comp::Half : Comp::U16;
        default: return Comp::F32;
    }
}

// Integers are scaled to [0, 1], halves and floats keep their full range. The bytes go through
// memcpy because p is a plain byte pointer with no promise of alignment.
template <Comp K>
inline float LoadComponent(const uint8_t* p) {
    if constexpr (K == Comp::U8) {
        return *p * (1.0f / 255.0f);
    } else if constexpr (K == Comp::F32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        uint16_t v;
        std::memcpy(&v, p, 2);
        if constexpr (K == Comp::Half) return HalfToFloat(v);
        return v * (1.0f / 65535.0f);
    }
}

// Integers are clamped and rounded to nearest by adding 0.5 before the truncating cast: 0.5 in 8
// bits gives 127.5 + 0.5 = 128. Halves and floats are not clamped, so values above 1 survive.
template <Comp K>
inline void StoreComponent(uint8_t* p, float v) {
    if constexpr (K == Comp::U8) {
        *p = uint8_t(Saturate(v) * 255.0f + 0.5f);
    } else if constexpr (K == Comp::F32) {
        std::memcpy(p, &v, 4);
    } else {
        uint16_t h;
        if constexpr (K == Comp::Half)
            h = FloatToHalf(v);
        else
            h = uint16_t(Saturate(v) * 65535.0f + 0.5f);
        std::memcpy(p, &h, 2);
    }
}

// Compile-time twin of ComponentSize, needed for the constant strides in ReadT and WriteT.
constexpr int SizeOf(Comp k) { return k == Comp::U8 ? 1 : k == Comp::F32 ? 4 : 2; }

// Expands n texels of C components to four floats each. A single channel is repeated as grey, a
// two-channel source gets blue 0, and a source without alpha becomes opaque. CopyU8 has to follow
// the same filling rules.
template <int C, Comp K>
void ReadT(const uint8_t* src, float* out, int n) {
    constexpr int cs = SizeOf(K);
    for (int i = 0; i < n; ++i) {
        float* o = out + 4 * i;
        const uint8_t* s = src + size_t(i) * C * cs;
        for (int k = 0; k < C; ++k) o[k] = LoadComponent<K>(s + k * cs);
        if constexpr (C == 1) o[1] = o[2] = o[0];
        if constexpr (C == 2) o[2] = 0.0f;
        if constexpr (C < 4) o[3] = 1.0f;
    }
}

// Packs four floats per texel back into C components and drops the surplus ones. A single channel
// takes the luminance of red, green and blue; the weights add up to 1, so a grey texel keeps its
// value up to rounding.
template <int C, Comp K>
void WriteT(const float* in, uint8_t* dst, int n) {
    constexpr int cs = SizeOf(K);
    for (int i = 0; i < n; ++i) {
        const float* p = in + 4 * i;
        uint8_t* d = dst + size_t(i) * C * cs;
        if constexpr (C == 1)
            StoreComponent<K>(d, 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2]);
        else
            for (int k = 0; k < C; ++k) StoreComponent<K>(d + k * cs, p[k]);
    }
}

using ReadFn = void (*)(const uint8_t*, float*, int);
using WriteFn = void (*)(const float*, uint8_t*, int);

// Turns the run-time channel count into a template argument, so that the loops in ReadT run with
// constant bounds and strides.
template <Comp K>
ReadFn ReaderFor(int c) {
    switch (c) {
        case 1: return ReadT<1, K>;
        case 2: return ReadT<2, K>;
        case 3: return ReadT<3, K>;
        default: return ReadT<4, K>;
    }
}

// Counterpart of ReaderFor for the writing side; a count other than 1 to 3 is taken as 4.
template <Comp K>
WriteFn WriterFor(int c) {
    switch (c) {
        case 1: return WriteT<1, K>;
        case 2: return WriteT<2, K>;
        case 3: return WriteT<3, K>;
        default: return WriteT<4, K>;
    }
}

// Valid for R8 to Rgba32f only. ConvertTo refuses other source formats before it gets here, and
// decodes Rgbe8 on a path of its own.
ReadFn Reader(int f) {
    const int c = kFormats[f].channels;
    switch (CompOf(f)) {
        case Comp::U8: return ReaderFor<Comp::U8>(c);
        case Comp::U16: return ReaderFor<Comp::U16>(c);
        case Comp::Half: return ReaderFor<Comp::Half>(c);
        default: return ReaderFor<Comp::F32>(c);
    }
}

// Encodes through the hook and ignores the fourth float. ConvertTo has checked that encodeRgbe is
// set before it picks this writer.
void WriteRgbe(const float* in, uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t v = 0;
        hooks::EncodeRgbe(in + 4 * i, &v);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

// Ten bits for each colour and two for alpha, red lowest. Alpha has just four steps: 0.5 becomes
// 0.5 * 3 + 0.5 = 2, which reads as two thirds.
void WriteRgb10a2(const float* in, uint8_t* dst, int n) {
    for (int i = 0; i < n; ++i) {
        const float* p = in + 4 * i;
        uint32_t r = uint32_t(Saturate(p[0]) * 1023.0f + 0.5f);
        uint32_t g = uint32_t(Saturate(p[1]) * 1023.0f + 0.5f);
        uint32_t b = uint32_t(Saturate(p[2]) * 1023.0f + 0.5f);
        uint32_t a = uint32_t(Saturate(p[3]) * 3.0f + 0.5f);
        uint32_t v = r | g << 10 | b << 20 | a << 30;
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

// The two packed targets come first because they have no component size for CompOf to work with.
WriteFn Writer(int f) {
    if (f == cImage::Rgbe8) return WriteRgbe;
    if (f == cImage::Rgb10a2) return WriteRgb10a2;
    const int c = kFormats[f].channels;
    switch (CompOf(f)) {
        case Comp::U8: return WriterFor<Comp::U8>(c);
        case Comp::U16: return WriterFor<Comp::U16>(c);
        case Comp::Half: return WriterFor<Comp::Half>(c);
        default: return WriterFor<Comp::F32>(c);
    }
}

// ---- Direct conversions between the 8-bit formats --------------------------
// Byte for byte what the float path gives: an 8-bit component read and written
// back is itself, the channels a source lacks are filled as ReadT fills them,
// and the luminance takes the float steps of WriteT<1> in the same order.

inline uint8_t LumaU8(int r, int g, int b) {
    // The order of the multiplications and additions is part of the result: regrouping them can
    // change the last bit and so the rounded byte. Pure red gives 0.2125 * 255 + 0.5 = 54.69,
    // stored as 54.
    const float v = 0.2125f * (r * (1.0f / 255.0f)) + 0.7154f * (g * (1.0f / 255.0f)) + 0.0721f * (b * (1.0f / 255.0f));
    return uint8_t(Saturate(v) * 255.0f + 0.5f);
}

#if defined(__SSE2__)
// Four luminance values from the components of four texels in 32-bit lanes;
// the steps of LumaU8, four at a time.
inline __m128i Luma4(__m128i r, __m128i g, __m128i b) {
    const __m128 unit = _mm_set1_ps(1.0f / 255.0f);
    const __m128 fr = _mm_mul_ps(_mm_cvtepi32_ps(r), unit);
    const __m128 fg = _mm_mul_ps(_mm_cvtepi32_ps(g), unit);
    const __m128 fb = _mm_mul_ps(_mm_cvtepi32_ps(b), unit);
    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.2125f), fr), _mm_mul_ps(_mm_set1_ps(0.7154f), fg)),
                          _mm_mul_ps(_mm_set1_ps(0.0721f), fb));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    // The truncating conversion matches the cast in LumaU8; the rounding one, _mm_cvtps_epi32,
    // would round a second time after the 0.5 is added.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Sixteen luminance bytes from four vectors of four values each.
inline void StoreLuma16(uint8_t* d, __m128i l0, __m128i l1, __m128i l2, __m128i l3) {
    // Both packs saturate, but the inputs lie in 0 to 255 and pass unchanged. The order l0 to l3
    // becomes the byte order in memory.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(l0, l1), _mm_packs_epi32(l2, l3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packed);
}
#endif

// Full groups of sixteen texels go through SSE2 where it is available, and the scalar loop
// finishes the rest. Both must give identical bytes, or a texel's value would depend on its
// position in the image.
template <int C>
void LumaFromU8(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    if constexpr (C == 4) {
        // A four-byte texel fills one 32-bit lane with red in the low byte, so shifts and this
        // mask separate the components. Alpha is never read.
        const __m128i low = _mm_set1_epi32(0xFF);
        for (; i + 16 <= n; i += 16, s += 64, d += 16) {
            __m128i l[4];
            for (int q = 0; q < 4; ++q) {
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * q));
                l[q] = Luma4(_mm_and_si128(t, low), _mm_and_si128(_mm_srli_epi32(t, 8), low),
                             _mm_and_si128(_mm_srli_epi32(t, 16), low));
            }
            StoreLuma16(d, l[0], l[1], l[2], l[3]);
        }
    } else {
        // Texels of two or three bytes do not line up with 32-bit lanes, so their components are
        // first spread into aligned arrays. A two-channel source has blue 0, as in ReadT.
        alignas(16) int32_t ch[3][16];
        for (; i + 16 <= n; i += 16, s += 16 * C, d += 16) {
            for (int t = 0; t < 16; ++t) {
                ch[0][t] = s[t * C];
                ch[1][t] = s[t * C + 1];
                ch[2][t] = C > 2 ? s[t * C + 2] : 0;
            }
            __m128i l[4];
            for (int q = 0; q < 4; ++q) {
                auto lane = [&](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(ch[k] + 4 * q)); };
                l[q] = Luma4(lane(0), lane(1), lane(2));
            }
            StoreLuma16(d, l[0], l[1], l[2], l[3]);
        }
    }
#endif
    // Continues from the pointers and the index the vector loop left behind; without SSE2 it
    // handles the whole run.
    for (; i < n; ++i, s += C, ++d) *d = LumaU8(s[0], s[1], C > 2 ? s[2] : 0);
}

// Channel copies; a lacking green and blue repeat a grey source's value (and
// are zero for Rg8's blue), a lacking alpha is opaque.
template <int CS, int CD>
void CopyU8(const uint8_t* s, uint8_t* d, int64_t n) {
    for (int64_t i = 0; i < n; ++i, s += CS, d += CD)
        for (int k = 0; k < CD; ++k) d[k] = k < CS ? s[k] : k == 3 ? 255 : CS == 1 ? s[0] : 0;
}

// The memcpy allows any address; the words of three-byte texels often start off a four-byte
// boundary.
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

static_assert(std::endian::native == std::endian::little, "texels are handled as little-endian words");

// Rgb8 to Rgba8 and back, four texels (12 and 16 bytes) a step.
void RgbToRgba(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4, s += 12, d += 16) {
        // In memory order w0 holds R0 G0 B0 R1, w1 holds G1 B1 R2 G2 and w2 holds B2 R3 G3 B3. The
        // shifts bring each texel's three bytes to the bottom of its word, and the OR with
        // 0xFF000000 overwrites the stray neighbour byte on top with opaque alpha.
        const uint32_t w0 = LoadWord(s), w1 = LoadWord(s + 4), w2 = LoadWord(s + 8);
        StoreWord(d, w0 | 0xFF000000u);
        StoreWord(d + 4, (w0 >> 24 | w1 << 8) | 0xFF000000u);
        StoreWord(d + 8, (w1 >> 16 | w2 << 16) | 0xFF000000u);
        StoreWord(d + 12, w2 >> 8 | 0xFF000000u);
    }
    // Zero to three texels are left; s and d already point at the first of them.
    CopyU8<3, 4>(s, d, n - i);
}

void RgbaToRgb(const uint8_t* s, uint8_t* d, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4, s += 16, d += 12) {
        // Alpha is masked off first, as it would otherwise mix with the neighbouring texel's bytes
        // when the words are joined.
        const uint32_t t0 = LoadWord(s) & 0xFFFFFF, t1 = LoadWord(s + 4) & 0xFFFFFF;
        const uint32_t t2 = LoadWord(s + 8) & 0xFFFFFF, t3 = LoadWord(s + 12) & 0xFFFFFF;
        // Four 24-bit texels fill three words: the first takes all of t0 and the red of t1, the
        // second the rest of t1 and two bytes of t2, the third the blue of t2 and all of t3.
        StoreWord(d, t0 | t1 << 24);
        StoreWord(d + 4, t1 >> 8 | t2 << 16);
        StoreWord(d + 8, t2 >> 16 | t3 << 8);
    }
    CopyU8<4, 3>(s, d, n - i);
}

using DirectFn = void (*)(const uint8_t*, uint8_t*, int64_t);

// The direct path between two different 8-bit formats (R8 to Rgba8).
DirectFn DirectU8(int from, int to) {
    // The four 8-bit formats follow each other with one to four channels, so the distance from R8
    // gives the count. The switch key puts both counts in one number: Rgb8 to Rgba8 is 3 * 10 + 4
    // = 34.
    const int cs = from - cImage::R8 + 1, cd = to - cImage::R8 + 1;
    switch (cs * 10 + cd) {
        case 12: return CopyU8<1, 2>;
        case 13: return CopyU8<1, 3>;
        case 14: return CopyU8<1, 4>;
        // Going down to one channel means luminance, even from Rg8, and not a copy of red. This
        // keeps the result equal to the float path.
        case 21: return LumaFromU8<2>;
        case 23: return CopyU8<2, 3>;
        case 24: return CopyU8<2, 4>;
        case 31: return LumaFromU8<3>;
        case 32: return CopyU8<3, 2>;
        case 34: return RgbToRgba;
        case 41: return LumaFromU8<4>;
        case 42: return CopyU8<4, 2>;
        case 43: return RgbaToRgb;
        // Only equal formats get here, and ConvertTo has returned before asking for those.
        default: return nullptr;
    }
}

// ---- Box filter of the mip chain --------------------------------------------

struct LevelDims {
    // Extents of the source level that a filter reads. The filters halve them and keep at least 1
    // to find the target's extents.
    int w, h, d;
};

#if defined(__SSE2__)
// One row of a 2D Rgba8 level from two source rows (r1 may equal r0), four
// texels a step; answers how many output texels it wrote. Each output byte is
// the sum of its four source bytes shifted right by two, as in BoxFilter2D.
int BoxRowRgba8(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int dw) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    // Each step reads 32 bytes from both rows, eight texels, so the source must be at least 2 * dw
    // texels wide. That holds for widths of 2 and more; a one-texel column must not come here.
    for (; x + 4 <= dw; x += 4, r0 += 32, r1 += 32, out += 16) {
        __m128i half[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16 * k));
            // Column sums of source texels 0,1 and 2,3 as 16-bit lanes.
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            // lo holds the sums of texels 0 and 1, hi those of 2 and 3. The unpacks regroup them
            // as 0, 2 and 1, 3, so one addition yields 0+1 and 2+3. The largest sum is 4 * 255 =
            // 1020, well within 16 bits.
            const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
            half[k] = _mm_srli_epi16(sum, 2);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(half[0], half[1]));
    }
    return x;
}

// The same for R8, sixteen texels a step.
int BoxRowR8(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int dw) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
    int x = 0;
    for (; x + 16 <= dw; x += 16, r0 += 32, r1 += 32, out += 16) {
        __m128i pairs[4];
        for (int k = 0; k < 2; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16 * k));
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            // Multiplying by ones and adding neighbours is a plain horizontal pair sum: it joins
            // the two columns of each cell and widens to 32 bits.
            pairs[2 * k] = _mm_madd_epi16(lo, ones);
            pairs[2 * k + 1] = _mm_madd_epi16(hi, ones);
        }
        // Narrowing back to 16 bits loses nothing, since a four-sample sum is at most 1020. The
        // shift then divides by four, rounding down.
        const __m128i first = _mm_srli_epi16(_mm_packs_epi32(pairs[0], pairs[1]), 2);
        const __m128i second = _mm_srli_epi16(_mm_packs_epi32(pairs[2], pairs[3]), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
    }
    return x;
}
#endif

// A level of one slice (2D levels and cube faces): the 2x2 cell of each output
// texel, a thin axis repeating its texel. The sum counts each of the four
// samples twice over eight, as the volume filter counts its eight: for integers
// that is the four-sample sum shifted right by two.
template <typename T, typename Acc, int C>
void BoxFilter2D(const T* src, LevelDims s, T* dst) {
    // An odd extent loses its last row or column: a width of 5 gives 2 output texels made from
    // columns 0 to 3, and column 4 is not read.
    const int dw = std::max(1, s.w >> 1), dh = std::max(1, s.h >> 1);
    // Distance to the second sample on each axis. It is 0 on an axis of one texel, so that the
    // texel counts twice and nothing beyond the level is read.
    const int ox = s.w < 2 ? 0 : 1, oy = s.h < 2 ? 0 : 1;
    const size_t row = size_t(s.w) * C;
    for (int y = 0; y < dh; ++y) {
        const T* r0 = src + size_t(2 * y) * row;
        const T* r1 = r0 + oy * row;
        T* out = dst + size_t(y) * dw * C;
        int x = 0;
#if defined(__SSE2__)
        // The vector rows assume two source columns per output texel, so they are used only when
        // ox is 1. They return how far they got, and the scalar loop below goes on from there.
        if constexpr (std::is_same_v<T, uint8_t> && C == 4) {
            if (ox) x = BoxRowRgba8(r0, r1, out, dw);
        } else if constexpr (std::is_same_v<T, uint8_t> && C == 1) {
            if (ox) x = BoxRowR8(r0, r1, out, dw);
        }
#endif
        for (; x < dw; ++x) {
            const size_t a = size_t(2 * x) * C, b = a + size_t(ox) * C;
            for (int k = 0; k < C; ++k) {
                const Acc sum = Acc(r0[a + k]) + Acc(r0[b + k]) + Acc(r1[a + k]) + Acc(r1[b + k]);
                // Integer averages round down: samples 1, 1, 1 and 0 add up to 3 and give 0. The
                // 32-bit accumulator has ample room for four or eight 16-bit samples.
                if constexpr (std::is_floating_point_v<Acc>)
                    out[size_t(x) * C + k] = T(sum * Acc(2) / Acc(8));
                else
                    out[size_t(x) * C + k] = T(sum >> 2);
            }
        }
    }
}

template <typename T, typename Acc, int C>
void BoxFilterC(const T* src, LevelDims s, T* dst) {
    // Handled apart so that a single slice never reads a second one; past this point dd is at
    // least 1 and r10 and r11 are valid.
    if (s.d < 2) return BoxFilter2D<T, Acc, C>(src, s, dst);
    const int dw = std::max(1, s.w >> 1), dh = std::max(1, s.h >> 1), dd = s.d >> 1;
    const int ox = s.w < 2 ? 0 : 1, oy = s.h < 2 ? 0 : 1;
    // Strides count components of T, not bytes, because the pointers are typed.
    const size_t row = size_t(s.w) * C, slice = row * s.h;
    for (int z = 0; z < dd; ++z) {
        for (int y = 0; y < dh; ++y) {
            const T* r00 = src + size_t(2 * z) * slice + size_t(2 * y) * row;
            const T* r01 = r00 + oy * row;
            const T* r10 = r00 + slice;
            const T* r11 = r01 + slice;
            T* out = dst + (size_t(z) * dh + y) * size_t(dw) * C;
            for (int x = 0; x < dw; ++x) {
                const size_t a = size_t(2 * x) * C, b = a + size_t(ox) * C;
                for (int k = 0; k < C; ++k) {
                    // The eight samples of the 2x2x2 cell; thin axes repeat a texel.
                    const Acc sum = Acc(r00[a + k]) + Acc(r00[b + k]) + Acc(r01[a + k]) + Acc(r01[b + k]) +
                                    Acc(r10[a + k]) + Acc(r10[b + k]) + Acc(r11[a + k]) + Acc(r11[b + k]);
                    if constexpr (std::is_floating_point_v<Acc>)
                        out[size_t(x) * C + k] = T(sum / Acc(8));
                    else
                        out[size_t(x) * C + k] = T(sum >> 3);
                }
            }
        }
    }
}

// Turns the channel count into a template argument; a count other than 1 to 3 is filtered as four
// channels.
template <typename T, typename Acc>
void BoxFilter(const T* src, LevelDims s, T* dst, int channels) {
    switch (channels) {
        case 1: return BoxFilterC<T, Acc, 1>(src, s, dst);
        case 2: return BoxFilterC<T, Acc, 2>(src, s, dst);
        case 3: return BoxFilterC<T, Acc, 3>(src, s, dst);
        default: return BoxFilterC<T, Acc, 4>(src, s, dst);
    }
}

// Halves: decoded, averaged in float and encoded again.
void BoxFilterHalf(const uint16_t* src, LevelDims s, uint16_t* dst, int channels) {
    const int dw = std::max(1, s.w >> 1), dh = std::max(1, s.h >> 1), dd = std::max(1, s.d >> 1);
    // As in BoxFilter2D, a thin axis gets the offset 0. Here the depth is treated the same way, so
    // one loop of eight samples serves both flat and volume levels.
    const int ox = s.w < 2 ? 0 : 1, oy = s.h < 2 ? 0 : 1, oz = s.d < 2 ? 0 : 1;
    const size_t row = size_t(s.w) * channels, slice = row * s.h;
    for (int z = 0; z < dd; ++z)
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                for (int k = 0; k < channels; ++k) {
                    float sum = 0.0f;
                    for (int l = 0; l < 8; ++l) {
                        // The bits of l choose the corner of the cell: bit 0 steps in x, bit 1 in
                        // y and bit 2 in z. For l = 5 the sample is one to the right and one slice
                        // deeper, in the same row.
                        size_t i = size_t(2 * z + ((l >> 2) & 1) * oz) * slice +
                                   size_t(2 * y + ((l >> 1) & 1) * oy) * row +
                                   size_t(2 * x + (l & 1) * ox) * channels + k;
                        sum += HalfToFloat(src[i]);
                    }
                    dst[((size_t(z) * dh + y) * dw + x) * channels + k] = FloatToHalf(sum / 8.0f);
                }
}

// Packed formats (Rgbe8, Rgb565, Rgba4, Rgb10a2) cannot be averaged per byte;
// their lower levels take the first texel of each cell.
void PointFilter(const uint8_t* src, LevelDims s, uint8_t* dst, int bpt) {
    // Texels are copied whole, so the bit layout does not matter: output texel (1, 0, 0) takes
    // source texel (2, 0, 0).
    const int dw = std::max(1, s.w >> 1), dh = std::max(1, s.h >> 1), dd = std::max(1, s.d >> 1);
    for (int z = 0; z < dd; ++z)
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                size_t i = ((size_t(std::min(2 * z, s.d - 1)) * s.h + std::min(2 * y, s.h - 1)) * s.w +
                            std::min(2 * x, s.w - 1)) * bpt;
                std::memcpy(dst + ((size_t(z) * dh + y) * dw + x) * bpt, src + i, bpt);
            }
}

}  // namespace

// ---- Record management -------------------------------------------------------

cImage::cImage(const cImage& other) { Copy(other); }

// Assigning an image to itself leaves it as it is; otherwise the old block is released and the
// other image's data duplicated.
cImage& cImage::operator=(const cImage& other) {
    if (this != &other) Copy(other);
    return *this;
}

cImage::~cImage() { Free(); }

// Releases the old block and allocates one for the whole chain, without setting its contents. When
// the size comes out as 0, as for a depth format, data stays null although the fields describe the
// image, so users of data must check it.
void cImage::Create(int f, int w, int h, int d, int n) {
    Free();
    width = w;
    height = h;
    depth = d;
    format = f;
    mipCount = n;
    int64_t size = ComputeSize(f, w, h, d, n);
    data = size > 0 ? new uint8_t[size_t(size)] : nullptr;
}

// src must supply ComputeSize bytes for these arguments. It must not point into this image's own
// block, because Create frees that before the copy. A null src leaves the new block with its
// contents unset.
void cImage::CreateFromData(const void* src, int f, int w, int h, int d, int n) {
    Create(f, w, h, d, n);
    int64_t size = ComputeSize(f, w, h, d, n);
    if (data && src) std::memcpy(data, src, size_t(size));
}

// Takes ownership without copying: Free will call delete[] on src, so it must come from new
// uint8_t[]. The block must be as large as the given fields imply, because later operations
// compute their ranges from them.
void cImage::Attach(uint8_t* src, int f, int w, int h, int d, int n) {
    Free();
    width = w;
    height = h;
    depth = d;
    format = f;
    mipCount = n;
    data = src;
}

// Deep copy, so the two images never share a block. The early return matters because Create would
// free the very data that is about to be read.
void cImage::Copy(const cImage& other) {
    if (this == &other) return;
    CreateFromData(other.data, other.format, other.width, other.height, other.depth, other.mipCount);
}

// Leaves an empty image with format 0 and no data, so calling it again does nothing harmful.
void cImage::Free() {
    delete[] data;
    data = nullptr;
    width = height = depth = format = mipCount = 0;
}

// ---- Tables and sizes --------------------------------------------------------

int cImage::GetChannelCount(int f) { return ValidFormat(f) ? kFormats[f].channels : 0; }
// 0 does not mean an unknown format only; depth and compressed formats give it as well.
int cImage::GetBytesPerTexel(int f) { return ValidFormat(f) ? kFormats[f].bytesPerTexel : 0; }
// Needs the three DXT and two PVRTC formats to stay together in the enum, in this order.
bool cImage::IsCompressed(int f) { return f >= Dxt1 && f <= Pvrtc4Rgba; }
// Null for a number outside the table and also for the PVRTC formats, which have no name.
const char* cImage::GetFormatName(int f) { return ValidFormat(f) ? kFormats[f].name : nullptr; }
const char* cImage::GetKindName(int k) { return k >= 0 && k <= KindCube ? kKindNames[k] : nullptr; }

// Bytes of n levels, with all six faces when d is 0. For Dxt1 at 8x8 with four levels the blocks
// take 32 + 8 + 8 + 8 = 56 bytes, and six times that as a cube map. Bad formats and negative
// extents give 0.
int64_t cImage::ComputeSize(int f, int w, int h, int d, int n) {
    if (!ValidFormat(f) || w < 0 || h < 0 || d < 0) return 0;
    return SumOverChain(w, h, d, n, [f](int lw, int lh, int ld) {
        if (!IsCompressed(f)) return int64_t(lw) * lh * ld * kFormats[f].bytesPerTexel;
        // In 64 bits: a hostile header's width may be INT_MAX.
        int64_t size = ((int64_t(lw) + 3) >> 2) * ((int64_t(lh) + 3) >> 2) * ld * (f == Dxt3 || f == Dxt5 ? 16 : 8);
        // A PVRTC level never takes less than 32 bytes: 4x4 texels would be one block of 8 bytes
        // but count as 32.
        return f >= Pvrtc4Rgb && size < 32 ? int64_t(32) : size;
    });
}

// Check for dimensions before anything is allocated from them. A depth of 0 is allowed, as it
// marks a cube map, and the total may reach 2^31 bytes but not exceed it.
bool cImage::IsSizeAcceptable(int f, int w, int h, int d, int n) {
    constexpr int64_t kLimit = int64_t(1) << 31;
    if (f <= None || f >= FormatCount || w < 1 || h < 1 || d < 0 || n < 1) return false;
    // No more levels than the largest extent can be halved into: 256x64 allows 9.
    if (n > BitLength(std::max({w, h, d}))) return false;
    // The order prevents overflow: the product of two ints fits in 64 bits, and multiplying by the
    // depth happens only once w * h is known to be at most 2^31.
    if (int64_t(w) * h > kLimit || int64_t(w) * h * std::max(d, 1) > kLimit) return false;
    return ComputeSize(f, w, h, d, n) <= kLimit;
}

// Bytes of count levels from level first on; f = 0 stands for the image's own format. A depth of 0
// is passed on unchanged, so a cube map's levels include all six faces.
int64_t cImage::GetLevelsSize(int first, int count, int f) const {
    if (f == 0) f = format;
    int w = std::max(1, width >> first), h = std::max(1, height >> first);
    int d = depth == 0 ? 0 : std::max(1, depth >> first);
    return ComputeSize(f, w, h, d, count);
}

// One face of a cube map or one slice of a volume: the depth is given as 1 whatever the image has.
int64_t cImage::GetFaceSize(int level, int f) const {
    if (f == 0) f = format;
    return ComputeSize(f, std::max(1, width >> level), std::max(1, height >> level), 1, 1);
}

// Texels of the chosen levels with all slices and faces. The channel operations use it to walk the
// whole chain as one flat array.
int64_t cImage::GetPixelCount(int first, int count) const {
    int w = std::max(1, width >> first), h = std::max(1, height >> first);
    int d = depth == 0 ? 0 : std::max(1, depth >> first);
    return TexelChain(w, h, d, count);
}

// Levels down to 1x1, taken from the larger of width and height: 256x64 gives 9.
int cImage::GetFullMipCount() const { return BitLength(std::max(width, height)); }

// A level starts after the bytes of the levels before it, and level 0 at offset 0, since a count
// of 0 sums to nothing. In a cube map the level's six faces follow one another from this address.
uint8_t* cImage::GetMipData(int level) const {
    if (level < 0 || level >= mipCount || !data) return nullptr;
    return data + GetLevelsSize(0, level, 0);
}

// Number of GetFaceSize pieces in a level. A cube map has six at each level, while a volume's
// slices halve with the level.
int cImage::LevelSlices(int level) const {
    return depth == 0 ? 6 : std::max(1, depth >> level);
}

// ---- Conversion --------------------------------------------------------------

bool cImage::ConvertTo(int target) {
    // Covers all levels and faces. The chain is converted in one run, so the lower levels are
    // translated and not filtered anew.
    const int64_t texels = GetPixelCount(0, mipCount);
    // The RGBE codes live in the widget library; without it they are refused.
    if ((format == Rgbe8 && !hooks::Get().decodeRgbe) || (target == Rgbe8 && !hooks::Get().encodeRgbe)) return false;
    // Rgbe8 sources can only become Rgb32f or Rgba32f. Other targets fall through to the range
    // test below, which refuses them because Rgbe8 lies after Rgba32f.
    if (format == Rgbe8 && (target == Rgb32f || target == Rgba32f)) {
        const int c = kFormats[target].channels;
        uint8_t* out = new uint8_t[size_t(texels) * c * 4];
        float* o = reinterpret_cast<float*>(out);
        for (int64_t i = 0; i < texels; ++i) {
            float v[4];
            // The hook fills v, and c of its floats are kept: three for Rgb32f, four for Rgba32f.
            hooks::DecodeRgbe(data + 4 * i, v);
            std::memcpy(o + i * c, v, size_t(c) * 4);
        }
        Replace(out);
        format = target;
        return true;
    }
    // An image without a texel format has no components to read.
    if (format < R8 || format > Rgba32f) return false;
    // Writable targets are the channel formats and the two packed ones that Writer knows.
    if (!((target >= R8 && target <= Rgba32f) || target == Rgbe8 || target == Rgb10a2)) return false;
    if (target == format) return true;

    const int srcBpt = kFormats[format].bytesPerTexel, dstBpt = kFormats[target].bytesPerTexel;
    // A separate block is needed because texel sizes differ and the source is still being read.
    uint8_t* out = new uint8_t[size_t(texels) * dstBpt];
    const bool eightBit = format <= Rgba8 && target <= Rgba8;
    if (const DirectFn direct = eightBit ? DirectU8(format, target) : nullptr) {
        direct(data, out, texels);
    } else {
        const ReadFn read = Reader(format);
        const WriteFn write = Writer(target);
        // Room for 256 texels of four floats, 4096 bytes on the stack. An image of 300 texels goes
        // through it in chunks of 256 and 44.
        float buf[4 * kChunk];
        for (int64_t i = 0; i < texels; i += kChunk) {
            int n = int(std::min<int64_t>(kChunk, texels - i));
            read(data + i * srcBpt, buf, n);
            write(buf, out + i * dstBpt, n);
        }
    }
    Replace(out);
    format = target;
    return true;
}

// ---- Mip chain ---------------------------------------------------------------

bool cImage::GenerateMips(int maxLevels) {
    // Blocks cannot be averaged as texels, so a compressed image is refused and left unchanged.
    if (IsCompressed(format)) return false;
    // At least the top level stays: a count of 0 would leave an image
    // without texels.
    int levels = std::max(1, std::min(maxLevels, GetFullMipCount()));
    // A chain of another length is made anew from the top level; one of the
    // same length is filled again where it is.
    if (levels != mipCount || !data) {
        int64_t size = ComputeSize(format, width, height, depth, levels);
        uint8_t* out = new uint8_t[size_t(size)];
        int64_t level0 = GetLevelsSize(0, 1, 0);
        // Only the top level is carried over, with all its faces, since the lower ones are
        // computed below.
        if (data) std::memcpy(out, data, size_t(std::min(level0, size)));
        Replace(out);
    }
    // Must come before the loop: GetMipData returns null for levels at or above mipCount.
    mipCount = levels;
    const int bpt = kFormats[format].bytesPerTexel;
    // Formats without a texel size have nothing to filter, so only the level count changes.
    if (bpt == 0) return true;
    const int channels = kFormats[format].channels;
    const int faces = FaceCount();
    // Each level is made from the one above it, so they must be built from the largest down.
    for (int i = 1; i < mipCount; ++i) {
        // Extents of the source level. A cube map's stored depth of 0 becomes 1, so that each face
        // is filtered as a flat image.
        LevelDims s{std::max(1, width >> (i - 1)), std::max(1, height >> (i - 1)),
                    IsCube() ? 1 : std::max(1, depth >> (i - 1))};
        // The strides from one face to the next in both levels. For a volume the source stride
        // covers all its slices, which the filter takes in one call.
        const int64_t srcFace = ComputeSize(format, s.w, s.h, s.d, 1);
        const int64_t dstFace = GetLevelsSize(i, 1, 0) / faces;
        uint8_t* src = GetMipData(i - 1);
        uint8_t* dst = GetMipData(i);
        for (int f = 0; f < faces; ++f, src += srcFace, dst += dstFace) {
            // The chain of tests relies on the enum order and picks the arithmetic: integers are
            // summed as integers, halves decoded first, and what follows Rgba32f is packed and
            // only point sampled.
            if (format <= Rgba8)
                BoxFilter<uint8_t, uint32_t>(src, s, dst, channels);
            else if (format <= Rgba16)
                BoxFilter<uint16_t, uint32_t>(reinterpret_cast<uint16_t*>(src), s,
                                              reinterpret_cast<uint16_t*>(dst), channels);
            else if (format <= Rgba16f)
                BoxFilterHalf(reinterpret_cast<uint16_t*>(src), s, reinterpret_cast<uint16_t*>(dst), channels);
            else if (format <= Rgba32f)
                BoxFilter<float, float>(reinterpret_cast<float*>(src), s, reinterpret_cast<float*>(dst), channels);
            else
                PointFilter(src, s, dst, bpt);
        }
    }
    return true;
}

// Keeps level 0 with all its faces or slices in a block of exactly that size. An image with one
// level or none is left alone.
void cImage::DropMips() {
    if (mipCount <= 1) return;
    int64_t size = GetLevelsSize(0, 1, 0);
    uint8_t* out = new uint8_t[size_t(size)];
    std::memcpy(out, data, size_t(size));
    Replace(out);
    mipCount = 1;
}

// ---- Channel operations ------------------------------------------------------

bool cImage::CopyChannel(int from, int to) {
    // Only formats with whole components of equal size can be addressed by channel; the other
    // channel operations repeat this test.
    if (format < R8 || format > Rgba32f) return false;
    const int c = kFormats[format].channels, cs = ComponentSize(format);
    if (from < 0 || to < 0 || from >= c || to >= c) return false;
    const int64_t n = GetPixelCount(0, mipCount);
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* t = data + i * c * cs;
        // from and to may be the same channel, and memmove allows that overlap.
        std::memmove(t + to * cs, t + from * cs, size_t(cs));
    }
    return true;
}

bool cImage::InvertChannel(int channel) {
    if (format < R8 || format > Rgba32f) return false;
    const int c = kFormats[format].channels, cs = ComponentSize(format);
    if (channel < 0 || channel >= c) return false;
    const int64_t n = GetPixelCount(0, mipCount);
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* t = data + (i * c + channel) * cs;
        // Flipping the bits of an unsigned integer equals the maximum minus the value: 200 becomes
        // 55 in 8 bits.
        if (cs == 1) {
            *t = uint8_t(~*t);
        } else if (cs == 2) {
            uint16_t v;
            std::memcpy(&v, t, 2);
            // Halves are inverted as 1 - v in float, since flipping their bits would also change
            // sign and exponent. Values above 1 turn negative.
            v = IsHalf(format) ? FloatToHalf(1.0f - HalfToFloat(v)) : uint16_t(~v);
            std::memcpy(t, &v, 2);
        } else {
            float v;
            std::memcpy(&v, t, 4);
            v = 1.0f - v;
            std::memcpy(t, &v, 4);
        }
    }
    return true;
}

// Exchanges the components bytewise, which works for any component size without interpreting the
// value. Equal indices leave the image unchanged.
bool cImage::SwapChannels(int a, int b) {
    if (format < R8 || format > Rgba32f) return false;
    const int c = kFormats[format].channels, cs = ComponentSize(format);
    if (a < 0 || b < 0 || a >= c || b >= c) return false;
    const int64_t n = GetPixelCount(0, mipCount);
    for (int64_t i = 0; i < n; ++i) {
        uint8_t* t = data + i * c * cs;
        for (int k = 0; k < cs; ++k) std::swap(t[a * cs + k], t[b * cs + k]);
    }
    return true;
}

// Integer luminance for 8-bit and 16-bit images with three or four channels; alpha is dropped. The
// weights differ slightly from those of ConvertTo, so the two ways to one channel need not give
// identical values.
bool cImage::ToGrayscale() {
    const bool eight = format == Rgb8 || format == Rgba8;
    const bool sixteen = format == Rgb16 || format == Rgba16;
    if (!eight && !sixteen) return false;
    const int c = kFormats[format].channels;
    const int64_t n = GetPixelCount(0, mipCount);
    // 77 + 151 + 28 is 256, so the shift by 8 divides by the sum of the weights and 128 rounds to
    // nearest. White stays white: 255 * 256 + 128 = 65408, and shifted right by 8 that is 255.
    if (eight) {
        uint8_t* out = new uint8_t[size_t(n)];
        const uint8_t* s = data;
        for (int64_t i = 0; i < n; ++i, s += c)
            out[i] = uint8_t((77u * s[0] + 151u * s[1] + 28u * s[2] + 128u) >> 8);
        Replace(out);
        format = R8;
    } else {
        // The same weights fit in 32 bits here too: 65535 * 256 + 128 is below 2^24.
        uint16_t* out = new uint16_t[size_t(n)];
        const uint8_t* s = data;
        for (int64_t i = 0; i < n; ++i, s += 2 * c) {
            uint16_t v[3];
            std::memcpy(v, s, 6);
            out[i] = uint16_t((77u * v[0] + 151u * v[1] + 28u * v[2] + 128u) >> 8);
        }
        Replace(reinterpret_cast<uint8_t*>(out));
        format = R16;
    }
    return true;
}

bool cImage::SelectChannels(uint8_t keepR, uint8_t keepG, uint8_t keepB, uint8_t keepA) {
    if (format < R8 || format > Rgba32f) return false;
    const int c = kFormats[format].channels, cs = ComponentSize(format);
    // A request for a channel the format lacks is dropped here, so it neither counts as selected
    // nor reads past the texel.
    const bool keep[4] = {keepR != 0, keepG != 0 && c >= 2, keepB != 0 && c >= 3, keepA != 0 && c >= 4};
    int selected = 0;
    for (bool k : keep) selected += k;
    // With no channel left there is no format to store, and with all of them kept nothing has to
    // move.
    if (selected == 0) return false;
    if (selected == c) return true;
    const int64_t n = GetPixelCount(0, mipCount);
    uint8_t* out = new uint8_t[size_t(n) * selected * cs];
    uint8_t* d = out;
    const uint8_t* s = data;
    for (int64_t i = 0; i < n; ++i, s += c * cs)
        for (int k = 0; k < c; ++k)
            if (keep[k]) {
                std::memcpy(d, s + k * cs, size_t(cs));
                d += cs;
            }
    Replace(out);
    // Each run in the enum goes from one to four channels, so the difference in count is also the
    // difference in format number: Rgba8 with two channels kept becomes 4 + 2 - 4 = 2, which is
    // Rg8. Kept channels move up in order, so red and blue end up as red and green.
    format = format + selected - c;
    return true;
}

// ---- Resizing and flipping ---------------------------------------------------

bool cImage::Resize(int newWidth, int newHeight) {
    // Decompressing and dropping the lower levels come first and stay in effect even if a later
    // check refuses the resize. The result has one level; call GenerateMips afterwards if a chain
    // is wanted.
    if (IsCompressed(format)) Decompress();
    if (mipCount > 1) DropMips();
    if (format < R8 || format > Rgba32f || IsCube()) return false;
    // No image has a side below one texel.
    if (newWidth < 1 || newHeight < 1) return false;
    const int c = kFormats[format].channels, bpt = kFormats[format].bytesPerTexel;
    const int cs = ComponentSize(format);
    uint8_t* out = new uint8_t[size_t(newWidth) * newHeight * depth * bpt];
    // 8-bit and float components filter linearly, 16-bit integers too; halves
    // are sampled nearest, because their bits cannot be blended as integers.
    const bool linear = !IsHalf(format);
    // Depth goes in and out unchanged, so a volume is resized within its slices only. The sample
    // size is passed in bits.
    const bool ok = hooks::ResampleImage(cs * 8, data, out, width, height, depth, newWidth, newHeight, depth, c,
                                         linear);
    if (!ok) {
        delete[] out;
        return false;
    }
    // The extents change only after success, so a failed resample keeps the image's data and size
    // consistent.
    Replace(out);
    width = newWidth;
    height = newHeight;
    return true;
}

bool cImage::ResizeToPowerOfTwo() {
    // A power of two has a single bit set, and v & (v - 1) clears the lowest set bit.
    auto isPow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    if (isPow2(width) && isPow2(height)) return true;
    if (width < 1 || height < 1) return false;
    // p becomes the smallest power of two not below size, and the lower one is taken when size is
    // under three quarters of p. For p = 128, 95 gives 380 < 384 and goes to 64, while 96 goes to
    // 128. The 64-bit product keeps 4 * size from overflowing.
    auto target = [](int size) {
        int64_t p = 1;
        while (p < size) p <<= 1;
        return int(4 * int64_t(size) < 3 * p ? p / 2 : p);
    };
    return Resize(target(width), target(height));
}

// Reverses the rows of each slice or face at each level on its own. Block formats need two steps:
// the rows of blocks are reversed, then the texel rows inside each block.
bool cImage::FlipVertical() {
    if (format >= Depth16 && format <= Depth24Stencil8) return false;
    // PVRTC blocks are carried through, never decoded or rearranged here; a
    // number outside the format table names no layout to flip.
    if (format == Pvrtc4Rgb || format == Pvrtc4Rgba || format < None || format >= FormatCount) return false;
    const bool blocks = IsCompressed(format);
    if (blocks && (width % 4 != 0 || height % 4 != 0)) {
        LogError("Compressed images must have dimensions that are multiples of 4");
        return false;
    }
    if (!data) return true;
    const int64_t total = GetLevelsSize(0, mipCount, 0);
    uint8_t* out = new uint8_t[size_t(total)];
    // The output starts as a full copy, because some parts are not rewritten below: one-row
    // images, and levels with a single row of blocks, whose blocks are then flipped in place.
    std::memcpy(out, data, size_t(total));
    const bool oneD = height == 1 && depth == 1;
    if (!oneD) {
        for (int level = 0; level < mipCount; ++level) {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level);
            const int slices = LevelSlices(level);
            const int64_t face = GetFaceSize(level, 0);
            // Levels and faces keep their places, so the same offset serves source and target.
            const int64_t offset = GetLevelsSize(0, level, 0);
            for (int s = 0; s < slices; ++s) {
                const uint8_t* src = data + offset + s * face;
                uint8_t* dst = out + offset + s * face;
                if (!blocks) {
                    const size_t row = size_t(w) * kFormats[format].bytesPerTexel;
                    for (int r = 0; r < h; ++r) std::memcpy(dst + (h - 1 - r) * row, src + r * row, row);
                } else {
                    // Dxt1 blocks hold 8 bytes of colour; Dxt3 and Dxt5 put 8 bytes of alpha
                    // before them.
                    const int blockBytes = format == Dxt1 ? 8 : 16;
                    const int rowsOfBlocks = (h + 3) >> 2;
                    const size_t row = size_t((w + 3) >> 2) * blockBytes;
                    // In an 8x8 Dxt1 level there are two rows of two blocks, 16 bytes each: row 0
                    // is copied to offset 16 and row 1 to offset 0.
                    if (h > 4)
                        for (int r = 0; r < rowsOfBlocks; ++r)
                            std::memcpy(dst + (rowsOfBlocks - 1 - r) * row, src + r * row, row);
                    // Works on dst after the blocks have moved, so src stays untouched. The
                    // level's height goes along because small levels do not fill a block.
                    for (size_t b = 0; b < row * rowsOfBlocks; b += blockBytes) {
                        uint8_t* block = dst + b;
                        if (format == Dxt1) {
                            FlipColorBlock(block, h);
                        } else {
                            if (format == Dxt3)
                                FlipDxt3AlphaBlock(block, h);
                            else
                                FlipDxt5AlphaBlock(block, h);
                            FlipColorBlock(block + 8, h);
                        }
                    }
                }
            }
        }
    }
    Replace(out);
    return true;
}

// The standard sRGB curve, linear near zero and a power above it. Negative input is mirrored by
// computing with the absolute value, since a power of a negative base would give NaN. Input above
// 1 is not clamped; 0.5 gives about 0.214.
float SrgbToLinear(float v) {
    const float a = std::fabs(v);
    const float l = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
    return v < 0.0f ? -l : l;
}

// Inverse of SrgbToLinear up to rounding: 0.214 gives about 0.5. The threshold is the other
// function's carried through its linear part, 0.04045 / 12.92 = 0.0031308, so both switch branches
// at the same point.
float LinearToSrgb(float v) {
    const float a = std::fabs(v);
    const float s = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1.0f / 2.4f) - 0.055f;
    return v < 0.0f ? -s : s;
}

}  // namespace comms
